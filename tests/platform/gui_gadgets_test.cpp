// Windows, buttons, the check box, the combo box and the event queue, through real widgets.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <new>

#include "gui_fixture.h"
#include "platform/gui_items.h"

namespace {

using GadgetTest = GuiTest;

// --- windows ---------------------------------------------------------------------------

TEST_F(GadgetTest, CloseBoxQueuesWindowCloseAndLeavesTheWindowShown) {
  // One refused close gives exactly one EVENT_WINDOWCLOSE naming the window, and the window stays
  // up.
  QWidget* w = GadgetWidget(window);
  EXPECT_FALSE(w->close());  // the close request is refused...
  const auto events = DrainEvents();
  ASSERT_EQ(events.size(), 1u);  // ...and reported once
  EXPECT_EQ(events[0].id, EVENT_WINDOWCLOSE);
  EXPECT_EQ(events[0].source, window);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(IsShown(window));

  // A disabled window's close box queues nothing. The window is enabled again before TearDown.
  SetEnabled(window, false);
  w->close();
  EXPECT_TRUE(DrainEvents().empty());
  SetEnabled(window, true);
}

// Only the title and close hints are set. Equal minimum and maximum sizes keep the window from
// being resized. SetText on a window sets its title.
TEST_F(GadgetTest, WindowHasTitleAndCloseBoxOnlyAndAFixedSize) {
  QWidget* w = GadgetWidget(window);
  const Qt::WindowFlags flags = w->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  EXPECT_EQ(GetText(window), u"Test window");
  SetText(window, u"Renamed");
  EXPECT_EQ(w->windowTitle(), QString("Renamed"));
}

TEST_F(GadgetTest, WindowIsPlacedByItsOuterFrame) {
  // Whatever frame the window system reports, the frame stands where it was asked to and
  // the client area is what it leaves.
  QWidget* w = GadgetWidget(window);
  // The margins come from the window system and may be zero. For example, margins of 8 at the
  // sides, 31 on top and 8 below would leave a 304x361 client area.
  const QMargins frame = w->windowHandle()->frameMargins();
  EXPECT_EQ(w->frameGeometry(), QRect(100, 80, 320, 400));
  EXPECT_EQ(w->size(), QSize(320, 400).shrunkBy(frame));
}

TEST_F(GadgetTest, ChildrenStayInsideTheClientArea) {
  // A child reaching past the outer size grows the client area just enough.
  TGadget* small =
      CreateGadget(GadgetClass::Window, u"Small", 50, 60, 100, 50, nullptr, WINDOW_TITLEBAR);
  // The button ends at 40+80=120 across and 45+25=70 down, past the 100x50 that was asked for, so
  // the client area grows to exactly 120x70 while the frame's top-left stays at 50,60.
  TGadget* button = CreateGadget(GadgetClass::Button, u"Far", 40, 45, 80, 25, small, BUTTON_PUSH);
  QWidget* w = GadgetWidget(small);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  EXPECT_EQ(w->size(), QSize(120, 70));
  EXPECT_TRUE(w->rect().contains(GadgetWidget(button)->geometry()));
  EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(50, 60));

  // Once the operator has moved the window, a new child grows it where it stands.
  w->move(200, 210);
  // The label ends at 80+20=100 down, so the height grows to 100 and the width stays 120. The
  // window stays at the position 200,210 it was moved to.
  CreateGadget(GadgetClass::Label, u"Lower", 10, 80, 50, 20, small, 0);
  EXPECT_EQ(w->size(), QSize(120, 100));
  EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(200, 210));
  // This window is hidden here because the fixture's TearDown only hides its own window.
  SetShow(small, false);
}

