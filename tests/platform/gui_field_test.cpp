// Single-line text fields: the key filter hook through real key events, and the rule that
// a field never takes in a line break.
#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>

#include "gui_fixture.h"

namespace {

// Keeps only the event kind and its data from each filtered event, so a whole sequence of events
// can be compared in one EXPECT_EQ through the defaulted operator==.
struct Seen {
  int32_t id;
  int32_t data;
  bool operator==(const Seen&) const = default;
};

// gtest finds this overload and uses it to print Seen values in failure messages: the kind as down
// or char, with ? for any other id, then the data in hex.
void PrintTo(const Seen& s, std::ostream* os) {
  *os << (s.id == EVENT_KEYDOWN   ? "down "
          : s.id == EVENT_KEYCHAR ? "char "
                                  : "? ")
      << std::hex << "0x" << s.data;
}

// State shared between a test and the filter. Record appends every event it is shown to both lists
// and lets policy give the answer; Prepare clears seen but not raw, and raw keeps whole events so
// source and extra can be checked.
struct Recorder {
  std::vector<Seen> seen;
  std::vector<TEvent> raw;
  // Record calls this without a null check, so it must be set before any key reaches the filtered
  // field; SetUp sets it to DigitsOnly.
  int (*policy)(const TEvent&) = nullptr;
};

// Lets only character events of digits and backspace through, like the numeric fields.
int DigitsOnly(const TEvent& ev) {
  // Every key-down gets 0, so with this policy Delete, the arrows and the Ctrl shortcuts do
  // nothing. Backspace still deletes because its character event, data 8, passes.
  if (ev.id != EVENT_KEYCHAR) return 0;
  return ev.data == 8 || (ev.data >= '0' && ev.data <= '9');
}
// Returning 1 for every event lets the field act on all keys, as if it had no filter.
int Everything(const TEvent&) {
  return 1;
}
// Key-downs pass and every character event is swallowed, so the caret can move but nothing is
// typed.
int KeyDownsOnly(const TEvent& ev) {
  return ev.id == EVENT_KEYDOWN;
}

// The callback that SetFilter installs. context is the Recorder given there, each event is logged
// before the policy answers, and the policy's result decides whether the field acts on the event.
int Record(const TEvent& ev, void* context) {
  auto* rec = static_cast<Recorder*>(context);
  rec->seen.push_back({ev.id, ev.data});
  rec->raw.push_back(ev);
  return rec->policy(ev);
}

// Builders for expected entries, so expectations read as Down(code) and Char(ch).
Seen Down(int32_t code) {
  return {EVENT_KEYDOWN, code};
}
Seen Char(int32_t ch) {
  return {EVENT_KEYCHAR, ch};
}

// Opens the field's own context menu as the operator would and picks the named entry.
void ContextMenuPick(QLineEdit* edit, const QString& actionName) {
  // The event is sent straight to the line edit instead of a right click. sendEvent returns with
  // the menu still open, and that lets it be found below as the active popup.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(edit, &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QStringList names;
  for (QAction* action : menu->actions()) {
    // Labels can carry a shortcut after a tab and an & mnemonic; both are stripped, so
    // "&Paste\tCtrl+V" becomes Paste and callers pass plain names.
    const QString name = action->text().section('\t', 0, 0).remove('&');
    names << name;
    if (name == actionName) {
      // A disabled entry would do nothing when picked, so the test stops here rather than go on
      // with unchanged text.
      ASSERT_TRUE(action->isEnabled()) << actionName.toStdString();
      menu->setActiveAction(action);
      // Return on the active action triggers it through the menu itself, as a keyboard choice
      // would.
      QTest::keyClick(menu, Qt::Key_Return);
      // Waits until the menu is gone, so the next pick opens a fresh menu.
      EXPECT_SOON(!QApplication::activePopupWidget());
      return;
    }
  }
  // The menu is closed before failing so it does not stay open, and the failure message lists
  // every entry that was found.
  menu->close();
  FAIL() << "no context menu entry " << actionName.toStdString() << " among "
         << names.join(',').toStdString();
}

// Each test gets two empty text fields in the fixture's window. field carries the recording filter
// with DigitsOnly and starts focused; next has no filter and serves as the Tab target and the
// plain counterpart.
class FieldTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    field = CreateGadget(GadgetClass::TextField, u"", 10, 30, 170, 25, window, 0);
    next = CreateGadget(GadgetClass::TextField, u"", 10, 75, 170, 25, window, 0);
    // All the key tests drive the QLineEdit directly, so a gadget backed by another widget type
    // ends the setup here.
    edit = qobject_cast<QLineEdit*>(GadgetWidget(field));
    ASSERT_NE(edit, nullptr);
    rec.policy = DigitsOnly;
    // &rec comes back to Record as its context. rec is a fixture member, so it lives as long as
    // the field can receive keys in the test.
    SetFilter(field, Record, &rec);
    // The Tab and shortcut tests depend on where focus starts.
    edit->setFocus();
  }
  void TearDown() override {
    // The clipboard is shared across tests, so clearing it keeps one test's paste source from
    // reaching the next.
    QGuiApplication::clipboard()->clear();
    GuiTest::TearDown();
  }
  // A key stroke as a keyboard makes it: shifted letters type capitals.
  void Type(Qt::Key key, Qt::KeyboardModifiers mods) {
    QString text;
    // Only letters without Ctrl and Space get text. With Shift, the Qt key code itself is used,
    // and for A..Z it equals the capital; otherwise it is moved down to lowercase. So Key_C types
    // C with Shift and c without. With Ctrl the text stays empty.
    if (key >= Qt::Key_A && key <= Qt::Key_Z && !(mods & Qt::ControlModifier)) {
      text = QChar((mods & Qt::ShiftModifier) ? key : key - Qt::Key_A + 'a');
    } else if (key == Qt::Key_Space) {
      text = " ";
    }
    QTest::sendKeyEvent(QTest::Click, edit, key, text, mods);
  }
  // Puts text and caret into the field from code, which the filter does not see.
  void Prepare(const char16_t* text, int caret) {
    // SetText goes around the filter, so starting texts need not be digits.
    SetText(field, text);
    edit->setCursorPosition(caret);
    // Only seen is cleared; raw keeps the events recorded so far.
    rec.seen.clear();
  }
  TGadget* field = nullptr;
  TGadget* next = nullptr;
  QLineEdit* edit = nullptr;
  Recorder rec;
};

