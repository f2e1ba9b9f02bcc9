// The window's commands: what the buttons, pictures and menu items do, and
// the settings read at creation and written at closing.
#include "window/TFZel.h"

#include "FileFault.h"
#include "FileNameText.h"
#include "GlossaryPlace.h"
#include "MyGlossary.h"
#include "RegIniFile.h"
#include "SettingsPasses.h"
#include "TbxLanguageChoices.h"
#include "app/ErrorDisplay.h"
#include "results/SearchRun.h"
#include "results/StatusMark.h"
#include "results/StringGrid.h"
#include "widgets/PictureBox.h"
#include "widgets/SpeedButton.h"
#include "window/AddTermDialog.h"
#include "window/Cp932Text.h"
#include "window/ForeignContentText.h"
#include "window/FormLook.h"
#include "window/OpenDialog.h"
#include "window/ScreenPlacement.h"
#include "window/TbxLanguagesDialog.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace glossik::ui {
namespace {

// FOLD holds the folds' names as --fold does, blank-separated: an INI value
// with a comma reads as a list elsewhere.
QString StoredFolds(const TextFolds& folds)
{
    return QString::fromStdString(FoldList(folds)).replace(QLatin1Char(','), QLatin1Char(' '));
}

} // namespace

void TFZel::FormCreate()
{
    StoredSettings stored;
    stored.TermFileName = unit_.TermFileName;
    stored.PrefixMode = unit_.PrefixMode;
    stored.TypeSearch = unit_.TypeSearch;
    stored.TypeSearchStored = unit_.TypeSearchStored;
    stored.DetailLine = unit_.DetailLine;
    stored.DetailLineStored = unit_.DetailLineStored;
    stored.Folds = StoredFolds(unit_.Folds);
    stored.FoldsStored = unit_.FoldsStored;
    stored.OnTop = unit_.OnTop;
    stored.OnTopStored = unit_.OnTopStored;
    stored.BaseForms = unit_.BaseForms;
    stored.BaseFormsStored = unit_.BaseFormsStored;
    // Each value lands in the state as soon as it is read, so a read that
    // fails leaves the ones before it in force.
    struct Commit {
        UZel& unit;
        StoredSettings& stored;
        ~Commit()
        {
            unit.TermFileName = stored.TermFileName;
            unit.PrefixMode = stored.PrefixMode;
            unit.TypeSearch = stored.TypeSearch;
            unit.TypeSearchStored = stored.TypeSearchStored;
            unit.DetailLine = stored.DetailLine;
            unit.DetailLineStored = stored.DetailLineStored;
            // A list this window cannot read takes no fold.
            unit.Folds =
                ParseFolds(stored.Folds.replace(QLatin1Char(' '), QLatin1Char(',')).toStdString())
                    .value_or(TextFolds{});
            unit.FoldsStored = stored.FoldsStored;
            unit.OnTop = stored.OnTop;
            unit.OnTopStored = stored.OnTopStored;
            unit.BaseForms = stored.BaseForms;
            unit.BaseFormsStored = stored.BaseFormsStored;
        }
    } commit{unit_, stored};
    ReadPass(stored);

    QPoint place =
        Placement(stored.Top, stored.Left, QGuiApplication::primaryScreen()->geometry().size());
    // Mostly off every screen, the window comes fully onto the nearest one,
    // with room there for its results; the stored values stay as they were
    // until the close writes the new ones.
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    place = KeptOnScreen(place, {kWidth, kCompactHeight}, {kWidth, kExpandedHeight}, screens);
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
    unit_.GlossaryList = places.List;
    // A TBXL that is not text costs only the choices, and says so.
    try {
        unit_.TbxLanguages = ReadTbxLanguageChoices();
    } catch (const ERegistryException& e) {
        ShowMessage(this, e.message());
    }
    // A history file that cannot be read starts none; the first search's
    // write says what is wrong with it.
    history_ = SearchHistory(SearchHistory::DefaultPath());
    history_.Load();
}