TEST_F(GadgetTest, OwnedWindowIsAHiddenDialogInFrontOfItsOwner) {
  // Passing the test window as parent makes this a dialog owned by it, and WINDOW_HIDDEN keeps it
  // from showing at creation.
  TGadget* owned = CreateGadget(GadgetClass::Window, u"Owned", 130, 110, 200, 300, window,
                                WINDOW_TITLEBAR | WINDOW_HIDDEN);
  QWidget* w = GadgetWidget(owned);
  // Opacity set while the window is hidden must still hold after it is first shown.
  SetAlpha(owned, 0.9f);
  EXPECT_FALSE(IsShown(owned));
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(w->isWindow());
  EXPECT_EQ(w->parentWidget(), GadgetWidget(window));
  EXPECT_EQ(w->windowType(), Qt::Dialog);
  EXPECT_NEAR(w->windowOpacity(), 0.9, 0.01);

  // Moving the owner does not carry the owned window's first showing along.
  GadgetWidget(window)->move(300, 200);
  // The owner has moved, yet the first showing puts the owned window at its own requested frame of
  // 130,110 and 200x300.
  SetShow(owned, true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  EXPECT_TRUE(IsShown(owned));
  EXPECT_EQ(w->frameGeometry(), QRect(130, 110, 200, 300));
  EXPECT_NEAR(w->windowOpacity(), 0.9, 0.01);

  // Its close box acts like the main window's: the close is refused and one event names owned.
  EXPECT_FALSE(w->close());
  const auto events = DrainEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, EVENT_WINDOWCLOSE);
  EXPECT_EQ(events[0].source, owned);
  EXPECT_TRUE(w->isVisible());
  SetShow(owned, false);
  EXPECT_FALSE(IsShown(owned));
}

// --- buttons and the check box ---------------------------------------------------------

TEST_F(GadgetTest, PushButtonClickQueuesOneActionUnlessDisabled) {
  TGadget* button =
      CreateGadget(GadgetClass::Button, u"Press", 10, 5, 100, 25, window, BUTTON_PUSH);
  auto* widget = qobject_cast<QPushButton*>(GadgetWidget(button));
  ASSERT_NE(widget, nullptr);
  // The geometry given at creation is used as is, in the window's client coordinates.
  EXPECT_EQ(widget->geometry(), QRect(10, 5, 100, 25));
  EXPECT_EQ(GetText(button), u"Press");
  EXPECT_TRUE(IsEnabled(button));

  // One mouse click queues exactly one EVENT_GADGETACTION naming the button.
  QTest::mouseClick(widget, Qt::LeftButton);
  auto events = DrainEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, EVENT_GADGETACTION);
  EXPECT_EQ(events[0].source, button);

  // While the button is disabled, neither a click nor Space on the focused button queues anything.
  SetEnabled(button, false);
  EXPECT_FALSE(IsEnabled(button));
  QTest::mouseClick(widget, Qt::LeftButton);
  widget->setFocus();
  QTest::keyClick(widget, Qt::Key_Space);
  EXPECT_TRUE(DrainEvents().empty());

  // Enabling it again brings clicks back.
  SetEnabled(button, true);
  QTest::mouseClick(widget, Qt::LeftButton);
  EXPECT_EQ(DrainEvents().size(), 1u);
}

TEST_F(GadgetTest, CheckBoxClicksQueueTheNewStateAndCodeQueuesNothing) {
  TGadget* box = CreateGadget(GadgetClass::Button, u"pre-Steam version", 10, 65, 150, 15, window,
                              BUTTON_CHECKBOX);
  auto* widget = qobject_cast<QCheckBox*>(GadgetWidget(box));
  ASSERT_NE(widget, nullptr);
  // A new check box starts clear, state 0.
  EXPECT_EQ(ButtonState(box), 0);

  // Clicks alternate between 1 and 0, and each queues one action with the new state in data.
  for (int expected : {1, 0}) {
    QTest::mouseClick(widget, Qt::LeftButton);
    const auto events = DrainEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, EVENT_GADGETACTION);
    EXPECT_EQ(events[0].source, box);
    EXPECT_EQ(events[0].data, expected);
    EXPECT_EQ(ButtonState(box), expected);
  }

  // SetButtonState takes 1, -1 and 0 and reads back the same value; none of these calls queues an
  // event.
  for (int state : {1, -1, 0, -1}) {
    SetButtonState(box, state);
    EXPECT_EQ(ButtonState(box), state);
  }
  EXPECT_TRUE(DrainEvents().empty());

  // Indeterminate (only ever set from code) goes to checked; then clear and checked
  // alternate again, with no indeterminate step.
  for (int expected : {1, 0, 1}) {
    QTest::mouseClick(widget, Qt::LeftButton);
    const auto events = DrainEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, expected);
    EXPECT_EQ(ButtonState(box), expected);
  }

  SetEnabled(box, false);
  QTest::mouseClick(widget, Qt::LeftButton);
  EXPECT_TRUE(DrainEvents().empty());
  // The disabled click leaves the 1 from the last loop in place.
  EXPECT_EQ(ButtonState(box), 1);
}

struct ShownCase {
  const char* name;
  GadgetClass cls;
  int style;
};