TEST_F(FieldTest, DigitFilterKeepsOnlyDigitsOfTypedText) {
  // keyClicks sends a key-down and a character for each letter. The a's key-down carries the
  // capital A while its character is the lowercase a, and DigitsOnly swallows both.
  QTest::keyClicks(edit, "12a3");
  EXPECT_EQ(GetText(field), u"123");
  EXPECT_EQ(rec.seen, (std::vector<Seen>{Down('1'), Char('1'), Down('2'), Char('2'), Down('A'),
                                         Char('a'), Down('3'), Char('3')}));
  // Every filtered event names the filtered gadget as its source and carries a null extra.
  for (const TEvent& ev : rec.raw) {
    EXPECT_EQ(ev.source, field);
    EXPECT_EQ(ev.extra, nullptr);
  }
  // Minus, plus, space, dot and x are all swallowed; only 9 is appended at the caret, which is
  // still at the end.
  QTest::keyClicks(edit, "-+ .x9");
  EXPECT_EQ(GetText(field), u"1239");
  EXPECT_TRUE(DrainEvents().empty());  // key events never reach the queue
}

struct StrokeCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers mods;
  std::vector<Seen> expected;
  int32_t expectedMods;
};

class FieldStrokeTest : public FieldTest, public testing::WithParamInterface<StrokeCase> {};

