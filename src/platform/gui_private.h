#pragma once
// What the pieces of the gadget layer share: the gadget record, text conversions and the
// hooks by which one piece reaches another. Only the platform's own gui_*.cpp include it.
#include <QMargins>
#include <QRect>
#include <QString>

#include "platform/gui.h"

class ItemModel;
class QWidget;

struct TGadget {
  GadgetClass cls{};
  int style = 0;
  QWidget* widget = nullptr;
  TGadget* group = nullptr;
  TEventFilter filter = nullptr;
  void* context = nullptr;
  // Windows: the outer frame asked for, and the frame margins last applied to it.
  QRect outer;
  QMargins margins;
  // Combo boxes: the item store, and a depth counter for changes made from code.
  ItemModel* items = nullptr;
  int quiet = 0;
};

inline QString ToQ(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::u16string FromQ(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                        static_cast<size_t>(s.size()));
}

// gui_events.cpp. Puts a user action on the queue, if the gadget (and its window) is
// enabled, and wakes WaitEvent.
void QueueEvent(TGadget* g, int32_t id, int32_t data);

// gui_window.cpp. The widget of a Window gadget, placed and sized by its outer frame.
QWidget* MakeWindow(TGadget* g, QWidget* owner, const QString& title, const QRect& outer);
// Sizes a window's client area to what its frame leaves of the outer size, grown where a
// child gadget would otherwise stick out; `place` also puts the frame back where asked.
void FitWindow(TGadget* g, bool place);
// The window that owns a message box: the active one, or the gadget window active last.
QWidget* OwnerWindow();

// gui_field.cpp.
QWidget* MakeTextField(TGadget* g, QWidget* parent, const QString& text);
// The part of a text before its first line break: single-line fields never hold one.
QString FirstLine(const QString& s);

// gui_combo.cpp.
QWidget* MakeComboBox(TGadget* g, QWidget* parent);
