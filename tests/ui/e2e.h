#pragma once
// End-to-end fixture: the real windows, a temporary game folder, and message boxes answered
// from the test.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "platform/gui_testing.h"
#include "stats/stat.h"
#include "ui/actions.h"
#include "ui/loop.h"
#include "ui/windows.h"

// Readable failures for texts.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace e2e {

using Bytes = std::string;

inline void PutLE(Bytes& out, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline Bytes SteamHeader() {
  return "userstats steam\r\n";
}
inline Bytes AlphaHeader() {
  return "userstats alpha\r\n";
}

struct Rec {
  std::string name;
  int32_t usertype = 0;
  int64_t kvrn = 0;
  int32_t score = 0, kills = 0, deaths = 0, assists = 0, mvps = 0, time = 0;
};

inline Bytes SteamRec(const Rec& r) {
  Bytes b = r.name + "\r\n";
  PutLE(b, static_cast<uint32_t>(r.usertype), 1);
  PutLE(b, static_cast<uint64_t>(r.kvrn), 8);
  for (int32_t v : {r.score, r.kills, r.deaths, r.assists, r.mvps, r.time})
    PutLE(b, static_cast<uint32_t>(v), 4);
  return b;
}

inline Bytes AlphaRec(const Rec& r) {
  Bytes b = r.name + "\r\n";
  for (int64_t v : {r.kvrn, int64_t{r.score}, int64_t{r.kills}, int64_t{r.deaths}, int64_t{r.time}})
    PutLE(b, static_cast<uint64_t>(v), 4);
  return b;
}

inline Bytes SteamFile(const std::vector<Rec>& recs) {
  Bytes b = SteamHeader();
  for (const Rec& r : recs) b += SteamRec(r);
  return b;
}

inline Bytes AlphaFile(const std::vector<Rec>& recs) {
  Bytes b = AlphaHeader();
  for (const Rec& r : recs) b += AlphaRec(r);
  return b;
}

// Three players used by most tests.
inline std::vector<Rec> Players() {
  return {
      {"Ann", 1, 500, 10, 3, 2, 1, 0, 600},
      {"Bob", 2, 40817263504918273LL, -7, 0, 9, 4, 5, 1200},
      {"Cid", 0, 77, 0, 0, 0, 0, 0, 0},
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

class Editor : public testing::Test {
 protected:
  void SetUp() override {
    static bool built = false;
    if (!built) {
      SetAppTitle(kAppTitle);
      BuildWindows();
      built = true;
    }
    ASSERT_TRUE(dir_.isValid());
    oldDir_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    ASSERT_TRUE(QDir().mkpath("sys/stats"));
    ResetProgram();
    connect_ = QObject::connect(&boxTimer_, &QTimer::timeout, [this] { AnswerBox(); });
    boxTimer_.start(5);
  }

  void TearDown() override {
    boxTimer_.stop();
    QObject::disconnect(connect_);
    Pump();
    QDir::setCurrent(oldDir_);
    EXPECT_TRUE(answers_.empty()) << "answers left over: no box asked for them";
  }

  // The state the program starts in, for windows built once per process.
  void ResetProgram() {
    boxes_.clear();
    TEvent ev;
    while (PollEvent(ev)) {
    }
    TStat::list = nullptr;
    TStat::saved = true;
    currentRecord = nullptr;
    currentIndex = 0;
    // Other suites in the binary rebuild and hide the windows; the program starts shown.
    SetShow(mainWindow, true);
    SetShow(createWindow, false);
    SetButtonState(preSteamCheckbox, 0);
    ClearGadgetItems(entrySelector);
    for (int f = 0; f < F_COUNT; ++f) {
      SetText(entryFields[f], std::u16string());
      SetText(createFields[f], std::u16string());
      SetEnabled(entryFields[f], true);
      SetEnabled(createFields[f], true);
    }
    for (TGadget* b : {addButton, createButton, saveButton, removeButton}) SetEnabled(b, false);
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

  void WriteStats(const Bytes& bytes) {
    QFile f("sys/stats/userstats.dat");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
  }

  Bytes ReadStats() {
    QFile f("sys/stats/userstats.dat");
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
  }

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

  QTemporaryDir dir_;
  QString oldDir_;
  QTimer boxTimer_;
  QMetaObject::Connection connect_;
  std::deque<QMessageBox::StandardButton> answers_;
};

}  // namespace e2e

namespace e2e {

inline void ExpectRecord(const TStat* s, const Rec& r) {
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ToUtf8(s->name), r.name);
  EXPECT_EQ(s->usertype, r.usertype);
  EXPECT_EQ(s->kvrn, r.kvrn);
  EXPECT_EQ(s->score, r.score);
  EXPECT_EQ(s->kills, r.kills);
  EXPECT_EQ(s->deaths, r.deaths);
  EXPECT_EQ(s->assists, r.assists);
  EXPECT_EQ(s->mvps, r.mvps);
  EXPECT_EQ(s->time, r.time);
}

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
