// The window's construction, its size and its frame. The rest of TFZel lies
// by concern in TFZelForm.cpp (its controls and menu), TFZelCommands.cpp (what
// they do), TFZelInput.cpp (keys, presses and the event filter) and
// DragSurface.cpp (the client area that drags the window).
#include "window/TFZel.h"

#include "app/DesktopIntegration.h"
#include "app/ErrorDisplay.h"
#include "results/HitBatch.h"
#include "results/SearchRun.h"
#include "results/StringGrid.h"
#include "widgets/DragSurface.h"
#include "window/FormLook.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

namespace glossik::ui {
namespace {

constexpr int kCentringWidth = 451;

} // namespace

QPoint Placement(int storedTop, int storedLeft, QSize screen)
{
    if (storedLeft != 0 || storedTop != 0)
        return {storedLeft, storedTop};
    return {(screen.width() - kCentringWidth) / 2, (screen.height() - TFZel::kCompactHeight) / 2};
}

TFZel::TFZel(UZel& unit)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), Image1(nullptr), Sb1(nullptr),
      Img_mn2(nullptr), Img_mn1(nullptr), Img_ex2(nullptr), Img_ex1(nullptr), Image4(nullptr),
      Image3(nullptr), Sb2(nullptr), Edit1(nullptr), Sgrid(nullptr), Pl_ex(nullptr),
      Image2(nullptr), Lb_ex(nullptr), Lb_detail(nullptr), Lb_marks(nullptr), OpenDialog1(nullptr),
      PopupMenu1(nullptr), Find1(nullptr), R1(nullptr), Inc1(nullptr), History1(nullptr),
      Detail1(nullptr), AddTerm1(nullptr), InText1(nullptr), N1(nullptr), Open1(nullptr),
      N2(nullptr), M1(nullptr), Close1(nullptr), unit_(unit), client_(nullptr)
{
    unit_.FZel = this;
    setObjectName(QStringLiteral("FZel"));
    setWindowTitle(tr("用語検索"));
    setWindowIcon(ApplicationIcon());
    setFont(FormFont(12));
    setCursor(Qt::PointingHandCursor);
    BuildForm();
    BuildMenu();
    search_ = new SearchRun(
        unit_, [this](HitBatch&& batch) { Guarded(this, [&] { OnRows(std::move(batch)); }); },
        [this](const SearchOutcome& outcome) { Guarded(this, [&] { OnSearchEnd(outcome); }); },
        this);
    progressTimer_ = new QTimer(this);
    progressTimer_->setSingleShot(true);
    progressTimer_->setInterval(kProgressDelayMs);
    rowsTimer_ = new QTimer(this);
    rowsTimer_->setSingleShot(true);
    rowsTimer_->setInterval(kRowsGrowMs);
    connect(rowsTimer_, &QTimer::timeout, this, [this] {
        if (search_->Running() && Sgrid->HitRows() > Sgrid->RowCount())
            Sgrid->SetRowCount(Sgrid->HitRows());
    });
    typeTimer_ = new QTimer(this);
    typeTimer_->setSingleShot(true);
    typeTimer_->setInterval(kTypePauseMs);
    connect(typeTimer_, &QTimer::timeout, this,
            [this] { Guarded(this, [this] { TypedPauseEnded(); }); });
    connect(Edit1, &QLineEdit::textEdited, this, [this] { OnTextEdited(); });
    connect(progressTimer_, &QTimer::timeout, this, [this] {
        progressShown_ = true;
        ShowProgress();
    });
    // As defined, before FormCreate places it: 296, 157 with a 443 x 270 client.
    move(296, 157);
    SetHeight(270 + 2 * kFrame);
    qApp->installEventFilter(this);
    Guarded(this, [this] { FormCreate(); });
    Inc1->setChecked(unit_.TypeSearch != 0);
    Detail1->setChecked(unit_.DetailLine != 0);
    OnTop1->setChecked(unit_.OnTop != 0);
    ShowOnTop();
    ShowDetailLine();
    ShowFolds();
    BaseForms1->setChecked(unit_.BaseForms != 0);
}

TFZel::~TFZel()
{
    // The thread ends before the window's controls go.
    delete search_;
    search_ = nullptr;
    qApp->removeEventFilter(this);
    if (unit_.FZel == this)
        unit_.FZel = nullptr;
}

QWidget* TFZel::ClientArea() const
{
    return client_;
}

void TFZel::SetHeight(int height)
{
    setFixedSize(kWidth, height);
    client_->resize(kWidth - 2 * kFrame, height - 2 * kFrame);
}

void TFZel::paintEvent(QPaintEvent*)
{
    // A raised dialog frame: a 2-pixel raised edge (light and midlight at the
    // top and left, shadow and dark at the bottom and right, as the classic
    // window panel) and a ring of face colour.
    // Each ring is filled as rectangles of whole window pixels, so that at a
    // scale of 2 it is 2 screen pixels wide like everything around it.
    QPainter painter(this);
    const QPalette pal = palette();
    const auto ring = [&painter](QRect r, const QColor& topLeft, const QColor& bottomRight) {
        painter.fillRect(r.left(), r.top(), r.width(), 1, topLeft);
        painter.fillRect(r.left(), r.top(), 1, r.height(), topLeft);
        painter.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
        painter.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
    };
    ring(rect(), pal.color(QPalette::Light), pal.color(QPalette::Shadow));
    ring(rect().adjusted(1, 1, -1, -1), pal.color(QPalette::Midlight), pal.color(QPalette::Dark));
    const QColor face = pal.color(QPalette::Button);
    ring(rect().adjusted(2, 2, -2, -2), face, face);
}

} // namespace glossik::ui
