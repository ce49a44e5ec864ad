// Test main for suites that drive real widgets: the application object comes first. Run
// directly, they take Qt's offscreen platform unless told otherwise, as under ctest.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include "platform/gui.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  InitGui(argc, argv);
  return RUN_ALL_TESTS();
}
