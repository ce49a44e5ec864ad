#pragma once
// The benchmarks print the median of their per-pair ratios: one slow pair (the machine is
// shared) moves it less than it would move a mean. -1 when there is no pair.
#include <algorithm>
#include <vector>

inline double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t mid = v.size() / 2;
  return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}
