// Loading, choosing, committing, creating, removing and saving, driven through the real
// widgets of both windows.
#include <QDir>
#include <QFile>

#include "e2e.h"

using namespace e2e;

namespace {

using cases::PrintTo;

const QMessageBox::Icon kWarning = QMessageBox::Warning;
const QMessageBox::Icon kInfo = QMessageBox::Information;

// Collects the text of all F_COUNT fields of one window, in field order, so that a whole window
// compares in one expectation.
std::vector<QString> FieldTexts(TGadget* const* fields) {
  std::vector<QString> texts;
  for (int f = 0; f < F_COUNT; ++f) texts.push_back(Q(GetText(fields[f])));
  return texts;
}

// These empty subclasses only name the TEST_F suites; every fixture member used below comes from
// Editor.
class LoadTest : public Editor {};
class CommitTest : public Editor {};
class SaveTest : public Editor {};
class CreateTest : public Editor {};
class RemoveTest : public Editor {};
class LayoutBoxTest : public Editor {};

// ---- loading and choosing ----

struct LoadCase {
  const char* label;
  Bytes file;
  // Expected state of preSteamCheckbox after the load: 0 for the newer layout, 1 for the older.
  int box;
  std::vector<QString> items, tips;
};
class LoadEachLayout : public Editor, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadEachLayout, FillsTheSelectorAndEnablesTheButtons) {
  const LoadCase& c = GetParam();
  // Cleared first, so that the last expectation shows the load itself sets the flag.
  TStat::saved = false;
  Load(c.file);
  EXPECT_EQ(Items(), c.items);
  EXPECT_EQ(Tips(), c.tips);
  // A load chooses nothing: no item is selected and currentRecord stays null.
  EXPECT_EQ(SelectedGadgetItem(entrySelector), -1);
  EXPECT_EQ(ButtonState(preSteamCheckbox), c.box);
  for (TGadget* b : {addButton, createButton, saveButton, removeButton}) EXPECT_TRUE(IsEnabled(b));
  EXPECT_EQ(currentRecord, nullptr);
  EXPECT_TRUE(TStat::saved);
}

// The older case holds a duplicate name, an empty name and the largest id a 32-bit field keeps;
// every tip is '#' followed by the id. A header alone loads as an empty list, with the buttons
// still enabled.
INSTANTIATE_TEST_SUITE_P(
    LoadTest, LoadEachLayout,
    testing::Values(
        LoadCase{"newer", FileBytes(Players(), Layout::Steam), 0, Strings({"Ann", "Bob", "Cid"}),
                 Strings({"#500", "#40817263504918273", "#77"})},
        LoadCase{"older",
                 FileBytes({{u"Dee", 0, -3}, {u"", 0, 2147483647}, {u"Dee", 0, 8}}, Layout::Alpha),
                 1, Strings({"Dee", "", "Dee"}), Strings({"#-3", "#2147483647", "#8"})},
        LoadCase{"no records", HeaderBytes(Layout::Steam), 0, {}, {}}),
    cases::ByLabel());

struct FailedLoadCase {
  const char* label;
  const char* bytes;  // nullptr: no file at all
};
class FailedFirstLoad : public Editor, public testing::WithParamInterface<FailedLoadCase> {};

TEST_P(FailedFirstLoad, ChangesNothing) {
  const FailedLoadCase& c = GetParam();
  if (c.bytes) WriteStats(c.bytes);
  Click(loadButton);
  ExpectBox("Failed to load stats", kWarning);
  // Nothing was loaded before, so the list stays null and every action button stays disabled.
  EXPECT_EQ(TStat::list, nullptr);
  EXPECT_EQ(CountGadgetItems(entrySelector), 0);
  EXPECT_EQ(ButtonState(preSteamCheckbox), 0);
  for (TGadget* b : {addButton, createButton, saveButton, removeButton}) EXPECT_FALSE(IsEnabled(b));
}

