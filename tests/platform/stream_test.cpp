/*
 * Tests the file streams: TCStream reads lines and little-endian integers through a block buffer,
 * with the size fixed at opening, and TSaveStream writes the same format to a temporary file that
 * only Commit puts in the target's place, keeping its mode and owner. Lines end at LF or NUL, CRs
 * are dropped, and each byte is one UTF-16 unit of the same value; written lines end in CR LF. The
 * fixture gives each test a fresh temporary folder and holds a StreamFaultsScope, while tests set
 * fields of streamFaults to cut reads short, fail a numbered read or write, or fail a commit step.
 */
#include "platform/stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/stream_faults.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Truncates and writes in binary mode, so CR, LF and NUL bytes reach the file unchanged; the
// temporary stream is flushed and closed at the end of the statement.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads the whole file as raw bytes; gives an empty string when the file cannot be opened, since
// both iterators then stand at the end.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Widens each byte to the UTF-16 unit of the same value, the mapping the reader is expected to
// use, so 0xE9 becomes U+00E9.
std::u16string Latin1(const std::string& bytes) {
  std::u16string s;
  for (char c : bytes) s.push_back(static_cast<unsigned char>(c));
  return s;
}

// A test's name from its bytes: runs of letters and digits as they are, every other byte
// by its name or its code, joined by underscores.
std::string NameOf(std::string_view bytes) {
  // gtest takes no empty test name, so the empty input gets a word of its own.
  if (bytes.empty()) return "empty";
  std::string name;
  bool inWord = false;
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // Only ASCII letters and digits may stand in a test name; the bound keeps a locale that
    // classes high bytes as letters from letting them through.
    const bool alnum = std::isalnum(u) != 0 && u < 0x80;
    // An underscore goes before every piece except a letter or digit that continues a run: a CR LF
    // b gives a_CR_LF_b, and the bytes C3 A9 LF give xC3_xA9_LF.
    if (!name.empty() && !(alnum && inWord)) name += '_';
    inWord = alnum;
    if (alnum) {
      name.push_back(c);
    } else if (c == '\r') {
      name += "CR";
    } else if (c == '\n') {
      name += "LF";
    } else if (c == '\0') {
      name += "NUL";
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "x%02X", u);
      name += code;
    }
  }
  return name;
}

class Streams : public ::testing::Test {
 protected:
  // An ASSERT here ends the test before any path is built under a folder that was never made.
  void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
  std::string Path(const char* name) const { return tmp.filePath(name).toStdString(); }
  // Names in the temporary folder, used to show that no temporary file is left beside the target.
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.path().toStdString())) {
      names.insert(e.path().filename().string());
    }
    return names;
  }
  // A line and three values, committed: false when any step fails.
  static bool Save(const std::string& path) {
    auto out = TSaveStream::OpenWrite(path);
    if (!out) return false;
    // WriteLine reports a failure by its result, the integer writes by throwing; both paths end in
    // false, and a throw must carry this message.
    try {
      if (!out->WriteLine(u"ab")) return false;
      out->WriteByte(1);
      out->WriteInt(2);
      out->WriteLong(3);
    } catch (const TStreamWriteException& e) {
      EXPECT_STREQ(e.what(), "Error writing to stream");
      return false;
    }
    return out->Commit();
  }
  StreamFaultsScope faults;
  QTemporaryDir tmp;
};

// ---- reading ----

struct SplitCase {
  std::string bytes;
  std::vector<std::u16string> lines;
};
// Shows the bytes escaped in failure messages in place of gtest's dump of the whole struct.
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.bytes);
}

class ReadLineSplits : public Streams, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(ReadLineSplits, AsTheFileFormatSays) {
  const SplitCase& c = GetParam();
  WriteFile(Path("f"), c.bytes);
  auto in = TCStream::OpenRead(Path("f"));
  ASSERT_TRUE(in);
  std::vector<std::u16string> lines;
  while (!in->Eof() && lines.size() < 10) lines.push_back(in->ReadLine());
  EXPECT_EQ(lines, c.lines);
  // Every byte, the last terminator included, is consumed: abc LF gives one line and leaves Eof
  // true, not a second, empty line.
  EXPECT_EQ(in->Pos(), static_cast<int64_t>(c.bytes.size()));
  EXPECT_EQ(in->ReadLine(), u"");  // at the end: empty, and nothing moves
  EXPECT_EQ(in->Pos(), in->Size());
}

// Names come from NameOf, so every case's bytes must give a distinct name, such as a_NUL_b_LF_c.
INSTANTIATE_TEST_SUITE_P(
    Streams, ReadLineSplits,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"abc", {u"abc"}}, SplitCase{"abc\n", {u"abc"}},
                      SplitCase{"a\r\nb\r\n", {u"a", u"b"}},
                      SplitCase{"a\rb\n", {u"ab"}},  // a CR alone ends nothing
                      SplitCase{"\r\r\n", {u""}}, SplitCase{"\r", {u""}},
                      SplitCase{"\n\n", {u"", u""}}, SplitCase{"a\0b\nc"s, {u"a", u"b", u"c"}},
                      SplitCase{"\0\0"s, {u"", u""}}, SplitCase{"x\r\0y"s, {u"x", u"y"}},
                      SplitCase{"\xC3\xA9\n", {u"\u00C3\u00A9"}},
                      SplitCase{"\x01\x7F\x80\xFF\n", {u"\u0001\u007F\u0080\u00FF"}}),
    [](const auto& p) { return NameOf(std::string_view(p.param.bytes)); });

