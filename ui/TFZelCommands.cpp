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
namespace {

std::string FileSystemName(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

} // namespace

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
    WritePass(unit_.TermFileName, Top(), Left(), unit_.PrefixMode);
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
    try {
        if (unit_.Terms.LoadTermFile(FileSystemName(unit_.TermFileName)) ==
            LoadStatus::CannotOpen) {
            ResetToCompact(
                QStringLiteral("用語ファイル「%1」を開けませんでした。").arg(unit_.TermFileName));
            return;
        }
        // The typed text goes to the file's encoding, whichever it turns out
        // to be; the cells are shown from it.
        SearchTextHook textFor{[](void* context, TextEncoding encoding, SearchState& state) {
                                   const QString& text = *static_cast<const QString*>(context);
                                   state.SearchText = encoding == TextEncoding::Utf8
                                                          ? Utf8SearchBytes(text)
                                                          : SearchBytes(text);
                               },
                               const_cast<QString*>(&typed)};
        const LoadStatus status = SearchTerms(
            unit_.Terms, unit_,
            [this](int64_t row, std::string_view left, std::string_view right) {
                Sgrid->SetCell(0, static_cast<int32_t>(row), left);
                Sgrid->SetCell(1, static_cast<int32_t>(row), right);
            },
            textFor);
        const int error = errno;
        if (status != LoadStatus::Loaded) {
            // Hits before a read error are not the answer: the error is.
            const QString reason = QString::fromLocal8Bit(std::strerror(error));
            ResetToCompact(QStringLiteral("用語ファイル「%1」を読み込めませんでした（%2）。")
                               .arg(unit_.TermFileName, reason));
            return;
        }
        Sgrid->SetUtf8(unit_.Terms.Encoding() == TextEncoding::Utf8);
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
    // The next search opens the bare name in the chosen file's folder.
    QDir::setCurrent(chosen.absolutePath());
    unit_.TermFileName = chosen.fileName();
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