class ShowHideTest : public GuiTest, public testing::WithParamInterface<ShownCase> {};

// Gadgets start shown, and hiding and showing them from code queues nothing.
TEST_P(ShowHideTest, GadgetHidesAndShowsAgain) {
  const ShownCase& c = GetParam();
  TGadget* g = CreateGadget(c.cls, u"", 10, 90, 100, 20, window, c.style);
  EXPECT_TRUE(IsShown(g));
  EXPECT_TRUE(GadgetWidget(g)->isVisible());
  SetShow(g, false);
  EXPECT_FALSE(IsShown(g));
  EXPECT_FALSE(GadgetWidget(g)->isVisible());
  SetShow(g, true);
  EXPECT_TRUE(GadgetWidget(g)->isVisible());
  EXPECT_TRUE(DrainEvents().empty());
}

INSTANTIATE_TEST_SUITE_P(Gadgets, ShowHideTest,
                         testing::Values(ShownCase{"label", GadgetClass::Label, 0},
                                         ShownCase{"field", GadgetClass::TextField, 0},
                                         ShownCase{"button", GadgetClass::Button, BUTTON_PUSH}),
                         CaseName());

// The label's text comes back exactly as it was set, ampersand and markup included, and the field
// keeps non-ASCII letters.
TEST_F(GadgetTest, TextsOfGadgets) {
  TGadget* label = CreateGadget(GadgetClass::Label, u"Select entry:", 10, 90, 100, 20, window, 0);
  TGadget* field = CreateGadget(GadgetClass::TextField, u"", 10, 110, 100, 25, window, 0);
  TGadget* button = CreateGadget(GadgetClass::Button, u"Go", 10, 140, 100, 25, window, BUTTON_PUSH);
  EXPECT_EQ(GetText(label), u"Select entry:");
  SetText(label, u"Other & <b>more</b>");
  EXPECT_EQ(GetText(label), u"Other & <b>more</b>");
  SetText(button, u"Stop");
  EXPECT_EQ(GetText(button), u"Stop");
  SetText(field, u"Ünïcödé");
  EXPECT_EQ(GetText(field), u"Ünïcödé");
  EXPECT_TRUE(DrainEvents().empty());
}

// --- combo box -------------------------------------------------------------------------

