// Feeds any text to the integer field grammar and checks it against a statement of the grammar of its own,
// computed in 128 bits: decimal within 32 bits, or hexadecimal after $, x, X, 0x, 0X with at most eight
// significant digits, wrapping to negative from 8000 0000 hex.

#include "TextToNumber.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

int Hex(char16_t C)
{
    if (C >= u'0' && C <= u'9')
        return C - u'0';
    if (C >= u'a' && C <= u'f')
        return C - u'a' + 10;
    if (C >= u'A' && C <= u'F')
        return C - u'A' + 10;
    return -1;
}

// The value the grammar gives, or nothing.
bool Expected(const std::u16string& T, std::int32_t& Out)
{
    std::size_t I = 0;
    while (I < T.size() && T[I] == u' ')
        ++I;
    bool Negative = false;
    if (I < T.size() && (T[I] == u'+' || T[I] == u'-'))
        Negative = T[I++] == u'-';
    const std::u16string Rest = T.substr(I);
    std::size_t Prefix = 0;
    if (Rest.starts_with(u"$") || Rest.starts_with(u"x") || Rest.starts_with(u"X"))
        Prefix = 1;
    else if (Rest.starts_with(u"0x") || Rest.starts_with(u"0X"))
        Prefix = 2;
    const std::u16string Digits = Rest.substr(Prefix);
    if (Digits.empty())
        return false;
    __int128 V = 0;
    if (Prefix) {
        std::size_t Significant = 0;
        for (char16_t C : Digits) {
            if (Hex(C) < 0)
                return false;
            if (V != 0 || Hex(C) != 0)
                ++Significant;
            if (Significant > 8)
                return false;
            V = V * 16 + Hex(C);
        }
        const std::uint32_t Bits = std::uint32_t(V);
        Out = std::int32_t(Negative ? std::uint32_t(0) - Bits : Bits);
        return true;
    }
    for (char16_t C : Digits) {
        if (C < u'0' || C > u'9')
            return false;
        V = V * 10 + (C - u'0');
        if (V > (__int128(1) << 40))
            return false;
    }
    if (Negative)
        V = -V;
    if (V < INT32_MIN || V > INT32_MAX)
        return false;
    Out = std::int32_t(V);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    std::u16string Text;
    for (std::size_t I = 0; I < Size; ++I)
        Text += char16_t(Data[I]);
    std::int32_t Want = 0;
    const bool Valid = Expected(Text, Want);
    const auto Got = TextToInt(Text);
    if (Got.has_value() != Valid || (Valid && *Got != Want))
        std::abort();
    return 0;
}
