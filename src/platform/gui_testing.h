#pragma once
// The Qt widget behind a gadget, for tests and benchmarks that drive the real widgets. Only
// the test build of the platform library (EDITOR_TEST_SEAMS) has it.
#ifndef EDITOR_TEST_SEAMS
#error "GadgetWidget exists only in the test build of the platform library"
#endif
#include <QWidget>

struct TGadget;
QWidget* GadgetWidget(TGadget* gadget);
