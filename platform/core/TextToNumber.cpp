/*
 * Parses numbers by one pass of an index over the text, refusing as soon as the grammar is broken.
 * TextToFloat rebuilds what it accepts as plain ASCII with a '.' and leaves the conversion to
 * ReadCNumber, while TextToInt adds up its digits itself and checks the range as it goes.
 * RoundToInt32 takes a floating value to 32 bits.
 */
#include "TextToNumber.h"

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace {

bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

int HexValue(char16_t C)
{
    if (C >= u'0' && C <= u'9')
        return C - u'0';
    if (C >= u'a' && C <= u'f')
        return C - u'a' + 10;
    if (C >= u'A' && C <= u'F')
        return C - u'A' + 10;
    return -1;
}

// The digits are read by the C library in the "C" locale, whatever the process's locale says, since the
// grammar has already decided which character is the separator.
long double ReadCNumber(const std::string& Ascii, bool& Overflow)
{
    // Made once, on the first call, and kept for the life of the process.
    static const locale_t CLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    errno = 0;
    const long double Value = strtold_l(Ascii.c_str(), nullptr, CLocale);
    // ERANGE is also set for results too small to represent, so the infinity test lets those
    // through and refuses only overflow. errno is cleared before the call because a successful
    // conversion leaves an old value in it.
    Overflow = errno == ERANGE && std::isinf(Value);
    return Value;
}

} // namespace

std::optional<long double> TextToFloat(std::u16string_view Text, std::u16string_view DecimalSeparator)
{
    std::size_t I = 0;
    const std::size_t N = Text.size();
    while (I < N && Text[I] == u' ')
        ++I;

    std::string Ascii;
    if (I < N && (Text[I] == u'+' || Text[I] == u'-'))
        Ascii += char(Text[I++]);

    std::string Whole, Fraction;
    while (I < N && IsDigit(Text[I]))
        Whole += char(Text[I++]);
    bool HasSeparator = false;
    if (!DecimalSeparator.empty() && Text.substr(I).starts_with(DecimalSeparator)) {
        HasSeparator = true;
        I += DecimalSeparator.size();
        while (I < N && IsDigit(Text[I]))
            Fraction += char(Text[I++]);
    }
    // With "." as separator, ".5" becomes "0.5", "5." becomes "5" and "." alone becomes "0"; text
    // with neither digit nor separator is refused here.
    if (Whole.empty() && !HasSeparator)
        return std::nullopt;
    Ascii += Whole.empty() ? std::string("0") : Whole;
    if (!Fraction.empty())
        Ascii += '.' + Fraction;

    if (I < N && (Text[I] == u'e' || Text[I] == u'E')) {
        ++I;
        Ascii += 'e';
        if (I < N && (Text[I] == u'+' || Text[I] == u'-'))
            Ascii += char(Text[I++]);
        const std::size_t DigitsStart = I;
        while (I < N && IsDigit(Text[I]))
            Ascii += char(Text[I++]);
        // "1e" and "1e+" are refused here; strtold_l would stop before the 'e' and return 1.
        if (I == DigitsStart)
            return std::nullopt;
    }

    while (I < N && Text[I] == u' ')
        ++I;
    if (I != N)
        return std::nullopt;

    bool Overflow = false;
    const long double Value = ReadCNumber(Ascii, Overflow);
    if (Overflow)
        return std::nullopt;
    return Value;
}

std::optional<std::int32_t> TextToInt(std::u16string_view Text)
{
    std::size_t I = 0;
    const std::size_t N = Text.size();
    while (I < N && Text[I] == u' ')
        ++I;
    bool Negative = false;
    if (I < N && (Text[I] == u'+' || Text[I] == u'-'))
        Negative = Text[I++] == u'-';

    bool Hex = false;
    if (I < N && (Text[I] == u'$' || Text[I] == u'x' || Text[I] == u'X')) {
        Hex = true;
        I += 1;
    } else if (I + 1 < N && Text[I] == u'0' && (Text[I + 1] == u'x' || Text[I + 1] == u'X')) {
        Hex = true;
        I += 2;
    }

    if (Hex) {
        const std::size_t DigitsStart = I;
        std::uint32_t Value = 0;
        int Significant = 0;
        for (; I < N; ++I) {
            const int Digit = HexValue(Text[I]);
            if (Digit < 0)
                return std::nullopt;
            // Leading zeros are not counted, so $0000000001 passes. A ninth significant digit is
            // refused before the shift could push the top bits out of Value.
            if (Value != 0 || Digit != 0)
                ++Significant;
            if (Significant > 8)
                return std::nullopt;
            Value = (Value << 4) | std::uint32_t(Digit);
        }
        // A prefix with no digits after it is refused. Otherwise the sign is applied modulo 2^32:
        // $FFFFFFFF gives -1 and -$FFFFFFFF gives 1.
        if (I == DigitsStart)
            return std::nullopt;
        // Values of 8000 0000 hex and above stand for negative numbers, as they do in 32-bit two's complement.
        return std::int32_t(Negative ? 0u - Value : Value);
    }

    const std::size_t DigitsStart = I;
    // The negative side reaches one further: -2147483648 passes and 2147483648 does not. Testing
    // after each digit also keeps Value far below the 64-bit limit, however long the text is.
    const std::uint64_t Limit = Negative ? 2147483648u : 2147483647u;
    std::uint64_t Value = 0;
    for (; I < N; ++I) {
        if (!IsDigit(Text[I]))
            return std::nullopt;
        Value = Value * 10 + std::uint64_t(Text[I] - u'0');
        if (Value > Limit)
            return std::nullopt;
    }
    if (I == DigitsStart)
        return std::nullopt;
    // Negated in 64 bits, since 2147483648 itself does not fit in 32 signed bits.
    return Negative ? std::int32_t(-std::int64_t(Value)) : std::int32_t(Value);
}

std::optional<std::int32_t> RoundToInt32(long double Value)
{
    // nearbyintl rounds in the current rounding mode, which the program leaves at round-to-nearest-even.
    const long double Rounded = std::nearbyintl(Value);
    // Put as a negated range test so that NaN, which fails both comparisons, is refused too. The
    // test must come before the cast, which is undefined for values out of range.
    if (!(Rounded >= std::numeric_limits<std::int32_t>::min() && Rounded <= std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return std::int32_t(Rounded);
}
