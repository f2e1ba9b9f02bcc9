#include "ReliabilityFixture.h"
#include "glossik/testing/FormSearches.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <random>

namespace glossik::ui::test {
namespace {

int FromEnvironment(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Text a user might type: what the term files hold, what they do not, and
// characters code page 932 cannot hold at all (the last two only through an
// input method, as they lie outside the basic plane).
const QStringList kTyped = [] {
    QStringList typed;
    for (QChar c :
         QStringLiteral("abcxyzABCZ0129 _-.?*表計算保存ファイルのアイウｱｲｳ漢字ー、。€éñß한"))
        typed << QString(c);
    typed << QStringLiteral("😀") << QStringLiteral("🎌");
    return typed;
}();

// The window's context menu runs its own modal loop; this ends it as soon as
// it shows, now and then choosing one of the commands a monkey may use first.
class MenuCloser : public QObject {
public:
    MenuCloser(std::mt19937& random, QStringList& log) : random_(random), log_(log) {}
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (menu && event->type() == QEvent::Show) {
            ++shown;
            QTimer::singleShot(0, menu, [this, menu] {
                const QString pick[] = {"Find1", "R1", "Open1", "M1"};
                const int choice = static_cast<int>(random_() % 8);
                if (choice < 4) {
                    if (auto* action = menu->findChild<QAction*>(pick[choice])) {
                        action->trigger();
                        log_ << "menu picks " + pick[choice];
                    }
                }
                menu->close();
            });
        }
        return false;
    }

private:
    std::mt19937& random_;
    QStringList& log_;
};

class MonkeyTest : public ReliabilityFixture {
protected:
    void SetUp() override
    {
        ReliabilityFixture::SetUp();
        ASSERT_TRUE(other_.isValid());
        QByteArray terms =
            Cp932("abc ABC_x\r\nxyz 表計算_ひょうけいさん\r\nファイル ふぁいる_file\r\n"
                  "保存 ほぞん_save\r\nｱｲｳ half_width\r\n漢字 かんじ\r\n");
        for (int i = 0; i < 300; ++i)
            terms += 'a' + QByteArray::number(i) + " b_" + QByteArray::number(i % 7) + "\r\n";
        WriteTerms(terms);
        WriteFile(other_.filePath("other.txt"), Cp932("ｱｲｳ other_file\r\nzzz 保存\r\n"));
        OpenDialog::SetTestAnswer([this](const OpenDialog&) -> std::optional<QString> {
            switch (Pick(4)) {
            case 0:
                log_ << "dialog cancelled";
                return std::nullopt;
            case 1:
                log_ << "dialog: word.txt";
                return work_.filePath("word.txt");
            case 2:
                log_ << "dialog: other folder";
                return other_.filePath("other.txt");
            default:
                log_ << "dialog: missing file";
                return work_.filePath("missing.txt");
            }
        });
    }

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    QWindow* Window() const { return form_->windowHandle(); }

    void OpenFresh()
    {
        Open();
        initialRows_ = form_->Sgrid->RowCount();
        searched_ = false;
    }

    // The platform window, which the pointer events land in. (Offscreen, a
    // window resized while minimised comes back at its old size.)
    QRect WindowArea() const { return QRect(QPoint(0, 0), Window()->size()); }
    // Where a widget lies, in window coordinates, cut to the window.
    QRect InWindowRect(const QWidget* widget) const
    {
        return QRect(widget->mapTo(form_.get(), QPoint(0, 0)), widget->size())
            .intersected(WindowArea());
    }
    QPoint PointIn(const QRect& r)
    {
        return {r.left() + Pick(r.width()), r.top() + Pick(r.height())};
    }
    // Banner surface no control covers: below the search box, above the grid.
    QPoint BannerPoint() { return InWindow({2 + Pick(439), 54 + Pick(24)}); }
    // A release there with the left button would close the window.
    bool OnClosePicture(QPoint p) const { return InWindowRect(form_->Img_ex1).contains(p); }

    // Keys reach the active window only; a user whose keys went elsewhere
    // (after a menu or a restore) clicks the window first, which activates it.
    QWidget* KeyTarget()
    {
        if (QApplication::activeWindow() != form_.get()) {
            log_ << "activate";
            form_->activateWindow();
            QCoreApplication::processEvents();
        }
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->window() == form_.get() ? focus : form_.get();
    }

