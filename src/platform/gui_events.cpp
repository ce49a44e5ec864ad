// The event queue: user actions queue TEvents, the program takes them one at a time.
#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>
#include <deque>

#include "platform/gui_private.h"

namespace {

std::deque<TEvent>& Queue() {
  static auto* queue = new std::deque<TEvent>;
  return *queue;
}

QEventLoop* g_waiting = nullptr;  // the loop WaitEvent blocks in, if any

TEvent TakeOldest() {
  TEvent ev = Queue().front();
  Queue().pop_front();
  return ev;
}

}  // namespace

void QueueEvent(TGadget* g, int32_t id, int32_t data) {
  if (!g->widget->isEnabled()) return;
  TEvent ev;
  ev.id = id;
  ev.source = g;
  ev.data = data;
  Queue().push_back(ev);
  if (g_waiting) g_waiting->quit();
}

TEvent WaitEvent() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  while (Queue().empty()) {
    // A nested loop runs deferred deletions too; QueueEvent quits it.
    QEventLoop loop;
    QEventLoop* outer = g_waiting;
    g_waiting = &loop;
    loop.exec(QEventLoop::WaitForMoreEvents);
    g_waiting = outer;
  }
  return TakeOldest();
}

bool PollEvent(TEvent& event) {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (Queue().empty()) return false;
  event = TakeOldest();
  return true;
}
