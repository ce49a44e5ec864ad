#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files.h"

#ifdef EDITOR_TEST_SEAMS
#include "platform/stream_faults.h"
TStreamFaults streamFaults;
namespace {
const TStreamFaults& Faults() {
  return streamFaults;
}
}  // namespace
#else
namespace {
// The editor's own build: every switch off, known at compile time, so the checks fold away
// and leave no symbol behind, not even in a build without optimisation.
struct NoFaults {
  int64_t readCutAt = -1;
  int failWrite = 0;
  bool failFlush = false;
  bool failSync = false;
  bool failChown = false;
  bool failCommit = false;
  bool failFolderSync = false;
  size_t bufferSize = 0;
};
consteval NoFaults Faults() {
  return {};
}
}  // namespace
#endif

namespace {
constexpr size_t kReadBlock = 256 * 1024;
constexpr size_t kWriteBlock = 64 * 1024;
}  // namespace

// ---- reading ----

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

// ---- writing ----

namespace {
bool SyncFolder(const std::string& folder) {
  if (Faults().failFolderSync) return false;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}
}  // namespace

struct TSaveStream::Impl {
  QSaveFile file;
  std::vector<char> buf;
  size_t used = 0;
  int writes = 0;
  bool failed = false;
  bool done = false;
  struct stat old {};  // the target as it was, when it existed
  bool hadOld = false;
  std::string folder;  // where the rename happens

  // The new file gets the old one's owner and group back; without that a save by another
  // user would hand the file over to them and its owner might no longer write it.
  bool KeepOwner() {
    struct stat now {};
    if (::fstat(file.handle(), &now) != 0) return false;
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid && !Faults().failChown) {
      return true;
    }
    if (Faults().failChown || ::fchown(file.handle(), old.st_uid, old.st_gid) != 0) {
      return false;
    }
    return ::fchmod(file.handle(), old.st_mode & 07777) == 0;  // chown may clear set-id bits
  }

  bool LowWrite(const char* data, size_t count) {
    if (failed) return false;
    ++writes;
    if (writes == Faults().failWrite ||
        file.write(data, static_cast<qint64>(count)) != static_cast<qint64>(count)) {
      failed = true;
    }
    return !failed;
  }

  bool FlushBuffer() {
    if (used == 0) return !failed;
    const bool ok = LowWrite(buf.data(), used);
    used = 0;
    return ok;
  }

  bool Put(const char* data, size_t count) {
    while (count > 0 && !failed) {
      if (used == buf.size() && !FlushBuffer()) break;
      const size_t chunk = std::min(count, buf.size() - used);
      std::memcpy(buf.data() + used, data, chunk);
      used += chunk;
      data += chunk;
      count -= chunk;
    }
    return !failed;
  }

  void PutLittleEndian(uint64_t v, size_t count) {
    char bytes[8];
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    if (!Put(bytes, count)) throw TStreamWriteException();
  }
};

std::unique_ptr<TSaveStream> TSaveStream::OpenWrite(const std::string& path) {
  const QString name = QString::fromStdString(path);
  // QSaveFile would not create the folder either; refusing here keeps the reason plain.
  if (FileType(QFileInfo(name).absolutePath().toStdString()) != FileKind::Folder) return nullptr;

  std::unique_ptr<TSaveStream> s(new TSaveStream);
  s->d = std::make_unique<Impl>();
  Impl& d = *s->d;
  d.folder = QFileInfo(name).absolutePath().toStdString();
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0) {
    // A link that leads nowhere, or round in a loop, is refused: the save would replace it.
    if (::stat(path.c_str(), &d.old) != 0) return nullptr;
    // Only a regular file is replaced; a FIFO, socket or device stays what it is. Root may
    // write anything; the permission bits are what the operator set, so they count.
    if (!S_ISREG(d.old.st_mode) || (d.old.st_mode & 0222) == 0) return nullptr;
    d.hadOld = true;
    // The new file goes beside the link's target, so that is the folder to sync.
    d.folder = QFileInfo(QFileInfo(name).canonicalFilePath()).absolutePath().toStdString();
  } else if (errno != ENOENT) {
    return nullptr;
  }
  d.buf.resize(Faults().bufferSize ? Faults().bufferSize : kWriteBlock);
  d.file.setFileName(name);
  d.file.setDirectWriteFallback(false);
  if (!d.file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return nullptr;
  return s;
}

TSaveStream::~TSaveStream() = default;  // QSaveFile drops an uncommitted temporary file

int TSaveStream::WriteLine(const std::u16string& text) {
  // Failures stick, so the last Put tells whether every byte was taken.
  char bytes[256];
  size_t n = 0;
  for (char16_t c : text) {
    bytes[n++] = static_cast<char>(c & 0xFF);
    if (n == sizeof bytes - 2) {  // keeps room for CR LF
      d->Put(bytes, n);
      n = 0;
    }
  }
  bytes[n++] = '\r';
  bytes[n++] = '\n';
  return d->Put(bytes, n) ? 1 : 0;
}

void TSaveStream::WriteByte(int value) {
  d->PutLittleEndian(static_cast<uint64_t>(value), 1);
}
void TSaveStream::WriteInt(int32_t value) {
  d->PutLittleEndian(static_cast<uint32_t>(value), 4);
}
void TSaveStream::WriteLong(int64_t value) {
  d->PutLittleEndian(static_cast<uint64_t>(value), 8);
}

bool TSaveStream::Commit() {
  if (d->done) return false;
  d->done = true;
  bool ok = d->FlushBuffer() && !Faults().failFlush && d->file.flush();
  if (ok && d->hadOld) ok = d->KeepOwner();
  // QSaveFile syncs too, but does not say when that fails.
  if (ok) ok = !Faults().failSync && ::fdatasync(d->file.handle()) == 0;
  if (!ok || Faults().failCommit) {
    d->file.cancelWriting();
    d->file.commit();  // with writing cancelled this only drops the temporary file
    return false;
  }
  if (!d->file.commit()) return false;  // renames over the target
  // The rename is only lasting once the folder is on disk. When that fails the new file is
  // in place already and the old one gone: all that is left to do is to say so.
  return SyncFolder(d->folder);
}
