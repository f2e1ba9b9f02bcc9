// Asks X windows to close the way a window manager does, for the end-to-end
// scripts: a WM_DELETE_WINDOW message to each window named, all sent in one
// flush so that they arrive together. xdotool of Debian 12 can only destroy
// a window, which skips the program's own closing.
//
//   close_request WINDOW_ID...
//
// Window ids are decimal or 0x-hex, as xdotool prints them. Exit status: 0
// sent, 1 no X server or a message could not be sent, 2 bad usage.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: close_request WINDOW_ID...\n");
        return 2;
    }
    std::vector<xcb_window_t> windows;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(argv[i], &end, 0);
        if (end == argv[i] || *end != '\0' || id == 0 || id > 0xFFFFFFFFul) {
            std::fprintf(stderr, "close_request: not a window id: %s\n", argv[i]);
            return 2;
        }
        windows.push_back(static_cast<xcb_window_t>(id));
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "close_request: cannot reach the X server\n");
        xcb_disconnect(connection);
        return 1;
    }
    const xcb_atom_t protocols = Atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = Atom(connection, "WM_DELETE_WINDOW");
    if (protocols == XCB_ATOM_NONE || deleteWindow == XCB_ATOM_NONE) {
        std::fprintf(stderr, "close_request: the X server knows no WM_PROTOCOLS\n");
        xcb_disconnect(connection);
        return 1;
    }
    std::vector<xcb_void_cookie_t> sent;
    for (const xcb_window_t window : windows) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = deleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        sent.push_back(xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                              reinterpret_cast<const char*>(&message)));
    }
    // One flush: the messages leave together, before any error is read back.
    xcb_flush(connection);
    int status = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, sent[i])) {
            std::fprintf(stderr, "close_request: window 0x%x: X error %d\n", windows[i],
                         error->error_code);
            std::free(error);
            status = 1;
        }
    }
    xcb_disconnect(connection);
    return status;
}
