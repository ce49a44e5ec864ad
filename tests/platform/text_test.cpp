#include "platform/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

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

// A test's name from its text: runs of letters and digits as they are, every other character
// by its name or its code, a long run of one character by its count; joined by underscores.
std::string NameOf(std::u16string_view text) {
  if (text.empty()) return "empty";
  static const std::pair<char16_t, const char*> kNames[] = {
      {u' ', "Sp"},  {u'+', "Plus"}, {u'-', "Minus"}, {u'$', "Dollar"},
      {u'%', "Pct"}, {u'\t', "Tab"}, {u'\n', "LF"},   {u'\v', "VT"},
      {u'\f', "FF"}, {u'\r', "CR"},  {u'\b', "BS"},   {u'\0', "NUL"},
  };
  std::string name;
  bool inWord = false;
  for (size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    size_t run = 1;
    while (i + run < text.size() && text[i + run] == c) ++run;
    if (run < 4) run = 1;
    const bool alnum = c < 0x80 && std::isalnum(static_cast<int>(c)) != 0;
    if (!name.empty() && !(alnum && inWord && run == 1)) name += '_';
    inWord = alnum && run == 1;
    if (alnum) {
      name.push_back(static_cast<char>(c));
    } else if (const auto* known = std::find_if(std::begin(kNames), std::end(kNames),
                                                [c](const auto& n) { return n.first == c; });
               known != std::end(kNames)) {
      name += known->second;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "u%04X", static_cast<unsigned>(c));
      name += code;
    }
    if (run > 1) {
      // Appended piece by piece: "_" + std::string trips GCC 12's -Wrestrict at -O3.
      name += '_';
      name += std::to_string(run);
      name += "times";
    }
    i += run;
  }
  return name;
}

void PrintTo(const ConversionCase& c, std::ostream* os) {
  *os << testing::PrintToString(ToUtf8(c.text));
}

class TextToIntegerTable : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(TextToIntegerTable, InBothWidths) {
  const ConversionCase& c = GetParam();
  EXPECT_EQ(TextToInt(c.text), c.as32);
  EXPECT_EQ(TextToLong(c.text), c.as64);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextToIntegerTable, ::testing::ValuesIn(kConversions),
                         [](const auto& p) { return NameOf(p.param.text); });

TEST(TextToInteger, VeryLongDigitRunsWrapWithoutFault) {
  // 10^400 is divisible by 2^64, so it wraps to exactly 0 in both widths.
  std::u16string big(401, u'0');
  big[0] = u'1';
  EXPECT_EQ(TextToInt(big), 0);
  EXPECT_EQ(TextToLong(big), 0);
  EXPECT_EQ(TextToLong(u"-" + big + u"1"), -1);
  EXPECT_EQ(TextToInt(std::u16string(100000, u' ') + u"42"), 42);
}

struct DecimalCase {
  int64_t value;
  const char16_t* text;
};
void PrintTo(const DecimalCase& c, std::ostream* os) {
  *os << c.value;
}

class DecimalTextTable : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalTextTable, PlainDecimalFormAndRoundTrip) {
  const auto& [value, text] = GetParam();
  EXPECT_EQ(DecimalText(value), text);
  EXPECT_EQ(TextToLong(DecimalText(value)), value);
  EXPECT_EQ(DecimalLength(value), std::u16string_view(text).size());
  std::u16string out = u"#";
  AppendDecimal(out, value);
  std::u16string expected = u"#";
  expected += text;
  EXPECT_EQ(out, expected);
}

// The length is counted apart from the text: it must agree at every change of digit count.
TEST(DecimalLength, AgreesWithTheTextAroundEveryPowerOfTen) {
  for (int64_t power = 1;; power *= 10) {
    for (int64_t value : {power - 1, power, power + 1}) {
      EXPECT_EQ(DecimalLength(value), DecimalText(value).size()) << value;
      EXPECT_EQ(DecimalLength(-value), DecimalText(-value).size()) << -value;
    }
    if (power > kMax64 / 10) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecimalTextTable,
                         ::testing::Values(DecimalCase{0, u"0"}, DecimalCase{7, u"7"},
                                           DecimalCase{-7, u"-7"},
                                           DecimalCase{4294967301, u"4294967301"},
                                           DecimalCase{kMax64, u"9223372036854775807"},
                                           DecimalCase{kMin64, u"-9223372036854775808"}),
                         [](const auto& p) { return NameOf(p.param.text); });

TEST(Utf8, ConvertsBothWays) {
  EXPECT_EQ(FromUtf8("Stats saved succesfully!"), u"Stats saved succesfully!");
  EXPECT_EQ(FromUtf8("\xC3\xA9\xE2\x82\xAC"), u"\u00E9\u20AC");
  EXPECT_EQ(ToUtf8(u"\u00E9\u20AC"), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(FromUtf8(""), u"");
  EXPECT_EQ(ToUtf8(FromUtf8("#76561198000000000")), "#76561198000000000");
}

}  // namespace
