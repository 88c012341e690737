#include "Application.h"

#include "ErrorText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>

#ifdef DADAVIDU3_X11
#include <xcb/xcb.h>
#endif

namespace {
bool FTerminated = false;
}

namespace Application {

QString Title()
{
    const QString Path = QCoreApplication::applicationFilePath();
    return QString::fromStdU16String(ApplicationTitle(Path.toStdU16String()));
}

void ShowException(const Exception& E)
{
    const std::u16string Text = ElideQuoted(ErrorBoxText(E.Message().toStdU16String()));
    QMessageBox Box(QMessageBox::Critical, Title(), QString::fromStdU16String(Text), QMessageBox::Ok);
    Box.exec();
}

bool Terminated() { return FTerminated; }

void Terminate()
{
    FTerminated = true;
    QCoreApplication::quit();
}

void WaitForDisplay()
{
#ifdef DADAVIDU3_X11
    // Without a QGuiApplication (a plain QCoreApplication) there is no display to wait for.
    auto* X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!X11)
        return;
    xcb_connection_t* Connection = X11->connection();
    if (!Connection)
        return;
    // Any request with a reply will do: the server answers only after it has handled everything before it.
    free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
#endif
}

} // namespace Application
