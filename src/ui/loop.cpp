#include "ui/loop.h"

#include "stats/stat.h"
#include "ui/actions.h"
#include "ui/windows.h"

namespace {

// The fields that only the newer layout stores, main window first.
void EnableLayoutFields(bool enabled) {
  for (TGadget** fields : {entryFields, createFields}) {
    SetEnabled(fields[F_USERTYPE], enabled);
    SetEnabled(fields[F_ASSISTS], enabled);
    SetEnabled(fields[F_MVPS], enabled);
  }
}

void GadgetAction(const TEvent& event) {
  TGadget* source = event.source;
  if (source == loadButton) {
    LoadStats();
  } else if (source == saveButton) {
    CommitIfSelected();
    // Whatever the save's outcome, the commit has taken the fields as they stand.
    if (currentRecord) KeepEntryTexts();
    SaveStats();
  } else if (source == entrySelector) {
    CommitIfSelected();
    SelectEntry(event.data);
  } else if (source == removeButton) {
    RemoveEntry();
  } else if (source == createButton) {
    SetShow(createWindow, true);
  } else if (source == addButton) {
    if (AddEntry()) {
      SetShow(createWindow, false);
      ClearCreateFields();
    }
  } else if (source == preSteamCheckbox) {
    EnableLayoutFields(IsSteamLayout());
  }
}

}  // namespace

bool DispatchEvent(const TEvent& event) {
  switch (event.id) {
    case EVENT_GADGETACTION:
      GadgetAction(event);
      break;
    case EVENT_WINDOWCLOSE:
      if (event.source == mainWindow) return false;
      if (event.source == createWindow) {
        SetShow(createWindow, false);
        ClearCreateFields();
      }
      break;
    default:
      break;
  }
  return true;
}

void RunEventLoop() {
  while (DispatchEvent(WaitEvent())) {
  }
}

bool ConfirmExit() {
  // Typed edits count as unsaved changes once a commit has taken them in.
  CommitIfEdited();
  if (TStat::saved) return true;
  // Every answer but No saves.
  if (Proceed(u"Stats haven't been saved, do you wish to save them?", false) == 0) return true;
  SaveStats();
  // A failed save (its message has been shown) keeps the editor open with nothing lost.
  return TStat::saved;
}

void StartProgram() {
  // The statistics file is found relative to the editor's own folder.
  EnterExecutableFolder();
  TStat::list = nullptr;
  TStat::saved = true;
  SetAppTitle(kAppTitle);
  BuildWindows();
}

void RunProgram() {
  do {
    RunEventLoop();
  } while (!ConfirmExit());
}
