// Reading: TCStream.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/stream.h"
#include "platform/stream_seams.h"

#ifdef EDITOR_TEST_SEAMS
TStreamFaults streamFaults;
#endif

namespace {
constexpr size_t kReadBlock = 256 * 1024;
}  // namespace

struct TCStream::Impl {
  int fd = -1;
  std::unique_ptr<char[]> buf{new char[kReadBlock]};
  size_t begin = 0;  // unread bytes are buf[begin, end)
  size_t end = 0;
  int64_t pos = 0;
  int64_t size = 0;
  int64_t fetched = 0;  // file offset just past buf[end - 1]

  ~Impl() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    begin = end = 0;
  }

  // Up to `want` bytes from the file at `fetched` into buf + at; 0 at the end or on an error.
  size_t Fetch(size_t at, size_t want) {
    if (fd < 0) return 0;
    if (Faults().readCutAt >= 0) {
      want = static_cast<size_t>(
          std::clamp<int64_t>(Faults().readCutAt - fetched, 0, static_cast<int64_t>(want)));
    }
    if (want == 0) return 0;
    ssize_t got;
    do {
      got = ::pread(fd, buf.get() + at, want, fetched);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return 0;
    fetched += got;
    return static_cast<size_t>(got);
  }

  // Next block into the buffer; false at the end of the file or on an error.
  bool Refill() {
    begin = 0;
    end = Fetch(0, kReadBlock);
    return end > 0;
  }

  // Moves the unread bytes to the front and fills the buffer up behind them; false when the
  // buffer is full already or nothing more comes.
  bool TopUp() {
    if (begin == 0 && end == kReadBlock) return false;
    std::memmove(buf.get(), buf.get() + begin, end - begin);
    end -= begin;
    begin = 0;
    const size_t got = Fetch(end, kReadBlock - end);
    end += got;
    return got > 0;
  }

  // Where the line in buf[begin, end) stops: at its LF or NUL, or at end when it has none.
  size_t Stop() const {
    const char* p = buf.get() + begin;
    const size_t n = end - begin;
    const void* lf = std::memchr(p, '\n', n);
    size_t stop = lf ? static_cast<size_t>(static_cast<const char*>(lf) - p) : n;
    if (const void* nul = std::memchr(p, '\0', stop)) {
      stop = static_cast<size_t>(static_cast<const char*>(nul) - p);
    }
    return stop;
  }

  // Steps over the first `stop` unread bytes and the end byte after them, if there is one.
  // True when the line ended there.
  bool Skip(size_t stop) {
    const bool ended = stop < end - begin;
    const size_t used = ended ? stop + 1 : stop;
    begin += used;
    pos += static_cast<int64_t>(used);
    return ended;
  }

  // The same, taking those bytes into line with every CR dropped.
  bool Consume(std::u16string& line, size_t stop) {
    const char* p = buf.get() + begin;
    const size_t had = line.size();
    // Exactly the characters taken, so a line whose capacity was counted never grows past it.
    line.resize(had + stop - static_cast<size_t>(std::count(p, p + stop, '\r')));
    char16_t* out = line.data() + had;
    for (size_t i = 0; i < stop; ++i) {
      if (p[i] != '\r') *out++ = static_cast<unsigned char>(p[i]);
    }
    return Skip(stop);
  }

  std::u16string ReadLongLine();
  // The characters of the line at pos, CRs aside, read ahead through the file; the buffer is
  // then empty and the next read starts at pos again.
  size_t CountLine() {
    size_t chars = 0;
    for (;;) {
      if (begin == end && !Refill()) break;
      const size_t stop = Stop();
      const char* p = buf.get() + begin;
      chars += stop - static_cast<size_t>(std::count(p, p + stop, '\r'));
      if (stop < end - begin) break;
      begin = end;
    }
    begin = end = 0;
    fetched = pos;
    return chars;
  }

  // A value that runs past the buffer's end, byte by byte.
  void TakeAcross(unsigned char* out, size_t count);

  void Take(unsigned char* out, size_t count) {
    if (end - begin < count) return TakeAcross(out, count);
    std::memcpy(out, buf.get() + begin, count);
    begin += count;
    pos += static_cast<int64_t>(count);
  }

  uint64_t TakeLittleEndian(size_t count) {
    unsigned char bytes[8];
    Take(bytes, count);
    uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&v, bytes, count);
    } else {
      for (size_t i = 0; i < count; ++i) v |= uint64_t{bytes[i]} << (8 * i);
    }
    return v;
  }
};