// Lines of every length from 0 up, with CR and NUL scattered, cross every buffer boundary;
// a byte-at-a-time model of the rules says what each line must be.
TEST_F(Streams, ReadLineAgreesWithAByteModelAcrossBlocks) {
  // A fixed seed keeps the bytes, and so any failing line number, the same from run to run.
  std::mt19937 rng(7);
  std::string bytes;
  // Lengths step by 97 modulo 20011, sweeping 0 up to 20010 and wrapping until about 3 MB are
  // written; content bytes lie in 0x20 to 0xFE, so only the chosen CR and NUL bytes are special.
  for (size_t len = 0; bytes.size() < 3'000'000; len = (len + 97) % 20011) {
    for (size_t i = 0; i < len; ++i) {
      const auto r = rng() % 64;
      // About one byte in 64 is a CR and one a NUL; a NUL ends the line early.
      bytes.push_back(r == 0 ? '\r' : r == 1 ? '\0' : static_cast<char>(0x20 + rng() % 0xDF));
    }
    // Lines end in LF two times in three, in NUL otherwise.
    bytes.push_back(rng() % 3 ? '\n' : '\0');
  }
  // Lines about as long as the buffer, and longer, with a CR now and then.
  for (size_t len : {262143, 262144, 262145, 700001}) {
    for (size_t i = 0; i < len; ++i) {
      bytes.push_back(rng() % 64 ? static_cast<char>(0x20 + rng() % 0xDF) : '\r');
    }
    bytes.push_back('\n');
  }
  // Ending without a terminator makes the model's last entry a real line; after a final LF the
  // model would hold an empty line the reader never returns.
  bytes += "tail\r";
  WriteFile(Path("big"), bytes);

  // The model starts with one empty line, drops every CR and opens a new line at each LF or NUL.
  std::vector<std::u16string> expected(1);
  for (char c : bytes) {
    if (c == '\n' || c == '\0') {
      expected.emplace_back();
    } else if (c != '\r') {
      expected.back().push_back(static_cast<unsigned char>(c));
    }
  }

  auto in = TCStream::OpenRead(Path("big"));
  ASSERT_TRUE(in);
  size_t i = 0;
  for (; !in->Eof(); ++i) {
    ASSERT_LT(i, expected.size());
    // ASSERT stops at the first wrong line rather than report every line after it.
    ASSERT_EQ(in->ReadLine(), expected[i]) << "line " << i;
  }
  EXPECT_EQ(i, expected.size());
  EXPECT_EQ(in->Pos(), static_cast<int64_t>(bytes.size()));
}

TEST_F(Streams, OneLineOfManyMegabytes) {
  const std::string line(5'000'000, 'n');
  // A 5 MB line ending in CR LF, then a line with no terminator at the end of the file.
  WriteFile(Path("f"), line + "\r\nnext");
  auto in = TCStream::OpenRead(Path("f"));
  ASSERT_TRUE(in);
  EXPECT_EQ(in->ReadLine(), Latin1(line));
  EXPECT_EQ(in->ReadLine(), u"next");
  EXPECT_TRUE(in->Eof());
}

// Such a line is counted before it is made, so its text takes no more room than it needs.
TEST_F(Streams, ALineLongerThanTheBufferTakesItsSize) {
  std::string line;
  std::u16string text;
  for (int i = 0; i < 1'000'000; ++i) {
    const char c = i % 1000 == 7 ? '\r' : static_cast<char>('a' + i % 26);
    line.push_back(c);
    if (c != '\r') text.push_back(static_cast<unsigned char>(c));
  }
  WriteFile(Path("f"), "short\n" + line + "\r\nafter");
  auto in = TCStream::OpenRead(Path("f"));
  ASSERT_TRUE(in);
  EXPECT_EQ(in->ReadLine(), u"short");
  const std::u16string got = in->ReadLine();
  EXPECT_EQ(got, text);
  // The spare room must stay under size/64, about 1.6% of the size.
  EXPECT_LT(got.capacity(), got.size() + got.size() / 64);
  // 6 bytes of short LF, the line itself, then 2 for CR LF.
  EXPECT_EQ(in->Pos(), static_cast<int64_t>(6 + line.size() + 2));
  EXPECT_EQ(in->ReadLine(), u"after");
  EXPECT_TRUE(in->Eof());
}

// The file ending before its size is no line end: the line's read fails.
TEST_F(Streams, ALongLineInAFileCutShortFailsAtTheCut) {
  WriteFile(Path("f"), std::string(2'000'000, 'x') + "\n\1\0\0\0");
  // Reads see the file end at byte 1,000,000 while the size taken at opening stays 2,000,005, so
  // the line finds neither its LF nor the end of the file.
  streamFaults.readCutAt = 1'000'000;
  auto in = TCStream::OpenRead(Path("f"));
  ASSERT_TRUE(in);
  EXPECT_THROW(in->ReadLine(), TStreamReadException);
  // The failure leaves the position short of the size, so the stream is not at its end.
  EXPECT_FALSE(in->Eof());
}