void TFZel::ShowSearchMode()
{
    if (unit_.InText) {
        // A click goes back to the mode it was turned on from.
        Sb2->SetCaption(tr("文"));
        Sb2->SetHint(unit_.PrefixMode != 0 ? tr("前方検索に変更") : tr("正規検索に変更"));
        Sb2->setAccessibleName(tr("検索モード：文中の用語"));
    } else if (unit_.PrefixMode != 0) {
        Sb2->SetCaption(tr("前"));
        Sb2->SetHint(tr("正規検索に変更"));
        Sb2->setAccessibleName(tr("検索モード：前方検索"));
    } else {
        Sb2->SetCaption(tr("正"));
        Sb2->SetHint(tr("前方検索に変更"));
        Sb2->setAccessibleName(tr("検索モード：正規検索"));
    }
    ShowMarksLine();
}

void TFZel::FormClose()
{
    // A file without INC stays without it until search as you type is
    // turned on.
    const bool writeTypeSearch = unit_.TypeSearch != 0 || unit_.TypeSearchStored;
    const bool writeDetailLine = unit_.DetailLine != 0 || unit_.DetailLineStored;
    // FOLD alike, once a fold was on.
    const bool writeFolds = unit_.Folds.Any() || unit_.FoldsStored;
    const bool writeOnTop = unit_.OnTop != 0 || unit_.OnTopStored;
    // LIST as the list stands now, also after an open-file pick since.
    std::optional<QString> list;
    if (unit_.GlossaryList)
        list = ListText(unit_.Listed());
    const bool writeBaseForms = unit_.BaseForms != 0 || unit_.BaseFormsStored;
    WritePass(unit_.TermFileName, Top(), Left(), unit_.PrefixMode,
              {unit_.TermFolder, unit_.MoreFiles, list},
              writeTypeSearch ? std::optional<int>(unit_.TypeSearch) : std::nullopt,
              writeDetailLine ? std::optional<int>(unit_.DetailLine) : std::nullopt,
              writeFolds ? std::optional<QString>(StoredFolds(unit_.Folds)) : std::nullopt,
              writeOnTop ? std::optional<int>(unit_.OnTop) : std::nullopt,
              writeBaseForms ? std::optional<int>(unit_.BaseForms) : std::nullopt);
}

void TFZel::closeEvent(QCloseEvent* event)
{
    // A write pass that fails keeps the window open; the next close tries
    // again, and asks whether to end without saving when it fails too.
    if (closeGuard_.MayClose(this, [this] { FormClose(); })) {
        CancelSearch();
        event->accept();
    } else
        event->ignore();
}

void TFZel::SpeedButton2Click()
{
    const QString typed = Edit1->text();
    if (typed.isEmpty())
        return;
    StartSearch();
    // After the start: the write of the history never holds up the search.
    // A paragraph's terms are no search to recall by Up and Down.
    if (!unit_.InText)
        RememberSearch(typed);
}

void TFZel::StartSearch()
{
    const QString typed = Edit1->text();
    if (typed.isEmpty())
        return;
    typeTimer_->stop();
    unit_.SearchText = SearchBytes(typed);
    // The last search's rows go at once: none of them is an answer to this one,
    // and neither is a row's tooltip still on show.
    Sgrid->ClearHits();
    if (QToolTip::isVisible())
        QToolTip::hideText();
    Sgrid->CellsChanged(0, Sgrid->RowCount() - 1);
    unit_.Sources.clear();
    places_.clear();
    FillDetailLine();
    FillMarksLine();
    // Whatever the status line says is an older search's: a count goes on at
    // once with this one's, from nothing; anything else gives way to a word
    // that this one runs, until a moment has passed and it counts.
    if (progressShown_) {
        ShowProgress();
    } else {
        Lb_ex->setText(kSearchStarted);
        Lb_ex->setToolTip(QString());
        progressTimer_->start();
    }
    searchedFor_ = typed;
    std::vector<formats::GlossaryRef> glossaries = GlossariesToSearch();
    if (glossaries.empty()) {
        // Every glossary turned off in the list.
        progressTimer_->stop();
        ResetToCompact(kNoGlossaryOn);
        return;
    }
    search_->Start({std::move(glossaries), typed, unit_.PrefixMode, unit_.Folds,
                    unit_.BaseForms != 0, unit_.InText});
}

