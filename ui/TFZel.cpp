#include "TFZel.h"

#include "Colours.h"
#include "Cp932Text.h"
#include "DesktopIntegration.h"
#include "ErrorDisplay.h"
#include "OpenDialog.h"
#include "PictureBox.h"
#include "SettingsPasses.h"
#include "SpeedButton.h"
#include "StringGrid.h"
#include "StyleSheetColours.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <limits>

namespace glossik::ui {
namespace {

const QString kFontFamily = QStringLiteral("ＭＳ Ｐゴシック");
const QString kPrompt = QStringLiteral("検索文字列を入力して下さい。");
const QString kFound = QStringLiteral("件検索されました。");
const QString kNotFound = QStringLiteral("見つかりませんでした。　別条件で検索して下さい。");
constexpr int kCentringWidth = 451;
constexpr QColor kSilver{0xC0, 0xC0, 0xC0};

QFont FormFont(int pixels)
{
    QFont font(kFontFamily);
    font.setPixelSize(pixels);
    return font;
}

QPixmap Picture(const char* name, QSize size)
{
    QPixmap picture(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)));
    if (picture.isNull()) {
        picture = QPixmap(size);
        picture.fill(Qt::gray);
    }
    return picture;
}

// The same picture drawn at twice the size, for screens of more than 96 dpi;
// a null pixmap when there is none.
QPixmap LargePicture(const QString& name)
{
    QPixmap picture(QStringLiteral(":/pictures/%1@2x.png").arg(name));
    picture.setDevicePixelRatio(2.0);
    return picture;
}

// The left, normal half of the open-file glyph strip, its olive background
// (the colour of the bottom-left pixel) made transparent. `scale` 2 gives the
// glyph drawn at twice the size.
QPixmap OpenGlyph(int scale = 1)
{
    const QString name = scale == 1 ? QStringLiteral(":/pictures/open-glyphs.png")
                                    : QStringLiteral(":/pictures/open-glyphs@2x.png");
    const QImage strip(name);
    if (strip.isNull()) {
        if (scale != 1)
            return {};
        QPixmap stand_in(20, 20);
        stand_in.fill(Qt::transparent);
        return stand_in;
    }
    QImage glyph = strip.copy(0, 0, 20 * scale, 20 * scale).convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = strip.pixel(0, strip.height() - 1);
    for (int y = 0; y < glyph.height(); ++y)
        for (int x = 0; x < glyph.width(); ++x)
            if (glyph.pixel(x, y) == transparent)
                glyph.setPixel(x, y, qRgba(0, 0, 0, 0));
    QPixmap pixmap = QPixmap::fromImage(glyph);
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

std::string FileSystemName(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

} // namespace

QPoint Placement(int storedTop, int storedLeft, QSize screen)
{
    if (storedLeft != 0 || storedTop != 0)
        return {storedLeft, storedTop};
    return {(screen.width() - kCentringWidth) / 2, (screen.height() - TFZel::kCompactHeight) / 2};
}

// The client area inside the frame: the form's own surface. A left press on
// what no control covers drags the window; moving over it restores the
// picture buttons' normal look.
class TFZel::Surface : public QWidget {
public:
    explicit Surface(TFZel* form) : QWidget(form), form_(form)
    {
        setObjectName(QStringLiteral("ClientArea"));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, kSilver);
        setPalette(pal);
        setCursor(Qt::PointingHandCursor);
        setMouseTracking(true);
    }

protected:
    // A press that a control ignored and passed up is not the surface's.
    bool OnSurface(const QMouseEvent* event) const
    {
        return childAt(event->position().toPoint()) == nullptr;
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !OnSurface(event))
            return;
        if (QWindow* window = form_->windowHandle(); window && window->startSystemMove())
            return;
        // No window manager to move us: follow the pointer ourselves.
        dragging_ = true;
        pressGlobal_ = event->globalPosition().toPoint();
        startPos_ = form_->pos();
    }
    void mouseDoubleClickEvent(QMouseEvent*) override {} // the second press moves nothing
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (dragging_ && !(event->buttons() & Qt::LeftButton))
            dragging_ = false; // its release went to another control
        if (dragging_) {
            form_->move(startPos_ + event->globalPosition().toPoint() - pressGlobal_);
            return;
        }
        if (event->buttons() == Qt::NoButton && OnSurface(event))
            form_->FormMouseMove();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            dragging_ = false;
    }
    void resizeEvent(QResizeEvent*) override
    {
        // The status bar keeps to the bottom edge; nothing else moves.
        if (form_->Pl_ex)
            form_->Pl_ex->move(0, height() - form_->Pl_ex->height());
    }