struct AtMostCase {
  const char* label;
  std::string bytes;
  size_t maxChars;
  std::optional<std::u16string> line;
  int64_t pos;  // where the stream stands after a line; at most this far after a refusal
};
void PrintTo(const AtMostCase& c, std::ostream* os) {
  *os << c.label;
}

class ReadLineAtMost : public Streams, public ::testing::WithParamInterface<AtMostCase> {};

TEST_P(ReadLineAtMost, TakesTheLineOrStopsAtTheFirstCharacterTooMany) {
  const AtMostCase& c = GetParam();
  WriteFile(Path("f"), c.bytes);
  auto in = TCStream::OpenRead(Path("f"));
  ASSERT_TRUE(in);
  // maxChars counts the characters kept, not CRs: a b CR CR c d e LF with 4 keeps a, b, c and d in
  // bytes 0 to 5 and refuses at e, byte 6.
  EXPECT_EQ(in->ReadLineAtMost(c.maxChars), c.line);
  if (c.line) {
    EXPECT_EQ(in->Pos(), c.pos);
  } else {
    // After a refusal only an upper bound is fixed, so the 3,000,000-byte case must stand at or
    // before byte 15.
    EXPECT_LE(in->Pos(), c.pos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ReadLineAtMost,
    ::testing::Values(AtMostCase{"Shorter", "abc\r\nrest", 4, u"abc", 5},
                      AtMostCase{"Exactly", "abcd\nrest", 4, u"abcd", 5},
                      AtMostCase{"CRsDoNotCount", "a\rb\rc\rd\r\r\n", 4, u"abcd", 10},
                      AtMostCase{"EndsAtNul", "abcd\0xyz"s, 4, u"abcd", 5},
                      AtMostCase{"EndsWithTheFile", "abcd", 4, u"abcd", 4},
                      AtMostCase{"Empty", "", 4, u"", 0},
                      AtMostCase{"NoneAllowedEmptyLine", "\r\n", 0, u"", 2},
                      AtMostCase{"NoneAllowedOneCharacter", "a\n", 0, std::nullopt, 0},
                      AtMostCase{"OneTooMany", "abcde\n", 4, std::nullopt, 4},
                      AtMostCase{"OneTooManyAfterCRs", "ab\r\rcde\n", 4, std::nullopt, 6},
                      AtMostCase{"MegabytesWithoutEnd", std::string(3'000'000, 'x'), 15,
                                 std::nullopt, 15}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(Streams, ReadsLittleEndianIntegers) {
  // Laid out as byte 1, long F4 01 then zeros = 500, int FF FF FF FF = -1, byte 0x80, int 78 56 34
  // 12, byte FF, a long with only its top byte 0x80, and long 05 00 00 00 01 00 00 00 = 2^32 + 5 =
  // 4294967301.
  WriteFile(Path("f"), "\x01\xF4\x01\0\0\0\0\0\0\xFF\xFF\xFF\xFF\x80\x78\x56\x34\x12\xFF"s +
                           "\0\0\0\0\0\0\0\x80"s + "\x05\0\0\0\x01\0\0\0"s);
  auto in = TCStream::OpenRead(Path("f"));
  ASSERT_TRUE(in);
  EXPECT_EQ(in->ReadByte(), 1);
  EXPECT_EQ(in->ReadLong(), 500);
  EXPECT_EQ(in->Pos(), 9);
  EXPECT_EQ(in->ReadInt(), -1);
  // ReadByte is unsigned: 0x80 gives 128, not -128.
  EXPECT_EQ(in->ReadByte(), 128);
  EXPECT_EQ(in->ReadInt(), 0x12345678);
  EXPECT_EQ(in->ReadByte(), 255);
  EXPECT_EQ(in->ReadLong(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(in->ReadLong(), 4294967301);
  EXPECT_TRUE(in->Eof());
}

TEST_F(Streams, ValuesThatStraddleBlocksReadWhole) {
  // An odd first byte puts every later value across some block boundary.
  std::string bytes = "\x2A";
  // 400,000 values make 1,600,001 bytes, a little over six blocks.
  for (uint32_t v = 0; v < 400'000; ++v) {
    const uint32_t x = v * 2654435761u;
    // Low byte first, as ReadInt expects.
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>(x >> (8 * b)));
  }
  WriteFile(Path("f"), bytes);
  auto in = TCStream::OpenRead(Path("f"));
  ASSERT_TRUE(in);
  ASSERT_EQ(in->ReadByte(), 0x2A);
  for (uint32_t v = 0; v < 400'000; ++v) {
    ASSERT_EQ(in->ReadInt(), static_cast<int32_t>(v * 2654435761u)) << v;
  }
  EXPECT_TRUE(in->Eof());
}

struct ShortCase {
  std::string bytes;
  int width;
};
void PrintTo(const ShortCase& c, std::ostream* os) {
  *os << c.width << "-byte read of " << testing::PrintToString(c.bytes);
}

class ShortReads : public Streams, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortReads, Throw) {
  const ShortCase& c = GetParam();
  WriteFile(Path("f"), c.bytes);
  auto in = TCStream::OpenRead(Path("f"));
  ASSERT_TRUE(in);
  try {
    if (c.width == 1) in->ReadByte();
    if (c.width == 4) in->ReadInt();
    if (c.width == 8) in->ReadLong();
    // Reached only when the read returned; every case holds fewer bytes than its width asks for.
    ADD_FAILURE() << c.width << "-byte read of " << c.bytes.size() << " bytes did not throw";
  } catch (const TStreamReadException& e) {
    EXPECT_STREQ(e.what(), "Error reading from stream");
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, ShortReads,
                         ::testing::Values(ShortCase{"", 1}, ShortCase{"", 4},
                                           ShortCase{"\1\2\3", 4}, ShortCase{"", 8},
                                           ShortCase{"\1\2\3\4\5\6\7", 8}),
                         [](const auto& p) {
                           return "Width" + std::to_string(p.param.width) + "Of" +
                                  std::to_string(p.param.bytes.size()) + "Bytes";
                         });

TEST_F(Streams, SizeIsTakenAtOpening) {
  WriteFile(Path("f"), "ab\n");
  auto in = TCStream::OpenRead(Path("f"));
  ASSERT_TRUE(in);
  std::ofstream(Path("f"), std::ios::binary | std::ios::app) << "cd\n";
  // Size and Eof go by the 3 bytes present at opening, so the appended line is never seen.
  EXPECT_EQ(in->Size(), 3);
  EXPECT_EQ(in->ReadLine(), u"ab");
  EXPECT_TRUE(in->Eof());
}

TEST_F(Streams, ACutFileLooksShorterButKeepsItsSize) {
  WriteFile(Path("f"), "ab\n\1\0\0\0\2\0\0\0"s);
  // Reads see the file end at byte 6 while Size still gives 11: after ab LF only bytes 3 to 5
  // remain for the 4-byte ReadInt.
  streamFaults.readCutAt = 6;
  auto in = TCStream::OpenRead(Path("f"));
  ASSERT_TRUE(in);
  EXPECT_EQ(in->Size(), 11);
  EXPECT_EQ(in->ReadLine(), u"ab");
  EXPECT_THROW(in->ReadInt(), TStreamReadException);
  EXPECT_FALSE(in->Eof());
}

TEST_F(Streams, CloseIsIdempotentAndEndsReading) {
  WriteFile(Path("f"), "ab\ncd\n1234");
  auto in = TCStream::OpenRead(Path("f"));
  ASSERT_TRUE(in);
  EXPECT_EQ(in->ReadLine(), u"ab");
  in->Close();
  // A second Close must do nothing; after it ReadLine gives an empty line and ReadInt throws, as
  // at the end of a file.
  in->Close();
  EXPECT_EQ(in->ReadLine(), u"");
  EXPECT_THROW(in->ReadInt(), TStreamReadException);
}

TEST_F(Streams, OpenReadGivesNoneForMissingFilesAndFolders) {
  fs::create_directory(Path("dir"));
  EXPECT_FALSE(TCStream::OpenRead(Path("missing")));
  EXPECT_FALSE(TCStream::OpenRead(Path("dir")));
  EXPECT_FALSE(TCStream::OpenRead(""));
}

// Whatever could block or never end is refused before anything is read.
TEST_F(Streams, OpenReadTakesOnlyRegularFiles) {
  WriteFile(Path("file"), "ab");
  fs::create_symlink(Path("file"), Path("link-to-file"));
  // Opening a FIFO for reading blocks until a writer appears, so the test would hang if it were
  // not turned away.
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  fs::create_symlink(Path("fifo"), Path("link-to-fifo"));
  fs::create_symlink(Path("gone"), Path("dangling"));
  // A link that names itself, so resolving it fails with a loop.
  fs::create_symlink(Path("loop"), Path("loop"));
  for (const char* name : {"fifo", "link-to-fifo", "dangling", "loop"}) {
    EXPECT_FALSE(TCStream::OpenRead(Path(name))) << name;
  }
  // A link to a regular file is followed, and Size is the target's.
  auto in = TCStream::OpenRead(Path("link-to-file"));
  ASSERT_TRUE(in);
  EXPECT_EQ(in->Size(), 2);
  EXPECT_EQ(in->ReadLine(), u"ab");
}

// Devices that never end or give nothing, made in the test's own folder (zero, random, null).
TEST_F(Streams, OpenReadRefusesDevices) {
  const std::pair<const char*, dev_t> devices[] = {
      {"zero", makedev(1, 5)}, {"urandom", makedev(1, 9)}, {"null", makedev(1, 3)}};
  for (const auto& [name, dev] : devices) {
    // mknod of a character device needs privilege; without it the whole test is skipped, since
    // GTEST_SKIP returns from the test.
    if (mknod(Path(name).c_str(), S_IFCHR | 0666, dev) != 0) {
      GTEST_SKIP() << "no device can be made here: " << std::strerror(errno);
    }
  }
  fs::create_symlink(Path("zero"), Path("link-to-zero"));
  for (const char* name : {"zero", "urandom", "null", "link-to-zero"}) {
    EXPECT_FALSE(TCStream::OpenRead(Path(name))) << name;
  }
}

// A read that fails is no end of the file: whatever was reading throws, wherever it stood,
// and the next read from the file works again.
struct FailedReadCase {
  const char* label;
  std::string bytes;
  // The number of the low-level read made to fail; 1 is the first read of the file's bytes.
  int failRead;
  // The read under test, run once against the fault and once on a fresh stream that must succeed.
  void (*read)(TCStream& in);
};
void PrintTo(const FailedReadCase& c, std::ostream* os) {
  *os << c.label;
}

constexpr size_t kBlock = 256 * 1024;  // the stream's buffer

// Each case fails the read its name places: for a line of kBlock + 10 bytes read 2 is the one
// after the first block, and for a three-block line read 3 comes while it is counted and read 5
// while it is built.
const FailedReadCase kFailedReads[] = {
    {"LineFirstRead", "ab\n", 1, [](TCStream& in) { in.ReadLine(); }},
    {"LineAtMostFirstRead", "ab\n", 1, [](TCStream& in) { in.ReadLineAtMost(4); }},
    {"IntFirstRead", "abcd", 1, [](TCStream& in) { in.ReadInt(); }},
    {"LineAcrossTheBlock", std::string(kBlock + 10, 'x'), 2, [](TCStream& in) { in.ReadLine(); }},
    {"LineLongerThanTheBlockWhileCounted", std::string(3 * kBlock, 'x'), 3,
     [](TCStream& in) { in.ReadLine(); }},
    {"LineLongerThanTheBlockWhileBuilt", std::string(3 * kBlock, 'x'), 5,
     [](TCStream& in) { in.ReadLine(); }},
    {"LineAtMostAcrossTheBlock", std::string(kBlock + 10, 'x'), 2,
     [](TCStream& in) { in.ReadLineAtMost(kBlock + 20); }},
    {"LongAcrossTheBlock", std::string(kBlock + 4, 'x'), 2,
     [](TCStream& in) {
       // Taking kBlock - 4 bytes first leaves the long 4 bytes in the first block and 4 in the
       // second.
       std::vector<unsigned char> bytes(kBlock - 4);
       in.ReadBytes(bytes.data(), bytes.size());
       in.ReadLong();
     }},
};

class FailedRead : public Streams, public ::testing::WithParamInterface<FailedReadCase> {};

TEST_P(FailedRead, Throws) {
  const FailedReadCase& c = GetParam();
  WriteFile(Path("f"), c.bytes);
  streamFaults.failRead = c.failRead;
  auto in = TCStream::OpenRead(Path("f"));
  ASSERT_TRUE(in);
  EXPECT_THROW(c.read(*in), TStreamReadException);
  // The counter reaching 0 shows the failing read was really made by this call.
  EXPECT_EQ(streamFaults.failRead, 0);
  EXPECT_FALSE(in->Eof());
  auto again = TCStream::OpenRead(Path("f"));
  ASSERT_TRUE(again);
  // The same read on a fresh stream succeeds, so the throw came from the injected fault and not
  // from the bytes.
  EXPECT_NO_THROW(c.read(*again));
}

INSTANTIATE_TEST_SUITE_P(Streams, FailedRead, ::testing::ValuesIn(kFailedReads),
                         [](const auto& p) { return std::string(p.param.label); });

// Bytes the file gained after opening are not read: the size taken then is where it ends.
TEST_F(Streams, NothingPastTheSizeTakenAtOpeningIsRead) {
  WriteFile(Path("f"), "ab");
  auto in = TCStream::OpenRead(Path("f"));
  ASSERT_TRUE(in);
  std::ofstream(Path("f"), std::ios::binary | std::ios::app) << "cd\n1234";
  EXPECT_EQ(in->ReadLine(), u"ab");
  EXPECT_TRUE(in->Eof());
  // The reader stops at the size taken at opening, so the 4 appended bytes cannot feed ReadInt.
  EXPECT_THROW(in->ReadInt(), TStreamReadException);
}

// ---- writing ----

TEST_F(Streams, WritesLinesAndLittleEndianIntegers) {
  auto out = TSaveStream::OpenWrite(Path("f"));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->WriteLine(u"Ab\u0141\u00E9"), 1);  // low 8 bits of each unit
  // An empty line still writes its CR LF.
  EXPECT_EQ(out->WriteLine(u""), 1);
  // WriteByte keeps the low 8 bits, so 0x1FF and -1 both give FF; WriteInt(-2) gives FE FF FF FF.
  out->WriteByte(0x1FF);
  out->WriteByte(-1);
  out->WriteInt(-2);
  out->WriteInt(0x12345678);
  out->WriteLong(0x0102030405060708);
  out->WriteLong(-1);
  ASSERT_TRUE(out->Commit());
  // U+0141 keeps only its low byte 0x41, which reads as A; every line ends in CR LF.
  EXPECT_EQ(ReadFile(Path("f")), "Ab\x41\xE9\r\n\r\n\xFF\xFF\xFE\xFF\xFF\xFF\x78\x56\x34\x12"s +
                                     "\x08\x07\x06\x05\x04\x03\x02\x01" +
                                     "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF");
}

TEST_F(Streams, LargeWritesArriveWhole) {
  std::string expected;
  auto out = TSaveStream::OpenWrite(Path("f"));
  ASSERT_TRUE(out);
  for (int i = 0; i < 200'000; ++i) {
    // Now and then a long name, of every length around any inner chunk size.
    const std::string name =
        "player" + std::to_string(i) + (i % 40 ? "" : std::string(i / 40 % 600, 'x'));
    ASSERT_EQ(out->WriteLine(Latin1(name)), 1);
    out->WriteInt(i);
    expected += name + "\r\n";
    for (int b = 0; b < 4; ++b) expected.push_back(static_cast<char>(i >> (8 * b)));
  }
  ASSERT_TRUE(out->Commit());
  const std::string written = ReadFile(Path("f"));
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);  // no diff of megabytes when it fails
}

// Bytes put in the room the stream hands out land between the other writes, in order, for
// any block size, also when a block ends inside them.
class RoomInTheBuffer : public Streams, public ::testing::WithParamInterface<size_t> {};

TEST_P(RoomInTheBuffer, TakesItsBytesInPlace) {
  // Small blocks such as 1 and 5 end inside nearly every span handed out, so its bytes are split
  // across flushes.
  streamFaults.bufferSize = GetParam();
  std::string expected;
  auto out = TSaveStream::OpenWrite(Path("f"));
  ASSERT_TRUE(out);
  for (int i = 0; i < 80; ++i) {
    const size_t count =
        i == 1 ? TSaveStream::kRoom : static_cast<size_t>(i) * 977 % TSaveStream::kRoom;
    char* at = out->Room(count);
    ASSERT_NE(at, nullptr);
    for (size_t b = 0; b < count; ++b) at[b] = static_cast<char>('a' + (i + b) % 26);
    // bytes past what is taken are not written
    if (count < TSaveStream::kRoom) at[count] = '!';
    // Took keeps exactly count bytes of the span Room gave, and WriteInt follows them.
    out->Took(count);
    for (size_t b = 0; b < count; ++b) expected.push_back(static_cast<char>('a' + (i + b) % 26));
    out->WriteInt(i);
    for (int b = 0; b < 4; ++b) expected.push_back(static_cast<char>(i >> (8 * b)));
  }
  ASSERT_TRUE(out->Commit());
  const std::string written = ReadFile(Path("f"));
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
}

INSTANTIATE_TEST_SUITE_P(Streams, RoomInTheBuffer,
                         ::testing::Values(size_t{0}, size_t{1}, size_t{5}, size_t{4096},
                                           size_t{4099}),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                           return "Block" + std::to_string(p.param);
                         });

TEST_F(Streams, AFailedWriteMakesRoomAndTookThrow) {
  streamFaults.bufferSize = 4;
  streamFaults.failWrite = 1;
  auto out = TSaveStream::OpenWrite(Path("f"));
  ASSERT_TRUE(out);
  std::memset(out->Room(3), 'x', 3);
  out->Took(3);  // below a block: nothing written yet
  std::memset(out->Room(3), 'y', 3);
  // The 6 pending bytes pass the 4-byte block, so Took flushes, meets the failed write and throws.
  EXPECT_THROW(out->Took(3), TStreamWriteException);
  // The failure sticks: Room throws, WriteLine returns 0 rather than throwing, Commit gives false,
  // and the temporary file is gone from the folder.
  EXPECT_THROW(out->Room(1), TStreamWriteException);
  EXPECT_EQ(out->WriteLine(u"z"), 0);
  EXPECT_FALSE(out->Commit());
  EXPECT_TRUE(Listing().empty());
}

TEST_F(Streams, OldFileStaysUntilCommit) {
  WriteFile(Path("f"), "old");
  auto out = TSaveStream::OpenWrite(Path("f"));
  ASSERT_TRUE(out);
  out->WriteLine(u"new");
  // Before Commit the target still holds its old bytes; the new ones go elsewhere.
  EXPECT_EQ(ReadFile(Path("f")), "old");
  ASSERT_TRUE(out->Commit());
  EXPECT_EQ(ReadFile(Path("f")), "new\r\n");
  EXPECT_FALSE(out->Commit());  // once only
  // No temporary file remains beside the target after the commit.
  EXPECT_EQ(Listing(), std::set<std::string>{"f"});
}

TEST_F(Streams, DroppedWithoutCommitLeavesNothing) {
  WriteFile(Path("old"), "old");
  {
    // Each stream is destroyed at its closing brace without a Commit.
    auto out = TSaveStream::OpenWrite(Path("old"));
    ASSERT_TRUE(out);
    out->WriteLine(std::u16string(100'000, u'x'));
  }
  {
    auto out = TSaveStream::OpenWrite(Path("new"));
    ASSERT_TRUE(out);
    out->WriteInt(1);
  }
  EXPECT_EQ(ReadFile(Path("old")), "old");
  EXPECT_EQ(Listing(), std::set<std::string>{"old"});
}

TEST_F(Streams, RefusesMissingFolderReadOnlyFileAndFolderTarget) {
  WriteFile(Path("ro"), "keep");
  // Mode 0440: no write bit anywhere.
  fs::permissions(Path("ro"), fs::perms::owner_read | fs::perms::group_read);
  fs::create_directory(Path("dir"));
  EXPECT_FALSE(TSaveStream::OpenWrite(Path("no/such/f")));
  EXPECT_FALSE(TSaveStream::OpenWrite(Path("ro")));  // also as root
  EXPECT_FALSE(TSaveStream::OpenWrite(Path("dir")));
  // A path below a regular file cannot be a target either.
  EXPECT_FALSE(TSaveStream::OpenWrite(Path("ro/f")));
  EXPECT_EQ(ReadFile(Path("ro")), "keep");
  // Every refusal leaves the folder as it was: no temporary file, and nothing in dir.
  EXPECT_EQ(Listing(), (std::set<std::string>{"dir", "ro"}));
  EXPECT_TRUE(fs::is_empty(Path("dir")));
}

TEST_F(Streams, WriteBitForAnyoneIsEnough) {
  WriteFile(Path("f"), "old");
  // Mode 0420: the owner may only read, but the group may write.
  fs::permissions(Path("f"), fs::perms::owner_read | fs::perms::group_write);
  if (geteuid() != 0) GTEST_SKIP() << "only root can write through the group bit of its file";
  // Refused at 0440 yet accepted at 0420, root saves where any write bit is set.
  auto out = TSaveStream::OpenWrite(Path("f"));
  ASSERT_TRUE(out);
  out->WriteLine(u"new");
  EXPECT_TRUE(out->Commit());
  EXPECT_EQ(ReadFile(Path("f")), "new\r\n");
}

TEST_F(Streams, CommitKeepsLinkModeAndOwner) {
  fs::create_directory(Path("real"));
  WriteFile(Path("real/f"), "old");
  fs::permissions(Path("real/f"), fs::perms::owner_read | fs::perms::owner_write |
                                      fs::perms::group_read | fs::perms::others_write);
  fs::create_symlink(Path("real/f"), Path("link"));
  const bool root = geteuid() == 0;
  if (root) {
    // As root the target gets an owner and group other than the saver's, which the commit must
    // hand back.
    ASSERT_EQ(chown(Path("real/f").c_str(), 65534, 65534), 0);
  }

  // Saving through the link must replace the file it points to and keep the link itself.
  auto out = TSaveStream::OpenWrite(Path("link"));
  ASSERT_TRUE(out);
  out->WriteLine(u"new");
  ASSERT_TRUE(out->Commit());

  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path("link"))));
  EXPECT_EQ(ReadFile(Path("real/f")), "new\r\n");
  struct stat st {};
  ASSERT_EQ(stat(Path("real/f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0642u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  EXPECT_EQ(Listing(), (std::set<std::string>{"link", "real"}));
  // Only f stays in real, so no temporary file is left beside the target either.
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("real")), fs::directory_iterator()), 1);
}

// The mode is the old file's, whatever the umask and QSaveFile's own copy of it would give.
struct ModeCase {
  const char* label;
  mode_t mode;
};
void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.label;
}

