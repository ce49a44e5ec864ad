/*
 * Checks the editor's main window and its Create Entry window through the TGadget layer and the Qt
 * widgets behind it. It covers the desktop-centred placement formulas, each gadget's kind,
 * caption, client rectangle and enabled state, the state at start-up, key filtering in the numeric
 * fields and the Tab order. The parametrized suites take their rows from tables. Each row looks
 * its widget up through a function, so gadget pointers are read only inside the test, after the
 * Windows fixture has built the windows. Tests that type into Create Entry fields show that window
 * first with SetShow.
 */
#include "ui/windows.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e.h"
#include "platform/gui_testing.h"

// gtest finds this overload by argument-dependent lookup for QRect, so a failed rectangle
// comparison prints as "(x, y) WxH" instead of raw bytes.
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << "(" << r.x() << ", " << r.y() << ") " << r.width() << "x" << r.height();
}

namespace {

using cases::PrintTo;

// Title the main window must carry; it is converted to a QString before the comparison.
const std::u16string kTitle = u"Velmara by Quenwick v2";

// Every widget lookup in the tests goes through GadgetWidget.
QWidget* W(TGadget* gadget) {
  return GadgetWidget(gadget);
}
QLineEdit* Edit(TGadget* gadget) {
  // qobject_cast yields null when the gadget's widget is not a QLineEdit.
  return qobject_cast<QLineEdit*>(GadgetWidget(gadget));
}

QString Caption(QWidget* w) {
  // The window title is checked first, so a top-level widget is never read through the button or
  // label branches. A QCheckBox is a QAbstractButton, so it reports its text.
  if (w->isWindow()) return w->windowTitle();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
  // This placeholder stands for no real caption in the tables, so an unexpected widget kind fails
  // the caption check.
  return QStringLiteral("<unknown kind>");
}

// Position in the client area of the gadget's window, and its own outer size.
QRect ClientRect(QWidget* w) {
  // mapTo gives the offset from the window's top-left corner. For example, a button at 10,5 that
  // is 100 by 25 yields QRect(10, 5, 100, 25).
  return {w->mapTo(w->window(), QPoint(0, 0)), w->size()};
}

// The labels of this window alone, not of the windows it owns.
QList<QLabel*> Labels(QWidget* window) {
  QList<QLabel*> labels = window->findChildren<QLabel*>();
  // findChildren searches recursively, and the Create Entry window is a child of the main window.
  // Without this filter, the main window's list would also include the Create Entry window's
  // labels.
  labels.removeIf([window](QLabel* label) { return label->window() != window; });
  return labels;
}

// Returns null when no label matches. When two labels match, the test is failed and the last match
// is returned.
QLabel* FindLabel(QWidget* window, const QString& text) {
  QLabel* found = nullptr;
  for (QLabel* label : Labels(window)) {
    if (label->text() != text) continue;
    EXPECT_EQ(found, nullptr) << "two labels read " << text.toStdString();
    found = label;
  }
  return found;
}

// Gives the window system a bounded number of turns to settle a window's frame.
template <typename Pred>
bool WaitFor(Pred pred) {
  // Up to 200 polls 10 ms apart, about two seconds. Callers then repeat the check with EXPECT_EQ,
  // so a timeout shows both rectangles.
  for (int i = 0; i < 200 && !pred(); ++i) QTest::qWait(10);
  return pred();
}

void Activate(TGadget* window) {
  SetShow(window, true);
  QWidget* w = W(window);
  w->activateWindow();
  // Key clicks below go to the focus widget, so the window must really be active before a Tab
  // chain is walked.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// The program's windows as the editor builds them, reset around every test.
class Windows : public e2e::Editor {};

struct PositionCase {
  const char* label;
  // Desktop width and height given to the placement functions.
  int dw, dh;
  WindowPos main, create;
};
class WindowPosition : public testing::TestWithParam<PositionCase> {};

// Integer halving rounds down. For 1365x767: 682 - 150 = 532 and 383 - 200 = 183 for the main
// window, and 682 - 125 = 557 and 383 - 175 = 208 for Create Entry.
TEST_P(WindowPosition, CentresOnTheDesktopRoundingHalvesDown) {
  const PositionCase& c = GetParam();
  EXPECT_EQ(MainWindowPos(c.dw, c.dh), c.main);
  EXPECT_EQ(CreateWindowPos(c.dw, c.dh), c.create);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, WindowPosition,
    testing::Values(PositionCase{"1920x1080", 1920, 1080, {810, 340}, {835, 365}},
                    PositionCase{"1365x767", 1365, 767, {532, 183}, {557, 208}},
                    PositionCase{"800x600", 800, 600, {250, 100}, {275, 125}},
                    // never clamped to the screen
                    PositionCase{"1x1", 1, 1, {-150, -200}, {-125, -175}}),
    cases::ByLabel());

// One gadget as the window construction places it; the widget is looked up once the
// windows stand.
struct GadgetCase {
  std::string label;
  // Called in the test body, after the fixture has set the gadget pointers that are still unset
  // when the rows are built.
  std::function<QWidget*()> widget;
  // Checked with inherits, so a subclass of the named class also passes.
  const char* cls;
  // Empty for edits and the combo box, whose text or current item starts empty.
  QString caption;
  bool inCreateWindow;
  // Client-area position and outer size, as ClientRect computes them.
  QRect rect;
  bool enabled;
};
class EveryGadget : public Windows, public testing::WithParamInterface<GadgetCase> {};

TEST_P(EveryGadget, HasItsKindCaptionPlaceSizeAndState) {
  const GadgetCase& r = GetParam();
  QWidget* w = r.widget();
  QWidget* window = W(r.inCreateWindow ? createWindow : mainWindow);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->inherits(r.cls)) << w->metaObject()->className();
  EXPECT_EQ(Caption(w), r.caption);
  EXPECT_EQ(w->window(), window);
  EXPECT_EQ(ClientRect(w), r.rect);
  // The window's rect() starts at 0,0, so this fails when any part of the gadget falls outside the
  // client area.
  EXPECT_TRUE(window->rect().contains(r.rect)) << "cut off by the window's frame";
  EXPECT_EQ(w->isEnabled(), r.enabled);
  EXPECT_TRUE(w->isVisibleTo(window));
  if (auto* push = qobject_cast<QPushButton*>(w)) {
    EXPECT_FALSE(push->isDefault());
    // Neither default nor auto-default, so pressing Enter in a line edit triggers no button.
    EXPECT_FALSE(push->autoDefault()) << "Enter in a field would press it";
  }
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
  }
}