    void TypeSomething()
    {
        const QString text = kTyped.at(Pick(kTyped.size()));
        QWidget* target = KeyTarget();
        log_ << "type " + text + " into " + target->objectName();
        const char16_t first = text.at(0).unicode();
        if (text.size() > 1 || Pick(4) == 0) {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(target, &commit);
        } else if (first < 0x80) {
            QTest::keyClick(target, static_cast<char>(first));
        } else {
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, text, Qt::NoModifier);
        }
    }

    void Key(Qt::Key key, const char* name)
    {
        QWidget* target = KeyTarget();
        log_ << QStringLiteral("%1 on %2").arg(QLatin1String(name), target->objectName());
        QTest::keyClick(target, key);
    }

    void MouseOnAControl()
    {
        QWidget* controls[] = {form_->Image1,  form_->Sb1,     form_->Img_mn1, form_->Img_mn2,
                               form_->Img_ex1, form_->Img_ex2, form_->Image4,  form_->Image3,
                               form_->Sb2,     form_->Edit1,   form_->Sgrid,   form_->Pl_ex,
                               form_->Image2,  form_->Lb_ex,   form_.get()};
        QWidget* control = controls[Pick(std::size(controls))];
        const QRect area = InWindowRect(control);
        QPoint at = area.isEmpty() ? BannerPoint() : PointIn(area);
        const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
        const Qt::MouseButton button = buttons[Pick(3)];
        // A mouse button that is down can only come up, and one that is up
        // can only go down.
        int action = Pick(4);
        if (QTestPrivate::qtestMouseButtons.testFlag(button))
            action = 1;
        else if (action == 1)
            action = 0;
        const char* actions[] = {"press", "release", "click", "double click"};
        // Releasing the left button over the close picture closes the window:
        // that happens only as the rare close below.
        if (button == Qt::LeftButton && action != 0 && OnClosePicture(at))
            at = BannerPoint();
        log_ << QStringLiteral("%1 %2 at %3,%4 (%5)")
                    .arg(QLatin1String(actions[action]))
                    .arg(static_cast<int>(button))
                    .arg(at.x())
                    .arg(at.y())
                    .arg(control->objectName());
        switch (action) {
        case 0:
            QTest::mousePress(Window(), button, {}, at);
            break;
        case 1:
            QTest::mouseRelease(Window(), button, {}, at);
            break;
        case 2:
            QTest::mouseClick(Window(), button, {}, at);
            break;
        default:
            QTest::mouseDClick(Window(), button, {}, at);
        }
    }

    void MoveSomewhere()
    {
        const QPoint at = PointIn(WindowArea());
        log_ << QStringLiteral("move to %1,%2").arg(at.x()).arg(at.y());
        QTest::mouseMove(Window(), at);
    }

    // A mouse cannot press a button it already holds: it lets go first.
    void LetGoOfLeft(QPoint at)
    {
        if (!QTestPrivate::qtestMouseButtons.testFlag(Qt::LeftButton))
            return;
        log_ << QStringLiteral("release 1 at %1,%2").arg(at.x()).arg(at.y());
        QTest::mouseRelease(Window(), Qt::LeftButton, {}, at);
    }

    void DragTheBanner()
    {
        const QPoint from = BannerPoint();
        const QPoint to = BannerPoint();
        LetGoOfLeft(from);
        log_ << QStringLiteral("drag %1,%2 to %3,%4")
                    .arg(from.x())
                    .arg(from.y())
                    .arg(to.x())
                    .arg(to.y());
        QTest::mousePress(Window(), Qt::LeftButton, {}, from);
        QTest::mouseMove(Window(), to);
        QTest::mouseRelease(Window(), Qt::LeftButton, {}, to);
    }

    // Find1 with text in the box must search; the streaming search, which
    // shares no loading code with the window, says what it must find.
    std::string CommandWithCheck()
    {
        QAction* commands[] = {form_->Find1, form_->Find1, form_->R1, form_->Open1, form_->M1};
        QAction* command = commands[Pick(std::size(commands))];
        log_ << "command " + command->objectName();
        const QString typed = form_->Edit1->text();
        const QString fileName = unit_->TermFileName;
        SearchState expected;
        expected.SearchText = SearchBytes(typed);
        expected.PrefixMode = unit_->PrefixMode;
        command->trigger();
        QCoreApplication::processEvents();
        if (command != form_->Find1 || typed.isEmpty())
            return {};
        ++checkedSearches_;
        const LoadStatus load = SearchTermFile(QFile::encodeName(fileName).toStdString(), expected,
                                               [](int32_t, std::string_view, std::string_view) {});
        const QString status = load == LoadStatus::CannotOpen ? CannotOpenText(fileName)
                               : expected.HitCount > 0        ? FoundText(expected.HitCount)
                                                              : kNotFound;
        if (form_->Lb_ex->text() != status || unit_->HitCount != expected.HitCount)
            return QStringLiteral("search for \"%1\" in %2: shows \"%3\" (HitCount %4), the "
                                  "streaming search says \"%5\"")
                .arg(typed, fileName, form_->Lb_ex->text())
                .arg(unit_->HitCount)
                .arg(status)
                .toStdString();
        return {};
    }