class ComboTest : public GuiTest {
 protected:
  // failRefillAllocation is reset in both SetUp and TearDown, so a fault that one test injects
  // cannot leak into the next.
  void SetUp() override {
    GuiTest::SetUp();
    combo = CreateGadget(GadgetClass::ComboBox, u"", 10, 110, 205, 25, window, 0);
    widget = qobject_cast<QComboBox*>(GadgetWidget(combo));
    ASSERT_NE(widget, nullptr);
    failRefillAllocation = 0;
  }
  void TearDown() override {
    failRefillAllocation = 0;
    GuiTest::TearDown();
  }
  // Clears first, then appends each name with tip #1, #2 and so on by position, so tests can see
  // where an item's tip went after removals.
  void Fill(std::initializer_list<const char16_t*> names) {
    ClearGadgetItems(combo);
    int n = 0;
    for (const char16_t* name : names) {
      std::u16string tip = u"#";
      tip += DecimalText(++n);
      AddGadgetItem(combo, name, 0, -1, tip, nullptr);
    }
  }
  // The operator picks item `row` from the open drop-down with the mouse.
  void PickWithMouse(int row) {
    // The pointer is moved onto the row before clicking, as an operator's would be. The wait for
    // the view to hide makes sure the choice is done before events are drained.
    widget->showPopup();
    QAbstractItemView* view = widget->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseMove(view->viewport(), rect.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_SOON(!view->isVisible());
  }
  TGadget* combo = nullptr;
  QComboBox* widget = nullptr;
};

TEST_F(ComboTest, ProgrammaticChangesQueueNothingAndChooseNothing) {
  // Items added from code leave nothing chosen, which reads as -1, and queue nothing.
  Fill({u"Alice", u"Bob", u"Carol"});
  EXPECT_EQ(CountGadgetItems(combo), 3);
  EXPECT_EQ(SelectedGadgetItem(combo), -1);
  QCoreApplication::processEvents();  // the widget takes appended items in a batch
  EXPECT_EQ(widget->count(), 3);
  EXPECT_EQ(widget->currentIndex(), -1);
  EXPECT_EQ(GadgetItemText(combo, 1), u"Bob");
  EXPECT_EQ(GadgetItemTip(combo, 2), u"#3");
  // The tip is stored as the item's tool tip data.
  EXPECT_EQ(widget->itemData(0, Qt::ToolTipRole).toString(), QString("#1"));
  EXPECT_EQ(widget->itemText(2), QString("Carol"));

  // Modify changes the text and tip in place. Removing the last item leaves two items and still no
  // choice.
  ModifyGadgetItem(combo, 0, u"Alicia", 0, -1, u"#99", nullptr);
  RemoveGadgetItem(combo, 2);
  EXPECT_EQ(SelectedGadgetItem(combo), -1);
  EXPECT_EQ(GadgetItemText(combo, 0), u"Alicia");
  EXPECT_EQ(GadgetItemTip(combo, 0), u"#99");
  EXPECT_EQ(CountGadgetItems(combo), 2);
  ClearGadgetItems(combo);
  EXPECT_EQ(CountGadgetItems(combo), 0);
  EXPECT_TRUE(DrainEvents().empty());
}

TEST_F(ComboTest, KeyboardChoiceQueuesOneActionWithItsPosition) {
  Fill({u"Alice", u"Bob", u"Carol"});
  widget->setFocus();
  // Starting with nothing chosen, each Down moves one row from 0, and each queues one action with
  // the row in data.
  for (int expected : {0, 1, 2}) {
    QTest::keyClick(widget, Qt::Key_Down);
    const auto events = DrainEvents();
    ASSERT_EQ(events.size(), 1u) << "after Down to " << expected;
    EXPECT_EQ(events[0].id, EVENT_GADGETACTION);
    EXPECT_EQ(events[0].source, combo);
    EXPECT_EQ(events[0].data, expected);
    EXPECT_EQ(SelectedGadgetItem(combo), expected);
  }
  QTest::keyClick(widget, Qt::Key_Down);  // already at the last item: no new choice
  EXPECT_TRUE(DrainEvents().empty());
  // Home from the last row jumps to 0 and counts as a new choice.
  QTest::keyClick(widget, Qt::Key_Home);
  const auto events = DrainEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].data, 0);
}

TEST_F(ComboTest, MouseChoiceInTheDropDownQueuesOneAction) {
  // Picking row 2 queues its index, and GetText on a combo returns the chosen item's text.
  Fill({u"Alice", u"Bob", u"Carol", u"Dave"});
  PickWithMouse(2);
  auto events = DrainEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, EVENT_GADGETACTION);
  EXPECT_EQ(events[0].source, combo);
  EXPECT_EQ(events[0].data, 2);
  EXPECT_EQ(SelectedGadgetItem(combo), 2);
  EXPECT_EQ(GetText(combo), u"Carol");

  // Only a different item is a new choice.
  PickWithMouse(2);
  // Picking the row that is already chosen queues nothing.
  EXPECT_TRUE(DrainEvents().empty());
  PickWithMouse(0);
  events = DrainEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].data, 0);
}

TEST_F(ComboTest, RefillAfterAChoiceLeavesNothingChosen) {
  Fill({u"Alice", u"Bob"});
  widget->setFocus();
  QTest::keyClick(widget, Qt::Key_Down);
  QTest::keyClick(widget, Qt::Key_Down);
  ASSERT_EQ(SelectedGadgetItem(combo), 1);
  DrainEvents();

  // Fill clears first, and clearing drops the choice without an event, so the combo shows empty
  // text.
  Fill({u"Xavier", u"Yvonne", u"Zoe"});
  EXPECT_EQ(SelectedGadgetItem(combo), -1);
  EXPECT_EQ(GetText(combo), u"");
  EXPECT_TRUE(DrainEvents().empty());

  // The first choice after the refill is a new one, even at the old position.
  QTest::keyClick(widget, Qt::Key_Down);
  // Row 0 was never chosen since the refill, so this choice queues an action even though a choice
  // already existed before.
  const auto events = DrainEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].data, 0);
}

struct RemoveCase {
  const char* name;
  int chosen, removed, after;
};

class ComboRemoveTest : public ComboTest, public testing::WithParamInterface<RemoveCase> {};

