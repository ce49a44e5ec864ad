// One-line text fields and their key filter: every key stroke is shown to the filter as
// KEYDOWN and then KEYCHAR, before the field acts on it.
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>
#include <limits>

#include "platform/gui_keys.h"
#include "platform/gui_private.h"

namespace {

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
      if (!IsFocusKey(k->key()) && !IsMenuKey(k->modifiers())) {
        e->accept();
        return true;
      }
    }
    return QLineEdit::event(e);
  }

  void keyPressEvent(QKeyEvent* e) override {
    if (!g_->filter || IsFocusKey(e->key())) {
      QLineEdit::keyPressEvent(e);
      return;
    }
    if (IsMenuKey(e->modifiers())) {
      e->ignore();
      return;
    }
    TEvent ev;
    ev.source = g_;
    ev.mods = KeyMods(e->modifiers());
    ev.id = EVENT_KEYDOWN;
    ev.data = KeyCode(e->key(), e->modifiers());
    const bool down = g_->filter(ev, g_->context) != 0;
    const QString chars = KeyChars(e->key(), e->modifiers(), e->text());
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

}  // namespace

QString FirstLine(const QString& s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == u'\r' || s[i] == u'\n') return s.left(i);
  }
  return s;
}

QWidget* MakeTextField(TGadget* g, QWidget* parent, const QString& text) {
  auto* field = new TextField(g, parent);
  field->setText(FirstLine(text));
  return field;
}

void SetFilter(TGadget* field, TEventFilter filter, void* context) {
  if (!field || field->cls != GadgetClass::TextField) return;
  field->filter = filter;
  field->context = context;
  // Input methods would bring text past the key handler.
  field->widget->setAttribute(Qt::WA_InputMethodEnabled, filter == nullptr);
}