std::function<QWidget*()> Of(TGadget** gadget) {
  // Captures the address of the gadget variable, so the pointer is read when the lambda runs, not
  // when the row is built.
  return [gadget] { return W(*gadget); };
}
std::function<QWidget*()> LabelOf(bool inCreateWindow, const char* text) {
  // The label text is a string literal and the window flag a bool, so the by-value capture stays
  // valid for the whole run.
  return [=] { return FindLabel(W(inCreateWindow ? createWindow : mainWindow), text); };
}

// Eight fixed rows, then four rows for each field: its label and its line edit in each of the two
// windows.
std::vector<GadgetCase> GadgetCases() {
  std::vector<GadgetCase> rows = {
      {"Load Stats", Of(&loadButton), "QPushButton", "Load Stats", false, {10, 5, 100, 25}, true},
      {"Save Stats", Of(&saveButton), "QPushButton", "Save Stats", false, {10, 35, 100, 25}, false},
      {"Create Entry",
       Of(&createButton),
       "QPushButton",
       "Create Entry",
       false,
       {120, 5, 100, 25},
       false},
      {"Remove Entry",
       Of(&removeButton),
       "QPushButton",
       "Remove Entry",
       false,
       {120, 35, 100, 25},
       false},
      {"check box",
       Of(&preSteamCheckbox),
       "QCheckBox",
       "pre-Steam version",
       false,
       {10, 65, 150, 15},
       true},
      {"selector label",
       LabelOf(false, "Select entry:"),
       "QLabel",
       "Select entry:",
       false,
       {10, 90, 100, 20},
       true},
      {"entry selector", Of(&entrySelector), "QComboBox", "", false, {10, 110, 205, 25}, true},
      {"Add Entry", Of(&addButton), "QPushButton", "Add Entry", true, {10, 420, 100, 25}, false},
  };

  struct FieldRow {
    const char* mainLabel;
    int mainLabelY, entryY, entryW;
    const char* createLabel;
    int createLabelY, createY, createW;
  };
  // Main-window rows are spaced 50 pixels apart, and Create Entry rows 45. For example, Score has
  // its main label at y 300 and field at 320, and its create label at 145 and field at 165. The
  // two windows spell the User type label differently, and both spellings are checked.
  const FieldRow fields[F_COUNT] = {
      {"Player Name", 150, 170, 205, "Player Name", 10, 30, 170},
      {"User type", 200, 220, 40, "User Type", 55, 75, 40},
      {"KVRN ID/Steam64 ID", 250, 270, 170, "KVRN ID/Steam64 ID", 100, 120, 170},
      {"Score", 300, 320, 120, "Score", 145, 165, 120},
      {"Kills", 350, 370, 120, "Kills", 190, 210, 120},
      {"Deaths", 400, 420, 120, "Deaths", 235, 255, 120},
      {"Assists", 450, 470, 120, "Assists", 280, 300, 120},
      {"MVPs", 500, 520, 120, "MVPs", 325, 345, 120},
      {"Server time", 550, 570, 120, "Server time", 370, 390, 120},
  };
  for (int k = 0; k < F_COUNT; ++k) {
    const FieldRow& f = fields[k];
    // The KVRN label alone is 150 wide; every other label is 100.
    const int labelW = k == F_KVRN ? 150 : 100;
    // The field index keeps the row labels unique, because the field names themselves are not part
    // of them.
    const std::string n = std::to_string(k);
    rows.push_back({"main label " + n,
                    LabelOf(false, f.mainLabel),
                    "QLabel",
                    f.mainLabel,
                    false,
                    {10, f.mainLabelY, labelW, 20},
                    true});
    rows.push_back({"create label " + n,
                    LabelOf(true, f.createLabel),
                    "QLabel",
                    f.createLabel,
                    true,
                    {10, f.createLabelY, labelW, 20},
                    true});
    rows.push_back({"entry field " + n,
                    [k] { return W(entryFields[k]); },
                    "QLineEdit",
                    "",
                    false,
                    {10, f.entryY, f.entryW, 25},
                    true});
    rows.push_back({"create field " + n,
                    [k] { return W(createFields[k]); },
                    "QLineEdit",
                    "",
                    true,
                    {10, f.createY, f.createW, 25},
                    true});
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryGadget, testing::ValuesIn(GadgetCases()), cases::ByLabel());

TEST_F(Windows, HoldNoOtherLabelsThanThoseListed) {
  // The selector label plus one label per field. The filter in Labels keeps the Create Entry
  // window's nine labels out of this count.
  EXPECT_EQ(Labels(W(mainWindow)).size(), 10);
  EXPECT_EQ(Labels(W(createWindow)).size(), 9);
}

TEST_F(Windows, StartInTheirInitialState) {
  QWidget* mainW = W(mainWindow);
  QWidget* createW = W(createWindow);

  EXPECT_EQ(mainW->windowTitle(), QString::fromStdU16String(kTitle));
  EXPECT_TRUE(mainW->isVisible());
  EXPECT_TRUE(IsShown(mainWindow));

  EXPECT_EQ(createW->windowTitle(), "Create Entry");
  EXPECT_TRUE(createW->isWindow());
  EXPECT_EQ(createW->parentWidget(), mainW) << "owned by the main window";
  EXPECT_FALSE(createW->isVisible());
  EXPECT_FALSE(IsShown(createWindow));
  // Compared within 0.01, not exactly.
  EXPECT_NEAR(createW->windowOpacity(), 0.9, 0.01);

  auto* box = qobject_cast<QCheckBox*>(W(preSteamCheckbox));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->checkState(), Qt::Unchecked);
  // The gadget-layer state must agree with the Qt check state.
  EXPECT_EQ(ButtonState(preSteamCheckbox), 0);

  auto* combo = qobject_cast<QComboBox*>(W(entrySelector));
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->isEditable());
  EXPECT_EQ(combo->count(), 0);
  // The gadget-layer item count must agree with the combo box's own count.
  EXPECT_EQ(CountGadgetItems(entrySelector), 0);

  for (int k = 0; k < F_COUNT; ++k) {
    EXPECT_EQ(GetText(entryFields[k]), u"") << k;
    EXPECT_EQ(GetText(createFields[k]), u"") << k;
  }
}

