// The glossaries in use, as the list shows them and as a search goes
// through them, and the window kept above the others.
#include "window/TFZel.h"

#include "FileNameText.h"
#include "MyGlossary.h"
#include "window/GlossaryListDialog.h"
#include "window/TbxLanguagesDialog.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

namespace glossik::ui {

std::vector<formats::GlossaryRef> TFZel::GlossariesToSearch() const
{
    std::vector<formats::GlossaryRef> glossaries;
    // FILE empty is a name like any other (it cannot be opened), as it
    // always was; only a list that has turned every glossary off names none.
    if (!unit_.TermFileName.isEmpty() || !unit_.GlossaryList)
        glossaries.push_back({unit_.TermFileName, unit_.TermFolder});
    for (const QString& more : unit_.MoreFiles)
        glossaries.push_back({more, QString()});
    // The person's own glossary, once a term has gone into it, unless it is
    // off; only a regular file, since a FIFO there would hold the search.
    const QString mine = MyGlossaryPath();
    if (!mine.isEmpty() && !unit_.MoreFiles.contains(mine) &&
        !unit_.Listed().contains(ListedGlossary{mine, false}) && QFileInfo(mine).isFile())
        glossaries.push_back({mine, QString()});
    for (formats::GlossaryRef& glossary : glossaries)
        glossary.languages = unit_.TbxLanguages.value(TbxGlossaryKey(glossary));
    return glossaries;
}

QList<GlossaryRow> TFZel::GlossaryRows() const
{
    QList<GlossaryRow> rows;
    const QString mine = MyGlossaryPath();
    bool mineListed = false;
    bool fileListed = false;
    for (const ListedGlossary& listed : unit_.Listed()) {
        GlossaryRow row{listed.name, QString(), listed.name, listed.on, false};
        // FILE's name is looked for in the working folder, then in DIR; the
        // list says where for sure once it has looked (off this thread).
        if (listed.on && !fileListed && listed.name == unit_.TermFileName) {
            fileListed = true;
            row.folder = unit_.TermFolder;
            row.shown = QFileInfo(listed.name).isAbsolute() || unit_.TermFolder.isEmpty()
                            ? QDir::current().absoluteFilePath(listed.name)
                            : QDir(unit_.TermFolder).absoluteFilePath(listed.name);
        }
        row.mine = listed.name == mine;
        mineListed = mineListed || row.mine;
        rows.append(row);
    }
    if (!mine.isEmpty() && !mineListed && QFileInfo(mine).isFile())
        rows.append({mine, QString(), mine, true, true});
    return rows;
}

void TFZel::Glossaries1Click()
{
    GlossaryListDialog dialog(GlossaryRows(), OpenDialog1, this);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The keys come back here, also where no window manager hands them back.
    activateWindow();
    if (accepted)
        UseGlossaryList(dialog.Rows());
}

void TFZel::UseGlossaryList(const QList<GlossaryRow>& rows)
{
    QList<ListedGlossary> listed;
    QString file;
    QString folder = unit_.TermFolder;
    QStringList more;
    bool first = true;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const GlossaryRow& row = rows.at(i);
        // My glossary on, last, is searched as it was, named nowhere.
        if (row.mine && row.on && i + 1 == rows.size())
            continue;
        if (row.on && first) {
            first = false;
            // The first as before keeps FILE and DIR as they were; another
            // becomes FILE as the open-file command makes it.
            if (row.name == unit_.TermFileName && row.folder == unit_.TermFolder) {
                file = row.name;
            } else {
                const QFileInfo chosen(row.shown);
                file = chosen.fileName();
                folder = chosen.absolutePath();
                formats::SetCurrentFolder(folder);
            }
            listed.append({file, true});
        } else {
            const QString full = QFileInfo(row.shown).absoluteFilePath();
            if (row.on)
                more << full;
            listed.append({full, row.on});
        }
    }
    unit_.TermFileName = file;
    unit_.TermFolder = folder;
    unit_.MoreFiles = more;
    // LIST only once it says what FILE and MORE cannot.
    if (NeedsList(listed) || unit_.GlossaryList)
        unit_.GlossaryList = ListText(listed);
}

void TFZel::OnTop1Click()
{
    unit_.OnTop = OnTop1->isChecked() ? 1 : 0;
    ShowOnTop();
}

void TFZel::ShowOnTop()
{
    const bool on = unit_.OnTop != 0;
    if (on == windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    // Changing the flag takes the window down on most systems; it comes
    // back where it stood.
    const bool shown = isVisible();
    const QPoint at = pos();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown) {
        move(at);
        show();
        move(at);
        activateWindow();
    }
}

} // namespace glossik::ui
