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
// Remembers the entry fields' texts as shown, or as Save Stats' commit has just taken them: at
// exit, only a field whose text differs from them counts as typed.
void KeepEntryTexts();
// At exit: when the operator typed into an entry field since the player was shown or last
// saved, takes the fields in exactly as choosing another player does (CommitEntry).
void CommitIfEdited();
int AddEntry();
int ClearCreateFields();
void RemoveEntry();
void SaveStats();