// Both lists are cleared first, so only this one stroke is compared. The modifiers are checked on
// the last recorded event.
TEST_P(FieldStrokeTest, FilterSeesKeyDownThenTheCharacterTheKeyTypes) {
  const StrokeCase& c = GetParam();
  rec.seen.clear();
  rec.raw.clear();
  Type(c.key, c.mods);
  EXPECT_EQ(rec.seen, c.expected);
  ASSERT_FALSE(rec.raw.empty());
  EXPECT_EQ(rec.raw.back().mods, c.expectedMods);
}

// Keys that type nothing give a lone key-down. Backspace, Space and letters also give a character
// event. Shift and Ctrl each add their own key-down first and give mods 1 and 2; Ctrl with a
// letter still gives a character, but Ctrl+5 gives none.
INSTANTIATE_TEST_SUITE_P(
    Keys, FieldStrokeTest,
    testing::Values(
        StrokeCase{"backspace", Qt::Key_Backspace, {}, {Down(8), Char(8)}, 0},
        StrokeCase{"delete", Qt::Key_Delete, {}, {Down(0x2E)}, 0},
        StrokeCase{"left", Qt::Key_Left, {}, {Down(0x25)}, 0},
        StrokeCase{"up", Qt::Key_Up, {}, {Down(0x26)}, 0},
        StrokeCase{"right", Qt::Key_Right, {}, {Down(0x27)}, 0},
        StrokeCase{"down", Qt::Key_Down, {}, {Down(0x28)}, 0},
        StrokeCase{"home", Qt::Key_Home, {}, {Down(0x24)}, 0},
        StrokeCase{"end", Qt::Key_End, {}, {Down(0x23)}, 0},
        // The modifier's own key-down comes first, as on the desktop.
        StrokeCase{"shift_a", Qt::Key_A, Qt::ShiftModifier, {Down(0x10), Down('A'), Char('A')}, 1},
        StrokeCase{"ctrl_v", Qt::Key_V, Qt::ControlModifier, {Down(0x11), Down('V'), Char(22)}, 2},
        StrokeCase{"ctrl_a", Qt::Key_A, Qt::ControlModifier, {Down(0x11), Down('A'), Char(1)}, 2},
        StrokeCase{"ctrl_z", Qt::Key_Z, Qt::ControlModifier, {Down(0x11), Down('Z'), Char(26)}, 2},
        StrokeCase{"space", Qt::Key_Space, {}, {Down(0x20), Char(' ')}, 0},
        StrokeCase{"ctrl_5", Qt::Key_5, Qt::ControlModifier, {Down(0x11), Down('5')}, 2}),
    CaseName());

TEST_F(FieldTest, KeyWithoutACodeOfItsOwnStillShowsBothHalves) {
  // A key typing a character that has no key of its own still shows both halves.
  QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_Eacute, QString(QChar(0xE9)), Qt::NoModifier);
  // The size is asserted before indexing. The key-down's data is not checked, only that it comes
  // first, and the character event carries the same code that the key event's text held.
  ASSERT_EQ(rec.seen.size(), 2u);
  EXPECT_EQ(rec.seen[0].id, EVENT_KEYDOWN);
  EXPECT_EQ(rec.seen[1], Char(0xE9));
}

struct SwallowCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers mods;
};

class FieldSwallowTest : public FieldTest, public testing::WithParamInterface<SwallowCase> {};

// Prepare puts the caret mid-text and the clipboard holds digits that DigitsOnly would accept. A
// paste, cut, selection or caret move would each show in text, caret or selection, so all three
// staying put shows the key-down was swallowed.
TEST_P(FieldSwallowTest, SwallowedKeyDownsDoNothingInTheField) {
  const SwallowCase& c = GetParam();
  QGuiApplication::clipboard()->setText("987");
  Prepare(u"1234", 2);
  QTest::keyClick(edit, c.key, c.mods);
  EXPECT_EQ(GetText(field), u"1234");
  EXPECT_EQ(edit->cursorPosition(), 2);
  EXPECT_FALSE(edit->hasSelectedText());
}

