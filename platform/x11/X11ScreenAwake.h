#pragma once

#include "ScreenAwake.h"

#include <memory>

// The X server's screensaver suspension, on Qt's own connection; nothing where Qt does not run on X11.
std::unique_ptr<TScreenAwake> CreateX11ScreenAwake();
