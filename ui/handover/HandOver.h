#pragma once
// Handing a look-up to the window that is already open: one framed message
// over a local socket, answered by one byte once the window has taken it.
//
// A message is "GLSK", a version byte, a kind byte, the payload's length as
// 4 bytes big-endian, then the payload, UTF-8 text of at most
// kHandOverMaxPayload bytes (for files, their names' bytes as the system
// has them, which may be no UTF-8). Anything else on the socket, a payload too long
// or a client that takes too long, is dropped with its connection.

#include "platform/HandOverSystem.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace glossik::ui {

struct HandOverMessage {
    enum class Kind : char {
        Search = 's',          // look `text` up
        NothingSelected = 'p', // --selection found no text, neither selected nor on the clipboard
        ClipboardEmpty = 'c',  // --clipboard found no text
        NoText = 'e',          // the text given was blank
        Open = 'o',            // search the glossaries `text` names (OpenMessage)
        InText = 't',          // a look-up of terms in a text (InTextMessage)
    };
    Kind kind = Kind::Search;
    QString text;
    bool operator==(const HandOverMessage&) const = default;
};

// The message that hands files over, and its files back. A name may hold
// any character but NUL, a line feed too, so NUL parts them.
HandOverMessage OpenMessage(const QStringList& files);
QStringList OpenedFiles(const HandOverMessage& message);

// The message that asks for the terms of a text (--in-text): the look-up's
// own kind, NUL, then its text, which may hold any character, NUL aside;
// and that look-up back (Kind::NoText for a message that holds none).
HandOverMessage InTextMessage(const HandOverMessage& lookUp);
HandOverMessage InTextLookUp(const HandOverMessage& message);

// The most of a text whose terms are listed, in UTF-8 bytes: a paragraph.
constexpr qsizetype kMaxInTextBytes = 64 * 1024;

constexpr qsizetype kHandOverHeader = 10;
// Room for an in-text message's kind and NUL besides its text.
constexpr qsizetype kHandOverMaxPayload = kMaxInTextBytes + 2;

// The message's bytes; empty when its text is too long to send.
QByteArray FrameMessage(const HandOverMessage& message);

enum class FrameState { Incomplete, Complete, Junk };
// Reads one message from the start of `bytes`. Junk: a wrong header, a
// length over the limit, an unknown kind, text that is not UTF-8 (file
// names aside), or bytes after the message.
FrameState ParseMessage(const QByteArray& bytes, HandOverMessage* message);

enum class Delivery {
    Delivered,   // the window took it
    NoWindow,    // nothing there, a dead socket, or one that is not this user's
    NotAnswered, // something of ours is there but did not take the message in time
};
// How long to go on waiting for a window that is alive but has not answered
// within the first timeout (it is stopped, busy, or all its clients are
// taken), and what to call once when that waiting starts.
struct Patience {
    int ms = 0;
    std::function<void()> waiting;
};

// Sends `message` to the window at `socketPath`. Connects only to a socket
// owned by this user whose server runs as this user. A window that does not
// answer within timeoutMs is waited for up to patience.ms while it lives;
// the message is sent once a connection, so a window that was only slow
// takes it once.
Delivery DeliverMessage(const QString& socketPath, const HandOverMessage& message, int timeoutMs,
                        const Patience& patience = {});

// Whether a window of this user is running at `socketPath`, answering or not.
bool WindowIsAlive(const QString& socketPath);

// Whether a window of this user answers at `socketPath` (connects, sends nothing).
bool WindowAnswers(const QString& socketPath, int timeoutMs);

// The window's side: listens at the socket path and emits each message it
// takes, after it has answered, so the sender is free at once. Reads only
// when data arrives; never waits.
class HandOverServer : public QObject {
    Q_OBJECT
public:
    explicit HandOverServer(QObject* parent = nullptr);
    ~HandOverServer() override;

    // Takes the path over: whatever is there (a dead socket, a plain file,
    // someone else's socket) is removed first, a folder excepted. Call it
    // only under the place's lock, after DeliverMessage or WindowAnswers
    // found no window there.
    bool Listen(const QString& socketPath);
    QString ErrorString() const { return error_; }
    bool IsListening() const;

    static constexpr int kMaxClients = 8;
    static constexpr int kClientTimeoutMs = 2000;
    // How long a client may take from now on (tests: so long that only a
    // dropped connection can end one early).
    void SetClientTimeout(int ms) { clientTimeoutMs_ = ms; }
    // How often a listener that Qt closed, or whose socket file went, is
    // set up again.
    static constexpr int kRelistenMs = 500;

Q_SIGNALS:
    void Received(const glossik::ui::HandOverMessage& message);

private:
    void Accept();
    // Whether the socket file at the path is still the one this server made.
    bool HoldsPath() const;
    void Serve(QLocalSocket* socket);

    QLocalServer* server_;
    QString error_;
    int clients_ = 0;
    long long aliveMark_ = -1; // held while this window lives (WindowIsAlive)
    int clientTimeoutMs_ = kClientTimeoutMs;
    QString path_;            // where it listens, once Listen was asked
    ListeningPlace listened_; // what is there since it listens
    QTimer* watch_;
};

} // namespace glossik::ui