// Each case is a stroke whose effect comes from its key-down: deleting, moving, selecting,
// clipboard use, select all or undo.
INSTANTIATE_TEST_SUITE_P(
    Keys, FieldSwallowTest,
    testing::Values(SwallowCase{"delete", Qt::Key_Delete, {}},
                    SwallowCase{"left", Qt::Key_Left, {}}, SwallowCase{"right", Qt::Key_Right, {}},
                    SwallowCase{"home", Qt::Key_Home, {}}, SwallowCase{"end", Qt::Key_End, {}},
                    SwallowCase{"up", Qt::Key_Up, {}},
                    SwallowCase{"shift_end", Qt::Key_End, Qt::ShiftModifier},
                    SwallowCase{"ctrl_v", Qt::Key_V, Qt::ControlModifier},
                    SwallowCase{"shift_insert", Qt::Key_Insert, Qt::ShiftModifier},
                    SwallowCase{"ctrl_x", Qt::Key_X, Qt::ControlModifier},
                    SwallowCase{"ctrl_a", Qt::Key_A, Qt::ControlModifier},
                    SwallowCase{"ctrl_z", Qt::Key_Z, Qt::ControlModifier}),
    CaseName());

TEST_F(FieldTest, SwallowedCutAndCopyLeaveTheSelectionAndTheClipboard) {
  // Ctrl+X with a selection neither cuts nor copies.
  QGuiApplication::clipboard()->setText("987");
  // The selection is made from code after Prepare. The clipboard still holding 987 afterwards
  // shows that neither Ctrl+X nor Ctrl+C copied.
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
  // From 1234 with the caret at 2, Backspace removes the 2 and leaves the caret at 1; typing 7
  // there gives 1734.
  Prepare(u"1234", 2);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(GetText(field), u"134");
  EXPECT_EQ(edit->cursorPosition(), 1);
  QTest::keyClick(edit, Qt::Key_7);
  EXPECT_EQ(GetText(field), u"1734");
  // Selecting one unit from position 1 picks the 7, so typing 9 replaces it and gives 194.
  // Selecting two units from 0 and pressing Backspace then leaves 4.
  edit->setSelection(1, 2);  // the operator's mouse selection
  QTest::keyClick(edit, Qt::Key_9);
  EXPECT_EQ(GetText(field), u"194");
  edit->setSelection(0, 2);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(GetText(field), u"4");
  // Backspace in an empty field changes nothing and must not fail.
  Prepare(u"", 0);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(GetText(field), u"");
}

TEST_F(FieldTest, FilterWithEverythingThroughActsLikeNoFilter) {
  rec.policy = Everything;
  // ab, then Left, then Shift+C inserts before the b, giving aCb. Home and Delete remove the first
  // unit, giving Cb. Ctrl+V pastes at the caret, still at 0, giving xyCb.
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
  // Because the characters are swallowed, a, 3 and Backspace all change nothing, even though
  // Backspace's key-down passes. This shows Backspace deletes through its character event.
  rec.policy = KeyDownsOnly;
  Prepare(u"12", 2);
  QTest::keyClicks(edit, "a3");
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(GetText(field), u"12");
  QTest::keyClick(edit, Qt::Key_Left);  // its key-down passed: the caret moves
  EXPECT_EQ(edit->cursorPosition(), 1);
}