// Seen right after the start-up, before any test's reset: the reset itself places, hides and
// disables, so only this shows what building the windows does.
TEST_F(Windows, StandAsTheStartUpBuiltThem) {
  // A snapshot taken during start-up, because the fixture's reset would overwrite what the
  // construction did.
  const e2e::StartState& start = e2e::Started();
  const int dw = DesktopWidth(), dh = DesktopHeight();
  // If x and y came out equal, swapping them would go unnoticed. On 1920x1080 they are 810 and
  // 340.
  ASSERT_NE(dw / 2 - 150, dh / 2 - 200) << "this desktop would hide x and y swapped";
  EXPECT_EQ(start.mainFrame, QRect(dw / 2 - 150, dh / 2 - 200, 235, 630));
  EXPECT_EQ(start.createFrame, QRect(dw / 2 - 125, dh / 2 - 175, 200, 475));
  EXPECT_TRUE(start.mainShown);
  EXPECT_FALSE(start.createShown);
  EXPECT_EQ(start.box, 0);
  EXPECT_EQ(start.items, 0);

  // Compared as a whole vector, so the snapshot must list these names in exactly this order: the
  // buttons and controls first, then every entry field, then every create field.
  std::vector<std::pair<std::string, bool>> enabled = {
      {"Load Stats", true}, {"Save Stats", false}, {"Create Entry", false}, {"Remove Entry", false},
      {"Add Entry", false}, {"check box", true},   {"entry selector", true}};
  // Every field enabled, the six layout-only ones too: the box is clear.
  for (const char* window : {"entry field ", "create field "}) {
    for (int f = 0; f < F_COUNT; ++f) enabled.emplace_back(window + std::to_string(f), true);
  }
  EXPECT_EQ(start.enabled, enabled);
  // One empty text for each field of both windows.
  EXPECT_EQ(start.texts, std::vector<QString>(2 * F_COUNT));
}

