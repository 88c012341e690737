#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A Wayland compositor of a test's own: weston's headless backend, on a socket in a runtime directory of its own.
// Start makes it this process's Wayland display and selects Qt's wayland platform; it ends with this object.
class TWeston {
public:
    TWeston() = default;
    TWeston(const TWeston&) = delete;
    TWeston& operator=(const TWeston&) = delete;
    ~TWeston();

    // An output Width x Height of a client's pixels, each Scale x Scale of the output's (weston's --scale).
    bool Start(int Width, int Height, int Scale = 1);
    // A file in the compositor's runtime directory, where its log is kept.
    QString FilePath(const QString& Name) const { return FRuntime.filePath(Name); }

private:
    QTemporaryDir FRuntime;
    QProcess FWeston;
};
