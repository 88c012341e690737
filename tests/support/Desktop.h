#pragma once

// The program's windows as a user meets them on an X server: found by title, read back from the screen, driven by
// synthetic input (xdotool, wmctrl).

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

// Runs a tool to its end (at most ten seconds) and gives its output.
QString Run(const QString& Program, const QStringList& Args);

struct TWindow {
    QString Id;
    QRect Client; // in screen coordinates
    bool Viewable = false;
};

// The viewable client window with this exact title, if there is one.
std::optional<TWindow> FindWindow(const QString& Title);
std::optional<TWindow> WaitForWindow(const QString& Title, int Ms = 10000);
bool WaitForNoWindow(const QString& Title, int Ms = 10000);
// The window once the window manager has maximised it: the given width (the primary screen's unless given), and
// the same size twice in a row.
std::optional<TWindow> WaitForMaximised(const QString& Title, int Ms = 10000, int Width = 0);
// The window once its client area has this width, the same size twice in a row.
std::optional<TWindow> WaitForWidth(const QString& Title, int Width, int Ms = 5000);

// A part of the screen, in screen coordinates.
QImage Grab(const QRect& R);

void Key(const QString& K);
void Click(const TWindow& W, int X, int Y);
// Replaces a parameter field's text, the field given by its top-left corner in the window.
void SetField(const TWindow& W, int Left, int Top, const QString& Text);

// Starts the program and waits for its parameter window, which it activates.
TWindow StartParameterWindow(QProcess& Program, const QString& Binary, const QStringList& Arguments = {});
// Types the four values into the parameter window and presses Start: the test window, once it is maximised to
// the given width (the primary screen's unless given).
std::optional<TWindow> StartTestWindow(const TWindow& Params, const QStringList& Values, int Width = 0);