TEST_F(Windows, FramesStandWhereTheDesktopSizePutsThem) {
  const WindowPos mainPos = MainWindowPos(DesktopWidth(), DesktopHeight());
  const WindowPos createPos = CreateWindowPos(DesktopWidth(), DesktopHeight());
  QWidget* mainW = W(mainWindow);
  QWidget* createW = W(createWindow);
  // Exposure is awaited first, so the moves below act on a placed frame.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(mainW));
  // Moving the main window does not carry the Create Entry window along.
  mainW->move(mainW->pos() + QPoint(40, 30));
  SetShow(createWindow, true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(createW));

  const QRect createFrame(createPos.x, createPos.y, 200, 475);
  // The window system can apply geometry asynchronously, so the frame is polled before the exact
  // check.
  WaitFor([&] { return createW->frameGeometry() == createFrame; });
  EXPECT_EQ(createW->frameGeometry(), createFrame);

  // Undoing the earlier offset should land the main frame back on the computed position, which
  // confirms where it was placed.
  mainW->move(mainW->pos() - QPoint(40, 30));
  const QRect mainFrame(mainPos.x, mainPos.y, 235, 630);
  WaitFor([&] { return mainW->frameGeometry() == mainFrame; });
  EXPECT_EQ(mainW->frameGeometry(), mainFrame);
}

