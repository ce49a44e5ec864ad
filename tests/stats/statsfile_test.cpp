#include "stats/statsfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/stream.h"
#include "platform/stream_faults.h"
#include "stats/stat.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// "41 6E 0D" -> the three bytes.
std::string Hex(const char* text) {
  std::string bytes;
  for (const char* p = text; *p;) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    bytes.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return bytes;
}

const std::string kSteam = "userstats steam\r\n";
const std::string kAlpha = "userstats alpha\r\n";

struct Values {
  std::u16string name;
  int32_t usertype;
  int64_t kvrn;
  int32_t score, kills, deaths, assists, mvps, time;
};

void Add(const Values& v) {
  TStat::AddList(v.name, v.usertype, v.kvrn, v.score, v.kills, v.deaths, v.assists, v.mvps, v.time);
}

void ExpectRecord(const TStat* s, const Values& v) {
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->name, v.name);
  EXPECT_EQ(s->usertype, v.usertype);
  EXPECT_EQ(s->kvrn, v.kvrn);
  EXPECT_EQ(s->score, v.score);
  EXPECT_EQ(s->kills, v.kills);
  EXPECT_EQ(s->deaths, v.deaths);
  EXPECT_EQ(s->assists, v.assists);
  EXPECT_EQ(s->mvps, v.mvps);
  EXPECT_EQ(s->time, v.time);
}

const Values kAnn{u"Ann", 1, 500, 10, 3, 2, 1, 0, 600};
const char kAnnSteam[] =
    "41 6E 6E 0D 0A 01 F4 01 00 00 00 00 00 00 0A 00 00 00 03 00 00 00 02 00 00 00 01 00 00 00 "
    "00 00 00 00 58 02 00 00";
const char kAnnAlpha[] =
    "41 6E 6E 0D 0A F4 01 00 00 0A 00 00 00 03 00 00 00 02 00 00 00 58 02 00 00";
const Values kAbc{u"abc", 1, 5, 10, 2, 3, 4, 1, 60};
const char kAbcSteam[] =
    "61 62 63 0D 0A 01 05 00 00 00 00 00 00 00 0A 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 "
    "01 00 00 00 3C 00 00 00";
const char kAbcAlpha[] =
    "61 62 63 0D 0A 05 00 00 00 0A 00 00 00 02 00 00 00 03 00 00 00 3C 00 00 00";

