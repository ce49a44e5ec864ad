#pragma once
// gtest helpers for records: readable failures and one expectation per value.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/records.h"

inline void PrintTo(const Record& r, std::ostream* os) {
  *os << '{' << testing::PrintToString(r.name) << ", " << r.usertype << ", " << r.kvrn << ", "
      << r.score << ", " << r.kills << ", " << r.deaths << ", " << r.assists << ", " << r.mvps
      << ", " << r.time << '}';
}

inline void ExpectRecord(const TStat* s, const Record& r) {
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->name, r.name);
  EXPECT_EQ(s->usertype, r.usertype);
  EXPECT_EQ(s->kvrn, r.kvrn);
  EXPECT_EQ(s->score, r.score);
  EXPECT_EQ(s->kills, r.kills);
  EXPECT_EQ(s->deaths, r.deaths);
  EXPECT_EQ(s->assists, r.assists);
  EXPECT_EQ(s->mvps, r.mvps);
  EXPECT_EQ(s->time, r.time);
}

// Name generator for INSTANTIATE_TEST_SUITE_P: the case's `label` (letters, digits and _),
// so a failure names its case and --gtest_filter runs one case alone.
struct CaseLabel {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return info.param.label;
  }
};
