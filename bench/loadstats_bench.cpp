// "Load Stats" end to end (the file read, the selector refilled and the event loop let to
// take the new items in) beside a plain read() of the same file, on one file of 1,000,000
// players, on the offscreen platform: on a warm heap (repeated in this process) and as the
// first load of a fresh process (a child forked per measurement, before this process has
// loaded anything; the read gets a fresh child too), with the heap the first load keeps and
// the most it holds meanwhile. Ratios come from pairs, Load Stats then the read, and the
// median is printed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "median.h"
#include "platform/gui.h"
#include "stats/stat.h"
#include "stats/statsfile.h"
#include "ui/actions.h"
#include "ui/windows.h"

// Heap accounting: every allocation of the process (Qt's included) goes through these and on
// to the C library's own allocator. Counting is off until a measurement turns it on.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_heap{0};  // bytes held since counting began; frees of older blocks lower it
std::atomic<long> g_peak{0};

void Took(void* block) {
  if (!block || !g_counting.load(std::memory_order_relaxed)) return;
  const long now = g_heap += static_cast<long>(malloc_usable_size(block));
  long peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

void Gave(void* block) {
  if (block && g_counting.load(std::memory_order_relaxed))
    g_heap -= static_cast<long>(malloc_usable_size(block));
}

}  // namespace

extern "C" {
void* malloc(size_t size) noexcept {
  void* block = __libc_malloc(size);
  Took(block);
  return block;
}
void* calloc(size_t count, size_t size) noexcept {
  void* block = __libc_calloc(count, size);
  Took(block);
  return block;
}
void* realloc(void* block, size_t size) noexcept {
  Gave(block);
  void* moved = __libc_realloc(block, size);
  Took(moved ? moved : (size ? block : nullptr));
  return moved;
}
void free(void* block) noexcept {
  Gave(block);
  __libc_free(block);
}
void* memalign(size_t alignment, size_t size) noexcept {
  void* block = __libc_memalign(alignment, size);
  Took(block);
  return block;
}
void* aligned_alloc(size_t alignment, size_t size) noexcept {
  return memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
  void* block = memalign(alignment, size);
  if (!block) return ENOMEM;
  *out = block;
  return 0;
}
}

