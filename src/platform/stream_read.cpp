// Reading: TCStream.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/stream.h"
#include "platform/stream_seams.h"

#ifdef EDITOR_TEST_SEAMS
TStreamFaults streamFaults;
#endif

TCStream::TCStream()
    : buf_(new unsigned char[kBlock]),
      wide_(new char16_t[kBlock]),
      next_(buf_.get()),
      end_(buf_.get()) {}

TCStream::~TCStream() {
  Close();
}

void TCStream::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  fetched_ = Pos();
  next_ = end_ = buf_.get();
}

// Up to `want` bytes from the file at fetched_ into `at`; 0 only at the size taken at opening
// (or once closed). Anything else that brings nothing is an error, not the end of the file.
size_t TCStream::Fetch(unsigned char* at, size_t want) {
  if (fd_ < 0) return 0;
  want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(want), size_ - fetched_));
  if (want == 0) return 0;
  if (Faults().readCutAt >= 0) {
    want = static_cast<size_t>(
        std::clamp<int64_t>(Faults().readCutAt - fetched_, 0, static_cast<int64_t>(want)));
  }
  ssize_t got = 0;
  if (want > 0) {
    if (TakeReadFault()) {
      errno = EIO;
      got = -1;
    } else {
      do {
        got = ::pread(fd_, at, want, fetched_);
      } while (got < 0 && errno == EINTR);
    }
  }
  if (got <= 0) throw TStreamReadException();  // failed, or the file shrank
  fetched_ += got;
  return static_cast<size_t>(got);
}

// Next block into the buffer; false at the end of the file.
bool TCStream::Refill() {
  next_ = end_ = buf_.get();
  end_ += Fetch(buf_.get(), kBlock);
  return end_ != next_;
}

// Moves the unread bytes to the front and fills the buffer up behind them; false when the
// buffer is full already or the file is at its end.
bool TCStream::TopUp() {
  unsigned char* const buf = buf_.get();
  if (next_ == buf && end_ == buf + kBlock) return false;
  const size_t unread = Unread();
  std::memmove(buf, next_, unread);
  next_ = buf;
  end_ = buf + unread;
  const size_t got = Fetch(end_, kBlock - unread);
  end_ += got;
  return got > 0;
}

// Where the line in the unread bytes stops: at its LF or NUL, or at their end when it has none.
size_t TCStream::Stop() const {
  const unsigned char* p = next_;
  while (p != end_ && *p != '\n' && *p != '\0') ++p;
  return static_cast<size_t>(p - next_);
}

// Takes the first `stop` unread bytes into line with every CR dropped, and steps over them
// as Skip does.
bool TCStream::Consume(std::u16string& line, size_t stop) {
  const unsigned char* p = next_;
  const size_t had = line.size();
  // Exactly the characters taken, so a line whose capacity was counted never grows past it.
  line.resize(had + stop - static_cast<size_t>(std::count(p, p + stop, '\r')));
  char16_t* out = line.data() + had;
  for (size_t i = 0; i < stop; ++i) {
    if (p[i] != '\r') *out++ = p[i];
  }
  return Skip(stop);
}

// Steps over the first `stop` unread bytes and the end byte after them, if there is one.
// True when the line ended there.
bool TCStream::Skip(size_t stop) {
  const bool ended = stop < Unread();
  next_ += ended ? stop + 1 : stop;
  return ended;
}

// The characters of the line at Pos(), CRs aside, read ahead through the file; the buffer is
// then empty and the next read starts at that line again.
size_t TCStream::CountLine() {
  const int64_t start = Pos();
  size_t chars = 0;
  for (;;) {
    if (next_ == end_ && !Refill()) break;
    const size_t stop = Stop();
    chars += stop - static_cast<size_t>(std::count(next_, next_ + stop, '\r'));
    if (stop < Unread()) break;
    next_ = end_;
  }
  next_ = end_ = buf_.get();
  fetched_ = start;
  return chars;
}

// A line that runs to the end of the buffer. It is moved to the buffer's front and the buffer
// filled up behind it; a line longer than the whole buffer has its characters counted first,
// so that its text is made once, at its size, instead of growing by copies (which would for
// a moment take twice as much memory).
std::u16string TCStream::ReadLongLine() {
  std::u16string line;
  if (next_ == end_ && !Refill()) return line;
  size_t stop = Stop();
  while (stop == Unread() && TopUp()) stop = Stop();
  if (stop < Unread() || end_ < buf_.get() + kBlock) {  // ended, or ends with the file
    Consume(line, stop);
    return line;
  }
  line.reserve(CountLine());
  for (;;) {
    if (next_ == end_ && !Refill()) return line;
    if (Consume(line, Stop())) return line;
  }
}

std::optional<std::u16string> TCStream::ReadLineAtMost(size_t maxChars) {
  std::u16string line;
  for (;;) {
    if (next_ == end_ && !Refill()) return line;
    const size_t stop = Stop();
    for (size_t i = 0; i < stop; ++i) {
      if (next_[i] == '\r') continue;
      if (line.size() == maxChars) {  // one more is too many: stop here, inside the line
        next_ += i;
        return std::nullopt;
      }
      line.push_back(next_[i]);
    }
    if (Skip(stop)) return line;
  }
}

// A value that runs past the buffer's end.
void TCStream::TakeAcross(unsigned char* out, size_t count) {
  for (;;) {
    const size_t n = std::min(count, Unread());
    std::memcpy(out, next_, n);
    next_ += n;
    out += n;
    count -= n;
    if (count == 0) return;
    if (!Refill()) throw TStreamReadException();
  }
}

std::unique_ptr<TCStream> TCStream::OpenRead(const std::string& path) {
  if (path.empty()) return nullptr;
  // Only a regular file can be read: a FIFO or a device could block or never end. The kind
  // is checked before opening, and again on what was opened, in case the name was swapped.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  std::unique_ptr<TCStream> s(new TCStream);
  s->fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a FIFO must not block
  if (s->fd_ < 0 || ::fstat(s->fd_, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  s->size_ = st.st_size;
  return s;
}
