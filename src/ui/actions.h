#pragma once
// What the buttons, the check box and the selector do.
#include <cstdint>

#include "stats/stat.h"

extern TStat* currentRecord;  // the record shown in the entry fields, or nullptr
extern int32_t currentIndex;  // its position in the entry selector

bool IsSteamLayout();
int LoadStats();
int SelectEntry(int32_t index);
int ClearEntryFields();
void CommitEntry();
void CommitIfSelected();
// At exit: stores the entry fields, as a commit does, only when that would change a value the
// current record holds.
void CommitIfEdited();
int AddEntry();
int ClearCreateFields();
void RemoveEntry();
void SaveStats();
