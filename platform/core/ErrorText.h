#pragma once

#include <string>
#include <string_view>

// The text of the error box: the message with a full stop added, unless it is empty or already ends in a
// character at or below the full stop.
std::u16string ErrorBoxText(std::u16string_view Message);

// The text as the error box shows it: a quoted text longer than 2 * Keep + 1 characters loses its middle to an
// ellipsis, so that the box fits on the screen with the quotes, the rest of the message and its full stop.
std::u16string ElideQuoted(std::u16string_view Text, std::size_t Keep = 40);

// The application's title from the executable's path: the file name cut at its first full stop, its first
// character kept and the rest in lower case.
std::u16string ApplicationTitle(std::u16string_view ExecutablePath);
