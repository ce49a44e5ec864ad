// Loads arbitrary bytes as the statistics file and checks the loader against a small
// independent reading of the format: a refused file leaves the list in use alone, a save in
// the same layout writes the canonical bytes and loads back to the same records, and a file
// that shrinks during the load, or one failed read, fails it cleanly. Any mismatch traps.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/stream.h"
#include "platform/stream_faults.h"
#include "stats/stat.h"
#include "stats/statsfile.h"
#include "support/records.h"

namespace {

namespace fs = std::filesystem;

struct Expected {
  int result = 0;
  Layout layout = Layout::Steam;
  std::vector<Record> records;
};

fs::path g_dir;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Reference reading of the file format (docs/file-format.md), kept apart from the loader on
// purpose: it shares nothing with src/stats but the Layout names.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  std::u16string Line() {
    std::u16string text;
    while (pos_ < size_) {
      const uint8_t b = data_[pos_++];
      if (b == 0x0A || b == 0x00) break;
      if (b != 0x0D) text.push_back(static_cast<char16_t>(b));
    }
    return text;
  }
  size_t Left() const { return size_ - pos_; }
  uint64_t Uint(int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t{data_[pos_++]} << (8 * i);
    return v;
  }
  int32_t Int() { return static_cast<int32_t>(static_cast<uint32_t>(Uint(4))); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The header line's text, from test support's bytes less the CR LF.
std::u16string HeaderText(Layout layout) {
  const Bytes bytes = HeaderBytes(layout);
  std::u16string text;
  for (size_t i = 0; i + 2 < bytes.size(); ++i)
    text.push_back(static_cast<unsigned char>(bytes[i]));
  return text;
}

Expected Parse(const uint8_t* data, size_t size) {
  Expected e;
  Reader in(data, size);
  const std::u16string header = in.Line();
  if (header == HeaderText(Layout::Steam)) {
    e.layout = Layout::Steam;
  } else if (header == HeaderText(Layout::Alpha)) {
    e.layout = Layout::Alpha;
  } else {
    return e;
  }
  e.result = 1;
  const size_t block = e.layout == Layout::Steam ? 33 : 20;
  while (in.Left() > 0) {
    Record r;
    r.name = in.Line();
    if (in.Left() < block) break;
    if (e.layout == Layout::Steam) {
      r.usertype = static_cast<int32_t>(in.Uint(1));
      r.kvrn = static_cast<int64_t>(in.Uint(8));
      r.score = in.Int();
      r.kills = in.Int();
      r.deaths = in.Int();
      r.assists = in.Int();
      r.mvps = in.Int();
      r.time = in.Int();
    } else {
      r.kvrn = in.Int();
      r.score = in.Int();
      r.kills = in.Int();
      r.deaths = in.Int();
      r.time = in.Int();
    }
    e.records.push_back(std::move(r));
  }
  return e;
}

bool Same(const TStat& s, const Record& r) {
  return s.name == r.name && s.usertype == r.usertype && s.kvrn == r.kvrn && s.score == r.score &&
         s.kills == r.kills && s.deaths == r.deaths && s.assists == r.assists && s.mvps == r.mvps &&
         s.time == r.time;
}

// The list holds the first `count` of these records, all of them by default.
void CheckList(const std::vector<Record>& records, size_t count = SIZE_MAX) {
  if (count == SIZE_MAX) count = records.size();
  Check(TStat::list != nullptr);
  Check(TStat::list->size() == count && count <= records.size());
  size_t i = 0;
  for (const TStat* s : *TStat::list) {
    Check(s != nullptr && i < count);
    Check(Same(*s, records[i++]));
  }
  Check(i == count);
}

void WriteFile(const char* path, const void* data, size_t size) {
  FILE* f = std::fopen(path, "wb");
  Check(f != nullptr);
  Check(size == 0 || std::fwrite(data, 1, size, f) == size);
  Check(std::fclose(f) == 0);
}

std::string ReadFile(const char* path) {
  std::string bytes;
  FILE* f = std::fopen(path, "rb");
  Check(f != nullptr);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

void RemoveDir() {
  std::error_code ec;
  fs::remove_all(g_dir, ec);
}

// libFuzzer reads its corpus and artifact paths after this hook; make the relative ones
// absolute so that they survive the change of directory.
void AbsolutePaths(int* argc, char*** argv) {
  static std::vector<std::string> args;
  static std::vector<char*> ptrs;
  bool has_prefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string a = (*argv)[i];
    if (a.rfind("-artifact_prefix=", 0) == 0) has_prefix = true;
    if (i > 0 && !a.empty() && a[0] != '-') a = fs::absolute(a).string();
    args.push_back(std::move(a));
  }
  if (!has_prefix) args.push_back("-artifact_prefix=" + fs::current_path().string() + "/");
  for (std::string& a : args) ptrs.push_back(a.data());
  ptrs.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = ptrs.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  AbsolutePaths(argc, argv);
  // tmpfs when there is one: every run writes and syncs the file twice. run.sh names a
  // folder of its own, which it removes even after a crash.
  std::string base = "/dev/shm";
  if (const char* own = std::getenv("LOAD_FUZZ_TMP"); own && *own) {
    base = own;
  } else if (!fs::is_directory(base)) {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp && *tmp ? tmp : "/tmp";
  }
  std::string dir = base + "/load_fuzz.XXXXXX";
  Check(mkdtemp(dir.data()) != nullptr);
  g_dir = dir;
  fs::create_directories(g_dir / "sys/stats");
  Check(chdir(dir.c_str()) == 0);
  std::atexit(RemoveDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteFile(kStatsPath, data, size);
  const Expected want = Parse(data, size);

  // A previous list the load must leave alone when it fails.
  auto before = std::make_unique<TList>();
  TStat& kept = before->AddLast();
  kept.name = u"keep";
  kept.kvrn = -7;
  const TList* before_list = before.get();
  const TStat* before_rec = &kept;
  TStat::list = std::move(before);
  TStat::saved = false;
  const Layout start = size % 2 ? Layout::Steam : Layout::Alpha;
  Layout layout = start;

  const int result = ReadStatsFile(layout);
  Check(result == want.result);
  if (result == 0) {
    Check(TStat::list.get() == before_list && TStat::list->size() == 1);
    Check(*TStat::list->begin() == before_rec);
    Check(before_rec->name == u"keep" && before_rec->kvrn == -7);
    Check(!TStat::saved);
    Check(layout == start);
    return 0;
  }
  Check(layout == want.layout);
  Check(TStat::saved);
  CheckList(want.records);

  TStat::saved = false;
  Check(WriteStatsFile(layout) == SaveResult::Saved);
  Check(TStat::saved);
  Check(ReadFile(kStatsPath) == FileBytes(want.records, layout));

  layout = layout == Layout::Steam ? Layout::Alpha : Layout::Steam;
  Check(ReadStatsFile(layout) == 1);
  Check(layout == want.layout);
  CheckList(want.records);

  // The file shrinks while it is read, or one read of it fails: the load fails and keeps
  // the list in use, or it never needed the bytes it lost and gives every record. The first
  // read always comes; a later one only when the file is longer than the reader's buffer.
  const auto faulty = [&](bool mustFail) {
    const TList* full = TStat::list.get();
    TStat::saved = false;
    layout = start;
    const int again = ReadStatsFile(layout);
    streamFaults = {};
    if (again == 0) {
      Check(TStat::list.get() == full && !TStat::saved && layout == start);
    } else {
      Check(!mustFail && again == 1 && TStat::saved && layout == want.layout);
    }
    CheckList(want.records);
  };
  streamFaults.readCutAt = static_cast<int64_t>((data[size / 2] * 257u + size) % size);
  faulty(false);
  streamFaults.failRead = 1;
  faulty(true);
  streamFaults.failRead = 2 + data[size / 3] % 4;
  faulty(false);
  return 0;
}