private:
    TFZel* form_;
    bool dragging_ = false;
    QPoint pressGlobal_;
    QPoint startPos_;
};

TFZel::TFZel(UZel& unit)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), Image1(nullptr), Sb1(nullptr),
      Img_mn2(nullptr), Img_mn1(nullptr), Img_ex2(nullptr), Img_ex1(nullptr), Image4(nullptr),
      Image3(nullptr), Sb2(nullptr), Edit1(nullptr), Sgrid(nullptr), Pl_ex(nullptr),
      Image2(nullptr), Lb_ex(nullptr), OpenDialog1(nullptr), PopupMenu1(nullptr), Find1(nullptr),
      R1(nullptr), N1(nullptr), Open1(nullptr), N2(nullptr), M1(nullptr), Close1(nullptr),
      unit_(unit), client_(nullptr)
{
    unit_.FZel = this;
    setObjectName(QStringLiteral("FZel"));
    setWindowTitle(QStringLiteral("用語検索"));
    setWindowIcon(ApplicationIcon());
    setFont(FormFont(12));
    setCursor(Qt::PointingHandCursor);
    BuildForm();
    BuildMenu();
    // As defined, before FormCreate places it: 296, 157 with a 443 x 270 client.
    move(296, 157);
    SetHeight(270 + 2 * kFrame);
    qApp->installEventFilter(this);
    Guarded(this, [this] { FormCreate(); });
}

TFZel::~TFZel()
{
    qApp->removeEventFilter(this);
    if (unit_.FZel == this)
        unit_.FZel = nullptr;
}

