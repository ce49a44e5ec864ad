// Single-line text fields: the key filter hook through real key events, and the rule that
// a field never takes in a line break.
#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>

#include "gui_fixture.h"

namespace {

struct Seen {
  int32_t id;
  int32_t data;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
  *os << (s.id == EVENT_KEYDOWN   ? "down "
          : s.id == EVENT_KEYCHAR ? "char "
                                  : "? ")
      << std::hex << "0x" << s.data;
}

struct Recorder {
  std::vector<Seen> seen;
  std::vector<TEvent> raw;
  int (*policy)(const TEvent&) = nullptr;
};

// Lets only character events of digits and backspace through, like the numeric fields.
int DigitsOnly(const TEvent& ev) {
  if (ev.id != EVENT_KEYCHAR) return 0;
  return ev.data == 8 || (ev.data >= '0' && ev.data <= '9');
}
int Everything(const TEvent&) {
  return 1;
}
int KeyDownsOnly(const TEvent& ev) {
  return ev.id == EVENT_KEYDOWN;
}

int Record(const TEvent& ev, void* context) {
  auto* rec = static_cast<Recorder*>(context);
  rec->seen.push_back({ev.id, ev.data});
  rec->raw.push_back(ev);
  return rec->policy(ev);
}

Seen Down(int32_t code) {
  return {EVENT_KEYDOWN, code};
}
Seen Char(int32_t ch) {
  return {EVENT_KEYCHAR, ch};
}

// Opens the field's own context menu as the operator would and picks the named entry.
void ContextMenuPick(QLineEdit* edit, const QString& actionName) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(edit, &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QStringList names;
  for (QAction* action : menu->actions()) {
    const QString name = action->text().section('\t', 0, 0).remove('&');
    names << name;
    if (name == actionName) {
      ASSERT_TRUE(action->isEnabled()) << actionName.toStdString();
      menu->setActiveAction(action);
      QTest::keyClick(menu, Qt::Key_Return);
      EXPECT_SOON(!QApplication::activePopupWidget());
      return;
    }
  }
  menu->close();
  FAIL() << "no context menu entry " << actionName.toStdString() << " among "
         << names.join(',').toStdString();
}

class FieldTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    field = CreateGadget(GadgetClass::TextField, u"", 10, 30, 170, 25, window, 0);
    next = CreateGadget(GadgetClass::TextField, u"", 10, 75, 170, 25, window, 0);
    edit = qobject_cast<QLineEdit*>(GadgetWidget(field));
    ASSERT_NE(edit, nullptr);
    rec.policy = DigitsOnly;
    SetFilter(field, Record, &rec);
    edit->setFocus();
  }
  void TearDown() override {
    QGuiApplication::clipboard()->clear();
    GuiTest::TearDown();
  }
  // A key stroke as a keyboard makes it: shifted letters type capitals.
  void Type(Qt::Key key, Qt::KeyboardModifiers mods) {
    QString text;
    if (key >= Qt::Key_A && key <= Qt::Key_Z && !(mods & Qt::ControlModifier)) {
      text = QChar((mods & Qt::ShiftModifier) ? key : key - Qt::Key_A + 'a');
    } else if (key == Qt::Key_Space) {
      text = " ";
    }
    QTest::sendKeyEvent(QTest::Click, edit, key, text, mods);
  }
  // Puts text and caret into the field from code, which the filter does not see.
  void Prepare(const char16_t* text, int caret) {
    SetText(field, text);
    edit->setCursorPosition(caret);
    rec.seen.clear();
  }
  TGadget* field = nullptr;
  TGadget* next = nullptr;
  QLineEdit* edit = nullptr;
  Recorder rec;
};

TEST_F(FieldTest, DigitFilterKeepsOnlyDigitsOfTypedText) {
  QTest::keyClicks(edit, "12a3");
  EXPECT_EQ(GetText(field), u"123");
  EXPECT_EQ(rec.seen, (std::vector<Seen>{Down('1'), Char('1'), Down('2'), Char('2'), Down('A'),
                                         Char('a'), Down('3'), Char('3')}));
  for (const TEvent& ev : rec.raw) {
    EXPECT_EQ(ev.source, field);
    EXPECT_EQ(ev.extra, nullptr);
  }
  QTest::keyClicks(edit, "-+ .x9");
  EXPECT_EQ(GetText(field), u"1239");
  EXPECT_TRUE(DrainEvents().empty());  // key events never reach the queue
}

