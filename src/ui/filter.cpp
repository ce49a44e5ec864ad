/*
 * Key filter for the digit-only text fields, answering each event on its own.
 */
#include "ui/filter.h"

#include <string_view>

int NumericFilter(const TEvent& event, void* /*context*/) {
  if (event.id != EVENT_KEYCHAR) return 0;
  if (event.data == 8) return 1;  // backspace
  constexpr std::u16string_view digits = u"0123456789";
  const auto ch = static_cast<char16_t>(event.data & 0xFFFF);
  const size_t at = digits.find(ch);
  // Plus one, so '0' gives 1 and not the 0 that refuses it.
  return at == std::u16string_view::npos ? 0 : static_cast<int>(at) + 1;
}
