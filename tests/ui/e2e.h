#pragma once
// End-to-end fixture: the real windows, a temporary game folder, and message boxes answered
// from the test.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cases.h"
#include "platform/gui.h"
#include "platform/gui_testing.h"
#include "stats/stat.h"
#include "support/expect.h"
#include "support/records.h"
#include "ui/actions.h"
#include "ui/loop.h"
#include "ui/windows.h"

// Readable failures for texts.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace e2e {

// Three players used by most tests.
inline std::vector<Record> Players() {
  return {
      {u"Ann", 1, 500, 10, 3, 2, 1, 0, 600},
      {u"Bob", 2, 40817263504918273LL, -7, 0, 9, 4, 5, 1200},
      {u"Cid", 0, 77, 0, 0, 0, 0, 0, 0},
  };
}

struct Box {
  QString text;
  QMessageBox::Icon icon;
  QString title;
};

inline QString Q(const char* s) {
  return QString::fromUtf8(s);
}
inline QString Q(const std::u16string& s) {
  return QString::fromStdU16String(s);
}

template <class T>
T* Widget(TGadget* gadget) {
  T* w = qobject_cast<T*>(GadgetWidget(gadget));
  EXPECT_NE(w, nullptr);
  return w;
}

// The program as its start-up leaves it, seen once, before any test has reset anything.
struct StartState {
  QString folder;  // the current directory
  bool saved = false;
  bool noList = false;
  QRect mainFrame, createFrame;
  bool mainShown = false, createShown = true;
  int box = -2;
  int items = -1;
  std::vector<std::pair<std::string, bool>> enabled;  // gadget, enabled
  std::vector<QString> texts;                         // entry fields, then create fields
};

inline StartState& Started() {
  static StartState state;
  return state;
}

inline StartState SeeStart() {
  StartState s;
  s.folder = QDir::current().canonicalPath();
  s.saved = TStat::saved;
  s.noList = TStat::list == nullptr;
  s.mainFrame = GadgetWidget(mainWindow)->frameGeometry();
  s.createFrame = GadgetWidget(createWindow)->frameGeometry();
  s.mainShown = IsShown(mainWindow) && GadgetWidget(mainWindow)->isVisible();
  s.createShown = IsShown(createWindow) || GadgetWidget(createWindow)->isVisible();
  s.box = ButtonState(preSteamCheckbox);
  s.items = CountGadgetItems(entrySelector);
  const std::pair<const char*, TGadget*> gadgets[] = {
      {"Load Stats", loadButton},       {"Save Stats", saveButton}, {"Create Entry", createButton},
      {"Remove Entry", removeButton},   {"Add Entry", addButton},   {"check box", preSteamCheckbox},
      {"entry selector", entrySelector}};
  for (const auto& [name, gadget] : gadgets) s.enabled.emplace_back(name, IsEnabled(gadget));
  for (int f = 0; f < F_COUNT; ++f) {
    s.enabled.emplace_back("entry field " + std::to_string(f), IsEnabled(entryFields[f]));
  }
  for (int f = 0; f < F_COUNT; ++f) {
    s.enabled.emplace_back("create field " + std::to_string(f), IsEnabled(createFields[f]));
  }
  for (TGadget* const* fields : {entryFields, createFields}) {
    for (int f = 0; f < F_COUNT; ++f)
      s.texts.push_back(QString::fromStdU16String(GetText(fields[f])));
  }
  return s;
}

// The program started once per process by its own start-up, and the program's state around
// it; every test starts from the state the editor starts in, in a game folder of its own.
class Editor : public testing::Test {
 protected:
  void SetUp() override {
    static const bool built = [] {
      // Started from elsewhere than the executable's folder, so that entering it shows.
      GameFolder elsewhere;
      if (!elsewhere.Valid()) return false;
      StartProgram();
      Started() = SeeStart();
      return true;
    }();
    ASSERT_TRUE(built);
    folder_.emplace();
    ASSERT_TRUE(folder_->Valid());
    ResetProgram();
    connect_ = QObject::connect(&boxTimer_, &QTimer::timeout, [this] { AnswerBox(); });
    boxTimer_.start(5);
  }

  void TearDown() override {
    boxTimer_.stop();
    QObject::disconnect(connect_);
    Pump();
    ResetProgram();
    folder_.reset();  // back to the folder the test started in
    EXPECT_TRUE(answers_.empty()) << "answers left over: no box asked for them";
  }

