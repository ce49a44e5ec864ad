#include "stats/statsfile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/files.h"
#include "platform/stream.h"
#include "stats/format.h"
#include "stats/stat.h"

namespace {

// The field at the front of a value block's bytes, little-endian.
template <class F>
void ReadField(const unsigned char* bytes, TStat& stat) {
  uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, bytes, F::bytes);
  } else {
    for (int i = 0; i < F::bytes; ++i) v |= uint64_t{bytes[i]} << (8 * i);
  }
  auto& value = stat.*F::member;
  if constexpr (F::bytes == 1) {
    value = static_cast<int32_t>(v);
  } else if constexpr (F::bytes == 4) {
    value = static_cast<int32_t>(static_cast<uint32_t>(v));  // widened with its sign
  } else {
    value = static_cast<int64_t>(v);
  }
}

// The field into the bytes at out, little-endian: its low F::bytes bytes. Gives the byte
// after it.
template <class F>
char* WriteField(char* out, const TStat& stat) {
  const auto v = static_cast<uint64_t>(stat.*F::member);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &v, F::bytes);
  } else {
    for (int i = 0; i < F::bytes; ++i) out[i] = static_cast<char>(v >> (8 * i));
  }
  return out + F::bytes;
}

// Reads the records after the header into list. Throws when the file cannot be read whole.
template <class B>
void ReadRecords(TCStream& in, TList& list) {
  // A record takes at least its line's end byte and a block: room for that many at once.
  list.Reserve(static_cast<size_t>((in.Size() - in.Pos()) / (B::size + 1)));
  while (!in.Eof()) {
    std::u16string name = in.ReadLine();
    if (in.Size() - in.Pos() < B::size) break;  // a cut-off last record is dropped
    // The block in one read, then its fields from those bytes.
    unsigned char bytes[B::size];
    in.ReadBytes(bytes, sizeof bytes);
    TStat& stat = list.AddLast();
    stat.name = std::move(name);
    const unsigned char* at = bytes;
    B::ForEach([&](auto field) {
      ReadField<decltype(field)>(at, stat);
      at += decltype(field)::bytes;
    });
  }
}

// Name units as they are saved, a byte each: the low 8 bits, by the '?' rule of SavedUnit.
// Gives the byte after them.
char* SavedName(char* out, const char16_t* units, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<char>(SavedUnit(units[i]) & 0xFF);
  return out + count;
}

// Each record is encoded straight into the stream's buffer: the name line and the value block
// in one piece, or a long name first in pieces of its own.
template <class B>
void WriteRecords(TSaveStream& out, TList& list) {
  constexpr size_t kTail = 2 + B::size;  // CR LF and the value block
  constexpr size_t kPiece = TSaveStream::kRoom;
  for (const TStat* stat : list) {
    const char16_t* name = stat->name.data();
    size_t left = stat->name.size();
    while (left > kPiece - kTail) {
      const size_t piece = std::min(left, kPiece);
      SavedName(out.Room(piece), name, piece);
      out.Took(piece);
      name += piece;
      left -= piece;
    }
    char* const start = out.Room(left + kTail);
    char* at = SavedName(start, name, left);
    *at++ = '\r';
    *at++ = '\n';
    B::ForEach([&](auto field) { at = WriteField<decltype(field)>(at, *stat); });
    out.Took(static_cast<size_t>(at - start));
  }
}

}  // namespace

int ReadStatsFile(Layout& layout) {
  if (FileType(kOldStatsPath) == FileKind::File) RemoveFile(kOldStatsPath);

  auto in = TCStream::OpenRead(kStatsPath);
  if (!in) return 0;
  // Read into a list of our own: a failed load must leave the one in use untouched.
  std::unique_ptr<TList> fresh;
  Layout fileLayout;
  try {
    // Both headers are equally long: a longer first line is refused without reading it whole.
    static_assert(kSteamHeader.size() == kAlphaHeader.size());
    const std::optional<std::u16string> header = in->ReadLineAtMost(kSteamHeader.size());
    if (!header) return 0;
    if (*header == kAlphaHeader) {
      fileLayout = Layout::Alpha;
    } else if (*header == kSteamHeader) {
      fileLayout = Layout::Steam;
    } else {
      return 0;
    }
    fresh = std::make_unique<TList>();
    WithBlock(fileLayout, [&](auto block) { ReadRecords<decltype(block)>(*in, *fresh); });
  } catch (const TStreamReadException&) {
    return 0;  // a read failed, or the file shrank while being read
  } catch (const std::bad_alloc&) {
    return 0;  // the file's records do not fit in memory
  }
  in->Close();

  TStat::list = std::move(fresh);
  TStat::saved = true;
  layout = fileLayout;
  return 1;
}

SaveResult WriteStatsFile(Layout layout) {
  if (!TStat::list) return SaveResult::NoList;
  auto out = TSaveStream::OpenWrite(kStatsPath);
  if (!out) return SaveResult::CannotWrite;
  try {
    if (!out->WriteLine(std::u16string(HeaderLine(layout)))) return SaveResult::CannotWrite;
    WithBlock(layout, [&](auto block) { WriteRecords<decltype(block)>(*out, *TStat::list); });
  } catch (const TStreamWriteException&) {
    return SaveResult::CannotWrite;  // dropping the stream leaves the old file as it was
  }
  if (!out->Commit()) return SaveResult::CannotWrite;
  TStat::saved = true;
  return SaveResult::Saved;
}