class SaveKeepsTheMode : public Streams, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SaveKeepsTheMode, OfTheOldFile) {
  WriteFile(Path("f"), "old");
  ASSERT_EQ(chmod(Path("f").c_str(), GetParam().mode), 0);
  ASSERT_TRUE(Save(Path("f")));
  struct stat st {};
  ASSERT_EQ(stat(Path("f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, GetParam().mode);
  // 17 bytes from Save: ab with CR LF, one byte, a 4-byte int and an 8-byte long.
  EXPECT_EQ(ReadFile(Path("f")).size(), 17u);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, SaveKeepsTheMode,
    ::testing::Values(ModeCase{"OwnerOnly0600", 0600}, ModeCase{"GroupReads0640", 0640},
                      ModeCase{"OthersReadGroupNot0604", 0604}, ModeCase{"AllWrite0666", 0666},
                      ModeCase{"Executable0755", 0755}, ModeCase{"SetUserId04744", 04744},
                      ModeCase{"SetGroupId02754", 02754}),
    [](const auto& p) { return std::string(p.param.label); });

// The owner and group handed back each to its own place: ids that differ from each other and
// from the saver's own, so that a swap or a forgotten half shows.
struct OwnerCase {
  const char* label;
  int64_t uid;  // -1: the saver's own
  int64_t gid;
  mode_t mode;
};
void PrintTo(const OwnerCase& c, std::ostream* os) {
  *os << c.label;
}

class SaveKeepsTheOwner : public Streams, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(SaveKeepsTheOwner, AndGroupApart) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
  const OwnerCase& c = GetParam();
  const uid_t uid = c.uid < 0 ? geteuid() : static_cast<uid_t>(c.uid);
  const gid_t gid = c.gid < 0 ? getegid() : static_cast<gid_t>(c.gid);
  WriteFile(Path("f"), "old");
  ASSERT_EQ(chown(Path("f").c_str(), uid, gid), 0);
  ASSERT_EQ(chmod(Path("f").c_str(), c.mode), 0);  // after chown, which may clear set-id bits
  ASSERT_TRUE(Save(Path("f")));
  struct stat st {};
  ASSERT_EQ(stat(Path("f").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, uid);
  EXPECT_EQ(st.st_gid, gid);
  EXPECT_EQ(st.st_mode & 07777, c.mode);
  EXPECT_EQ(Listing(), std::set<std::string>{"f"});
}

INSTANTIATE_TEST_SUITE_P(Streams, SaveKeepsTheOwner,
                         ::testing::Values(OwnerCase{"UidAndGidDiffer", 4321, 8765, 0640},
                                           OwnerCase{"OnlyTheOwnerDiffers", 4321, -1, 0640},
                                           OwnerCase{"OnlyTheGroupDiffers", -1, 8765, 0660},
                                           OwnerCase{"SetIdBitsOutliveTheHandBack", 4321, 8765,
                                                     06750}),
                         [](const auto& p) { return std::string(p.param.label); });

// With a one-byte buffer every byte is its own low-level write; failing each one in turn
// must never touch the old file nor leave a temporary file.
TEST_F(Streams, EveryInjectedFailureKeepsTheOldFile) {
  WriteFile(Path("f"), "old content");
  streamFaults.bufferSize = 1;
  // With n = 18 the failure would hit a write that never comes, so Save succeeds and the loop
  // ends.
  int n = 1;
  for (; n < 100; ++n) {
    // Each pass opens a fresh save, so the old content must still be there after every failed one.
    streamFaults.failWrite = n;
    if (Save(Path("f"))) break;
    ASSERT_EQ(ReadFile(Path("f")), "old content") << "write " << n;
    ASSERT_EQ(Listing(), std::set<std::string>{"f"}) << "write " << n;
  }
  EXPECT_EQ(n, 18);  // 4 + 1 + 4 + 8 bytes, each a write of its own
  EXPECT_EQ(ReadFile(Path("f")).size(), 17u);
}

struct CommitFault {
  const char* label;
  // A member pointer to one bool switch in TStreamFaults, turned on through streamFaults.*fault.
  bool TStreamFaults::*fault;
};
void PrintTo(const CommitFault& c, std::ostream* os) {
  *os << c.label;
}

class CommitFaults : public Streams, public ::testing::WithParamInterface<CommitFault> {};

// The owner's hand-back is forced to run and fail even where the owners already match.
TEST_P(CommitFaults, KeepTheOldFileAndLeaveNoTemporaryFile) {
  WriteFile(Path("f"), "old content");
  ASSERT_EQ(chmod(Path("f").c_str(), 0640), 0);
  streamFaults.*GetParam().fault = true;
  EXPECT_FALSE(Save(Path("f")));
  EXPECT_EQ(ReadFile(Path("f")), "old content");
  EXPECT_EQ(Listing(), std::set<std::string>{"f"});
  struct stat st {};
  ASSERT_EQ(stat(Path("f").c_str(), &st), 0);
  // The mode stays 0640 as well, also when chmod was the failing step.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

INSTANTIATE_TEST_SUITE_P(Streams, CommitFaults,
                         ::testing::Values(CommitFault{"failFlush", &TStreamFaults::failFlush},
                                           CommitFault{"failCommit", &TStreamFaults::failCommit},
                                           CommitFault{"failSync", &TStreamFaults::failSync},
                                           CommitFault{"failChown", &TStreamFaults::failChown},
                                           CommitFault{"failChmod", &TStreamFaults::failChmod}),
                         [](const auto& p) { return std::string(p.param.label); });

// After the rename the old file is gone already: a failed folder sync can only be told.
TEST_F(Streams, AFailedFolderSyncFailsTheCommitWithTheNewFileInPlace) {
  WriteFile(Path("f"), "old content");
  streamFaults.failFolderSync = true;
  EXPECT_FALSE(Save(Path("f")));
  // Save's 17 bytes: ab CR LF, byte 1, int 2 and long 3, low byte first.
  EXPECT_EQ(ReadFile(Path("f")), "ab\r\n\1\2\0\0\0\3\0\0\0\0\0\0\0"s);
  EXPECT_EQ(Listing(), std::set<std::string>{"f"});
}

TEST_F(Streams, AFailedWriteMakesLaterWritesAndCommitFail) {
  streamFaults.bufferSize = 4;
  streamFaults.failWrite = 1;
  auto out = TSaveStream::OpenWrite(Path("f"));
  ASSERT_TRUE(out);
  // abcdef plus CR LF is 8 bytes, past the 4-byte block, so the first write fails inside
  // WriteLine, which returns 0.
  EXPECT_EQ(out->WriteLine(u"abcdef"), 0);
  // Later writes throw rather than write, and nothing, temporary or not, is left in the folder.
  EXPECT_THROW(out->WriteByte(1), TStreamWriteException);
  EXPECT_FALSE(out->Commit());
  EXPECT_TRUE(Listing().empty());
}

}  // namespace
