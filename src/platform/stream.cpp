#include "platform/stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/files.h"

#ifdef EDITOR_TEST_SEAMS
#include "platform/stream_faults.h"
TStreamFaults streamFaults;
#else
namespace {
// The editor's own build: every switch off, known at compile time, so the checks fold away.
struct NoFaults {
  static constexpr int64_t readCutAt = -1;
  static constexpr int failWrite = 0;
  static constexpr bool failFlush = false;
  [[maybe_unused]] static constexpr bool failSync = false;
  [[maybe_unused]] static constexpr bool failChown = false;
  static constexpr bool failCommit = false;
  [[maybe_unused]] static constexpr bool failFolderSync = false;
  static constexpr size_t bufferSize = 0;
};
constexpr NoFaults streamFaults;
}  // namespace
#endif

namespace {
constexpr size_t kReadBlock = 256 * 1024;
constexpr size_t kWriteBlock = 64 * 1024;
}  // namespace

// ---- reading ----

struct TCStream::Impl {
  QFile file;
  std::unique_ptr<char[]> buf{new char[kReadBlock]};
  size_t begin = 0;  // unread bytes are buf[begin, end)
  size_t end = 0;
  int64_t pos = 0;
  int64_t size = 0;
  int64_t fetched = 0;  // bytes taken from the file so far

  // Next block into the buffer; false at the end of the file or on an error.
  bool Refill() {
    begin = end = 0;
    if (!file.isOpen()) return false;
    int64_t want = static_cast<int64_t>(kReadBlock);
    if (streamFaults.readCutAt >= 0) want = std::min(want, streamFaults.readCutAt - fetched);
    if (want <= 0) return false;
    const qint64 got = file.read(buf.get(), want);
    if (got <= 0) return false;
    end = static_cast<size_t>(got);
    fetched += got;
    return true;
  }

  void Take(unsigned char* out, size_t count) {
    if (end - begin >= count) {
      std::memcpy(out, buf.get() + begin, count);
      begin += count;
      pos += static_cast<int64_t>(count);
      return;
    }
    for (size_t i = 0; i < count; ++i) {
      if (begin == end && !Refill()) throw TStreamReadException();
      out[i] = static_cast<unsigned char>(buf[begin++]);
      ++pos;
    }
  }

  uint64_t TakeLittleEndian(size_t count) {
    unsigned char bytes[8];
    Take(bytes, count);
    uint64_t v = 0;
    for (size_t i = 0; i < count; ++i) v |= uint64_t{bytes[i]} << (8 * i);
    return v;
  }
};

std::unique_ptr<TCStream> TCStream::OpenRead(const std::string& path) {
  if (path.empty()) return nullptr;
  std::unique_ptr<TCStream> s(new TCStream);
  s->d = std::make_unique<Impl>();
  s->d->file.setFileName(QString::fromStdString(path));
  if (!s->d->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return nullptr;
  s->d->size = s->d->file.size();
  return s;
}

TCStream::~TCStream() = default;

std::u16string TCStream::ReadLine() {
  std::u16string line;
  for (;;) {
    if (d->begin == d->end && !d->Refill()) return line;
    const char* p = d->buf.get() + d->begin;
    const size_t n = d->end - d->begin;
    const void* lf = std::memchr(p, '\n', n);
    size_t stop = lf ? static_cast<size_t>(static_cast<const char*>(lf) - p) : n;
    if (const void* nul = std::memchr(p, '\0', stop)) {
      stop = static_cast<size_t>(static_cast<const char*>(nul) - p);
    }
    line.reserve(line.size() + stop);
    for (size_t i = 0; i < stop; ++i) {
      if (p[i] != '\r') line.push_back(static_cast<unsigned char>(p[i]));
    }
    const bool ended = stop < n;
    const size_t used = ended ? stop + 1 : n;
    d->begin += used;
    d->pos += static_cast<int64_t>(used);
    if (ended) return line;
  }
}

std::optional<std::u16string> TCStream::ReadLineAtMost(size_t maxChars) {
  std::u16string line = ReadLine();
  if (line.size() > maxChars) return std::nullopt;
  return line;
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
  d->file.close();
  d->begin = d->end = 0;
}

// ---- writing ----

struct TSaveStream::Impl {
  QSaveFile file;
  std::vector<char> buf;
  size_t used = 0;
  int writes = 0;
  bool failed = false;
  bool done = false;
  struct stat old {};  // the target as it was, when it existed
  bool hadOld = false;

  bool LowWrite(const char* data, size_t count) {
    if (failed) return false;
    ++writes;
    if (writes == streamFaults.failWrite ||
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
  if (::stat(path.c_str(), &d.old) == 0) {
    // Root may write anything; the permission bits are what the operator set, so they count.
    if (!S_ISREG(d.old.st_mode) || (d.old.st_mode & 0222) == 0) return nullptr;
    d.hadOld = true;
  }
  d.buf.resize(streamFaults.bufferSize ? streamFaults.bufferSize : kWriteBlock);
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
  bool ok = d->FlushBuffer() && !streamFaults.failFlush && d->file.flush();
  if (ok && d->hadOld) {
    // The new file replaces the old one: keep its owner (QSaveFile keeps the mode).
    struct stat now {};
    if (::fstat(d->file.handle(), &now) == 0 &&
        (now.st_uid != d->old.st_uid || now.st_gid != d->old.st_gid)) {
      if (::fchown(d->file.handle(), d->old.st_uid, d->old.st_gid) == 0) {
        ::fchmod(d->file.handle(), d->old.st_mode & 07777);  // chown may clear set-id bits
      }
    }
  }
  if (!ok || streamFaults.failCommit) {
    d->file.cancelWriting();
    d->file.commit();  // with writing cancelled this only drops the temporary file
    return false;
  }
  return d->file.commit();  // syncs to disk, then renames over the target
}
