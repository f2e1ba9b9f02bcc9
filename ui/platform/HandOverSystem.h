#pragma once
// What the hand-over asks of the system, kept apart from its protocol: that
// the other end of a connection is this user, that the place it listens at
// can be taken over, and a mark the window holds while it lives. On POSIX
// systems the place is a socket file in a private folder; on Windows a
// named pipe that only this user may open.

#include <QString>

class QLocalServer;

namespace glossik::ui {

// Whether the thing at `path` may be a window of this user's (a socket
// file of this user, no symbolic link), before connecting to it.
bool MayBeOurWindow(const QString& path);

// Whether the process at the other end of the connected local socket
// `descriptor` runs as this user. `peerIsServer`: this end is the client.
bool PeerIsThisUser(long long descriptor, bool peerIsServer);

// Readies `server` to listen at `path`: whatever a dead window left there
// is removed (a folder excepted). Empty on success, else why not.
QString PrepareToListen(QLocalServer& server, const QString& path);

// What stands at the place a server listens at, to tell later whether it
// is still its own: a cleaner of temporary files may remove a socket file,
// and someone may put another there. A pipe cannot be taken from its server.
struct ListeningPlace {
    unsigned long long device = 0, inode = 0;
};
ListeningPlace PlaceListenedAt(const QString& path);
bool StillListenedAt(const QString& path, const ListeningPlace& place);

// The mark a listening window holds until it ends, so that a look-up that
// goes unanswered can tell a slow window from none at all. -1: none.
long long HoldAliveMark(const QString& path);
void ReleaseAliveMark(long long mark);
// Whether a window holds the mark for `path`.
bool AliveMarkHeld(const QString& path);
// Who holds the mark: a window (the process it names as its holder, or one
// running this program), or another program that took the lock, which no
// look-up waits for.
struct MarkHolder {
    bool held = false;
    bool window = false;
    long long pid = 0; // 0 where it cannot be told
    QString program;   // another program's name
};
MarkHolder AliveMarkHolder(const QString& path);

} // namespace glossik::ui
