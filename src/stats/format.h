#pragma once
// The statistics file's format in one place (docs/file-format.md says it in words): a header
// line naming the layout, then records back to back, each a name line and a value block. The
// reader and the writer both walk the field tables below, so a layout is described once.
#include <cstdint>
#include <string_view>

#include "stats/stat.h"

enum class Layout { Steam, Alpha };  // "userstats steam" (newer), "userstats alpha" (older)

inline constexpr std::u16string_view kSteamHeader = u"userstats steam";
inline constexpr std::u16string_view kAlphaHeader = u"userstats alpha";

constexpr std::u16string_view HeaderLine(Layout layout) {
  return layout == Layout::Steam ? kSteamHeader : kAlphaHeader;
}

// One field of a value block: the record field it holds and its width in the file,
// little-endian. 1 byte: unsigned on reading (0..255), the low 8 bits on writing. 4 bytes:
// signed, widened with its sign on reading, the low 32 bits on writing. 8 bytes: whole.
template <auto Member, int Bytes>
struct Field {
  static_assert(Bytes == 1 || Bytes == 4 || Bytes == 8);
  static constexpr auto member = Member;
  static constexpr int bytes = Bytes;
};

// A value block: its fields in file order. Record fields that a block lacks are 0 on reading
// and not written.
template <class... Fields>
struct Block {
  static constexpr int64_t size = (int64_t{Fields::bytes} + ...);

  // fn(field) for each field in file order, unrolled at compile time.
  template <class Fn>
  static void ForEach(Fn&& fn) {
    (fn(Fields{}), ...);
  }
};

using SteamBlock = Block<Field<&TStat::usertype, 1>, Field<&TStat::kvrn, 8>,
                         Field<&TStat::score, 4>, Field<&TStat::kills, 4>, Field<&TStat::deaths, 4>,
                         Field<&TStat::assists, 4>, Field<&TStat::mvps, 4>, Field<&TStat::time, 4>>;
using AlphaBlock = Block<Field<&TStat::kvrn, 4>, Field<&TStat::score, 4>, Field<&TStat::kills, 4>,
                         Field<&TStat::deaths, 4>, Field<&TStat::time, 4>>;

inline constexpr int64_t kSteamBlockSize = SteamBlock::size;
inline constexpr int64_t kAlphaBlockSize = AlphaBlock::size;

constexpr int64_t BlockSize(Layout layout) {
  return layout == Layout::Steam ? kSteamBlockSize : kAlphaBlockSize;
}

// Calls fn with the value block of the layout, so that a loop over records can be compiled
// for each layout.
template <class Fn>
decltype(auto) WithBlock(Layout layout, Fn&& fn) {
  return layout == Layout::Steam ? fn(SteamBlock{}) : fn(AlphaBlock{});
}

// A text line holds the low 8 bits of each unit. A unit whose low byte would end the line
// on reading (LF, NUL) or be dropped from it (CR) is saved as '?', so every name we write
// reads back as written and the records after it stay in step.
constexpr char16_t SavedUnit(char16_t unit) {
  const unsigned low = unit & 0xFFu;
  return low == 0x0A || low == 0x0D || low == 0x00 ? u'?' : unit;
}
