#include "ScreenAwake.h"

#include <QGuiApplication>

namespace {

class TNoScreenAwake : public TScreenAwake {
public:
    void Hold() override {}
    void Release() override {}
};

} // namespace

std::unique_ptr<TScreenAwake> CreateScreenAwake(QWidget& Window)
{
    (void)Window;
    std::unique_ptr<TScreenAwake> Awake;
    const QString Platform = QGuiApplication::platformName();
#ifdef DADAVIDU3_X11
    if (Platform == QLatin1String("xcb"))
        Awake = CreateX11ScreenAwake();
#endif
#ifdef DADAVIDU3_WAYLAND
    if (Platform == QLatin1String("wayland"))
        Awake = CreateWaylandScreenAwake(Window);
#endif
    if (!Awake)
        Awake = std::make_unique<TNoScreenAwake>();
    return Awake;
}
