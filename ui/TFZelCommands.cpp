// The window's commands: what the buttons, pictures and menu items do, and
// the settings read at creation and written at closing.
#include "TFZel.h"

#include "Cp932Text.h"
#include "ErrorDisplay.h"
#include "FormLook.h"
#include "OpenDialog.h"
#include "PictureBox.h"
#include "SettingsPasses.h"
#include "SpeedButton.h"
#include "StringGrid.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <cerrno>
#include <cstring>

namespace glossik::ui {

void TFZel::FormCreate()
{
    StoredSettings stored;
    stored.TermFileName = unit_.TermFileName;
    stored.PrefixMode = unit_.PrefixMode;
    // Each value lands in the state as soon as it is read, so a read that
    // fails leaves the ones before it in force.
    struct Commit {
        UZel& unit;
        StoredSettings& stored;
        ~Commit()
        {
            unit.TermFileName = stored.TermFileName;
            unit.PrefixMode = stored.PrefixMode;
        }
    } commit{unit_, stored};
    ReadPass(stored);

    const QPoint place =
        Placement(stored.Top, stored.Left, QGuiApplication::primaryScreen()->geometry().size());
    SetTop(place.y());
    SetLeft(place.x());
    SetHeight(kCompactHeight);
    unit_.HitCount = 0;
    Lb_ex->setText(kPrompt);
    unit_.PrefixMode = stored.PrefixMode;
    ShowSearchMode();
    // Last: a value here that cannot be read leaves the window placed and
    // set as before, only without the glossaries' places.
    GlossaryPlaces places;
    ReadPlaces(places);
    unit_.TermFolder = places.TermFolder;
    unit_.MoreFiles = places.MoreFiles;
}

void TFZel::ShowSearchMode()
{
    if (unit_.PrefixMode != 0) {
        Sb2->SetCaption(QStringLiteral("前"));
        Sb2->SetHint(QStringLiteral("正規検索に変更"));
    } else {
        Sb2->SetCaption(QStringLiteral("正"));
        Sb2->SetHint(QStringLiteral("前方検索に変更"));
    }
}

void TFZel::FormClose()
{
    WritePass(unit_.TermFileName, Top(), Left(), unit_.PrefixMode,
              {unit_.TermFolder, unit_.MoreFiles});
}

void TFZel::closeEvent(QCloseEvent* event)
{
    // A write pass that fails keeps the window open; the next close tries
    // again, and asks whether to end without saving when it fails too.
    if (closeGuard_.MayClose(this, [this] { FormClose(); }))
        event->accept();
    else
        event->ignore();
}

void TFZel::SpeedButton2Click()
{
    const QString typed = Edit1->text();
    if (typed.isEmpty())
        return;
    unit_.SearchText = SearchBytes(typed);
    std::vector<formats::GlossaryRef> glossaries{{unit_.TermFileName, unit_.TermFolder}};
    for (const QString& more : unit_.MoreFiles)
        glossaries.push_back({more, QString()});
    try {
        // The typed text goes to each file's encoding, whichever it turns
        // out to be; the cells are shown from it.
        SearchTextHook textFor{[](void* context, TextEncoding encoding, SearchState& state) {
                                   const QString& text = *static_cast<const QString*>(context);
                                   state.SearchText = encoding == TextEncoding::Utf8
                                                          ? Utf8SearchBytes(text)
                                                          : SearchBytes(text);
                               },
                               const_cast<QString*>(&typed)};
        unit_.HitComments.clear();
        unit_.Sources = formats::SearchGlossaries(
            glossaries, unit_.Terms, unit_, textFor,
            [this](int64_t row, std::string_view left, std::string_view right,
                   std::string_view comment) {
                Sgrid->SetCell(0, static_cast<int32_t>(row), left);
                Sgrid->SetCell(1, static_cast<int32_t>(row), right);
                if (!comment.empty())
                    unit_.HitComments[row] = std::string(comment);
                else if (!unit_.HitComments.empty())
                    unit_.HitComments.erase(row); // rows handed over again
            });
        QString trouble;
        for (const formats::GlossaryOutcome& source : unit_.Sources) {
            if (source.status == LoadStatus::Loaded)
                continue;
            trouble = TroubleText(source);
            break;
        }
        if (!trouble.isEmpty() && unit_.HitCount == 0) {
            // Hits before a read error are not the answer: the error is.
            ResetToCompact(trouble);
            return;
        }
        ShowSourcesAlike();
        if (unit_.HitCount > 0 && !trouble.isEmpty()) {
            // One glossary missing hides none of the others' hits.
            Sgrid->SetRowCount(unit_.HitCount);
            Sgrid->CellsChanged(0, unit_.HitCount - 1);
            Lb_ex->setText(QString::number(unit_.HitCount) + kFound + trouble);
            Lb_ex->setToolTip(Lb_ex->text());
            SetHeight(kExpandedHeight);
            return;
        }
    } catch (const std::bad_alloc&) {
        // Give back what the failed search took, so that the window goes
        // on; the message itself is shown by the caller.
        ResetToCompact(kPrompt);
        throw;
    }
    Sgrid->SetRowCount(unit_.HitCount);
    Sgrid->CellsChanged(0, unit_.HitCount - 1);
    if (unit_.HitCount > 0) {
        Lb_ex->setText(QString::number(unit_.HitCount) + kFound);
        Lb_ex->setToolTip(QString());
        SetHeight(kExpandedHeight);
    } else {
        ShowCompact(kNotFound);
    }
}

QString TFZel::TroubleText(const formats::GlossaryOutcome& source) const
{
    if (source.status == LoadStatus::CannotOpen) {
        // Never given a glossary, and none at hand: the way to one is the
        // open button. Anything in the default's place is named instead.
        const QFileInfo file(source.shown);
        if (unit_.Sources.size() == 1 && unit_.TermFolder.isEmpty() &&
            source.name == QStringLiteral("word.txt") && !file.exists() && !file.isSymLink())
            return kNoGlossary;
        return QStringLiteral("用語ファイル「%1」を開けませんでした。").arg(source.shown);
    }
    const QString reason = source.reason.isEmpty()
                               ? QString::fromLocal8Bit(std::strerror(source.error))
                               : source.reason;
    return QStringLiteral("用語ファイル「%1」を読み込めませんでした（%2）。")
        .arg(source.name, reason);
}

void TFZel::ShowSourcesAlike()
{
    // The grid shows every cell in one encoding: with glossaries of both,
    // the code page's hits are turned into UTF-8.
    bool utf8 = false, cp932 = false;
    for (const formats::GlossaryOutcome& source : unit_.Sources) {
        if (source.hits == 0)
            continue;
        (source.encoding == TextEncoding::Utf8 ? utf8 : cp932) = true;
    }
    if (utf8 && cp932) {
        for (const formats::GlossaryOutcome& source : unit_.Sources) {
            if (source.hits == 0 || source.encoding == TextEncoding::Utf8)
                continue;
            for (int64_t row = source.firstRow; row < source.firstRow + source.hits; ++row) {
                const auto r = static_cast<int32_t>(row);
                for (int column : {0, 1})
                    Sgrid->SetCell(column, r, FromCp932(Sgrid->Cell(column, r)).toStdString());
                const auto comment = unit_.HitComments.find(row);
                if (comment != unit_.HitComments.end())
                    comment->second = FromCp932(comment->second).toStdString();
            }
        }
    }
    Sgrid->SetUtf8(utf8);
}

QString TFZel::RowTip(int row) const
{
    // One term file and no comment: no tooltip, as before.
    const auto comment = unit_.HitComments.find(row);
    if (unit_.Sources.size() < 2 && comment == unit_.HitComments.end())
        return QString();
    QString tip;
    for (const formats::GlossaryOutcome& source : unit_.Sources)
        if (row >= source.firstRow && row < source.firstRow + source.hits)
            tip = QFileInfo(source.shown).fileName();
    if (comment != unit_.HitComments.end()) {
        bool utf8 = false;
        for (const formats::GlossaryOutcome& source : unit_.Sources)
            utf8 = utf8 || (source.hits > 0 && source.encoding == TextEncoding::Utf8);
        const QString text = utf8 ? FromUtf8(comment->second) : FromCp932(comment->second);
        tip = tip.isEmpty() ? text : tip + QLatin1Char('\n') + text;
    }
    return tip;
}

void TFZel::ResetToCompact(const QString& message)
{
    unit_.HitCount = 0;
    Sgrid->SetRowCount(1);
    Sgrid->CellsChanged(0, 0);
    ShowCompact(message);
}

void TFZel::ShowCompact(const QString& message)
{
    Lb_ex->setText(message);
    // A message wider than the status line (a long path, an error's reason)
    // is there whole when the pointer rests on it.
    Lb_ex->setToolTip(Lb_ex->fontMetrics().horizontalAdvance(message) > Lb_ex->width() ? message
                                                                                       : QString());
    SetHeight(kCompactHeight);
    ReleaseSearchMemory();
}

void TFZel::ReleaseSearchMemory()
{
    // Each search loads the file afresh, so at the compact height nothing
    // needs a large text; the grid's arena trims itself in CellsChanged.
    unit_.Terms.ReleaseLargeBuffers();
}

void TFZel::R1Click()
{
    Edit1->setText(QString());
    Lb_ex->setText(kPrompt);
    Lb_ex->setToolTip(QString());
    SetHeight(kCompactHeight);
    unit_.SearchText.clear();
    for (int32_t row = 0; row < unit_.HitCount; ++row) {
        Sgrid->SetCell(0, row, {});
        Sgrid->SetCell(1, row, {});
    }
    Sgrid->CellsChanged(0, unit_.HitCount - 1);
    ReleaseSearchMemory();
    Edit1->setFocus(Qt::OtherFocusReason);
}

void TFZel::Sb1Click()
{
    if (!OpenDialog1->Execute())
        return;
    const QFileInfo chosen(OpenDialog1->FileName());
    // The next search opens the bare name in the chosen file's folder; the
    // folder is kept too, for a start from elsewhere.
    QDir::setCurrent(chosen.absolutePath());
    unit_.TermFileName = chosen.fileName();
    unit_.TermFolder = chosen.absolutePath();
    unit_.MoreFiles.clear();
    const QStringList names = OpenDialog1->FileNames();
    for (qsizetype i = 1; i < names.size(); ++i)
        unit_.MoreFiles << QFileInfo(names.at(i)).absoluteFilePath();
}

void TFZel::Sb2Click()
{
    unit_.PrefixMode = unit_.PrefixMode == 0 ? 1 : 0;
    ShowSearchMode();
}

void TFZel::SpeedButton3Click()
{
    showMinimized();
}

void TFZel::SpeedButton1Click()
{
    close();
}

void TFZel::Img_mn1Click()
{
    SpeedButton3Click();
}

void TFZel::Img_ex1Click()
{
    SpeedButton1Click();
}

void TFZel::Image3MouseUp()
{
    SpeedButton2Click();
}

} // namespace glossik::ui
