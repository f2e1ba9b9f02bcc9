// The hand-over between a starting process and the open window, against
// whatever may lie at the socket path and whatever may arrive on it.

#include "handover/HandOver.h"
#include "FileNameText.h"
#include "handover/HandOverPlace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace glossik::ui {

// GoogleTest finds this through the namespace of HandOverMessage, so it has to stand here and not
// in the anonymous namespace below. Failed comparisons then show the kind and the text instead of
// raw bytes.
inline void PrintTo(const HandOverMessage& m, std::ostream* os)
{
    *os << static_cast<char>(m.kind) << " \"" << m.text.toStdString() << '"';
}

namespace {

using Kind = HandOverMessage::Kind;

// Gives each test a folder of its own and a socket path in it at which nothing lies yet. The
// members are public because the plant functions in WhatLiesAtThePath reach them through a
// HandOverTest&, which protected access would not allow from the class of a single test.
class HandOverTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        QFile::setPermissions(folder_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path_ = folder_.filePath(QStringLiteral("glossik-test-:0"));
    }
    // The path as the system calls need it. It is a temporary, so a constData() taken from it
    // holds only until the end of the full expression.
    QByteArray Path() const { return QFile::encodeName(path_); }

    // A socket file with nobody listening, as a killed window leaves it.
    void LeaveDeadSocket()
    {
        // bind() creates the socket file and close() does not remove it, so the file stays behind
        // with no listener.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts out zeroed and the last byte is kept out of the copy, so sun_path
        // ends in a zero whatever the length of the path.
        std::strncpy(address.sun_path, Path().constData(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }

    // Delivers from another thread while this one runs the server's loop.
    Delivery DeliverAside(const HandOverMessage& message, int timeoutMs = 2000)
    {
        std::atomic<int> result{-1};
        // DeliverMessage blocks until it has its result, and the server in the test's thread can
        // answer only while that thread runs its event loop. Called directly, the delivery would
        // hold up the very answer it waits for.
        QThread* sender = QThread::create(
            [&] { result = static_cast<int>(DeliverMessage(path_, message, timeoutMs)); });
        sender->start();
        QElapsedTimer clock;
        clock.start();
        // qWait() runs the event loop in short turns, which lets the server accept, read and
        // answer. The 2000 ms on top leave the sender time to give up by itself after timeoutMs.
        while (!sender->isFinished() && clock.elapsed() < timeoutMs + 2000)
            QTest::qWait(5);
        // The thread's function holds references to the result and to this call's parameters, so
        // the thread must be over before they go, and before the QThread is deleted.
        sender->wait();
        delete sender;
        return static_cast<Delivery>(result.load());
    }

    QTemporaryDir folder_;
    QString path_;
};

// ---- Framing ---------------------------------------------------------------

TEST(HandOverFrame, MessagesComeBackAsSent)
{
    // The second text is given with its length of 3 because it holds a zero byte, which would
    // otherwise end it. The frame goes by its length field, so that byte must come through like
    // any other.
    const HandOverMessage messages[] = {
        {Kind::Search, QStringLiteral("ファイル")},
        {Kind::Search, QString::fromUtf8("a\0b", 3)},
        {Kind::Search, QString(20000, QChar(0x3042))}, // 60,000 bytes of UTF-8
        {Kind::NothingSelected, {}},
        {Kind::ClipboardEmpty, {}},
        {Kind::NoText, {}},
    };
    for (const HandOverMessage& sent : messages) {
        // The pieces tried below are nothing at all, a part of the four letters at the start, a
        // header one byte short, and the whole message less its last byte.
        const QByteArray bytes = FrameMessage(sent);
        HandOverMessage got;
        ASSERT_EQ(ParseMessage(bytes, &got), FrameState::Complete) << sent.text.size();
        EXPECT_EQ(got, sent);
        // Every shorter piece is only the start of it.
        for (qsizetype cut : {qsizetype(0), qsizetype(3), qsizetype(9), bytes.size() - 1})
            EXPECT_EQ(ParseMessage(bytes.left(cut), &got), FrameState::Incomplete) << cut;
    }
    EXPECT_TRUE(FrameMessage({Kind::Search, QString(30000, QChar(0x3042))}).isEmpty())
        << "90,000 bytes is over the limit and is not sent";
}

TEST(HandOverFrame, OpenedFilesComeBackWhateverTheirNamesHold)
{
    const QStringList lists[] = {
        {QStringLiteral("/g/one.tsv")},
        {QStringLiteral("/g/line\nfeed/x.tsv"), QStringLiteral("/g/two two.csv")},
        {QStringLiteral("/g/cr\r.csv"), QStringLiteral("/g/tab\t.tbx"),
         QStringLiteral("/g/用語.txt")},
    };
    for (const QStringList& files : lists) {
        HandOverMessage got;
        ASSERT_EQ(ParseMessage(FrameMessage(OpenMessage(files)), &got), FrameState::Complete);
        EXPECT_EQ(OpenedFiles(got), files) << files.join(u'|').toStdString();
    }
}

TEST(HandOverFrame, FileNamesThatAreNoUtf8KeepTheirBytes)
{
    // Latin-1 and code page 932 names on a UTF-8 system, beside a UTF-8 one.
    const QList<QByteArray> names = {"/g/caf\xE9.tsv", "/g/\x97\x70\x8C\xEA.txt",
                                     "/g/\xE7\x94\xA8.csv"};
    QStringList files;
    for (const QByteArray& name : names)
        files << formats::NameFromBytes(name);
    const QByteArray frame = FrameMessage(OpenMessage(files));
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_TRUE(frame.contains("caf\xE9.tsv")) << "sent as the very bytes";
    HandOverMessage got;
    ASSERT_EQ(ParseMessage(frame, &got), FrameState::Complete);
    const QStringList back = OpenedFiles(got);
    ASSERT_EQ(back.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(formats::NameBytes(back[i]), names[i]);
    // A text to look up stays UTF-8 only.
    QByteArray junk = frame;
    junk[5] = static_cast<char>(Kind::Search);
    EXPECT_EQ(ParseMessage(junk, &got), FrameState::Junk);
}

// The terms of a text: the look-up inside, NUL-separated from its kind, and
// a text of 64 KiB with any character in it.
TEST(HandOverFrame, InTextLookUpsComeBackAsSent)
{
    const HandOverMessage lookUps[] = {
        {Kind::Search, QStringLiteral("印刷ジョブを削除してからプリンタを再起動します。")},
        {Kind::Search, QString::fromUtf8("a\0b\n\tc", 7)},
        {Kind::Search, QString(kMaxInTextBytes, u'a')},
        {Kind::Search, QString(kMaxInTextBytes / 3, QChar(0x5370))},
        {Kind::NothingSelected, {}},
        {Kind::ClipboardEmpty, {}},
        {Kind::NoText, {}},
    };
    for (const HandOverMessage& lookUp : lookUps) {
        const QByteArray bytes = FrameMessage(InTextMessage(lookUp));
        ASSERT_FALSE(bytes.isEmpty()) << lookUp.text.size();
        HandOverMessage got;
        ASSERT_EQ(ParseMessage(bytes, &got), FrameState::Complete);
        EXPECT_EQ(got.kind, Kind::InText);
        EXPECT_EQ(InTextLookUp(got), lookUp) << lookUp.text.left(20).toStdString();
    }
    // What no launcher sends is no look-up.
    for (const QString& payload : {QString(), QStringLiteral("s"), QStringLiteral("sx"),
                                   QString::fromUtf8("s\0", 2), QString::fromUtf8("o\0/g/a", 6)})
        EXPECT_EQ(InTextLookUp({Kind::InText, payload}), (HandOverMessage{Kind::NoText, {}}))
            << payload.toStdString();
    EXPECT_EQ(InTextLookUp({Kind::Search, QString::fromUtf8("s\0w", 3)}).kind, Kind::NoText);
}

TEST(HandOverFrame, JunkIsToldAtOnce)
{
    const QByteArray good = FrameMessage({Kind::Search, QStringLiteral("word")});
    QByteArray overLimit = good.left(6);
    for (int shift = 24; shift >= 0; shift -= 8)
        overLimit += static_cast<char>(((kHandOverMaxPayload + 1) >> shift) & 0xFF);
    QByteArray badUtf8 = good.left(6) + QByteArray("\x00\x00\x00\x02\xff\xfe", 6);
    QByteArray badKind = good;
    badKind[5] = 'x';
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"another protocol", "GET / HTTP/1.0\r\n\r\n"},
        {"one wrong first byte", "X"},
        {"another version", QByteArray("GLSK\x02", 5)},
        {"an unknown kind", badKind},
        {"a length over the limit", overLimit},
        {"text that is not UTF-8", badUtf8},
        {"bytes after the message", good + "more"},
        {"binary junk", QByteArray("\x00\xff\x13\x37\x00\x00\x00\x00\x00\x00\x00", 11)},
    };
    for (const auto& c : cases) {
        HandOverMessage got;
        EXPECT_EQ(ParseMessage(c.bytes, &got), FrameState::Junk) << c.what;
    }
}

// ---- What lies at the socket path ----------------------------------------

TEST_F(HandOverTest, WhatLiesAtThePath)
{
    const HandOverMessage message{Kind::Search, QStringLiteral("word")};
    const struct {
        const char* what;
        std::function<void(HandOverTest&)> plant;
        bool takenOver; // Listen may replace it
    } cases[] = {
        {"nothing", [](HandOverTest&) {}, true},
        {"a dead socket", [](HandOverTest& t) { t.LeaveDeadSocket(); }, true},
        {"a plain file",
         [](HandOverTest& t) {
             QFile file(t.path_);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("not a socket");
         },
         true},
        {"a symbolic link to nowhere",
         [](HandOverTest& t) { ASSERT_EQ(::symlink("/nonexistent", t.Path().constData()), 0); },
         true},
        {"a folder", [](HandOverTest& t) { ASSERT_TRUE(QDir().mkdir(t.path_)); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears away what the row before left. remove() takes a file, a socket or a link, and
        // rmdir() an empty folder; the call that does not fit what lies there fails without
        // effect.
        QFile::remove(path_);
        QDir().rmdir(path_);
        c.plant(*this);
        // Asked before anything listens, so whatever was planted must be recognised as no window,
        // and quickly, instead of being waited for.
        EXPECT_EQ(DeliverMessage(path_, message, 500), Delivery::NoWindow);
        EXPECT_FALSE(WindowAnswers(path_, 500));
        // Made anew in each round, so it is gone before the next round clears the path.
        HandOverServer server;
        ASSERT_EQ(server.Listen(path_), c.takenOver) << server.ErrorString().toStdString();
        if (!c.takenOver)
            continue;
        QSignalSpy received(&server, &HandOverServer::Received);
        EXPECT_EQ(DeliverAside(message), Delivery::Delivered);
        // The signal may have come while DeliverAside ran the loop. wait() looks only for a
        // further signal and would then run out its time, so the count is asked first.
        ASSERT_TRUE(received.count() == 1 || received.wait(1000));
        EXPECT_EQ(received.at(0).at(0).value<HandOverMessage>(), message);
    }
}

TEST_F(HandOverTest, ALiveWindowKeepsItsSocketAndGetsTheText)
{
    HandOverServer window;
    ASSERT_TRUE(window.Listen(path_));
    struct stat before {};
    // The inode number marks this very file. It is compared at the end with whatever lies at the
    // path then, which shows a socket that was removed and made again under the same name.
    ASSERT_EQ(::lstat(Path().constData(), &before), 0);
    QSignalSpy received(&window, &HandOverServer::Received);

    // What a second start does under the lock: look, find it alive, and
    // neither listen nor remove anything.
    EXPECT_TRUE(WindowAnswers(path_, 1000));
    const HandOverMessage message{Kind::Search, QStringLiteral("用語")};
    EXPECT_EQ(DeliverAside(message), Delivery::Delivered);
    ASSERT_TRUE(received.count() == 1 || received.wait(1000));
    EXPECT_EQ(received.at(0).at(0).value<HandOverMessage>(), message);

    struct stat after {};
    ASSERT_EQ(::lstat(Path().constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the window's socket was replaced";
    EXPECT_TRUE(window.IsListening());
}

TEST_F(HandOverTest, ASocketOfAnotherUserIsNeverUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the socket to another user";
    // A live server whose socket file belongs to someone else: no text goes
    // to it, and a starting window takes the path over.
    QLocalServer foreign;
    ASSERT_TRUE(foreign.listen(path_));
    // Only the owner of the file changes; the server behind it goes on listening. The refusal
    // therefore has to come from the ownership and not from a dead socket.
    ASSERT_EQ(::chown(Path().constData(), 65534, 65534), 0);
    EXPECT_EQ(DeliverMessage(path_, {Kind::Search, QStringLiteral("secret")}, 500),
              Delivery::NoWindow);
    EXPECT_FALSE(WindowAnswers(path_, 500));
    // QLocalServer notices a connection only when the event loop runs. Without this turn of the
    // loop the check below would pass even if somebody had connected.
    QTest::qWait(50);
    EXPECT_FALSE(foreign.hasPendingConnections()) << "it was connected to";
    HandOverServer mine;
    EXPECT_TRUE(mine.Listen(path_));
}

TEST_F(HandOverTest, ALinkToALiveSocketIsNotFollowed)
{
    // The server behind the link is alive and its socket belongs to the same user, so the link
    // itself is the one thing left to refuse.
    HandOverServer elsewhere;
    const QString target = folder_.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(elsewhere.Listen(target));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), Path().constData()), 0);
    QSignalSpy received(&elsewhere, &HandOverServer::Received);
    EXPECT_EQ(DeliverAside({Kind::Search, QStringLiteral("word")}), Delivery::NoWindow);
    // Gives a message that got through after all the time to show up before the count is read.
    QTest::qWait(50);
    EXPECT_EQ(received.count(), 0);
}

// ---- What arrives on the socket ------------------------------------------

TEST_F(HandOverTest, JunkAndOversizedMessagesAreDroppedAndTheWindowGoesOn)
{
    HandOverServer window;
    ASSERT_TRUE(window.Listen(path_));
    window.SetClientTimeout(60000);
    QSignalSpy received(&window, &HandOverServer::Received);
    QByteArray oversized = FrameMessage({Kind::Search, QStringLiteral("x")}).left(6);
    oversized += QByteArray("\x7f\xff\xff\xff", 4) + QByteArray(200000, 'a');
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"text in another protocol", "hello window\n"},
        {"random bytes", QByteArray::fromHex("00ff13370000deadbeef0102030405")},
        {"a message claiming 2 GiB, followed by 200 kB", oversized},
        {"a good message and more behind it",
         FrameMessage({Kind::Search, QStringLiteral("w")}) + "tail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QLocalSocket attacker;
        attacker.connectToServer(path_);
        ASSERT_TRUE(attacker.waitForConnected(1000));
        attacker.write(c.bytes);
        attacker.flush();
        // The window drops the connection, answering nothing: with clients
        // given a minute, only the junk can have ended it.
        QElapsedTimer clock;
        clock.start();
        while (attacker.state() != QLocalSocket::UnconnectedState && clock.elapsed() < 30000) {
            QTest::qWait(5);
            attacker.waitForReadyRead(5);
        }
        EXPECT_EQ(attacker.state(), QLocalSocket::UnconnectedState);
        EXPECT_FALSE(attacker.readAll().contains('k'));
    }
    EXPECT_EQ(received.count(), 0);
    // And the next real look-up is served as ever.
    EXPECT_EQ(DeliverAside({Kind::Search, QStringLiteral("word")}), Delivery::Delivered);
    EXPECT_TRUE(received.count() == 1 || received.wait(1000));
}

TEST_F(HandOverTest, IdleClientsAreCutOffAndCannotCrowdOutALookUp)
{
    HandOverServer window;
    ASSERT_TRUE(window.Listen(path_));
    QSignalSpy received(&window, &HandOverServer::Received);
    // More idle connections than the window serves at once, one of them
    // having sent half a header.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    // Four more than the limit, so that some are served and some refused. waitForConnected()
    // succeeds for the surplus ones as well, because the system completes a connection before the
    // window has looked at it.
    for (int i = 0; i < HandOverServer::kMaxClients + 4; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(path_);
        ASSERT_TRUE(idle.back()->waitForConnected(1000));
    }
    // These three bytes are a proper beginning, which the parser calls Incomplete and not Junk. So
    // it is the time limit that has to end this connection.
    idle.front()->write("GLS");
    idle.front()->flush();
    QTest::qWait(100);
    // Past the limit they are refused at once, so the window is not held.
    // Once the first have timed out, a look-up gets through.
    QTest::qWait(HandOverServer::kClientTimeoutMs + 300);
    for (auto& socket : idle) {
        // Lets the socket take in the closing by the other side, without which its state could
        // still read as connected.
        socket->waitForReadyRead(10);
        EXPECT_EQ(socket->state(), QLocalSocket::UnconnectedState);
    }
    EXPECT_EQ(DeliverAside({Kind::Search, QStringLiteral("word")}), Delivery::Delivered);
    EXPECT_TRUE(received.count() == 1 || received.wait(1000));
}

TEST_F(HandOverTest, ASlowWindowThatLivesIsWaitedForAndTakesTheLookUpOnce)
{
    EXPECT_FALSE(WindowIsAlive(path_));
    auto window = std::make_unique<HandOverServer>();
    ASSERT_TRUE(window->Listen(path_));
    EXPECT_TRUE(WindowIsAlive(path_));
    QSignalSpy received(window.get(), &HandOverServer::Received);

    // The window's loop does not run until the sender has said it waits,
    // long past its first timeout: a stopped or busy window.
    std::atomic<bool> waiting{false};
    std::atomic<int> result{-1};
    QThread* sender = QThread::create([&] {
        result = static_cast<int>(DeliverMessage(path_, {Kind::Search, QStringLiteral("遅い")}, 100,
                                                 Patience{20000, [&] { waiting = true; }}));
    });
    sender->start();
    while (!waiting)
        QThread::msleep(5);
    while (!sender->isFinished())
        QTest::qWait(5);
    sender->wait();
    delete sender;
    EXPECT_EQ(static_cast<Delivery>(result.load()), Delivery::Delivered);
    QTest::qWait(50);
    EXPECT_EQ(received.count(), 1);

    window.reset();
    EXPECT_FALSE(WindowIsAlive(path_)) << "a closed window's lock lives on";
}

TEST_F(HandOverTest, AMarkLockedByAProgramThatIsNoWindowIsNotWaitedFor)
{
    // flock(1) holds the window's mark, with no window anywhere; it becomes
    // sleep(1) in the same process, so that killing it lets go.
    QProcess stranger;
    stranger.start(QStringLiteral("flock"),
                   {QStringLiteral("--no-fork"), path_ + QStringLiteral(".window"),
                    QStringLiteral("sleep"), QStringLiteral("60")});
    ASSERT_TRUE(stranger.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return AliveMarkHolder(path_).held; }, 10000));
    const MarkHolder holder = AliveMarkHolder(path_);
    EXPECT_FALSE(holder.window);
    EXPECT_EQ(holder.pid, stranger.processId());
    EXPECT_EQ(holder.program, QStringLiteral("sleep"));
    EXPECT_FALSE(WindowIsAlive(path_));

    bool waited = false;
    EXPECT_EQ(DeliverMessage(path_, {Kind::Search, QStringLiteral("x")}, 100,
                             Patience{20000, [&] { waited = true; }}),
              Delivery::NoWindow);
    EXPECT_FALSE(waited);

    // The window that opens then takes the mark once the program lets go.
    HandOverServer window;
    ASSERT_TRUE(window.Listen(path_));
    EXPECT_FALSE(WindowIsAlive(path_));
    stranger.kill();
    stranger.waitForFinished();
    EXPECT_TRUE(QTest::qWaitFor([&] { return WindowIsAlive(path_); }, 10000));
    const MarkHolder own = AliveMarkHolder(path_);
    EXPECT_TRUE(own.window);
    EXPECT_EQ(own.pid, QCoreApplication::applicationPid());
}

