// Reading and writing the statistics file; docs/file-format.md describes its bytes.
#include "stats/statsfile.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/stream.h"
#include "platform/stream_faults.h"
#include "stats/format.h"
#include "stats/stat.h"
#include "support/expect.h"
#include "support/records.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

static_assert(kSteamBlockSize == 33);
static_assert(kAlphaBlockSize == 20);

const Record kAnn{u"Ann", 1, 500, 10, 3, 2, 1, 0, 600};
const Record kAbc{u"abc", 1, 5, 10, 2, 3, 4, 1, 60};

const Bytes kSteam = HeaderBytes(Layout::Steam);
const Bytes kAlpha = HeaderBytes(Layout::Alpha);
const Bytes kSteamText = kSteam.substr(0, kSteam.size() - 2);  // the header line without CR LF
const Bytes kAlphaText = kAlpha.substr(0, kAlpha.size() - 2);

// A golden file of tests/data; a text that no test expects when it is missing.
Bytes Golden(std::string_view name) {
  return DataFile(name).value_or("missing tests/data/" + std::string(name));
}

// The other layout, for a load that must set it.
Layout Other(Layout layout) {
  return layout == Layout::Steam ? Layout::Alpha : Layout::Steam;
}

const char* LayoutName(Layout layout) {
  return layout == Layout::Steam ? "Steam" : "Alpha";
}

// Each test runs in a game folder of its own, made the current directory.
class StatsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Valid());
    TStat::list.reset();
    TStat::saved = true;
  }
  void TearDown() override {
    TStat::list.reset();
    TStat::saved = true;
  }

  void WriteStats(const Bytes& bytes) const { ASSERT_TRUE(folder.WriteStats(bytes)); }
  Bytes ReadStats() const { return folder.Stats().value_or("<no file>"); }
  static std::set<std::string> Listing(const char* dir = "sys/stats") {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }
  // A list in use, unsaved, that a failed load must leave alone.
  static void LoadedBefore() {
    TStat::ResetList();
    AddRecord(kAbc);
    TStat::saved = false;
  }
  static void ExpectLoadedBeforeKept(const TList* list, const TStat* record) {
    EXPECT_EQ(TStat::list.get(), list);
    ASSERT_EQ(TStat::list->size(), 1u);
    EXPECT_EQ(EntryAt(0), record);
    ExpectRecord(record, kAbc);
    EXPECT_FALSE(TStat::saved);
  }

  StreamFaultsScope faults;
  GameFolder folder;
};

// ---- the golden files ----

TEST_F(StatsFile, GoldenFilesHoldTheirRecords) {
  EXPECT_EQ(Golden("ann-steam.dat"), FileBytes({kAnn}, Layout::Steam));
  EXPECT_EQ(Golden("ann-alpha.dat"), FileBytes({kAnn}, Layout::Alpha));
  EXPECT_EQ(Golden("abc-steam.dat"), FileBytes({kAbc}, Layout::Steam));
  EXPECT_EQ(Golden("abc-alpha.dat"), FileBytes({kAbc}, Layout::Alpha));
  EXPECT_EQ(Golden("ann-steam.dat"),
            kSteam + Hex("41 6E 6E 0D 0A 01 F4 01 00 00 00 00 00 00 0A 00 00 00 03 00 00 00 02 00 "
                         "00 00 01 00 00 00 00 00 00 00 58 02 00 00"));
}

// ---- writing ----

// A constructor rather than an aggregate: GCC 12 at -O3 takes the array's clean-up path on
// a nested aggregate for a read of an uninitialized string (-Wmaybe-uninitialized).
struct WriteCase {
  WriteCase(std::string label_, Record record_, Layout layout_, Bytes file_)
      : label(std::move(label_)),
        record(std::move(record_)),
        layout(layout_),
        file(std::move(file_)) {}
  std::string label;
  Record record;
  Layout layout;
  Bytes file;
};
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.label;
}

const WriteCase kWriteCases[] = {
    {"AnnSteam", kAnn, Layout::Steam, Golden("ann-steam.dat")},
    {"AnnAlpha", kAnn, Layout::Alpha, Golden("ann-alpha.dat")},
    {"AbcSteam", kAbc, Layout::Steam, Golden("abc-steam.dat")},
    {"AbcAlpha", kAbc, Layout::Alpha, Golden("abc-alpha.dat")},
    // usertype is its low byte; assists, mvps and the top of kvrn only in the newer layout
    {"UsertypeLowByte", {u"u", 300}, Layout::Steam, kSteam + "u\r\n" + Hex("2C") + Bytes(32, 0)},
    {"UsertypeMinusOne", {u"u", -1}, Layout::Steam, kSteam + "u\r\n" + Hex("FF") + Bytes(32, 0)},
    {"KvrnAll64Bits",
     {u"k", 0, 4294967301},
     Layout::Steam,
     kSteam + "k\r\n" + Hex("00 05 00 00 00 01 00 00 00") + Bytes(24, 0)},
    {"KvrnLow32BitsAndNoNewerFields",
     {u"k", 77, 4294967301, 0, 0, 0, 9, 9, 0},
     Layout::Alpha,
     kAlpha + "k\r\n" + Hex("05 00 00 00") + Bytes(16, 0)},
    {"KvrnBit31",
     {u"k", 0, 2147483648},
     Layout::Alpha,
     kAlpha + "k\r\n" + Hex("00 00 00 80") + Bytes(16, 0)},
    {"EmptyNameAndTimeMinusOne",
     {u"", 0, 0, 0, 0, 0, 0, 0, -1},
     Layout::Alpha,
     kAlpha + "\r\n" + Bytes(16, 0) + Hex("FF FF FF FF")},
    {"NameUnitsAsTheirLowByte",
     {u"\u0141\u00E9"},
     Layout::Alpha,
     kAlpha + Hex("41 E9 0D 0A") + Bytes(20, 0)},
};

