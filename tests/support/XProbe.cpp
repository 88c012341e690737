/*
 * Asks the X server two questions, each over a connection opened and closed within the call.
 * PingAnswered sends a client message and watches the root window for its echo until a deadline;
 * ScreenSaverActive is one request and its reply. The ping's stamp is the only thing kept from
 * call to call.
 */
#include "XProbe.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Creates the atom if the server does not have it yet; XCB_ATOM_NONE if the request fails. The
// reply is the caller's to free.
xcb_atom_t Atom(xcb_connection_t* C, const char* Name)
{
    xcb_intern_atom_reply_t* R = xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, std::strlen(Name), Name), nullptr);
    const xcb_atom_t A = R ? R->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(R);
    return A;
}

} // namespace

bool PingAnswered(std::uint32_t Window, int TimeoutMs)
{
    xcb_connection_t* C = xcb_connect(nullptr, nullptr);
    // A failed xcb_connect still returns an object, in an error state, which has to be
    // disconnected too.
    if (xcb_connection_has_error(C)) {
        xcb_disconnect(C);
        return false;
    }
    const xcb_window_t Root = xcb_setup_roots_iterator(xcb_get_setup(C)).data->root;
    // The answer goes to the root window, for its structure or substructure listeners (clients differ in which);
    // the window manager holds the redirect.
    const std::uint32_t Mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Listening starts before the ping is sent, so a quick answer is not missed.
    xcb_change_window_attributes(C, Root, XCB_CW_EVENT_MASK, &Mask);
    const xcb_atom_t Protocols = Atom(C, "WM_PROTOCOLS"), Ping = Atom(C, "_NET_WM_PING");
    // Each call has its own stamp, 1001 the first time, so that a late answer to an earlier ping
    // does not count for this one.
    static std::uint32_t Stamp = 1000;
    const std::uint32_t Time = ++Stamp;

    xcb_client_message_event_t Message{};
    Message.response_type = XCB_CLIENT_MESSAGE;
    Message.format = 32;
    Message.window = Window;
    Message.type = Protocols;
    Message.data.data32[0] = Ping;
    Message.data.data32[1] = Time;
    Message.data.data32[2] = Window;
    // With no event mask the server delivers the event to the client that created the window.
    xcb_send_event(C, 0, Window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&Message));
    xcb_flush(C);

    bool Answered = false;
    const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (!Answered && std::chrono::steady_clock::now() < End) {
        pollfd P{xcb_get_file_descriptor(C), POLLIN, 0};
        // Wakes after 50 ms at the latest, so that the deadline is looked at even when nothing
        // arrives.
        poll(&P, 1, 50);
        while (xcb_generic_event_t* E = xcb_poll_for_event(C)) {
            // The top bit marks an event sent by another client, as the answer is; it is masked
            // off to compare the type.
            if ((E->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto* M = reinterpret_cast<const xcb_client_message_event_t*>(E);
                Answered |= M->window == Root && M->type == Protocols && M->data.data32[0] == Ping &&
                            M->data.data32[1] == Time && M->data.data32[2] == Window;
            }
            std::free(E);
        }
        // A broken connection brings no further events, so waiting out the time would be
        // pointless.
        if (xcb_connection_has_error(C))
            break;
    }
    xcb_disconnect(C);
    return Answered;
}

std::optional<bool> ScreenSaverActive()
{
    xcb_connection_t* C = xcb_connect(nullptr, nullptr);
    // Stays empty without a connection or a reply, which is different from false.
    std::optional<bool> Active;
    if (!xcb_connection_has_error(C)) {
        const xcb_window_t Root = xcb_setup_roots_iterator(xcb_get_setup(C)).data->root;
        if (xcb_screensaver_query_info_reply_t* R =
                xcb_screensaver_query_info_reply(C, xcb_screensaver_query_info(C, Root), nullptr)) {
            Active = R->state == XCB_SCREENSAVER_STATE_ON;
            std::free(R);
        }
    }
    xcb_disconnect(C);
    return Active;
}
