/*
 * Produces the statistics file's bytes from plain Record values, field by field, so the editor's
 * reader and writer can be checked against bytes it did not make. RecordBytes builds each record
 * from LineBytes and PutLittleEndian, and FileBytes puts HeaderBytes before the records. Hex and
 * ToHex turn readable byte strings into bytes and back, for test data and failure messages.
 * GameFolder makes a temporary folder holding sys/stats and switches the current directory into
 * it. On destruction it switches back and deletes the folder.
 */
#include "support/records.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

Record RecordOf(const TStat& s) {
  return {s.name, s.usertype, s.kvrn, s.score, s.kills, s.deaths, s.assists, s.mvps, s.time};
}

void AddRecord(const Record& r) {
  TStat::AddList(r.name, r.usertype, r.kvrn, r.score, r.kills, r.deaths, r.assists, r.mvps, r.time);
}

// Reads two characters at a time as one hexadecimal byte and skips blanks between pairs, so "41
// 6E" gives the bytes 0x41 and 0x6E.
Bytes Hex(std::string_view text) {
  Bytes bytes;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    bytes.push_back(static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

std::string ToHex(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    // buf fits a blank, two digits and the terminator; the blank goes only before the second and
    // later bytes, so three bytes give "41 6E 0D".
    std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
    out += buf;
  }
  return out;
}

void PutLittleEndian(Bytes& out, uint64_t value, int size) {
  // Byte i takes bits 8i to 8i+7, so 500 with size 4 gives F4 01 00 00.
  for (int i = 0; i < size; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Written out by hand on purpose: these bytes check the editor's writer, so they must not
// come from its description of the format.
Bytes HeaderBytes(Layout layout) {
  return layout == Layout::Steam ? "userstats steam\r\n" : "userstats alpha\r\n";
}

Bytes LineBytes(std::u16string_view text) {
  Bytes out;
  // Only the low byte of each unit is kept, so a unit 0x0141 is written as 0x41.
  for (char16_t c : text) out.push_back(static_cast<char>(c & 0xFF));
  return out + "\r\n";
}

Bytes RecordBytes(const Record& r, Layout layout) {
  Bytes out = LineBytes(r.name);
  auto put32 = [&out](int32_t v) { PutLittleEndian(out, static_cast<uint32_t>(v), 4); };
  if (layout == Layout::Steam) {
    // Newer layout: one byte of user type (257 is written as 01), eight bytes of id, then six
    // 32-bit values.
    PutLittleEndian(out, static_cast<uint32_t>(r.usertype), 1);
    PutLittleEndian(out, static_cast<uint64_t>(r.kvrn), 8);
    for (int32_t v : {r.score, r.kills, r.deaths, r.assists, r.mvps, r.time}) put32(v);
  } else {
    // Older layout: the id cut to its low 32 bits, then only score, kills, deaths and time; user
    // type, assists and MVPs have no place in it.
    put32(static_cast<int32_t>(r.kvrn));
    for (int32_t v : {r.score, r.kills, r.deaths, r.time}) put32(v);
  }
  return out;
}

Bytes FileBytes(const std::vector<Record>& records, Layout layout) {
  Bytes out = HeaderBytes(layout);
  for (const Record& r : records) out += RecordBytes(r, layout);
  return out;
}

std::optional<Bytes> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Binary mode keeps CR LF and NUL bytes exactly as they are in the file.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened leaves the stream failed, so the write and flush fail and this
  // returns false.
  return static_cast<bool>(out.flush());
}

std::string DataPath(std::string_view name) {
  return std::string(EDITOR_TEST_DATA_DIR) + "/" + std::string(name);
}

std::optional<Bytes> DataFile(std::string_view name) {
  return ReadFileBytes(DataPath(name));
}

GameFolder::GameFolder() {
  std::error_code ec;
  oldCwd_ = fs::current_path(ec).string();
  std::string pattern = (fs::temp_directory_path(ec) / "editor-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return;
  path_ = pattern;
  fs::create_directories(fs::path(path_) / "sys/stats", ec);
  // Valid only when the folder and sys/stats exist and the process now runs inside the folder; a
  // failed mkdtemp leaves path_ empty, and the destructor then only restores the directory.
  valid_ = !ec && chdir(path_.c_str()) == 0;
}

GameFolder::~GameFolder() {
  std::error_code ec;
  // The old directory is restored first, so the process no longer sits inside the folder it
  // deletes.
  if (!oldCwd_.empty()) fs::current_path(oldCwd_, ec);
  if (path_.empty()) return;
  // Tests leave read-only files and folders behind; give the owner back write access first.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // Symlinks are skipped so that permissions does not follow them to targets outside the folder.
    if (!it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::optional<Bytes> GameFolder::Stats() const {
  return ReadFileBytes(kStatsPath);
}

bool GameFolder::WriteStats(std::string_view bytes) const {
  return WriteFileBytes(kStatsPath, bytes);
}