    // Closes the window as a user does (menu or close picture), checks that
    // it closed cleanly and opens a fresh one.
    std::string CloseAndReopen()
    {
        if (Pick(2) == 0) {
            log_ << "command Close1";
            form_->Close1->trigger();
            QCoreApplication::processEvents();
        } else {
            log_ << "close picture clicked";
            // Let go of what is held down, and cross the banner so that every
            // picture has its normal look again (a move to where the pointer
            // already is would not count).
            const QPoint banner = BannerPoint();
            for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
                if (QTestPrivate::qtestMouseButtons.testFlag(button))
                    QTest::mouseRelease(Window(), button, {}, banner);
            if (form_->isMinimized())
                form_->showNormal();
            QTest::mouseMove(Window(), banner);
            QTest::mouseMove(Window(), banner + QPoint(banner.x() > 200 ? -1 : 1, 0));
            const QPoint at = InWindowRect(form_->Img_ex1).center();
            QTest::mousePress(Window(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(Window(), Qt::LeftButton, {}, at);
        }
        if (form_->isVisible()) {
            QWidget* grabber = QWidget::mouseGrabber();
            return QStringLiteral("the window did not close (Img_ex1 %1, Img_ex2 %2, grabber %3, "
                                  "buttons %4)")
                .arg(form_->Img_ex1->isVisible())
                .arg(form_->Img_ex2->isVisible())
                .arg(grabber ? grabber->objectName() : QStringLiteral("none"))
                .arg(QTestPrivate::qtestMouseButtons.toInt())
                .toStdString();
        }
        if (!QFile::exists(IniPath()))
            return "the close wrote no settings";
        ++closes_;
        OpenFresh();
        return {};
    }

    // The window's invariants; an empty text when all hold.
    std::string Broken()
    {
        if (!form_ || unit_->FZel != form_.get())
            return "the window is gone";
        if (!form_->isVisible())
            return "the window is no longer shown";
        if (!errors_.isEmpty())
            return "an error was shown: " + errors_.join(" | ").toStdString();
        const int height = form_->height();
        const int rows = form_->Sgrid->RowCount();
        const int hits = unit_->HitCount;
        const QString status = form_->Lb_ex->text();
        auto state = [&] {
            return QStringLiteral("height %1, RowCount %2, HitCount %3, status \"%4\"")
                .arg(height)
                .arg(rows)
                .arg(hits)
                .arg(status)
                .toStdString();
        };
        if (height != 110 && height != 280)
            return "bad height: " + state();
        if (rows < 1)
            return "no row: " + state();
        if (status != kPrompt)
            searched_ = true;
        if (!searched_ && (hits != 0 || rows != initialRows_))
            return "counts moved without a search: " + state();
        if (searched_ && rows != std::max(hits, 1))
            return "RowCount is not the last search's hits: " + state();
        static const QRegularExpression found(QStringLiteral("^([1-9][0-9]*)件検索されました。$"));
        static const QRegularExpression cannotOpen(
            QStringLiteral("^用語ファイル「.*」を開けませんでした。$"));
        const QRegularExpressionMatch count = found.match(status);
        if (count.hasMatch()) {
            if (count.captured(1).toInt() != hits || height != 280)
                return "hit status out of step: " + state();
        } else if (status == kPrompt) {
            if (height != 110)
                return "prompt at full height: " + state();
        } else if (status == kNotFound || cannotOpen.match(status).hasMatch()) {
            if (hits != 0 || height != 110)
                return "no-hit status out of step: " + state();
        } else {
            return "not a status of the window: " + state();
        }
        return {};
    }

    QTemporaryDir other_;
    std::mt19937 random_{static_cast<unsigned>(FromEnvironment("GLOSSIK_MONKEY_SEED", 20240607))};
    QStringList log_;
    int initialRows_ = 0;
    bool searched_ = false;
    int checkedSearches_ = 0;
    int closes_ = 0;
};

TEST_F(MonkeyTest, RandomUserKeepsTheWindowWhole)
{
    const int events = FromEnvironment("GLOSSIK_MONKEY_EVENTS", 20000);
    const bool trace = qEnvironmentVariableIsSet("GLOSSIK_MONKEY_TRACE");
    MenuCloser closer(random_, log_);
    qApp->installEventFilter(&closer);
    OpenFresh();
    int popupsLeftOpen = 0;
    std::deque<QString> recent;
    QElapsedTimer clock;
    clock.start();
    for (int event = 1; event <= events; ++event) {
        log_.clear();
        std::string failure;
        const int roll = Pick(1000);
        // The window follows the pointer only while the left button is held.
        const QPoint placeBefore = form_->pos();
        bool mayMove = QTestPrivate::qtestMouseButtons.testFlag(Qt::LeftButton);
        if (form_->isMinimized() && Pick(2) == 0) {
            log_ << "restore from the task bar";
            form_->showNormal();
        } else if (roll < 250) {
            TypeSomething();
        } else if (roll < 330) {
            Key(Qt::Key_Return, "Enter");
        } else if (roll < 355) {
            Key(Qt::Key_Escape, "Esc");
        } else if (roll < 385) {
            Key(Qt::Key_Tab, "Tab");
        } else if (roll < 450) {
            Key(Qt::Key_Backspace, "Backspace");
        } else if (roll < 455) {
            Key(Qt::Key_Menu, "Menu key");
        } else if (roll < 720) {
            MouseOnAControl();
        } else if (roll < 800) {
            MoveSomewhere();
        } else if (roll < 830) {
            mayMove = true;
            DragTheBanner();
        } else if (roll < 860) {
            const QPoint at = InWindowRect(form_->Sb2).center();
            LetGoOfLeft(at);
            log_ << "Sb2 click";
            QTest::mouseClick(Window(), Qt::LeftButton, {}, at);
        } else if (roll < 999) {
            failure = CommandWithCheck();
        } else {
            mayMove = true; // a fresh window stands where the last one was closed
            failure = CloseAndReopen();
        }
        QCoreApplication::processEvents();
        if (QWidget* popup = QApplication::activePopupWidget()) {
            ++popupsLeftOpen;
            popup->close();
        }
        recent.push_back(QString::number(event) + ": " + log_.join(", "));
        if (trace)
            std::printf("%s\n", qPrintable(recent.back()));
        if (recent.size() > 15)
            recent.pop_front();
        if (failure.empty() && !mayMove && form_->pos() != placeBefore)
            failure =
                QStringLiteral("the window moved from %1,%2 to %3,%4 with no left button held")
                    .arg(placeBefore.x())
                    .arg(placeBefore.y())
                    .arg(form_->x())
                    .arg(form_->y())
                    .toStdString();
        if (failure.empty())
            failure = Broken();
        if (!failure.empty()) {
            QStringList last(recent.begin(), recent.end());
            FAIL() << "after event " << event << ": " << failure << "\nlast events:\n"
                   << last.join('\n').toStdString();
        }
    }
    qApp->removeEventFilter(&closer);
    std::printf("monkey: %d events in %lld ms, %d searches checked against the streaming search, "
                "%d menus shown, %d closes, %d popups left open\n",
                events, static_cast<long long>(clock.elapsed()), checkedSearches_, closer.shown,
                closes_, popupsLeftOpen);
    EXPECT_EQ(popupsLeftOpen, 0);
}

// What the random runs found, replayed step by step.
class MonkeyFindingTest : public ReliabilityFixture {
protected:
    QWindow* Window() const { return form_->windowHandle(); }
    void Mouse(QTest::MouseAction action, Qt::MouseButton button, QPoint client)
    {
        QTest::mouseEvent(action, Window(), button, {}, InWindow(client));
    }
};

// A right press on the close picture hides the picture that took the press;
// a left press and release on the banner while the right button is still
// down then starts a drag whose release never reaches the banner. With no
// button held, the window must stay where it is all the same.
TEST_F(MonkeyFindingTest, DragEndsEvenWhenItsReleaseGoesElsewhere)
{
    TFZel& form = Open();
    Mouse(QTest::MousePress, Qt::RightButton, {430, 10});
    Mouse(QTest::MousePress, Qt::LeftButton, {250, 60});
    Mouse(QTest::MouseRelease, Qt::LeftButton, {250, 60});
    // The right release opens the context menu, which runs its own loop.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &form, [&form] { form.PopupMenu1->close(); });
    closer.start(10);
    Mouse(QTest::MouseRelease, Qt::RightButton, {250, 60});
    QCoreApplication::processEvents();
    const QPoint place = form.pos();
    Mouse(QTest::MouseMove, Qt::NoButton, {150, 70});
    EXPECT_EQ(form.pos(), place);
}

} // namespace
} // namespace glossik::ui::test
