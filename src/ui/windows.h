#pragma once
// The main window and the Create Entry window, built once at start.
#include "platform/gui.h"

// Positions in field order, the order of the record's fields.
inline constexpr int F_NAME = 0;
inline constexpr int F_USERTYPE = 1;
inline constexpr int F_KVRN = 2;
inline constexpr int F_SCORE = 3;
inline constexpr int F_KILLS = 4;
inline constexpr int F_DEATHS = 5;
inline constexpr int F_ASSISTS = 6;
inline constexpr int F_MVPS = 7;
inline constexpr int F_TIME = 8;
inline constexpr int F_COUNT = 9;

// The process-wide title: the main window's and every message box's caption.
inline constexpr char16_t kAppTitle[] = u"Velmara by Quenwick v2";

extern TGadget* mainWindow;
extern TGadget* loadButton;
extern TGadget* saveButton;
extern TGadget* createButton;
extern TGadget* removeButton;
extern TGadget* preSteamCheckbox;  // checked chooses the older layout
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
