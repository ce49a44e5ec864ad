#include "platform/gui.h"
#include "stats/stat.h"
#include "ui/loop.h"
#include "ui/windows.h"

int main(int argc, char** argv) {
  InitGui(argc, argv);
  // The statistics file is found relative to the editor's own folder.
  EnterExecutableFolder();
  TStat::list = nullptr;
  TStat::saved = true;
  SetAppTitle(kAppTitle);
  BuildWindows();
  do {
    RunEventLoop();
  } while (!ConfirmExit());
  return 0;
}
