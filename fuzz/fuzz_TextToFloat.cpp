// Feeds any text to the floating-point field grammar and checks it against a statement of the grammar of its own:
// a text is accepted exactly when it matches, unless its value is beyond long double, and an accepted text has
// the value its digits say.

#include "TextToNumber.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The first byte picks the decimal separator, as the regional settings would.
std::u16string Separator(std::uint8_t Choice)
{
    switch (Choice % 3) {
    case 0:
        return u".";
    case 1:
        return u",";
    default:
        return u"\u066B";
    }
}

bool Digit(char16_t C) { return C >= u'0' && C <= u'9'; }

struct TParsed {
    bool Matches = false;
    bool Negative = false;
    std::string Digits;  // every mantissa digit, whole and fraction
    long long Scale = 0; // the value is Digits * 10^Scale
};

// Spaces, sign, digits [separator digits] with at least one digit or the separator, [e sign digits], spaces.
TParsed Parse(const std::u16string& T, const std::u16string& Sep)
{
    TParsed P;
    std::size_t I = 0;
    while (I < T.size() && T[I] == u' ')
        ++I;
    if (I < T.size() && (T[I] == u'+' || T[I] == u'-'))
        P.Negative = T[I++] == u'-';
    bool Any = false;
    while (I < T.size() && Digit(T[I])) {
        P.Digits += char(T[I++]);
        Any = true;
    }
    if (T.compare(I, Sep.size(), Sep) == 0) {
        I += Sep.size();
        Any = true;
        while (I < T.size() && Digit(T[I])) {
            P.Digits += char(T[I++]);
            --P.Scale;
        }
    }
    if (!Any)
        return P;
    if (I < T.size() && (T[I] == u'e' || T[I] == u'E')) {
        ++I;
        bool NegativeExponent = false;
        if (I < T.size() && (T[I] == u'+' || T[I] == u'-'))
            NegativeExponent = T[I++] == u'-';
        if (I == T.size() || !Digit(T[I]))
            return P;
        long long E = 0;
        while (I < T.size() && Digit(T[I])) {
            E = std::min(E * 10 + (T[I++] - u'0'), 100000000LL);
        }
        P.Scale += NegativeExponent ? -E : E;
    }
    while (I < T.size() && T[I] == u' ')
        ++I;
    P.Matches = I == T.size();
    return P;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size == 0)
        return 0;
    const std::u16string Sep = Separator(Data[0]);
    std::u16string Text;
    for (std::size_t I = 1; I < Size; ++I)
        Text += char16_t(Data[I] == 0xAB ? 0x066B : Data[I]); // bytes stand for Latin-1, 0xAB for the Arabic stop
    const auto Value = TextToFloat(Text, Sep);
    const TParsed P = Parse(Text, Sep);

    if (!P.Matches) {
        if (Value)
            std::abort(); // accepted what the grammar refuses
        return 0;
    }
    const std::size_t First = P.Digits.find_first_not_of('0');
    const std::string Significant = First == std::string::npos ? "" : P.Digits.substr(First);
    // The decimal magnitude: the value lies in [10^(Magnitude-1), 10^Magnitude).
    const long long Magnitude = Significant.empty() ? LLONG_MIN : (long long)(Significant.size()) + P.Scale;
    if (!Value) {
        // Only a value beyond long double (about 1.19e4932) may be refused.
        if (Magnitude < 4933)
            std::abort();
        return 0;
    }
    if (Significant.empty() || Magnitude < -4950) {
        if (*Value != 0 && std::fabs(*Value) > 1e-4930L)
            std::abort();
        return 0;
    }
    if (Magnitude > 4933)
        std::abort(); // accepted a value beyond long double
    if (std::signbit(*Value) != P.Negative && *Value != 0)
        std::abort();
    // With few digits and a moderate exponent the value can be checked to a few units in the last place.
    if (Significant.size() <= 18 && std::llabs(P.Scale) <= 300) {
        const long double Expected = std::strtoull(Significant.c_str(), nullptr, 10) * std::pow(10.0L, (long double)(P.Scale));
        const long double Got = std::fabs(*Value);
        if (std::fabs(Got - Expected) > std::fabs(Expected) * 1e-17L)
            std::abort();
    }
    return 0;
}
