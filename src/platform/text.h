#pragma once
// Text as the program holds it: 16-bit character codes, and the conversions between
// text and integers that the text fields and tooltips use.
#include <cstdint>
#include <string>
#include <string_view>

// Text to a 32-bit or 64-bit signed integer. Never fails: blanks, one sign, "%" binary,
// "$" hexadecimal or decimal digits up to the first non-digit, wrapping at the width
// (modulo 2^32 or 2^64).
int32_t TextToInt(const std::u16string& text);
int64_t TextToLong(const std::u16string& text);

// Plain decimal form: a minus sign for negatives, no leading zeros, separators or spaces.
std::u16string DecimalText(int64_t value);
// The same form appended to out, which keeps its capacity: no allocation once it has room.
void AppendDecimal(std::u16string& out, int64_t value);
// The number of characters of that form.
size_t DecimalLength(int64_t value);

// Conveniences for literals and messages.
std::u16string FromUtf8(std::string_view utf8);
std::string ToUtf8(const std::u16string& text);
