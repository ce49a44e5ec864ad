// "Load Stats" end to end (read, selector refilled) beside reading the file alone, on one
// file of 100,000 players, on the offscreen platform.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/gui.h"
#include "stats/stat.h"
#include "stats/statsfile.h"
#include "ui/actions.h"
#include "ui/windows.h"

namespace {

constexpr int kRecords = 100000;

void PutLE(std::string& out, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool WriteStatsFile100k() {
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

void BM_ReadStatsFile(benchmark::State& state) {
  for (auto _ : state) {
    Layout layout = Layout::Steam;
    benchmark::DoNotOptimize(ReadStatsFile(layout));
  }
  if (!TStat::list || TStat::list->size() != kRecords) state.SkipWithError("file not read");
}

void BM_LoadStats(benchmark::State& state) {
  for (auto _ : state) LoadStats();
  if (CountGadgetItems(entrySelector) != kRecords) state.SkipWithError("selector not filled");
}

BENCHMARK(BM_ReadStatsFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_LoadStats)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// Keeps the fastest repetition of each benchmark for the ratio printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
  std::map<std::string, double> best;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      const double t = run.GetAdjustedRealTime();
      best[name] = best.count(name) ? std::min(best[name], t) : t;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitGui(argc, argv);
  benchmark::Initialize(&argc, argv);

  QTemporaryDir dir;
  if (!dir.isValid() || !QDir::setCurrent(dir.path()) || !QDir().mkpath("sys/stats") ||
      !WriteStatsFile100k()) {
    std::fprintf(stderr, "cannot make the statistics file\n");
    return 1;
  }
  TStat::list = nullptr;
  TStat::saved = true;
  SetAppTitle(kAppTitle);
  BuildWindows();

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.best.count("BM_LoadStats") && reporter.best.count("BM_ReadStatsFile")) {
    std::printf("loadstats_vs_read %.2f\n",
                reporter.best["BM_LoadStats"] / reporter.best["BM_ReadStatsFile"]);
  }
  QDir::setCurrent(QDir::tempPath());
  return 0;
}
