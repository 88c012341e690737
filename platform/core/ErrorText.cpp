/*
 * Prepares the strings for an error box: ends a message with a full stop, shortens a long
 * quotation and derives a title from a path.
 */
#include "ErrorText.h"

std::u16string ErrorBoxText(std::u16string_view Message)
{
    std::u16string Text(Message);
    if (!Text.empty() && Text.back() > u'.')
        Text += u'.';
    return Text;
}

std::u16string ElideQuoted(std::u16string_view Text, std::size_t Keep)
{
    const auto Open = Text.find(u'\'');
    const auto Close = Text.rfind(u'\'');
    // A lone quote gives Close == Open and is left as it is. With Keep = 2, 'abcdef' has 6
    // characters inside, more than 5, and becomes 'ab…ef'.
    if (Open == std::u16string_view::npos || Close <= Open || Close - Open - 1 <= 2 * Keep + 1)
        return std::u16string(Text);
    std::u16string Out(Text.substr(0, Open + 1 + Keep));
    Out += u'\u2026';
    Out += Text.substr(Close - Keep);
    return Out;
}

std::u16string ApplicationTitle(std::u16string_view ExecutablePath)
{
    const auto Slash = ExecutablePath.find_last_of(u"/\\");
    std::u16string_view Name = Slash == std::u16string_view::npos ? ExecutablePath : ExecutablePath.substr(Slash + 1);
    Name = Name.substr(0, Name.find(u'.'));
    std::u16string Title(Name);
    for (std::size_t I = 1; I < Title.size(); ++I)
        if (Title[I] >= u'A' && Title[I] <= u'Z')
            Title[I] = char16_t(Title[I] - u'A' + u'a');
    return Title;
}
