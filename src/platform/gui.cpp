// The gadget layer on Qt Widgets. Every gadget is a small Qt widget subclass that knows its
// TGadget; user actions become TEvents in one queue, and nothing the program does from code
// ever raises one.
#include "platform/gui.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QValidator>
#include <QWindow>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

#include "platform/gui_items.h"

namespace {

QString ToQ(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

std::u16string FromQ(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                        static_cast<size_t>(s.size()));
}

// The part of a text before its first line break: single-line fields never hold one.
QString FirstLine(const QString& s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == u'\r' || s[i] == u'\n') return s.left(i);
  }
  return s;
}

}  // namespace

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

namespace {

int g_argc = 0;
std::vector<char*>* g_argv = nullptr;
QApplication* g_app = nullptr;
std::u16string* g_title = nullptr;

// Gadgets live until the process ends; a heap container keeps them reachable at exit.
std::vector<std::unique_ptr<TGadget>>& Gadgets() {
  static auto* all = new std::vector<std::unique_ptr<TGadget>>;
  return *all;
}

std::deque<TEvent>& Queue() {
  static auto* queue = new std::deque<TEvent>;
  return *queue;
}

QEventLoop* g_waiting = nullptr;  // the loop WaitEvent blocks in, if any
QPointer<QWidget> g_lastActive;   // the gadget window that was active last

// A gadget raises events only while it (and its window) is enabled.
void Raise(TGadget* g, int32_t id, int32_t data) {
  if (!g->widget->isEnabled()) return;
  TEvent ev;
  ev.id = id;
  ev.source = g;
  ev.data = data;
  Queue().push_back(ev);
  if (g_waiting) g_waiting->quit();
}

// Frame margins as the window system reports them; zero before it has framed the window.
QMargins FrameMargins(QWidget* w) {
  const QRect frame = w->frameGeometry();
  const QRect client = w->geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                  frame.right() - client.right(), frame.bottom() - client.bottom());
}

// Sizes a window's client area to what its frame leaves of the outer size, grown where a
// child gadget would otherwise stick out; `place` also puts the frame back where asked.
void FitWindow(TGadget* g, bool place) {
  QWidget* w = g->widget;
  const QMargins m = FrameMargins(w);
  QSize client(g->outer.width() - m.left() - m.right(), g->outer.height() - m.top() - m.bottom());
  for (QObject* obj : w->children()) {
    auto* child = qobject_cast<QWidget*>(obj);
    if (!child || child->isWindow()) continue;
    const QRect r = child->geometry();
    client = client.expandedTo(QSize(r.x() + r.width(), r.y() + r.height()));
  }
  client = client.expandedTo(QSize(1, 1));
  if (w->size() != client || w->minimumSize() != client || w->maximumSize() != client) {
    w->setFixedSize(client);
  }
  g->margins = m;
  if (place && w->pos() != g->outer.topLeft()) w->move(g->outer.topLeft());
}

class Window final : public QWidget {
 public:
  Window(TGadget* g, QWidget* owner, Qt::WindowFlags flags) : QWidget(owner, flags), g_(g) {}

 protected:
  void closeEvent(QCloseEvent* e) override {
    // The program decides what a close request means; the window stays as it is.
    e->ignore();
    Raise(g_, EVENT_WINDOWCLOSE, 0);
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Show && windowHandle() && !watching_) {
      windowHandle()->installEventFilter(this);
      watching_ = true;
    }
    if (e->type() == QEvent::WindowActivate) g_lastActive = this;
    if (e->type() == QEvent::Move && FrameMargins(this) != g_->margins) FitWindow(g_, true);
    return QWidget::event(e);
  }
  bool eventFilter(QObject* obj, QEvent* e) override {
    // Once exposed the window system knows the frame: correct position and client size.
    if (e->type() == QEvent::Expose && obj == windowHandle() && windowHandle()->isExposed() &&
        FrameMargins(this) != g_->margins) {
      FitWindow(g_, true);
    }
    return QWidget::eventFilter(obj, e);
  }

 private:
  TGadget* g_;
  bool watching_ = false;
};

class CheckBox final : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // Clear and checked alternate; indeterminate (set only from code) goes to checked.
  void nextCheckState() override {
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
};

// Keeps every change of a field to one line: of a pasted or dropped piece only what comes
// before its first line break. The field never holds a break, so any break in the new text
// lies in the piece just inserted, which ends at the caret.
class OneLine final : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    qsizetype cut = -1;
    for (qsizetype i = 0; i < input.size(); ++i) {
      if (input[i] == u'\r' || input[i] == u'\n') {
        cut = i;
        break;
      }
    }
    if (cut < 0) return Acceptable;
    if (pos >= cut && pos <= input.size()) {
      input.remove(cut, pos - cut);
    } else {
      input.truncate(cut);
    }
    pos = static_cast<int>(cut);
    return Acceptable;
  }
};