// Each test runs in a game folder of its own, made the current directory.
class StatsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    oldCwd = fs::current_path();
    fs::current_path(tmp.path().toStdString());
    fs::create_directories("sys/stats");
    TStat::list.reset();
    TStat::saved = true;
    streamFaults = {};
  }
  void TearDown() override {
    streamFaults = {};
    TStat::list.reset();
    TStat::saved = true;
    fs::current_path(oldCwd);
  }

  static void WriteStats(const std::string& bytes) {
    std::ofstream(kStatsPath, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string ReadStats() {
    std::ifstream in(kStatsPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::set<std::string> Listing(const char* dir = "sys/stats") {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }
  // A list in use, unsaved, that a failed load must leave alone.
  static void LoadedBefore() {
    TStat::ResetList();
    Add(kAbc);
    TStat::saved = false;
  }
  static void ExpectLoadedBeforeKept(const TList* list, const TStat* record) {
    EXPECT_EQ(TStat::list.get(), list);
    ASSERT_EQ(TStat::list->size(), 1u);
    EXPECT_EQ(EntryAt(0), record);
    ExpectRecord(record, kAbc);
    EXPECT_FALSE(TStat::saved);
  }

  QTemporaryDir tmp;
  fs::path oldCwd;
};

// ---- writing ----

TEST_F(StatsFile, WritesTheByteExamplesOfBothLayouts) {
  struct Case {
    Values record;
    Layout layout;
    std::string bytes;  // after the header
  };
  const Case cases[] = {
      {kAnn, Layout::Steam, Hex(kAnnSteam)},
      {kAnn, Layout::Alpha, Hex(kAnnAlpha)},
      {kAbc, Layout::Steam, Hex(kAbcSteam)},
      {kAbc, Layout::Alpha, Hex(kAbcAlpha)},
      // usertype is its low byte; assists, mvps and the top of kvrn only in the newer layout
      {{u"u", 300, 0, 0, 0, 0, 0, 0, 0}, Layout::Steam, "u\r\n" + Hex("2C") + std::string(32, 0)},
      {{u"u", -1, 0, 0, 0, 0, 0, 0, 0}, Layout::Steam, "u\r\n" + Hex("FF") + std::string(32, 0)},
      {{u"k", 0, 4294967301, 0, 0, 0, 0, 0, 0},
       Layout::Steam,
       "k\r\n" + Hex("00 05 00 00 00 01 00 00 00") + std::string(24, 0)},
      {{u"k", 77, 4294967301, 0, 0, 0, 9, 9, 0},
       Layout::Alpha,
       "k\r\n" + Hex("05 00 00 00") + std::string(16, 0)},
      {{u"k", 0, 2147483648, 0, 0, 0, 0, 0, 0},
       Layout::Alpha,
       "k\r\n" + Hex("00 00 00 80") + std::string(16, 0)},
      {{u"", 0, 0, 0, 0, 0, 0, 0, -1},
       Layout::Alpha,
       "\r\n" + std::string(16, 0) + Hex("FF FF FF FF")},
      {{u"\u0141\u00E9", 0, 0, 0, 0, 0, 0, 0, 0},
       Layout::Alpha,
       Hex("41 E9 0D 0A") + std::string(20, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.record.name) + (c.layout == Layout::Steam ? " steam" : " alpha"));
    TStat::ResetList();
    Add(c.record);
    ASSERT_EQ(WriteStatsFile(c.layout), SaveResult::Saved);
    EXPECT_EQ(ReadStats(), (c.layout == Layout::Steam ? kSteam : kAlpha) + c.bytes);
    EXPECT_TRUE(TStat::saved);
  }
}

TEST_F(StatsFile, EmptyListIsTheHeaderAlone) {
  TStat::ResetList();
  ASSERT_EQ(WriteStatsFile(Layout::Steam), SaveResult::Saved);
  EXPECT_EQ(ReadStats(), kSteam);
  ASSERT_EQ(WriteStatsFile(Layout::Alpha), SaveResult::Saved);
  EXPECT_EQ(ReadStats(), kAlpha);
  EXPECT_EQ(ReadStats().size(), 17u);
}

TEST_F(StatsFile, RecordsInListOrder) {
  TStat::ResetList();
  Add(kAbc);
  Add(kAnn);
  Add(kAbc);
  ASSERT_EQ(WriteStatsFile(Layout::Alpha), SaveResult::Saved);
  EXPECT_EQ(ReadStats(), kAlpha + Hex(kAbcAlpha) + Hex(kAnnAlpha) + Hex(kAbcAlpha));
}

// ---- reading ----

TEST_F(StatsFile, LoadsTheByteExamplesOfBothLayouts) {
  struct Case {
    std::string file;
    Layout layout;
    Values record;
  };
  const Case cases[] = {
      {kSteam + Hex(kAnnSteam), Layout::Steam, kAnn},
      {kAlpha + Hex(kAnnAlpha), Layout::Alpha, {u"Ann", 0, 500, 10, 3, 2, 0, 0, 600}},
      {kSteam + Hex(kAbcSteam), Layout::Steam, kAbc},
      {kSteam + "m\r\n" + std::string(33, '\xFF'),
       Layout::Steam,
       {u"m", 255, -1, -1, -1, -1, -1, -1, -1}},
      {kSteam + "k\r\n" + Hex("00 05 00 00 00 01 00 00 00") + std::string(24, 0),
       Layout::Steam,
       {u"k", 0, 4294967301, 0, 0, 0, 0, 0, 0}},
      {kAlpha + "m\r\n" + std::string(20, '\xFF'),
       Layout::Alpha,
       {u"m", 0, -1, -1, -1, -1, 0, 0, -1}},
      {kAlpha + "k\r\n" + Hex("00 00 00 80") + std::string(16, 0),
       Layout::Alpha,
       {u"k", 0, -2147483648LL, 0, 0, 0, 0, 0, 0}},
      {kAlpha + "\r\n" + std::string(20, 0), Layout::Alpha, {u"", 0, 0, 0, 0, 0, 0, 0, 0}},
      {kAlpha + Hex("C3 A9 0A") + std::string(20, 0),
       Layout::Alpha,
       {u"\u00C3\u00A9", 0, 0, 0, 0, 0, 0, 0, 0}},
      // NUL ends the name; the next bytes are the value block ('x' is the usertype)
      {kSteam + "Bo\0x"s + std::string(32, 0), Layout::Steam, {u"Bo", 'x', 0, 0, 0, 0, 0, 0, 0}},
      {kSteam + "B\ro\r\n" + Hex(kAnnSteam).substr(5),
       Layout::Steam,
       {u"Bo", 1, 500, 10, 3, 2, 1, 0, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    WriteStats(c.file);
    TStat::saved = true;
    Layout layout = c.layout == Layout::Steam ? Layout::Alpha : Layout::Steam;
    ASSERT_EQ(ReadStatsFile(layout), 1);
    EXPECT_EQ(layout, c.layout);
    EXPECT_TRUE(TStat::saved);
    ASSERT_EQ(TStat::list->size(), 1u);
    ExpectRecord(EntryAt(0), c.record);
  }
}

TEST_F(StatsFile, LoadsRepeatedIdsInFileOrder) {
  WriteStats(kSteam + Hex(kAnnSteam) + Hex(kAbcSteam) + Hex(kAnnSteam));
  Layout layout = Layout::Alpha;
  ASSERT_EQ(ReadStatsFile(layout), 1);
  ASSERT_EQ(TStat::list->size(), 3u);
  ExpectRecord(EntryAt(0), kAnn);
  ExpectRecord(EntryAt(1), kAbc);
  ExpectRecord(EntryAt(2), kAnn);
  EXPECT_NE(EntryAt(0), EntryAt(2));
}

TEST_F(StatsFile, HeaderLineMustMatchExactly) {
  struct Case {
    std::string file;
    int result;
    Layout layout;
  };
  const Case cases[] = {
      {"userstats steam\r\n", 1, Layout::Steam},
      {"userstats steam\n", 1, Layout::Steam},
      {"userstats steam\0"s, 1, Layout::Steam},
      {"userstats steam", 1, Layout::Steam},
      {"userstats steam\r\r\n", 1, Layout::Steam},
      {"userstats st\ream\r\n", 1, Layout::Steam},
      {"userstats alpha\r\n", 1, Layout::Alpha},
      {"userstats alpha", 1, Layout::Alpha},
      {"", 0, Layout::Steam},
      {"\r\n", 0, Layout::Steam},
      {"Userstats steam\r\n", 0, Layout::Steam},
      {"userstats Steam\r\n", 0, Layout::Steam},
      {"USERSTATS ALPHA\r\n", 0, Layout::Steam},
      {"userstats steam \r\n", 0, Layout::Steam},
      {" userstats steam\r\n", 0, Layout::Steam},
      {"userstats  steam\r\n", 0, Layout::Steam},
      {"userstats stea\r\n", 0, Layout::Steam},
      {"userstats beta\r\n", 0, Layout::Steam},
      {"\xEF\xBB\xBFuserstats steam\r\n", 0, Layout::Steam},
      {"userstats steam\rAnn\r\n" + Hex(kAnnSteam).substr(5), 0, Layout::Steam},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    WriteStats(c.file);
    LoadedBefore();
    const TList* before = TStat::list.get();
    const TStat* record = EntryAt(0);
    Layout layout = c.layout == Layout::Steam ? Layout::Alpha : Layout::Steam;
    const Layout was = layout;
    ASSERT_EQ(ReadStatsFile(layout), c.result);
    if (c.result == 1) {
      EXPECT_EQ(layout, c.layout);
      ASSERT_TRUE(TStat::list);
      EXPECT_TRUE(TStat::list->empty());
      EXPECT_TRUE(TStat::saved);
    } else {
      EXPECT_EQ(layout, was);
      ExpectLoadedBeforeKept(before, record);
    }
  }
}

TEST_F(StatsFile, CutOffLastRecordIsDropped) {
  struct Case {
    std::string file;
    size_t records;
  };
  const std::string ann = Hex(kAnnSteam);
  const std::string annOld = Hex(kAnnAlpha);
  const Case cases[] = {
      {kSteam + ann, 1},
      {kSteam + ann.substr(0, ann.size() - 1), 0},  // 32 value bytes
      {kSteam + ann + ann.substr(0, ann.size() - 1), 1},
      {kSteam + ann + "Bob\r\n", 1},  // no value bytes at all
      {kSteam + ann + "Bob", 1},
      {kSteam + ann + "\r\n", 1},
      {kSteam + ann + "Bob\r\n" + std::string(20, 0), 1},  // an older block in a newer file
      {kAlpha + annOld, 1},
      {kAlpha + annOld.substr(0, annOld.size() - 1), 0},  // 19 value bytes
      {kAlpha + annOld + annOld + "B\r\n" + std::string(19, 1), 2},
      // stray bytes behind the last record make one more record when a block follows
      {kAlpha + annOld + "zz\n" + std::string(20, 'z'), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    WriteStats(c.file);
    Layout layout = Layout::Steam;
    ASSERT_EQ(ReadStatsFile(layout), 1);
    ASSERT_EQ(TStat::list->size(), c.records);
    if (c.records > 0) {
      EXPECT_EQ(EntryAt(0)->name, u"Ann");
    }
  }
}

TEST_F(StatsFile, FailedLoadKeepsListFlagAndLayout) {
  const auto expectKept = [](const char* what) {
    SCOPED_TRACE(what);
    LoadedBefore();
    const TList* before = TStat::list.get();
    const TStat* record = EntryAt(0);
    Layout layout = Layout::Alpha;
    EXPECT_EQ(ReadStatsFile(layout), 0);
    EXPECT_EQ(layout, Layout::Alpha);
    ExpectLoadedBeforeKept(before, record);
  };

  expectKept("missing file");
  fs::create_directory(kStatsPath);
  expectKept("a folder in its place");
  fs::remove(kStatsPath);

  WriteStats("junk\r\n" + Hex(kAnnSteam));
  expectKept("unknown header");

  // The file shrinks while it is read: the load fails instead of ending the process.
  const std::string file = kSteam + Hex(kAnnSteam) + Hex(kAnnSteam);
  WriteStats(file);
  for (int64_t cut : {int64_t{17 + 38 + 5}, int64_t{17 + 38 + 6}, int64_t{17 + 38 + 37}}) {
    streamFaults.readCutAt = cut;
    expectKept(("cut at " + std::to_string(cut)).c_str());
  }
  streamFaults.readCutAt = -1;
  Layout layout = Layout::Alpha;
  EXPECT_EQ(ReadStatsFile(layout), 1);
  EXPECT_EQ(TStat::list->size(), 2u);
}

TEST_F(StatsFile, EveryLoadDeletesTheOldStatsFile) {
  const auto plantOld = [] {
    std::ofstream(kOldStatsPath) << "old";
    fs::permissions(kOldStatsPath, fs::perms::owner_read);
  };
  Layout layout = Layout::Steam;
  plantOld();
  EXPECT_EQ(ReadStatsFile(layout), 0);  // no statistics file
  EXPECT_FALSE(fs::exists(kOldStatsPath));

  plantOld();
  WriteStats("bad header\r\n");
  EXPECT_EQ(ReadStatsFile(layout), 0);
  EXPECT_FALSE(fs::exists(kOldStatsPath));

  plantOld();
  WriteStats(kSteam + Hex(kAnnSteam));
  EXPECT_EQ(ReadStatsFile(layout), 1);
  EXPECT_FALSE(fs::exists(kOldStatsPath));
  EXPECT_EQ(Listing(), std::set<std::string>{"userstats.dat"});
}

TEST_F(StatsFile, AFolderNamedLikeTheOldStatsFileStays) {
  fs::create_directories(std::string(kOldStatsPath) + "/inside");
  WriteStats(kSteam + Hex(kAnnSteam));
  Layout layout = Layout::Steam;
  EXPECT_EQ(ReadStatsFile(layout), 1);
  EXPECT_TRUE(fs::is_directory(std::string(kOldStatsPath) + "/inside"));
}

// ---- round trip ----

TEST_F(StatsFile, AFileWeWroteComesBackByteForByte) {
  for (Layout layout : {Layout::Steam, Layout::Alpha}) {
    TStat::ResetList();
    Add(kAnn);
    Add({u"", 255, -1, INT32_MIN, INT32_MAX, -1, 0, 7, 1});
    Add({u"\u00FF\u0001 tab\there", 0, 76561198000000001, 1, 2, 3, 4, 5, 6});
    Add(kAbc);
    ASSERT_EQ(WriteStatsFile(layout), SaveResult::Saved);
    const std::string written = ReadStats();

    Layout read = layout == Layout::Steam ? Layout::Alpha : Layout::Steam;
    ASSERT_EQ(ReadStatsFile(read), 1);
    EXPECT_EQ(read, layout);
    ASSERT_EQ(TStat::list->size(), 4u);
    ASSERT_EQ(WriteStatsFile(read), SaveResult::Saved);
    EXPECT_EQ(ReadStats(), written);
  }
}

// ---- failed saves ----

TEST_F(StatsFile, NothingToSaveBeforeALoad) {
  TStat::saved = false;
  EXPECT_EQ(WriteStatsFile(Layout::Steam), SaveResult::NoList);
  EXPECT_FALSE(fs::exists(kStatsPath));
  EXPECT_FALSE(TStat::saved);
}

TEST_F(StatsFile, MissingFolderIsNotCreated) {
  fs::remove_all("sys");
  LoadedBefore();
  EXPECT_EQ(WriteStatsFile(Layout::Steam), SaveResult::CannotWrite);
  EXPECT_FALSE(fs::exists("sys"));
  EXPECT_FALSE(TStat::saved);
}

TEST_F(StatsFile, ReadOnlyFileKeepsItsBytes) {
  const std::string old = kSteam + Hex(kAnnSteam);
  WriteStats(old);
  fs::permissions(kStatsPath, fs::perms::owner_read | fs::perms::group_read);
  LoadedBefore();
  EXPECT_EQ(WriteStatsFile(Layout::Steam), SaveResult::CannotWrite);  // also as root
  EXPECT_EQ(ReadStats(), old);
  EXPECT_FALSE(TStat::saved);
  EXPECT_EQ(Listing(), std::set<std::string>{"userstats.dat"});
}

TEST_F(StatsFile, SaveThroughALinkKeepsLinkAndMode) {
  fs::create_directory("elsewhere");
  std::ofstream("elsewhere/real.dat") << "old";
  fs::permissions("elsewhere/real.dat",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("../../elsewhere/real.dat", kStatsPath);
  LoadedBefore();
  ASSERT_EQ(WriteStatsFile(Layout::Steam), SaveResult::Saved);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(kStatsPath)));
  EXPECT_EQ(ReadStats(), kSteam + Hex(kAbcSteam));
  EXPECT_EQ(fs::status("elsewhere/real.dat").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Listing("elsewhere"), std::set<std::string>{"real.dat"});
}

// A one-byte buffer makes each byte of the file a write of its own; failing each in turn,
// then the flush and the final rename, must leave the old file and no temporary file.
TEST_F(StatsFile, SaveFailingAtAnyPointKeepsTheOldFile) {
  const std::string old = kAlpha + Hex(kAnnAlpha);
  const auto expectIntact = [&](const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(WriteStatsFile(Layout::Steam), SaveResult::CannotWrite);
    EXPECT_EQ(ReadStats(), old);
    EXPECT_FALSE(TStat::saved);
    EXPECT_EQ(Listing(), std::set<std::string>{"userstats.dat"});
  };
  WriteStats(old);
  LoadedBefore();
  Add(kAnn);
  TStat::saved = false;
  const size_t size = kSteam.size() + 2 * 38;

  streamFaults.bufferSize = 1;
  for (size_t n = 1; n <= size; ++n) {
    streamFaults.failWrite = static_cast<int>(n);
    expectIntact("write " + std::to_string(n));
  }
  streamFaults = {};
  streamFaults.failWrite = 1;  // the default buffer takes this small file in one write
  expectIntact("the one write");
  streamFaults = {};
  streamFaults.failFlush = true;
  expectIntact("flush");
  streamFaults = {};
  streamFaults.failCommit = true;
  expectIntact("rename");

  streamFaults = {};
  streamFaults.bufferSize = 1;
  streamFaults.failWrite = static_cast<int>(size + 1);
  ASSERT_EQ(WriteStatsFile(Layout::Steam), SaveResult::Saved);
  EXPECT_EQ(ReadStats(), kSteam + Hex(kAbcSteam) + Hex(kAnnSteam));
  EXPECT_TRUE(TStat::saved);
}

}  // namespace
