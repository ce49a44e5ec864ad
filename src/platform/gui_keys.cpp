/*
 * Turns a Qt key stroke into the editor's terms without any shared state. KeyCode checks keypad
 * keys first when the keypad modifier is set, then digits and letters, function keys and the key
 * table, and falls back to a code above 0xFFFF. KeyChars picks the characters a stroke types.
 */
#include "platform/gui_keys.h"

namespace {

struct KeyCodeOf {
  int key;
  int32_t code;
};

// Desktop virtual-key codes of the keys that have no letter or digit of their own.
constexpr KeyCodeOf kKeyCodes[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},          {Qt::Key_Backtab, 0x09},
    {Qt::Key_Return, 0x0D},    {Qt::Key_Enter, 0x0D},        {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},   {Qt::Key_Alt, 0x12},          {Qt::Key_Pause, 0x13},
    {Qt::Key_CapsLock, 0x14},  {Qt::Key_Escape, 0x1B},       {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22},     {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},         {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},     {Qt::Key_Down, 0x28},         {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},    {Qt::Key_Semicolon, 0xBA},    {Qt::Key_Equal, 0xBB},
    {Qt::Key_Comma, 0xBC},     {Qt::Key_Minus, 0xBD},        {Qt::Key_Period, 0xBE},
    {Qt::Key_Slash, 0xBF},     {Qt::Key_QuoteLeft, 0xC0},    {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC}, {Qt::Key_BracketRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
};

// These are used only with the keypad modifier. Minus, Period and Slash also appear in kKeyCodes,
// so this lookup must come first to yield the keypad code.
constexpr KeyCodeOf kKeypadCodes[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},  {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},   {Qt::Key_Slash, 0x6F},
};

}  // namespace

int32_t KeyMods(Qt::KeyboardModifiers mods) {
  int32_t r = 0;
  if (mods & Qt::ShiftModifier) r |= MOD_SHIFT;
  if (mods & Qt::ControlModifier) r |= MOD_CONTROL;
  if (mods & Qt::AltModifier) r |= MOD_ALT;
  if (mods & Qt::MetaModifier) r |= MOD_META;
  return r;
}

int32_t KeyCode(int key, Qt::KeyboardModifiers mods) {
  if (mods & Qt::KeypadModifier) {
    // Keypad digits run on from 0x60: keypad 5 gives 0x60 + 5 = 0x65.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60 + (key - Qt::Key_0);
    for (const KeyCodeOf& k : kKeypadCodes) {
      if (k.key == key) return k.code;
    }
  }
  // Qt's values for 0-9 and A-Z pass through unchanged, and a keypad key not matched above ends up
  // here too.
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  for (const KeyCodeOf& k : kKeyCodes) {
    if (k.key == key) return k.code;
  }
  // Adding 0x10000 to the low 24 bits keeps any unlisted key above 0xFFFF, apart from every table
  // code.
  return 0x10000 + (key & 0xFFFFFF);
}

QString KeyChars(int key, Qt::KeyboardModifiers mods, const QString& text) {
  // Backspace is tested before Control, so Ctrl+Backspace still types 8.
  if (key == Qt::Key_Backspace) return QString(QChar(8));
  if (mods & Qt::ControlModifier) {
    // Ctrl+C gives Key_C - Key_A + 1 = 3.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar(key - Qt::Key_A + 1));
    return {};
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return QString(QChar(13));
  if (key == Qt::Key_Escape) return QString(QChar(27));
  // Text holding any control character or DEL is dropped whole.
  for (QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return {};
  }
  return text;
}

bool IsFocusKey(int key) {
  return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

bool IsMenuKey(Qt::KeyboardModifiers mods) {
  return (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier);
}
