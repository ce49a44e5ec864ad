// Windows placed and sized by their outer frame. Qt sizes a window by its client area and
// learns the frame only once the window system has framed it, so the client size is
// corrected whenever the frame margins change.
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "platform/gui_private.h"

namespace {

QPointer<QWidget> g_lastActive;  // the gadget window that was active last

// Frame margins as the window system reports them; zero before it has framed the window.
QMargins FrameMargins(QWidget* w) {
  const QRect frame = w->frameGeometry();
  const QRect client = w->geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                  frame.right() - client.right(), frame.bottom() - client.bottom());
}

class Window final : public QWidget {
 public:
  Window(TGadget* g, QWidget* owner, Qt::WindowFlags flags) : QWidget(owner, flags), g_(g) {}

 protected:
  void closeEvent(QCloseEvent* e) override {
    // The program decides what a close request means; the window stays as it is.
    e->ignore();
    QueueEvent(g_, EVENT_WINDOWCLOSE, 0);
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

}  // namespace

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

QWidget* MakeWindow(TGadget* g, QWidget* owner, const QString& title, const QRect& outer) {
  // Title bar with a close box only; the fixed size leaves no sizing border.
  Qt::WindowFlags flags = (owner ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint |
                          Qt::MSWindowsFixedSizeDialogHint;
  if (g->style & WINDOW_TITLEBAR) flags |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  auto* w = new Window(g, owner, flags);
  w->setWindowTitle(title);
  g->widget = w;
  g->outer = outer;
  FitWindow(g, true);
  return w;
}

// Right after another box closed the window system may not have handed activation back
// yet, so the window last active stands in.
QWidget* OwnerWindow() {
  if (QWidget* w = QApplication::activeWindow()) return w;
  if (g_lastActive && g_lastActive->isVisible()) return g_lastActive;
  return nullptr;
}
