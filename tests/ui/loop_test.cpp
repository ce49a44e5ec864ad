// Closing the windows, the exit question, the loop on the real event queue, and the demo
// game folder that the run script makes.
#include <QProcess>
#include <filesystem>

#include "e2e.h"

using namespace e2e;

namespace {

const QString kQuestion = "Stats haven't been saved, do you wish to save them?";

class CloseTest : public Editor {
 protected:
  // Asks the main window to close as its close box does; the loop has to end there.
  void CloseMainWindow() {
    GadgetWidget(mainWindow)->close();
    EXPECT_FALSE(Pump());
    EXPECT_TRUE(IsShown(mainWindow));
  }
};

class LoopTest : public Editor {};

TEST_F(CloseTest, SavedStateEndsWithoutAQuestion) {
  CloseMainWindow();
  EXPECT_EQ(ExitSequence(), 0);
  EXPECT_TRUE(boxes_.empty());

  // Loaded and chosen, nothing typed: still nothing to ask.
  ResetProgram();
  const Bytes file = SteamFile(Players());
  Load(file);
  Choose(1);
  Click(preSteamCheckbox);
  Click(preSteamCheckbox);
  CloseMainWindow();
  EXPECT_EQ(ExitSequence(), 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(ReadStats(), file);
}

TEST_F(CloseTest, TheAnswerDecidesWhetherTheExitSaves) {
  struct Case {
    const char* label;
    QMessageBox::StandardButton answer;
    bool saves;
  };
  for (const Case& c : {Case{"yes", QMessageBox::Yes, true}, Case{"no", QMessageBox::No, false},
                        Case{"cancel", QMessageBox::Cancel, true}}) {
    SCOPED_TRACE(c.label);
    ResetProgram();
    const Bytes file = SteamFile(Players());
    Load(file);
    Choose(0);
    Type(entryFields[F_KILLS], "8");
    Choose(1);  // committed: the flag is clear
    ASSERT_FALSE(TStat::saved);
    CloseMainWindow();
    Answer(c.answer);
    EXPECT_EQ(ExitSequence(), 0);
    ASSERT_GE(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, kQuestion);
    EXPECT_EQ(boxes_[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes_[0].title, Q(kAppTitle));
    boxes_.erase(boxes_.begin());
    if (c.saves) {
      ExpectBox("Stats saved succesfully!", QMessageBox::Information);
      std::vector<Rec> edited = Players();
      edited[0].kills = 8;
      EXPECT_EQ(ReadStats(), SteamFile(edited));
    } else {
      EXPECT_TRUE(boxes_.empty());
      EXPECT_EQ(ReadStats(), file);
    }
  }
}

TEST_F(CloseTest, TypedEditsAndRemovalsAreOfferedForSaving) {
  struct Case {
    const char* label;
    bool remove;
  };
  for (const Case& c : {Case{"typed, not committed", false}, Case{"removed", true}}) {
    SCOPED_TRACE(c.label);
    ResetProgram();
    Load(SteamFile(Players()));
    Choose(2);
    std::vector<Rec> expected = Players();
    if (c.remove) {
      Click(removeButton);
      expected.pop_back();
    } else {
      Type(entryFields[F_SCORE], "3");
      expected[2].score = 3;
    }
    CloseMainWindow();
    Answer(QMessageBox::Yes);
    EXPECT_EQ(ExitSequence(), 0);
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{kQuestion, "Stats saved succesfully!"}));
    EXPECT_EQ(ReadStats(), SteamFile(expected));
  }
}

TEST_F(CloseTest, AFailedSaveAtExitStillEnds) {
  Load(SteamFile(Players()));
  Choose(0);
  Type(entryFields[F_SCORE], "1");
  ASSERT_TRUE(QDir("sys/stats").removeRecursively());
  CloseMainWindow();
  Answer(QMessageBox::Yes);
  EXPECT_EQ(ExitSequence(), 0);
  EXPECT_EQ(BoxTexts(),
            (std::vector<QString>{kQuestion, "Failed to save stats, cannot write in file"}));
  EXPECT_FALSE(QDir("sys").exists("stats"));
}

TEST_F(CloseTest, ClosingCreateEntryHidesAndEmptiesIt) {
  Load(SteamFile(Players()));
  Click(createButton);
  Type(createFields[F_NAME], "Gus");
  Type(createFields[F_KVRN], "900");
  GadgetWidget(createWindow)->close();
  EXPECT_TRUE(Pump());  // the editor goes on
  EXPECT_FALSE(IsShown(createWindow));
  EXPECT_EQ(Q(GetText(createFields[F_NAME])), "");
  EXPECT_EQ(Q(GetText(createFields[F_KVRN])), "");
  EXPECT_EQ(TStat::list->size(), 3u);
  EXPECT_TRUE(TStat::saved);
  EXPECT_TRUE(boxes_.empty());

  // It comes back empty.
  Click(createButton);
  EXPECT_TRUE(IsShown(createWindow));
  EXPECT_EQ(Q(GetText(createFields[F_NAME])), "");
}

TEST_F(LoopTest, EventsNobodyHandlesAreIgnored) {
  Load(SteamFile(Players()));
  int other = 0;
  for (const TEvent& ev :
       {TEvent{EVENT_GADGETACTION, entryFields[F_NAME], 1}, TEvent{EVENT_GADGETACTION, nullptr, 0},
        TEvent{EVENT_WINDOWCLOSE, loadButton, 0}, TEvent{EVENT_KEYCHAR, mainWindow, 'a'},
        TEvent{0x1234, reinterpret_cast<TGadget*>(&other), 0}}) {
    EXPECT_TRUE(DispatchEvent(ev));
  }
  EXPECT_EQ(TStat::list->size(), 3u);
  EXPECT_EQ(currentRecord, nullptr);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(LoopTest, TheLoopWaitsForTheOperatorUntilTheMainWindowCloses) {
  WriteStats(SteamFile(Players()));
  // The operator's clicks arrive while the loop is blocked in its wait.
  QTimer::singleShot(0, [] { QTest::mouseClick(GadgetWidget(loadButton), Qt::LeftButton); });
  QTimer::singleShot(20, [] { GadgetWidget(mainWindow)->close(); });
  RunEventLoop();
  EXPECT_EQ(Items(), Strings({"Ann", "Bob", "Cid"}));
  EXPECT_EQ(ExitSequence(), 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(LoopTest, TheDemoFolderHoldsPlayersInTheNewerLayout) {
  const auto script = std::filesystem::path(__FILE__).parent_path() / "../../scripts/make-demo.sh";
  ASSERT_EQ(QProcess::execute("bash", {QString::fromStdString(script.string()), "."}), 0);
  Click(loadButton);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(ButtonState(preSteamCheckbox), 0);
  const auto tips = Tips();
  ASSERT_GE(tips.size(), 3u);
  for (const QString& tip : tips)
    EXPECT_EQ(tip.size(), 18) << tip.toStdString();  // "#" and 17 digits
  for (const QString& item : Items()) EXPECT_FALSE(item.isEmpty());

  // Saving it unchanged gives the same bytes: the script writes the format exactly.
  const Bytes made = ReadStats();
  Click(saveButton);
  ExpectBox("Stats saved succesfully!", QMessageBox::Information);
  EXPECT_EQ(ReadStats(), made);
}

}  // namespace