class WritesTheByteExample : public StatsFile, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WritesTheByteExample, OfItsLayout) {
  const WriteCase& c = GetParam();
  TStat::ResetList();
  AddRecord(c.record);
  ASSERT_EQ(WriteStatsFile(c.layout), SaveResult::Saved);
  EXPECT_EQ(ToHex(ReadStats()), ToHex(c.file));
  EXPECT_TRUE(TStat::saved);
}

INSTANTIATE_TEST_SUITE_P(StatsFile, WritesTheByteExample, ::testing::ValuesIn(kWriteCases),
                         CaseLabel());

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
  AddRecord(kAbc);
  AddRecord(kAnn);
  AddRecord(kAbc);
  ASSERT_EQ(WriteStatsFile(Layout::Alpha), SaveResult::Saved);
  EXPECT_EQ(ReadStats(), FileBytes({kAbc, kAnn, kAbc}, Layout::Alpha));
}

// A unit whose low byte is LF, CR or NUL would end or lose part of the name line and put
// every record after it out of step; the writer saves it as '?'.
struct NameCase {
  std::string label;
  std::u16string name;
  std::u16string readBack;
};
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.label;
}

const NameCase kNameCases[] = {
    {"LowByteLf", u"A\u010AB", u"A?B"},
    {"LowByteNul", u"\u4E00x", u"?x"},
    {"LowByteNulOfU0100", u"x\u0100", u"x?"},
    {"LowByteCr", u"a\u020Db", u"a?b"},
    {"LowByteLfOfFullwidth", u"\uFF0A", u"?"},
    {"PlainLf", u"two\nlines", u"two?lines"},
    {"PlainCr", u"cr\rhere", u"cr?here"},
    {"PlainNul", u"n\0ul"s, u"n?ul"},
    {"EveryUnit", u"\u4E00\u010A\u0100\r\n", u"?????"},
    {"OtherLowBytesStay", u"\u010B\u0141", u"\u000BA"},
};

class NameThatWouldBreakTheFile
    : public StatsFile,
      public ::testing::WithParamInterface<std::tuple<NameCase, Layout>> {};

TEST_P(NameThatWouldBreakTheFile, ReadsBackWithTheRecordsAfterIt) {
  const auto& [c, layout] = GetParam();
  const Record odd{c.name, 7, 77, 1, 2, 3, 4, 5, 6};
  Record written = odd;
  written.name = c.readBack;

  TStat::ResetList();
  AddRecord(kAnn);
  AddRecord(odd);
  AddRecord(kAbc);
  ASSERT_EQ(WriteStatsFile(layout), SaveResult::Saved);
  EXPECT_EQ(ToHex(ReadStats()), ToHex(FileBytes({kAnn, written, kAbc}, layout)));

  Layout read = Other(layout);
  ASSERT_EQ(ReadStatsFile(read), 1);
  EXPECT_EQ(read, layout);
  ASSERT_EQ(TStat::list->size(), 3u);
  const std::u16string names[] = {kAnn.name, c.readBack, kAbc.name};
  const int64_t ids[] = {kAnn.kvrn, odd.kvrn, kAbc.kvrn};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(EntryAt(i)->name, names[i]) << i;
    EXPECT_EQ(EntryAt(i)->kvrn, ids[i]) << i;
  }
}

std::string NameCaseLabel(const ::testing::TestParamInfo<std::tuple<NameCase, Layout>>& c) {
  return std::get<0>(c.param).label + LayoutName(std::get<1>(c.param));
}

INSTANTIATE_TEST_SUITE_P(StatsFile, NameThatWouldBreakTheFile,
                         ::testing::Combine(::testing::ValuesIn(kNameCases),
                                            ::testing::Values(Layout::Steam, Layout::Alpha)),
                         NameCaseLabel);

