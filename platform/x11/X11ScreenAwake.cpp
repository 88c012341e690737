/*
 * Suspends the X server's screensaver on request, over the connection Qt already has open. The
 * factory returns an object only when that connection exists and the extension is recent enough;
 * Hold and Release then both pass through Suspend, which sends a request only on a change of
 * state.
 */
#include "X11ScreenAwake.h"

#include <QGuiApplication>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// The MIT-SCREEN-SAVER extension's suspension, on Qt's own connection: it stops the screensaver and the display's
// power saving alike, and ends with the connection if the program does.
class TX11ScreenAwake : public TScreenAwake {
public:
    explicit TX11ScreenAwake(xcb_connection_t* Connection) : FConnection(Connection) {}
    ~TX11ScreenAwake() override { Release(); }

    void Hold() override { Suspend(true); }
    void Release() override { Suspend(false); }

private:
    void Suspend(bool On)
    {
        // The server counts suspensions, so a repeated Hold would need as many releases; FHeld
        // keeps the count at one at most.
        if (FHeld == On)
            return;
        FHeld = On;
        xcb_screensaver_suspend(FConnection, On ? 1 : 0);
        xcb_flush(FConnection);
    }

    xcb_connection_t* FConnection;
    bool FHeld = false;
};

} // namespace

std::unique_ptr<TScreenAwake> CreateX11ScreenAwake()
{
    auto* X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* Connection = X11 ? X11->connection() : nullptr;
    if (!Connection)
        return nullptr;
    // This reply belongs to xcb's cache and must not be freed, unlike the version reply below.
    const xcb_query_extension_reply_t* Extension = xcb_get_extension_data(Connection, &xcb_screensaver_id);
    if (!Extension || !Extension->present)
        return nullptr;
    // Suspension came with version 1.1.
    xcb_screensaver_query_version_reply_t* Version =
        xcb_screensaver_query_version_reply(Connection, xcb_screensaver_query_version(Connection, 1, 1), nullptr);
    // 1.1 and 2.0 pass, 1.0 does not; a null reply counts as no support.
    const bool Suspends =
        Version && (Version->server_major_version > 1 ||
                    (Version->server_major_version == 1 && Version->server_minor_version >= 1));
    std::free(Version);
    if (!Suspends)
        return nullptr;
    return std::make_unique<TX11ScreenAwake>(Connection);
}
