// Making gadgets, and what every gadget answers to: shown, enabled, text. Push buttons,
// the check box and labels live here too; each is a plain Qt widget or close to one.
// Nothing the program does from code ever queues an event.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <vector>

#include "platform/gui_private.h"

namespace {

// Gadgets live until the process ends; a heap container keeps them reachable at exit.
std::vector<std::unique_ptr<TGadget>>& Gadgets() {
  static auto* all = new std::vector<std::unique_ptr<TGadget>>;
  return *all;
}

// Used for BUTTON_CHECKBOX so that a click from the indeterminate state, which only SetButtonState
// sets, lands on checked.
class CheckBox final : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // Clear and checked alternate; indeterminate (set only from code) goes to checked.
  void nextCheckState() override {
    // Checked goes to clear; clear or indeterminate goes to checked.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
};

// The check box bit decides: any style without it makes a push button, and style 10 (2 | 8) makes
// a check box.
QWidget* MakeButton(TGadget* g, QWidget* parent, const QString& caption) {
  if (g->style & BUTTON_CHECKBOX) {
    auto* box = new CheckBox(caption, parent);
    // clicked fires on the operator's activation and not on setCheckState, so SetButtonState
    // queues nothing; data is the new state, 1 or 0.
    QObject::connect(box, &QCheckBox::clicked, box,
                     [g](bool checked) { QueueEvent(g, EVENT_GADGETACTION, checked ? 1 : 0); });
    return box;
  }
  auto* button = new QPushButton(caption, parent);
  // Neither default nor auto-default, so Enter never presses a button of the window on its own.
  button->setAutoDefault(false);
  button->setDefault(false);
  QObject::connect(button, &QPushButton::clicked, button,
                   [g] { QueueEvent(g, EVENT_GADGETACTION, 0); });
  return button;
}

QWidget* MakeLabel(QWidget* parent, const QString& caption) {
  auto* label = new QLabel(caption, parent);
  // Markup-like captions show literally instead of being guessed as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// Checks both class and style, so the state calls leave push buttons and other gadgets alone.
bool IsCheckBox(TGadget* g) {
  return g && g->cls == GadgetClass::Button && (g->style & BUTTON_CHECKBOX);
}

}  // namespace

#ifdef EDITOR_TEST_SEAMS
#include "platform/gui_testing.h"

QWidget* GadgetWidget(TGadget* gadget) {
  return gadget ? gadget->widget : nullptr;
}
#endif

// The group's widget becomes the parent. A window is built from its frame rectangle and registered
// before it may be shown. Any other gadget gets a widget of its class, is placed in the client
// area, shown, fitted into a window group and only then registered.
TGadget* CreateGadget(GadgetClass cls, const std::u16string& text, int x, int y, int width,
                      int height, TGadget* group, int style) {
  auto owned = std::make_unique<TGadget>();
  TGadget* g = owned.get();
  g->cls = cls;
  g->style = style;
  g->group = group;
  QWidget* parent = group ? group->widget : nullptr;
  const QString caption = ToQ(text);

  if (cls == GadgetClass::Window) {
    QWidget* w = MakeWindow(g, parent, caption, QRect(x, y, width, height));
    Gadgets().push_back(std::move(owned));
    // The window shows at once unless WINDOW_HIDDEN is set.
    if (!(style & WINDOW_HIDDEN)) w->show();
    return g;
  }

  switch (cls) {
    case GadgetClass::Button:
      g->widget = MakeButton(g, parent, caption);
      break;
    case GadgetClass::TextField:
      g->widget = MakeTextField(g, parent, caption);
      break;
    case GadgetClass::ComboBox:
      g->widget = MakeComboBox(g, parent);
      break;
    case GadgetClass::Label:
      g->widget = MakeLabel(parent, caption);
      break;
    default:
      // An unknown class returns null; owned frees the TGadget, so nothing is registered.
      return nullptr;
  }
  g->widget->setGeometry(x, y, width, height);
  g->widget->show();
  // Only a gadget whose group is a window calls FitWindow.
  if (group && group->cls == GadgetClass::Window) FitWindow(group, false);
  Gadgets().push_back(std::move(owned));
  return g;
}

void SetAlpha(TGadget* window, float alpha) {
  if (window && window->widget) window->widget->setWindowOpacity(alpha);
}

void SetEnabled(TGadget* gadget, bool enabled) {
  // A disabled widget also disables its children, and QueueEvent drops events from any widget that
  // is not enabled.
  if (gadget) gadget->widget->setEnabled(enabled);
}

bool IsEnabled(TGadget* gadget) {
  // WA_ForceDisabled is set only by setEnabled(false) on this widget itself, so a gadget inside a
  // disabled window still reads as enabled here.
  return gadget && !gadget->widget->testAttribute(Qt::WA_ForceDisabled);
}

void SetShow(TGadget* gadget, bool show) {
  if (!gadget) return;
  QWidget* w = gadget->widget;
  if (!show) {
    w->hide();
    return;
  }
  w->show();
  // A window that is shown is also raised and activated to come in front.
  if (gadget->cls == GadgetClass::Window) {
    w->raise();
    w->activateWindow();
  }
}

bool IsShown(TGadget* gadget) {
  // Reads whether this gadget itself was hidden, so a child of a hidden window still reads as
  // shown.
  return gadget && !gadget->widget->isHidden();
}

void SetText(TGadget* gadget, const std::u16string& text) {
  if (!gadget) return;
  const QString t = ToQ(text);
  switch (gadget->cls) {
    case GadgetClass::Window:
      gadget->widget->setWindowTitle(t);
      break;
    case GadgetClass::Button:
      static_cast<QAbstractButton*>(gadget->widget)->setText(t);
      break;
    case GadgetClass::Label:
      static_cast<QLabel*>(gadget->widget)->setText(t);
      break;
    case GadgetClass::TextField:
      // setText skips the validator, so the first line is cut here: "a\nb" sets "a".
      static_cast<QLineEdit*>(gadget->widget)->setText(FirstLine(t));
      break;
    // Combo boxes ignore SetText; their items and choice stay as they are.
    default:
      break;
  }
}

std::u16string GetText(TGadget* gadget) {
  if (!gadget) return {};
  switch (gadget->cls) {
    case GadgetClass::Window:
      return FromQ(gadget->widget->windowTitle());
    case GadgetClass::Button:
      return FromQ(static_cast<QAbstractButton*>(gadget->widget)->text());
    case GadgetClass::Label:
      return FromQ(static_cast<QLabel*>(gadget->widget)->text());
    case GadgetClass::TextField:
      return FromQ(static_cast<QLineEdit*>(gadget->widget)->text());
    case GadgetClass::ComboBox:
      // The chosen item's text, or empty when nothing is chosen.
      return FromQ(static_cast<QComboBox*>(gadget->widget)->currentText());
    default:
      return {};
  }
}

void SetButtonState(TGadget* button, int state) {
  if (!IsCheckBox(button)) return;
  auto* box = static_cast<QCheckBox*>(button->widget);
  // Any positive value checks the box and any negative value makes it indeterminate: 5 gives
  // checked, -3 gives indeterminate.
  box->setCheckState(state == 0 ? Qt::Unchecked : state < 0 ? Qt::PartiallyChecked : Qt::Checked);
}

int ButtonState(TGadget* button) {
  // Anything that is not a check box reads as 0.
  if (!IsCheckBox(button)) return 0;
  switch (static_cast<QCheckBox*>(button->widget)->checkState()) {
    case Qt::Checked:
      return 1;
    case Qt::PartiallyChecked:
      return -1;
    default:
      return 0;
  }
}
