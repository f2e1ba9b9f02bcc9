#pragma once
// The 用語検索 window.
//
// How a search flows through it: the user types into Edit1 and presses
// Enter (seen first by FormKeyDown, wherever the focus is), releases the
// mouse after a press on the search picture Image3, or picks Find1 from
// PopupMenu1. Each runs SpeedButton2Click, which hands the box's text and
// the term file named by TermFileName to the search thread (SearchRun) and
// returns. The thread searches the glossaries through the core's one
// driver (SearchGlossaries), a term file by its table; its hits come back
// in batches (OnRows), which Sgrid shows as they come, the window grown to
// 280 pixels at the first, and after a moment Lb_ex tells how many there
// are so far. At the end (OnSearchEnd) Sgrid's row count becomes the hit
// count, Lb_ex reports it, or the window shrinks to 110 when nothing was
// found. Esc, a new search, a mode change or closing cancels a running
// search; nothing more of it shows.
//
// The window has no caption bar: it paints its own 3-pixel frame, is dragged
// by the banner, and keeps its state (UZel) apart from its controls. The
// settings are read in FormCreate and written in FormClose.

#include "SearchHistory.h"
#include "results/TermPlace.h"
#include "window/CloseGuard.h"
#include "window/UZel.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <vector>

class QAction;
class QContextMenuEvent;
class QInputMethodEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QTimer;

namespace glossik::ui {

struct GlossaryRow;
struct HitBatch;
class OpenDialog;
class PictureBox;
class SearchRun;
struct SearchOutcome;
class SpeedButton;
class StringGrid;

// Where the window opens: the stored position when either value is not 0,
// used as it is; otherwise centred on the screen's full size, with division
// truncating toward zero. Returns (Left, Top).
QPoint Placement(int storedTop, int storedLeft, QSize screen);

class TFZel : public QWidget {
    Q_OBJECT
public:
    explicit TFZel(UZel& unit);
    ~TFZel() override;

    static constexpr int kWidth = 449;
    static constexpr int kFrame = 3;
    static constexpr int kCompactHeight = 110;
    static constexpr int kExpandedHeight = 280;

    // Outer position and height, frame included.
    int Top() const { return pos().y(); }
    int Left() const { return pos().x(); }
    int Height() const { return height(); }
    void SetTop(int top) { move(pos().x(), top); }
    void SetLeft(int left) { move(left, pos().y()); }
    void SetHeight(int height);
    // The area inside the frame, which holds every control.
    QWidget* ClientArea() const;
    UZel& Unit() const { return unit_; }
    // A hit row's tooltip: the glossary it came from, and its comment.
    QString RowTip(int row) const;

    // The controls, under the names the rest of the program knows them by.
    PictureBox* Image1;
    SpeedButton* Sb1;
    PictureBox* Img_mn2;
    PictureBox* Img_mn1;
    PictureBox* Img_ex2;
    PictureBox* Img_ex1;
    PictureBox* Image4;
    PictureBox* Image3;
    SpeedButton* Sb2;
    QLineEdit* Edit1;
    StringGrid* Sgrid;
    QWidget* Pl_ex;
    PictureBox* Image2;
    QLabel* Lb_ex;
    QLabel* Lb_detail; // the selected row's glossary and comment, when Detail1 is on
    QLabel* Lb_marks;  // terms in a text: the text, its listed terms marked
    OpenDialog* OpenDialog1;
    QMenu* PopupMenu1;
    QAction* Find1;
    QAction* R1;
    QAction* Inc1;     // search as you type, checked
    QAction* History1; // empties the search history
    QAction* Detail1;  // the detail line under the grid, checked
    QAction* AddTerm1; // appends a term to the person's own glossary
    // The glossaries in use: order, on and off.
    QAction* Glossaries1 = nullptr;
    // Always on top, checked.
    QAction* OnTop1 = nullptr;
    QAction* InText1; // terms in a text, checked when on
    // The folds' submenu (TextFolds), an item a fold, checked when on.
    QMenu* Fold1 = nullptr;
    QAction* FoldKana1 = nullptr;
    QAction* FoldWidth1 = nullptr;
    QAction* FoldCase1 = nullptr;
    QAction* FoldLong1 = nullptr;
    QAction* FoldSmall1 = nullptr;
    QAction* BaseForms1 = nullptr; // inflected forms, checked
    QAction* N1;
    QAction* Open1;
    QAction* N2;
    QAction* M1;
    QAction* Close1;

