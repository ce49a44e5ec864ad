#pragma once
// The main window and the Create Entry window, built once at start.
#include "platform/gui.h"

// Positions in field order, the order of the record's fields.
enum : int {
  F_NAME,
  F_USERTYPE,
  F_KVRN,
  F_SCORE,
  F_KILLS,
  F_DEATHS,
  F_ASSISTS,
  F_MVPS,
  F_TIME,
  F_COUNT
};

extern TGadget* mainWindow;
extern TGadget* loadButton;
extern TGadget* saveButton;
extern TGadget* createButton;
extern TGadget* removeButton;
extern TGadget* steamCheckbox;  // "pre-Steam version": checked chooses the older layout
extern TGadget* entrySelector;
extern TGadget* createWindow;
extern TGadget* addButton;
extern TGadget* entryFields[F_COUNT];
extern TGadget* createFields[F_COUNT];

// Screen position of a window's outer frame, centred on the desktop in whole pixels.
struct WindowPos {
  int x;
  int y;
  bool operator==(const WindowPos&) const = default;
};
WindowPos MainWindowPos(int desktopWidth, int desktopHeight);
WindowPos CreateWindowPos(int desktopWidth, int desktopHeight);

// Needs the application title set first: the main window takes it as its title.
void BuildWindows();