TEST_F(FieldTest, FilterSeesKeyDownThenTheCharacterTheKeyTypes) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    std::vector<Seen> expected;
    int32_t expectedMods;
  };
  const std::vector<Case> cases = {
      {"backspace", Qt::Key_Backspace, {}, {Down(8), Char(8)}, 0},
      {"delete", Qt::Key_Delete, {}, {Down(0x2E)}, 0},
      {"left", Qt::Key_Left, {}, {Down(0x25)}, 0},
      {"up", Qt::Key_Up, {}, {Down(0x26)}, 0},
      {"right", Qt::Key_Right, {}, {Down(0x27)}, 0},
      {"down", Qt::Key_Down, {}, {Down(0x28)}, 0},
      {"home", Qt::Key_Home, {}, {Down(0x24)}, 0},
      {"end", Qt::Key_End, {}, {Down(0x23)}, 0},
      // The modifier's own key-down comes first, as on the desktop.
      {"shift a", Qt::Key_A, Qt::ShiftModifier, {Down(0x10), Down('A'), Char('A')}, 1},
      {"ctrl v", Qt::Key_V, Qt::ControlModifier, {Down(0x11), Down('V'), Char(22)}, 2},
      {"ctrl a", Qt::Key_A, Qt::ControlModifier, {Down(0x11), Down('A'), Char(1)}, 2},
      {"ctrl z", Qt::Key_Z, Qt::ControlModifier, {Down(0x11), Down('Z'), Char(26)}, 2},
      {"space", Qt::Key_Space, {}, {Down(0x20), Char(' ')}, 0},
      {"ctrl 5", Qt::Key_5, Qt::ControlModifier, {Down(0x11), Down('5')}, 2},
  };
  for (const Case& c : cases) {
    rec.seen.clear();
    rec.raw.clear();
    Type(c.key, c.mods);
    EXPECT_EQ(rec.seen, c.expected) << c.name;
    EXPECT_EQ(rec.raw.back().mods, c.expectedMods) << c.name;
  }
  // A key typing a character that has no key of its own still shows both halves.
  rec.seen.clear();
  QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_Eacute, QString(QChar(0xE9)), Qt::NoModifier);
  ASSERT_EQ(rec.seen.size(), 2u);
  EXPECT_EQ(rec.seen[0].id, EVENT_KEYDOWN);
  EXPECT_EQ(rec.seen[1], Char(0xE9));
}

TEST_F(FieldTest, SwallowedKeyDownsDoNothingInTheField) {
  QGuiApplication::clipboard()->setText("987");
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
  };
  for (const Case& c : {Case{"delete", Qt::Key_Delete, {}}, Case{"left", Qt::Key_Left, {}},
                        Case{"right", Qt::Key_Right, {}}, Case{"home", Qt::Key_Home, {}},
                        Case{"end", Qt::Key_End, {}}, Case{"up", Qt::Key_Up, {}},
                        Case{"shift end", Qt::Key_End, Qt::ShiftModifier},
                        Case{"ctrl v", Qt::Key_V, Qt::ControlModifier},
                        Case{"shift insert", Qt::Key_Insert, Qt::ShiftModifier},
                        Case{"ctrl x", Qt::Key_X, Qt::ControlModifier},
                        Case{"ctrl a", Qt::Key_A, Qt::ControlModifier},
                        Case{"ctrl z", Qt::Key_Z, Qt::ControlModifier}}) {
    Prepare(u"1234", 2);
    QTest::keyClick(edit, c.key, c.mods);
    EXPECT_EQ(GetText(field), u"1234") << c.name;
    EXPECT_EQ(edit->cursorPosition(), 2) << c.name;
    EXPECT_FALSE(edit->hasSelectedText()) << c.name;
  }
  // Ctrl+X with a selection neither cuts nor copies.
  Prepare(u"1234", 0);
  edit->setSelection(1, 2);
  QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(GetText(field), u"1234");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("987"));
}

TEST_F(FieldTest, BackspaceAndDigitsActAtTheCaretAndOnTheSelection) {
  Prepare(u"1234", 4);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(GetText(field), u"123");
  Prepare(u"1234", 2);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(GetText(field), u"134");
  EXPECT_EQ(edit->cursorPosition(), 1);
  QTest::keyClick(edit, Qt::Key_7);
  EXPECT_EQ(GetText(field), u"1734");
  edit->setSelection(1, 2);  // the operator's mouse selection
  QTest::keyClick(edit, Qt::Key_9);
  EXPECT_EQ(GetText(field), u"194");
  edit->setSelection(0, 2);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(GetText(field), u"4");
  Prepare(u"", 0);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(GetText(field), u"");
}

TEST_F(FieldTest, FilterWithEverythingThroughActsLikeNoFilter) {
  rec.policy = Everything;
  QTest::keyClicks(edit, "ab");
  QTest::keyClick(edit, Qt::Key_Left);
  Type(Qt::Key_C, Qt::ShiftModifier);
  EXPECT_EQ(GetText(field), u"aCb");
  QTest::keyClick(edit, Qt::Key_Home);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(GetText(field), u"Cb");
  QGuiApplication::clipboard()->setText("xy");
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(GetText(field), u"xyCb");
}

TEST_F(FieldTest, SwallowedCharacterTypesNothingEvenWhenItsKeyDownPasses) {
  rec.policy = KeyDownsOnly;
  Prepare(u"12", 2);
  QTest::keyClicks(edit, "a3");
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(GetText(field), u"12");
  QTest::keyClick(edit, Qt::Key_Left);  // its key-down passed: the caret moves
  EXPECT_EQ(edit->cursorPosition(), 1);
}

