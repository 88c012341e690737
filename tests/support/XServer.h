#pragma once

#include <QProcess>
#include <QString>

// An X server of a test's own (Xvfb) on the first free display number, optionally with a window manager that
// decorates and maximises (openbox). Both end with this object, or with the test process however it ends.
class TXServer {
public:
    TXServer() = default;
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;
    ~TXServer();

    // Starts the server, makes it this process's DISPLAY and selects Qt's xcb platform. False if it did not come up.
    bool Start(const QString& Screen, bool WindowManager);
    const QString& Display() const { return FDisplay; }

private:
    QProcess FXvfb;
    QProcess FWindowManager;
    QString FDisplay;
};

// Starts a child that is killed when the test process dies.
void StartChild(QProcess& Process, const QString& Program, const QStringList& Arguments);