// Removing the chosen item chooses nothing; removing one before it moves it up.
TEST_P(ComboRemoveTest, RemovingItemsKeepsOrDropsTheChoiceButNeverMakesOne) {
  const RemoveCase& c = GetParam();
  Fill({u"A", u"B", u"C", u"D"});
  widget->setFocus();
  // From nothing chosen, Down pressed chosen+1 times lands on row chosen; for -1 the loop does not
  // run.
  for (int i = 0; i <= c.chosen; ++i) QTest::keyClick(widget, Qt::Key_Down);
  ASSERT_EQ(SelectedGadgetItem(combo), c.chosen);
  DrainEvents();
  RemoveGadgetItem(combo, c.removed);
  EXPECT_EQ(SelectedGadgetItem(combo), c.after);
  // Every case starts with four items, so three remain.
  EXPECT_EQ(CountGadgetItems(combo), 3);
  EXPECT_TRUE(DrainEvents().empty());
}

// Removing the chosen item gives -1. Choosing 2 and removing 0 moves the choice up to 1. Choosing
// 1 and removing 3 leaves it at 1.
INSTANTIATE_TEST_SUITE_P(Choices, ComboRemoveTest,
                         testing::Values(RemoveCase{"chosen_1_removed_1", 1, 1, -1},
                                         RemoveCase{"chosen_3_removed_3", 3, 3, -1},
                                         RemoveCase{"chosen_0_removed_0", 0, 0, -1},
                                         RemoveCase{"chosen_2_removed_0", 2, 0, 1},
                                         RemoveCase{"chosen_1_removed_3", 1, 3, 1},
                                         RemoveCase{"none_chosen_removed_2", -1, 2, -1}),
                         CaseName());

// Tips move with their items: after A is removed, C's tip #3 sits at position 1.
TEST_F(ComboTest, ItemsBehindARemovedOneMoveUp) {
  Fill({u"A", u"B", u"C"});
  RemoveGadgetItem(combo, 0);
  EXPECT_EQ(GadgetItemText(combo, 0), u"B");
  EXPECT_EQ(GadgetItemTip(combo, 1), u"#3");
}

// The chosen item's text changes at once while it stays chosen. Changing an item before it or
// appending after it does not shift the choice.
TEST_F(ComboTest, ModifyKeepsTheChoiceAndShowsTheNewText) {
  Fill({u"Alice", u"Bob", u"Carol"});
  widget->setFocus();
  QTest::keyClick(widget, Qt::Key_Down);
  QTest::keyClick(widget, Qt::Key_Down);
  DrainEvents();
  ModifyGadgetItem(combo, 1, u"Robert the Long", 0, -1, u"#76561198000000042", nullptr);
  ModifyGadgetItem(combo, 0, u"A", 0, -1, u"", nullptr);  // shorter, before the choice
  EXPECT_EQ(SelectedGadgetItem(combo), 1);
  EXPECT_EQ(widget->currentText(), QString("Robert the Long"));
  EXPECT_EQ(GadgetItemTip(combo, 1), u"#76561198000000042");
  EXPECT_EQ(GadgetItemText(combo, 0), u"A");
  EXPECT_EQ(GadgetItemTip(combo, 0), u"");
  EXPECT_EQ(GadgetItemText(combo, 2), u"Carol");
  EXPECT_EQ(GadgetItemTip(combo, 2), u"#3");
  AddGadgetItem(combo, u"Dave", 0, -1, u"#4", nullptr);
  EXPECT_EQ(SelectedGadgetItem(combo), 1);
  EXPECT_TRUE(DrainEvents().empty());
}

// After the clear, items of very different lengths, including an empty text with an empty tip,
// must still line up with their tips.
TEST_F(ComboTest, AFillAfterAClearKeepsEveryTextAndTip) {
  Fill({u"Alice", u"Bob", u"Carol"});
  widget->setFocus();
  QTest::keyClick(widget, Qt::Key_Down);
  QTest::keyClick(widget, Qt::Key_Down);
  ASSERT_EQ(SelectedGadgetItem(combo), 1);
  DrainEvents();

  // Long, empty and ordinary items after a clear.
  ClearGadgetItems(combo);
  EXPECT_EQ(CountGadgetItems(combo), 0);
  const std::u16string longName(200, u'x');
  AddGadgetItem(combo, longName, 0, -1, u"#76561198000000001", nullptr);
  AddGadgetItem(combo, u"", 0, -1, u"", nullptr);
  AddGadgetItem(combo, u"Dave", 0, -1, u"#4", nullptr);
  AddGadgetItem(combo, u"Eve", 0, -1, u"#5", nullptr);
  // The widget takes appended items in a batch, so events are processed before its count is
  // checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(CountGadgetItems(combo), 4);
  EXPECT_EQ(widget->count(), 4);
  EXPECT_EQ(SelectedGadgetItem(combo), -1);
  EXPECT_EQ(widget->currentIndex(), -1);
  EXPECT_EQ(GadgetItemText(combo, 0), longName);
  EXPECT_EQ(GadgetItemTip(combo, 0), u"#76561198000000001");
  EXPECT_EQ(GadgetItemText(combo, 1), u"");
  EXPECT_EQ(GadgetItemTip(combo, 1), u"");
  EXPECT_EQ(GadgetItemText(combo, 3), u"Eve");
  EXPECT_EQ(widget->itemData(2, Qt::ToolTipRole).toString(), QString("#4"));
  EXPECT_TRUE(DrainEvents().empty());
}