// The keys a numeric field refuses, tried on "123" typed in with "12" selected.
struct DeadKey {
  const char* label;
  // The key is sent together with mods, so each row can stand for a plain key or a shortcut.
  Qt::Key key;
  Qt::KeyboardModifiers mods;
};
const DeadKey kDeadKeys[] = {
    {"Delete", Qt::Key_Delete, Qt::NoModifier},
    {"Left", Qt::Key_Left, Qt::NoModifier},
    {"Right", Qt::Key_Right, Qt::NoModifier},
    {"Up", Qt::Key_Up, Qt::NoModifier},
    {"Down", Qt::Key_Down, Qt::NoModifier},
    {"Home", Qt::Key_Home, Qt::NoModifier},
    {"End", Qt::Key_End, Qt::NoModifier},
    {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier},
    {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
    {"Ctrl+X", Qt::Key_X, Qt::ControlModifier},
    {"Ctrl+C", Qt::Key_C, Qt::ControlModifier},
    {"Ctrl+A", Qt::Key_A, Qt::ControlModifier},
    {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},
    {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier},
    {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier},
    {"space", Qt::Key_Space, Qt::NoModifier},
    {"minus", Qt::Key_Minus, Qt::NoModifier},
};

struct NumericFieldCase {
  std::string label;
  bool inCreateWindow;
  int field;
};

std::vector<NumericFieldCase> NumericFieldCases() {
  const char* names[F_COUNT] = {"name",   "user type", "kvrn", "score",      "kills",
                                "deaths", "assists",   "mvps", "server time"};
  std::vector<NumericFieldCase> out;
  for (bool create : {false, true}) {
    // Starts at F_USERTYPE, so rows cover that field and every later one in both windows. Each row
    // is named from names by its field index.
    for (int k = F_USERTYPE; k < F_COUNT; ++k)
      out.push_back({std::string(create ? "create " : "entry ") + names[k], create, k});
  }
  return out;
}

class NumericField : public Windows, public testing::WithParamInterface<NumericFieldCase> {};

TEST_P(NumericField, TakesDigitsAndBackspaceOnly) {
  const NumericFieldCase& c = GetParam();
  // The Create Entry fields are hidden until their window is shown.
  SetShow(createWindow, true);
  TGadget* field = (c.inCreateWindow ? createFields : entryFields)[c.field];
  QLineEdit* edit = Edit(field);
  edit->setFocus();
  // The letter is dropped, so only the three digits stay.
  QTest::keyClicks(edit, "12a3");
  EXPECT_EQ(edit->text(), "123");
  // Signs, the point, space, letters and the comma are all refused.
  QTest::keyClicks(edit, "+-. x,");
  EXPECT_EQ(edit->text(), "123");
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "12");
  edit->selectAll();
  // With everything selected, Backspace clears the whole field, so deleting a selection is
  // allowed.
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "");
  QTest::keyClicks(edit, "4501");
  // Read back through the gadget layer, so it confirms the gadget sees the typed digits.
  EXPECT_EQ(GetText(field), u"4501");
}

INSTANTIATE_TEST_SUITE_P(Windows, NumericField, testing::ValuesIn(NumericFieldCases()),
                         cases::ByLabel());

class DeadKeys : public Windows, public testing::WithParamInterface<DeadKey> {};

TEST_P(DeadKeys, DoNothingInANumericField) {
  const DeadKey& dead = GetParam();
  QClipboard* clipboard = QGuiApplication::clipboard();
  SetShow(createWindow, true);
  // One field from each window, each reset to empty before typing.
  for (TGadget* field : {entryFields[F_SCORE], createFields[F_KVRN]}) {
    QLineEdit* edit = Edit(field);
    SetText(field, u"");
    QTest::keyClicks(edit, "123");  // typed, so Ctrl+Z would have something to undo
    // Selects "12", which leaves the cursor at position 2.
    edit->setSelection(0, 2);
    // A known clipboard value shows whether Ctrl+V pasted or Ctrl+C and Ctrl+X copied.
    clipboard->setText("77");
    QTest::keyClick(edit, dead.key, dead.mods);
    // Text, selection, cursor and clipboard all unchanged means the key neither edited, moved nor
    // copied.
    EXPECT_EQ(edit->text(), "123");
    EXPECT_EQ(edit->selectedText(), "12");
    EXPECT_EQ(edit->cursorPosition(), 2);
    EXPECT_EQ(clipboard->text(), "77");
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, DeadKeys, testing::ValuesIn(kDeadKeys), cases::ByLabel());

TEST_F(Windows, PasteFromTheMenuAndProgramTextAreNotFiltered) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  const char* texts[] = {"-12", "abc", "$1F"};
  // One numeric field from each window, with text that typing would refuse.
  for (TGadget* field : {entryFields[F_KVRN], createFields[F_TIME]}) {
    QLineEdit* edit = Edit(field);
    for (const char* text : texts) {
      SetText(field, u"");
      clipboard->setText(text);
      edit->paste();  // what the context menu's Paste entry runs
      EXPECT_EQ(edit->text(), text);
    }
    // Text set by the program keeps its sign, space and letter.
    SetText(field, u"-5 x");
    EXPECT_EQ(GetText(field), u"-5 x");
  }
}

