#pragma once
#include "platform/gui.h"

// Lets only the digits and backspace through: the position in "0123456789", 1 for
// backspace, 0 for everything else, every key-down included.
int NumericFilter(const TEvent& event, void* context);