// The drop-down opened with the keyboard after items were removed or refilled: Home and End
// go to the first and last rows, and Return chooses the row they went to.
struct PopupKeyCase {
  const char* name;
  int chosen;   // picked from the drop-down first; -1: never opened before
  int removed;  // -1: none
  bool refill;  // Clear and fill again instead
  Qt::Key key;
  int row;  // where the key goes, and what Return then chooses
};

class ComboPopupKeyTest : public ComboTest, public testing::WithParamInterface<PopupKeyCase> {
 protected:
  // F4 opens the drop-down from the keyboard, and the view is returned so keys can go to it.
  // EXPECT is used rather than ASSERT because gtest's ASSERT only works in functions returning
  // void.
  QAbstractItemView* Open() {
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_F4);
    QAbstractItemView* view = widget->view();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    return view;
  }
};

TEST_P(ComboPopupKeyTest, HomeAndEndGoToTheFirstAndLastRows) {
  const PopupKeyCase& c = GetParam();
  Fill({u"A", u"B", u"C", u"D"});
  if (c.chosen >= 0) {
    QAbstractItemView* view = Open();
    // Home first and then chosen Downs lands on row chosen, wherever the view starts.
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < c.chosen; ++i) QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_SOON(!view->isVisible());
    ASSERT_EQ(SelectedGadgetItem(combo), c.chosen);
  }
  if (c.removed >= 0) RemoveGadgetItem(combo, c.removed);
  if (c.refill) Fill({u"E", u"F", u"G", u"H"});
  // before is the choice left after the removal or refill. Return on that same row must not count
  // as a new choice.
  const int before = SelectedGadgetItem(combo);
  DrainEvents();

  QAbstractItemView* view = Open();
  QTest::keyClick(view, c.key);
  EXPECT_EQ(view->currentIndex().row(), c.row);
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_SOON(!view->isVisible());
  EXPECT_EQ(SelectedGadgetItem(combo), c.row);
  const auto events = DrainEvents();
  // Return on the row already chosen queues nothing; any other row queues one action with that
  // row.
  if (c.row == before) {
    EXPECT_TRUE(events.empty());
  } else {
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].source, combo);
    EXPECT_EQ(events[0].data, c.row);
  }
}

// In chosen_last_first_removed_end, D is chosen and A removed, so D now sits at 2; End goes to row
// 2, which equals before, and no event follows. In chosen_last_removed_end the choice is dropped
// to -1, so End to row 2 queues an action.
INSTANTIATE_TEST_SUITE_P(
    Keys, ComboPopupKeyTest,
    testing::Values(PopupKeyCase{"first_opening_end", -1, -1, false, Qt::Key_End, 3},
                    PopupKeyCase{"first_opening_home", -1, -1, false, Qt::Key_Home, 0},
                    PopupKeyCase{"chosen_last_removed_end", 3, 3, false, Qt::Key_End, 2},
                    PopupKeyCase{"chosen_last_removed_home", 3, 3, false, Qt::Key_Home, 0},
                    PopupKeyCase{"chosen_first_removed_end", 0, 0, false, Qt::Key_End, 2},
                    PopupKeyCase{"chosen_middle_removed_end", 1, 1, false, Qt::Key_End, 2},
                    PopupKeyCase{"chosen_middle_removed_home", 1, 1, false, Qt::Key_Home, 0},
                    PopupKeyCase{"chosen_last_first_removed_end", 3, 0, false, Qt::Key_End, 2},
                    PopupKeyCase{"chosen_last_first_removed_home", 3, 0, false, Qt::Key_Home, 0},
                    PopupKeyCase{"chosen_then_refilled_end", 2, -1, true, Qt::Key_End, 3},
                    PopupKeyCase{"chosen_then_refilled_home", 2, -1, true, Qt::Key_Home, 0}),
    CaseName());

