#include "handover/HandOver.h"

#include "platform/HandOverSystem.h"

#include "FileNameText.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <thread>

namespace glossik::ui {
namespace {

constexpr char kMagic[] = {'G', 'L', 'S', 'K'};
constexpr char kVersion = 1;
constexpr char kTaken = 'k';

bool KnownKind(char kind)
{
    using Kind = HandOverMessage::Kind;
    for (Kind known : {Kind::Search, Kind::NothingSelected, Kind::ClipboardEmpty, Kind::NoText,
                       Kind::Open, Kind::InText})
        if (static_cast<char>(known) == kind)
            return true;
    return false;
}

enum class Reach { Connected, Absent, Busy };

// Connects to this user's socket at `path`: a socket file of this user
// (lstat, so a symbolic link planted there is not followed) whose server runs
// as this user. Absent covers nothing there, a dead socket and anything that
// is not ours; Busy a live socket that did not accept in time.
Reach Connect(QLocalSocket& socket, const QString& path, int timeoutMs)
{
    if (!MayBeOurWindow(path))
        return Reach::Absent;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs)) {
        const auto error = socket.error();
        return error == QLocalSocket::ServerNotFoundError ||
                       error == QLocalSocket::ConnectionRefusedError
                   ? Reach::Absent
                   : Reach::Busy;
    }
    if (!PeerIsThisUser(socket.socketDescriptor(), true)) {
        socket.abort();
        return Reach::Absent;
    }
    return Reach::Connected;
}

enum class Wait { Answered, Refused, Closed, TimedOut };

// Sends bytes on a connected socket and waits up to the deadline for the
// window's answer.
Wait SendAndWait(QLocalSocket& socket, const QByteArray& bytes, const QDeadlineTimer& deadline)
{
    if (!bytes.isEmpty()) {
        socket.write(bytes);
        while (socket.bytesToWrite() > 0) {
            if (socket.state() != QLocalSocket::ConnectedState)
                return Wait::Closed;
            if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
                return socket.state() == QLocalSocket::ConnectedState ? Wait::TimedOut
                                                                      : Wait::Closed;
        }
    }
    while (socket.bytesAvailable() < 1) {
        if (socket.state() != QLocalSocket::ConnectedState)
            return Wait::Closed;
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            if (socket.bytesAvailable() > 0)
                break;
            return socket.state() == QLocalSocket::ConnectedState ? Wait::TimedOut : Wait::Closed;
        }
    }
    char answer = 0;
    socket.getChar(&answer);
    return answer == kTaken ? Wait::Answered : Wait::Refused;
}

} // namespace

HandOverMessage OpenMessage(const QStringList& files)
{
    return {HandOverMessage::Kind::Open, files.join(QChar(u'\0'))};
}

QStringList OpenedFiles(const HandOverMessage& message)
{
    return message.text.split(QChar(u'\0'), Qt::SkipEmptyParts);
}

HandOverMessage InTextMessage(const HandOverMessage& lookUp)
{
    QString payload(QChar(static_cast<char16_t>(lookUp.kind)));
    payload += QChar(u'\0');
    payload += lookUp.text;
    return {HandOverMessage::Kind::InText, payload};
}

HandOverMessage InTextLookUp(const HandOverMessage& message)
{
    using Kind = HandOverMessage::Kind;
    const QString& payload = message.text;
    if (message.kind != Kind::InText || payload.size() < 2 || payload[1] != QChar(u'\0'))
        return {Kind::NoText, {}};
    const char16_t kind = payload[0].unicode();
    // Only the look-ups a command line makes; an empty text is none.
    for (const Kind known :
         {Kind::Search, Kind::NothingSelected, Kind::ClipboardEmpty, Kind::NoText})
        if (kind == static_cast<char16_t>(known))
            return known == Kind::Search && payload.size() == 2
                       ? HandOverMessage{Kind::NoText, {}}
                       : HandOverMessage{known, known == Kind::Search ? payload.mid(2) : QString()};
    return {Kind::NoText, {}};
}