constexpr int32_t MOD_SHIFT = 1;
constexpr int32_t MOD_CONTROL = 2;
constexpr int32_t MOD_ALT = 4;
constexpr int32_t MOD_META = 8;

int32_t Mods(Qt::KeyboardModifiers m) {
  int32_t r = 0;
  if (m & Qt::ShiftModifier) r |= MOD_SHIFT;
  if (m & Qt::ControlModifier) r |= MOD_CONTROL;
  if (m & Qt::AltModifier) r |= MOD_ALT;
  if (m & Qt::MetaModifier) r |= MOD_META;
  return r;
}

struct KeyCodeOf {
  int key;
  int32_t code;
};

// Desktop virtual-key codes of the keys that have no letter or digit of their own.
constexpr KeyCodeOf kKeyCodes[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},          {Qt::Key_Backtab, 0x09},
    {Qt::Key_Return, 0x0D},    {Qt::Key_Enter, 0x0D},        {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},   {Qt::Key_Alt, 0x12},          {Qt::Key_Pause, 0x13},
    {Qt::Key_CapsLock, 0x14},  {Qt::Key_Escape, 0x1B},       {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22},     {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},         {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},     {Qt::Key_Down, 0x28},         {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},    {Qt::Key_Semicolon, 0xBA},    {Qt::Key_Equal, 0xBB},
    {Qt::Key_Comma, 0xBC},     {Qt::Key_Minus, 0xBD},        {Qt::Key_Period, 0xBE},
    {Qt::Key_Slash, 0xBF},     {Qt::Key_QuoteLeft, 0xC0},    {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC}, {Qt::Key_BracketRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
};

constexpr KeyCodeOf kKeypadCodes[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},  {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},   {Qt::Key_Slash, 0x6F},
};

// The key's desktop virtual-key code; keys without one get a code above 0xFFFF.
int32_t KeyCode(const QKeyEvent* e) {
  const int key = e->key();
  if (e->modifiers() & Qt::KeypadModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60 + (key - Qt::Key_0);
    for (const KeyCodeOf& k : kKeypadCodes) {
      if (k.key == key) return k.code;
    }
  }
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  for (const KeyCodeOf& k : kKeyCodes) {
    if (k.key == key) return k.code;
  }
  return 0x10000 + (key & 0xFFFFFF);
}

// The UTF-16 units a key types: Backspace 8, Ctrl with a letter its control character,
// Return 13, Escape 27, printable text as itself; editing and navigation keys none.
QString KeyChars(const QKeyEvent* e) {
  const int key = e->key();
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  if (key == Qt::Key_Backspace) return QString(QChar(8));
  if (ctrl) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar(key - Qt::Key_A + 1));
    return {};
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return QString(QChar(13));
  if (key == Qt::Key_Escape) return QString(QChar(27));
  const QString text = e->text();
  if (text.isEmpty()) return {};
  for (QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return {};
  }
  return text;
}

bool IsFocusKey(const QKeyEvent* e) {
  return e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
}

// Keys pressed with Alt (not AltGr, which comes with Ctrl) are menu keys, not typing.
bool IsMenuKey(const QKeyEvent* e) {
  const auto m = e->modifiers();
  return (m & Qt::AltModifier) && !(m & Qt::ControlModifier);
}

class TextField final : public QLineEdit {
 public:
  TextField(TGadget* g, QWidget* parent) : QLineEdit(parent), g_(g) {
    // Qt's default limit of 32767 would cut a long name that the program merely shows.
    setMaxLength(std::numeric_limits<int>::max());
    setValidator(new OneLine(this));
  }