  // Everything a test can change, back to how the program starts.
  void ResetProgram() {
    boxes_.clear();
    TEvent ev;
    while (PollEvent(ev)) {
    }
    TStat::list = nullptr;
    TStat::saved = true;
    currentRecord = nullptr;
    currentIndex = 0;

    SetShow(createWindow, false);
    SetShow(mainWindow, true);
    const WindowPos mainPos = MainWindowPos(DesktopWidth(), DesktopHeight());
    const WindowPos createPos = CreateWindowPos(DesktopWidth(), DesktopHeight());
    GadgetWidget(mainWindow)->move(mainPos.x, mainPos.y);
    GadgetWidget(createWindow)->move(createPos.x, createPos.y);

    SetButtonState(preSteamCheckbox, 0);
    ClearGadgetItems(entrySelector);
    for (int f = 0; f < F_COUNT; ++f) {
      SetText(entryFields[f], std::u16string());
      SetText(createFields[f], std::u16string());
      SetEnabled(entryFields[f], true);
      SetEnabled(createFields[f], true);
    }
    for (TGadget* g : {loadButton, preSteamCheckbox, entrySelector}) SetEnabled(g, true);
    for (TGadget* b : {addButton, createButton, saveButton, removeButton}) SetEnabled(b, false);
    while (PollEvent(ev)) {
    }
  }

  // Dispatches every queued event; false once the main window asked to close.
  bool Pump() {
    bool running = true;
    TEvent ev;
    while (PollEvent(ev)) {
      if (!DispatchEvent(ev)) running = false;
    }
    return running;
  }

  void Click(TGadget* gadget) {
    QTest::mouseClick(GadgetWidget(gadget), Qt::LeftButton);
    Pump();
  }

  // Chooses an item the way the operator does with the keyboard, one step at a time.
  void Choose(int index) {
    QComboBox* combo = Widget<QComboBox>(entrySelector);
    ASSERT_NE(combo, nullptr);
    int at = SelectedGadgetItem(entrySelector);
    if (at < 0) {
      QTest::keyClick(combo, Qt::Key_Home);
      Pump();
      at = 0;
    }
    while (at != index) {
      QTest::keyClick(combo, at < index ? Qt::Key_Down : Qt::Key_Up);
      Pump();
      at += at < index ? 1 : -1;
    }
    ASSERT_EQ(SelectedGadgetItem(entrySelector), index);
  }

  // Replaces a field's text by typing, as the operator does after selecting it with the mouse.
  void Type(TGadget* field, const char* text) {
    QLineEdit* edit = Widget<QLineEdit>(field);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    if (*text == '\0') {
      QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(edit, Q(text));
    }
  }

  // Puts text into a field the way the context menu's paste does, past the key filter.
  void Paste(TGadget* field, const char* text) {
    QLineEdit* edit = Widget<QLineEdit>(field);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    edit->insert(Q(text));
  }

  QString Text(TGadget* field) { return Q(GetText(field)); }

  void WriteStats(const Bytes& bytes) { ASSERT_TRUE(folder_->WriteStats(bytes)); }
  Bytes ReadStats() const { return folder_->Stats().value_or("<missing>"); }

  // Writes the file and presses "Load Stats"; the load is expected to succeed.
  void Load(const Bytes& bytes) {
    WriteStats(bytes);
    Click(loadButton);
    ASSERT_TRUE(boxes_.empty()) << boxes_.front().text.toStdString();
    ASSERT_NE(TStat::list, nullptr);
  }

  // The next message box gets this button; unexpected boxes get OK or Cancel.
  void Answer(QMessageBox::StandardButton button) { answers_.push_back(button); }

  std::vector<QString> BoxTexts() const {
    std::vector<QString> texts;
    for (const Box& b : boxes_) texts.push_back(b.text);
    return texts;
  }

  void ExpectBox(const char* text, QMessageBox::Icon icon) {
    ASSERT_EQ(boxes_.size(), 1u) << "boxes shown: " << boxes_.size();
    EXPECT_EQ(boxes_[0].text, Q(text));
    EXPECT_EQ(boxes_[0].icon, icon);
    EXPECT_EQ(boxes_[0].title, Q(kAppTitle));
    boxes_.clear();
  }

  std::vector<Box> boxes_;

 private:
  void AnswerBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    boxes_.push_back({box->text(), box->icon(), box->windowTitle()});
    QMessageBox::StandardButton want = QMessageBox::Ok;
    if (!answers_.empty()) {
      want = answers_.front();
      answers_.pop_front();
    } else if (!box->button(QMessageBox::Ok)) {
      want = QMessageBox::Cancel;
    }
    QAbstractButton* button = box->button(want);
    if (button) {
      button->click();
    } else {
      ADD_FAILURE() << "box without the wanted button: " << box->text().toStdString();
      box->reject();
    }
  }

  std::optional<GameFolder> folder_;
  QTimer boxTimer_;
  QMetaObject::Connection connect_;
  std::deque<QMessageBox::StandardButton> answers_;
};

}  // namespace e2e

namespace e2e {

inline std::vector<QString> Items() {
  std::vector<QString> items;
  for (int i = 0; i < CountGadgetItems(entrySelector); ++i)
    items.push_back(Q(GadgetItemText(entrySelector, i)));
  return items;
}

inline std::vector<QString> Tips() {
  std::vector<QString> tips;
  for (int i = 0; i < CountGadgetItems(entrySelector); ++i)
    tips.push_back(Q(GadgetItemTip(entrySelector, i)));
  return tips;
}

inline std::vector<QString> Strings(std::initializer_list<const char*> list) {
  std::vector<QString> out;
  for (const char* s : list) out.push_back(Q(s));
  return out;
}

}  // namespace e2e
