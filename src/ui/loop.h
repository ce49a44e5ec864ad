#pragma once
// The program's start-up, its event loop and what follows it.
#include "platform/gui.h"

// Handles one event; false when it was the main window's close request, which ends the loop.
bool DispatchEvent(const TEvent& event);
// Waits for events and dispatches them until the main window is closed.
void RunEventLoop();
// Offers to save unsaved changes once the loop has ended; true when the program ends, false
// when the exit save failed and the loop has to go on.
bool ConfirmExit();
// Start-up, once the platform is up: the executable's folder made current, no list, nothing
// unsaved, the application title and both windows.
void StartProgram();
// The event loop and the exit question, until the program may end.
void RunProgram();
