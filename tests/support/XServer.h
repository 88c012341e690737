#pragma once

#include <QProcess>
#include <QString>

// An X server of a test's own (Xvfb, on a display number it picks itself), optionally with a window manager that
// decorates and maximises (openbox) and a compositing manager. All of them end with this object, asked to by
// SIGTERM and waited for, so that no lock file or socket is left behind; a test process that dies takes them
// with it.
class TXServer {
public:
    struct TOptions {
        QString Screen = QStringLiteral("1920x1080x24");
        bool WindowManager = false;
        int Fps = 0;          // the vblank rate of the server's Present clock; 0 leaves Xvfb's own
        QString Compositor;   // a compositing manager to run, such as xcompmgr; empty for none
        // Monitors laid over the screen, each as RandR's WIDTHxHEIGHT+X+Y, the first primary; none for one monitor
        // the size of the screen.
        QStringList Monitors;
    };

    TXServer() = default;
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;
    ~TXServer();

    // Starts the server, makes it this process's DISPLAY and selects Qt's xcb platform. False if it did not come up.
    bool Start(const TOptions& Options);
    bool Start(const QString& Screen, bool WindowManager) { return Start({Screen, WindowManager, 0, {}, {}}); }
    const QString& Display() const { return FDisplay; }

private:
    QProcess FXvfb;
    QProcess FWindowManager;
    QProcess FCompositor;
    QString FDisplay;
};

// Starts a child that is killed when the test process dies.
void StartChild(QProcess& Process, const QString& Program, const QStringList& Arguments);
