// The system driver: message boxes answered from the test, desktop size, start-up folder.
#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QScreen>

#include "gui_fixture.h"

namespace {

// Each test gets a title for box captions, two text fields in the fixture's window, that window
// active, and the lower field focused, so every box has an owner and a field to give focus back
// to.
class DriverTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    SetAppTitle(u"Stats Tool v2");
    field = CreateGadget(GadgetClass::TextField, u"", 10, 30, 170, 25, window, 0);
    other = CreateGadget(GadgetClass::TextField, u"", 10, 60, 170, 25, window, 0);
    GadgetWidget(window)->activateWindow();
    // Waiting for activation makes the focus set next land in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(GadgetWidget(window)));
    GadgetWidget(other)->setFocus();
  }
  // What the test saw of the box it answered.
  struct Seen {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* owner = nullptr;
    bool modal = false;
  };
  // Arranges for the next message box to be recorded into seen and then answered by clicking
  // button, or by closing the box itself when button is NoButton. It must be called before the
  // call that shows the box, because that call does not return until the box is answered.
  void AnswerWith(QMessageBox::StandardButton button, Seen& seen) {
    AnswerNextBox([button, &seen](QMessageBox* box) {
      seen = {box->windowTitle(),     box->text(),         box->icon(),
              box->standardButtons(), box->parentWidget(), box->isModal()};
      if (button == QMessageBox::NoButton) {
        box->close();  // the box's own close box
      } else {
        box->button(button)->click();
      }
    });
  }
  TGadget* field = nullptr;
  TGadget* other = nullptr;
};

// One answer to the box and the result Proceed must give for it.
struct ProceedCase {
  const char* name;
  QMessageBox::StandardButton answer;
  int result;
};

class ProceedTest : public DriverTest, public testing::WithParamInterface<ProceedCase> {};

// Yes gives 1, No gives 0, and Cancel or the close box give -1. A serious question shows the
// Warning icon, all three buttons, and the main window as owner.
TEST_P(ProceedTest, ProceedGivesOneZeroOrMinusOne) {
  const ProceedCase& c = GetParam();
  Seen seen;
  AnswerWith(c.answer, seen);
  EXPECT_EQ(Proceed(u"Stats haven't been saved, do you wish to save them?", true), c.result);
  EXPECT_EQ(seen.caption, QString("Stats Tool v2"));
  EXPECT_EQ(seen.text, QString("Stats haven't been saved, do you wish to save them?"));
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(seen.owner, GadgetWidget(window));
  EXPECT_TRUE(seen.modal);
}

INSTANTIATE_TEST_SUITE_P(Answers, ProceedTest,
                         testing::Values(ProceedCase{"yes", QMessageBox::Yes, 1},
                                         ProceedCase{"no", QMessageBox::No, 0},
                                         ProceedCase{"cancel", QMessageBox::Cancel, -1},
                                         ProceedCase{"close_box", QMessageBox::NoButton, -1}),
                         CaseName());

// Not serious: the same box with the Information icon.
TEST_F(DriverTest, ProceedThatIsNotSeriousShowsTheInformationIcon) {
  Seen seen;
  AnswerWith(QMessageBox::Yes, seen);
  EXPECT_EQ(Proceed(u"Go on?", false), 1);
  EXPECT_EQ(seen.icon, QMessageBox::Information);
}

struct NotifyCase {
  const char* name;
  bool serious;
  QMessageBox::Icon icon;
};

class NotifyTest : public DriverTest, public testing::WithParamInterface<NotifyCase> {};

// The text must come back exactly as given, tags included, with OK as the only button.
TEST_P(NotifyTest, NotifyShowsTheTextWithOkOnlyAndTheAskedIcon) {
  const NotifyCase& c = GetParam();
  Seen seen;
  AnswerWith(QMessageBox::Ok, seen);
  Notify(u"Stats saved succesfully! <b>not markup</b>", c.serious);
  EXPECT_EQ(seen.caption, QString("Stats Tool v2"));
  EXPECT_EQ(seen.text, QString("Stats saved succesfully! <b>not markup</b>"));
  EXPECT_EQ(seen.icon, c.icon);
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);
  EXPECT_EQ(seen.owner, GadgetWidget(window));
}

INSTANTIATE_TEST_SUITE_P(Icons, NotifyTest,
                         testing::Values(NotifyCase{"information", false, QMessageBox::Information},
                                         NotifyCase{"serious", true, QMessageBox::Warning}),
                         CaseName());

struct FocusCase {
  const char* name;
  bool first;  // the field above (`field`) or the one below it (`other`)
};

class FocusTest : public DriverTest, public testing::WithParamInterface<FocusCase> {};

// Focus is put on one of the two fields, and after a notice and then a question close it must be
// back on that same field, whichever field it was.
TEST_P(FocusTest, FocusGoesBackWhereItWas) {
  TGadget* focused = GetParam().first ? field : other;
  GadgetWidget(focused)->setFocus();
  Seen seen;
  AnswerWith(QMessageBox::Ok, seen);
  Notify(u"Hello", false);
  EXPECT_SOON(GadgetWidget(focused)->hasFocus());
  AnswerWith(QMessageBox::No, seen);
  Proceed(u"Again?", false);
  EXPECT_SOON(GadgetWidget(focused)->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(Fields, FocusTest,
                         testing::Values(FocusCase{"lower_field", false},
                                         FocusCase{"upper_field", true}),
                         CaseName());

// The desktop size must be the primary screen's and not zero, even on the offscreen platform.
TEST(SystemDriver, DesktopIsThePrimaryScreen) {
  const QSize size = QGuiApplication::primaryScreen()->size();
  EXPECT_GT(DesktopWidth(), 0);
  EXPECT_EQ(DesktopWidth(), size.width());
  EXPECT_EQ(DesktopHeight(), size.height());
}

TEST(SystemDriver, EnterExecutableFolderMakesItCurrent) {
  const QString before = QDir::currentPath();
  // Starting from the root means the check cannot pass just because the test already runs in the
  // executable's folder.
  ASSERT_TRUE(QDir::setCurrent(QDir::rootPath()));
  EXPECT_TRUE(EnterExecutableFolder());
  // Canonical paths are compared, so links or a trailing separator in either path do not count.
  EXPECT_EQ(QDir::current().canonicalPath(),
            QDir(QCoreApplication::applicationDirPath()).canonicalPath());
  // Restored so that later tests in the run see the folder they started in.
  QDir::setCurrent(before);
}

TEST(SystemDriver, AppTitleReadsBack) {
  // Letters outside ASCII must survive the round trip unchanged.
  SetAppTitle(u"Velmara ünï");
  EXPECT_EQ(AppTitle(), u"Velmara ünï");
}

}  // namespace
