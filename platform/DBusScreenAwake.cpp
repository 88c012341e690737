#include "ScreenAwake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

namespace {

// The desktop's screensaver inhibitor on the session bus (org.freedesktop.ScreenSaver, which KDE, Xfce, LXQt, MATE
// and Cinnamon offer): the desktop's own idle timer, which the X server's suspension does not reach, waits too.
// The calls go out without waiting for their answers; an inhibition released before its cookie came is lifted as
// soon as the cookie comes.
class TDBusScreenAwake : public TScreenAwake {
public:
    ~TDBusScreenAwake() override
    {
        Release();
        // An answer still to come is waited for without this object, and its inhibition lifted when it comes.
        if (FWatcher) {
            FWatcher->disconnect(&FContext);
            FWatcher->setParent(QCoreApplication::instance());
            QObject::connect(FWatcher, &QDBusPendingCallWatcher::finished, FWatcher, [](QDBusPendingCallWatcher* W) {
                W->deleteLater();
                const QDBusPendingReply<std::uint32_t> Reply = *W;
                if (!Reply.isError())
                    Lift(Reply.value());
            });
        }
    }

    void Hold() override
    {
        if (FHeld)
            return;
        FHeld = true;
        if (FCookie || FWatcher)
            return;
        QDBusMessage Call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Inhibit"));
        Call << QStringLiteral("Dadavidu3") << QStringLiteral("A timing test is on the screen");
        FWatcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(Call), &FContext);
        QObject::connect(FWatcher, &QDBusPendingCallWatcher::finished, &FContext, [this](QDBusPendingCallWatcher* W) {
            W->deleteLater();
            FWatcher = nullptr;
            const QDBusPendingReply<std::uint32_t> Reply = *W;
            if (Reply.isError())
                return;
            if (FHeld)
                FCookie = Reply.value();
            else
                Lift(Reply.value());
        });
    }

    void Release() override
    {
        if (!FHeld)
            return;
        FHeld = false;
        if (FCookie)
            Lift(*FCookie);
        FCookie.reset();
    }

private:
    static void Lift(std::uint32_t Cookie)
    {
        QDBusMessage Call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("UnInhibit"));
        Call << Cookie;
        QDBusConnection::sessionBus().asyncCall(Call);
    }

    static inline const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
    static inline const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");
    static inline const QString Interface = QStringLiteral("org.freedesktop.ScreenSaver");

    bool FHeld = false;
    std::optional<std::uint32_t> FCookie;
    QDBusPendingCallWatcher* FWatcher = nullptr; // the answer to Inhibit, while it is still to come
    QObject FContext; // ends the answers' handling with this object
};

} // namespace

std::unique_ptr<TScreenAwake> CreateDBusScreenAwake()
{
    if (!QDBusConnection::sessionBus().isConnected())
        return nullptr;
    return std::make_unique<TDBusScreenAwake>();
}
