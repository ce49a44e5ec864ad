// The system driver: message boxes answered from the test, desktop size, start-up folder.
#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QScreen>

#include "gui_fixture.h"

namespace {

class DriverTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    SetAppTitle(u"Stats Tool v2");
    field = CreateGadget(GadgetClass::TextField, u"", 10, 30, 170, 25, window, 0);
    other = CreateGadget(GadgetClass::TextField, u"", 10, 60, 170, 25, window, 0);
    GadgetWidget(window)->activateWindow();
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

TEST_F(DriverTest, ProceedGivesOneZeroOrMinusOne) {
  struct Case {
    QMessageBox::StandardButton answer;
    int result;
  };
  for (const Case& c : {Case{QMessageBox::Yes, 1}, Case{QMessageBox::No, 0},
                        Case{QMessageBox::Cancel, -1}, Case{QMessageBox::NoButton, -1}}) {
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
  Seen seen;
  AnswerWith(QMessageBox::Yes, seen);
  EXPECT_EQ(Proceed(u"Go on?", false), 1);
  EXPECT_EQ(seen.icon, QMessageBox::Information);
}

TEST_F(DriverTest, NotifyShowsTheTextWithOkOnlyAndTheAskedIcon) {
  for (bool serious : {false, true}) {
    Seen seen;
    AnswerWith(QMessageBox::Ok, seen);
    Notify(u"Stats saved succesfully! <b>not markup</b>", serious);
    EXPECT_EQ(seen.caption, QString("Stats Tool v2"));
    EXPECT_EQ(seen.text, QString("Stats saved succesfully! <b>not markup</b>"));
    EXPECT_EQ(seen.icon, serious ? QMessageBox::Warning : QMessageBox::Information);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
    EXPECT_EQ(seen.owner, GadgetWidget(window));
  }
}

TEST_F(DriverTest, FocusGoesBackWhereItWas) {
  for (TGadget* focused : {other, field}) {
    GadgetWidget(focused)->setFocus();
    Seen seen;
    AnswerWith(QMessageBox::Ok, seen);
    Notify(u"Hello", false);
    EXPECT_SOON(GadgetWidget(focused)->hasFocus());
    AnswerWith(QMessageBox::No, seen);
    Proceed(u"Again?", false);
    EXPECT_SOON(GadgetWidget(focused)->hasFocus());
  }
}

TEST(SystemDriver, DesktopIsThePrimaryScreen) {
  const QSize size = QGuiApplication::primaryScreen()->size();
  EXPECT_GT(DesktopWidth(), 0);
  EXPECT_EQ(DesktopWidth(), size.width());
  EXPECT_EQ(DesktopHeight(), size.height());
}

TEST(SystemDriver, EnterExecutableFolderMakesItCurrent) {
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QDir::rootPath()));
  EXPECT_TRUE(EnterExecutableFolder());
  EXPECT_EQ(QDir::current().canonicalPath(),
            QDir(QCoreApplication::applicationDirPath()).canonicalPath());
  QDir::setCurrent(before);
}

TEST(SystemDriver, AppTitleReadsBack) {
  SetAppTitle(u"Velmara ünï");
  EXPECT_EQ(AppTitle(), u"Velmara ünï");
}

}  // namespace
