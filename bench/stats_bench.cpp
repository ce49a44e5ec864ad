// Loading and saving a statistics file of a million records in each layout, each paired with
// the plain file operation on the same bytes: a read into memory, and a safe write of the same
// bytes with the save's syncs (temporary file, flush, fdatasync, rename, folder fsync). Every
// iteration times A and then B, so A, B, A, B in one run, and a ratio per pair; drift of the
// machine between iterations moves both sides of a pair alike. After the table it prints the
// median ratios, the heap bytes that a loaded record holds, and the peak heap of loading a file
// that is one long name, per byte of that file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "median.h"
#include "stats/stat.h"
#include "stats/statsfile.h"
#include "support/records.h"

namespace {

constexpr int kRecords = 1'000'000;
constexpr int kLoadPairs = 7;  // each a load and a read (and a parse), in fresh children
constexpr int kSavePairs = 9;  // each a save and a write
constexpr size_t kLongName = size_t{64} << 20;  // bytes of the one-name file
constexpr char kPlainPath[] = "sys/stats/plain.dat";
constexpr char kStatsFolder[] = "sys/stats";

struct Case {
  const char* tag;
  Layout layout;
  std::string dir;    // holds sys/stats/userstats.dat
  std::string bytes;  // the file's content
};

// Ratios of this run, one per pair, by name ("load_vs_read/steam", ...).
std::map<std::string, std::vector<double>> g_ratios;

// Player names of 1 to 24 characters: syllables, sometimes a Latin-1 letter, a clan tag or
// a number.
std::u16string Name(std::mt19937_64& rng) {
  static constexpr std::array<const char*, 20> kParts = {
      "ka",  "ri", "mo",  "xen", "dar", "vo",   "li", "an",  "tor", "el",
      "sha", "zu", "nik", "ro",  "bel", "quin", "ax", "mir", "jo",  "\xe9"};
  std::string name;
  if (rng() % 8 == 0) name += "[GG]";
  const int parts = 1 + static_cast<int>(rng() % 5);
  for (int i = 0; i < parts; ++i) name += kParts[rng() % kParts.size()];
  if (name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  if (rng() % 4 == 0) name += std::to_string(rng() % 1000);
  std::u16string text;
  for (unsigned char c : name) text.push_back(c);
  return text;
}

template <class T>
T Draw(std::mt19937_64& rng, uint64_t below, uint64_t from = 0) {
  return static_cast<T>(from + rng() % below);
}

std::string MakeFile(Layout layout) {
  std::mt19937_64 rng(layout == Layout::Steam ? 17 : 20);
  std::string out = HeaderBytes(layout);
  for (int i = 0; i < kRecords; ++i) {
    Record r;
    r.name = Name(rng);
    if (layout == Layout::Steam) {
      r.usertype = Draw<int32_t>(rng, 4);
      r.kvrn = Draw<int64_t>(rng, 90'000'000'000'000'000, 10'000'000'000'000'000);  // 17 digits
      r.score = Draw<int32_t>(rng, 100'000);
      r.kills = Draw<int32_t>(rng, 5'000);
      r.deaths = Draw<int32_t>(rng, 5'000);
      r.assists = Draw<int32_t>(rng, 2'000);
      r.mvps = Draw<int32_t>(rng, 500);
      r.time = Draw<int32_t>(rng, 10'000'000);
    } else {
      r.kvrn = Draw<int64_t>(rng, 2'000'000'000, 1);
      r.score = Draw<int32_t>(rng, 100'000);
      r.kills = Draw<int32_t>(rng, 5'000);
      r.deaths = Draw<int32_t>(rng, 5'000);
      r.time = Draw<int32_t>(rng, 10'000'000);
    }
    out += RecordBytes(r, layout);
  }
  return out;
}

void Enter(const std::string& dir) {
  if (chdir(dir.c_str()) != 0) std::perror("chdir");
}

// Runs fn in a child process, which starts from this process's untouched heap as a load in a
// freshly started editor does: what earlier iterations freed cannot make a later one look
// faster or slower. The child reports what measure() gives (a negative value when fn failed).
template <class Prepare, class Measure>
double InChild(Prepare prepare, Measure measure) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    prepare();
    const double value = measure();
    _exit(write(fds[1], &value, sizeof value) == sizeof value ? 0 : 1);  // no teardown
  }
  close(fds[1]);
  double value = -1;
  if (pid < 0 || read(fds[0], &value, sizeof value) != sizeof value) value = -1;
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return value;
}

// Seconds that fn takes, or a negative value when it failed.
template <class Fn>
double Seconds(Fn fn) {
  const auto start = std::chrono::steady_clock::now();
  const bool ok = fn();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return ok ? took.count() : -1;
}

template <class Fn, class Prepare = void (*)()>
double TimeInChild(
    Fn fn, Prepare prepare = [] {}) {
  return InChild(prepare, [&] { return Seconds(fn); });
}

bool LoadFile(const Case& c) {
  Layout layout = c.layout;
  return ReadStatsFile(layout) == 1 && TStat::list->size() == kRecords;
}

bool ReadFile() {
  std::ifstream in(kStatsPath, std::ios::binary | std::ios::ate);
  std::string buffer(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  benchmark::DoNotOptimize(buffer.data());
  return static_cast<bool>(in);
}

// The floor for any loader of these records: the same list built straight from the bytes,
// already in memory.
bool ParseBytes(const Case& c) {
  const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
  const size_t size = c.bytes.size(), block = static_cast<size_t>(BlockSize(c.layout));
  size_t pos = HeaderBytes(c.layout).size();
  auto get = [&](int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t{data[pos++]} << (8 * i);
    return v;
  };
  auto i32 = [&] { return static_cast<int32_t>(static_cast<uint32_t>(get(4))); };
  auto list = std::make_unique<TList>();
  while (pos < size) {
    size_t stop = pos;
    while (stop < size && data[stop] != 0x0A && data[stop] != 0x00) ++stop;
    std::u16string name;
    name.reserve(stop - pos);
    for (; pos < stop; ++pos) {
      if (data[pos] != 0x0D) name.push_back(static_cast<char16_t>(data[pos]));
    }
    ++pos;
    if (size - pos < block) break;
    TStat& stat = list->AddLast();
    stat.name = std::move(name);
    if (c.layout == Layout::Steam) {
      stat.usertype = static_cast<int32_t>(get(1));
      stat.kvrn = static_cast<int64_t>(get(8));
      stat.score = i32();
      stat.kills = i32();
      stat.deaths = i32();
      stat.assists = i32();
      stat.mvps = i32();
    } else {
      stat.kvrn = i32();
      stat.score = i32();
      stat.kills = i32();
      stat.deaths = i32();
    }
    stat.time = i32();
  }
  benchmark::DoNotOptimize(list.get());
  return list->size() == kRecords;
}

// Per iteration a load, a read and a parse, each in a fresh child.
void LoadPairs(benchmark::State& state, const Case& c) {
  Enter(c.dir);
  // A child reaches its parent's pages through page faults; the parse takes those before
  // its clock.
  auto touch = [&] {
    unsigned sum = 0;
    for (size_t i = 0; i < c.bytes.size(); i += 4096) sum += static_cast<unsigned char>(c.bytes[i]);
    benchmark::DoNotOptimize(sum);
  };
  double load = 0, read = 0, parse = 0;
  for (auto _ : state) {
    const double l = TimeInChild([&] { return LoadFile(c); });
    const double r = TimeInChild(ReadFile);
    const double p = TimeInChild([&] { return ParseBytes(c); }, touch);
    if (l < 0 || r < 0 || p < 0) {
      state.SkipWithError("failed");
      break;
    }
    state.SetIterationTime(l);
    g_ratios[std::string("load_vs_read/") + c.tag].push_back(l / r);
    g_ratios[std::string("load_vs_parse/") + c.tag].push_back(l / p);
    load += l;
    read += r;
    parse += p;
  }
  const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["load_ms"] = 1000 * load / n;
  state.counters["read_ms"] = 1000 * read / n;
  state.counters["parse_ms"] = 1000 * parse / n;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c.bytes.size()));
}

// The floor for any safe save of these bytes, step for step what the save does with them: a
// temporary file beside the target, the bytes in one write, flush, fdatasync, the rename over
// the target, and an fsync of the folder that makes the rename last.
bool SafeWrite(const std::string& bytes) {
  const auto size = static_cast<qint64>(bytes.size());
  QSaveFile file(kPlainPath);
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
      file.write(bytes.data(), size) != size || !file.flush() || fdatasync(file.handle()) != 0 ||
      !file.commit()) {
    return false;
  }
  const int folder = open(kStatsFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  const bool synced = fsync(folder) == 0;
  close(folder);
  return synced;
}

// Per iteration a save of the loaded list and a safe write of the same bytes, each in a fresh
// child of this process, which holds the list.
void SavePairs(benchmark::State& state, const Case& c) {
  Enter(c.dir);
  Layout layout = c.layout;
  if (ReadStatsFile(layout) != 1) {
    state.SkipWithError("load failed");
    return;
  }
  double save = 0, plain = 0;
  for (auto _ : state) {
    const double s = TimeInChild([&] { return WriteStatsFile(c.layout) == SaveResult::Saved; });
    const double w = TimeInChild([&] { return SafeWrite(c.bytes); });
    if (s < 0 || w < 0) {
      state.SkipWithError("save or write failed");
      break;
    }
    state.SetIterationTime(s);
    g_ratios[std::string("save_vs_write/") + c.tag].push_back(s / w);
    save += s;
    plain += w;
  }
  TStat::list.reset();
  const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["save_ms"] = 1000 * save / n;
  state.counters["write_ms"] = 1000 * plain / n;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c.bytes.size()));
}

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Heap held by the loaded list, per record; a first load warms up whatever the stream
// layer keeps for good.
double BytesPerRecord(const Case& c) {
  Enter(c.dir);
  Layout layout = c.layout;
  ReadStatsFile(layout);
  TStat::list.reset();
  const size_t before = HeapInUse();
  if (ReadStatsFile(layout) != 1) return -1;
  const size_t after = HeapInUse();
  const size_t count = TStat::list->size();
  TStat::list.reset();
  return (static_cast<double>(after) - static_cast<double>(before)) / static_cast<double>(count);
}

// A field of /proc/self/status in kB, or -1.
long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line)) {
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
      return std::stol(line.substr(n + 1));
    }
  }
  return -1;
}

// The peak memory of loading a file that is a valid header and then one name of kLongName
// bytes with no line end, per byte of the file. mallinfo2 tells only what is in use now, not
// the peak in between, so the peak is the resident set's high-water mark instead: in a fresh
// child, writing 5 to /proc/self/clear_refs resets VmHWM to the present VmRSS, and VmHWM
// after the load less VmRSS before it is what the load touched at its peak. It runs before
// any load in this process, so that the child finds no freed heap to reuse unseen.
double NamePeakPerByte(const std::string& dir) {
  const std::string folder = dir + "/sys/stats";
  if (!QDir().mkpath(QString::fromStdString(folder))) return -1;
  {
    std::ofstream out(folder + "/userstats.dat", std::ios::binary);
    out << HeaderBytes(Layout::Steam);
    const std::string chunk(1 << 20, 'n');
    for (size_t done = 0; done < kLongName; done += chunk.size()) out << chunk;
    if (!out) return -1;
  }
  const double size = static_cast<double>(HeaderBytes(Layout::Steam).size() + kLongName);
  Enter(dir);
  return InChild([] {},
                 [&]() -> double {
                   const long rss = StatusKb("VmRSS");
                   {
                     std::ofstream clear("/proc/self/clear_refs");
                     clear << "5";
                     if (!clear.flush()) return -1;
                   }
                   Layout layout = Layout::Alpha;
                   if (ReadStatsFile(layout) != 1 || !TStat::list->empty()) return -1;
                   const long peak = StatusKb("VmHWM");
                   if (rss < 0 || peak < 0) return -1;
                   return static_cast<double>(peak - rss) * 1024.0 / size;
                 });
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  QTemporaryDir root;
  if (!root.isValid()) {
    std::fprintf(stderr, "cannot make a temporary folder\n");
    return 1;
  }
  const double namePeak = NamePeakPerByte(root.filePath("name").toStdString());
  QDir(root.filePath("name")).removeRecursively();

  std::vector<Case> cases = {{"steam", Layout::Steam, "", ""}, {"alpha", Layout::Alpha, "", ""}};
  for (Case& c : cases) {
    c.dir = root.filePath(c.tag).toStdString();
    c.bytes = MakeFile(c.layout);
    const std::string folder = c.dir + "/sys/stats";
    if (!QDir().mkpath(QString::fromStdString(folder))) return 1;
    std::ofstream(folder + "/userstats.dat", std::ios::binary) << c.bytes;
    std::ofstream(folder + "/plain.dat", std::ios::binary) << c.bytes;
  }

  // The loads run in children of a process that has loaded nothing yet, so they go first.
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark((std::string("load_vs_read/") + c.tag).c_str(), LoadPairs,
                                 std::cref(c))
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(kLoadPairs);
  }
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark((std::string("save_vs_write/") + c.tag).c_str(), SavePairs,
                                 std::cref(c))
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(kSavePairs);
  }
  benchmark::RunSpecifiedBenchmarks();

  double load_vs_read = 0, save_vs_write = 0, bytes_per_record = 0;
  for (const Case& c : cases) {
    const std::string tag = c.tag;
    const double lr = Median(g_ratios["load_vs_read/" + tag]);
    const double lp = Median(g_ratios["load_vs_parse/" + tag]);
    const double sw = Median(g_ratios["save_vs_write/" + tag]);
    const double bpr = BytesPerRecord(c);
    std::printf(
        "%s: load_vs_read %.2f load_vs_parse %.2f save_vs_write %.2f bytes_per_record %.1f\n",
        c.tag, lr, lp, sw, bpr);
    load_vs_read = std::max(load_vs_read, lr);
    save_vs_write = std::max(save_vs_write, sw);
    bytes_per_record = std::max(bytes_per_record, bpr);
  }
  std::printf("load_vs_read %.2f\nsave_vs_write %.2f\nbytes_per_record %.1f\n", load_vs_read,
              save_vs_write, bytes_per_record);
  std::printf("name_peak_per_byte %.2f\n", namePeak);
  TStat::list.reset();
  benchmark::Shutdown();
  return 0;
}
