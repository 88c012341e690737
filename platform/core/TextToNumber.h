#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The number grammars of the parameter fields. Each returns no value for text the grammar refuses.

// Leading spaces, an optional sign, digits with an optional DecimalSeparator and more digits (the separator alone
// reads as 0), an optional exponent, trailing spaces. Values beyond the range of long double are refused.
std::optional<long double> TextToFloat(std::u16string_view Text, std::u16string_view DecimalSeparator);

// Leading spaces, an optional sign, then decimal digits within the 32-bit range, or a hexadecimal number after
// $, x, X, 0x or 0X with at most eight significant digits (8000 0000 hex and above wrap to negative). Nothing may
// follow.
std::optional<std::int32_t> TextToInt(std::u16string_view Text);

// Rounds to the nearest integer, halves to the even neighbour; no value when the result is outside 32 bits.
std::optional<std::int32_t> RoundToInt32(long double Value);