 protected:
  bool event(QEvent* e) override {
    // With a filter every key comes to keyPressEvent: no shortcut may act on its own.
    if (g_->filter && e->type() == QEvent::ShortcutOverride) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (!IsFocusKey(k) && !IsMenuKey(k)) {
        e->accept();
        return true;
      }
    }
    return QLineEdit::event(e);
  }

  void keyPressEvent(QKeyEvent* e) override {
    if (!g_->filter || IsFocusKey(e)) {
      QLineEdit::keyPressEvent(e);
      return;
    }
    if (IsMenuKey(e)) {
      e->ignore();
      return;
    }
    TEvent ev;
    ev.source = g_;
    ev.mods = Mods(e->modifiers());
    ev.id = EVENT_KEYDOWN;
    ev.data = KeyCode(e);
    const bool down = g_->filter(ev, g_->context) != 0;
    const QString chars = KeyChars(e);
    QString passed;
    for (QChar c : chars) {
      ev.id = EVENT_KEYCHAR;
      ev.data = c.unicode();
      if (g_->filter(ev, g_->context) != 0) passed += c;
    }
    e->accept();
    if (down && passed.size() == chars.size()) {
      // Both halves let through: the field acts on the key as it would unfiltered.
      QLineEdit::keyPressEvent(e);
      return;
    }
    // The key's own action is swallowed; what characters passed act as typed.
    for (QChar c : passed) {
      if (c.unicode() == 8) {
        backspace();
      } else if (c.unicode() >= 0x20 && c.unicode() != 0x7F) {
        insert(QString(c));
      }
    }
  }

 private:
  TGadget* g_;
};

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
    setCurrentIndex(-1);
    connect(this, &QComboBox::currentIndexChanged, this, [g](int index) {
      if (g->quiet == 0 && index >= 0) Raise(g, EVENT_GADGETACTION, index);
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

// The active window owns a box; right after another box closed the window system may not
// have handed activation back yet, so the window last active stands in.
QWidget* OwnerWindow() {
  if (QWidget* w = QApplication::activeWindow()) return w;
  if (g_lastActive && g_lastActive->isVisible()) return g_lastActive;
  return nullptr;
}

}  // namespace

#ifdef EDITOR_TEST_SEAMS
#include "platform/gui_testing.h"

QWidget* GadgetWidget(TGadget* gadget) {
  return gadget ? gadget->widget : nullptr;
}
#endif

void InitGui(int& argc, char** argv) {
  if (g_app) return;
  // QApplication keeps references to argc and argv: hand it copies that live for good.
  g_argc = argc;
  g_argv = new std::vector<char*>(argv, argv + argc);
  g_argv->push_back(nullptr);
  g_app = new QApplication(g_argc, g_argv->data());
  QApplication::setQuitOnLastWindowClosed(false);
  g_title = new std::u16string;
}

bool EnterExecutableFolder() {
  return QDir::setCurrent(QCoreApplication::applicationDirPath());
}

void SetAppTitle(const std::u16string& title) {
  if (!g_title) g_title = new std::u16string;
  *g_title = title;
}

std::u16string AppTitle() {
  return g_title ? *g_title : std::u16string();
}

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
    // Title bar with a close box only; the fixed size leaves no sizing border.
    Qt::WindowFlags flags = (parent ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint |
                            Qt::MSWindowsFixedSizeDialogHint;
    if (style & WINDOW_TITLEBAR) flags |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    auto* w = new Window(g, parent, flags);
    w->setWindowTitle(caption);
    g->widget = w;
    g->outer = QRect(x, y, width, height);
    FitWindow(g, true);
    Gadgets().push_back(std::move(owned));
    if (!(style & WINDOW_HIDDEN)) w->show();
    return g;
  }

  switch (cls) {
    case GadgetClass::Button:
      if (style & BUTTON_CHECKBOX) {
        auto* box = new CheckBox(caption, parent);
        QObject::connect(box, &QCheckBox::clicked, box,
                         [g](bool checked) { Raise(g, EVENT_GADGETACTION, checked ? 1 : 0); });
        g->widget = box;
      } else {
        auto* button = new QPushButton(caption, parent);
        button->setAutoDefault(false);
        button->setDefault(false);
        QObject::connect(button, &QPushButton::clicked, button,
                         [g] { Raise(g, EVENT_GADGETACTION, 0); });
        g->widget = button;
      }
      break;
    case GadgetClass::TextField: {
      auto* field = new TextField(g, parent);
      field->setText(FirstLine(caption));
      g->widget = field;
      break;
    }
    case GadgetClass::ComboBox:
      g->widget = new ComboBox(g, parent);
      break;
    case GadgetClass::Label: {
      auto* label = new QLabel(caption, parent);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      g->widget = label;
      break;
    }
    default:
      return nullptr;
  }
  g->widget->setGeometry(x, y, width, height);
  g->widget->show();
  if (group && group->cls == GadgetClass::Window) FitWindow(group, false);
  Gadgets().push_back(std::move(owned));
  return g;
}

void SetAlpha(TGadget* window, float alpha) {
  if (window && window->widget) window->widget->setWindowOpacity(alpha);
}

