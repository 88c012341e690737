#pragma once

#include <QString>

#include <stdexcept>

// An error that travels out of an event handler to the application's error box.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& Message) : std::runtime_error(Message.toStdString()), FMessage(Message) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

namespace Application {

// The title of the error box, made from the executable's file name.
QString Title();

// The standard error display: a modal box with the error icon, the message and an OK button.
void ShowException(const Exception& E);

// Runs a handler; an Exception that leaves it is shown in the error box and the program carries on.
template <typename F> void Handle(F&& Handler)
{
    try {
        Handler();
    } catch (const Exception& E) {
        ShowException(E);
    }
}

// Set once the main window has closed: the main loop is ending and no timer should start more work.
bool Terminated();
void Terminate();

// Returns once the display server has carried out every drawing request sent so far. Without a display server
// (the offscreen platform) there is nothing to wait for.
void WaitForDisplay();

} // namespace Application
