// Loading and saving a statistics file of a million records in each layout, each beside the
// plain file operation on the same bytes: a read into memory, and a safe write of the same
// bytes (temporary file, flush, rename). After the table it prints the ratios of this run and
// the heap bytes that a loaded record holds.
#include <benchmark/benchmark.h>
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
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "stats/stat.h"
#include "stats/statsfile.h"

namespace {

constexpr int kRecords = 1'000'000;
constexpr char kPlainPath[] = "sys/stats/plain.dat";

struct Case {
  const char* tag;
  Layout layout;
  std::string dir;    // holds sys/stats/userstats.dat
  std::string bytes;  // the file's content
};

void Put(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Player names of 1 to 24 characters: syllables, sometimes a Latin-1 letter, a clan tag or
// a number.
std::string Name(std::mt19937_64& rng) {
  static constexpr std::array<const char*, 20> kParts = {
      "ka",  "ri", "mo",  "xen", "dar", "vo",   "li", "an",  "tor", "el",
      "sha", "zu", "nik", "ro",  "bel", "quin", "ax", "mir", "jo",  "\xe9"};
  std::string name;
  if (rng() % 8 == 0) name += "[GG]";
  const int parts = 1 + static_cast<int>(rng() % 5);
  for (int i = 0; i < parts; ++i) name += kParts[rng() % kParts.size()];
  if (name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  if (rng() % 4 == 0) name += std::to_string(rng() % 1000);
  return name;
}

std::string MakeFile(Layout layout) {
  std::mt19937_64 rng(layout == Layout::Steam ? 17 : 20);
  std::string out = layout == Layout::Steam ? "userstats steam\r\n" : "userstats alpha\r\n";
  for (int i = 0; i < kRecords; ++i) {
    out += Name(rng);
    out += "\r\n";
    if (layout == Layout::Steam) {
      Put(out, rng() % 4, 1);
      Put(out, 10'000'000'000'000'000 + rng() % 90'000'000'000'000'000, 8);  // 17 digits
      Put(out, rng() % 100'000, 4);
      Put(out, rng() % 5'000, 4);
      Put(out, rng() % 5'000, 4);
      Put(out, rng() % 2'000, 4);
      Put(out, rng() % 500, 4);
      Put(out, rng() % 10'000'000, 4);
    } else {
      Put(out, 1 + rng() % 2'000'000'000, 4);
      Put(out, rng() % 100'000, 4);
      Put(out, rng() % 5'000, 4);
      Put(out, rng() % 5'000, 4);
      Put(out, rng() % 10'000'000, 4);
    }
  }
  return out;
}

void Enter(const Case& c) {
  if (chdir(c.dir.c_str()) != 0) std::perror("chdir");
}

// Times fn in a child process, which starts from this process's untouched heap as a load in
// a freshly started editor does: what earlier iterations freed cannot make a later one look
// faster or slower. Seconds, or a negative value when fn failed.
template <class Prepare, class Fn>
double TimeInChild(Prepare prepare, Fn fn) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    prepare();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = fn();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const double seconds = ok ? took.count() : -1;
    _exit(write(fds[1], &seconds, sizeof seconds) == sizeof seconds ? 0 : 1);  // no teardown
  }
  close(fds[1]);
  double seconds = -1;
  if (pid < 0 || read(fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return seconds;
}

template <class Fn, class Prepare = void (*)()>
void Timed(
    benchmark::State& state, const Case& c, Fn fn, Prepare prepare = [] {}) {
  Enter(c);
  for (auto _ : state) {
    const double seconds = TimeInChild(prepare, fn);
    if (seconds < 0) {
      state.SkipWithError("failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c.bytes.size()));
}

void Load(benchmark::State& state, const Case& c) {
  Timed(state, c, [&] {
    Layout layout = c.layout;
    return ReadStatsFile(layout) == 1 && TStat::list->size() == kRecords;
  });
}

void Read(benchmark::State& state, const Case& c) {
  Timed(state, c, [] {
    std::ifstream in(kStatsPath, std::ios::binary | std::ios::ate);
    std::string buffer(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    benchmark::DoNotOptimize(buffer.data());
    return static_cast<bool>(in);
  });
}

// The floor for any loader of these records: the same list built straight from the bytes,
// already in memory.
void Parse(benchmark::State& state, const Case& c) {
  auto parse = [&] {
    const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
    const size_t size = c.bytes.size(), block = c.layout == Layout::Steam ? 33 : 20;
    size_t pos = 17;
    auto get = [&](int bytes) {
      uint64_t v = 0;
      for (int i = 0; i < bytes; ++i) v |= uint64_t{data[pos++]} << (8 * i);
      return v;
    };
    auto i32 = [&] { return static_cast<int32_t>(static_cast<uint32_t>(get(4))); };
    auto list = std::make_unique<TList>();
    while (pos < size) {
      auto stat = std::make_unique<TStat>();
      size_t stop = pos;
      while (stop < size && data[stop] != 0x0A && data[stop] != 0x00) ++stop;
      stat->name.reserve(stop - pos);
      for (; pos < stop; ++pos) {
        if (data[pos] != 0x0D) stat->name.push_back(static_cast<char16_t>(data[pos]));
      }
      ++pos;
      if (size - pos < block) break;
      if (c.layout == Layout::Steam) {
        stat->usertype = static_cast<int32_t>(get(1));
        stat->kvrn = static_cast<int64_t>(get(8));
        stat->score = i32();
        stat->kills = i32();
        stat->deaths = i32();
        stat->assists = i32();
        stat->mvps = i32();
      } else {
        stat->kvrn = i32();
        stat->score = i32();
        stat->kills = i32();
        stat->deaths = i32();
      }
      stat->time = i32();
      list->push_back(std::move(stat));
    }
    benchmark::DoNotOptimize(list.get());
    return list->size() == kRecords;
  };
  // A child reaches its parent's pages through page faults; take those before the clock.
  auto touch = [&] {
    unsigned sum = 0;
    for (size_t i = 0; i < c.bytes.size(); i += 4096) sum += static_cast<unsigned char>(c.bytes[i]);
    benchmark::DoNotOptimize(sum);
  };
  Timed(state, c, parse, touch);
}

void Save(benchmark::State& state, const Case& c) {
  Enter(c);
  Layout layout = c.layout;
  if (ReadStatsFile(layout) != 1) {
    state.SkipWithError("load failed");
    return;
  }
  for (auto _ : state) {
    if (WriteStatsFile(c.layout) != SaveResult::Saved) {
      state.SkipWithError("save failed");
      break;
    }
  }
  TStat::list.reset();
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c.bytes.size()));
}

void Write(benchmark::State& state, const Case& c) {
  Enter(c);
  const auto size = static_cast<qint64>(c.bytes.size());
  for (auto _ : state) {
    QSaveFile file(kPlainPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(c.bytes.data(), size) != size ||
        !file.commit()) {
      state.SkipWithError("write failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * size);
}

// Keeps the time per iteration of every benchmark of this run.
class Reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;

  Reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const double per = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto [it, fresh] = seconds.try_emplace(run.run_name.function_name, per);
      if (!fresh) it->second = std::min(it->second, per);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Heap held by the loaded list, per record; a first load warms up whatever the stream
// layer keeps for good.
double BytesPerRecord(const Case& c) {
  Enter(c);
  Layout layout = c.layout;
  ReadStatsFile(layout);
  TStat::list.reset();
  const size_t before = HeapInUse();
  if (ReadStatsFile(layout) != 1) return -1;
  const size_t after = HeapInUse();
  const size_t count = TStat::list->size();
  return (static_cast<double>(after) - static_cast<double>(before)) / static_cast<double>(count);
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
  using Fn = void (*)(benchmark::State&, const Case&);
  const std::pair<std::string, Fn> kinds[] = {
      {"load/", Load}, {"read/", Read}, {"parse/", Parse}, {"save/", Save}, {"write/", Write}};
  for (const auto& [name, fn] : kinds) {
    for (const Case& c : cases) {
      auto* b = benchmark::RegisterBenchmark((name + c.tag).c_str(), fn, std::cref(c));
      b->Unit(benchmark::kMillisecond);
      if (fn == Save || fn == Write) {
        b->UseRealTime()->MinTime(1);
      } else {
        b->UseManualTime()->MinTime(2);  // a handful of loads, not one
      }
    }
  }

  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  double load_vs_read = 0, save_vs_write = 0, bytes_per_record = 0;
  for (const Case& c : cases) {
    const std::string tag = c.tag;
    auto ratio = [&](const char* a, const char* b) {
      auto x = reporter.seconds.find(a + tag), y = reporter.seconds.find(b + tag);
      return x == reporter.seconds.end() || y == reporter.seconds.end() ? 0.0
                                                                        : x->second / y->second;
    };
    const double lr = ratio("load/", "read/"), sw = ratio("save/", "write/");
    const double bpr = BytesPerRecord(c);
    std::printf(
        "%s: load_vs_read %.2f load_vs_parse %.2f save_vs_write %.2f bytes_per_record %.1f\n",
        c.tag, lr, ratio("load/", "parse/"), sw, bpr);
    load_vs_read = std::max(load_vs_read, lr);
    save_vs_write = std::max(save_vs_write, sw);
    bytes_per_record = std::max(bytes_per_record, bpr);
  }
  std::printf("load_vs_read %.2f\nsave_vs_write %.2f\nbytes_per_record %.1f\n", load_vs_read,
              save_vs_write, bytes_per_record);
  TStat::list.reset();
  benchmark::Shutdown();
  return 0;
}