// A refill is made beside the items shown and takes their place at once.
TEST_F(ComboTest, RefillReplacesEveryItemAtOnceAndChoosesNothing) {
  Fill({u"Alice", u"Bob", u"Carol"});
  widget->setFocus();
  QTest::keyClick(widget, Qt::Key_Down);
  QTest::keyClick(widget, Qt::Key_Down);
  ASSERT_EQ(SelectedGadgetItem(combo), 1);
  DrainEvents();

  // Fewer characters and items reserved than added: the refill grows.
  BeginGadgetRefill(combo, 2, 3);
  // Until EndGadgetRefill, the combo still shows and reports the old items and the old choice, as
  // the checks below show.
  AddRefillItem(combo, u"Xavier", u"#76561198000000001");
  AddRefillItem(combo, u"", u"");
  AddRefillItem(combo, u"Zoe", u"#-3");
  QCoreApplication::processEvents();
  EXPECT_EQ(CountGadgetItems(combo), 3);
  EXPECT_EQ(GadgetItemText(combo, 1), u"Bob");
  EXPECT_EQ(SelectedGadgetItem(combo), 1);
  EXPECT_EQ(widget->currentText(), QString("Bob"));

  // End swaps in all three items together, drops the choice and queues nothing.
  EndGadgetRefill(combo);
  EXPECT_EQ(widget->count(), 3);
  EXPECT_EQ(SelectedGadgetItem(combo), -1);
  EXPECT_EQ(GetText(combo), u"");
  EXPECT_EQ(GadgetItemText(combo, 0), u"Xavier");
  EXPECT_EQ(GadgetItemTip(combo, 0), u"#76561198000000001");
  EXPECT_EQ(GadgetItemText(combo, 1), u"");
  EXPECT_EQ(GadgetItemTip(combo, 1), u"");
  EXPECT_EQ(widget->itemText(2), QString("Zoe"));
  EXPECT_EQ(widget->itemData(2, Qt::ToolTipRole).toString(), QString("#-3"));
  EXPECT_TRUE(DrainEvents().empty());

  // The first choice after it is a new one, even at the old position; the items behave as
  // any others.
  QTest::keyClick(widget, Qt::Key_Down);
  // From nothing chosen, the two Downs give events for rows 0 and 1.
  QTest::keyClick(widget, Qt::Key_Down);
  auto events = DrainEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].data, 1);
  // Removing row 0 moves the choice from 1 to 0. The appended Walt goes last with tip #9.
  RemoveGadgetItem(combo, 0);
  AddGadgetItem(combo, u"Walt", 0, -1, u"#9", nullptr);
  ModifyGadgetItem(combo, 1, u"Zed", 0, -1, u"", nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(SelectedGadgetItem(combo), 0);
  EXPECT_EQ(widget->count(), 3);
  EXPECT_EQ(GadgetItemText(combo, 1), u"Zed");
  EXPECT_EQ(GadgetItemTip(combo, 2), u"#9");

  // An empty refill empties the box.
  BeginGadgetRefill(combo, 0, 0);
  // Ending a refill that added nothing leaves the box with no items.
  EndGadgetRefill(combo);
  EXPECT_EQ(CountGadgetItems(combo), 0);
  EXPECT_EQ(widget->count(), 0);
  EXPECT_TRUE(DrainEvents().empty());
}

struct RefillFaultCase {
  const char* name;
  int count;
  size_t chars;
  // Per the case names, a count of 1 fails the offsets, 2 fails the characters, and 3 fails growth
  // past what was reserved.
  int failAt;  // the allocation of the refill's store that fails
};

class ComboRefillFaultTest : public ComboTest,
                             public testing::WithParamInterface<RefillFaultCase> {};

