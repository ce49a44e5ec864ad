// Closing the windows, the exit question, the loop on the real event queue, and the demo
// game folder that the run script makes.
#include <QDir>
#include <QProcess>
#include <filesystem>
#include <functional>

#include "e2e.h"

using namespace e2e;

namespace {

using cases::PrintTo;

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
  EXPECT_TRUE(ConfirmExit());
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(CloseTest, ChoosingAndTogglingAloneEndWithoutAQuestion) {
  const Bytes file = FileBytes(Players(), Layout::Steam);
  Load(file);
  Choose(1);
  Click(preSteamCheckbox);
  Click(preSteamCheckbox);
  CloseMainWindow();
  EXPECT_TRUE(ConfirmExit());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(ReadStats(), file);
}

struct AnswerCase {
  const char* label;
  QMessageBox::StandardButton answer;
  bool saves;
};
class ExitAnswer : public CloseTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(ExitAnswer, DecidesWhetherTheExitSaves) {
  const AnswerCase& c = GetParam();
  const Bytes file = FileBytes(Players(), Layout::Steam);
  Load(file);
  Choose(0);
  Type(entryFields[F_KILLS], "8");
  Choose(1);  // committed: the flag is clear
  ASSERT_FALSE(TStat::saved);
  CloseMainWindow();
  Answer(c.answer);
  EXPECT_TRUE(ConfirmExit());
  ASSERT_GE(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, kQuestion);
  EXPECT_EQ(boxes_[0].icon, QMessageBox::Information);
  EXPECT_EQ(boxes_[0].title, Q(kAppTitle));
  boxes_.erase(boxes_.begin());
  if (c.saves) {
    ExpectBox("Stats saved succesfully!", QMessageBox::Information);
    std::vector<Record> edited = Players();
    edited[0].kills = 8;
    EXPECT_EQ(ReadStats(), FileBytes(edited, Layout::Steam));
  } else {
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(ReadStats(), file);
  }
}

INSTANTIATE_TEST_SUITE_P(CloseTest, ExitAnswer,
                         testing::Values(AnswerCase{"yes", QMessageBox::Yes, true},
                                         AnswerCase{"no", QMessageBox::No, false},
                                         AnswerCase{"cancel", QMessageBox::Cancel, true}),
                         cases::ByLabel());

struct OfferedCase {
  const char* label;
  bool remove;
};
class OfferedForSaving : public CloseTest, public testing::WithParamInterface<OfferedCase> {};

TEST_P(OfferedForSaving, AtExit) {
  const OfferedCase& c = GetParam();
  Load(FileBytes(Players(), Layout::Steam));
  Choose(2);
  std::vector<Record> expected = Players();
  if (c.remove) {
    Click(removeButton);
    expected.pop_back();
  } else {
    Type(entryFields[F_SCORE], "3");
    expected[2].score = 3;
  }
  CloseMainWindow();
  Answer(QMessageBox::Yes);
  EXPECT_TRUE(ConfirmExit());
  EXPECT_EQ(BoxTexts(), (std::vector<QString>{kQuestion, "Stats saved succesfully!"}));
  EXPECT_EQ(ReadStats(), FileBytes(expected, Layout::Steam));
}

INSTANTIATE_TEST_SUITE_P(CloseTest, OfferedForSaving,
                         testing::Values(OfferedCase{"typed, not committed", false},
                                         OfferedCase{"removed", true}),
                         cases::ByLabel());

// What the exit takes for unsaved: typed text that would change a value the record holds,
// compared whole, not as the chosen layout writes it.
struct ExitEditCase {
  const char* label;
  Layout file;
  bool older;                                            // the box is checked before choosing
  std::vector<std::pair<int, const char*>> typedBefore;  // then "Save Stats"
  std::vector<std::pair<int, const char*>> typedAfter;   // then the main window is closed
  bool asks;
  Record stored;  // Ann after the close
};
class ExitEdits : public CloseTest, public testing::WithParamInterface<ExitEditCase> {};

TEST_P(ExitEdits, CountOnlyWhenTheyWouldChangeTheRecord) {
  const ExitEditCase& c = GetParam();
  Load(FileBytes(Players(), c.file));
  if (c.older != (ButtonState(preSteamCheckbox) == 1)) Click(preSteamCheckbox);
  Choose(0);
  for (const auto& [field, text] : c.typedBefore) Type(entryFields[field], text);
  Click(saveButton);
  ExpectBox("Stats saved succesfully!", QMessageBox::Information);
  ASSERT_TRUE(TStat::saved);
  const Bytes saved = ReadStats();
  for (const auto& [field, text] : c.typedAfter) Type(entryFields[field], text);

  CloseMainWindow();
  if (c.asks) Answer(QMessageBox::No);
  EXPECT_TRUE(ConfirmExit());
  if (c.asks) {
    EXPECT_EQ(BoxTexts(), std::vector<QString>{kQuestion});
    // Stored as a commit stores: whole values, the typed name, the tooltip gone.
    EXPECT_FALSE(TStat::saved);
    EXPECT_EQ(Q(GadgetItemTip(entrySelector, 0)), "");
  } else {
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(TStat::saved);
  }
  ExpectRecord(EntryAt(0), c.stored);
  EXPECT_EQ(Q(GadgetItemText(entrySelector, 0)), Q(c.stored.name));
  EXPECT_EQ(ReadStats(), saved);
}

const Record kAnn{u"Ann", 1, 500, 10, 3, 2, 1, 0, 600};

INSTANTIATE_TEST_SUITE_P(
    CloseTest, ExitEdits,
    testing::Values(
        // The older layout writes none of them, but the record keeps what the newer file gave.
        ExitEditCase{"older box, user type assists and MVPs kept from a newer file",
                     Layout::Steam,
                     true,
                     {},
                     {},
                     false,
                     kAnn},
        ExitEditCase{"newer, user type 300 saved",
                     Layout::Steam,
                     false,
                     {{F_USERTYPE, "300"}},
                     {},
                     false,
                     {u"Ann", 300, 500, 10, 3, 2, 1, 0, 600}},
        ExitEditCase{"older file saved",
                     Layout::Alpha,
                     true,
                     {},
                     {},
                     false,
                     {u"Ann", 0, 500, 10, 3, 2, 0, 0, 600}},
        ExitEditCase{"newer, same value typed differently",
                     Layout::Steam,
                     false,
                     {},
                     {{F_SCORE, "010"}, {F_KVRN, "0500"}},
                     false,
                     kAnn},
        ExitEditCase{"older, id typed with the same low 32 bits",
                     Layout::Alpha,
                     true,
                     {},
                     {{F_KVRN, "4294967796"}},
                     false,
                     {u"Ann", 0, 500, 10, 3, 2, 0, 0, 600}},
        ExitEditCase{"newer, score typed after the save",
                     Layout::Steam,
                     false,
                     {},
                     {{F_SCORE, "11"}},
                     true,
                     {u"Ann", 1, 500, 11, 3, 2, 1, 0, 600}},
        ExitEditCase{"newer, user type typed that only differs above the byte",
                     Layout::Steam,
                     false,
                     {},
                     {{F_USERTYPE, "257"}},
                     true,
                     {u"Ann", 257, 500, 10, 3, 2, 1, 0, 600}},
        ExitEditCase{"older box, score typed after the save",
                     Layout::Steam,
                     true,
                     {},
                     {{F_SCORE, "12"}},
                     true,
                     {u"Ann", 1, 500, 12, 3, 2, 1, 0, 600}},
        ExitEditCase{"older file, assists typed after the save",
                     Layout::Alpha,
                     true,
                     {},
                     {{F_ASSISTS, "7"}},
                     true,
                     {u"Ann", 0, 500, 10, 3, 2, 7, 0, 600}},
        ExitEditCase{"older file, name typed after the save",
                     Layout::Alpha,
                     true,
                     {},
                     {{F_NAME, "Ann B"}},
                     true,
                     {u"Ann B", 0, 500, 10, 3, 2, 0, 0, 600}}),
    cases::ByLabel());

TEST_F(CloseTest, AFailedSaveAtExitKeepsTheEditorOpen) {
  Load(FileBytes(Players(), Layout::Steam));
  Choose(0);
  Type(entryFields[F_SCORE], "1");
  ASSERT_TRUE(QDir("sys/stats").removeRecursively());
  CloseMainWindow();
  Answer(QMessageBox::Yes);
  EXPECT_FALSE(ConfirmExit());
  EXPECT_EQ(BoxTexts(),
            (std::vector<QString>{kQuestion, "Failed to save stats, cannot write in file"}));
  boxes_.clear();
  EXPECT_FALSE(QDir("sys").exists("stats"));

  // Everything as it was: the window, the list, the choice, the edit, the flag.
  EXPECT_TRUE(IsShown(mainWindow));
  EXPECT_EQ(Items(), Strings({"Ann", "Bob", "Cid"}));
  EXPECT_EQ(currentRecord, EntryAt(0));
  EXPECT_EQ(SelectedGadgetItem(entrySelector), 0);
  EXPECT_EQ(Text(entryFields[F_SCORE]), "1");
  EXPECT_EQ(EntryAt(0)->score, 1);
  EXPECT_FALSE(TStat::saved);
  EXPECT_TRUE(Pump());  // the loop goes on

  // Closed again and answered No, it ends without writing.
  CloseMainWindow();
  Answer(QMessageBox::No);
  EXPECT_TRUE(ConfirmExit());
  EXPECT_EQ(BoxTexts(), std::vector<QString>{kQuestion});
  EXPECT_FALSE(QDir("sys").exists("stats"));
}

TEST_F(CloseTest, AfterAFailedExitSaveTheOperatorCanFreeSpaceAndSave) {
  Load(FileBytes(Players(), Layout::Steam));
  Choose(0);
  Type(entryFields[F_SCORE], "1");
  ASSERT_TRUE(QDir("sys/stats").removeRecursively());
  // Two close requests queued: the loop ends at the first, and after the failed exit save
  // it goes on and takes up the second.
  GadgetWidget(mainWindow)->close();
  GadgetWidget(mainWindow)->close();
  Answer(QMessageBox::Cancel);  // every answer but No saves
  RunEventLoop();
  EXPECT_FALSE(ConfirmExit());
  ASSERT_TRUE(QDir().mkpath("sys/stats"));
  Answer(QMessageBox::Yes);
  RunEventLoop();
  EXPECT_TRUE(ConfirmExit());
  EXPECT_EQ(BoxTexts(),
            (std::vector<QString>{kQuestion, "Failed to save stats, cannot write in file",
                                  kQuestion, "Stats saved succesfully!"}));
  std::vector<Record> edited = Players();
  edited[0].score = 1;
  EXPECT_EQ(ReadStats(), FileBytes(edited, Layout::Steam));
}

TEST_F(CloseTest, ClosingCreateEntryHidesAndEmptiesIt) {
  Load(FileBytes(Players(), Layout::Steam));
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

struct IgnoredCase {
  const char* label;
  std::function<TEvent()> event;  // made once the windows stand
};
class IgnoredEvent : public LoopTest, public testing::WithParamInterface<IgnoredCase> {};

TEST_P(IgnoredEvent, ChangesNothing) {
  Load(FileBytes(Players(), Layout::Steam));
  EXPECT_TRUE(DispatchEvent(GetParam().event()));
  EXPECT_EQ(TStat::list->size(), 3u);
  EXPECT_EQ(currentRecord, nullptr);
  EXPECT_TRUE(boxes_.empty());
}

int stranger = 0;

INSTANTIATE_TEST_SUITE_P(
    LoopTest, IgnoredEvent,
    testing::Values(IgnoredCase{"action of a text field",
                                [] {
                                  return TEvent{EVENT_GADGETACTION, entryFields[F_NAME], 1};
                                }},
                    IgnoredCase{"action without a source",
                                [] {
                                  return TEvent{EVENT_GADGETACTION, nullptr, 0};
                                }},
                    IgnoredCase{"close of a button",
                                [] {
                                  return TEvent{EVENT_WINDOWCLOSE, loadButton, 0};
                                }},
                    IgnoredCase{"key of the main window",
                                [] {
                                  return TEvent{EVENT_KEYCHAR, mainWindow, 'a'};
                                }},
                    IgnoredCase{"unknown kind and source",
                                [] {
                                  return TEvent{0x1234, reinterpret_cast<TGadget*>(&stranger), 0};
                                }}),
    cases::ByLabel());

TEST_F(LoopTest, TheLoopWaitsForTheOperatorUntilTheMainWindowCloses) {
  WriteStats(FileBytes(Players(), Layout::Steam));
  // The operator's clicks arrive while the loop is blocked in its wait.
  QTimer::singleShot(0, [] { QTest::mouseClick(GadgetWidget(loadButton), Qt::LeftButton); });
  QTimer::singleShot(20, [] { GadgetWidget(mainWindow)->close(); });
  RunEventLoop();
  EXPECT_EQ(Items(), Strings({"Ann", "Bob", "Cid"}));
  EXPECT_TRUE(ConfirmExit());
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
