#pragma once

#include "ScreenAwake.h"

#include <memory>

class QWidget;

// The compositor's idle inhibitor for the window's surface; nothing where the compositor offers none.
std::unique_ptr<TScreenAwake> CreateWaylandScreenAwake(QWidget& Window);