// The header must match exactly: a capital letter, or a blank before CR LF, is refused just like a
// missing or empty file.
INSTANTIATE_TEST_SUITE_P(LoadTest, FailedFirstLoad,
                         testing::Values(FailedLoadCase{"missing", nullptr},
                                         FailedLoadCase{"empty", ""},
                                         FailedLoadCase{"header case", "userstats Steam\r\n"},
                                         FailedLoadCase{"trailing blank", "userstats alpha \r\n"}),
                         cases::ByLabel());

TEST_F(LoadTest, FailedLoadAfterALoadKeepsListSelectorAndFieldsAligned) {
  Load(FileBytes(Players(), Layout::Steam));
  Choose(1);
  Type(entryFields[F_SCORE], "42");
  const auto fields = FieldTexts(entryFields);

  // An unknown header makes this second load fail after a good one.
  WriteStats("userstats gamma\r\n");
  Click(loadButton);
  ExpectBox("Failed to load stats", kWarning);
  EXPECT_EQ(Items(), Strings({"Ann", "Bob", "Cid"}));
  // The typed 42 is still only in the field: the failed load neither clears it nor commits it.
  EXPECT_EQ(FieldTexts(entryFields), fields);
  EXPECT_EQ(currentRecord, EntryAt(1));
  EXPECT_TRUE(IsEnabled(saveButton));

  // The old list is still the one behind the selector: the edit lands on Bob, Cid shows.
  Choose(2);
  EXPECT_EQ(EntryAt(1)->score, 42);
  EXPECT_EQ(Text(entryFields[F_NAME]), "Cid");
}

TEST_F(LoadTest, ChoosingShowsEveryValueWhateverTheLayout) {
  Load(FileBytes(Players(), Layout::Steam));
  Click(preSteamCheckbox);  // older layout: the layout-only fields are disabled, still filled
  Choose(1);
  // Field order is name, user type, id, score, kills, deaths, assists, MVPs, time; Bob's assists 4
  // and MVPs 5 still show, although the older layout disables their fields.
  EXPECT_EQ(FieldTexts(entryFields),
            Strings({"Bob", "2", "40817263504918273", "-7", "0", "9", "4", "5", "1200"}));
  EXPECT_EQ(currentRecord, EntryAt(1));
  EXPECT_EQ(currentIndex, 1);
  Choose(0);
  EXPECT_EQ(FieldTexts(entryFields), Strings({"Ann", "1", "500", "10", "3", "2", "1", "0", "600"}));
}

TEST_F(LoadTest, ReloadDropsTypedEditsAndTheChoice) {
  Load(FileBytes(Players(), Layout::Steam));
  Choose(2);
  Type(entryFields[F_KILLS], "5");
  Click(loadButton);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(currentRecord, nullptr);
  // The index of the last choice survives the reload, even though nothing is chosen.
  EXPECT_EQ(currentIndex, 2);
  EXPECT_EQ(SelectedGadgetItem(entrySelector), -1);
  EXPECT_EQ(FieldTexts(entryFields), std::vector<QString>(F_COUNT));
  // The typed 5 was dropped, not committed: Cid still holds the kills read from the file.
  EXPECT_EQ(EntryAt(2)->kills, 0);
  // An unchanged record keeps '#' and its id as its tip, so no change was recorded.
  EXPECT_EQ(Tips()[2], "#77");
}

// ---- committing ----

TEST_F(CommitTest, AnEditIsCommittedWhenAnotherPlayerIsChosen) {
  Load(FileBytes(Players(), Layout::Steam));
  Choose(0);
  Type(entryFields[F_NAME], "Annie");
  Type(entryFields[F_SCORE], "99");
  // Switching to Bob is what stores Ann's typed name and score.
  Choose(1);
  ExpectRecord(EntryAt(0), {u"Annie", 1, 500, 99, 3, 2, 1, 0, 600});
  EXPECT_EQ(Items(), Strings({"Annie", "Bob", "Cid"}));
  // A committed change clears the record's tip; the untouched records keep '#' and their id.
  EXPECT_EQ(Tips(), Strings({"", "#40817263504918273", "#77"}));
  EXPECT_FALSE(TStat::saved);
  EXPECT_EQ(Text(entryFields[F_NAME]), "Bob");
}