namespace {

constexpr int kRecords = 1'000'000;
constexpr int kFreshPairs = 9;

void PutLE(std::string& out, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool WriteBigStatsFile() {
  std::string bytes = "userstats steam\r\n";
  for (int i = 0; i < kRecords; ++i) {
    bytes += "Player " + std::to_string(i) + "\r\n";
    PutLE(bytes, static_cast<uint64_t>(i % 3), 1);
    PutLE(bytes, 40817263500000000ULL + static_cast<uint64_t>(i), 8);
    for (int v = 0; v < 6; ++v) PutLE(bytes, static_cast<uint64_t>(i * 7 + v), 4);
  }
  QFile f(kStatsPath);
  return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                                             static_cast<qint64>(bytes.size());
}

// The baseline: the file's bytes into memory with plain read() calls, nothing made of them.
bool ReadOnce() {
  const int fd = open(kStatsPath, O_RDONLY);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  std::string bytes(ok ? static_cast<size_t>(st.st_size) : 0, '\0');
  size_t got = 0;
  while (ok && got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    ok = n > 0;
    if (ok) got += static_cast<size_t>(n);
  }
  close(fd);
  benchmark::DoNotOptimize(bytes.data());
  return ok;
}

// Load Stats as the operator sees it: the action, then the event loop taking in what it
// queued (the refilled selector laid out and painted).
bool LoadOnce() {
  LoadStats();
  QCoreApplication::processEvents();
  return CountGadgetItems(entrySelector) == kRecords;
}

void BM_PlainRead(benchmark::State& state) {
  for (auto _ : state) {
    if (!ReadOnce()) state.SkipWithError("file not read");
  }
}

void BM_LoadStats(benchmark::State& state) {
  for (auto _ : state) {
    if (!LoadOnce()) state.SkipWithError("selector not filled");
  }
}

// Warm pairs, Load Stats then the plain read, one after the other in this process.
constexpr int kWarmPairs = 5;

void RegisterWarmPairs() {
  for (int i = 0; i < kWarmPairs; ++i) {
    benchmark::RegisterBenchmark("BM_LoadStats", BM_LoadStats)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_PlainRead", BM_PlainRead)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

// Keeps the time of every run, in the order run, for the paired ratios after the table.
class PairReporter : public benchmark::ConsoleReporter {
 public:
  PairReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
  std::vector<std::pair<std::string, double>> runs;
  void ReportRuns(const std::vector<Run>& reported) override {
    ConsoleReporter::ReportRuns(reported);
    for (const Run& run : reported) {
      if (run.run_type != Run::RT_Iteration) continue;
      runs.emplace_back(run.run_name.function_name,
                        run.error_occurred ? -1.0 : run.GetAdjustedRealTime());
    }
  }
};

// One first call in a fresh process.
struct FirstCall {
  bool ok = false;
  double seconds = 0;
  long keptBytes = 0;  // heap held afterwards beyond what was held before
  long peakBytes = 0;  // the most held meanwhile beyond it
};

// Runs the call in a child forked from this process, which has loaded nothing yet, so the
// child's heap holds no blocks freed by an earlier load.
FirstCall InFreshProcess(bool (*call)()) {
  FirstCall result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    FirstCall r;
    g_heap = 0;
    g_peak = 0;
    g_counting = true;
    const auto start = std::chrono::steady_clock::now();
    r.ok = call();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_counting = false;
    r.keptBytes = g_heap;
    r.peakBytes = g_peak;
    const bool written = write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  if (pid > 0) {
    if (read(fds[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) result = {};
    waitpid(pid, nullptr, 0);
  }
  close(fds[0]);
  return result;
}

struct FreshFigures {
  double ratio = -1;
  double bytesPerItem = -1;
  double peakBytesPerItem = -1;
};

// Pairs of first calls, Load Stats then the plain read, each pair giving one ratio.
FreshFigures MeasureFirstCalls() {
  std::vector<double> ratios, kept, peak;
  for (int i = 0; i < kFreshPairs; ++i) {
    const FirstCall load = InFreshProcess(LoadOnce);
    const FirstCall read = InFreshProcess(ReadOnce);
    if (!load.ok || !read.ok || read.seconds <= 0) continue;
    ratios.push_back(load.seconds / read.seconds);
    kept.push_back(static_cast<double>(load.keptBytes) / kRecords);
    peak.push_back(static_cast<double>(load.peakBytes) / kRecords);
  }
  return {Median(ratios), Median(kept), Median(peak)};
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitGui(argc, argv);
  benchmark::Initialize(&argc, argv);

  QTemporaryDir dir;
  if (!dir.isValid() || !QDir::setCurrent(dir.path()) || !QDir().mkpath("sys/stats") ||
      !WriteBigStatsFile()) {
    std::fprintf(stderr, "cannot make the statistics file\n");
    return 1;
  }
  TStat::list = nullptr;
  TStat::saved = true;
  SetAppTitle(kAppTitle);
  BuildWindows();

  // Before anything here loads: the children must start from an untouched heap.
  std::fflush(nullptr);
  const FreshFigures fresh = MeasureFirstCalls();

  RegisterWarmPairs();
  PairReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::vector<double> warm;
  for (size_t i = 0; i + 1 < reporter.runs.size(); i += 2) {
    const auto& [loadName, load] = reporter.runs[i];
    const auto& [readName, read] = reporter.runs[i + 1];
    if (loadName == "BM_LoadStats" && readName == "BM_PlainRead" && load > 0 && read > 0)
      warm.push_back(load / read);
  }
  std::printf("loadstats_vs_read %.2f\n", Median(warm));
  std::printf("loadstats_first_vs_read %.2f\n", fresh.ratio);
  std::printf("loadstats_bytes_per_item %.0f\n", fresh.bytesPerItem);
  std::printf("loadstats_peak_bytes_per_item %.0f\n", fresh.peakBytesPerItem);
  QDir::setCurrent(QDir::tempPath());
  return 0;
}
