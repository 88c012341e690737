#pragma once

#include <string>
#include <string_view>

// The text of the error box: the message with a full stop added, unless it is empty or already ends in a
// character at or below the full stop.
std::u16string ErrorBoxText(std::u16string_view Message);

// The application's title from the executable's path: the file name cut at its first full stop, its first
// character kept and the rest in lower case.
std::u16string ApplicationTitle(std::u16string_view ExecutablePath);