void TFZel::BuildForm()
{
    client_ = new Surface(this);
    client_->move(kFrame, kFrame);
    QWidget* form = client_;

    // Creation order is stacking order: each later control lies above.
    Image1 = new PictureBox(QStringLiteral("Image1"), Picture("banner", {443, 83}), form);
    Image1->SetPicture(Image1->Picture(), LargePicture(QStringLiteral("banner")));
    Image1->move(0, 0);
    Image1->SetEnabled(false);

    Sb1 = new SpeedButton(QStringLiteral("Sb1"), form);
    Sb1->move(84, 2);
    Sb1->SetGlyph(OpenGlyph(), OpenGlyph(2));
    Sb1->SetHint(QStringLiteral("用語ファイルを開きます。"));

    auto picture = [form](const char* name, const char* file, QPoint at) {
        auto* box = new PictureBox(QLatin1String(name), Picture(file, {15, 15}), form);
        box->SetPicture(box->Picture(), LargePicture(QLatin1String(file)));
        box->move(at);
        box->setCursor(Qt::PointingHandCursor);
        return box;
    };
    Img_mn2 = picture("Img_mn2", "minimise-pressed", {403, 3});
    Img_mn1 = picture("Img_mn1", "minimise", {403, 3});
    Img_mn1->setToolTip(QStringLiteral("最小化"));
    Img_ex2 = picture("Img_ex2", "close-pressed", {423, 3});
    Img_ex1 = picture("Img_ex1", "close", {423, 3});
    Img_ex1->setToolTip(QStringLiteral("閉じる"));
    Image4 = picture("Image4", "search-pressed", {352, 24});
    Image3 = picture("Image3", "search", {352, 24});
    Image3->setToolTip(QStringLiteral("検索する"));

    Sb2 = new SpeedButton(QStringLiteral("Sb2"), form);
    Sb2->move(108, 2);
    Sb2->setFont(FormFont(12));
    {
        QPalette pal = Sb2->palette();
        pal.setColor(QPalette::ButtonText, Qt::white);
        Sb2->setPalette(pal);
    }
    Sb2->SetCaption(QStringLiteral("正"));
    Sb2->SetHint(QStringLiteral("前方検索に変更"));

    Edit1 = new QLineEdit(form);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(QStringLiteral("Edit1"));
    Edit1->setGeometry(96, 24, 249, 27);
    Edit1->setFont(FormFont(19));
    Edit1->setCursor(Qt::IBeamCursor);
    // No length limit: Qt's default of 32767 characters would silently cut a
    // long pasted text and search for something else.
    Edit1->setMaxLength(std::numeric_limits<int>::max());
    {
        QPalette pal = Edit1->palette();
        UseWindowColours(pal);
        Edit1->setPalette(pal);
    }
    Edit1->setStyleSheet(QStringLiteral("QLineEdit { border: 2px inset #808080; background: white; "
                                        "color: black; padding: 0px 1px; }"));

    Sgrid = new StringGrid(QStringLiteral("Sgrid"), form);
    Sgrid->setGeometry(0, 80, 443, 169);
    Sgrid->setFont(FormFont(13));

    Pl_ex = new QWidget(form);
    Pl_ex->setObjectName(QStringLiteral("Pl_ex"));
    Pl_ex->setGeometry(0, 245, 443, 25);
    Pl_ex->setCursor(Qt::ArrowCursor);
    Image2 = new PictureBox(QStringLiteral("Image2"), Picture("status", {443, 25}), Pl_ex);
    Image2->SetPicture(Image2->Picture(), LargePicture(QStringLiteral("status")));
    Image2->SetEnabled(false);
    Lb_ex = new QLabel(kPrompt, Pl_ex);
    Lb_ex->setObjectName(QStringLiteral("Lb_ex"));
    Lb_ex->setGeometry(8, 2, 377, 22);
    Lb_ex->setFont(FormFont(12));
    Lb_ex->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Lb_ex->setWordWrap(false);
    Lb_ex->setTextFormat(Qt::PlainText);
    {
        QPalette pal = Lb_ex->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        Lb_ex->setPalette(pal);
        KeepStatusColours(Lb_ex);
    }

    OpenDialog1 = new OpenDialog(QStringLiteral("OpenDialog1"), this);

    setTabOrder(Edit1, Sgrid);
    for (QWidget* w : {static_cast<QWidget*>(Pl_ex), static_cast<QWidget*>(Lb_ex)})
        w->setFocusPolicy(Qt::NoFocus);
    // Key preview: the form sees every key of the focused control first,
    // through the application-wide filter set up in the constructor (a
    // filter on the controls as well would see each key twice).
    Edit1->setFocus();
}