// The window holds its mark for as long as it lives, so that a launcher
// whose message goes unanswered can tell a window that is slow (stopped,
// busy, its clients all taken) from none at all.
bool WindowIsAlive(const QString& socketPath)
{
    return AliveMarkHeld(socketPath);
}

QByteArray FrameMessage(const HandOverMessage& message)
{
    const QByteArray payload = message.kind == HandOverMessage::Kind::Open
                                   ? formats::NameBytes(message.text)
                                   : message.text.toUtf8();
    if (payload.size() > kHandOverMaxPayload)
        return {};
    QByteArray bytes(kMagic, sizeof kMagic);
    bytes += kVersion;
    bytes += static_cast<char>(message.kind);
    const auto size = static_cast<quint32>(payload.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((size >> shift) & 0xFF);
    return bytes + payload;
}

FrameState ParseMessage(const QByteArray& bytes, HandOverMessage* message)
{
    // Each header byte is checked as soon as it is there, so junk is
    // dropped without waiting for more of it.
    const QByteArray expected = QByteArray(kMagic, sizeof kMagic) + kVersion;
    const qsizetype known = std::min(bytes.size(), expected.size());
    if (bytes.left(known) != expected.left(known))
        return FrameState::Junk;
    if (bytes.size() > expected.size() && !KnownKind(bytes[expected.size()]))
        return FrameState::Junk;
    if (bytes.size() < kHandOverHeader)
        return FrameState::Incomplete;
    quint32 size = 0;
    for (int i = 6; i < kHandOverHeader; ++i)
        size = (size << 8) | static_cast<quint8>(bytes[i]);
    if (size > kHandOverMaxPayload)
        return FrameState::Junk;
    const qsizetype total = kHandOverHeader + static_cast<qsizetype>(size);
    if (bytes.size() < total)
        return FrameState::Incomplete;
    if (bytes.size() > total)
        return FrameState::Junk;
    const QByteArrayView payload = QByteArrayView(bytes).sliced(kHandOverHeader);
    QString text;
    if (static_cast<HandOverMessage::Kind>(bytes[5]) == HandOverMessage::Kind::Open) {
        // File names are the system's bytes, UTF-8 or not.
        text = formats::NameFromBytes(payload);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        text = utf8(payload);
        if (utf8.hasError())
            return FrameState::Junk;
    }
    message->kind = static_cast<HandOverMessage::Kind>(bytes[5]);
    message->text = std::move(text);
    return FrameState::Complete;
}

Delivery DeliverMessage(const QString& socketPath, const HandOverMessage& message, int timeoutMs,
                        const Patience& patience)
{
    const QByteArray bytes = FrameMessage(message);
    if (bytes.isEmpty())
        return Delivery::NotAnswered;
    QDeadlineTimer deadline(timeoutMs);
    const QDeadlineTimer lastChance(std::max(timeoutMs, patience.ms));
    bool toldWaiting = false;
    // Each round: connect if need be, send once on that connection, wait.
    // A window known to be alive is waited for, on the same connection
    // while it lasts, so that one look-up is never taken twice.
    for (bool first = true;; first = false) {
        QLocalSocket socket;
        const Reach reach = Connect(socket, socketPath, timeoutMs);
        // No socket, but a window that lives: its listener is being set up
        // again (it was closed when descriptors ran out), so wait for it.
        if (reach == Reach::Absent && first && !WindowIsAlive(socketPath))
            return Delivery::NoWindow;
        Wait wait = Wait::Closed;
        if (reach == Reach::Connected) {
            wait = SendAndWait(socket, bytes, deadline);
            while (wait == Wait::TimedOut && !lastChance.hasExpired() &&
                   WindowIsAlive(socketPath)) {
                if (!toldWaiting && patience.waiting) {
                    patience.waiting();
                    toldWaiting = true;
                }
                deadline.setRemainingTime(std::min<qint64>(timeoutMs, lastChance.remainingTime()));
                wait = SendAndWait(socket, {}, deadline);
            }
        }
        switch (wait) {
        case Wait::Answered:
            return Delivery::Delivered;
        case Wait::Refused:
        case Wait::TimedOut:
            return Delivery::NotAnswered;
        case Wait::Closed:
            break;
        }
        // Dropped before an answer (the window had no room for another
        // client) or not let in: try again while the window lives.
        if (lastChance.hasExpired() || !WindowIsAlive(socketPath))
            return Delivery::NotAnswered;
        if (!toldWaiting && patience.waiting) {
            patience.waiting();
            toldWaiting = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        deadline.setRemainingTime(std::min<qint64>(timeoutMs, lastChance.remainingTime()));
    }
}

bool WindowAnswers(const QString& socketPath, int timeoutMs)
{
    QLocalSocket socket;
    const Reach reach = Connect(socket, socketPath, timeoutMs);
    socket.abort();
    return reach != Reach::Absent;
}

HandOverServer::HandOverServer(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), watch_(new QTimer(this))
{
    connect(server_, &QLocalServer::newConnection, this, [this] { Accept(); });
    // Qt closes a local server for good, socket file and all, when an
    // accept fails (no descriptor left): listen again once it can.
    watch_->setInterval(kRelistenMs);
    // So is a socket file that was removed under it (a cleaner of
    // temporary files): the lock still tells launchers this window lives.
    connect(watch_, &QTimer::timeout, this, [this] {
        // A mark another program held when this window began is taken once
        // it lets go, so that a slow window is waited for again.
        if (aliveMark_ < 0 && server_->isListening())
            aliveMark_ = HoldAliveMark(path_);
        if (server_->isListening() && HoldsPath())
            return;
        // Unless another window has come to the path meanwhile.
        if (WindowAnswers(path_, 100)) {
            watch_->stop();
            return;
        }
        server_->close();
        Listen(path_);
    });
}

HandOverServer::~HandOverServer()
{
    ReleaseAliveMark(aliveMark_);
}

bool HandOverServer::IsListening() const
{
    return server_->isListening();
}

bool HandOverServer::Listen(const QString& socketPath)
{
    if (const QString why = PrepareToListen(*server_, socketPath); !why.isEmpty()) {
        error_ = why;
        return false;
    }
    path_ = socketPath;
    watch_->start();
    if (!server_->listen(socketPath)) {
        error_ = server_->errorString();
        return false;
    }
    listened_ = PlaceListenedAt(socketPath);
    // Held until this process ends; a lock that cannot be had only costs
    // a late look-up its patience.
    if (aliveMark_ < 0)
        aliveMark_ = HoldAliveMark(socketPath);
    return true;
}

bool HandOverServer::HoldsPath() const
{
    return StillListenedAt(path_, listened_);
}

void HandOverServer::Accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Only this user's processes may hand text over; and only a few at
        // a time, each for a bounded while, so a flood of idle connections
        // costs nothing lasting.
        if (clients_ >= kMaxClients || !PeerIsThisUser(socket->socketDescriptor(), false)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Serve(socket);
    }
}

void HandOverServer::Serve(QLocalSocket* socket)
{
    ++clients_;
    connect(socket, &QObject::destroyed, this, [this] { --clients_; });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(clientTimeoutMs_, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    struct Reading {
        QByteArray buffer;
        bool taken = false;
    };
    auto state = std::make_shared<Reading>();
    const auto read = [this, socket, state] {
        if (state->taken)
            return;
        // Never more than one whole message and one byte past it.
        const qsizetype room = kHandOverHeader + kHandOverMaxPayload + 1 - state->buffer.size();
        if (room > 0)
            state->buffer.append(socket->read(room));
        HandOverMessage message;
        switch (ParseMessage(state->buffer, &message)) {
        case FrameState::Incomplete:
            return;
        case FrameState::Junk:
            socket->abort();
            socket->deleteLater();
            return;
        case FrameState::Complete:
            break;
        }
        state->taken = true;
        socket->write(&kTaken, 1);
        socket->flush();
        socket->disconnectFromServer();
        // After this handler, so the sender has its answer before the search runs.
        QMetaObject::invokeMethod(
            this, [this, message] { Q_EMIT Received(message); }, Qt::QueuedConnection);
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    if (socket->bytesAvailable() > 0)
        read();
}

} // namespace glossik::ui
