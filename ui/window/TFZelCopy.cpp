// Copying one field of the selected hit: the target (Ctrl+Shift+C, a
// double click) or the source (Ctrl+Shift+S).
#include "window/TFZel.h"

#include "results/SearchRun.h"
#include "results/StringGrid.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace glossik::ui {

bool TFZel::CopyField(int column, int row)
{
    // Only a row of the hits on show: the blank rows of a reset, or of a
    // search still under way beyond its rows, hold nothing to take.
    if (search_->Running() || Height() != kExpandedHeight || row < 0 ||
        row >= std::min(Sgrid->HitRows(), Sgrid->RowCount()))
        return false;
    QGuiApplication::clipboard()->setText(Sgrid->CellText(column, row));
    return true;
}

void TFZel::CopyTarget()
{
    CopyField(1, Sgrid->currentIndex().row());
}

void TFZel::CopySource()
{
    CopyField(0, Sgrid->currentIndex().row());
}

} // namespace glossik::ui
