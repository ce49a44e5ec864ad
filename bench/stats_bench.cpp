// Loading and saving a statistics file of a million records in each layout, each paired with
// the plain file operation on the same bytes: a read() into a new buffer, and a safe write of
// the same bytes with the save's syncs (temporary file, flush, fdatasync, rename, folder
// fsync). Every iteration times A and then B, so A, B, A, B in one run, and a ratio per pair;
// drift of the machine between iterations moves both sides of a pair alike. Loads and reads
// each run in a freshly started process of this program, so neither side inherits a heap;
// saves and writes each in a fresh child of the process that holds the loaded list. The load
// of names ended by NUL is paired the same way with the load of the same file with LF ends.
// After the table it prints the median ratios, the heap bytes that a loaded record holds, and
// the peak heap of loading a file that is one long name, per byte of that file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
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
constexpr int kLoadPairs = 7;                   // each a load and a read, in fresh processes
constexpr int kSavePairs = 9;                   // each a save and a write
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

// The parent's side of a child that writes one double into the pipe fds: that value, or -1
// when the child could not be started or wrote nothing.
double Collect(int fds[2], pid_t pid) {
  close(fds[1]);
  double value = -1;
  if (pid < 0 || read(fds[0], &value, sizeof value) != sizeof value) value = -1;
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return value;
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
  return Collect(fds, pid);
}

// Seconds that fn takes, or a negative value when it failed.
template <class Fn>
double Seconds(Fn fn) {
  const auto start = std::chrono::steady_clock::now();
  const bool ok = fn();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return ok ? took.count() : -1;
}

// Seconds that fn takes in a fresh child of this process, or a negative value.
template <class Fn>
double TimeInChild(Fn fn) {
  return InChild([] {}, [&] { return Seconds(fn); });
}

// What a fresh process measures, in the folder it was started in: a load, or a plain read()
// of the same file into a new buffer.
bool LoadFile(Layout layout) {
  Layout loaded = layout == Layout::Steam ? Layout::Alpha : Layout::Steam;
  return ReadStatsFile(loaded) == 1 && loaded == layout && TStat::list->size() == kRecords;
}

bool ReadFile() {
  const int fd = open(kStatsPath, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return false;
  const auto size = static_cast<size_t>(st.st_size);
  auto buffer = std::make_unique_for_overwrite<char[]>(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, buffer.get() + done, size - done);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  close(fd);
  benchmark::DoNotOptimize(buffer.get());
  return done == size;
}

constexpr char kChildFlag[] = "--timed-child";

// Starts this program afresh in dir to time one load or read there: seconds, or -1.
double TimeFresh(const char* what, const std::string& dir, Layout layout) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const std::string fd = std::to_string(fds[1]);
  const char* steam = layout == Layout::Steam ? "steam" : "alpha";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const char* args[] = {"stats_bench", kChildFlag, what, dir.c_str(), steam, fd.c_str(), nullptr};
    execv("/proc/self/exe", const_cast<char* const*>(args));
    _exit(127);
  }
  return Collect(fds, pid);
}

// The fresh process: times what it was started for and hands the seconds back.
int TimedChild(char** argv) {
  const std::string what = argv[2];
  const Layout layout = std::string(argv[4]) == "steam" ? Layout::Steam : Layout::Alpha;
  const int fd = std::atoi(argv[5]);
  Enter(argv[3]);
  const double value =
      what == "load" ? Seconds([&] { return LoadFile(layout); }) : Seconds(ReadFile);
  return write(fd, &value, sizeof value) == sizeof value ? 0 : 1;
}

// Per iteration a load and a read, each in a fresh process.
void LoadPairs(benchmark::State& state, const Case& c) {
  double load = 0, read = 0;
  for (auto _ : state) {
    const double l = TimeFresh("load", c.dir, c.layout);
    const double r = TimeFresh("read", c.dir, c.layout);
    if (l < 0 || r < 0) {
      state.SkipWithError("failed");
      break;
    }
    state.SetIterationTime(l);
    g_ratios[std::string("load_vs_read/") + c.tag].push_back(l / r);
    load += l;
    read += r;
  }
  const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["load_ms"] = 1000 * load / n;
  state.counters["read_ms"] = 1000 * read / n;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c.bytes.size()));
}

// Per iteration a load of names ended by NUL and one of the same file with LF ends.
void NulPairs(benchmark::State& state, const std::string& nulDir, const std::string& lfDir) {
  double nul = 0, lf = 0;
  for (auto _ : state) {
    const double a = TimeFresh("load", nulDir, Layout::Steam);
    const double b = TimeFresh("load", lfDir, Layout::Steam);
    if (a < 0 || b < 0) {
      state.SkipWithError("failed");
      break;
    }
    state.SetIterationTime(a);
    g_ratios["nul_vs_lf_load"].push_back(a / b);
    nul += a;
    lf += b;
  }
  const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["nul_ms"] = 1000 * nul / n;
  state.counters["lf_ms"] = 1000 * lf / n;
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
  if (argc == 6 && std::strcmp(argv[1], kChildFlag) == 0) return TimedChild(argv);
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
  // A million empty names, ended by NUL and by LF, each before a block of zeros: a file
  // with no LF at all, and the same file with LF ends.
  const std::string nulDir = root.filePath("nul").toStdString();
  const std::string lfDir = root.filePath("lf").toStdString();
  for (const auto& [dir, end] : {std::pair{nulDir, '\0'}, std::pair{lfDir, '\n'}}) {
    if (!QDir().mkpath(QString::fromStdString(dir + "/sys/stats"))) return 1;
    std::string record(1 + static_cast<size_t>(kSteamBlockSize), '\0');
    record[0] = end;
    std::ofstream out(dir + "/" + kStatsPath, std::ios::binary);
    out << HeaderBytes(Layout::Steam);
    for (int i = 0; i < kRecords; ++i) out << record;
  }

  for (const Case& c : cases) {
    benchmark::RegisterBenchmark((std::string("load_vs_read/") + c.tag).c_str(), LoadPairs,
                                 std::cref(c))
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(kLoadPairs);
  }
  benchmark::RegisterBenchmark("nul_vs_lf_load", NulPairs, nulDir, lfDir)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(kLoadPairs);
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
    const double sw = Median(g_ratios["save_vs_write/" + tag]);
    const double bpr = BytesPerRecord(c);
    // Per layout under keys of their own; the plain keys below are the worse layout's.
    std::printf("load_vs_read/%s %.2f\nsave_vs_write/%s %.2f\nbytes_per_record/%s %.1f\n", c.tag,
                lr, c.tag, sw, c.tag, bpr);
    load_vs_read = std::max(load_vs_read, lr);
    save_vs_write = std::max(save_vs_write, sw);
    bytes_per_record = std::max(bytes_per_record, bpr);
  }
  std::printf("load_vs_read %.2f\nsave_vs_write %.2f\nbytes_per_record %.1f\n", load_vs_read,
              save_vs_write, bytes_per_record);
  std::printf("nul_vs_lf_load %.2f\n", Median(g_ratios["nul_vs_lf_load"]));
  std::printf("name_peak_per_byte %.2f\n", namePeak);
  TStat::list.reset();
  benchmark::Shutdown();
  return 0;
}
