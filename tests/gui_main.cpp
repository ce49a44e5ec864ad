// Test main for suites that drive real widgets: the application object comes first.
#include <gtest/gtest.h>

#include "platform/gui.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  InitGui(argc, argv);
  return RUN_ALL_TESTS();
}
