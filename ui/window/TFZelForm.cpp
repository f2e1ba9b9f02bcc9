// Building the window: its controls, in stacking order, and its menu with
// the connections that run the commands.
#include "window/TFZel.h"

#include "app/ErrorDisplay.h"
#include "results/StringGrid.h"
#include "widgets/AccessibleRole.h"
#include "widgets/DragSurface.h"
#include "widgets/PictureBox.h"
#include "widgets/SpeedButton.h"
#include "window/Colours.h"
#include "window/FormLook.h"
#include "window/OpenDialog.h"
#include "window/StyleSheetColours.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <limits>

namespace glossik::ui {

void TFZel::BuildForm()
{
    client_ = new Surface(this);
    client_->move(kFrame, kFrame);

    // Creation order is stacking order: each later control lies above.
    BuildBanner();
    BuildSearchBox();
    BuildResults();

    OpenDialog1 = new OpenDialog(QStringLiteral("OpenDialog1"), this);

    setTabOrder(Edit1, Sgrid);
    for (QWidget* w : {static_cast<QWidget*>(Pl_ex), static_cast<QWidget*>(Lb_ex)})
        w->setFocusPolicy(Qt::NoFocus);
    NameForScreenReaders();
    // Key preview: the form sees every key of the focused control first,
    // through the application-wide filter set up in the constructor (a
    // filter on the controls as well would see each key twice).
    Edit1->setFocus();
}

void TFZel::NameForScreenReaders()
{
    // The controls' own names (Edit1, Sgrid...) mean nothing to a listener.
    // Sb2's name says the mode in force (ShowSearchMode); hints are read as
    // descriptions.
    SetAccessibleRole(this, QAccessible::Window);
    Edit1->setAccessibleName(tr("検索文字列"));
    Sb1->setAccessibleName(tr("用語ファイルを開く"));
    const auto button = [](PictureBox* picture, const QString& name) {
        SetAccessibleRole(picture, QAccessible::Button);
        picture->setAccessibleName(name);
    };
    button(Image3, tr("検索"));
    button(Img_mn1, tr("最小化"));
    button(Img_ex1, tr("閉じる"));
    // The banner, the status strip's picture and the pressed looks only show.
    for (PictureBox* picture : {Image1, Image2, Image4, Img_mn2, Img_ex2}) {
        SetAccessibleRole(picture, QAccessible::Graphic);
        picture->setAccessibleName(QString());
    }
    Sgrid->setAccessibleName(tr("検索結果"));
    Lb_detail->setAccessibleName(tr("詳細"));
    Lb_marks->setAccessibleName(tr("文中の用語"));
    Sgrid->SetColumnNames({tr("原語"), tr("訳語")});
    SetAccessibleRole(Pl_ex, QAccessible::StatusBar);
    Pl_ex->setAccessibleName(tr("状態"));
}

void TFZel::BuildBanner()
{
    QWidget* form = client_;
    Image1 = new PictureBox(QStringLiteral("Image1"), Picture("banner", {443, 83}), form);
    Image1->SetPicture(Image1->Picture(), LargePicture(QStringLiteral("banner")));
    Image1->move(0, 0);
    Image1->SetEnabled(false);

    Sb1 = new SpeedButton(QStringLiteral("Sb1"), form);
    Sb1->move(84, 2);
    Sb1->SetGlyph(OpenGlyph(), OpenGlyph(2));
    Sb1->SetHint(tr("用語ファイルを開きます。"));

    auto picture = [form](const char* name, const char* file, QPoint at) {
        auto* box = new PictureBox(QLatin1String(name), Picture(file, {15, 15}), form);
        box->SetPicture(box->Picture(), LargePicture(QLatin1String(file)));
        box->move(at);
        box->setCursor(Qt::PointingHandCursor);
        return box;
    };
    Img_mn2 = picture("Img_mn2", "minimise-pressed", {403, 3});
    Img_mn1 = picture("Img_mn1", "minimise", {403, 3});
    Img_mn1->setToolTip(tr("最小化"));
    Img_ex2 = picture("Img_ex2", "close-pressed", {423, 3});
    Img_ex1 = picture("Img_ex1", "close", {423, 3});
    Img_ex1->setToolTip(tr("閉じる"));
    Image4 = picture("Image4", "search-pressed", {352, 24});
    Image3 = picture("Image3", "search", {352, 24});
    Image3->setToolTip(tr("検索する"));

    Sb2 = new SpeedButton(QStringLiteral("Sb2"), form);
    Sb2->move(108, 2);
    Sb2->setFont(FormFont(12));
    {
        QPalette pal = Sb2->palette();
        pal.setColor(QPalette::ButtonText, Qt::white);
        Sb2->setPalette(pal);
    }
    Sb2->SetCaption(tr("正"));
    Sb2->SetHint(tr("前方検索に変更"));
}

void TFZel::BuildSearchBox()
{
    Edit1 = new QLineEdit(client_);
    Edit1->setObjectName(QStringLiteral("Edit1"));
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
}

// The grid of hits and, below it, the status bar.
void TFZel::BuildResults()
{
    QWidget* form = client_;
    Sgrid = new StringGrid(QStringLiteral("Sgrid"), form);
    Sgrid->setGeometry(0, 80, 443, 169);
    Sgrid->setFont(FormFont(13));
    Sgrid->SetRowTip([this](int row) { return RowTip(row); });

    // Hidden unless turned on; then it takes the grid's foot (ShowDetailLine).
    Lb_detail = new QLabel(form);
    Lb_detail->setObjectName(QStringLiteral("Lb_detail"));
    Lb_detail->setGeometry(0, 80 + kGridHeight - kDetailHeight, 443, kDetailHeight);
    Lb_detail->setFont(FormFont(12));
    Lb_detail->setTextFormat(Qt::PlainText);
    Lb_detail->setWordWrap(false);
    Lb_detail->setIndent(4);
    Lb_detail->setCursor(Qt::ArrowCursor);
    Lb_detail->setFocusPolicy(Qt::NoFocus);
    Lb_detail->setAutoFillBackground(true);
    {
        QPalette pal = Lb_detail->palette();
        UseWindowColours(pal);
        pal.setColor(QPalette::Window, pal.color(QPalette::Base));
        pal.setColor(QPalette::WindowText, pal.color(QPalette::Text));
        Lb_detail->setPalette(pal);
    }
    Lb_detail->setStyleSheet(QStringLiteral(
        "QLabel { background: white; color: black; border-top: 1px solid #808080; }"));
    Lb_detail->hide();

    // Terms in a text only: the text around the selected row's term, the
    // listed terms marked; it takes the grid's top (ShowMarksLine).
    Lb_marks = new QLabel(form);
    Lb_marks->setObjectName(QStringLiteral("Lb_marks"));
    Lb_marks->setGeometry(0, 80, 443, kMarksHeight);
    Lb_marks->setFont(FormFont(12));
    Lb_marks->setTextFormat(Qt::RichText);
    Lb_marks->setWordWrap(false);
    Lb_marks->setIndent(4);
    Lb_marks->setCursor(Qt::ArrowCursor);
    Lb_marks->setFocusPolicy(Qt::NoFocus);
    Lb_marks->setAutoFillBackground(true);
    Lb_marks->setPalette(Lb_detail->palette());
    Lb_marks->setStyleSheet(QStringLiteral(
        "QLabel { background: white; color: black; border-bottom: 1px solid #808080; }"));
    Lb_marks->hide();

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
    Find1 = item("Find1", tr("検索(&S)"), &TFZel::SpeedButton2Click);
    R1 = item("R1", tr("再検索(&R)"), &TFZel::R1Click);
    Inc1 = item("Inc1", tr("逐次検索(&I)"), &TFZel::Inc1Click);
    Inc1->setCheckable(true);
    History1 = item("History1", tr("検索履歴を消去(&H)"), &TFZel::History1Click);
    Detail1 = item("Detail1", tr("詳細を表示(&D)"), &TFZel::Detail1Click);
    Detail1->setCheckable(true);
    InText1 = item("InText1", tr("文中の用語(&B)"), &TFZel::InText1Click);
    InText1->setCheckable(true);
    // Ways of writing taken as one, each on its own; none by default.
    Fold1 = PopupMenu1->addMenu(QStringLiteral("表記の同一視(&F)"));
    Fold1->setObjectName(QStringLiteral("Fold1"));
    Fold1->setFont(font());
    auto fold = [this](const char* name, const QString& caption) {
        QAction* action = Fold1->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        connect(
            action, &QAction::triggered, this, [this] { Guarded(this, [this] { FoldClick(); }); },
            Qt::QueuedConnection);
        return action;
    };
    FoldKana1 = fold("FoldKana1", QStringLiteral("ひらがなとカタカナ(&K)"));
    FoldWidth1 = fold("FoldWidth1", QStringLiteral("全角と半角(&W)"));
    FoldCase1 = fold("FoldCase1", QStringLiteral("大文字と小文字(&C)"));
    FoldLong1 = fold("FoldLong1", QStringLiteral("語末の長音(&L)"));
    FoldSmall1 = fold("FoldSmall1", QStringLiteral("小書きの仮名(&S)"));
    BaseForms1 = item("BaseForms1", tr("活用形も検索(&K)"), &TFZel::BaseForms1Click);
    BaseForms1->setCheckable(true);
    N1 = separator("N1");
    Open1 = item("Open1", tr("開く(&O)"), &TFZel::Sb1Click);
    AddTerm1 = item("AddTerm1", tr("用語を追加(&A)…"), &TFZel::AddTerm1Click);
    Glossaries1 = item("Glossaries1", tr("用語ファイルの一覧(&G)…"), &TFZel::Glossaries1Click);
    OnTop1 = item("OnTop1", tr("常に手前に表示(&T)"), &TFZel::OnTop1Click);
    OnTop1->setCheckable(true);
    N2 = separator("N2");
    M1 = item("M1", tr("最小化(&M)"), &TFZel::SpeedButton3Click);
    Close1 = item("Close1", tr("閉じる(&Q)"), &TFZel::SpeedButton1Click);

    // The detail line follows the selection, by keys as by the mouse.
    connect(Sgrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        FillDetailLine();
        FillMarksLine();
    });
    // A double-click on a hit copies its target, what a translator takes.
    connect(Sgrid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        Guarded(this, [this, index] { CopyField(1, index.row()); });
    });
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

} // namespace glossik::ui
