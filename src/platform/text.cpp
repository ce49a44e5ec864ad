#include "platform/text.h"

#include <QString>
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <type_traits>

namespace {

bool IsBlank(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20;
}

// Value of c as a digit of the base, or -1. Only ASCII digits count.
int DigitValue(char16_t c, unsigned base) {
  int v = -1;
  if (c >= u'0' && c <= u'9') {
    v = c - u'0';
  } else if (c >= u'A' && c <= u'F') {
    v = c - u'A' + 10;
  } else if (c >= u'a' && c <= u'f') {
    v = c - u'a' + 10;
  }
  return v >= 0 && static_cast<unsigned>(v) < base ? v : -1;
}

// All arithmetic is unsigned, so overflow wraps at the width without undefined behaviour.
template <typename U>
U ParseUnsigned(const std::u16string& text) {
  static_assert(std::is_unsigned_v<U>);
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  if (i >= n) return 0;
  unsigned base = 10;
  if (text[i] == u'%') {
    base = 2;
    ++i;
  } else if (text[i] == u'$') {
    base = 16;
    ++i;
  }
  if (i >= n || DigitValue(text[i], base) < 0) return 0;
  U value = 0;
  for (; i < n; ++i) {
    const int d = DigitValue(text[i], base);
    if (d < 0) break;
    value = static_cast<U>(value * base + static_cast<U>(d));
  }
  return negative ? static_cast<U>(U{0} - value) : value;
}

}  // namespace

int32_t TextToInt(const std::u16string& text) {
  return static_cast<int32_t>(ParseUnsigned<uint32_t>(text));
}

int64_t TextToLong(const std::u16string& text) {
  return static_cast<int64_t>(ParseUnsigned<uint64_t>(text));
}

void AppendDecimal(std::u16string& out, int64_t value) {
  char digits[20];  // "-9223372036854775808"
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  // Widened in place: append() from char iterators would build a temporary string first.
  const size_t had = out.size();
  out.resize(had + static_cast<size_t>(end - digits));
  std::copy(static_cast<const char*>(digits), end, out.begin() + static_cast<ptrdiff_t>(had));
}

size_t DecimalLength(int64_t value) {
  static constexpr auto kPowers = [] {
    std::array<uint64_t, 20> powers{};  // 1 to 10^19
    uint64_t power = 1;
    for (uint64_t& p : powers) {
      p = power;
      power *= 10;  // wraps once past the last, unused
    }
    return powers;
  }();
  uint64_t magnitude = static_cast<uint64_t>(value);
  if (value < 0) magnitude = 0 - magnitude;
  magnitude |= 1;  // 0 has a digit too; no power of ten past 1 is odd
  // 1233 / 4096 is just above log10(2): this guess is the digit count or one short of it.
  const size_t guess = (static_cast<size_t>(std::bit_width(magnitude)) * 1233) >> 12;
  const size_t digits = guess + (magnitude >= kPowers[guess] ? 1 : 0);
  return digits + (value < 0 ? 1 : 0);
}

std::u16string DecimalText(int64_t value) {
  std::u16string text;
  AppendDecimal(text, value);
  return text;
}

std::u16string FromUtf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String();
}

std::string ToUtf8(const std::u16string& text) {
  return QString::fromStdU16String(text).toUtf8().toStdString();
}
