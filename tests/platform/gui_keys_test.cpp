// What a key stroke means to a key filter: virtual-key code, modifier bits and typed
// characters, straight from Qt's key, modifiers and text (no widgets involved).
#include "platform/gui_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the key table: Qt's view of a stroke first, then the three results the key functions
// must derive from it.
struct KeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers mods;
  const char16_t* text;  // what the keyboard reports the key types
  int32_t code;          // the desktop's virtual-key code
  std::u16string chars;  // the units shown to the filter as KEYCHAR
  // Modifier bits expected from KeyMods, added up: Shift 1, Control 2, Alt 4, Meta 8, so Control
  // with Shift gives 3; the keypad flag adds nothing.
  int32_t modBits;
};

// Keypad keys expect codes apart from the main row's, as minus gives 0xBD on the main row and 0x6D
// on the keypad. The last three rows expect 0x10000 plus the Qt key, masked to 24 bits for
// Key_unknown.
const KeyCase kKeys[] = {
    {"letter", Qt::Key_A, {}, u"a", 0x41, u"a", 0},
    {"shifted_letter", Qt::Key_Q, Qt::ShiftModifier, u"Q", 0x51, u"Q", 1},
    {"digit", Qt::Key_7, {}, u"7", 0x37, u"7", 0},
    {"keypad_digit", Qt::Key_3, Qt::KeypadModifier, u"3", 0x63, u"3", 0},
    {"keypad_zero", Qt::Key_0, Qt::KeypadModifier, u"0", 0x60, u"0", 0},
    {"keypad_minus", Qt::Key_Minus, Qt::KeypadModifier, u"-", 0x6D, u"-", 0},
    {"keypad_period", Qt::Key_Period, Qt::KeypadModifier, u".", 0x6E, u".", 0},
    {"keypad_asterisk", Qt::Key_Asterisk, Qt::KeypadModifier, u"*", 0x6A, u"*", 0},
    {"keypad_plus", Qt::Key_Plus, Qt::KeypadModifier, u"+", 0x6B, u"+", 0},
    {"keypad_slash", Qt::Key_Slash, Qt::KeypadModifier, u"/", 0x6F, u"/", 0},
    {"minus", Qt::Key_Minus, {}, u"-", 0xBD, u"-", 0},
    {"period", Qt::Key_Period, {}, u".", 0xBE, u".", 0},
    {"comma", Qt::Key_Comma, {}, u",", 0xBC, u",", 0},
    {"apostrophe", Qt::Key_Apostrophe, {}, u"'", 0xDE, u"'", 0},
    {"space", Qt::Key_Space, {}, u" ", 0x20, u" ", 0},
    {"f1", Qt::Key_F1, {}, u"", 0x70, u"", 0},
    {"f12", Qt::Key_F12, {}, u"", 0x7B, u"", 0},
    {"backspace", Qt::Key_Backspace, {}, u"\b", 0x08, u"\b", 0},
    {"ctrl_backspace", Qt::Key_Backspace, Qt::ControlModifier, u"", 0x08, u"\b", 2},
    {"return", Qt::Key_Return, {}, u"\r", 0x0D, u"\r", 0},
    {"enter", Qt::Key_Enter, Qt::KeypadModifier, u"\r", 0x0D, u"\r", 0},
    {"escape", Qt::Key_Escape, {}, u"\x1b", 0x1B, u"\x1b", 0},
    {"tab", Qt::Key_Tab, {}, u"\t", 0x09, u"", 0},
    {"delete", Qt::Key_Delete, {}, u"\x7f", 0x2E, u"", 0},
    {"insert", Qt::Key_Insert, {}, u"", 0x2D, u"", 0},
    {"home", Qt::Key_Home, {}, u"", 0x24, u"", 0},
    {"page_down", Qt::Key_PageDown, {}, u"", 0x22, u"", 0},
    {"left", Qt::Key_Left, {}, u"", 0x25, u"", 0},
    {"shift", Qt::Key_Shift, Qt::ShiftModifier, u"", 0x10, u"", 1},
    {"control", Qt::Key_Control, Qt::ControlModifier, u"", 0x11, u"", 2},
    {"ctrl_a", Qt::Key_A, Qt::ControlModifier, u"\x01", 0x41, u"\x01", 2},
    {"ctrl_z", Qt::Key_Z, Qt::ControlModifier, u"\x1a", 0x5A, u"\x1a", 2},
    {"ctrl_shift_v", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, u"\x16", 0x56, u"\x16", 3},
    {"ctrl_digit", Qt::Key_5, Qt::ControlModifier, u"5", 0x35, u"", 2},
    {"ctrl_return", Qt::Key_Return, Qt::ControlModifier, u"\r", 0x0D, u"", 2},
    {"alt_letter", Qt::Key_F, Qt::AltModifier, u"f", 0x46, u"f", 4},
    {"meta_letter", Qt::Key_M, Qt::MetaModifier, u"m", 0x4D, u"m", 8},
    {"accented_letter", Qt::Key_Eacute, {}, u"\u00e9", 0x10000 + Qt::Key_Eacute, u"\u00e9", 0},
    {"two_units",
     Qt::Key_unknown,
     {},
     u"\U0001F600",
     0x10000 + (Qt::Key_unknown & 0xFFFFFF),
     u"\U0001F600",
     0},
    {"text_with_control_unit",
     Qt::Key_unknown,
     {},
     u"a\x01",
     0x10000 + (Qt::Key_unknown & 0xFFFFFF),
     u"",
     0},
};

// Row names become the test names, so each must be unique and made only of letters, digits and
// underscores, as gtest requires.
std::string CaseName(const testing::TestParamInfo<KeyCase>& param) {
  return param.param.name;
}

class KeyTableTest : public testing::TestWithParam<KeyCase> {};

// The characters shown to the filter differ from the typed text in places: Tab, Delete, Control
// with a digit or Return, and text with a control unit after other text give none, while Control
// with Backspace gives a backspace though nothing was typed.
TEST_P(KeyTableTest, CodeCharactersAndModifiers) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(KeyCode(c.key, c.mods), c.code);
  // The text goes in as UTF-16 and is compared unit by unit, so the emoji row checks that both
  // units of a surrogate pair pass together.
  EXPECT_EQ(KeyChars(c.key, c.mods, QString::fromUtf16(c.text)).toStdU16String(), c.chars);
  EXPECT_EQ(KeyMods(c.mods), c.modBits);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTableTest, testing::ValuesIn(kKeys), CaseName);

TEST(KeyRoles, TabAndBacktabMoveTheFocusOnly) {
  EXPECT_TRUE(IsFocusKey(Qt::Key_Tab));
  EXPECT_TRUE(IsFocusKey(Qt::Key_Backtab));
  EXPECT_FALSE(IsFocusKey(Qt::Key_Return));
  EXPECT_FALSE(IsFocusKey(Qt::Key_Space));
}

TEST(KeyRoles, AltAloneMakesAMenuKeyButAltGrDoesNot) {
  // The modifiers alone decide a menu key: Shift beside Alt does not matter, while Control beside
  // it reads as AltGr and cancels it.
  EXPECT_TRUE(IsMenuKey(Qt::AltModifier));
  EXPECT_TRUE(IsMenuKey(Qt::AltModifier | Qt::ShiftModifier));
  EXPECT_FALSE(IsMenuKey(Qt::AltModifier | Qt::ControlModifier));  // AltGr
  EXPECT_FALSE(IsMenuKey(Qt::ControlModifier));
  EXPECT_FALSE(IsMenuKey({}));
}

}  // namespace