struct CommitCase {
  const char* label;
  Layout layout;  // of the file, and so of the box
  // Field index and text, pasted in order, so that text the typing filter would block still
  // reaches the field.
  std::vector<std::pair<int, const char*>> pasted;
  // Whether the commit counts as a change, which clears TStat::saved and the item's tip.
  bool committed;
  Record after;
};
class WhatCountsAsAChange : public Editor, public testing::WithParamInterface<CommitCase> {};

const Record kAnn{u"Ann", 1, 500, 10, 3, 2, 1, 0, 600};
// Ann as the older layout reads her back: user type, assists and MVPs are not in that layout, so
// they come back as 0.
const Record kAnnOld{u"Ann", 0, 500, 10, 3, 2, 0, 0, 600};

TEST_P(WhatCountsAsAChange, AndWhatIsStored) {
  const CommitCase& c = GetParam();
  Load(FileBytes({kAnn, Players()[1]}, c.layout));
  Choose(0);
  for (const auto& [field, text] : c.pasted) Paste(entryFields[field], text);
  // Choosing another player commits the pasted text.
  Choose(1);
  ExpectRecord(EntryAt(0), c.after);
  // TStat::saved drops exactly when the commit counted as a change.
  EXPECT_EQ(TStat::saved, !c.committed);
  EXPECT_EQ(Q(GadgetItemTip(entrySelector, 0)), c.committed ? "" : "#500");
  EXPECT_EQ(Q(GadgetItemText(entrySelector, 0)), Q(c.after.name));
}

constexpr Layout kNewer = Layout::Steam;
constexpr Layout kOlder = Layout::Alpha;

// Fields compare by the value they parse to: "010" is 10, "3ab" is 3, "$1F4" is 500, and user type
// 257 compares as its low byte 1, so none of these is a change. Once another field differs, 257 is
// stored whole. Names compare exactly, including case and blanks. An empty number is 0, and
// 2147483648 wraps to INT32_MIN. In the older layout 4294967796 keeps its low 32 bits, which are
// 500, and so it matches; 4294967295 becomes -1 and differs.
INSTANTIATE_TEST_SUITE_P(
    CommitTest, WhatCountsAsAChange,
    testing::Values(
        CommitCase{"nothing typed", kNewer, {}, false, kAnn},
        CommitCase{"leading zero", kNewer, {{F_SCORE, "010"}}, false, kAnn},
        CommitCase{"letters after the digits", kNewer, {{F_KILLS, "3ab"}}, false, kAnn},
        CommitCase{"hexadecimal id", kNewer, {{F_KVRN, "$1F4"}}, false, kAnn},
        CommitCase{"user type as a byte", kNewer, {{F_USERTYPE, "257"}}, false, kAnn},
        CommitCase{"user type stored whole",
                   kNewer,
                   {{F_USERTYPE, "257"}, {F_SCORE, "11"}},
                   true,
                   {u"Ann", 257, 500, 11, 3, 2, 1, 0, 600}},
        CommitCase{"case of the name",
                   kNewer,
                   {{F_NAME, "ann"}},
                   true,
                   {u"ann", 1, 500, 10, 3, 2, 1, 0, 600}},
        CommitCase{"trailing blank",
                   kNewer,
                   {{F_NAME, "Ann "}},
                   true,
                   {u"Ann ", 1, 500, 10, 3, 2, 1, 0, 600}},
        CommitCase{"empty name", kNewer, {{F_NAME, ""}}, true, {u"", 1, 500, 10, 3, 2, 1, 0, 600}},
        CommitCase{
            "empty number", kNewer, {{F_TIME, ""}}, true, {u"Ann", 1, 500, 10, 3, 2, 1, 0, 0}},
        CommitCase{
            "negative id", kNewer, {{F_KVRN, "-5"}}, true, {u"Ann", 1, -5, 10, 3, 2, 1, 0, 600}},
        CommitCase{"64-bit id",
                   kNewer,
                   {{F_KVRN, "4294967796"}},
                   true,
                   {u"Ann", 1, 4294967796LL, 10, 3, 2, 1, 0, 600}},
        CommitCase{"32-bit wrap",
                   kNewer,
                   {{F_DEATHS, "2147483648"}},
                   true,
                   {u"Ann", 1, 500, 10, 3, INT32_MIN, 1, 0, 600}},
        CommitCase{"assists alone",
                   kNewer,
                   {{F_ASSISTS, "4"}},
                   true,
                   {u"Ann", 1, 500, 10, 3, 2, 4, 0, 600}},
        CommitCase{
            "MVPs alone", kNewer, {{F_MVPS, "3"}}, true, {u"Ann", 1, 500, 10, 3, 2, 1, 3, 600}},
        CommitCase{"older: id read as 32 bits", kOlder, {{F_KVRN, "4294967796"}}, false, kAnnOld},
        CommitCase{"older: layout-only fields alone",
                   kOlder,
                   {{F_USERTYPE, "9"}, {F_ASSISTS, "4"}, {F_MVPS, "3"}},
                   false,
                   kAnnOld},
        CommitCase{"older: layout-only fields stored with a change",
                   kOlder,
                   {{F_USERTYPE, "9"}, {F_ASSISTS, "4"}, {F_MVPS, "3"}, {F_DEATHS, "5"}},
                   true,
                   {u"Ann", 9, 500, 10, 3, 5, 4, 3, 600}},
        CommitCase{"older: negative id",
                   kOlder,
                   {{F_KVRN, "4294967295"}},
                   true,
                   {u"Ann", 0, -1, 10, 3, 2, 0, 0, 600}}),
    cases::ByLabel());

