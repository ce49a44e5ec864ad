#pragma once
// Gadgets, the event queue, the key filter hook and the system driver. The rest of the
// program reaches the window system only through these calls.
#include <cstdint>

#include "platform/text.h"

struct TGadget;  // made by CreateGadget, owned by the platform until the process ends

// Gadget classes, with the toolkit's numbers.
enum class GadgetClass : int {
  Window = 1,
  Button = 2,
  TextField = 4,
  ComboBox = 6,
  Label = 12,
};

// Styles. Windows: title bar with a close box only, fixed size; HIDDEN creates it hidden.
// Buttons: CHECKBOX or PUSH. Labels, combo boxes and text fields take 0.
inline constexpr int WINDOW_TITLEBAR = 1;
inline constexpr int WINDOW_HIDDEN = 64;
inline constexpr int BUTTON_CHECKBOX = 2;
inline constexpr int BUTTON_PUSH = 8;

// Event kinds: the values of TEvent::id.
inline constexpr int32_t EVENT_KEYDOWN = 0x201;
inline constexpr int32_t EVENT_KEYCHAR = 0x203;
inline constexpr int32_t EVENT_GADGETACTION = 0x2001;
inline constexpr int32_t EVENT_WINDOWCLOSE = 0x4003;

struct TEvent {
  int32_t id = 0;
  TGadget* source = nullptr;
  int32_t data = 0;
  int32_t mods = 0;
  int32_t x = 0;
  int32_t y = 0;
  void* extra = nullptr;
};

// Sees each key of a text field before the field does; 0 swallows the key.
using TEventFilter = int (*)(const TEvent& event, void* context);

// Start-up: creates the application object. Call once, before anything else here.
void InitGui(int& argc, char** argv);
// Makes the folder that holds the executable the current directory.
bool EnterExecutableFolder();

// The process-wide title: the main window's title and every message box's caption.
void SetAppTitle(const std::u16string& title);
std::u16string AppTitle();

// Windows are placed and sized by their outer frame in screen coordinates; other gadgets
// by their outer size in the client area of their window. A window created with a window
// as its group is owned by it: a dialog frame, kept in front of its owner.
TGadget* CreateGadget(GadgetClass cls, const std::u16string& text, int x, int y, int width,
                      int height, TGadget* group, int style);
void SetAlpha(TGadget* window, float alpha);

void SetEnabled(TGadget* gadget, bool enabled);  // a disabled gadget raises no events
bool IsEnabled(TGadget* gadget);
void SetShow(TGadget* gadget, bool show);
bool IsShown(TGadget* gadget);
void SetText(TGadget* gadget, const std::u16string& text);
std::u16string GetText(TGadget* gadget);

// Check box state: 1 checked, 0 clear, -1 indeterminate. Setting it raises no event.
void SetButtonState(TGadget* button, int state);
int ButtonState(TGadget* button);

// Combo box items. icon -1 is no icon (no other icons are kept); flags 0 leave the choice
// as it is, flags 1 choose the item; extra is not kept. Nothing here raises an event or
// makes a choice by itself: after a clear nothing is chosen, and removing the chosen item
// leaves nothing chosen. The operator's choice of a different item (mouse or keyboard)
// raises GADGETACTION with its position; choosing the chosen item again raises nothing.
void ClearGadgetItems(TGadget* combo);
void AddGadgetItem(TGadget* combo, const std::u16string& text, int flags, int icon,
                   const std::u16string& tip, void* extra);
// A refill made beside the items shown, so that one that runs out of memory changes nothing.
// BeginGadgetRefill makes room for count items whose texts and tips are chars characters in
// all, AddRefillItem appends an item to the refill; both throw std::bad_alloc when the memory
// is not there (or the texts and tips would pass 2^32 - 1 characters). EndGadgetRefill puts
// the refill in place of every item at once, swapping it in without a throw, and leaves
// nothing chosen, as after a clear. Until then the box shows what it showed; DropGadgetRefill
// (or the next Begin) throws a refill away.
void BeginGadgetRefill(TGadget* combo, int count, size_t chars);
void AddRefillItem(TGadget* combo, const std::u16string& text, const std::u16string& tip);
void EndGadgetRefill(TGadget* combo);
void DropGadgetRefill(TGadget* combo);
void ModifyGadgetItem(TGadget* combo, int index, const std::u16string& text, int flags, int icon,
                      const std::u16string& tip, void* extra);
void RemoveGadgetItem(TGadget* combo, int index);
int CountGadgetItems(TGadget* combo);
int SelectedGadgetItem(TGadget* combo);  // -1 when nothing is chosen
std::u16string GadgetItemText(TGadget* combo, int index);
std::u16string GadgetItemTip(TGadget* combo, int index);

// Installs a key filter on a text field: KEYDOWN with the key's virtual-key code and
// KEYCHAR with the UTF-16 character it types (if any), each shown to the filter before the
// field acts on it. A swallowed key-down loses the key's own action (caret keys, Delete,
// shortcuts); a character let through still acts as typed. Tab, Alt keys, the context
// menu and SetText bypass the filter. Text fields never hold a line break: of what is set
// or pasted, only the part before the first CR or LF is kept.
void SetFilter(TGadget* field, TEventFilter filter, void* context);

// Blocks in the window system's event processing until an event is queued, then takes
// the oldest. No polling, no timer.
TEvent WaitEvent();
// Processes pending window messages without blocking; false when the queue is empty.
bool PollEvent(TEvent& event);

// System driver.
int DesktopWidth();
int DesktopHeight();
// Modal boxes owned by the active window, captioned with the application title;
// serious picks the warning icon over the information icon.
void Notify(const std::u16string& text, bool serious);
int Proceed(const std::u16string& text, bool serious);  // Yes 1, No 0, anything else -1
