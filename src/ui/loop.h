#pragma once
// The event loop and what follows it.
#include "platform/gui.h"

// Handles one event; false when it was the main window's close request, which ends the loop.
bool DispatchEvent(const TEvent& event);
// Waits for events and dispatches them until the main window is closed.
void RunEventLoop();
// Offers to save unsaved changes once the loop has ended; true when the program ends, false
// when the exit save failed and the loop has to go on.
bool ConfirmExit();
