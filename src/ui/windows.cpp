/*
 * Builds the editor's two windows once and stores the gadgets it needs later in the globals that
 * the actions and the event loop read. The main window's buttons, check box and selector come from
 * one table. The labels and text fields of both windows come from a per-field table indexed by the
 * field positions. Creation order is Tab order, so all labels are made before all text fields. The
 * buttons that need a loaded list start disabled, and every field but the name gets the numeric
 * key filter.
 */
#include "ui/windows.h"

#include "ui/filter.h"

TGadget* mainWindow = nullptr;
TGadget* loadButton = nullptr;
TGadget* saveButton = nullptr;
TGadget* createButton = nullptr;
TGadget* removeButton = nullptr;
TGadget* preSteamCheckbox = nullptr;
TGadget* entrySelector = nullptr;
TGadget* createWindow = nullptr;
TGadget* addButton = nullptr;
// One slot per field position, filled by BuildWindows and null until then.
TGadget* entryFields[F_COUNT] = {};
TGadget* createFields[F_COUNT] = {};

namespace {

// Every position in the main window hangs off one of these two origins.
constexpr int kButtonX = 10, kButtonY = 5;
// Field k's label sits at 150 + 50k and its text field 20 below it: the last field, F_TIME = 8,
// has its label at 550 and its field at 570, ending at 595 inside the 630-high window.
constexpr int kColumnX = 10, kColumnY = 150;

// One main-window gadget: its class, caption, box and style, and where its handle goes.
struct GadgetRow {
  TGadget** ref;  // nullptr: nothing keeps the gadget
  GadgetClass cls;
  const char16_t* text;
  int x, y, width, height, style;
};

// The main window's gadgets above the field column, in creation (and so Tab) order.
const GadgetRow kMainRows[] = {
    {&loadButton, GadgetClass::Button, u"Load Stats", kButtonX, kButtonY, 100, 25, BUTTON_PUSH},
    {&saveButton, GadgetClass::Button, u"Save Stats", kButtonX, kButtonY + 30, 100, 25,
     BUTTON_PUSH},
    {&createButton, GadgetClass::Button, u"Create Entry", kButtonX + 110, kButtonY, 100, 25,
     BUTTON_PUSH},
    {&removeButton, GadgetClass::Button, u"Remove Entry", kButtonX + 110, kButtonY + 30, 100, 25,
     BUTTON_PUSH},
    {&preSteamCheckbox, GadgetClass::Button, u"pre-Steam version", kButtonX, kButtonY + 60, 150, 15,
     BUTTON_CHECKBOX},
    {nullptr, GadgetClass::Label, u"Select entry:", kColumnX, kColumnY - 60, 100, 20, 0},
    {&entrySelector, GadgetClass::ComboBox, u"", kColumnX, kColumnY - 40, 205, 25, 0},
};

// One field's captions and text-field widths, for the main window and for the Create Entry window.
struct FieldRow {
  const char16_t* mainLabel;
  const char16_t* createLabel;
  int entryWidth;
  int createWidth;
};

// In field order. The user-type captions really do differ in case between the windows.
const FieldRow kFieldRows[F_COUNT] = {
    {u"Player Name", u"Player Name", 205, 170},
    {u"User type", u"User Type", 40, 40},
    {u"KVRN ID/Steam64 ID", u"KVRN ID/Steam64 ID", 170, 170},
    {u"Score", u"Score", 120, 120},
    {u"Kills", u"Kills", 120, 120},
    {u"Deaths", u"Deaths", 120, 120},
    {u"Assists", u"Assists", 120, 120},
    {u"MVPs", u"MVPs", 120, 120},
    {u"Server time", u"Server time", 120, 120},
};

// The id caption is the longest, so its label is wider in both windows.
int LabelWidth(int field) {
  return field == F_KVRN ? 150 : 100;
}

}  // namespace

// For a 1920 by 1080 desktop this gives (810, 340).
WindowPos MainWindowPos(int desktopWidth, int desktopHeight) {
  return {desktopWidth / 2 - 150, desktopHeight / 2 - 200};
}

// For a 1920 by 1080 desktop this gives (835, 365).
WindowPos CreateWindowPos(int desktopWidth, int desktopHeight) {
  return {desktopWidth / 2 - 125, desktopHeight / 2 - 175};
}

void BuildWindows() {
  int dh = DesktopHeight();
  int dw = DesktopWidth();
  const WindowPos mainPos = MainWindowPos(dw, dh);
  mainWindow = CreateGadget(GadgetClass::Window, AppTitle(), mainPos.x, mainPos.y, 235, 630,
                            nullptr, WINDOW_TITLEBAR);
  for (const GadgetRow& row : kMainRows) {
    TGadget* gadget =
        CreateGadget(row.cls, row.text, row.x, row.y, row.width, row.height, mainWindow, row.style);
    // A row with a null ref, like the "Select entry:" caption, is created but kept by no variable.
    if (row.ref) *row.ref = gadget;
  }

  dh = DesktopHeight();
  dw = DesktopWidth();
  const WindowPos createPos = CreateWindowPos(dw, dh);
  // The Create Entry window is owned by the main window and starts hidden; the create button shows
  // it.
  createWindow = CreateGadget(GadgetClass::Window, u"Create Entry", createPos.x, createPos.y, 200,
                              475, mainWindow, WINDOW_TITLEBAR | WINDOW_HIDDEN);
  addButton =
      CreateGadget(GadgetClass::Button, u"Add Entry", 10, 420, 100, 25, createWindow, BUTTON_PUSH);
  SetAlpha(createWindow, 0.9f);

  // These need loaded data; loading enables them.
  SetEnabled(addButton, false);
  SetEnabled(createButton, false);
  SetEnabled(saveButton, false);
  SetEnabled(removeButton, false);

  // Labels take no focus, so creating them all first leaves the fields next in Tab order.
  for (int k = 0; k < F_COUNT; ++k) {
    // Main-window rows are 50 apart.
    CreateGadget(GadgetClass::Label, kFieldRows[k].mainLabel, kColumnX, kColumnY + 50 * k,
                 LabelWidth(k), 20, mainWindow, 0);
  }
  for (int k = 0; k < F_COUNT; ++k) {
    CreateGadget(GadgetClass::Label, kFieldRows[k].createLabel, 10, 10 + 45 * k, LabelWidth(k), 20,
                 createWindow, 0);
  }
  for (int k = 0; k < F_COUNT; ++k) {
    // Each text field sits 20 below its label: the id field (k = 2) is at y 270.
    entryFields[k] = CreateGadget(GadgetClass::TextField, u"", kColumnX, kColumnY + 20 + 50 * k,
                                  kFieldRows[k].entryWidth, 25, mainWindow, 0);
  }
  for (int k = 0; k < F_COUNT; ++k) {
    // Create-window rows are 45 apart: the last field is at 390 and ends at 415, just above Add
    // Entry at 420.
    createFields[k] = CreateGadget(GadgetClass::TextField, u"", 10, 30 + 45 * k,
                                   kFieldRows[k].createWidth, 25, createWindow, 0);
  }

  // Names take any key; every other field takes digits and backspace only.
  for (int k = F_USERTYPE; k < F_COUNT; ++k) SetFilter(entryFields[k], NumericFilter, nullptr);
  // F_USERTYPE is 1, so both loops start just past the name field.
  for (int k = F_USERTYPE; k < F_COUNT; ++k) SetFilter(createFields[k], NumericFilter, nullptr);
}