// The writer encodes a record into the stream's buffer in one piece, and a long name in
// pieces of TSaveStream::kRoom first: lengths on either side of where each layout's records
// split, and names longer than the buffer, dense with units that become '?' so that one
// stands at every edge.
struct LongNameCase {
  std::string label;
  size_t length;
};
void PrintTo(const LongNameCase& c, std::ostream* os) {
  *os << c.label;
}

constexpr size_t kRoom = TSaveStream::kRoom;
constexpr size_t kSteamTail = 2 + kSteamBlockSize;
constexpr size_t kAlphaTail = 2 + kAlphaBlockSize;

const LongNameCase kLongNameCases[] = {
    {"SteamOneBelowTheSplit", kRoom - kSteamTail - 1},
    {"SteamAtTheSplit", kRoom - kSteamTail},
    {"SteamOneAboveTheSplit", kRoom - kSteamTail + 1},
    {"AlphaOneBelowTheSplit", kRoom - kAlphaTail - 1},
    {"AlphaAtTheSplit", kRoom - kAlphaTail},
    {"AlphaOneAboveTheSplit", kRoom - kAlphaTail + 1},
    {"OneBelowAPiece", kRoom - 1},
    {"APiece", kRoom},
    {"OneAboveAPiece", kRoom + 1},
    {"TwoPiecesAndOne", 2 * kRoom + 1},
    {"TheBufferLessOne", 65535},
    {"TheBuffer", 65536},
    {"LongerThanTheBuffer", 300'001},
};

// Every third unit has NUL as its low byte; the others a letter under a high byte of 1.
Record LongNamed(size_t length, bool saved) {
  Record r{u"", 2, 76561198000000001, 1, 2, 3, 4, 5, 6};
  for (size_t i = 0; i < length; ++i) {
    const auto letter = static_cast<char16_t>(u'a' + i % 26);
    r.name.push_back(i % 3 == 0 ? (saved ? u'?' : u'\u4E00') : saved ? letter : 0x100 | letter);
  }
  return r;
}

class LongName : public StatsFile,
                 public ::testing::WithParamInterface<std::tuple<LongNameCase, Layout>> {};

TEST_P(LongName, IsWrittenWholeBetweenItsNeighbours) {
  const auto& [c, layout] = GetParam();
  TStat::ResetList();
  AddRecord(kAnn);
  AddRecord(LongNamed(c.length, false));
  AddRecord(kAbc);
  ASSERT_EQ(WriteStatsFile(layout), SaveResult::Saved);
  const Bytes expected = FileBytes({kAnn, LongNamed(c.length, true), kAbc}, layout);
  const Bytes written = ReadStats();
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);  // no dump of a file this size
}

INSTANTIATE_TEST_SUITE_P(StatsFile, LongName,
                         ::testing::Combine(::testing::ValuesIn(kLongNameCases),
                                            ::testing::Values(Layout::Steam, Layout::Alpha)),
                         [](const ::testing::TestParamInfo<std::tuple<LongNameCase, Layout>>& c) {
                           return std::get<0>(c.param).label + LayoutName(std::get<1>(c.param));
                         });

// Records of all lengths across the stream's blocks, for block sizes that divide nothing.
class AnyBlockSize : public StatsFile,
                     public ::testing::WithParamInterface<std::tuple<size_t, Layout>> {};

TEST_P(AnyBlockSize, RecordsArriveWholeAcrossBlocks) {
  const auto& [bufferSize, layout] = GetParam();
  std::vector<Record> records;
  for (int i = 0; i < 60; ++i) {
    Record r = LongNamed(static_cast<size_t>(i) * 389 % 9000, true);
    r.kvrn = -i;
    r.time = i;
    records.push_back(r);
  }
  TStat::ResetList();
  for (const Record& r : records) AddRecord(r);
  streamFaults.bufferSize = bufferSize;
  ASSERT_EQ(WriteStatsFile(layout), SaveResult::Saved);
  const Bytes expected = FileBytes(records, layout);
  const Bytes written = ReadStats();
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
}

INSTANTIATE_TEST_SUITE_P(StatsFile, AnyBlockSize,
                         ::testing::Combine(::testing::Values(size_t{0}, size_t{3}, size_t{4095},
                                                              size_t{4097}, size_t{65535}),
                                            ::testing::Values(Layout::Steam, Layout::Alpha)),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, Layout>>& c) {
                           return "Buffer" + std::to_string(std::get<0>(c.param)) +
                                  LayoutName(std::get<1>(c.param));
                         });

// ---- reading ----

struct LoadCase {
  std::string label;
  Bytes file;
  Layout layout;
  Record record;
};
void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.label;
}