// A refill that cannot get its memory throws and leaves the box as it was.
TEST_P(ComboRefillFaultTest, LeavesItemsAndChoiceAsTheyWere) {
  const RefillFaultCase& c = GetParam();
  Fill({u"Alice", u"Bob", u"Carol"});
  widget->setFocus();
  QTest::keyClick(widget, Qt::Key_Down);
  QTest::keyClick(widget, Qt::Key_Down);
  ASSERT_EQ(SelectedGadgetItem(combo), 1);
  DrainEvents();

  const std::u16string longName(50, u'x');
  failRefillAllocation = c.failAt;
  // Depending on failAt, Begin or one of the Adds throws, and the block stops at the throw.
  EXPECT_THROW(
      {
        BeginGadgetRefill(combo, c.count, c.chars);
        AddRefillItem(combo, longName, u"#1");
        AddRefillItem(combo, u"Yvonne", u"#2");
      },
      std::bad_alloc);
  // The partial refill is discarded before the fault is switched off.
  DropGadgetRefill(combo);
  failRefillAllocation = 0;
  QCoreApplication::processEvents();
  EXPECT_EQ(CountGadgetItems(combo), 3);
  EXPECT_EQ(widget->count(), 3);
  EXPECT_EQ(SelectedGadgetItem(combo), 1);
  EXPECT_EQ(widget->currentText(), QString("Bob"));
  EXPECT_EQ(GadgetItemText(combo, 2), u"Carol");
  // #1 is Alice's tip from Fill, so the old tips are still in place.
  EXPECT_EQ(GadgetItemTip(combo, 0), u"#1");
  EXPECT_TRUE(DrainEvents().empty());

  // The next refill starts afresh.
  BeginGadgetRefill(combo, c.count, c.chars);
  // The same sizes without a fault build a new store. It replaces the items and drops the choice.
  AddRefillItem(combo, u"Yvonne", u"#2");
  EndGadgetRefill(combo);
  EXPECT_EQ(CountGadgetItems(combo), 1);
  EXPECT_EQ(GadgetItemText(combo, 0), u"Yvonne");
  EXPECT_EQ(SelectedGadgetItem(combo), -1);
}

// characters_past_the_reserved reserves 4 characters, fewer than the 50-unit name.
// offsets_past_the_counted reserves one item and adds two.
INSTANTIATE_TEST_SUITE_P(Faults, ComboRefillFaultTest,
                         testing::Values(RefillFaultCase{"offsets", 2, 100, 1},
                                         RefillFaultCase{"characters", 2, 100, 2},
                                         RefillFaultCase{"characters_past_the_reserved", 2, 4, 3},
                                         RefillFaultCase{"offsets_past_the_counted", 1, 200, 3}),
                         CaseName());

// While disabled, neither Down nor a click opens the drop-down, chooses an item or queues
// anything.
TEST_F(ComboTest, DisabledComboRaisesNothing) {
  Fill({u"Alice", u"Bob"});
  SetEnabled(combo, false);
  widget->setFocus();
  QTest::keyClick(widget, Qt::Key_Down);
  QTest::mouseClick(widget, Qt::LeftButton);
  EXPECT_FALSE(widget->view()->isVisible());
  EXPECT_EQ(SelectedGadgetItem(combo), -1);
  EXPECT_TRUE(DrainEvents().empty());
}

// --- event queue -----------------------------------------------------------------------

TEST_F(GadgetTest, WaitEventBlocksUntilAnEventAndKeepsQueueOrder) {
  TGadget* first = CreateGadget(GadgetClass::Button, u"1", 10, 5, 50, 25, window, BUTTON_PUSH);
  TGadget* second = CreateGadget(GadgetClass::Button, u"2", 70, 5, 50, 25, window, BUTTON_PUSH);
  // The QPointer turns null once the deferred deletion runs, and that happens only while events
  // are processed.
  QPointer<QObject> doomed = new QObject;
  doomed->deleteLater();
  // The clicks come from inside the wait, as the operator's would.
  QTimer::singleShot(0, qApp, [&] {
    // The zero-delay timer lets these clicks happen only once WaitEvent is running its event loop.
    // second is clicked first.
    QTest::mouseClick(GadgetWidget(second), Qt::LeftButton);
    QTest::mouseClick(GadgetWidget(first), Qt::LeftButton);
  });
  // WaitEvent returns the first queued event and leaves the other one queued.
  TEvent ev = WaitEvent();
  EXPECT_EQ(ev.id, EVENT_GADGETACTION);
  EXPECT_EQ(ev.source, second);
  EXPECT_TRUE(doomed.isNull());  // deferred deletions ran in the wait
  ev = WaitEvent();
  EXPECT_EQ(ev.source, first);
  // Both events have been taken, so the queue is empty.
  EXPECT_FALSE(PollEvent(ev));
}

}  // namespace