void TFZel::SetSearchWaits(bool waits)
{
    search_->SetWaits(waits);
}

void TFZel::CancelSearch()
{
    if (!search_->Running())
        return;
    search_->Cancel();
    progressTimer_->stop();
    rowsTimer_->stop();
}

void TFZel::OnRows(HitBatch&& batch)
{
    const auto first = static_cast<int>(batch.firstRow);
    try {
        Sgrid->AddHits(std::move(batch));
    } catch (const std::bad_alloc&) {
        // No room for more rows: the search ends here, what it took is given
        // back, and the message is shown once.
        CancelSearch();
        ResetToCompact(kPrompt);
        throw;
    }
    const int rows = Sgrid->HitRows();
    // The view's rows cost it time each time they grow, in proportion to
    // the new ones (the header's fresh memory) and to all of them: past the
    // first screenfuls they grow at a batch's pace, the hits kept
    // meanwhile, so that the last growth, at the end, is a small one.
    if (rows > Sgrid->RowCount()) {
        if (Sgrid->RowCount() < kRowsAtOnce)
            Sgrid->SetRowCount(std::min(rows, kRowsAtOnce));
        if (rows > Sgrid->RowCount() && !rowsTimer_->isActive())
            rowsTimer_->start();
    }
    Sgrid->CellsChanged(first, std::min(rows, Sgrid->RowCount()) - 1);
    if (rows > 0 && Height() != kExpandedHeight)
        SetHeight(kExpandedHeight);
    if (progressShown_)
        ShowProgress();
}

void TFZel::ShowProgress()
{
    Lb_ex->setText(kSearching.arg(Sgrid->HitRows()));
    Lb_ex->setToolTip(QString());
}

void TFZel::OnSearchEnd(const SearchOutcome& outcome)
{
    progressTimer_->stop();
    rowsTimer_->stop();
    progressShown_ = false;
    unit_.SearchText = outcome.searchText;
    unit_.HitCount = outcome.hitCount;
    unit_.Encoding = outcome.encoding;
    unit_.Sources = outcome.sources;
    places_ = outcome.places;
    if (outcome.end == SearchOutcome::End::OutOfMemory) {
        // What the failed search took is given back, so that the window goes on.
        ResetToCompact(kPrompt);
        throw std::bad_alloc();
    }
    // The first glossary that could not be searched is named in the status
    // line; with more, the tooltip names every one, each whole.
    const QStringList troubles = TroubleTexts();
    QString trouble;
    QString troubleTip;
    if (!troubles.isEmpty()) {
        trouble = troubles.front();
        if (troubles.size() > 1) {
            trouble += tr("（ほか%1件）").arg(troubles.size() - 1);
            troubleTip = troubles.join(QLatin1Char('\n'));
        }
    }
    if (!trouble.isEmpty() && unit_.HitCount == 0) {
        // Hits before a read error are not the answer: the error is.
        ResetToCompact(trouble, troubleTip);
        return;
    }
    const auto hits = static_cast<int32_t>(unit_.HitCount);
    // Rows of a glossary that failed part way, after the last good one's,
    // are no answer either.
    Sgrid->KeepHits(hits);
    Sgrid->CellsChanged(0, hits - 1);
    FillDetailLine();
    FillMarksLine();
    if (hits > 0) {
        // One glossary missing hides none of the others' hits.
        Lb_ex->setText(QString::number(unit_.HitCount) + kFound + trouble + BaseFormNote(outcome));
        QStringList tip;
        if (!troubleTip.isEmpty())
            tip << QString::number(unit_.HitCount) + kFound << troubleTip;
        else if (!trouble.isEmpty() || !outcome.baseFormProblem.isEmpty())
            tip << Lb_ex->text();
        const QString shorter =
            unit_.InText || outcome.byBaseForm ? QString() : ShorterTextFound(outcome);
        if (!shorter.isEmpty())
            tip << kFoundByShorter.arg(shorter);
        Lb_ex->setToolTip(tip.join(QLatin1Char('\n')));
        SetHeight(kExpandedHeight);
    } else {
        ShowCompact(MissingLanguagesText().value_or(kNotFound + BaseFormNote(outcome)));
    }
}

