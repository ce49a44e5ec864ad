// The entry selector at 100,000 and 1,000,000 items with tooltips: filling the combo box
// gadget and opening its drop-down, each paired with the same work done the default Qt way
// (A, B, A, B in one run). After the table it prints the median of the per-pair ratios of
// gadget to default time, and the gadget's memory per item.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "median.h"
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

// As Load Stats fills it: a refill made at its exact length, then put in place.
void FillGadget(int n) {
  const Names& names = Items();
  size_t chars = 0;
  for (int i = 0; i < n; ++i) chars += names.text[i].size() + names.tip[i].size();
  BeginGadgetRefill(g_combo, n, chars);
  for (int i = 0; i < n; ++i) AddRefillItem(g_combo, names.text[i], names.tip[i]);
  EndGadgetRefill(g_combo);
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

template <class Work>
double Seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Per-pair ratios of gadget to default time, by "what/items".
std::map<std::string, std::vector<double>>& Ratios() {
  static std::map<std::string, std::vector<double>> ratios;
  return ratios;
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// Each pair: empty both boxes, fill the gadget (timed), then the default box (timed).
void BM_Fill(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> gadget, plain, ratio;
  for (auto _ : state) {
    ClearGadgetItems(g_combo);
    g_plain->clear();
    QCoreApplication::processEvents();
    const double a = Seconds([n] {
      FillGadget(n);
      QCoreApplication::processEvents();  // the views take the items in
    });
    const double b = Seconds([n] {
      FillDefault(n);
      QCoreApplication::processEvents();
    });
    state.SetIterationTime(a);
    gadget.push_back(a);
    plain.push_back(b);
    ratio.push_back(a / b);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["default_ms"] = Mean(plain) * 1e3;
  Ratios()["fill/" + std::to_string(n)] = ratio;
}

// Each pair: refill the gadget and open its drop-down twice (the first opening lays the
// rows out once, the later one shows what every further opening costs), then the same
// with the default box. The table's time is the gadget's later opening.
void BM_Popup(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto* box = static_cast<QComboBox*>(GadgetWidget(g_combo));
  std::vector<double> first, later, plainFirst, plainLater, firstRatio, laterRatio;
  for (auto _ : state) {
    ClearGadgetItems(g_combo);
    FillGadget(n);
    QCoreApplication::processEvents();
    const double a1 = Seconds([box] { OpenAndClose(box); });
    const double a2 = Seconds([box] { OpenAndClose(box); });
    g_plain->clear();
    FillDefault(n);
    QCoreApplication::processEvents();
    const double b1 = Seconds([] { OpenAndClose(g_plain); });
    const double b2 = Seconds([] { OpenAndClose(g_plain); });
    state.SetIterationTime(a2);
    first.push_back(a1);
    later.push_back(a2);
    plainFirst.push_back(b1);
    plainLater.push_back(b2);
    firstRatio.push_back(a1 / b1);
    laterRatio.push_back(a2 / b2);
  }
  state.counters["first_ms"] = Mean(first) * 1e3;
  state.counters["default_first_ms"] = Mean(plainFirst) * 1e3;
  state.counters["default_later_ms"] = Mean(plainLater) * 1e3;
  Ratios()["popup_first/" + std::to_string(n)] = firstRatio;
  Ratios()["popup/" + std::to_string(n)] = laterRatio;
}

BENCHMARK(BM_Fill)->Arg(100000)->Arg(kBig)->Iterations(3)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_Popup)->Arg(100000)->Arg(kBig)->Iterations(3)->UseManualTime()->Unit(
    benchmark::kMillisecond);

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

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const std::string big = std::to_string(kBig);
  std::printf("fill_vs_default %.3f\n", Median(Ratios()["fill/" + big]));
  std::printf("popup_vs_default %.4f\n", Median(Ratios()["popup/" + big]));
  std::printf("popup_first_vs_default %.4f\n", Median(Ratios()["popup_first/" + big]));
  std::printf("bytes_per_item %.0f\n", bytesPerItem);
  return 0;
}