TEST_F(HandOverTest, AListenerClosedWhenDescriptorsRanOutIsSetUpAgain)
{
    HandOverServer window;
    ASSERT_TRUE(window.Listen(path_));
    ASSERT_TRUE(window.IsListening());
    // A client connects; then no descriptor is left for the window's
    // accept, and Qt closes its server, socket file and all. Only Qt's
    // event loop runs while the limit is tight (a sanitizer's own checks
    // may need a descriptor).
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, Path().constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    const int spare = ::dup(0);
    ASSERT_GE(spare, 0);
    ::close(spare); // the lowest free descriptor: everything below is in use
    rlimit tight = before;
    tight.rlim_cur = static_cast<rlim_t>(spare);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    bool closed = false;
    for (int i = 0; i < 500 && !closed; ++i) {
        QTest::qWait(10);
        closed = !window.IsListening();
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    ::close(client);
    if (!closed)
        GTEST_SKIP() << "the accept did not fail here";
    for (int i = 0; i < 100 && !window.IsListening(); ++i)
        QTest::qWait(HandOverServer::kRelistenMs / 10);
    EXPECT_TRUE(window.IsListening());
    EXPECT_EQ(DeliverAside({Kind::Search, QStringLiteral("word")}), Delivery::Delivered);
}

TEST_F(HandOverTest, ASocketFileRemovedUnderALiveWindowIsMadeAgain)
{
    // A cleaner of temporary files, or the user, removes the socket while
    // the window runs: its lock still says it lives, so look-ups wait for it.
    HandOverServer window;
    ASSERT_TRUE(window.Listen(path_));
    ASSERT_EQ(::unlink(Path().constData()), 0);
    ASSERT_TRUE(WindowIsAlive(path_));
    struct stat st {};
    bool back = false;
    for (int i = 0; i < 100 && !back; ++i) {
        QTest::qWait(HandOverServer::kRelistenMs / 10);
        back = ::lstat(Path().constData(), &st) == 0 && S_ISSOCK(st.st_mode);
    }
    EXPECT_TRUE(back) << "no socket at the path again";
    EXPECT_EQ(DeliverAside({Kind::Search, QStringLiteral("word")}), Delivery::Delivered);
}

TEST_F(HandOverTest, AMessageInPiecesIsTaken)
{
    HandOverServer window;
    ASSERT_TRUE(window.Listen(path_));
    QSignalSpy received(&window, &HandOverServer::Received);
    const HandOverMessage message{Kind::Search, QStringLiteral("分割")};
    const QByteArray bytes = FrameMessage(message);
    QLocalSocket client;
    client.connectToServer(path_);
    ASSERT_TRUE(client.waitForConnected(1000));
    // The loop runs after each byte, so the window gets the frame in many small reads: ten bytes
    // of header and six of text. The breaks fall within the length field and within the three
    // bytes of a character.
    for (char byte : bytes) {
        client.write(&byte, 1);
        client.flush();
        QTest::qWait(2);
    }
    ASSERT_TRUE(received.count() == 1 || received.wait(1000));
    EXPECT_EQ(received.at(0).at(0).value<HandOverMessage>(), message);
}

// ---- Two starts at the same moment ----------------------------------------

// What each starting process does: under the lock, hand over, else become
// the window and serve look-ups for a while.
struct Start {
    // The fields are written by the thread that runs RunStart and read by the test after that
    // thread has ended, so they need no lock of their own.
    bool listened = false;
    Delivery delivery = Delivery::NoWindow;
    int received = 0;
};

void RunStart(const QString& path, Start* result)
{
    // Held from the attempt to deliver until the socket listens. Without it both starts could find
    // no window, and both would go on to become one.
    PlaceLock lock(path + QStringLiteral(".lock"), 5000);
    result->delivery = DeliverMessage(path, {Kind::Search, QStringLiteral("x")}, 2000);
    if (result->delivery == Delivery::Delivered)
        return;
    HandOverServer server;
    result->listened = server.Listen(path);
    // Released before the loop below starts. The other start tries its delivery only after waiting
    // for this lock, so keeping it while serving would make each wait for the other.
    lock.Release();
    // Connected after the release, yet no look-up is missed: the server belongs to this thread and
    // takes messages in when the loop below runs.
    QObject::connect(&server, &HandOverServer::Received, &server,
                     [result](const HandOverMessage&) { ++result->received; });
    QElapsedTimer clock;
    clock.start();
    while (result->received == 0 && clock.elapsed() < 3000)
        QTest::qWait(5);
}

TEST_F(HandOverTest, TwoStartsAtOnceEndInOneWindow)
{
    // The two threads may come to the lock in either order, hence several rounds. Even rounds
    // begin with a free path, odd ones with a dead socket at it.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(path_);
        if (round % 2 == 1)
            LeaveDeadSocket(); // after a crash, too
        Start first, second;
        QThread* a = QThread::create([&] { RunStart(path_, &first); });
        QThread* b = QThread::create([&] { RunStart(path_, &second); });
        a->start();
        b->start();
        // The limits within RunStart add up to these ten seconds: 5 for the lock, 2 for the
        // delivery and 3 for serving.
        ASSERT_TRUE(a->wait(10000));
        ASSERT_TRUE(b->wait(10000));
        delete a;
        delete b;
        // The two flags add up as numbers: 0 would mean that no window came about, and 2 that
        // there are two of them.
        EXPECT_EQ(first.listened + second.listened, 1);
        const Start& window = first.listened ? first : second;
        const Start& other = first.listened ? second : first;
        EXPECT_EQ(other.delivery, Delivery::Delivered);
        EXPECT_EQ(window.received, 1);
    }
}

} // namespace
} // namespace glossik::ui