TEST_F(CommitTest, ValuesTheChosenLayoutCannotHoldDifferAtEveryCommit) {
  // Read from the newer layout, Ann holds assists 1; the older layout compares it as 0.
  Load(FileBytes(Players(), Layout::Steam));
  Click(preSteamCheckbox);
  Choose(0);
  Choose(1);
  // Nothing was typed, yet the commit counts as a change: saved drops and the tip clears, while
  // every value stays as read.
  EXPECT_FALSE(TStat::saved);
  EXPECT_EQ(Q(GadgetItemTip(entrySelector, 0)), "");
  ExpectRecord(EntryAt(0), {u"Ann", 1, 500, 10, 3, 2, 1, 0, 600});
}

// ---- saving ----

TEST_F(SaveTest, SaveCommitsThenWritesTheChosenLayout) {
  // The record Ann of the file format's own example, in both layouts.
  const Bytes annSteam = HeaderBytes(Layout::Steam) +
                         Hex("41 6E 6E 0D 0A 01 F4 01 00 00 00 00 00 00 0A 00 00 00 03 00 00 00"
                             "02 00 00 00 01 00 00 00 00 00 00 00 58 02 00 00");
  // In the newer bytes, 01 is the user type, F4 01 is id 500, 0A 03 02 are score, kills and
  // deaths, and 58 02 is time 600. The older layout drops user type, assists and MVPs and keeps
  // the id in 4 bytes.
  const Bytes annAlpha = HeaderBytes(Layout::Alpha) +
                         Hex("41 6E 6E 0D 0A F4 01 00 00 0A 00 00 00 03 00 00 00 02 00 00 00"
                             "58 02 00 00");
  Load(annSteam);

  Click(saveButton);
  ExpectBox("Stats saved succesfully!", kInfo);
  // Loading and then saving in the same layout gives back the same bytes.
  EXPECT_EQ(ReadStats(), annSteam);

  // The box alone picks the layout that is written.
  Click(preSteamCheckbox);
  Click(saveButton);
  ExpectBox("Stats saved succesfully!", kInfo);
  EXPECT_EQ(ReadStats(), annAlpha);

  // A typed edit reaches the file with the save, in the layout the box chooses now.
  Choose(0);
  Type(entryFields[F_SCORE], "11");
  // Back to the newer layout. The saved file still carries Ann's user type 1 and assists 1, so the
  // older save before it did not zero them in memory.
  Click(preSteamCheckbox);
  // Save commits the typed score 11 before writing.
  Click(saveButton);
  ExpectBox("Stats saved succesfully!", kInfo);
  EXPECT_EQ(ReadStats(), FileBytes({{u"Ann", 1, 500, 11, 3, 2, 1, 0, 600}}, Layout::Steam));
  // A successful write sets the flag again.
  EXPECT_TRUE(TStat::saved);
}