TEST_F(FieldTest, FilteredFieldTriggersNoShortcut) {
  // A window-level shortcut on the same key is what the filtered field must keep from firing. The
  // action is deleted at the end of the test.
  auto* action = new QAction(GadgetWidget(window));
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  GadgetWidget(window)->addAction(action);
  int fired = 0;
  QObject::connect(action, &QAction::triggered, [&] { ++fired; });
  QTest::keyClick(edit, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(fired, 0);
  // The filter is still shown the whole stroke, including its character event, before it is
  // swallowed.
  EXPECT_EQ(rec.seen, (std::vector<Seen>{Down(0x11), Down('D'), Char(4)}));
  // The same keys on the unfiltered field do fire the shortcut, so a count of zero above comes
  // from the filter, not from a broken shortcut.
  QTest::keyClick(GadgetWidget(next), Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(fired, 1);  // the shortcut itself works elsewhere
  delete action;
}

TEST_F(FieldTest, TabMovesTheFocusAndIsNeverShownToTheFilter) {
  // Tab and Backtab move focus without reaching the filter. Even DigitsOnly, which swallows every
  // key-down, cannot trap focus in the field.
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_TRUE(GadgetWidget(next)->hasFocus());
  QTest::keyClick(GadgetWidget(next), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_TRUE(rec.seen.empty());
}

// next has no filter. Ab-1 x loses its first unit to Home and Delete and its last to End and
// Backspace, leaving b-1 followed by a space; then the paste appends q.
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
  // rec only records events of field, so it stays empty here.
  EXPECT_TRUE(rec.seen.empty());
}

// Menu actions and SetText are not key events, so they bypass the filter. A minus gets in through
// Paste, Undo restores the text from before the Delete, and letters get in through SetText.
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

struct FirstLineCase {
  // name labels the case, set is the text given to SetText, and kept is what GetText must return.
  const char* name;
  const char16_t* set;
  const char16_t* kept;
};

class FieldFirstLineTest : public FieldTest, public testing::WithParamInterface<FirstLineCase> {};

// Text is kept up to its first CR or LF. Alice\r\nBob keeps Alice, and a leading LF keeps nothing.
TEST_P(FieldFirstLineTest, SetTextKeepsOnlyTheFirstLine) {
  const FirstLineCase& c = GetParam();
  SetText(next, c.set);
  EXPECT_EQ(GetText(next), c.kept);
}

INSTANTIATE_TEST_SUITE_P(Texts, FieldFirstLineTest,
                         testing::Values(FirstLineCase{"lf", u"Alice\nBob", u"Alice"},
                                         FirstLineCase{"cr_lf", u"Alice\r\nBob", u"Alice"},
                                         FirstLineCase{"cr", u"Al\rice", u"Al"},
                                         FirstLineCase{"leading_lf", u"\nAlice", u""},
                                         FirstLineCase{"trailing_lf", u"Alice\n", u"Alice"},
                                         FirstLineCase{"plain", u"plain", u"plain"}),
                         CaseName());

TEST_F(FieldTest, CreatedFieldKeepsOnlyTheFirstLine) {
  // The text given at creation follows the same first-line rule as SetText.
  TGadget* created = CreateGadget(GadgetClass::TextField, u"one\ntwo", 10, 120, 100, 25, window, 0);
  EXPECT_EQ(GetText(created), u"one");
}

struct PasteCase {
  const char* name;
  bool filtered;  // into the field with the filter, or the plain one
  const char* clip;
  int selStart, selLength;  // selection replaced by the paste; length 0: caret at start
  const char16_t* after;
  // The caret expected after the paste, just past the inserted part.
  int caret;
};

class FieldPasteTest : public FieldTest, public testing::WithParamInterface<PasteCase> {};

TEST_P(FieldPasteTest, PasteKeepsOnlyThePastedTextBeforeItsFirstLineBreak) {
  const PasteCase& c = GetParam();
  TGadget* gadget = c.filtered ? field : next;
  auto* target = qobject_cast<QLineEdit*>(GadgetWidget(gadget));
  SetText(gadget, u"ABC");
  target->setFocus();
  // A length of 0 means a plain caret at selStart; otherwise the paste replaces the selection.
  if (c.selLength > 0) {
    target->setSelection(c.selStart, c.selLength);
  } else {
    target->setCursorPosition(c.selStart);
  }
  QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clip));
  ContextMenuPick(target, "Paste");
  EXPECT_EQ(GetText(gadget), c.after);
  EXPECT_EQ(target->cursorPosition(), c.caret);
}

