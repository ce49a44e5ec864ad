#pragma once
// What a key stroke means to a key filter, as pure functions of Qt's key, modifiers and
// text: the desktop virtual-key code, the modifier bits and the characters the key types.
#include <QString>
#include <Qt>
#include <cstdint>

// Bits of TEvent::mods.
inline constexpr int32_t MOD_SHIFT = 1;
inline constexpr int32_t MOD_CONTROL = 2;
inline constexpr int32_t MOD_ALT = 4;
inline constexpr int32_t MOD_META = 8;

int32_t KeyMods(Qt::KeyboardModifiers mods);
// The key's desktop virtual-key code; keys without one get a code above 0xFFFF.
int32_t KeyCode(int key, Qt::KeyboardModifiers mods);
// The UTF-16 units a key types: Backspace 8, Ctrl with a letter its control character,
// Return 13, Escape 27, printable text as itself; editing and navigation keys none.
QString KeyChars(int key, Qt::KeyboardModifiers mods, const QString& text);
// Tab and Backtab move the focus; a filter never sees them.
bool IsFocusKey(int key);
// Keys pressed with Alt (not AltGr, which comes with Ctrl) are menu keys, not typing.
bool IsMenuKey(Qt::KeyboardModifiers mods);