TEST_F(SaveTest, OlderLayoutLeavesOutWhatItCannotHold) {
  Load(FileBytes(Players(), Layout::Steam));
  Click(preSteamCheckbox);
  Click(saveButton);
  ExpectBox("Stats saved succesfully!", kInfo);
  std::vector<Record> older;
  for (Record r : Players()) {
    r.usertype = r.assists = r.mvps = 0;
    // The older layout keeps the id's low 32 bits, read as signed; the ids 500 and 77 come through
    // unchanged.
    r.kvrn = static_cast<int32_t>(r.kvrn & 0xFFFFFFFF);
    older.push_back(r);
  }
  EXPECT_EQ(ReadStats(), FileBytes(older, Layout::Alpha));
}

TEST_F(SaveTest, ANameLongerThanAnyLimitComesBackByteForByte) {
  std::u16string longName;
  // 40000 units cycling through a to z.
  for (int i = 0; i < 40000; ++i) longName += static_cast<char16_t>(u'a' + i % 26);
  std::vector<Record> players = Players();
  players[0].name = longName;
  const Bytes file = FileBytes(players, Layout::Steam);
  Load(file);
  EXPECT_TRUE(GadgetItemText(entrySelector, 0) == longName);
  Choose(0);
  EXPECT_TRUE(GetText(entryFields[F_NAME]) == longName) << "the field cut the name short";
  Choose(1);  // the field held the whole name: nothing differs
  EXPECT_TRUE(TStat::saved);
  // The tip still reads '#500', so no change was recorded for Ann.
  EXPECT_EQ(Q(GadgetItemTip(entrySelector, 0)), "#500");
  Click(saveButton);
  ExpectBox("Stats saved succesfully!", kInfo);
  const Bytes saved = ReadStats();
  // The sizes compare as two numbers; the byte comparison uses EXPECT_TRUE, so a failure does not
  // print two 40000-byte files.
  EXPECT_EQ(saved.size(), file.size());
  EXPECT_TRUE(saved == file) << "the saved file differs";
}

TEST_F(SaveTest, BeforeAnyLoadNothingIsWritten) {
  WriteStats("keep me");
  Click(saveButton);  // disabled: raises nothing
  EXPECT_TRUE(boxes_.empty());
  SaveStats();  // the action itself refuses
  ExpectBox("Failed to save stats, load stats first", kWarning);
  // Neither path touched the file, and saved keeps its starting value.
  EXPECT_EQ(ReadStats(), "keep me");
  EXPECT_TRUE(TStat::saved);
}

struct CannotWriteCase {
  const char* label;
  bool removeFolder;
};
class SaveCannotWrite : public Editor, public testing::WithParamInterface<CannotWriteCase> {};