void TCStream::Impl::TakeAcross(unsigned char* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (begin == end && !Refill()) throw TStreamReadException();
    out[i] = static_cast<unsigned char>(buf[begin++]);
    ++pos;
  }
}

std::unique_ptr<TCStream> TCStream::OpenRead(const std::string& path) {
  if (path.empty()) return nullptr;
  // Only a regular file can be read: a FIFO or a device could block or never end. The kind
  // is checked before opening, and again on what was opened, in case the name was swapped.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  std::unique_ptr<TCStream> s(new TCStream);
  s->d = std::make_unique<Impl>();
  s->d->fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a FIFO must not block
  if (s->d->fd < 0 || ::fstat(s->d->fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  s->d->size = st.st_size;
  return s;
}

TCStream::~TCStream() = default;

std::u16string TCStream::ReadLine() {
  Impl& s = *d;
  if (s.begin < s.end) {  // most lines end inside the buffer
    const size_t stop = s.Stop();
    if (stop < s.end - s.begin) {
      const auto* p = reinterpret_cast<const unsigned char*>(s.buf.get() + s.begin);
      size_t chars = stop;
      while (chars > 0 && p[chars - 1] == '\r') --chars;  // the CR of a CR LF
      if (!std::memchr(p, '\r', chars)) {
        std::u16string line(p, p + chars);
        s.Skip(stop);
        return line;
      }
      std::u16string line;
      s.Consume(line, stop);
      return line;
    }
  }
  return s.ReadLongLine();
}

// A line that runs to the end of the buffer. It is moved to the buffer's front and the buffer
// filled up behind it; a line longer than the whole buffer has its characters counted first,
// so that its text is made once, at its size, instead of growing by copies (which would for
// a moment take twice as much memory).
std::u16string TCStream::Impl::ReadLongLine() {
  std::u16string line;
  if (begin == end && !Refill()) return line;
  size_t stop = Stop();
  while (stop == end - begin && TopUp()) stop = Stop();
  if (stop < end - begin || end < kReadBlock) {  // ended, or ends with the file
    Consume(line, stop);
    return line;
  }
  line.reserve(CountLine());
  for (;;) {
    if (begin == end && !Refill()) return line;
    if (Consume(line, Stop())) return line;
  }
}

std::optional<std::u16string> TCStream::ReadLineAtMost(size_t maxChars) {
  Impl& s = *d;
  std::u16string line;
  for (;;) {
    if (s.begin == s.end && !s.Refill()) return line;
    const size_t stop = s.Stop();
    const char* p = s.buf.get() + s.begin;
    for (size_t i = 0; i < stop; ++i) {
      if (p[i] == '\r') continue;
      if (line.size() == maxChars) {  // one more is too many: stop here, inside the line
        s.begin += i;
        s.pos += static_cast<int64_t>(i);
        return std::nullopt;
      }
      line.push_back(static_cast<unsigned char>(p[i]));
    }
    if (s.Skip(stop)) return line;
  }
}

int TCStream::ReadByte() {
  return static_cast<int>(d->TakeLittleEndian(1));
}
int32_t TCStream::ReadInt() {
  return static_cast<int32_t>(d->TakeLittleEndian(4));
}
int64_t TCStream::ReadLong() {
  return static_cast<int64_t>(d->TakeLittleEndian(8));
}

void TCStream::ReadBytes(unsigned char* out, size_t count) {
  d->Take(out, count);
}

int64_t TCStream::Pos() const {
  return d->pos;
}
int64_t TCStream::Size() const {
  return d->size;
}
bool TCStream::Eof() const {
  return d->pos == d->size;
}

void TCStream::Close() {
  d->Close();
}