void SetEnabled(TGadget* gadget, bool enabled) {
  if (gadget) gadget->widget->setEnabled(enabled);
}

bool IsEnabled(TGadget* gadget) {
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
  if (gadget->cls == GadgetClass::Window) {
    w->raise();
    w->activateWindow();
  }
}

bool IsShown(TGadget* gadget) {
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
      static_cast<QLineEdit*>(gadget->widget)->setText(FirstLine(t));
      break;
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
      return FromQ(static_cast<QComboBox*>(gadget->widget)->currentText());
    default:
      return {};
  }
}

void SetButtonState(TGadget* button, int state) {
  if (!button || button->cls != GadgetClass::Button || !(button->style & BUTTON_CHECKBOX)) return;
  auto* box = static_cast<QCheckBox*>(button->widget);
  box->setCheckState(state == 0 ? Qt::Unchecked : state < 0 ? Qt::PartiallyChecked : Qt::Checked);
}

int ButtonState(TGadget* button) {
  if (!button || button->cls != GadgetClass::Button || !(button->style & BUTTON_CHECKBOX)) return 0;
  switch (static_cast<QCheckBox*>(button->widget)->checkState()) {
    case Qt::Checked:
      return 1;
    case Qt::PartiallyChecked:
      return -1;
    default:
      return 0;
  }
}

void ClearGadgetItems(TGadget* combo) {
  QComboBox* box = Combo(combo);
  if (!box) return;
  Quiet quiet(combo);
  combo->items->Clear();
  box->setCurrentIndex(-1);
}

void ReserveGadgetItems(TGadget* combo, int count) {
  (void)combo;
  (void)count;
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

void ModifyGadgetItem(TGadget* combo, int index, const std::u16string& text, int flags,
                      int /*icon*/, const std::u16string& tip, void* /*extra*/) {
  QComboBox* box = Combo(combo);
  if (!box || index < 0 || index >= combo->items->Count()) return;
  Publish(combo);
  Quiet quiet(combo);
  combo->items->Replace(index, text, tip);
  if ((flags & 1) && box->currentIndex() != index) box->setCurrentIndex(index);
}

void RemoveGadgetItem(TGadget* combo, int index) {
  QComboBox* box = Combo(combo);
  if (!box || index < 0 || index >= combo->items->Count()) return;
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
  if (!Combo(combo) || index < 0 || index >= combo->items->Count()) return {};
  return combo->items->Text(index);
}

std::u16string GadgetItemTip(TGadget* combo, int index) {
  if (!Combo(combo) || index < 0 || index >= combo->items->Count()) return {};
  return combo->items->Tip(index);
}

void SetFilter(TGadget* field, TEventFilter filter, void* context) {
  if (!field || field->cls != GadgetClass::TextField) return;
  field->filter = filter;
  field->context = context;
  // Input methods would bring text past the key handler.
  field->widget->setAttribute(Qt::WA_InputMethodEnabled, filter == nullptr);
}

TEvent WaitEvent() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  while (Queue().empty()) {
    // A nested loop runs deferred deletions too; Raise quits it.
    QEventLoop loop;
    QEventLoop* outer = g_waiting;
    g_waiting = &loop;
    loop.exec(QEventLoop::WaitForMoreEvents);
    g_waiting = outer;
  }
  TEvent ev = Queue().front();
  Queue().pop_front();
  return ev;
}

bool PollEvent(TEvent& event) {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (Queue().empty()) return false;
  event = Queue().front();
  Queue().pop_front();
  return true;
}

int DesktopWidth() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

int DesktopHeight() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

namespace {

int ShowBox(const QString& text, bool serious, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton preferred) {
  QPointer<QWidget> focus = QApplication::focusWidget();
  QMessageBox box(serious ? QMessageBox::Warning : QMessageBox::Information, ToQ(AppTitle()), text,
                  buttons, OwnerWindow());
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(preferred);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
  const auto* clicked = box.clickedButton();
  const int answer = clicked ? box.standardButton(box.clickedButton()) : QMessageBox::NoButton;
  if (focus) {
    focus->activateWindow();
    focus->setFocus();
  }
  return answer;
}

}  // namespace

void Notify(const std::u16string& text, bool serious) {
  ShowBox(ToQ(text), serious, QMessageBox::Ok, QMessageBox::Ok);
}

int Proceed(const std::u16string& text, bool serious) {
  const int answer =
      ShowBox(ToQ(text), serious, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
              QMessageBox::Yes);
  if (answer == QMessageBox::Yes) return 1;
  if (answer == QMessageBox::No) return 0;
  return -1;
}
