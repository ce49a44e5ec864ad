#pragma once
// The Qt widget behind a gadget, for tests and benchmarks that drive the real widgets.
#include <QWidget>

struct TGadget;
QWidget* GadgetWidget(TGadget* gadget);
