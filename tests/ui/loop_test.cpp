// Closing the windows, the exit question, the loop on the real event queue, and the demo
// game folder that the run script makes.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// What closing takes for unsaved. Typed is what differs in text from the fields as the
// player was shown or last saved; the exit takes it in as choosing another player does.
struct Step {
  enum Kind { kType, kSave, kTick, kRemove } kind;
  int field = 0;
  const char* text = "";
};
Step Typed(int field, const char* text) {
  return {Step::kType, field, text};
}
const Step kSave{Step::kSave};
const Step kTick{Step::kTick};
const Step kRemove{Step::kRemove};

struct ExitCase {
  std::string label;
  Layout file;
  bool older;  // the box is checked before choosing
  int player;  // of ExitPlayers()
  std::vector<Step> steps;
  bool asks;
  std::optional<Record> stored;  // the player after the close; nothing once it is removed
  bool fileAsLoaded = false;     // the file keeps the loaded bytes through every step
};
class ExitEdits : public CloseTest, public testing::WithParamInterface<ExitCase> {};

const Record kAnn{u"Ann", 1, 500, 10, 3, 2, 1, 0, 600};
const Record kAnnOld{u"Ann", 0, 500, 10, 3, 2, 0, 0, 600};
const Record kEda{u"Eda", 44, 9001, 5, 6, 7, 8, 9, 100};

std::vector<Record> ExitPlayers() {
  std::vector<Record> players = Players();
  players.push_back(kEda);
  return players;
}

TEST_P(ExitEdits, AskOnlyAboutWhatACommitTookIn) {
  const ExitCase& c = GetParam();
  const Bytes loaded = FileBytes(ExitPlayers(), c.file);
  Load(loaded);
  if (c.older != (ButtonState(preSteamCheckbox) == 1)) Click(preSteamCheckbox);
  Choose(c.player);
  for (const Step& step : c.steps) {
    switch (step.kind) {
      case Step::kType:
        Type(entryFields[step.field], step.text);
        break;
      case Step::kSave:
        Click(saveButton);
        ExpectBox("Stats saved succesfully!", QMessageBox::Information);
        ASSERT_TRUE(TStat::saved);
        break;
      case Step::kTick:
        Click(preSteamCheckbox);
        break;
      case Step::kRemove:
        Click(removeButton);
        break;
    }
  }
  const Bytes before = ReadStats();

  CloseMainWindow();
  if (c.asks) Answer(QMessageBox::No);
  EXPECT_TRUE(ConfirmExit());
  EXPECT_EQ(BoxTexts(), c.asks ? std::vector<QString>{kQuestion} : std::vector<QString>{});
  EXPECT_EQ(TStat::saved, !c.asks);
  if (c.stored) {
    ExpectRecord(EntryAt(c.player), *c.stored);
    EXPECT_EQ(Q(GadgetItemText(entrySelector, c.player)), Q(c.stored->name));
    // Stored as a commit stores: the tooltip goes.
    if (c.asks) {
      EXPECT_EQ(Q(GadgetItemTip(entrySelector, c.player)), "");
    }
  }
  EXPECT_EQ(ReadStats(), before);
  if (c.fileAsLoaded) {
    EXPECT_TRUE(ReadStats() == loaded) << ToHex(ReadStats());
  }
}

// The record with one field as typed: a name, or the digits of a number.
Record WithField(Record r, int field, const char* text) {
  const std::string t = text;
  if (field == F_NAME) {
    r.name = std::u16string(t.begin(), t.end());
    return r;
  }
  const int64_t v = std::stoll(t);
  const int32_t v32 = static_cast<int32_t>(v);
  switch (field) {
    case F_USERTYPE:
      r.usertype = v32;
      break;
    case F_KVRN:
      r.kvrn = v;
      break;
    case F_SCORE:
      r.score = v32;
      break;
    case F_KILLS:
      r.kills = v32;
      break;
    case F_DEATHS:
      r.deaths = v32;
      break;
    case F_ASSISTS:
      r.assists = v32;
      break;
    case F_MVPS:
      r.mvps = v32;
      break;
    default:
      r.time = v32;
      break;
  }
  return r;
}

