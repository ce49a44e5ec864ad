// Loading, choosing, committing, creating, removing and saving, driven through the real
// widgets of both windows.
#include <QFile>

#include "e2e.h"

using namespace e2e;

namespace {

const QMessageBox::Icon kWarning = QMessageBox::Warning;
const QMessageBox::Icon kInfo = QMessageBox::Information;

std::vector<QString> FieldTexts(TGadget* const* fields) {
  std::vector<QString> texts;
  for (int f = 0; f < F_COUNT; ++f) texts.push_back(Q(GetText(fields[f])));
  return texts;
}

class LoadTest : public Editor {};
class CommitTest : public Editor {};
class SaveTest : public Editor {};
class CreateTest : public Editor {};
class RemoveTest : public Editor {};
class LayoutBoxTest : public Editor {};

// ---- loading and choosing ----

TEST_F(LoadTest, EachLayoutFillsTheSelectorAndEnablesTheButtons) {
  struct Case {
    const char* label;
    Bytes file;
    int box;
    std::vector<QString> items, tips;
  };
  const std::vector<Case> cases = {
      {"newer", SteamFile(Players()), 0, Strings({"Ann", "Bob", "Cid"}),
       Strings({"#500", "#40817263504918273", "#77"})},
      {"older", AlphaFile({{"Dee", 0, -3}, {"", 0, 2147483647}, {"Dee", 0, 8}}), 1,
       Strings({"Dee", "", "Dee"}), Strings({"#-3", "#2147483647", "#8"})},
      {"no records", SteamHeader(), 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetProgram();
    TStat::saved = false;
    Load(c.file);
    EXPECT_EQ(Items(), c.items);
    EXPECT_EQ(Tips(), c.tips);
    EXPECT_EQ(SelectedGadgetItem(entrySelector), -1);
    EXPECT_EQ(ButtonState(preSteamCheckbox), c.box);
    for (TGadget* b : {addButton, createButton, saveButton, removeButton})
      EXPECT_TRUE(IsEnabled(b));
    EXPECT_EQ(currentRecord, nullptr);
    EXPECT_TRUE(TStat::saved);
  }
}

TEST_F(LoadTest, FailedLoadBeforeAnyLoadChangesNothing) {
  struct Case {
    const char* label;
    const char* bytes;  // nullptr: no file at all
  };
  for (const Case& c :
       {Case{"missing", nullptr}, Case{"empty", ""}, Case{"header case", "userstats Steam\r\n"},
        Case{"trailing blank", "userstats alpha \r\n"}}) {
    SCOPED_TRACE(c.label);
    QFile::remove("sys/stats/userstats.dat");
    if (c.bytes) WriteStats(c.bytes);
    Click(loadButton);
    ExpectBox("Failed to load stats", kWarning);
    EXPECT_EQ(TStat::list, nullptr);
    EXPECT_EQ(CountGadgetItems(entrySelector), 0);
    EXPECT_EQ(ButtonState(preSteamCheckbox), 0);
    for (TGadget* b : {addButton, createButton, saveButton, removeButton})
      EXPECT_FALSE(IsEnabled(b));
  }
}

TEST_F(LoadTest, FailedLoadAfterALoadKeepsListSelectorAndFieldsAligned) {
  Load(SteamFile(Players()));
  Choose(1);
  Type(entryFields[F_SCORE], "42");
  const auto fields = FieldTexts(entryFields);

  WriteStats("userstats gamma\r\n");
  Click(loadButton);
  ExpectBox("Failed to load stats", kWarning);
  EXPECT_EQ(Items(), Strings({"Ann", "Bob", "Cid"}));
  EXPECT_EQ(FieldTexts(entryFields), fields);
  EXPECT_EQ(currentRecord, EntryAt(1));
  EXPECT_TRUE(IsEnabled(saveButton));

  // The old list is still the one behind the selector: the edit lands on Bob, Cid shows.
  Choose(2);
  EXPECT_EQ(EntryAt(1)->score, 42);
  EXPECT_EQ(Text(entryFields[F_NAME]), "Cid");
}

TEST_F(LoadTest, ChoosingShowsEveryValueWhateverTheLayout) {
  Load(SteamFile(Players()));
  Click(preSteamCheckbox);  // older layout: the layout-only fields are disabled, still filled
  Choose(1);
  EXPECT_EQ(FieldTexts(entryFields),
            Strings({"Bob", "2", "40817263504918273", "-7", "0", "9", "4", "5", "1200"}));
  EXPECT_EQ(currentRecord, EntryAt(1));
  EXPECT_EQ(currentIndex, 1);
  Choose(0);
  EXPECT_EQ(FieldTexts(entryFields), Strings({"Ann", "1", "500", "10", "3", "2", "1", "0", "600"}));
}

TEST_F(LoadTest, ReloadDropsTypedEditsAndTheChoice) {
  Load(SteamFile(Players()));
  Choose(2);
  Type(entryFields[F_KILLS], "5");
  Click(loadButton);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(currentRecord, nullptr);
  EXPECT_EQ(currentIndex, 2);
  EXPECT_EQ(SelectedGadgetItem(entrySelector), -1);
  EXPECT_EQ(FieldTexts(entryFields), std::vector<QString>(F_COUNT));
  EXPECT_EQ(EntryAt(2)->kills, 0);
  EXPECT_EQ(Tips()[2], "#77");
}

// ---- committing ----

TEST_F(CommitTest, AnEditIsCommittedWhenAnotherPlayerIsChosen) {
  Load(SteamFile(Players()));
  Choose(0);
  Type(entryFields[F_NAME], "Annie");
  Type(entryFields[F_SCORE], "99");
  Choose(1);
  ExpectRecord(EntryAt(0), {"Annie", 1, 500, 99, 3, 2, 1, 0, 600});
  EXPECT_EQ(Items(), Strings({"Annie", "Bob", "Cid"}));
  EXPECT_EQ(Tips(), Strings({"", "#40817263504918273", "#77"}));
  EXPECT_FALSE(TStat::saved);
  EXPECT_EQ(Text(entryFields[F_NAME]), "Bob");
}

TEST_F(CommitTest, WhatCountsAsAChangeAndWhatIsStored) {
  struct Case {
    const char* label;
    bool older;  // older-layout file: the box is checked
    std::vector<std::pair<int, const char*>> pasted;
    bool committed;
    Rec after;
  };
  const Rec ann{"Ann", 1, 500, 10, 3, 2, 1, 0, 600};
  const Rec annOld{"Ann", 0, 500, 10, 3, 2, 0, 0, 600};
  const std::vector<Case> cases = {
      {"nothing typed", false, {}, false, ann},
      {"leading zero", false, {{F_SCORE, "010"}}, false, ann},
      {"letters after the digits", false, {{F_KILLS, "3ab"}}, false, ann},
      {"hexadecimal id", false, {{F_KVRN, "$1F4"}}, false, ann},
      {"user type as a byte", false, {{F_USERTYPE, "257"}}, false, ann},
      {"user type stored whole",
       false,
       {{F_USERTYPE, "257"}, {F_SCORE, "11"}},
       true,
       {"Ann", 257, 500, 11, 3, 2, 1, 0, 600}},
      {"case of the name", false, {{F_NAME, "ann"}}, true, {"ann", 1, 500, 10, 3, 2, 1, 0, 600}},
      {"trailing blank", false, {{F_NAME, "Ann "}}, true, {"Ann ", 1, 500, 10, 3, 2, 1, 0, 600}},
      {"empty name", false, {{F_NAME, ""}}, true, {"", 1, 500, 10, 3, 2, 1, 0, 600}},
      {"empty number", false, {{F_TIME, ""}}, true, {"Ann", 1, 500, 10, 3, 2, 1, 0, 0}},
      {"negative id", false, {{F_KVRN, "-5"}}, true, {"Ann", 1, -5, 10, 3, 2, 1, 0, 600}},
      {"64-bit id",
       false,
       {{F_KVRN, "4294967796"}},
       true,
       {"Ann", 1, 4294967796LL, 10, 3, 2, 1, 0, 600}},
      {"32-bit wrap",
       false,
       {{F_DEATHS, "2147483648"}},
       true,
       {"Ann", 1, 500, 10, 3, INT32_MIN, 1, 0, 600}},
      {"older: id read as 32 bits", true, {{F_KVRN, "4294967796"}}, false, annOld},
      {"older: layout-only fields alone",
       true,
       {{F_USERTYPE, "9"}, {F_ASSISTS, "4"}, {F_MVPS, "3"}},
       false,
       annOld},
      {"older: layout-only fields stored with a change",
       true,
       {{F_USERTYPE, "9"}, {F_ASSISTS, "4"}, {F_MVPS, "3"}, {F_DEATHS, "5"}},
       true,
       {"Ann", 9, 500, 10, 3, 5, 4, 3, 600}},
      {"older: negative id",
       true,
       {{F_KVRN, "4294967295"}},
       true,
       {"Ann", 0, -1, 10, 3, 2, 0, 0, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetProgram();
    Load(c.older ? AlphaFile({ann, Players()[1]}) : SteamFile({ann, Players()[1]}));
    Choose(0);
    for (const auto& [field, text] : c.pasted) Paste(entryFields[field], text);
    Choose(1);
    ExpectRecord(EntryAt(0), c.after);
    EXPECT_EQ(TStat::saved, !c.committed);
    EXPECT_EQ(Q(GadgetItemTip(entrySelector, 0)), c.committed ? "" : "#500");
    EXPECT_EQ(Q(GadgetItemText(entrySelector, 0)), Q(c.after.name.c_str()));
  }
}

TEST_F(CommitTest, ValuesTheChosenLayoutCannotHoldDifferAtEveryCommit) {
  // Read from the newer layout, Ann holds assists 1; the older layout compares it as 0.
  Load(SteamFile(Players()));
  Click(preSteamCheckbox);
  Choose(0);
  Choose(1);
  EXPECT_FALSE(TStat::saved);
  EXPECT_EQ(Q(GadgetItemTip(entrySelector, 0)), "");
  ExpectRecord(EntryAt(0), {"Ann", 1, 500, 10, 3, 2, 1, 0, 600});
}

// ---- saving ----

TEST_F(SaveTest, SaveCommitsThenWritesTheChosenLayout) {
  // The record Ann of the file format's own example, in both layouts.
  const Bytes annSteam = SteamHeader() + Bytes(
                                             "Ann\r\n\x01\xF4\x01\0\0\0\0\0\0\x0A\0\0\0\x03\0\0\0"
                                             "\x02\0\0\0\x01\0\0\0\0\0\0\0\x58\x02\0\0",
                                             38);
  const Bytes annAlpha =
      AlphaHeader() + Bytes("Ann\r\n\xF4\x01\0\0\x0A\0\0\0\x03\0\0\0\x02\0\0\0\x58\x02\0\0", 25);
  Load(annSteam);

  Click(saveButton);
  ExpectBox("Stats saved succesfully!", kInfo);
  EXPECT_EQ(ReadStats(), annSteam);

  Click(preSteamCheckbox);
  Click(saveButton);
  ExpectBox("Stats saved succesfully!", kInfo);
  EXPECT_EQ(ReadStats(), annAlpha);

  // A typed edit reaches the file with the save, in the layout the box chooses now.
  Choose(0);
  Type(entryFields[F_SCORE], "11");
  Click(preSteamCheckbox);
  Click(saveButton);
  ExpectBox("Stats saved succesfully!", kInfo);
  EXPECT_EQ(ReadStats(), SteamFile({{"Ann", 1, 500, 11, 3, 2, 1, 0, 600}}));
  EXPECT_TRUE(TStat::saved);
}

TEST_F(SaveTest, OlderLayoutLeavesOutWhatItCannotHold) {
  Load(SteamFile(Players()));
  Click(preSteamCheckbox);
  Click(saveButton);
  ExpectBox("Stats saved succesfully!", kInfo);
  std::vector<Rec> older;
  for (Rec r : Players()) {
    r.usertype = r.assists = r.mvps = 0;
    r.kvrn = static_cast<int32_t>(r.kvrn & 0xFFFFFFFF);
    older.push_back(r);
  }
  EXPECT_EQ(ReadStats(), AlphaFile(older));
}

TEST_F(SaveTest, BeforeAnyLoadNothingIsWritten) {
  WriteStats("keep me");
  Click(saveButton);  // disabled: raises nothing
  EXPECT_TRUE(boxes_.empty());
  SaveStats();  // the action itself refuses
  ExpectBox("Failed to save stats, load stats first", kWarning);
  EXPECT_EQ(ReadStats(), "keep me");
  EXPECT_TRUE(TStat::saved);
}

TEST_F(SaveTest, ASaveThatCannotWriteKeepsFileAndFlag) {
  struct Case {
    const char* label;
    bool removeFolder;
  };
  for (const Case& c : {Case{"folder missing", true}, Case{"read-only file", false}}) {
    SCOPED_TRACE(c.label);
    ResetProgram();
    QDir().mkpath("sys/stats");
    const Bytes file = SteamFile(Players());
    Load(file);
    Choose(0);
    Type(entryFields[F_SCORE], "11");
    if (c.removeFolder) {
      ASSERT_TRUE(QDir("sys/stats").removeRecursively());
    } else {
      ASSERT_TRUE(QFile::setPermissions("sys/stats/userstats.dat", QFile::ReadOwner));
    }
    Click(saveButton);
    ExpectBox("Failed to save stats, cannot write in file", kWarning);
    EXPECT_FALSE(TStat::saved);  // the commit before the save cleared it
    EXPECT_EQ(EntryAt(0)->score, 11);
    if (c.removeFolder) {
      EXPECT_FALSE(QDir("sys/stats").exists());
    } else {
      EXPECT_EQ(ReadStats(), file);
      EXPECT_EQ(QDir("sys/stats").entryList(QDir::Files | QDir::Hidden),
                QStringList{"userstats.dat"});
      QFile::setPermissions("sys/stats/userstats.dat", QFile::ReadOwner | QFile::WriteOwner);
    }
  }
}

// ---- creating ----

TEST_F(CreateTest, RefusalsKeepTheWindowAndItsFields) {
  struct Case {
    const char* label;
    bool older;
    const char* name;
    const char* kvrn;  // pasted, so signs and letters get in
    const char* message;
  };
  const std::vector<Case> cases = {
      {"all empty", false, "", "", "You must specify an kvrn id!"},
      {"id zero", false, "Eve", "000", "You must specify an kvrn id!"},
      {"negative id", false, "Eve", "-5", "You must specify an kvrn id!"},
      {"id wraps below zero", false, "Eve", "9223372036854775808", "You must specify an kvrn id!"},
      {"older: id wraps below zero", true, "Eve", "2147483648", "You must specify an kvrn id!"},
      {"empty name", false, "", "12", "You must specify a name!"},
      {"id taken", false, "Eve", "40817263504918273",
       "This K.V.R.N ID is already in the stats list!"},
      {"older: id taken after the wrap", true, "Eve", "4294967373",
       "This K.V.R.N ID is already in the stats list!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetProgram();
    Load(c.older ? AlphaFile(Players()) : SteamFile(Players()));
    Click(createButton);
    ASSERT_TRUE(IsShown(createWindow));
    Type(createFields[F_NAME], c.name);
    Paste(createFields[F_KVRN], c.kvrn);
    Type(createFields[F_SCORE], "5");
    const auto typed = FieldTexts(createFields);
    Click(addButton);
    ExpectBox(c.message, kWarning);
    EXPECT_TRUE(IsShown(createWindow));
    EXPECT_EQ(FieldTexts(createFields), typed);
    EXPECT_EQ(TStat::list->size(), 3u);
    EXPECT_EQ(CountGadgetItems(entrySelector), 3);
    EXPECT_TRUE(TStat::saved);
  }
}

TEST_F(CreateTest, AnAddedEntryIsAppendedAndNotChosen) {
  struct Case {
    const char* label;
    bool older;
    std::vector<std::pair<int, const char*>> typed;
    Rec added;
    const char* tip;
  };
  const std::vector<Case> cases = {
      {"newer, 64-bit id, user type as a byte",
       false,
       {{F_NAME, "Eve Ash"},
        {F_USERTYPE, "300"},
        {F_KVRN, "40817263504918274"},
        {F_SCORE, "7"},
        {F_ASSISTS, "2"},
        {F_MVPS, "1"},
        {F_TIME, "90"}},
       {"Eve Ash", 44, 40817263504918274LL, 7, 0, 0, 2, 1, 90},
       "#40817263504918274"},
      {"newer, low 32 bits of a taken id",
       false,
       {{F_NAME, "  "}, {F_KVRN, "4294967373"}},
       {"  ", 0, 4294967373LL, 0, 0, 0, 0, 0, 0},
       "#4294967373"},
      {"older, id wraps, layout-only fields ignored",
       true,
       {{F_NAME, "Ann"},
        {F_USERTYPE, "3"},
        {F_KVRN, "4294967297"},
        {F_KILLS, "4"},
        {F_ASSISTS, "2"},
        {F_MVPS, "1"}},
       {"Ann", 0, 1, 0, 4, 0, 0, 0, 0},
       "#1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetProgram();
    Load(c.older ? AlphaFile(Players()) : SteamFile(Players()));
    Choose(2);
    Click(createButton);
    for (const auto& [field, text] : c.typed) Type(createFields[field], text);
    Click(addButton);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(IsShown(createWindow));
    EXPECT_EQ(FieldTexts(createFields), std::vector<QString>(F_COUNT));
    ASSERT_EQ(TStat::list->size(), 4u);
    ExpectRecord(EntryAt(3), c.added);
    EXPECT_EQ(Q(GadgetItemText(entrySelector, 3)), Q(c.added.name.c_str()));
    EXPECT_EQ(Q(GadgetItemTip(entrySelector, 3)), c.tip);
    EXPECT_EQ(SelectedGadgetItem(entrySelector), 2);
    EXPECT_EQ(currentRecord, EntryAt(2));
    EXPECT_EQ(Text(entryFields[F_NAME]), "Cid");
    EXPECT_FALSE(TStat::saved);
  }
}

TEST_F(CreateTest, AddingToAnEmptyListThenSaving) {
  Load(SteamHeader());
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
  EXPECT_EQ(ReadStats(), SteamFile({{"Fay", 0, 31, 0, 0, 2, 0, 0, 0}}));
}

// ---- removing ----

TEST_F(RemoveTest, RemovesTheChosenRecordAndItsItem) {
  Load(SteamFile(Players()));
  Click(removeButton);  // nothing chosen: nothing happens
  EXPECT_EQ(TStat::list->size(), 3u);
  EXPECT_TRUE(TStat::saved);

  Choose(1);
  Click(removeButton);
  EXPECT_EQ(Items(), Strings({"Ann", "Cid"}));
  ASSERT_EQ(TStat::list->size(), 2u);
  EXPECT_EQ(ToUtf8(EntryAt(1)->name), "Cid");
  EXPECT_EQ(currentRecord, nullptr);
  EXPECT_EQ(currentIndex, 0);
  EXPECT_EQ(FieldTexts(entryFields), std::vector<QString>(F_COUNT));
  EXPECT_EQ(SelectedGadgetItem(entrySelector), -1);
  EXPECT_FALSE(TStat::saved);  // a removal must be offered for saving

  Click(removeButton);
  EXPECT_EQ(TStat::list->size(), 2u);

  Choose(1);
  EXPECT_EQ(Text(entryFields[F_NAME]), "Cid");
  Click(saveButton);
  ExpectBox("Stats saved succesfully!", kInfo);
  EXPECT_EQ(ReadStats(), SteamFile({Players()[0], Players()[2]}));
}

// ---- the layout check box ----

TEST_F(LayoutBoxTest, TogglingEnablesAndDisablesTheSixLayoutOnlyFields) {
  auto enabled = [] {
    std::vector<bool> e;
    for (TGadget* const* fields : {entryFields, createFields})
      for (int f = 0; f < F_COUNT; ++f) e.push_back(IsEnabled(fields[f]));
    return e;
  };
  const std::vector<bool> all(2 * F_COUNT, true);
  std::vector<bool> older = all;
  for (int w = 0; w < 2; ++w)
    for (int f : {F_USERTYPE, F_ASSISTS, F_MVPS}) older[w * F_COUNT + f] = false;

  Click(preSteamCheckbox);
  EXPECT_EQ(ButtonState(preSteamCheckbox), 1);
  EXPECT_EQ(enabled(), older);
  Click(preSteamCheckbox);
  EXPECT_EQ(ButtonState(preSteamCheckbox), 0);
  EXPECT_EQ(enabled(), all);

  // A load sets the box but leaves the fields as the last toggle left them.
  Load(AlphaFile(Players()));
  EXPECT_EQ(ButtonState(preSteamCheckbox), 1);
  EXPECT_EQ(enabled(), all);
  Click(preSteamCheckbox);
  Click(preSteamCheckbox);
  EXPECT_EQ(enabled(), older);
  Load(SteamFile(Players()));
  EXPECT_EQ(ButtonState(preSteamCheckbox), 0);
  EXPECT_EQ(enabled(), older);

  // Toggling is no change to the data.
  EXPECT_TRUE(TStat::saved);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