    // Handlers.
    void FormCreate();
    void FormClose();
    void FormKeyDown(int key);
    void FormMouseMove();
    void SpeedButton1Click(); // close
    void SpeedButton2Click(); // search
    void SpeedButton3Click(); // minimise
    void R1Click();           // reset
    void Sb1Click();          // open file
    // The glossaries to search from now on, full names in order, as the
    // open dialog picks them.
    void UseGlossaries(const QStringList& names);
    // Search mode: regular and prefix in turn; from terms in a text, back
    // to the one it was turned on from.
    void Sb2Click();
    void InText1Click(); // terms in a text, on or off
    void SetInText(bool on);
    void Inc1Click();     // search as you type, on or off
    void History1Click(); // empty the search history
    void Detail1Click();  // the detail line, on or off
    void AddTerm1Click(); // add a term to my glossary
    // The list of the glossaries in use; always on top, on or off.
    void Glossaries1Click();
    void OnTop1Click();
    // The glossaries from now on, as the list left them: in order, each on
    // or off (GlossaryRow, GlossaryListDialog.h).
    void UseGlossaryList(const QList<GlossaryRow>& rows);
    // The list's rows as the glossaries stand.
    QList<GlossaryRow> GlossaryRows() const;
    void CopyTarget();
    void CopySource();
    void FoldClick(); // a fold on or off: the folds as the items show them
    void ShowFolds();
    void BaseForms1Click(); // inflected forms on or off
    void Img_mn1Click();
    void Img_ex1Click();
    void Img_mn1MouseDown(Qt::MouseButton button);
    void Img_mn1MouseUp();
    void Img_ex1MouseDown(Qt::MouseButton button);
    void Img_ex1MouseUp();
    void Image3MouseDown(Qt::MouseButton button);
    void Image3MouseUp();

    // Opens PopupMenu1 at a screen position and runs the chosen item.
    void PopupAt(QPoint globalPos);

    // The searches run by Enter, the search picture or the menu, newest
    // first; Up and Down in Edit1 bring them back.
    const SearchHistory& History() const { return history_; }

    // The search thread; tests make SpeedButton2Click wait for its outcome.
    SearchRun& Search() const { return *search_; }
    void SetSearchWaits(bool waits);

    // How long a search runs before the status line counts its hits.
    static constexpr int kProgressDelayMs = 150;
    // The pause after a typed character before search as you type searches.
    static constexpr int kTypePauseMs = 120;

    // The keys that copy one field of the selected row, from the search
    // box as from the grid.
    static constexpr QKeyCombination kCopyTargetKey{Qt::ControlModifier | Qt::ShiftModifier,
                                                    Qt::Key_C};
    static constexpr QKeyCombination kCopySourceKey{Qt::ControlModifier | Qt::ShiftModifier,
                                                    Qt::Key_S};
    // Opens "Add a term…".
    static constexpr QKeyCombination kAddTermKey{Qt::ControlModifier, Qt::Key_E};
    // Opens the list of the glossaries in use.
    static constexpr QKeyCombination kGlossariesKey{Qt::ControlModifier, Qt::Key_L};
    // Switches the search mode as a click on Sb2 does.
    static constexpr QKeyCombination kModeKey{Qt::ControlModifier, Qt::Key_M};
    // Terms in a text, on or off.
    static constexpr QKeyCombination kInTextKey{Qt::ControlModifier, Qt::Key_T};
    // Opens the context menu, as the context-menu key does.
    static constexpr QKeyCombination kMenuKey{Qt::ShiftModifier, Qt::Key_F10};