const LoadCase kLoadCases[] = {
    {"AnnSteam", Golden("ann-steam.dat"), Layout::Steam, kAnn},
    {"AnnAlpha", Golden("ann-alpha.dat"), Layout::Alpha, {u"Ann", 0, 500, 10, 3, 2, 0, 0, 600}},
    {"AbcSteam", Golden("abc-steam.dat"), Layout::Steam, kAbc},
    {"AllOnesSteam",
     kSteam + "m\r\n" + Bytes(33, '\xFF'),
     Layout::Steam,
     {u"m", 255, -1, -1, -1, -1, -1, -1, -1}},
    {"KvrnAbove32Bits",
     kSteam + "k\r\n" + Hex("00 05 00 00 00 01 00 00 00") + Bytes(24, 0),
     Layout::Steam,
     {u"k", 0, 4294967301}},
    {"AllOnesAlpha",
     kAlpha + "m\r\n" + Bytes(20, '\xFF'),
     Layout::Alpha,
     {u"m", 0, -1, -1, -1, -1, 0, 0, -1}},
    {"KvrnWidenedWithItsSign",
     kAlpha + "k\r\n" + Hex("00 00 00 80") + Bytes(16, 0),
     Layout::Alpha,
     {u"k", 0, -2147483648LL}},
    {"EmptyName", kAlpha + "\r\n" + Bytes(20, 0), Layout::Alpha, {u""}},
    {"BytesAreLatin1", kAlpha + Hex("C3 A9 0A") + Bytes(20, 0), Layout::Alpha, {u"\u00C3\u00A9"}},
    // NUL ends the name; the next bytes are the value block ('x' is the usertype)
    {"NulEndsTheName", kSteam + "Bo\0x"s + Bytes(32, 0), Layout::Steam, {u"Bo", 'x'}},
    {"CrInsideTheNameDropped",
     kSteam + "B\ro\r\n" + RecordBytes(kAnn, Layout::Steam).substr(5),
     Layout::Steam,
     {u"Bo", 1, 500, 10, 3, 2, 1, 0, 600}},
};

class LoadsTheByteExample : public StatsFile, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadsTheByteExample, OfItsLayout) {
  const LoadCase& c = GetParam();
  WriteStats(c.file);
  TStat::saved = true;
  Layout layout = Other(c.layout);
  ASSERT_EQ(ReadStatsFile(layout), 1);
  EXPECT_EQ(layout, c.layout);
  EXPECT_TRUE(TStat::saved);
  ASSERT_EQ(TStat::list->size(), 1u);
  ExpectRecord(EntryAt(0), c.record);
}

INSTANTIATE_TEST_SUITE_P(StatsFile, LoadsTheByteExample, ::testing::ValuesIn(kLoadCases),
                         CaseLabel());

TEST_F(StatsFile, LoadsRepeatedIdsInFileOrder) {
  WriteStats(FileBytes({kAnn, kAbc, kAnn}, Layout::Steam));
  Layout layout = Layout::Alpha;
  ASSERT_EQ(ReadStatsFile(layout), 1);
  ASSERT_EQ(TStat::list->size(), 3u);
  ExpectRecord(EntryAt(0), kAnn);
  ExpectRecord(EntryAt(1), kAbc);
  ExpectRecord(EntryAt(2), kAnn);
  EXPECT_NE(EntryAt(0), EntryAt(2));
}

struct HeaderCase {
  std::string label;
  Bytes file;
  int result;
  Layout layout;
};
void PrintTo(const HeaderCase& c, std::ostream* os) {
  *os << c.label;
}

const HeaderCase kHeaderCases[] = {
    {"SteamCrLf", kSteam, 1, Layout::Steam},
    {"SteamLf", kSteamText + "\n", 1, Layout::Steam},
    {"SteamNul", kSteamText + "\0"s, 1, Layout::Steam},
    {"SteamEndOfFile", kSteamText, 1, Layout::Steam},
    {"SteamCrCrLf", kSteamText + "\r\r\n", 1, Layout::Steam},
    {"SteamCrInside", "userstats st\ream\r\n", 1, Layout::Steam},
    {"AlphaCrLf", kAlpha, 1, Layout::Alpha},
    {"AlphaEndOfFile", kAlphaText, 1, Layout::Alpha},
    {"EmptyFile", "", 0, Layout::Steam},
    {"EmptyLine", "\r\n", 0, Layout::Steam},
    {"FirstLetterCapital", "Userstats steam\r\n", 0, Layout::Steam},
    {"LayoutCapital", "userstats Steam\r\n", 0, Layout::Steam},
    {"AllCapitals", "USERSTATS ALPHA\r\n", 0, Layout::Steam},
    {"TrailingBlank", kSteamText + " \r\n", 0, Layout::Steam},
    {"LeadingBlank", " " + kSteam, 0, Layout::Steam},
    {"TwoBlanks", "userstats  steam\r\n", 0, Layout::Steam},
    {"Shorter", "userstats stea\r\n", 0, Layout::Steam},
    {"UnknownLayout", "userstats beta\r\n", 0, Layout::Steam},
    {"ByteOrderMark", "\xEF\xBB\xBF" + kSteam, 0, Layout::Steam},
    {"CrAloneRunsIntoTheName",
     kSteamText + "\rAnn\r\n" + RecordBytes(kAnn, Layout::Steam).substr(5), 0, Layout::Steam},
};