TEST_P(SaveCannotWrite, KeepsFileAndFlag) {
  const CannotWriteCase& c = GetParam();
  const Bytes file = FileBytes(Players(), Layout::Steam);
  Load(file);
  Choose(0);
  Type(entryFields[F_SCORE], "11");
  // Either the folder is gone or the file is read-only, so the file cannot be opened for writing.
  if (c.removeFolder) {
    ASSERT_TRUE(QDir("sys/stats").removeRecursively());
  } else {
    ASSERT_TRUE(QFile::setPermissions("sys/stats/userstats.dat", QFile::ReadOwner));
  }
  Click(saveButton);
  ExpectBox("Failed to save stats, cannot write in file", kWarning);
  EXPECT_FALSE(TStat::saved);  // the commit before the save cleared it
  // The commit kept the typed score in memory, although the write failed.
  EXPECT_EQ(EntryAt(0)->score, 11);
  if (c.removeFolder) {
    EXPECT_FALSE(QDir("sys/stats").exists());
  } else {
    EXPECT_EQ(ReadStats(), file);
    // The filter includes hidden files, so this shows the failed save left no other file of any
    // kind in sys/stats.
    EXPECT_EQ(QDir("sys/stats").entryList(QDir::Files | QDir::Hidden),
              QStringList{"userstats.dat"});
    QFile::setPermissions("sys/stats/userstats.dat", QFile::ReadOwner | QFile::WriteOwner);
  }
}

INSTANTIATE_TEST_SUITE_P(SaveTest, SaveCannotWrite,
                         testing::Values(CannotWriteCase{"folder missing", true},
                                         CannotWriteCase{"read-only file", false}),
                         cases::ByLabel());

// ---- creating ----

struct RefusalCase {
  const char* label;
  Layout layout;
  const char* name;
  const char* kvrn;  // pasted, so signs and letters get in
  const char* message;
};
class CreateRefusal : public Editor, public testing::WithParamInterface<RefusalCase> {};

TEST_P(CreateRefusal, KeepsTheWindowAndItsFields) {
  const RefusalCase& c = GetParam();
  Load(FileBytes(Players(), c.layout));
  Click(createButton);
  ASSERT_TRUE(IsShown(createWindow));
  Type(createFields[F_NAME], c.name);
  Paste(createFields[F_KVRN], c.kvrn);
  // A score is typed as well, to show that the refusal keeps every field, not only the two it
  // checks.
  Type(createFields[F_SCORE], "5");
  const auto typed = FieldTexts(createFields);
  Click(addButton);
  ExpectBox(c.message, kWarning);
  EXPECT_TRUE(IsShown(createWindow));
  EXPECT_EQ(FieldTexts(createFields), typed);
  // Nothing was appended, and saved stays true.
  EXPECT_EQ(TStat::list->size(), 3u);
  EXPECT_EQ(CountGadgetItems(entrySelector), 3);
  EXPECT_TRUE(TStat::saved);
}

// The id is checked before the name, so the all-empty case gets the id message. "000" is 0.
// 9223372036854775808 wraps to a negative 64-bit value, and in the older layout 2147483648 wraps
// to a negative 32-bit one; both are refused like -5. In the older layout 4294967373 keeps its low
// 32 bits, 77, which is Cid's id.
INSTANTIATE_TEST_SUITE_P(
    CreateTest, CreateRefusal,
    testing::Values(RefusalCase{"all empty", kNewer, "", "", "You must specify an kvrn id!"},
                    RefusalCase{"id zero", kNewer, "Eve", "000", "You must specify an kvrn id!"},
                    RefusalCase{"negative id", kNewer, "Eve", "-5", "You must specify an kvrn id!"},
                    RefusalCase{"id wraps below zero", kNewer, "Eve", "9223372036854775808",
                                "You must specify an kvrn id!"},
                    RefusalCase{"older: id wraps below zero", kOlder, "Eve", "2147483648",
                                "You must specify an kvrn id!"},
                    RefusalCase{"empty name", kNewer, "", "12", "You must specify a name!"},
                    RefusalCase{"id taken", kNewer, "Eve", "40817263504918273",
                                "This K.V.R.N ID is already in the stats list!"},
                    RefusalCase{"older: id taken after the wrap", kOlder, "Eve", "4294967373",
                                "This K.V.R.N ID is already in the stats list!"}),
    cases::ByLabel());