void TFZel::BuildMenu()
{
    PopupMenu1 = new QMenu(this);
    // The form's face and size: with a desktop font of its own (qt6ct's) the
    // menu came out too narrow and cut its longer captions short.
    PopupMenu1->setFont(font());
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const char* name, const QString& caption, void (TFZel::*handler)()) {
        auto* action = PopupMenu1->addAction(caption);
        action->setObjectName(QLatin1String(name));
        // Queued, so the command runs after the menu has closed.
        connect(
            action, &QAction::triggered, this,
            [this, handler] { Guarded(this, [this, handler] { (this->*handler)(); }); },
            Qt::QueuedConnection);
        return action;
    };
    auto separator = [this](const char* name) {
        QAction* action = PopupMenu1->addSeparator();
        action->setObjectName(QLatin1String(name));
        return action;
    };
    Find1 = item("Find1", QStringLiteral("検索(&S)"), &TFZel::SpeedButton2Click);
    R1 = item("R1", QStringLiteral("再検索(&R)"), &TFZel::R1Click);
    N1 = separator("N1");
    Open1 = item("Open1", QStringLiteral("開く(&O)"), &TFZel::Sb1Click);
    N2 = separator("N2");
    M1 = item("M1", QStringLiteral("最小化(&M)"), &TFZel::SpeedButton3Click);
    Close1 = item("Close1", QStringLiteral("閉じる(&Q)"), &TFZel::SpeedButton1Click);

    connect(Sb1, &QAbstractButton::clicked, this,
            [this] { Guarded(this, [this] { Sb1Click(); }); });
    connect(Sb2, &QAbstractButton::clicked, this,
            [this] { Guarded(this, [this] { Sb2Click(); }); });
    connect(Img_mn1, &PictureBox::MouseDown, this,
            [this](Qt::MouseButton b) { Img_mn1MouseDown(b); });
    connect(Img_mn1, &PictureBox::MouseUp, this, [this] { Img_mn1MouseUp(); });
    connect(Img_mn1, &PictureBox::Click, this, [this] { Img_mn1Click(); });
    connect(Img_ex1, &PictureBox::MouseDown, this,
            [this](Qt::MouseButton b) { Img_ex1MouseDown(b); });
    connect(Img_ex1, &PictureBox::MouseUp, this, [this] { Img_ex1MouseUp(); });
    connect(Img_ex1, &PictureBox::Click, this, [this] { Img_ex1Click(); });
    connect(Image3, &PictureBox::MouseDown, this,
            [this](Qt::MouseButton b) { Image3MouseDown(b); });
    connect(Image3, &PictureBox::MouseUp, this,
            [this] { Guarded(this, [this] { Image3MouseUp(); }); });
    // The pressed search picture stays until the pointer crosses the banner;
    // a press on it meanwhile is a press on the normal one, so a second
    // search by the picture needs no detour over the banner.
    connect(Image4, &PictureBox::MouseDown, this,
            [this](Qt::MouseButton b) { Image3MouseDown(b); });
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
            unit_.HitCount = 0;
            Sgrid->SetRowCount(1);
            Sgrid->CellsChanged(0, 0);
            Lb_ex->setText(
                QStringLiteral("用語ファイル「%1」を開けませんでした。").arg(unit_.TermFileName));
            SetHeight(kCompactHeight);
            ReleaseSearchMemory();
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
        SearchTerms(
            unit_.Terms, unit_,
            [this](int64_t row, std::string_view left, std::string_view right) {
                Sgrid->SetCell(0, static_cast<int32_t>(row), left);
                Sgrid->SetCell(1, static_cast<int32_t>(row), right);
            },
            textFor);
        Sgrid->SetUtf8(unit_.Terms.Encoding() == TextEncoding::Utf8);
    } catch (const std::bad_alloc&) {
        // Give back what the failed search took, so that the window goes
        // on; the message itself is shown by the caller.
        unit_.HitCount = 0;
        Sgrid->SetRowCount(1);
        Sgrid->CellsChanged(0, 0);
        Lb_ex->setText(kPrompt);
        SetHeight(kCompactHeight);
        ReleaseSearchMemory();
        throw;
    }
    Sgrid->SetRowCount(unit_.HitCount);
    Sgrid->CellsChanged(0, unit_.HitCount - 1);
    if (unit_.HitCount > 0) {
        Lb_ex->setText(QString::number(unit_.HitCount) + kFound);
        SetHeight(kExpandedHeight);
    } else {
        Lb_ex->setText(kNotFound);
        SetHeight(kCompactHeight);
        ReleaseSearchMemory();
    }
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

void TFZel::ShowPressed(PictureBox* normal, PictureBox* pressed, Qt::MouseButton button)
{
    normal->hide();
    pressed->show();
    // A left press holds the mouse for the now hidden normal picture until
    // the release, wherever that happens.
    if (button == Qt::LeftButton)
        pressed->HoldMouseFor(normal);
}

void TFZel::Img_mn1MouseDown(Qt::MouseButton button)
{
    ShowPressed(Img_mn1, Img_mn2, button);
}

void TFZel::Img_ex1MouseDown(Qt::MouseButton button)
{
    ShowPressed(Img_ex1, Img_ex2, button);
}

void TFZel::Image3MouseDown(Qt::MouseButton button)
{
    ShowPressed(Image3, Image4, button);
}

