#pragma once
// What the tests, benchmarks and the fuzz harness share: one player record as plain values,
// the statistics file's bytes made independently of the editor's own writer, and helpers for
// bytes, files and game folders.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stats/stat.h"
#include "stats/statsfile.h"

using Bytes = std::string;

// The nine values of a record, in field order.
struct Record {
  std::u16string name;
  int32_t usertype = 0;
  int64_t kvrn = 0;
  int32_t score = 0;
  int32_t kills = 0;
  int32_t deaths = 0;
  int32_t assists = 0;
  int32_t mvps = 0;
  int32_t time = 0;

  bool operator==(const Record&) const = default;
};

Record RecordOf(const TStat& stat);
// TStat::AddList with the record's values.
void AddRecord(const Record& record);

// "41 6E 0D" -> those three bytes.
Bytes Hex(std::string_view text);
// The other way round, for messages: "41 6E 0D".
std::string ToHex(std::string_view bytes);

// The bytes of the file format (docs/file-format.md): the header line, a text line (the
// low 8 bits of each unit, then CR LF), a record (name line and value block) and a whole file.
Bytes HeaderBytes(Layout layout);
Bytes LineBytes(std::u16string_view text);
Bytes RecordBytes(const Record& record, Layout layout);
Bytes FileBytes(const std::vector<Record>& records, Layout layout);
// Little-endian, the low `size` bytes of value.
void PutLittleEndian(Bytes& out, uint64_t value, int size);

// Whole files; nothing when the file cannot be read.
std::optional<Bytes> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, std::string_view bytes);
// A file of tests/data, the few golden files that tests, fuzz seeds and the demo share.
std::string DataPath(std::string_view name);
std::optional<Bytes> DataFile(std::string_view name);

// A temporary game folder holding sys/stats, made the current directory while it lives.
class GameFolder {
 public:
  GameFolder();
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  bool Valid() const { return valid_; }
  const std::string& Path() const { return path_; }
  // The statistics file of this folder, as bytes; nothing when it is missing.
  std::optional<Bytes> Stats() const;
  bool WriteStats(std::string_view bytes) const;

 private:
  std::string path_;
  std::string oldCwd_;
  bool valid_ = false;
};
