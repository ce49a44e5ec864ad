// Load Stats when the memory runs out: the load fails as any failed load does, and the list,
// the selector and everything around them stay as they were, the editor running.
#include "e2e.h"
#include "platform/gui_items.h"

using namespace e2e;

namespace {

using cases::PrintTo;

const QMessageBox::Icon kWarning = QMessageBox::Warning;
const QMessageBox::Icon kInfo = QMessageBox::Information;

// Two players of the older layout, so that a load that went through would be plain to see.
std::vector<Record> Others() {
  return {{u"Xan", 0, 31}, {u"Yul", 0, 32}};
}

struct OutOfMemoryCase {
  const char* label;
  int failAt;  // the allocation of the selector's new item store that fails
};

class LoadOutOfMemory : public Editor, public testing::WithParamInterface<OutOfMemoryCase> {
 protected:
  void SetUp() override {
    failRefillAllocation = 0;
    Editor::SetUp();
  }
  void TearDown() override {
    failRefillAllocation = 0;
    Editor::TearDown();
  }

  // What a failed load must leave as it was.
  struct State {
    TList* list;
    std::vector<Record> records;
    bool saved;
    int box;
    std::vector<QString> items, tips, fields;
    int chosen;
    TStat* record;
    int32_t index;
    std::vector<bool> enabled;
  };

  static State Now() {
    State s{TStat::list.get(),
            {},
            TStat::saved,
            ButtonState(preSteamCheckbox),
            Items(),
            Tips(),
            {},
            SelectedGadgetItem(entrySelector),
            currentRecord,
            currentIndex,
            {}};
    if (TStat::list) {
      for (const TStat* stat : *TStat::list) s.records.push_back(RecordOf(*stat));
    }
    for (TGadget* field : entryFields) s.fields.push_back(Q(GetText(field)));
    for (TGadget* b : {addButton, createButton, saveButton, removeButton})
      s.enabled.push_back(IsEnabled(b));
    return s;
  }

  static void ExpectSame(const State& now, const State& before) {
    EXPECT_EQ(now.list, before.list) << "not the list that was in use";
    EXPECT_EQ(now.records, before.records);
    EXPECT_EQ(now.saved, before.saved);
    EXPECT_EQ(now.box, before.box);
    EXPECT_EQ(now.items, before.items);
    EXPECT_EQ(now.tips, before.tips);
    EXPECT_EQ(now.fields, before.fields);
    EXPECT_EQ(now.chosen, before.chosen);
    EXPECT_EQ(now.record, before.record);
    EXPECT_EQ(now.index, before.index);
    EXPECT_EQ(now.enabled, before.enabled);
  }

  // Load Stats on a file of the other layout, with the selector's store failing.
  void FailingLoad() {
    WriteStats(FileBytes(Others(), Layout::Alpha));
    failRefillAllocation = GetParam().failAt;
    Click(loadButton);
    ExpectBox("Failed to load stats", kWarning);
    failRefillAllocation = 0;
  }

  // The next load goes through.
  void LoadsAfterwards() {
    Click(loadButton);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Items(), Strings({"Xan", "Yul"}));
    EXPECT_EQ(ButtonState(preSteamCheckbox), 1);
    EXPECT_TRUE(TStat::saved);
  }
};

TEST_P(LoadOutOfMemory, AfterALoadKeepsTheListInUseAndEverythingShown) {
  Load(FileBytes(Players(), Layout::Steam));
  Choose(1);
  Type(entryFields[F_NAME], "Bobby");
  Choose(2);  // commits Bob's new name: the item loses its tooltip, the flag is cleared
  Type(entryFields[F_SCORE], "42");  // typed, not committed
  const State before = Now();
  ASSERT_FALSE(before.saved);
  ASSERT_EQ(before.items, Strings({"Ann", "Bobby", "Cid"}));

  FailingLoad();
  ExpectSame(Now(), before);

  // The list in use is the one the editor goes on with: a save writes it, with the edits.
  Click(saveButton);
  ExpectBox("Stats saved succesfully!", kInfo);
  std::vector<Record> saved = Players();
  saved[1].name = u"Bobby";
  saved[2].score = 42;
  EXPECT_EQ(ReadStats(), FileBytes(saved, Layout::Steam));

  WriteStats(FileBytes(Others(), Layout::Alpha));
  LoadsAfterwards();
}

TEST_P(LoadOutOfMemory, BeforeAnyLoadLeavesTheEditorAsItStarted) {
  const State before = Now();
  ASSERT_EQ(before.list, nullptr);
  FailingLoad();
  ExpectSame(Now(), before);
  LoadsAfterwards();
}

INSTANTIATE_TEST_SUITE_P(LoadTest, LoadOutOfMemory,
                         testing::Values(OutOfMemoryCase{"item offsets", 1},
                                         OutOfMemoryCase{"item characters", 2}),
                         cases::ByLabel());

}  // namespace
