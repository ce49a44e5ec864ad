#pragma once
// Tables of cases as parameterised tests: every case type has a `label`, which names the test
// and is what a failure prints.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace cases {

// A test name from a label: ASCII letters and digits kept, each run of anything else one '_'.
inline std::string Name(std::string_view label) {
  std::string name;
  bool gap = false;
  for (char c : label) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!keep) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += c;
  }
  return name.empty() ? "_" : name;
}

struct ByLabel {
  template <class P>
  std::string operator()(const testing::TestParamInfo<P>& info) const {
    return Name(info.param.label);
  }
};

// Found by argument lookup once a test file says `using cases::PrintTo;` beside its case types.
template <class C>
requires requires(const C& c) {
  std::string_view(c.label);
}
void PrintTo(const C& c, std::ostream* os) {
  *os << c.label;
}

}  // namespace cases