std::vector<ExitCase> ExitCases() {
  std::vector<ExitCase> out = {
      // The older layout writes none of them, but the record keeps what the newer file gave.
      {"older box, user type assists and MVPs kept from a newer file",
       Layout::Steam,
       true,
       0,
       {kSave},
       false,
       kAnn},
      {"newer, user type 300 saved",
       Layout::Steam,
       false,
       0,
       {Typed(F_USERTYPE, "300"), kSave},
       false,
       Record{u"Ann", 300, 500, 10, 3, 2, 1, 0, 600}},
      {"older file saved", Layout::Alpha, true, 0, {kSave}, false, kAnnOld},
      {"newer, same value typed differently",
       Layout::Steam,
       false,
       0,
       {kSave, Typed(F_SCORE, "010"), Typed(F_KVRN, "0500")},
       false,
       kAnn},
      {"older, id typed with the same low 32 bits",
       Layout::Alpha,
       true,
       0,
       {kSave, Typed(F_KVRN, "4294967796")},
       false,
       kAnnOld},
      {"newer, score typed after the save",
       Layout::Steam,
       false,
       0,
       {kSave, Typed(F_SCORE, "11")},
       true,
       Record{u"Ann", 1, 500, 11, 3, 2, 1, 0, 600}},
      // The commit compares the user type as the byte the file holds.
      {"newer, user type typed that only differs above the byte",
       Layout::Steam,
       false,
       0,
       {kSave, Typed(F_USERTYPE, "257")},
       false,
       kAnn},
      {"older box, score typed after the save",
       Layout::Steam,
       true,
       0,
       {kSave, Typed(F_SCORE, "12")},
       true,
       Record{u"Ann", 1, 500, 12, 3, 2, 1, 0, 600}},
      // The older layout holds no assists: the commit takes nothing in.
      {"older file, assists typed after the save",
       Layout::Alpha,
       true,
       0,
       {kSave, Typed(F_ASSISTS, "7")},
       false,
       kAnnOld},
      {"older file, name typed after the save",
       Layout::Alpha,
       true,
       0,
       {kSave, Typed(F_NAME, "Ann B")},
       true,
       Record{u"Ann B", 0, 500, 10, 3, 2, 0, 0, 600}},
      {"newer, score typed and typed back",
       Layout::Steam,
       false,
       0,
       {Typed(F_SCORE, "11"), Typed(F_SCORE, "10")},
       false,
       kAnn,
       true},
      // Saved with the commit's rules, which took nothing in, so closing has nothing to take.
      {"newer, user type 300 over a byte of 44, saved",
       Layout::Steam,
       false,
       3,
       {Typed(F_USERTYPE, "300"), kSave},
       false,
       kEda,
       true},
      {"older file, assists 7 saved",
       Layout::Alpha,
       true,
       0,
       {Typed(F_ASSISTS, "7"), kSave},
       false,
       kAnnOld,
       true},
      // The box changes how the id field reads, not what it says.
      {"newer, 64-bit id, box ticked alone",
       Layout::Steam,
       false,
       1,
       {kTick},
       false,
       Players()[1],
       true},
      {"older file, box cleared alone", Layout::Alpha, true, 0, {kTick}, false, kAnnOld, true},
      {"newer, removed", Layout::Steam, false, 1, {kRemove}, true, std::nullopt},
      {"older file, removed", Layout::Alpha, true, 0, {kRemove}, true, std::nullopt},
  };

  struct FieldEdit {
    const char* name;
    int field;
    const char* text;  // differs from what Ann holds
  };
  const FieldEdit edits[F_COUNT] = {
      {"name", F_NAME, "Annie"},   {"user type", F_USERTYPE, "9"}, {"id", F_KVRN, "501"},
      {"score", F_SCORE, "11"},    {"kills", F_KILLS, "4"},        {"deaths", F_DEATHS, "3"},
      {"assists", F_ASSISTS, "2"}, {"MVPs", F_MVPS, "6"},          {"server time", F_TIME, "601"},
  };
  for (const FieldEdit& e : edits) {
    out.push_back({std::string("newer, ") + e.name + " typed alone",
                   Layout::Steam,
                   false,
                   0,
                   {Typed(e.field, e.text)},
                   true,
                   WithField(kAnn, e.field, e.text)});
  }
  for (const FieldEdit& e : edits) {
    // The older layout lacks three of them: the commit compares those as 0 and takes nothing.
    const bool layoutOnly = e.field == F_USERTYPE || e.field == F_ASSISTS || e.field == F_MVPS;
    out.push_back({std::string("older file, ") + e.name + " typed alone",
                   Layout::Alpha,
                   true,
                   0,
                   {Typed(e.field, e.text)},
                   !layoutOnly,
                   layoutOnly ? kAnnOld : WithField(kAnnOld, e.field, e.text),
                   layoutOnly});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(CloseTest, ExitEdits, testing::ValuesIn(ExitCases()), cases::ByLabel());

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

// The program as main runs it: its own start-up, then the loop with the exit question.
class ProgramTest : public CloseTest {
 protected:
  // Runs the program on the events queued or scheduled so far. A program that goes on
  // waiting once they are handled cannot be left, so the tests end there.
  void RunProgramToItsEnd() {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
      std::fprintf(stderr, "the program went on waiting after its last close; ending the tests\n");
      std::_Exit(1);
    });
    guard.start(5000);
    RunProgram();
  }
};

