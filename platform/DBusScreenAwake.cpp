#include "DBusScreenAwake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>

namespace {

// An inhibitor on the session bus: a service that takes an inhibition with one call, answers with a cookie, and
// lifts it with another call given the cookie.
struct TInhibitor {
    QString Service, Path, Interface;
    QString InhibitMethod;
    QVariantList InhibitArguments;
    QString LiftMethod;
};

const QString Application = QStringLiteral("Dadavidu3");
const QString Reason = QStringLiteral("A timing test is on the screen");

// The desktop's own idle timer, which the X server's suspension does not reach, waits too. The calls go out
// without waiting for their answers, to a service that is running only (none is started for them); an inhibition
// released before its cookie came is lifted as soon as the cookie comes.
class TDBusScreenAwake : public TScreenAwake {
public:
    explicit TDBusScreenAwake(TInhibitor Inhibitor) : FInhibitor(std::move(Inhibitor)) {}

    ~TDBusScreenAwake() override
    {
        Release();
        // An answer still to come is waited for without this object, and its inhibition lifted when it comes.
        if (FWatcher) {
            FWatcher->disconnect(&FContext);
            FWatcher->setParent(QCoreApplication::instance());
            QObject::connect(FWatcher, &QDBusPendingCallWatcher::finished, FWatcher,
                             [Inhibitor = FInhibitor](QDBusPendingCallWatcher* W) {
                                 W->deleteLater();
                                 const QDBusPendingReply<std::uint32_t> Reply = *W;
                                 if (!Reply.isError())
                                     Lift(Inhibitor, Reply.value());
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
        QDBusMessage Call = Message(FInhibitor, FInhibitor.InhibitMethod);
        Call.setArguments(FInhibitor.InhibitArguments);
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
                Lift(FInhibitor, Reply.value());
        });
    }

    void Release() override
    {
        if (!FHeld)
            return;
        FHeld = false;
        if (FCookie)
            Lift(FInhibitor, *FCookie);
        FCookie.reset();
    }

private:
    static QDBusMessage Message(const TInhibitor& Inhibitor, const QString& Method)
    {
        QDBusMessage Call = QDBusMessage::createMethodCall(Inhibitor.Service, Inhibitor.Path, Inhibitor.Interface, Method);
        Call.setAutoStartService(false);
        return Call;
    }

    static void Lift(const TInhibitor& Inhibitor, std::uint32_t Cookie)
    {
        QDBusMessage Call = Message(Inhibitor, Inhibitor.LiftMethod);
        Call << Cookie;
        QDBusConnection::sessionBus().asyncCall(Call);
    }

    TInhibitor FInhibitor;
    bool FHeld = false;
    std::optional<std::uint32_t> FCookie;
    QDBusPendingCallWatcher* FWatcher = nullptr; // the answer to the inhibition, while it is still to come
    QObject FContext; // ends the answers' handling with this object
};

} // namespace

std::unique_ptr<TScreenAwake> CreateDBusScreenAwake(const QString& Desktop)
{
    if (!QDBusConnection::sessionBus().isConnected())
        return nullptr;
    if (Desktop == QLatin1String("gnome")) {
        // GNOME's session manager, asked not to mark the session idle (flag 8), for no window in particular.
        return std::make_unique<TDBusScreenAwake>(TInhibitor{
            QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
            QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Inhibit"),
            {Application, QVariant::fromValue(std::uint32_t(0)), Reason, QVariant::fromValue(std::uint32_t(8))},
            QStringLiteral("Uninhibit")});
    }
    // The freedesktop screensaver, which KDE, Xfce, LXQt, MATE and Cinnamon offer.
    return std::make_unique<TDBusScreenAwake>(TInhibitor{
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"), {Application, Reason},
        QStringLiteral("UnInhibit")});
}
