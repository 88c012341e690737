#pragma once

#include "ScreenAwake.h"

#include <memory>

class QString;

// A desktop's inhibitor on the session bus: "freedesktop" (org.freedesktop.ScreenSaver) or "gnome"
// (org.gnome.SessionManager). Nothing where there is no session bus.
std::unique_ptr<TScreenAwake> CreateDBusScreenAwake(const QString& Desktop);