struct AddCase {
  const char* label;
  Layout layout;
  std::vector<std::pair<int, const char*>> typed;
  Record added;
  // Expected tooltip of the new item: '#' followed by the stored id.
  const char* tip;
};
class CreateAdded : public Editor, public testing::WithParamInterface<AddCase> {};

TEST_P(CreateAdded, IsAppendedAndNotChosen) {
  const AddCase& c = GetParam();
  Load(FileBytes(Players(), c.layout));
  // Cid is chosen first, to show that adding leaves the choice alone.
  Choose(2);
  Click(createButton);
  for (const auto& [field, text] : c.typed) Type(createFields[field], text);
  Click(addButton);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(IsShown(createWindow));
  // A successful add empties the create window's fields.
  EXPECT_EQ(FieldTexts(createFields), std::vector<QString>(F_COUNT));
  ASSERT_EQ(TStat::list->size(), 4u);
  ExpectRecord(EntryAt(3), c.added);
  EXPECT_EQ(Q(GadgetItemText(entrySelector, 3)), Q(c.added.name));
  EXPECT_EQ(Q(GadgetItemTip(entrySelector, 3)), c.tip);
  EXPECT_EQ(SelectedGadgetItem(entrySelector), 2);
  EXPECT_EQ(currentRecord, EntryAt(2));
  EXPECT_EQ(Text(entryFields[F_NAME]), "Cid");
  EXPECT_FALSE(TStat::saved);
}

// At creation the user type is cut to a byte, so 300 becomes 44, unlike a commit, which stores 257
// whole. In the newer layout 4294967373 is its own id, distinct from Cid's 77; in the older layout
// it wraps, so 4294967297 becomes 1. Names made of blanks or already in use are accepted. Fields
// left empty are 0, and in the older layout user type, assists and MVPs stay 0.
INSTANTIATE_TEST_SUITE_P(CreateTest, CreateAdded,
                         testing::Values(AddCase{"newer, 64-bit id, user type as a byte",
                                                 kNewer,
                                                 {{F_NAME, "Eve Ash"},
                                                  {F_USERTYPE, "300"},
                                                  {F_KVRN, "40817263504918274"},
                                                  {F_SCORE, "7"},
                                                  {F_ASSISTS, "2"},
                                                  {F_MVPS, "1"},
                                                  {F_TIME, "90"}},
                                                 {u"Eve Ash", 44, 40817263504918274LL, 7, 0, 0, 2,
                                                  1, 90},
                                                 "#40817263504918274"},
                                         AddCase{"newer, low 32 bits of a taken id",
                                                 kNewer,
                                                 {{F_NAME, "  "}, {F_KVRN, "4294967373"}},
                                                 {u"  ", 0, 4294967373LL, 0, 0, 0, 0, 0, 0},
                                                 "#4294967373"},
                                         AddCase{"older, id wraps, layout-only fields ignored",
                                                 kOlder,
                                                 {{F_NAME, "Ann"},
                                                  {F_USERTYPE, "3"},
                                                  {F_KVRN, "4294967297"},
                                                  {F_KILLS, "4"},
                                                  {F_ASSISTS, "2"},
                                                  {F_MVPS, "1"}},
                                                 {u"Ann", 0, 1, 0, 4, 0, 0, 0, 0},
                                                 "#1"}),
                         cases::ByLabel());

TEST_F(CreateTest, AddingToAnEmptyListThenSaving) {
  // A header alone gives an empty list, which still accepts a new record.
  Load(HeaderBytes(Layout::Steam));
  Click(createButton);
  Type(createFields[F_NAME], "Fay");
  Type(createFields[F_KVRN], "31");
  Type(createFields[F_DEATHS], "2");
  Click(addButton);
  EXPECT_EQ(Items(), Strings({"Fay"}));
  Choose(0);
  EXPECT_EQ(currentRecord, EntryAt(0));
  Click(saveButton);
  ExpectBox("Stats saved succesfully!", kInfo);
  // Fields that were not typed are 0 in the saved record.
  EXPECT_EQ(ReadStats(), FileBytes({{u"Fay", 0, 31, 0, 0, 2, 0, 0, 0}}, Layout::Steam));
}