class TheHeaderLine : public StatsFile, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(TheHeaderLine, MustMatchExactly) {
  const HeaderCase& c = GetParam();
  WriteStats(c.file);
  LoadedBefore();
  const TList* before = TStat::list.get();
  const TStat* record = EntryAt(0);
  Layout layout = Other(c.layout);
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

INSTANTIATE_TEST_SUITE_P(StatsFile, TheHeaderLine, ::testing::ValuesIn(kHeaderCases), CaseLabel());

struct CutCase {
  std::string label;
  Bytes file;
  size_t records;
};
void PrintTo(const CutCase& c, std::ostream* os) {
  *os << c.label;
}

const Bytes kAnnNew = RecordBytes(kAnn, Layout::Steam);
const Bytes kAnnOld = RecordBytes(kAnn, Layout::Alpha);

const CutCase kCutCases[] = {
    {"SteamWhole", kSteam + kAnnNew, 1},
    {"Steam32ValueBytes", kSteam + kAnnNew.substr(0, kAnnNew.size() - 1), 0},
    {"SteamSecondOneByteShort", kSteam + kAnnNew + kAnnNew.substr(0, kAnnNew.size() - 1), 1},
    {"SteamNoValueBytes", kSteam + kAnnNew + "Bob\r\n", 1},
    {"SteamNameAtTheEnd", kSteam + kAnnNew + "Bob", 1},
    {"SteamEmptyLineAtTheEnd", kSteam + kAnnNew + "\r\n", 1},
    {"SteamOlderBlock", kSteam + kAnnNew + "Bob\r\n" + Bytes(20, 0), 1},
    {"AlphaWhole", kAlpha + kAnnOld, 1},
    {"Alpha19ValueBytes", kAlpha + kAnnOld.substr(0, kAnnOld.size() - 1), 0},
    {"AlphaThirdOneByteShort", kAlpha + kAnnOld + kAnnOld + "B\r\n" + Bytes(19, 1), 2},
    // stray bytes behind the last record make one more record when a block follows
    {"AlphaStrayBytesAndABlock", kAlpha + kAnnOld + "zz\n" + Bytes(20, 'z'), 2},
};

class CutOffLastRecord : public StatsFile, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutOffLastRecord, IsDropped) {
  const CutCase& c = GetParam();
  WriteStats(c.file);
  Layout layout = Layout::Steam;
  ASSERT_EQ(ReadStatsFile(layout), 1);
  ASSERT_EQ(TStat::list->size(), c.records);
  if (c.records > 0) {
    EXPECT_EQ(EntryAt(0)->name, u"Ann");
  }
}

INSTANTIATE_TEST_SUITE_P(StatsFile, CutOffLastRecord, ::testing::ValuesIn(kCutCases), CaseLabel());

// What a failed load finds: prepare() leaves the folder and the stream faults so.
struct FailCase {
  std::string label;
  void (*prepare)(const GameFolder& folder);
  bool loadsOnceFaultsAreOff;
};
void PrintTo(const FailCase& c, std::ostream* os) {
  *os << c.label;
}

const Bytes kTwoAnns = FileBytes({kAnn, kAnn}, Layout::Steam);

// The file shrinks while it is read: the load fails instead of ending the process.
template <int64_t kAt>
void CutAt(const GameFolder& folder) {
  folder.WriteStats(kTwoAnns);
  streamFaults.readCutAt = kAt;
}

const FailCase kFailCases[] = {
    {"MissingFile", [](const GameFolder&) {}, false},
    {"AFolderInItsPlace", [](const GameFolder&) { fs::create_directory(kStatsPath); }, false},
    {"UnknownHeader",
     [](const GameFolder& folder) {
       folder.WriteStats("junk\r\n" + RecordBytes(kAnn, Layout::Steam));
     },
     false},
    {"CutAt60", CutAt<17 + 38 + 5>, true},
    {"CutAt61", CutAt<17 + 38 + 6>, true},
    {"CutAt92", CutAt<17 + 38 + 37>, true},
};

class FailedLoad : public StatsFile, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailedLoad, KeepsListFlagAndLayout) {
  const FailCase& c = GetParam();
  c.prepare(folder);
  LoadedBefore();
  const TList* before = TStat::list.get();
  const TStat* record = EntryAt(0);
  Layout layout = Layout::Alpha;
  EXPECT_EQ(ReadStatsFile(layout), 0);
  EXPECT_EQ(layout, Layout::Alpha);
  ExpectLoadedBeforeKept(before, record);