std::vector<PasteCase> PasteCases() {
  // In lf_at_1, ABC with the caret at 1 and clipboard 12, LF, 34 pastes only 12, giving A12BC with
  // the caret at 3. only_after_the_break pastes nothing and the caret stays at 1.
  const PasteCase cases[] = {
      {"lf_at_1", false, "12\n34", 1, 0, u"A12BC", 3},
      {"cr_lf_at_end", false, "12\r\n34", 3, 0, u"ABC12", 5},
      {"cr_at_start", false, "12\r34", 0, 0, u"12ABC", 2},
      {"only_after_the_break", false, "\nxyz", 1, 0, u"ABC", 1},
      {"no_break_over_a_selection", false, "no break", 1, 1, u"Ano breakC", 9},
      {"over_everything", false, "x\ny", 0, 3, u"x", 1},
      {"only_a_break_over_everything", false, "\r\n", 0, 3, u"", 0},
  };
  // Both fields, filtered and plain, take each paste the same way.
  std::vector<PasteCase> all;
  // Each case is copied by value and run twice, first for the filtered field and then for the
  // plain one.
  for (bool filtered : {true, false}) {
    for (PasteCase c : cases) {
      c.filtered = filtered;
      all.push_back(c);
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Clipboard, FieldPasteTest, testing::ValuesIn(PasteCases()),
                         [](const testing::TestParamInfo<PasteCase>& param) {
                           // The prefix keeps test names unique, since each case name appears once
                           // for each field.
                           return std::string(param.param.filtered ? "filtered_" : "plain_") +
                                  param.param.name;
                         });

TEST_F(FieldTest, KeyboardPasteOfAPlainFieldKeepsTheFirstLine) {
  // The keyboard's paste of an unfiltered field follows the same rule.
  QLineEdit* plain = qobject_cast<QLineEdit*>(GadgetWidget(next));
  // Ctrl+V on next pastes only Bob. Typing by afterwards gives Bobby, which shows the caret ended
  // just after the pasted part.
  plain->setFocus();
  SetText(next, u"");
  QGuiApplication::clipboard()->setText("Bob\nDROP TABLE");
  QTest::keyClick(plain, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(GetText(next), u"Bob");
  QTest::keyClicks(plain, "by");
  EXPECT_EQ(GetText(next), u"Bobby");
}

// --- long texts ------------------------------------------------------------------------

TEST_F(FieldTest, TextFarPastQtsDefaultLimitComesBackWholeAndTakesTyping) {
  // Qt's default maximum of 32767 would cut a long name that the program merely shows.
  std::u16string name;
  // 40000 units that cycle a through z, so any cut or shift in the text shows up in the
  // comparison.
  for (int i = 0; i < 40000; ++i) name += static_cast<char16_t>(u'a' + i % 26);
  // Both fields give the whole text back through SetText and GetText.
  for (TGadget* g : {field, next}) {
    SetText(g, name);
    EXPECT_EQ(GetText(g), name);
  }
  // The filtered field takes a digit at the caret, the plain one any key, and both lose
  // one unit to Backspace.
  Prepare(name.c_str(), 40000);
  QTest::keyClick(edit, Qt::Key_7);
  QTest::keyClick(edit, Qt::Key_X);  // swallowed by the digit filter
  EXPECT_EQ(GetText(field), name + u"7");
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_Backspace);
  // The two Backspaces remove the 7 and then the last letter, leaving the first 39999 units.
  EXPECT_EQ(GetText(field), name.substr(0, 39999));

  auto* plain = qobject_cast<QLineEdit*>(GadgetWidget(next));
  plain->setFocus();
  // Typing at position 0 of the plain field shows it still takes input at this length.
  plain->setCursorPosition(0);
  QTest::keyClicks(plain, "Z!");
  EXPECT_EQ(GetText(next), u"Z!" + name);
  // end(false) moves the caret to the end without selecting.
  plain->end(false);
  QTest::keyClick(plain, Qt::Key_Backspace);
  EXPECT_EQ(GetText(next), u"Z!" + name.substr(0, 39999));
  // None of the typing or SetText calls queued an event.
  EXPECT_TRUE(DrainEvents().empty());
}

}  // namespace
