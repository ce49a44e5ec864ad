#include "stats/stat.h"

#include <gtest/gtest.h>

namespace {

class RecordList : public ::testing::Test {
 protected:
  void SetUp() override {
    TStat::list.reset();
    TStat::saved = true;
  }
  void TearDown() override { TStat::list.reset(); }
  static void Add(int64_t kvrn, const std::u16string& name = u"p") {
    TStat::AddList(name, 1, kvrn, 2, 3, 4, 5, 6, 7);
  }
};

TEST_F(RecordList, NewRecordIsEmptyAndZero) {
  const TStat s;
  EXPECT_EQ(s.name, u"");
  for (int64_t v : {int64_t{s.usertype}, s.kvrn, int64_t{s.score}, int64_t{s.kills},
                    int64_t{s.deaths}, int64_t{s.assists}, int64_t{s.mvps}, int64_t{s.time}}) {
    EXPECT_EQ(v, 0);
  }
}

TEST_F(RecordList, ResetGivesANewEmptyListAndKeepsTheFlag) {
  TStat::ResetList();
  Add(1);
  TStat::saved = false;
  EXPECT_EQ(TStat::ResetList(), 0);
  ASSERT_TRUE(TStat::list);
  EXPECT_TRUE(TStat::list->empty());
  EXPECT_FALSE(TStat::saved);
}

TEST_F(RecordList, AddListClearsTheFlagAndAppendsValuesWhole) {
  TStat::ResetList();
  Add(1, u"first");
  TStat::saved = true;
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

TEST_F(RecordList, EntryAtByPosition) {
  TStat::ResetList();
  EXPECT_EQ(EntryAt(0), nullptr);
  Add(10);
  Add(11);
  Add(12);
  const std::pair<int32_t, int64_t> cases[] = {{0, 10},  {1, 11},         {2, 12},        {3, -1},
                                               {-1, -1}, {INT32_MAX, -1}, {INT32_MIN, -1}};
  for (const auto& [pos, kvrn] : cases) {
    const TStat* s = EntryAt(pos);
    if (kvrn < 0) {
      EXPECT_EQ(s, nullptr) << pos;
    } else {
      ASSERT_NE(s, nullptr) << pos;
      EXPECT_EQ(s->kvrn, kvrn);
    }
  }
}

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

  RemoveFromList(second);
  ASSERT_EQ(TStat::list->size(), 2u);
  EXPECT_EQ(EntryAt(0), first);
  EXPECT_EQ(EntryAt(1), last);
  EXPECT_TRUE(TStat::saved);

  TStat stranger = *first;  // equal values, another record
  RemoveFromList(&stranger);
  RemoveFromList(nullptr);
  EXPECT_EQ(TStat::list->size(), 2u);
}

TEST_F(RecordList, NoListIsSafe) {
  EXPECT_EQ(EntryAt(0), nullptr);
  EXPECT_EQ(TStat::FindKVRN(0), nullptr);
  RemoveFromList(nullptr);
  EXPECT_FALSE(TStat::list);
}

}  // namespace
