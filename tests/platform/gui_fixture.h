#pragma once
// Shared by the widget tests: a shown window per test, the queue drained around it, and
// helpers that answer modal boxes from inside their event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "platform/gui_testing.h"

// Processes events until expr holds (or a few seconds passed), as a gtest expectation.
#define EXPECT_SOON(expr) EXPECT_TRUE(QTest::qWaitFor([&] { return bool(expr); })) << #expr

// Names each case of a parameterised test after its `name` field.
struct CaseName {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

inline std::vector<TEvent> DrainEvents() {
  std::vector<TEvent> events;
  TEvent ev;
  while (PollEvent(ev)) events.push_back(ev);
  return events;
}

// Runs `answer` on the next modal box once it is up (retrying until it is).
inline void AnswerNextBox(std::function<void(QMessageBox*)> answer) {
  QTimer::singleShot(0, qApp, [answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      AnswerNextBox(answer);
      return;
    }
    answer(box);
  });
}

class GuiTest : public testing::Test {
 protected:
  void SetUp() override {
    window = CreateGadget(GadgetClass::Window, u"Test window", 100, 80, 320, 400, nullptr,
                          WINDOW_TITLEBAR);
    ASSERT_NE(window, nullptr);
    QWidget* w = GadgetWidget(window);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    DrainEvents();
  }
  void TearDown() override {
    SetShow(window, false);
    DrainEvents();
  }
  TGadget* window = nullptr;
};
