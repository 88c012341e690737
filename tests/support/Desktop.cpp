/*
 * Finds, watches and drives windows on the X server by running command-line tools and parsing the
 * text they print; only the screen grab goes through Qt. The waits poll FindWindow every 50 ms
 * until their condition holds or the time runs out. StartParameterWindow comes first, and the
 * window it returns is what StartTestWindow types into and clicks on. A TWindow is a snapshot, so
 * after a move or resize it has to be found again.
 */
#include "Desktop.h"

#include "XServer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>

QString Run(const QString& Program, const QStringList& Args)
{
    QProcess P;
    P.start(Program, Args);
    // The result is not checked: a tool that cannot start gives an empty string, which FindWindow
    // takes as no window.
    P.waitForFinished(10000);
    return QString::fromUtf8(P.readAllStandardOutput()).trimmed();
}

std::optional<TWindow> FindWindow(const QString& Title)
{
    // The search takes a regular expression, so the title is escaped and anchored at both ends.
    const QStringList Ids = Run("xdotool", {"search", "--name", "^" + QRegularExpression::escape(Title) + "$"})
                                .split('\n', Qt::SkipEmptyParts);
    for (const QString& Id : Ids) {
        // The search ignores case; the titles here must match exactly.
        if (Run("xdotool", {"getwindowname", Id}) != Title)
            continue;
        const QString Info = Run("xwininfo", {"-id", Id});
        if (!Info.contains("IsViewable"))
            continue;
        // The sign is allowed for because a window may start left of or above the screen; a field
        // that is not found reads as 0.
        auto Field = [&](const char* Name) {
            const QRegularExpression E(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(Name)));
            return E.match(Info).captured(1).toInt();
        };
        return TWindow{Id, QRect(Field("Absolute upper-left X"), Field("Absolute upper-left Y"), Field("Width"),
                                 Field("Height")),
                       true};
    }
    return std::nullopt;
}

std::optional<TWindow> WaitForWindow(const QString& Title, int Ms)
{
    QElapsedTimer Timer;
    Timer.start();
    while (Timer.elapsed() < Ms) {
        if (auto W = FindWindow(Title))
            return W;
        QThread::msleep(50);
    }
    return std::nullopt;
}

bool WaitForNoWindow(const QString& Title, int Ms)
{
    QElapsedTimer Timer;
    Timer.start();
    while (Timer.elapsed() < Ms) {
        if (!FindWindow(Title))
            return true;
        QThread::msleep(50);
    }
    return false;
}

std::optional<TWindow> WaitForMaximised(const QString& Title, int Ms, int Width)
{
    // WaitForWidth takes the width before the time, the reverse of this function; both are int, so
    // a swap would still compile.
    return WaitForWidth(Title, Width > 0 ? Width : QGuiApplication::primaryScreen()->geometry().width(), Ms);
}

std::optional<TWindow> WaitForWidth(const QString& Title, int Width, int Ms)
{
    QElapsedTimer Timer;
    Timer.start();
    // Starts as an invalid size, so the first match cannot return: heights of 300, 1040 and 1040
    // at the right width return on the third poll.
    QSize Last;
    while (Timer.elapsed() < Ms) {
        if (const auto W = FindWindow(Title); W && W->Client.width() == Width) {
            if (W->Client.size() == Last)
                return W;
            Last = W->Client.size();
        }
        QThread::msleep(50);
    }
    return std::nullopt;
}

QImage Grab(const QRect& R)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, R.x(), R.y(), R.width(), R.height()).toImage().convertToFormat(
        QImage::Format_RGB32);
}

void Key(const QString& K) { Run("xdotool", {"key", K}); }
void Click(const TWindow& W, int X, int Y)
{
    // A synchronous move waits for the pointer to move: it is first put a pixel beside the place, where it may
    // already be.
    const QString Left = QString::number(W.Client.x() + X), Top = QString::number(W.Client.y() + Y);
    Run("xdotool", {"mousemove", QString::number(W.Client.x() + X + 1), Top, "mousemove", "--sync", Left, Top,
                    "click", "1"});
}

void SetField(const TWindow& W, int Left, int Top, const QString& Text)
{
    // Clicks inside the field to focus it; selecting all then makes the typed text replace the
    // old.
    Click(W, Left + 20, Top + 10);
    Key("ctrl+a");
    Run("xdotool", {"type", "--delay", "5", Text});
}

TWindow StartParameterWindow(QProcess& Program, const QString& Binary, const QStringList& Arguments)
{
    StartChild(Program, Binary, Arguments);
    const auto W = WaitForWindow("Dadavidu3");
    if (!W)
        qFatal("the parameter window did not come up");
    Run("xdotool", {"windowactivate", "--sync", W->Id});
    return *W;
}

std::optional<TWindow> StartTestWindow(const TWindow& Params, const QStringList& Values, int Width)
{
    // Paired with Values by index, so Values must hold at least four entries, in the order of the
    // fields from top to bottom.
    const int Tops[] = {25, 61, 96, 133};
    for (int I = 0; I < 4; ++I)
        SetField(Params, 156, Tops[I], Values[I]);
    Click(Params, 83 + 37, 172 + 12);
    return WaitForMaximised("Detection Test", 10000, Width);
}
