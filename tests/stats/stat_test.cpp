/*
 * Tests for the TStat record list, which is held in the static TStat::list, and for its static
 * saved flag. The fixture drops the list and sets saved to true around each test, so every test
 * that needs a list must call ResetList first. Records go in through AddList and are read back by
 * position with EntryAt or by id with FindKVRN. RemoveFromList takes a record out by its address.
 * The later tests check that the records left keep their order and their addresses.
 */
#include "stats/stat.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/expect.h"

namespace {

class RecordList : public ::testing::Test {
 protected:
  // Starting with no list at all lets NoListIsSafe check the null case, and it keeps records from
  // one test out of the next.
  void SetUp() override {
    TStat::list.reset();
    TStat::saved = true;
  }
  void TearDown() override { TStat::list.reset(); }
  // Every field except name and kvrn is fixed (usertype 1, score 2 up to time 7), so the tests
  // tell records apart by kvrn and name alone.
  static void Add(int64_t kvrn, const std::u16string& name = u"p") {
    TStat::AddList(name, 1, kvrn, 2, 3, 4, 5, 6, 7);
  }
};

TEST_F(RecordList, NewRecordIsEmptyAndZero) {
  const TStat s;
  EXPECT_EQ(s.name, u"");
  // Each field is widened to int64_t, so that one loop can compare all eight fields, the narrower
  // ones included, against zero.
  for (int64_t v : {int64_t{s.usertype}, s.kvrn, int64_t{s.score}, int64_t{s.kills},
                    int64_t{s.deaths}, int64_t{s.assists}, int64_t{s.mvps}, int64_t{s.time}}) {
    EXPECT_EQ(v, 0);
  }
}

TEST_F(RecordList, ResetGivesANewEmptyListAndKeepsTheFlag) {
  TStat::ResetList();
  Add(1);
  TStat::saved = false;
  // ResetList replaces the list with a new empty one and returns 0, but it leaves the saved flag
  // false, as it was set before the call.
  EXPECT_EQ(TStat::ResetList(), 0);
  ASSERT_TRUE(TStat::list);
  EXPECT_TRUE(TStat::list->empty());
  EXPECT_FALSE(TStat::saved);
}

TEST_F(RecordList, AddListClearsTheFlagAndAppendsValuesWhole) {
  TStat::ResetList();
  Add(1, u"first");
  TStat::saved = true;
  // These arguments follow the same order as in Add. The extreme and negative values check that
  // each field is stored as given, and that usertype 300 is kept whole.
  EXPECT_EQ(TStat::AddList(u"", 300, -5, INT32_MIN, -1, INT32_MAX, 8, 9, -600), 0);
  EXPECT_FALSE(TStat::saved);
  ASSERT_EQ(TStat::list->size(), 2u);
  const TStat* s = EntryAt(1);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, u"");
  EXPECT_EQ(s->usertype, 300);
  EXPECT_EQ(s->kvrn, -5);
  EXPECT_EQ(s->score, INT32_MIN);
  EXPECT_EQ(s->kills, -1);
  EXPECT_EQ(s->deaths, INT32_MAX);
  EXPECT_EQ(s->assists, 8);
  EXPECT_EQ(s->mvps, 9);
  EXPECT_EQ(s->time, -600);
  TStat::AddList(u"x", -1, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(EntryAt(2)->usertype, -1);
}

TEST_F(RecordList, EntryAtOnAnEmptyListIsNone) {
  TStat::ResetList();
  EXPECT_EQ(EntryAt(0), nullptr);
}

struct PositionCase {
  std::string label;
  int32_t position;
  int64_t kvrn;  // of the record found there; -1 for none
};
// gtest uses this to print the case's label in failure messages.
void PrintTo(const PositionCase& c, std::ostream* os) {
  *os << c.label;
}

class EntryAtPosition : public RecordList, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(EntryAtPosition, GivesTheRecordThereOrNone) {
  const PositionCase& c = GetParam();
  TStat::ResetList();
  Add(10);
  Add(11);
  Add(12);
  const TStat* s = EntryAt(c.position);
  if (c.kvrn < 0) {
    EXPECT_EQ(s, nullptr);
  } else {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kvrn, c.kvrn);
  }
}

// Positions 0 to 2 find the records added with kvrn 10, 11 and 12. Every position outside that
// range, whether past the end, negative or at either int32 limit, gives null.
const PositionCase kPositions[] = {
    {"First", 0, 10},
    {"Second", 1, 11},
    {"Last", 2, 12},
    {"PastTheEnd", 3, -1},
    {"MinusOne", -1, -1},
    {"Int32Max", INT32_MAX, -1},
    {"Int32Min", INT32_MIN, -1},
};

INSTANTIATE_TEST_SUITE_P(RecordList, EntryAtPosition, ::testing::ValuesIn(kPositions), CaseLabel());

// FindKVRN compares all 64 bits and returns the first match in list order. Both 5 and 2^32 + 5 are
// present, and with two records of kvrn 5 the earlier one wins.
TEST_F(RecordList, FindKVRNGivesTheFirstMatchOnAll64Bits) {
  TStat::ResetList();
  EXPECT_EQ(TStat::FindKVRN(0), nullptr);
  Add(5, u"low");
  Add((int64_t{1} << 32) + 5, u"high");
  Add(0, u"zero");
  Add(5, u"second five");
  Add(-1, u"minus one");
  EXPECT_EQ(TStat::FindKVRN(5), EntryAt(0));
  EXPECT_EQ(TStat::FindKVRN((int64_t{1} << 32) + 5), EntryAt(1));
  EXPECT_EQ(TStat::FindKVRN(0), EntryAt(2));
  EXPECT_EQ(TStat::FindKVRN(-1), EntryAt(4));
  EXPECT_EQ(TStat::FindKVRN(4294967295), nullptr);  // -1's low 32 bits are no match
  EXPECT_EQ(TStat::FindKVRN(6), nullptr);
}

