#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

struct ConversionCase {
  std::u16string text;
  int32_t as32;
  int64_t as64;
};

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

const ConversionCase kConversions[] = {
    // empty, blanks, signs
    {u"", 0, 0},
    {u"   ", 0, 0},
    {u"\t\n\v\f\r 7", 7, 7},
    {u" 7", 7, 7},
    {u"+7", 7, 7},
    {u"-7", -7, -7},
    {u"-", 0, 0},
    {u"  +", 0, 0},
    {u"+-5", 0, 0},
    {u"--5", 0, 0},
    {u"- 5", 0, 0},
    {u"\b7", 0, 0},      // backspace is no blank
    {u"\u00A07", 0, 0},  // nor is a no-break space
    {u"\u30007", 0, 0},  // nor an ideographic space
    // characters above U+00FF are judged whole, not by their low byte
    {u"\u01207", 0, 0},  // low byte is a space
    {u"\u0137", 0, 0},   // low byte is '7'
    {u"$\u0141", 0, 0},  // low byte is 'A'
    // decimal digits up to the first non-digit
    {u"0", 0, 0},
    {u"007", 7, 7},
    {u"12ab", 12, 12},
    {u"1 2", 1, 1},
    {u"0x1F", 0, 0},
    {u"\u0667", 0, 0},  // Arabic-Indic seven
    {u"\uFF17", 0, 0},  // full-width seven
    {u"4\uFF172", 4, 4},
    {std::u16string(u"7\0"
                    u"8",
                    3),
     7, 7},
    // hexadecimal
    {u"$1F", 31, 31},
    {u"$1f", 31, 31},
    {u"-$10", -16, -16},
    {u"+$aBc", 0xABC, 0xABC},
    {u"$G", 0, 0},
    {u"$", 0, 0},
    {u"$ 1", 0, 0},
    {u"$-1", 0, 0},
    {u"$1g2", 1, 1},
    {u"$\uFF21", 0, 0},  // full-width A
    {u"$FFFFFFFF", -1, 4294967295},
    {u"$123456789", 0x23456789, 0x123456789},
    {u"$FFFFFFFFFFFFFFFF", -1, -1},
    {u"$10000000000000000", 0, 0},
    // binary
    {u"%101", 5, 5},
    {u"%2", 0, 0},
    {u"%", 0, 0},
    {u"%1012", 5, 5},
    {u"-%1", -1, -1},
    {u"%1" + std::u16string(31, u'0'), kMin32, 2147483648},
    {u"%1" + std::u16string(63, u'0'), 0, kMin64},
    {u"%1" + std::u16string(64, u'0'), 0, 0},
    // wrap-around at the width
    {u"2147483647", 2147483647, 2147483647},
    {u"2147483648", kMin32, 2147483648},
    {u"-2147483648", kMin32, -2147483648LL},
    {u"-2147483649", 2147483647, -2147483649LL},
    {u"4294967295", -1, 4294967295},
    {u"4294967296", 0, 4294967296},
    {u"4294967301", 5, 4294967301},
    {u"9223372036854775807", -1, kMax64},
    {u"9223372036854775808", 0, kMin64},
    {u"-9223372036854775808", 0, kMin64},
    {u"18446744073709551615", -1, -1},
    {u"18446744073709551616", 0, 0},
    {u"-18446744073709551617", -1, -1},
};

TEST(TextToInteger, TableOfCasesInBothWidths) {
  for (const auto& c : kConversions) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(TextToInt(c.text), c.as32);
    EXPECT_EQ(TextToLong(c.text), c.as64);
  }
}

TEST(TextToInteger, VeryLongDigitRunsWrapWithoutFault) {
  // 10^400 is divisible by 2^64, so it wraps to exactly 0 in both widths.
  const std::u16string big = u"1" + std::u16string(400, u'0');
  EXPECT_EQ(TextToInt(big), 0);
  EXPECT_EQ(TextToLong(big), 0);
  EXPECT_EQ(TextToLong(u"-" + big + u"1"), -1);
  EXPECT_EQ(TextToInt(std::u16string(100000, u' ') + u"42"), 42);
}

TEST(DecimalText, PlainDecimalFormAndRoundTrip) {
  const std::pair<int64_t, const char16_t*> cases[] = {
      {0, u"0"},
      {7, u"7"},
      {-7, u"-7"},
      {4294967301, u"4294967301"},
      {kMax64, u"9223372036854775807"},
      {kMin64, u"-9223372036854775808"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(DecimalText(value), text);
    EXPECT_EQ(TextToLong(DecimalText(value)), value);
  }
}

TEST(Utf8, ConvertsBothWays) {
  EXPECT_EQ(FromUtf8("Stats saved succesfully!"), u"Stats saved succesfully!");
  EXPECT_EQ(FromUtf8("\xC3\xA9\xE2\x82\xAC"), u"\u00E9\u20AC");
  EXPECT_EQ(ToUtf8(u"\u00E9\u20AC"), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(FromUtf8(""), u"");
  EXPECT_EQ(ToUtf8(FromUtf8("#76561198000000000")), "#76561198000000000");
}

}  // namespace