    static constexpr int kKeyEnter = 13;
    static constexpr int kKeyEscape = 27;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Surface;
    void BuildForm();
    void BuildBanner();    // the banner and the buttons and pictures on it
    void BuildSearchBox(); // Edit1
    void BuildResults();
    void BuildMenu();
    void ShowPressed(PictureBox* normal, PictureBox* pressed, Qt::MouseButton button);
    void ShowSearchMode();
    // Keeps the window above the others or not, as OnTop says, where it stands.
    void ShowOnTop();
    // The glossaries a search goes through, in order: those on, and my
    // glossary unless it is off.
    std::vector<formats::GlossaryRef> GlossariesToSearch() const;
    // Terms in a text: the marks line shown or hidden with the mode, and
    // filled around the selected row's term.
    void ShowMarksLine();
    void FillMarksLine();
    // Where a row's term stands, as a tooltip and the detail line say it;
    // empty outside terms in a text.
    QString TermPlaceText(int row) const;
    // Puts a field of the selected hit on the clipboard; false when no hit
    // row is selected.
    bool CopyField(int column, int row);
    // A key of the window's own (copy, history, mode), seen before the
    // focused control; true when it was taken.
    bool OnWindowKey(QWidget* focused, QKeyCombination key);
    // What a screen reader says of each control.
    void NameForScreenReaders();
    void ReleaseOverPicture(const QMouseEvent* release);
    bool KeyBelongsToInputMethod(int code);
    static bool IsWindowKey(QKeyCombination key);
    void ReleaseSearchMemory();
    // The small window with `message` in the status line, the search's
    // memory given back; ResetToCompact empties the results as well.
    void ShowCompact(const QString& message, const QString& tip = QString());
    // What the status says of a glossary that could not be searched.
    QString TroubleText(const formats::GlossaryOutcome& source) const;
    // Every glossary that could not be searched, each named whole.
    QStringList TroubleTexts() const;
    // The text the fallback found the hits with, when shorter than the one
    // searched for; empty otherwise.
    // After the status text: the base form that found the hits, or why
    // base forms are off.
    QString BaseFormNote(const SearchOutcome& outcome) const;
    QString ShorterTextFound(const SearchOutcome& outcome) const;
    void ResetToCompact(const QString& message, const QString& tip = QString());
    // The search thread's batches and outcome, and the status line's count
    // while it runs.
    void OnRows(HitBatch&& batch);
    void OnSearchEnd(const SearchOutcome& outcome);
    void ShowProgress();
    void CancelSearch();
    void OnTextEdited();
    void TypedPauseEnded();
    // The event filter's handlers, one for each kind of event it watches.
    void OnInputMethod(const QInputMethodEvent* event);
    void OnEditFocusOut();
    bool OnKeyPress(QObject* watched, const QKeyEvent* event);
    // Starts the search of the box's text, as SpeedButton2Click does, without
    // remembering it: search as you type looks up texts half typed.
    void StartSearch();
    void RememberSearch(const QString& text);
    // Up (step 1, older) and Down (step -1) in Edit1.
    void RecallSearch(int step);
    void ReportHistoryFault(const std::optional<FileFault>& fault);
    // Shows or hides the detail line as DetailLine says, and fills it from
    // the selected row.
    void ShowDetailLine();
    void FillDetailLine();
    // A row's glossary (its file's name) and comment, one a line; empty when
    // the row holds no hit.
    QStringList RowDetails(int row) const;
    void OnWindowPress(const QMouseEvent* press);
    void OnWindowRelease(const QMouseEvent* release);
    bool OnContextMenu(QObject* watched, const QContextMenuEvent* event);

    UZel& unit_;
    Surface* client_;
    bool popupPending_ = false;
    QPointer<QWidget> pressedOn_; // the control the last press in the window landed on
    bool composing_ = false;      // an input method's conversion is under way in Edit1
    QElapsedTimer conversionEnded_;
    CloseGuard closeGuard_;
    SearchRun* search_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    bool progressShown_ = false;
    QString searchedFor_; // the box's text when the running or last search started
    // Terms in a text: where each row's term stands in searchedFor_.
    std::vector<TermPlace> places_;
    SearchHistory history_;
    int historyAt_ = -1; // the entry Edit1 shows, -1 for the text typed
    QString typedBeforeRecall_;
    bool historyFaultShown_ = false; // until a write of the history works again
    QTimer* typeTimer_ = nullptr;
    QTimer* rowsTimer_ = nullptr; // grows the grid's rows to the hits so far
    static constexpr int kRowsAtOnce = 1000;
    static constexpr int kRowsGrowMs = 40;
    static constexpr int kDetailHeight = 20; // taken from the grid's foot
    static constexpr int kMarksHeight = 20;  // taken from the grid's top
    static constexpr int kGridHeight = 169;
};

} // namespace glossik::ui
