#pragma once
// Text as the program holds it: 16-bit character codes, and the conversions between
// text and integers that the text fields and tooltips use.
#include <cstdint>
#include <string>
#include <string_view>

using String = std::u16string;

// Text to a 32-bit or 64-bit signed integer. Never fails: blanks, one sign, "%" binary,
// "$" hexadecimal or decimal digits up to the first non-digit, wrapping modulo 2^W.
int32_t TextToInt(const String& text);
int64_t TextToLong(const String& text);

// Plain decimal form: a minus sign for negatives, no leading zeros, separators or spaces.
String DecimalText(int64_t value);

// Conveniences for literals and messages.
String FromUtf8(std::string_view utf8);
std::string ToUtf8(const String& text);