TEST_F(FieldTest, FilteredFieldTriggersNoShortcut) {
  auto* action = new QAction(GadgetWidget(window));
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  GadgetWidget(window)->addAction(action);
  int fired = 0;
  QObject::connect(action, &QAction::triggered, [&] { ++fired; });
  QTest::keyClick(edit, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(rec.seen, (std::vector<Seen>{Down(0x11), Down('D'), Char(4)}));
  QTest::keyClick(GadgetWidget(next), Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(fired, 1);  // the shortcut itself works elsewhere
  delete action;
}

TEST_F(FieldTest, TabMovesTheFocusAndIsNeverShownToTheFilter) {
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_TRUE(GadgetWidget(next)->hasFocus());
  QTest::keyClick(GadgetWidget(next), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_TRUE(rec.seen.empty());
}

TEST_F(FieldTest, UnfilteredFieldTakesEveryKey) {
  QLineEdit* plain = qobject_cast<QLineEdit*>(GadgetWidget(next));
  plain->setFocus();
  QTest::keyClicks(plain, "Ab-1 x");
  QTest::keyClick(plain, Qt::Key_Home);
  QTest::keyClick(plain, Qt::Key_Delete);
  QTest::keyClick(plain, Qt::Key_End);
  QTest::keyClick(plain, Qt::Key_Backspace);
  EXPECT_EQ(GetText(next), u"b-1 ");
  QGuiApplication::clipboard()->setText("q");
  QTest::keyClick(plain, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(GetText(next), u"b-1 q");
  EXPECT_TRUE(rec.seen.empty());
}

TEST_F(FieldTest, ContextMenuAndProgramTextAreNotFiltered) {
  Prepare(u"5", 1);
  QGuiApplication::clipboard()->setText("-12");
  ContextMenuPick(edit, "Paste");
  EXPECT_EQ(GetText(field), u"5-12");
  ContextMenuPick(edit, "Select All");
  ContextMenuPick(edit, "Delete");
  EXPECT_EQ(GetText(field), u"");
  ContextMenuPick(edit, "Undo");
  EXPECT_EQ(GetText(field), u"5-12");
  SetText(field, u"abc");
  EXPECT_EQ(GetText(field), u"abc");
  EXPECT_TRUE(rec.seen.empty());
}

// --- line breaks -----------------------------------------------------------------------

TEST_F(FieldTest, SetTextKeepsOnlyTheFirstLine) {
  struct Case {
    const char16_t* set;
    const char16_t* kept;
  };
  for (const Case& c :
       {Case{u"Alice\nBob", u"Alice"}, Case{u"Alice\r\nBob", u"Alice"}, Case{u"Al\rice", u"Al"},
        Case{u"\nAlice", u""}, Case{u"Alice\n", u"Alice"}, Case{u"plain", u"plain"}}) {
    SetText(next, c.set);
    EXPECT_EQ(GetText(next), c.kept) << ToUtf8(c.set);
  }
  TGadget* created = CreateGadget(GadgetClass::TextField, u"one\ntwo", 10, 120, 100, 25, window, 0);
  EXPECT_EQ(GetText(created), u"one");
}

TEST_F(FieldTest, PasteKeepsOnlyThePastedTextBeforeItsFirstLineBreak) {
  QLineEdit* plain = qobject_cast<QLineEdit*>(GadgetWidget(next));
  struct Case {
    const char* clip;
    int selStart, selLength;  // selection replaced by the paste; length 0: caret at start
    const char16_t* after;
    int caret;
  };
  const Case cases[] = {
      {"12\n34", 1, 0, u"A12BC", 3},
      {"12\r\n34", 3, 0, u"ABC12", 5},
      {"12\r34", 0, 0, u"12ABC", 2},
      {"\nxyz", 1, 0, u"ABC", 1},
      {"no break", 1, 1, u"Ano breakC", 9},
      {"x\ny", 0, 3, u"x", 1},
      {"\r\n", 0, 3, u"", 0},
  };
  for (QLineEdit* target : {edit, plain}) {
    TGadget* gadget = target == edit ? field : next;
    for (const Case& c : cases) {
      SetText(gadget, u"ABC");
      target->setFocus();
      if (c.selLength > 0) {
        target->setSelection(c.selStart, c.selLength);
      } else {
        target->setCursorPosition(c.selStart);
      }
      QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clip));
      ContextMenuPick(target, "Paste");
      EXPECT_EQ(GetText(gadget), c.after) << c.clip;
      EXPECT_EQ(target->cursorPosition(), c.caret) << c.clip;
    }
  }
  // The keyboard's paste of an unfiltered field follows the same rule.
  SetText(next, u"");
  QGuiApplication::clipboard()->setText("Bob\nDROP TABLE");
  QTest::keyClick(plain, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(GetText(next), u"Bob");
  QTest::keyClicks(plain, "by");
  EXPECT_EQ(GetText(next), u"Bobby");
}

}  // namespace
