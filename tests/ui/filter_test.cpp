/*
 * Checks NumericFilter against a table of events, each test named after its case's label, plus one
 * test with every other event field filled in. By the table's numbers, a key character that is an
 * ASCII digit d gives d+1 and backspace (8) gives 1. Every other character, and every event of
 * another kind, gives 0.
 */
#include "ui/filter.h"

#include <gtest/gtest.h>

#include "cases.h"

namespace {

using cases::PrintTo;

struct FilterCase {
  const char* label;
  int32_t id;
  int32_t data;
  // For example "digit 5" expects 6 and "digit 0" expects 1, the same as backspace.
  int expected;
};

// Only ASCII '0' to '9' count as digits here: the full-width and Arabic-Indic zeros give 0.
const FilterCase kFilterCases[] = {
    {"digit 0", EVENT_KEYCHAR, u'0', 1},
    {"digit 5", EVENT_KEYCHAR, u'5', 6},
    {"digit 9", EVENT_KEYCHAR, u'9', 10},
    {"backspace character", EVENT_KEYCHAR, 8, 1},
    {"letter a", EVENT_KEYCHAR, u'a', 0},
    {"minus sign", EVENT_KEYCHAR, u'-', 0},
    {"plus sign", EVENT_KEYCHAR, u'+', 0},
    {"blank", EVENT_KEYCHAR, u' ', 0},
    {"full-width zero", EVENT_KEYCHAR, 0xFF10, 0},
    {"Arabic-Indic zero", EVENT_KEYCHAR, 0x0660, 0},
    {"NUL", EVENT_KEYCHAR, 0, 0},
    {"Ctrl+V control character", EVENT_KEYCHAR, 0x16, 0},
    {"tab character", EVENT_KEYCHAR, 9, 0},
    // Only the low 16 bits are the character.
    {"digit 3 above 16 bits", EVENT_KEYCHAR, 0x10000 + u'3', 4},
    {"key-down of backspace", EVENT_KEYDOWN, 8, 0},
    {"key-down of the 0 key", EVENT_KEYDOWN, 0x30, 0},
    {"key-down of Delete", EVENT_KEYDOWN, 0x2E, 0},
    {"gadget action with a digit", EVENT_GADGETACTION, u'1', 0},
    {"window close with backspace", EVENT_WINDOWCLOSE, 8, 0},
    {"id 0", 0, u'7', 0},
};

class NumericFilterCases : public testing::TestWithParam<FilterCase> {};

TEST_P(NumericFilterCases, PassesDigitsAndBackspaceOnly) {
  const FilterCase& c = GetParam();
  TEvent event;
  event.id = c.id;
  event.data = c.data;
  EXPECT_EQ(NumericFilter(event, nullptr), c.expected);
}

INSTANTIATE_TEST_SUITE_P(NumericFilter, NumericFilterCases, testing::ValuesIn(kFilterCases),
                         cases::ByLabel());

// Arbitrary mods, position, extra pointer and context must not move the result from the 5 that '4'
// alone gives.
TEST(NumericFilter, IgnoresEverythingButIdAndData) {
  TEvent event;
  event.id = EVENT_KEYCHAR;
  event.data = u'4';
  event.mods = 0xFF;
  event.x = 12;
  event.y = -3;
  int context = 0;
  event.extra = &context;
  EXPECT_EQ(NumericFilter(event, &context), 5);
}

}  // namespace