TEST_F(ProgramTest, StartsInTheExecutablesFolderWithNothingLoadedOrUnsaved) {
  const StartState& start = Started();
  EXPECT_EQ(start.folder, QDir(QCoreApplication::applicationDirPath()).canonicalPath());
  EXPECT_TRUE(start.noList);
  EXPECT_TRUE(start.saved);
}

TEST_F(ProgramTest, ClosingRightAfterStartEndsWithoutAQuestion) {
  TStat::saved = Started().saved;
  GadgetWidget(mainWindow)->close();
  RunProgramToItsEnd();
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ProgramTest, EndsOnceTheExitQuestionIsAnswered) {
  Load(FileBytes(Players(), Layout::Steam));
  Choose(0);
  Type(entryFields[F_SCORE], "1");
  // The close comes while the loop waits for the operator.
  QTimer::singleShot(0, [] { GadgetWidget(mainWindow)->close(); });
  Answer(QMessageBox::Yes);
  RunProgramToItsEnd();
  EXPECT_EQ(BoxTexts(), (std::vector<QString>{kQuestion, "Stats saved succesfully!"}));
  std::vector<Record> edited = Players();
  edited[0].score = 1;
  EXPECT_EQ(ReadStats(), FileBytes(edited, Layout::Steam));
}

TEST_F(ProgramTest, AFailedExitSaveGoesBackToTheLoop) {
  Load(FileBytes(Players(), Layout::Steam));
  Choose(0);
  Type(entryFields[F_SCORE], "1");
  ASSERT_TRUE(QDir("sys/stats").removeRecursively());
  GadgetWidget(mainWindow)->close();
  GadgetWidget(mainWindow)->close();
  Answer(QMessageBox::Yes);
  Answer(QMessageBox::Ok);  // the save's failure
  Answer(QMessageBox::No);
  RunProgramToItsEnd();
  EXPECT_EQ(BoxTexts(), (std::vector<QString>{
                            kQuestion, "Failed to save stats, cannot write in file", kQuestion}));
  EXPECT_FALSE(QDir("sys").exists("stats"));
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