// ---- removing ----

TEST_F(RemoveTest, RemovesTheChosenRecordAndItsItem) {
  Load(FileBytes(Players(), Layout::Steam));
  Click(removeButton);  // nothing chosen: nothing happens
  EXPECT_EQ(TStat::list->size(), 3u);
  EXPECT_TRUE(TStat::saved);

  Choose(1);
  Click(removeButton);
  EXPECT_EQ(Items(), Strings({"Ann", "Cid"}));
  ASSERT_EQ(TStat::list->size(), 2u);
  EXPECT_EQ(EntryAt(1)->name, u"Cid");
  EXPECT_EQ(currentRecord, nullptr);
  // The index drops to 0 rather than staying at 1, and both the fields and the selection are
  // cleared.
  EXPECT_EQ(currentIndex, 0);
  EXPECT_EQ(FieldTexts(entryFields), std::vector<QString>(F_COUNT));
  EXPECT_EQ(SelectedGadgetItem(entrySelector), -1);
  EXPECT_FALSE(TStat::saved);  // a removal must be offered for saving

  // With nothing chosen after the removal, a second click removes nothing.
  Click(removeButton);
  EXPECT_EQ(TStat::list->size(), 2u);

  // Cid has moved up to index 1.
  Choose(1);
  EXPECT_EQ(Text(entryFields[F_NAME]), "Cid");
  Click(saveButton);
  ExpectBox("Stats saved succesfully!", kInfo);
  EXPECT_EQ(ReadStats(), FileBytes({Players()[0], Players()[2]}, Layout::Steam));
}

// ---- the layout check box ----

TEST_F(LayoutBoxTest, TogglingEnablesAndDisablesTheSixLayoutOnlyFields) {
  // Collects the enabled state of the entry window's fields, then the create window's, into one
  // vector of 2 * F_COUNT.
  auto enabled = [] {
    std::vector<bool> e;
    for (TGadget* const* fields : {entryFields, createFields})
      for (int f = 0; f < F_COUNT; ++f) e.push_back(IsEnabled(fields[f]));
    return e;
  };
  const std::vector<bool> all(2 * F_COUNT, true);
  std::vector<bool> older = all;
  // The three layout-only fields, user type, assists and MVPs, in each of the two windows: six in
  // all.
  for (int w = 0; w < 2; ++w)
    for (int f : {F_USERTYPE, F_ASSISTS, F_MVPS}) older[w * F_COUNT + f] = false;

  Click(preSteamCheckbox);
  // A state of 1 means the older layout.
  EXPECT_EQ(ButtonState(preSteamCheckbox), 1);
  EXPECT_EQ(enabled(), older);
  Click(preSteamCheckbox);
  EXPECT_EQ(ButtonState(preSteamCheckbox), 0);
  EXPECT_EQ(enabled(), all);

  // A load sets the box but leaves the fields as the last toggle left them.
  Load(FileBytes(Players(), Layout::Alpha));
  EXPECT_EQ(ButtonState(preSteamCheckbox), 1);
  EXPECT_EQ(enabled(), all);
  // Two clicks bring the fields back in line with the box, which now reads older.
  Click(preSteamCheckbox);
  Click(preSteamCheckbox);
  EXPECT_EQ(enabled(), older);
  // A newer load clears the box but leaves the six fields disabled.
  Load(FileBytes(Players(), Layout::Steam));
  EXPECT_EQ(ButtonState(preSteamCheckbox), 0);
  EXPECT_EQ(enabled(), older);

  // Toggling is no change to the data.
  EXPECT_TRUE(TStat::saved);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