void TFZel::Img_mn1MouseUp()
{
    Img_mn1->show();
    Img_mn2->hide();
}

void TFZel::Img_ex1MouseUp()
{
    Img_ex1->show();
    Img_ex2->hide();
}

void TFZel::Image3MouseUp()
{
    SpeedButton2Click();
}

void TFZel::FormMouseMove()
{
    // Showing or hiding a picture that already is so repaints nothing.
    Img_ex1->show();
    Img_ex2->hide();
    Img_mn1->show();
    Img_mn2->hide();
    Image3->show();
    Image4->hide();
}

void TFZel::FormKeyDown(int key)
{
    if (key == kKeyEnter) {
        if (!Edit1->text().isEmpty())
            SpeedButton2Click();
    } else if (key == kKeyEscape) {
        R1Click();
    }
}

void TFZel::PopupAt(QPoint globalPos)
{
    popupPending_ = false;
    PopupMenu1->exec(globalPos);
}

// A right or middle release over a normal picture runs its release handler
// even when the press was elsewhere; the control that had the press gets the
// release all the same.
void TFZel::ReleaseOverPicture(const QMouseEvent* release)
{
    if (release->button() != Qt::RightButton && release->button() != Qt::MiddleButton)
        return;
    const QPoint at = release->position().toPoint();
    QWidget* under = childAt(at);
    for (PictureBox* picture : {Img_mn1, Img_ex1, Image3}) {
        if (under == picture && pressedOn_ != picture && picture->isVisible())
            picture->Release(release->button(), picture->mapFrom(this, at));
    }
}

// While a conversion is under way its keys are the input method's; and the
// Enter that ended it may still arrive after its commit. A person's next
// Enter comes later than that.
bool TFZel::KeyBelongsToInputMethod(int code)
{
    if (!Edit1->hasFocus()) // the grid takes no input method
        return false;
    if (composing_)
        return true;
    constexpr qint64 kSameKeystrokeMs = 200;
    if (code == kKeyEnter && conversionEnded_.isValid()) {
        const bool sameKeystroke = conversionEnded_.elapsed() < kSameKeystrokeMs;
        conversionEnded_.invalidate();
        return sameKeystroke;
    }
    return false;
}

bool TFZel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::InputMethod && watched == Edit1) {
        const bool composing = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        if (composing_ && !composing)
            conversionEnded_.start();
        composing_ = composing;
        return false;
    }
    if (event->type() == QEvent::FocusOut && watched == Edit1) {
        // Leaving the box ends any conversion, even one whose input method
        // never said so.
        composing_ = false;
        conversionEnded_.invalidate();
        return false;
    }
    if (event->type() == QEvent::KeyPress && (watched == Edit1 || watched == Sgrid)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int code = key == Qt::Key_Return || key == Qt::Key_Enter ? kKeyEnter
                         : key == Qt::Key_Escape                       ? kKeyEscape
                                                                       : 0;
        if (code != 0 && !KeyBelongsToInputMethod(code))
            Guarded(this, [this, code] { FormKeyDown(code); });
        return false; // the focused control goes on to handle the key as usual
    }
    if (watched == windowHandle() && (event->type() == QEvent::MouseButtonPress ||
                                      event->type() == QEvent::MouseButtonDblClick)) {
        pressedOn_ = childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    }
    if (watched == windowHandle() && event->type() == QEvent::MouseButtonRelease)
        ReleaseOverPicture(static_cast<QMouseEvent*>(event));
    if (watched == windowHandle() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && !popupPending_) {
        // Every release in the window passes here first; the menu opens once
        // the control under the pointer has handled it.
        popupPending_ = true;
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        QMetaObject::invokeMethod(
            this, [this, at] { PopupAt(at); }, Qt::QueuedConnection);
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::ContextMenu && widget && widget->window() == this) {
        // The mouse opens the menu at the right release (above), not at the press.
        if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard)
            PopupAt(widget->mapToGlobal(QPoint(0, widget->height() / 2)));
        return true;
    }
    return false;
}

} // namespace glossik::ui