void TFZel::AddTerm1Click()
{
    // The selected hit when hits are on show, else the search text.
    TermLine prefilled;
    const int row = Sgrid->currentIndex().row();
    if (!search_->Running() && Height() == kExpandedHeight && row >= 0 &&
        row < std::min(Sgrid->HitRows(), Sgrid->RowCount()))
        prefilled = {Sgrid->CellText(0, row), Sgrid->CellText(1, row), Sgrid->RowComment(row)};
    else
        prefilled.source = Edit1->text();
    const std::optional<TermLine> term = AskForTerm(this, prefilled);
    // The keys come back here, also where no window manager hands them back.
    activateWindow();
    if (!term)
        return;
    if (const std::optional<FileFault> fault = AppendTerm(MyGlossaryPath(), *term))
        ShowMessage(this, tr("用語を追加できませんでした。\n") + FaultText(*fault));
}

void TFZel::TbxLanguages1Click()
{
    std::vector<TbxGlossary> tbx;
    for (const formats::GlossaryRef& glossary : GlossariesToSearch()) {
        const formats::GlossaryPlace place = formats::PlaceOf(glossary.name, glossary.folder);
        if (place.found && FormatOfFile(formats::CoreName(place.open)) == GlossaryFormat::Tbx)
            tbx.push_back({TbxGlossaryKey(glossary), place.open, glossary.languages});
    }
    if (tbx.empty()) {
        ShowMessage(this, tr("使用中の用語集にTBXファイルはありません。"));
        return;
    }
    const std::optional<TbxLanguageAnswer> answer = AskForTbxLanguages(this, tbx);
    activateWindow();
    if (!answer)
        return;
    // Kept at once, not at the close: a choice is a deliberate act, and a
    // window that ends without closing keeps it too.
    if (answer->pair.isEmpty())
        unit_.TbxLanguages.remove(answer->key);
    else
        unit_.TbxLanguages.insert(answer->key, answer->pair);
    try {
        WriteTbxLanguageChoice(answer->key, answer->pair);
    } catch (const ERegistryException& e) {
        ShowMessage(this, e.message());
    }
    // The hits on show were read in the old pair.
    if (!unit_.Sources.empty() && !Edit1->text().isEmpty())
        StartSearch();
}

void TFZel::ResetToCompact(const QString& message, const QString& tip)
{
    progressShown_ = false;
    places_.clear();
    unit_.HitCount = 0;
    Sgrid->ClearHits();
    Sgrid->SetRowCount(1);
    Sgrid->CellsChanged(0, 0);
    ShowCompact(message, tip);
}

void TFZel::ShowCompact(const QString& message, const QString& tip)
{
    Lb_ex->setText(message);
    // A message wider than the status line (a long path, an error's reason)
    // is there whole when the pointer rests on it.
    const bool wide = Lb_ex->fontMetrics().horizontalAdvance(message) > Lb_ex->width();
    Lb_ex->setToolTip(!tip.isEmpty() ? tip : wide ? message : QString());
    SetHeight(kCompactHeight);
    ReleaseSearchMemory();
}

void TFZel::ReleaseSearchMemory()
{
    // Each search loads the file afresh, so at the compact height nothing
    // needs a large text. The table is the search thread's while it works.
    if (!search_->Busy())
        unit_.Terms.ReleaseLargeBuffers();
}

void TFZel::R1Click()
{
    CancelSearch();
    progressShown_ = false;
    Edit1->setText(QString());
    historyAt_ = -1;
    Lb_ex->setText(kPrompt);
    Lb_ex->setToolTip(QString());
    SetHeight(kCompactHeight);
    unit_.SearchText.clear();
    // The rows stay, blank, and say nothing of where they came from.
    unit_.Sources.clear();
    places_.clear();
    Sgrid->ClearHits();
    Sgrid->CellsChanged(0, Sgrid->RowCount() - 1);
    FillDetailLine();
    FillMarksLine();
    ReleaseSearchMemory();
    Edit1->setFocus(Qt::OtherFocusReason);
}

