#include "ScreenAwake.h"

#include <QGuiApplication>

#include <vector>

namespace {

// Holds and releases every one of its ways together.
class TScreenAwakeAll : public TScreenAwake {
public:
    void Add(std::unique_ptr<TScreenAwake> Way)
    {
        if (Way)
            FWays.push_back(std::move(Way));
    }
    void Hold() override
    {
        for (auto& Way : FWays)
            Way->Hold();
    }
    void Release() override
    {
        for (auto& Way : FWays)
            Way->Release();
    }

private:
    std::vector<std::unique_ptr<TScreenAwake>> FWays;
};

} // namespace

std::unique_ptr<TScreenAwake> CreateScreenAwake(QWidget& Window)
{
    (void)Window;
    auto All = std::make_unique<TScreenAwakeAll>();
    const QString Platform = QGuiApplication::platformName();
#ifdef DADAVIDU3_X11
    if (Platform == QLatin1String("xcb"))
        All->Add(CreateX11ScreenAwake());
#endif
#ifdef DADAVIDU3_WAYLAND
    if (Platform == QLatin1String("wayland"))
        All->Add(CreateWaylandScreenAwake(Window));
#endif
#ifdef DADAVIDU3_DBUS
    All->Add(CreateDBusScreenAwake(QStringLiteral("freedesktop")));
    All->Add(CreateDBusScreenAwake(QStringLiteral("gnome")));
#endif
    return All;
}