  if (c.loadsOnceFaultsAreOff) {
    streamFaults.readCutAt = -1;
    EXPECT_EQ(ReadStatsFile(layout), 1);
    EXPECT_EQ(TStat::list->size(), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(StatsFile, FailedLoad, ::testing::ValuesIn(kFailCases), CaseLabel());

// One read of the file fails, at each place where the reader fetches: the load fails and
// keeps the list in use, however far it got; a failed read is never the end of the file.
constexpr int64_t kBlockBytes = 256 * 1024;  // what the reader takes from the file at a time

struct ReadFaultCase {
  std::string label;
  Layout layout;
  std::vector<Record> records;
  int reads;  // the reads the whole load takes
};
void PrintTo(const ReadFaultCase& c, std::ostream* os) {
  *os << c.label;
}

// A first record whose name puts the second record's first byte at `at` in the file, then
// the second record (named `name`) and a last one.
ReadFaultCase Placed(const std::string& label, Layout layout, int64_t at,
                     std::u16string name = u"Bob") {
  const int64_t header = static_cast<int64_t>(HeaderBytes(layout).size());
  const int64_t first = at - header - 2 - BlockSize(layout);
  Record filler{std::u16string(static_cast<size_t>(first), u'f'), 1, 2, 3, 4, 5, 6, 7, 8};
  Record placed{std::move(name), 9, -76561198000000001, -1, 0, 1, 2, 3, 4};
  return {label + LayoutName(layout), layout, {filler, placed, kAnn}, 2};
}

std::vector<ReadFaultCase> ReadFaultCases() {
  std::vector<ReadFaultCase> cases;
  for (Layout layout : {Layout::Steam, Layout::Alpha}) {
    const int64_t block = BlockSize(layout);
    cases.push_back({std::string("Header") + LayoutName(layout), layout, {kAnn, kAbc}, 1});
    cases.push_back(Placed("NameAcrossTheBoundary", layout, kBlockBytes - 2));
    cases.push_back(Placed("NameStartsARead", layout, kBlockBytes));
    cases.push_back(Placed("BlockStartsARead", layout, kBlockBytes - 5));
    cases.push_back(Placed("InsideTheBlock", layout, kBlockBytes - 5 - block / 2));
    cases.push_back(Placed("IdAcrossTheBoundary", layout, kBlockBytes - 5 - 2));
    cases.push_back(Placed("LastByteOfTheBlockInTheNextRead", layout, kBlockBytes - 5 - block + 1));
    // Longer than the buffer: counted through the file first, then read again and built.
    ReadFaultCase longName = Placed("LongName", layout, 100, std::u16string(700'000, u'n'));
    longName.reads = 7;
    cases.push_back(longName);
  }
  return cases;
}

class OneReadFailing : public StatsFile, public ::testing::WithParamInterface<ReadFaultCase> {};

TEST_P(OneReadFailing, FailsTheLoadWhereverItFalls) {
  const ReadFaultCase& c = GetParam();
  WriteStats(FileBytes(c.records, c.layout));
  LoadedBefore();
  const TList* before = TStat::list.get();
  const TStat* record = EntryAt(0);
  for (int n = 1; n <= c.reads; ++n) {
    SCOPED_TRACE("read " + std::to_string(n) + " fails");
    streamFaults.failRead = n;
    Layout layout = Other(c.layout);
    EXPECT_EQ(ReadStatsFile(layout), 0);
    EXPECT_EQ(streamFaults.failRead, 0);  // it was reached, and failed once only
    EXPECT_EQ(layout, Other(c.layout));
    ExpectLoadedBeforeKept(before, record);
  }
  // No read past the last: the load is whole.
  streamFaults.failRead = c.reads + 1;
  Layout layout = Other(c.layout);
  ASSERT_EQ(ReadStatsFile(layout), 1);
  EXPECT_EQ(streamFaults.failRead, 1);
  EXPECT_EQ(layout, c.layout);
  ASSERT_EQ(TStat::list->size(), c.records.size());
  for (size_t i = 0; i < c.records.size(); ++i) {
    Record want = c.records[i];
    if (c.layout == Layout::Alpha) {
      want.usertype = want.assists = want.mvps = 0;
      want.kvrn = static_cast<int32_t>(want.kvrn);
    }
    EXPECT_EQ(RecordOf(*EntryAt(static_cast<int32_t>(i))), want) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(StatsFile, OneReadFailing, ::testing::ValuesIn(ReadFaultCases()),
                         CaseLabel());

// Running out of memory fails the load like any other failure. The load runs in a child
// process with a limited address space, which reports through its exit code. AddressSanitizer
// reserves far more address space than any such limit allows.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The address space this process uses now: the lowest limit under which one more page can
// still be mapped. Only the soft limit is changed, and it is left at the last one tried.
size_t AddressSpaceInUse() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) return 0;
  size_t low = 0, high = std::min<size_t>(size_t{1} << 46, limit.rlim_max);
  while (high - low > 4096) {
    const size_t mid = low + (high - low) / 2;
    limit.rlim_cur = mid;
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 0;
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
      low = mid;
    } else {
      munmap(page, 4096);
      high = mid;
    }
  }
  return high;
}

struct MemoryCase {
  std::string label;
  void (*make)();  // the statistics file, in the current folder
};
void PrintTo(const MemoryCase& c, std::ostream* os) {
  *os << c.label;
}

constexpr size_t kHeadroom = size_t{32} << 20;  // what the child may map beyond its start

const MemoryCase kMemoryCases[] = {
    // One name without an end, whose text takes twice its bytes: more than the headroom.
    {"LongName",
     [] {
       std::ofstream out(kStatsPath, std::ios::binary);
       out << HeaderBytes(Layout::Steam) << std::string(kHeadroom + (kHeadroom >> 2), 'n');
     }},
    // Zeros: empty names ended by NUL and blocks of zeros, 72 bytes in memory for 34 in the
    // file. Sparse, so it costs no disk.
    {"ZeroFilled",
     [] {
       WriteFileBytes(kStatsPath, HeaderBytes(Layout::Steam));
       fs::resize_file(kStatsPath, uintmax_t{4} << 30);
     }},
};

// In the child: the load under the limit, and what came of it as an exit code.
int LoadUnderALimit() {
  const size_t used = AddressSpaceInUse();
  rlimit limit{};
  if (used == 0 || getrlimit(RLIMIT_AS, &limit) != 0) return 10;
  limit.rlim_cur = used + kHeadroom;
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 10;
  const TList* before = TStat::list.get();
  const TStat* record = EntryAt(0);
  Layout layout = Layout::Alpha;
  if (ReadStatsFile(layout) != 0) return 11;
  if (TStat::list.get() != before || TStat::list->size() != 1 || EntryAt(0) != record ||
      RecordOf(*record) != kAbc || TStat::saved || layout != Layout::Alpha) {
    return 12;
  }
  // What it took is given back: a small file still loads under the same limit.
  if (!WriteFileBytes(kStatsPath, FileBytes({kAnn}, Layout::Steam))) return 13;
  if (ReadStatsFile(layout) != 1 || TStat::list->size() != 1) return 14;
  return 0;
}

class OutOfMemory : public StatsFile, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(OutOfMemory, FailsTheLoadAndKeepsEverything) {
  if (kAddressSanitizer) GTEST_SKIP() << "an address space limit cannot work under ASan";
  GetParam().make();
  LoadedBefore();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    try {  // nothing may reach the test framework, which would run on in the child
      _exit(LoadUnderALimit());
    } catch (...) {
      _exit(15);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "10: no limit, 11: not refused, 12: state changed, 13/14: a small load failed after, "
         "15: an exception";
}

INSTANTIATE_TEST_SUITE_P(StatsFile, OutOfMemory, ::testing::ValuesIn(kMemoryCases), CaseLabel());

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
  WriteStats(Golden("ann-steam.dat"));
  EXPECT_EQ(ReadStatsFile(layout), 1);
  EXPECT_FALSE(fs::exists(kOldStatsPath));
  EXPECT_EQ(Listing(), std::set<std::string>{"userstats.dat"});
}

TEST_F(StatsFile, AFolderNamedLikeTheOldStatsFileStays) {
  fs::create_directories(std::string(kOldStatsPath) + "/inside");
  WriteStats(Golden("ann-steam.dat"));
  Layout layout = Layout::Steam;
  EXPECT_EQ(ReadStatsFile(layout), 1);
  EXPECT_TRUE(fs::is_directory(std::string(kOldStatsPath) + "/inside"));
}

// ---- round trip ----

class RoundTrip : public StatsFile, public ::testing::WithParamInterface<Layout> {};

TEST_P(RoundTrip, AFileWeWroteComesBackByteForByte) {
  const Layout layout = GetParam();
  TStat::ResetList();
  AddRecord(kAnn);
  AddRecord({u"", 255, -1, INT32_MIN, INT32_MAX, -1, 0, 7, 1});
  AddRecord({u"\u00FF\u0001 tab\there", 0, 76561198000000001, 1, 2, 3, 4, 5, 6});
  AddRecord(kAbc);
  ASSERT_EQ(WriteStatsFile(layout), SaveResult::Saved);
  const Bytes written = ReadStats();

  Layout read = Other(layout);
  ASSERT_EQ(ReadStatsFile(read), 1);
  EXPECT_EQ(read, layout);
  ASSERT_EQ(TStat::list->size(), 4u);
  ASSERT_EQ(WriteStatsFile(read), SaveResult::Saved);
  EXPECT_EQ(ReadStats(), written);
}

INSTANTIATE_TEST_SUITE_P(StatsFile, RoundTrip, ::testing::Values(Layout::Steam, Layout::Alpha),
                         [](const ::testing::TestParamInfo<Layout>& c) {
                           return std::string(LayoutName(c.param));
                         });

TEST_F(StatsFile, TheDemoFileLoadsAndSavesByteForByte) {
  const Bytes demo = Golden("demo-steam.dat");
  WriteStats(demo);
  Layout layout = Layout::Alpha;
  ASSERT_EQ(ReadStatsFile(layout), 1);
  EXPECT_EQ(layout, Layout::Steam);
  EXPECT_EQ(TStat::list->size(), 6u);
  for (const TStat* stat : *TStat::list) {
    EXPECT_FALSE(stat->name.empty());
    EXPECT_EQ(DecimalText(stat->kvrn).size(), 17u) << stat->kvrn;
  }
  ASSERT_EQ(WriteStatsFile(layout), SaveResult::Saved);
  EXPECT_EQ(ReadStats(), demo);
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
  const Bytes old = Golden("ann-steam.dat");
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
  EXPECT_EQ(ReadStats(), Golden("abc-steam.dat"));
  EXPECT_EQ(fs::status("elsewhere/real.dat").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Listing("elsewhere"), std::set<std::string>{"real.dat"});
}

// A one-byte buffer makes each byte of the file a write of its own; failing each in turn,
// then the flush, the owner's and the mode's hand-back, the sync and the final rename, must
// leave the old file and no temporary file.
struct SaveFault {
  std::string label;
  TStreamFaults faults;
};
void PrintTo(const SaveFault& c, std::ostream* os) {
  *os << c.label;
}

const Bytes kSaveOld = Golden("ann-alpha.dat");
const Bytes kSaveNew = FileBytes({kAbc, kAnn}, Layout::Steam);

std::vector<SaveFault> SaveFaults() {
  std::vector<SaveFault> cases;
  for (size_t n = 1; n <= kSaveNew.size(); ++n) {
    SaveFault c{"Write" + std::to_string(n), {}};
    c.faults.bufferSize = 1;
    c.faults.failWrite = static_cast<int>(n);
    cases.push_back(c);
  }
  SaveFault one{"TheOneWrite", {}};
  one.faults.failWrite = 1;  // the default buffer takes this small file in one write
  SaveFault flush{"Flush", {}};
  flush.faults.failFlush = true;
  SaveFault rename{"Rename", {}};
  rename.faults.failCommit = true;
  SaveFault owner{"Owner", {}};
  owner.faults.failChown = true;
  SaveFault mode{"Mode", {}};
  mode.faults.failChmod = true;
  SaveFault sync{"Sync", {}};
  sync.faults.failSync = true;
  cases.insert(cases.end(), {one, flush, rename, owner, mode, sync});
  return cases;
}

class SaveFailing : public StatsFile, public ::testing::WithParamInterface<SaveFault> {
 protected:
  void SetUp() override {
    StatsFile::SetUp();
    WriteStats(kSaveOld);
    LoadedBefore();
    AddRecord(kAnn);
    TStat::saved = false;
  }
};

TEST_P(SaveFailing, KeepsTheOldFile) {
  streamFaults = GetParam().faults;
  ASSERT_EQ(WriteStatsFile(Layout::Steam), SaveResult::CannotWrite);
  EXPECT_EQ(ReadStats(), kSaveOld);
  EXPECT_FALSE(TStat::saved);
  EXPECT_EQ(Listing(), std::set<std::string>{"userstats.dat"});
}

INSTANTIATE_TEST_SUITE_P(StatsFile, SaveFailing, ::testing::ValuesIn(SaveFaults()), CaseLabel());

// A name longer than the buffer goes out in whole blocks; failing each write in turn fails
// the save, and the save succeeds only once the fault is past the last block.
TEST_F(SaveFailing, ALongNameFailsAtEachOfItsWrites) {
  constexpr size_t kBlock = 1000;
  TStat::ResetList();
  AddRecord(LongNamed(10'000, false));
  const Bytes expected = FileBytes({LongNamed(10'000, true)}, Layout::Alpha);
  const int writes = static_cast<int>((expected.size() + kBlock - 1) / kBlock);
  for (int n = 1; n <= writes; ++n) {
    streamFaults.bufferSize = kBlock;
    streamFaults.failWrite = n;
    ASSERT_EQ(WriteStatsFile(Layout::Alpha), SaveResult::CannotWrite) << "write " << n;
    ASSERT_EQ(ReadStats(), kSaveOld) << "write " << n;
    ASSERT_EQ(Listing(), std::set<std::string>{"userstats.dat"}) << "write " << n;
    ASSERT_FALSE(TStat::saved);
  }
  streamFaults.failWrite = writes + 1;
  ASSERT_EQ(WriteStatsFile(Layout::Alpha), SaveResult::Saved);
  EXPECT_TRUE(ReadStats() == expected);
}

TEST_F(SaveFailing, SucceedsWhenOnlyTheWriteAfterTheLastFails) {
  streamFaults.bufferSize = 1;
  streamFaults.failWrite = static_cast<int>(kSaveNew.size() + 1);
  ASSERT_EQ(WriteStatsFile(Layout::Steam), SaveResult::Saved);
  EXPECT_EQ(ReadStats(), kSaveNew);
  EXPECT_TRUE(TStat::saved);
}

}  // namespace
