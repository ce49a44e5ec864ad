#pragma once
// Buffered binary file streams with the statistics file's line and integer rules.
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/text.h"

struct TStreamReadException : std::runtime_error {
  TStreamReadException() : std::runtime_error("Error reading from stream") {}
};
struct TStreamWriteException : std::runtime_error {
  TStreamWriteException() : std::runtime_error("Error writing to stream") {}
};

// A file opened for reading, positioned at its first byte. Its size is taken once, at opening,
// and nothing past it is read. A read that fails, or finds the file ending before that size,
// throws TStreamReadException: it is never taken for the end of the file.
class TCStream {
 public:
  // nullptr when the file cannot be opened for reading or is no regular file (a FIFO, socket,
  // device or folder, or a link to one, to nothing or in a loop); never waits on the path.
  static std::unique_ptr<TCStream> OpenRead(const std::string& path);
  ~TCStream();
  TCStream(const TCStream&) = delete;
  TCStream& operator=(const TCStream&) = delete;

  // Up to the first LF or NUL (consumed) or the end; every CR dropped; each byte one character.
  std::u16string ReadLine() {
    // Most lines end inside the buffer: one pass finds the end, drops CRs and widens.
    char16_t* out = wide_.get();
    for (unsigned char* p = next_; p != end_; ++p) {
      const unsigned char c = *p;
      if (c <= '\r') [[unlikely]] {
        if (c == '\n' || c == '\0') {
          next_ = p + 1;
          return std::u16string(wide_.get(), out);
        }
        if (c == '\r') continue;
      }
      *out++ = c;
    }
    return ReadLongLine();
  }
  // The same, or nothing as soon as the line holds more than maxChars characters; the rest
  // of such a line is not read, and the stream then stands somewhere inside it.
  std::optional<std::u16string> ReadLineAtMost(size_t maxChars);
  // Little-endian; throw TStreamReadException when the value cannot be read whole.
  int ReadByte() { return static_cast<int>(TakeLittleEndian(1)); }
  int32_t ReadInt() { return static_cast<int32_t>(TakeLittleEndian(4)); }
  int64_t ReadLong() { return static_cast<int64_t>(TakeLittleEndian(8)); }
  // count bytes as they are in the file; throws TStreamReadException, as those do, when
  // they cannot be read whole.
  void ReadBytes(unsigned char* out, size_t count) {
    if (count > Unread()) return TakeAcross(out, count);
    std::memcpy(out, next_, count);
    next_ += count;
  }

  int64_t Pos() const { return fetched_ - static_cast<int64_t>(Unread()); }
  int64_t Size() const { return size_; }
  bool Eof() const { return Pos() == size_; }
  void Close();  // closing twice does nothing

 private:
  static constexpr size_t kBlock = 256 * 1024;  // bytes read from the file at a time

  TCStream();
  size_t Unread() const { return static_cast<size_t>(end_ - next_); }
  uint64_t TakeLittleEndian(size_t count) {
    unsigned char bytes[8];
    ReadBytes(bytes, count);
    uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&v, bytes, count);
    } else {
      for (size_t i = 0; i < count; ++i) v |= uint64_t{bytes[i]} << (8 * i);
    }
    return v;
  }
  void TakeAcross(unsigned char* out, size_t count);
  std::u16string ReadLongLine();
  size_t Stop() const;
  bool Consume(std::u16string& line, size_t stop);
  bool Skip(size_t stop);
  size_t CountLine();
  size_t Fetch(unsigned char* at, size_t want);
  bool Refill();
  bool TopUp();

  int fd_ = -1;
  std::unique_ptr<unsigned char[]> buf_;
  std::unique_ptr<char16_t[]> wide_;  // a line of the buffer, widened
  unsigned char* next_ = nullptr;     // the unread bytes are [next_, end_) of buf_
  unsigned char* end_ = nullptr;
  int64_t fetched_ = 0;  // file offset just past end_
  int64_t size_ = 0;
};

// A file written safely: the bytes go to a temporary file beside the target, which Commit
// flushes to disk and renames over the target. Until then the old file is untouched, and a
// stream dropped without Commit leaves nothing behind.
class TSaveStream {
 public:
  // nullptr when the target cannot be written: its folder is missing, it is read-only (no
  // write permission bit, honoured for root too), or it is no regular file (a FIFO, socket,
  // device or folder, or a link to one, to nothing or in a loop). Nothing is written then.
  static std::unique_ptr<TSaveStream> OpenWrite(const std::string& path);
  ~TSaveStream();
  TSaveStream(const TSaveStream&) = delete;
  TSaveStream& operator=(const TSaveStream&) = delete;

  // The low 8 bits of each character, then CR LF. 1 when every byte was taken, else 0.
  int WriteLine(const std::u16string& text);
  // Little-endian; throw TStreamWriteException when the bytes cannot be written.
  void WriteByte(int value);
  void WriteInt(int32_t value);
  void WriteLong(int64_t value);

  // Room in the buffer for count bytes (at most kRoom), to be filled by the caller and then
  // taken with Took(count): a record goes in with two calls instead of one per value. Both
  // throw TStreamWriteException once the bytes cannot be written.
  static constexpr size_t kRoom = 4096;
  char* Room(size_t count);
  void Took(size_t count);

  // Flush, hand the old owner and mode back, sync and rename over the target, then sync the
  // folder. False on any failure; the old file is then intact, unless only the folder sync
  // failed, after the new file took its place.
  bool Commit();

 private:
  TSaveStream() = default;
  struct Impl;
  std::unique_ptr<Impl> d;
};