TEST_F(Windows, NameFieldsTakeEveryKey) {
  SetShow(createWindow, true);
  for (TGadget* field : {entryFields[F_NAME], createFields[F_NAME]}) {
    QLineEdit* edit = Edit(field);
    // Letters, space, the minus sign, digits and punctuation all pass in a name field.
    QTest::keyClicks(edit, "Ab -1!.z");
    EXPECT_EQ(edit->text(), "Ab -1!.z");
    QTest::keyClick(edit, Qt::Key_Home);
    // Home then Delete removes the leading "A", so the editing keys work in name fields.
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "b -1!.z");
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "b -1!.");
    QGuiApplication::clipboard()->setText("Q");
    // Ctrl+V pastes here, unlike in the numeric fields.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "b -1!.Q");
  }
}

// Tabs from the first gadget of the chain and expects the focus at each of the others, then
// back at the first; Backtab then goes the other way.
void ExpectTabChain(QWidget* window, const std::vector<QWidget*>& chain) {
  // An assertion failure here leaves only this helper, so the calling test carries on.
  chain.front()->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(window->focusWidget(), chain.front());
  // i runs from 1 to size, so the last Tab is expected to wrap back to chain[0] through i % size.
  for (size_t i = 1; i <= chain.size(); ++i) {
    // Keys are sent to whichever widget has focus now, because each Tab moves it.
    QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), chain[i % chain.size()]) << "after Tab number " << i;
  }
  // Walks i from size - 1 down to 0. For a chain of three, Tab expects 1, 2, 0 and Backtab then
  // expects 2, 1, 0.
  for (size_t i = chain.size(); i-- > 0;) {
    QTest::keyClick(window->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window->focusWidget(), chain[i]) << "Backtab towards " << i;
  }
}

TEST_F(Windows, TabFollowsTheListedOrderPassingDisabledButtons) {
  std::vector<QWidget*> fieldsMain, fieldsCreate;
  for (int k = 0; k < F_COUNT; ++k) fieldsMain.push_back(W(entryFields[k]));
  for (int k = 0; k < F_COUNT; ++k) fieldsCreate.push_back(W(createFields[k]));

  Activate(mainWindow);
  // With the other buttons disabled, Tab skips them; only Load Stats is reachable among the
  // buttons.
  std::vector<QWidget*> before = {W(loadButton), W(preSteamCheckbox), W(entrySelector)};
  before.insert(before.end(), fieldsMain.begin(), fieldsMain.end());
  {
    SCOPED_TRACE("main window, buttons disabled");
    ExpectTabChain(W(mainWindow), before);
  }

  for (TGadget* button : {saveButton, createButton, removeButton, addButton}) {
    SetEnabled(button, true);
  }
  // Once enabled, the buttons join the chain in this order, ahead of the check box.
  std::vector<QWidget*> after = {W(loadButton),   W(saveButton),       W(createButton),
                                 W(removeButton), W(preSteamCheckbox), W(entrySelector)};
  after.insert(after.end(), fieldsMain.begin(), fieldsMain.end());
  {
    SCOPED_TRACE("main window, buttons enabled");
    ExpectTabChain(W(mainWindow), after);
  }

  // The Create Entry window has to be active before its own focus chain can be walked.
  Activate(createWindow);
  std::vector<QWidget*> create = {W(addButton)};
  create.insert(create.end(), fieldsCreate.begin(), fieldsCreate.end());
  {
    SCOPED_TRACE("Create Entry window, Add Entry enabled");
    ExpectTabChain(W(createWindow), create);
  }
  SetEnabled(addButton, false);
  {
    SCOPED_TRACE("Create Entry window, Add Entry disabled");
    // A disabled Add Entry drops out of the chain, leaving only the fields.
    ExpectTabChain(W(createWindow), fieldsCreate);
  }
}

}  // namespace
