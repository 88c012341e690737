#pragma once

#include <cstdint>
#include <optional>

// Looks at an X server from the side, as a window manager or a screensaver would: a connection of its own to the
// server named by DISPLAY.

// Sends the window the window manager's ping (_NET_WM_PING) and waits for the answer that a responsive client sends
// back to the root window. False when none came within the time.
bool PingAnswered(std::uint32_t Window, int TimeoutMs);

// Whether the X server's screensaver is active now; nothing when the server has no screensaver extension.
std::optional<bool> ScreenSaverActive();