void TFZel::Sb1Click()
{
    if (!OpenDialog1->Execute())
        return;
    // FileNames() starts with FileName(), which alone holds a typed name.
    const QStringList names = OpenDialog1->FileNames();
    UseGlossaries(names.isEmpty() ? QStringList{OpenDialog1->FileName()} : names);
}

void TFZel::UseGlossaries(const QStringList& names)
{
    if (names.isEmpty())
        return;
    const QFileInfo chosen(names.front());
    // The next search opens the bare name in the chosen file's folder; the
    // folder is kept too, for a start from elsewhere.
    formats::SetCurrentFolder(chosen.absolutePath());
    unit_.TermFileName = chosen.fileName();
    unit_.TermFolder = chosen.absolutePath();
    unit_.MoreFiles.clear();
    for (qsizetype i = 1; i < names.size(); ++i)
        unit_.MoreFiles << QFileInfo(names.at(i)).absoluteFilePath();
}

void TFZel::Sb2Click()
{
    // A search in the other mode is no answer any more.
    const bool wasRunning = search_->Running();
    if (wasRunning) {
        CancelSearch();
        ResetToCompact(kPrompt);
    }
    // Terms in a text was turned on from a mode: a click goes back to it.
    if (unit_.InText)
        unit_.InText = false;
    else
        unit_.PrefixMode = unit_.PrefixMode == 0 ? 1 : 0;
    ShowSearchMode();
    // Searching as one types, the text is looked up again in the new mode.
    if (wasRunning && unit_.TypeSearch != 0)
        StartSearch();
}

void TFZel::FoldClick()
{
    unit_.Folds.kana = FoldKana1->isChecked();
    unit_.Folds.width = FoldWidth1->isChecked();
    unit_.Folds.letterCase = FoldCase1->isChecked();
    unit_.Folds.longVowel = FoldLong1->isChecked();
    unit_.Folds.small = FoldSmall1->isChecked();
    // Searching as one types, the text is looked up again with the new folds.
    if (unit_.TypeSearch != 0 && !Edit1->text().isEmpty())
        SpeedButton2Click();
}

void TFZel::ShowFolds()
{
    FoldKana1->setChecked(unit_.Folds.kana);
    FoldWidth1->setChecked(unit_.Folds.width);
    FoldCase1->setChecked(unit_.Folds.letterCase);
    FoldLong1->setChecked(unit_.Folds.longVowel);
    FoldSmall1->setChecked(unit_.Folds.small);
}

void TFZel::BaseForms1Click()
{
    unit_.BaseForms = BaseForms1->isChecked() ? 1 : 0;
    if (unit_.TypeSearch != 0 && !Edit1->text().isEmpty())
        SpeedButton2Click();
}

void TFZel::Inc1Click()
{
    unit_.TypeSearch = Inc1->isChecked() ? 1 : 0;
    if (unit_.TypeSearch == 0)
        typeTimer_->stop();
}

void TFZel::OnTextEdited()
{
    // A text changed by hand is the one typed, whatever was recalled.
    historyAt_ = -1;
    // Only the box's text counts: an input method's pre-edit is not in it,
    // its commit is.
    if (unit_.TypeSearch == 0)
        return;
    // The text searched for is gone: nothing more of its search shows, and a
    // count on the status line starts again for the new text. The rows stay
    // until its search starts, so that the grid does not flicker.
    CancelSearch();
    if (progressShown_)
        Lb_ex->setText(kSearching.arg(0));
    typeTimer_->start();
}

void TFZel::TypedPauseEnded()
{
    if (composing_)
        return;
    if (Edit1->text().isEmpty()) {
        // Nothing left to look for: the last text's search and rows go.
        if (search_->Running() || progressShown_ || Height() != kCompactHeight) {
            CancelSearch();
            ResetToCompact(kPrompt);
        }
        return;
    }
    StartSearch();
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