TEST_F(RecordList, RemoveTakesOutThatVeryRecord) {
  TStat::ResetList();
  Add(7, u"twin");
  Add(7, u"twin");
  Add(8, u"last");
  TStat* first = EntryAt(0);
  TStat* second = EntryAt(1);
  TStat* last = EntryAt(2);
  TStat::saved = true;

  // Only the record at that address goes, even though its twin has equal values. The saved flag
  // stays true after the removal.
  RemoveFromList(second);
  ASSERT_EQ(TStat::list->size(), 2u);
  EXPECT_EQ(EntryAt(0), first);
  EXPECT_EQ(EntryAt(1), last);
  EXPECT_TRUE(TStat::saved);

  TStat stranger = *first;  // equal values, another record
  // Neither a copy with equal values nor a null pointer removes anything.
  RemoveFromList(&stranger);
  RemoveFromList(nullptr);
  EXPECT_EQ(TStat::list->size(), 2u);
}

// A removed record only leaves its slot: every walk skips it, the others keep their place
// and address, and a record added later comes last.
TEST_F(RecordList, ARemovedRecordIsGoneFromEveryWalk) {
  TStat::ResetList();
  for (int64_t id = 1; id <= 5; ++id) Add(id);
  TStat* at[5];
  for (int32_t i = 0; i < 5; ++i) at[i] = EntryAt(i);
  RemoveFromList(at[1]);
  RemoveFromList(at[3]);
  RemoveFromList(at[3]);  // no longer in the list
  ASSERT_EQ(TStat::list->size(), 3u);

  std::vector<TStat*> walked;
  for (TStat* stat : *TStat::list) walked.push_back(stat);
  EXPECT_EQ(walked, (std::vector<TStat*>{at[0], at[2], at[4]}));
  EXPECT_EQ(EntryAt(1), at[2]);
  EXPECT_EQ(EntryAt(2), at[4]);
  EXPECT_EQ(EntryAt(3), nullptr);
  EXPECT_EQ(TStat::FindKVRN(2), nullptr);
  EXPECT_EQ(TStat::FindKVRN(5), at[4]);

  Add(6);
  EXPECT_EQ(TStat::list->size(), 4u);
  ASSERT_NE(EntryAt(3), nullptr);
  EXPECT_EQ(EntryAt(3)->kvrn, 6);
  EXPECT_EQ(EntryAt(2), at[4]);
  RemoveFromList(at[0]);
  RemoveFromList(at[2]);
  RemoveFromList(at[4]);
  RemoveFromList(EntryAt(0));
  EXPECT_TRUE(TStat::list->empty());
  EXPECT_EQ(TStat::list->begin(), TStat::list->end());
  EXPECT_EQ(EntryAt(0), nullptr);
}

// Enough records for several of the list's chunks: none moves while more are added, and
// removing records in different chunks, the first and the last included, leaves the rest in
// order and in place.
TEST_F(RecordList, ManyRecordsKeepTheirAddressesAndOrder) {
  constexpr int64_t kCount = 20'000;
  TStat::ResetList();
  // Reserve is given far fewer slots than the 20,000 records added.
  TStat::list->Reserve(100);  // too few: the list still grows as it must
  std::vector<TStat*> at;
  for (int64_t id = 0; id < kCount; ++id) {
    Add(id);
    at.push_back(EntryAt(static_cast<int32_t>(id)));
    ASSERT_EQ(at.back()->kvrn, id);
  }
  ASSERT_EQ(TStat::list->size(), static_cast<size_t>(kCount));
  std::vector<TStat*> kept;
  for (int64_t id = 0; id < kCount; ++id) {
    // Ids 0 and 19,999 are removed, along with multiples of 4095 and 4096 such as 4095, 4096, 8190
    // and 8192.
    const bool gone = id == 0 || id == kCount - 1 || id % 4095 == 0 || id % 4096 == 0;
    if (gone) {
      EXPECT_TRUE(TStat::list->Remove(at[static_cast<size_t>(id)])) << id;
    } else {
      kept.push_back(at[static_cast<size_t>(id)]);
    }
  }
  // Remove returns false for a record that is no longer in the list.
  EXPECT_FALSE(TStat::list->Remove(at[0]));
  std::vector<TStat*> walked;
  for (TStat* stat : *TStat::list) walked.push_back(stat);
  EXPECT_EQ(walked, kept);
  ASSERT_EQ(TStat::list->size(), kept.size());
  for (size_t i = 0; i < kept.size(); i += 997) {
    EXPECT_EQ(EntryAt(static_cast<int32_t>(i)), kept[i]) << i;
  }
  EXPECT_EQ(TStat::FindKVRN(kCount - 2), kept.back());
  // 8192 = 2 × 4096 was removed, so it is not found. 19,998 is the last id kept.
  EXPECT_EQ(TStat::FindKVRN(8192), nullptr);
  // kvrn values that strictly rise confirm the walk order is the order in which records were
  // added.
  for (size_t i = 1; i < kept.size(); ++i) ASSERT_LT(kept[i - 1]->kvrn, kept[i]->kvrn) << i;
}

// SetUp left no list, so EntryAt and FindKVRN return null, RemoveFromList(nullptr) does nothing,
// and no list is created.
TEST_F(RecordList, NoListIsSafe) {
  EXPECT_EQ(EntryAt(0), nullptr);
  EXPECT_EQ(TStat::FindKVRN(0), nullptr);
  RemoveFromList(nullptr);
  EXPECT_FALSE(TStat::list);
}

}  // namespace
