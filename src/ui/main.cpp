/*
 * GUI platform first, then start-up, then the event loop until exit.
 */
#include "platform/gui.h"
#include "ui/loop.h"

int main(int argc, char** argv) {
  InitGui(argc, argv);
  StartProgram();
  RunProgram();
  return 0;
}
