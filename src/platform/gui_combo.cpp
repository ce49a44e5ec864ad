// The combo box over our own item store (gui_items). Appended items reach the views in one
// batch; changes made from code choose nothing and queue nothing, and only the operator's
// choice of a different item queues GADGETACTION.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListView>
#include <QProxyStyle>

#include "platform/gui_items.h"
#include "platform/gui_private.h"

namespace {

// Asks the combo box to drop down as a plain list: the menu-like popup of some styles
// measures every item each time it opens.
class ListPopupStyle final : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

// Qt's list view takes every cursor key to the first row while it has no current row, and
// the drop-down opens without one when nothing is chosen after the chosen item was removed:
// End goes to the last row there, as in any list.
class EndToLastRow final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_End)
      return false;
    auto* view = static_cast<QAbstractItemView*>(watched);
    const int rows = view->model()->rowCount(view->rootIndex());
    if (rows == 0 || view->currentIndex().isValid()) return false;
    view->setCurrentIndex(view->model()->index(rows - 1, 0, view->rootIndex()));
    return true;
  }
};

// Marks a stretch of changes made from code: the combo box raises nothing meanwhile.
struct Quiet {
  explicit Quiet(TGadget* g) : g_(g) { ++g_->quiet; }
  ~Quiet() { --g_->quiet; }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;
  TGadget* g_;
};

// Hands appended items to the box's views, keeping the choice as it was (Qt would choose
// the first item of a box that was empty).
void Publish(TGadget* g) {
  if (!g->items || !g->items->Pending()) return;
  auto* box = static_cast<QComboBox*>(g->widget);
  Quiet quiet(g);
  const int before = box->currentIndex();
  g->items->Publish();
  if (box->currentIndex() != before) box->setCurrentIndex(before);
}

class ComboBox final : public QComboBox {
 public:
  ComboBox(TGadget* g, QWidget* parent) : QComboBox(parent), g_(g) {
    if (!style_) {
      style_ = new ListPopupStyle;
      style_->setParent(qApp);
    }
    setStyle(style_);
    // Neither the box nor its drop-down measures the items.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(1);
    g->items = new ItemModel(this);
    setModel(g->items);
    if (auto* list = qobject_cast<QListView*>(view())) list->setUniformItemSizes(true);
    view()->installEventFilter(new EndToLastRow(view()));
    setCurrentIndex(-1);
    connect(this, &QComboBox::currentIndexChanged, this, [g](int index) {
      if (g->quiet == 0 && index >= 0) QueueEvent(g, EVENT_GADGETACTION, index);
    });
  }
  // Called after each append; one queued call publishes the whole batch.
  void Appended() {
    if (scheduled_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          scheduled_ = false;
          Publish(g_);
        },
        Qt::QueuedConnection);
  }
  void showPopup() override {
    Publish(g_);
    QComboBox::showPopup();
  }

 protected:
  // Whatever reaches the box (input, paint) sees every item.
  bool event(QEvent* e) override {
    Publish(g_);
    return QComboBox::event(e);
  }

 private:
  TGadget* g_;
  bool scheduled_ = false;
  static inline QProxyStyle* style_ = nullptr;
};

QComboBox* Combo(TGadget* g) {
  return g && g->cls == GadgetClass::ComboBox ? static_cast<QComboBox*>(g->widget) : nullptr;
}

bool HasItem(TGadget* combo, int index) {
  return Combo(combo) && index >= 0 && index < combo->items->Count();
}

}  // namespace

QWidget* MakeComboBox(TGadget* g, QWidget* parent) {
  return new ComboBox(g, parent);
}

void ClearGadgetItems(TGadget* combo) {
  QComboBox* box = Combo(combo);
  if (!box) return;
  Quiet quiet(combo);
  combo->items->Clear();
  box->setCurrentIndex(-1);
}

void AddGadgetItem(TGadget* combo, const std::u16string& text, int flags, int /*icon*/,
                   const std::u16string& tip, void* /*extra*/) {
  QComboBox* box = Combo(combo);
  if (!box) return;
  combo->items->Append(text, tip);
  if (flags & 1) {
    Publish(combo);
    Quiet quiet(combo);
    box->setCurrentIndex(combo->items->Count() - 1);
  } else {
    static_cast<ComboBox*>(box)->Appended();
  }
}

void BeginGadgetRefill(TGadget* combo, int count, size_t chars) {
  if (Combo(combo)) combo->items->StageReserve(count, chars);
}

void AddRefillItem(TGadget* combo, const std::u16string& text, const std::u16string& tip) {
  if (Combo(combo)) combo->items->Stage(text, tip);
}

void EndGadgetRefill(TGadget* combo) {
  QComboBox* box = Combo(combo);
  if (!box) return;
  Quiet quiet(combo);
  combo->items->Swap();
  box->setCurrentIndex(-1);
}

void DropGadgetRefill(TGadget* combo) {
  if (Combo(combo)) combo->items->Unstage();
}

void ModifyGadgetItem(TGadget* combo, int index, const std::u16string& text, int flags,
                      int /*icon*/, const std::u16string& tip, void* /*extra*/) {
  if (!HasItem(combo, index)) return;
  QComboBox* box = Combo(combo);
  Publish(combo);
  Quiet quiet(combo);
  combo->items->Replace(index, text, tip);
  if ((flags & 1) && box->currentIndex() != index) box->setCurrentIndex(index);
}

void RemoveGadgetItem(TGadget* combo, int index) {
  if (!HasItem(combo, index)) return;
  QComboBox* box = Combo(combo);
  Publish(combo);
  Quiet quiet(combo);
  const int before = box->currentIndex();
  combo->items->Remove(index);
  // The chosen item gone, nothing is chosen; an item behind it moves up with it.
  const int want = before == index ? -1 : before > index ? before - 1 : before;
  if (box->currentIndex() != want) box->setCurrentIndex(want);
}

int CountGadgetItems(TGadget* combo) {
  return Combo(combo) ? combo->items->Count() : 0;
}

int SelectedGadgetItem(TGadget* combo) {
  QComboBox* box = Combo(combo);
  return box ? box->currentIndex() : -1;
}

std::u16string GadgetItemText(TGadget* combo, int index) {
  return HasItem(combo, index) ? combo->items->Text(index) : std::u16string();
}

std::u16string GadgetItemTip(TGadget* combo, int index) {
  return HasItem(combo, index) ? combo->items->Tip(index) : std::u16string();
}
