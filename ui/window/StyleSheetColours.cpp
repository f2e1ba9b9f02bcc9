/*
 * Copies colours from a widget's palette into a style sheet set on that widget, if the application
 * has a sheet at the time of the call; later palette changes are not followed.
 */
#include "window/StyleSheetColours.h"

#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QTableView>

namespace glossik::ui {
namespace {

bool ApplicationHasStyleSheet()
{
    // qApp is null while no application object exists.
    return qApp && !qApp->styleSheet().isEmpty();
}

QString Name(const QColor& colour)
{
    // Gives #rrggbb without alpha: 0xA0A0A0 becomes #a0a0a0.
    return colour.name(QColor::HexRgb);
}

} // namespace

void KeepGridColours(QTableView* grid)
{
    if (!ApplicationHasStyleSheet())
        return;
    // The Active group is read, whether or not the window is active now.
    const QPalette& pal = grid->palette();
    grid->setStyleSheet(
        QStringLiteral("QTableView { background-color: %1; color: %2; gridline-color: %3; "
                       "selection-background-color: %4; selection-color: %5; }")
            .arg(Name(pal.color(QPalette::Active, QPalette::Base)),
                 Name(pal.color(QPalette::Active, QPalette::Text)), Name(QColor(kGridLineRgb)),
                 Name(pal.color(QPalette::Active, QPalette::Highlight)),
                 Name(pal.color(QPalette::Active, QPalette::HighlightedText))));
}

void KeepStatusColours(QLabel* status)
{
    if (!ApplicationHasStyleSheet())
        return;
    // Replaces any sheet the label had.
    status->setStyleSheet(
        QStringLiteral("QLabel { background: transparent; color: %1; }")
            .arg(Name(status->palette().color(QPalette::Active, QPalette::WindowText))));
}

} // namespace glossik::ui
