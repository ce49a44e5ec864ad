// The entry selector at 100,000 and 1,000,000 items with tooltips: filling the combo box
// gadget and opening its drop-down, each beside the same work done the default Qt way.
// After the table it prints the gadget-to-default time ratios and the gadget's memory per
// item, all measured in this run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QWidget>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "platform/gui_testing.h"

namespace {

constexpr int kBig = 1000000;

struct Names {
  std::vector<std::u16string> text, tip;
};

// Player names and "#" account-id tooltips as the editor fills them in.
const Names& Items() {
  static const Names names = [] {
    Names n;
    n.text.reserve(kBig);
    n.tip.reserve(kBig);
    for (int i = 0; i < kBig; ++i) {
      n.text.push_back(u"Player " + DecimalText(i));
      n.tip.push_back(u"#" + DecimalText(76561198000000000LL + i));
    }
    return n;
  }();
  return names;
}

QString Q(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

long ResidentBytes() {
  QFile statm("/proc/self/statm");
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

TGadget* g_window = nullptr;
TGadget* g_combo = nullptr;
QWidget* g_plainWindow = nullptr;
QComboBox* g_plain = nullptr;

void FillGadget(int n) {
  const Names& names = Items();
  for (int i = 0; i < n; ++i) AddGadgetItem(g_combo, names.text[i], 0, -1, names.tip[i], nullptr);
}

void FillDefault(int n) {
  const Names& names = Items();
  for (int i = 0; i < n; ++i) {
    g_plain->addItem(Q(names.text[i]));
    g_plain->setItemData(i, Q(names.tip[i]), Qt::ToolTipRole);
  }
}

void OpenAndClose(QComboBox* box) {
  box->showPopup();
  QCoreApplication::processEvents();
  box->hidePopup();
  QCoreApplication::processEvents();
}

void BM_FillGadget(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    ClearGadgetItems(g_combo);
    QCoreApplication::processEvents();
    state.ResumeTiming();
    FillGadget(n);
    QCoreApplication::processEvents();  // the views take the items in
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_FillDefault(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    g_plain->clear();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    FillDefault(n);
    QCoreApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_PopupGadget(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ClearGadgetItems(g_combo);
  FillGadget(n);
  auto* box = static_cast<QComboBox*>(GadgetWidget(g_combo));
  OpenAndClose(box);  // the first opening lays the list out once
  for (auto _ : state) OpenAndClose(box);
}

// The first opening after a refill, which lays the rows out once; for the table only.
void BM_FirstPopupGadget(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto* box = static_cast<QComboBox*>(GadgetWidget(g_combo));
  for (auto _ : state) {
    state.PauseTiming();
    ClearGadgetItems(g_combo);
    FillGadget(n);
    QCoreApplication::processEvents();
    state.ResumeTiming();
    OpenAndClose(box);
  }
}

void BM_PopupDefault(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  g_plain->clear();
  FillDefault(n);
  OpenAndClose(g_plain);
  for (auto _ : state) OpenAndClose(g_plain);
}

BENCHMARK(BM_FillGadget)->Arg(100000)->Arg(kBig)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillDefault)->Arg(100000)->Arg(kBig)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PopupGadget)->Arg(100000)->Arg(kBig)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPopupGadget)->Arg(kBig)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PopupDefault)->Arg(100000)->Arg(kBig)->Iterations(2)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration beside the usual console table.
class Recorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // Runs are named "BM_x/<items>/iterations:<n>"; look them up by the leading part.
  double Time(const std::string& prefix) const {
    for (const auto& [name, time] : times) {
      if (name.rfind(prefix + "/", 0) == 0) return time;
    }
    return -1;
  }
  double Ratio(const std::string& mine, const std::string& theirs) const {
    const double a = Time(mine);
    const double b = Time(theirs);
    return a < 0 || b <= 0 ? -1 : a / b;
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  InitGui(argc, argv);
  Items();

  g_window =
      CreateGadget(GadgetClass::Window, u"Bench", 10, 10, 235, 630, nullptr, WINDOW_TITLEBAR);
  g_combo = CreateGadget(GadgetClass::ComboBox, u"", 10, 110, 205, 25, g_window, 0);
  g_plainWindow = new QWidget;
  g_plainWindow->setGeometry(300, 10, 235, 630);
  g_plain = new QComboBox(g_plainWindow);
  g_plain->setGeometry(10, 110, 205, 25);
  g_plainWindow->show();
  QCoreApplication::processEvents();

  // Memory first, while the heap holds nothing freed by earlier runs.
  const long before = ResidentBytes();
  FillGadget(kBig);
  QCoreApplication::processEvents();
  const double bytesPerItem = static_cast<double>(ResidentBytes() - before) / kBig;
  ClearGadgetItems(g_combo);
  const long plainBefore = ResidentBytes();
  FillDefault(kBig);
  QCoreApplication::processEvents();
  const double plainBytesPerItem = static_cast<double>(ResidentBytes() - plainBefore) / kBig;
  g_plain->clear();
  QCoreApplication::processEvents();
  std::printf("default combo box: %.0f bytes per item\n", plainBytesPerItem);

  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();

  std::printf("fill_vs_default %.3f\n",
              recorder.Ratio("BM_FillGadget/1000000", "BM_FillDefault/1000000"));
  std::printf("popup_vs_default %.4f\n",
              recorder.Ratio("BM_PopupGadget/1000000", "BM_PopupDefault/1000000"));
  std::printf("bytes_per_item %.0f\n", bytesPerItem);
  return 0;
}
