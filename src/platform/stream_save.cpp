// Saving: TSaveStream.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/stream.h"
#include "platform/stream_seams.h"

namespace {
constexpr size_t kWriteBlock = 64 * 1024;
constexpr off_t kWritebackStep = off_t{4} << 20;
}  // namespace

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
  // Whole blocks are written as soon as they are there; the buffer has kRoom more than a
  // block, so that what is left below a block always has room for one more piece.
  std::vector<char> buf;
  size_t block = kWriteBlock;
  size_t used = 0;
  int writes = 0;
  off_t written = 0;        // bytes in the new file
  off_t writebackFrom = 0;  // where the disk has not been asked to start yet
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
    return !Faults().failChown && ::fchown(file.handle(), old.st_uid, old.st_gid) == 0;
  }

  // QSaveFile copies the old mode too, but says nothing when that fails and knows no set-id
  // or sticky bits; after the owner, since chown may clear the set-id bits.
  bool KeepMode() {
    return !Faults().failChmod && ::fchmod(file.handle(), old.st_mode & 07777) == 0;
  }

  bool LowWrite(const char* data, size_t count) {
    if (failed) return false;
    ++writes;
    if (writes == Faults().failWrite ||
        file.write(data, static_cast<qint64>(count)) != static_cast<qint64>(count)) {
      failed = true;
    }
    if (!failed) StartWriteback(count);
    return !failed;
  }

  // The disk starts on what is written while the rest is still being made, so that the sync
  // at the end of a large save waits for the last part only. A hint: its failure changes
  // nothing, the sync still tells.
  void StartWriteback(size_t count) {
    written += static_cast<off_t>(count);
    if (written - writebackFrom < kWritebackStep) return;
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(file.handle(), writebackFrom, written - writebackFrom, SYNC_FILE_RANGE_WRITE);
#endif
    writebackFrom = written;
  }

  // Writes the whole blocks and moves the rest to the front.
  bool FlushBlocks() {
    size_t out = 0;
    for (; used - out >= block; out += block) {
      if (!LowWrite(buf.data() + out, block)) return false;
    }
    std::memmove(buf.data(), buf.data() + out, used - out);
    used -= out;
    return true;
  }

  bool FlushBuffer() {
    if (!FlushBlocks()) return false;
    if (used == 0) return !failed;
    const bool ok = LowWrite(buf.data(), used);
    used = 0;
    return ok;
  }

  bool Put(const char* data, size_t count) {
    while (count > 0 && !failed) {
      const size_t chunk = std::min(count, kRoom);
      std::memcpy(buf.data() + used, data, chunk);
      used += chunk;
      data += chunk;
      count -= chunk;
      if (used >= block) FlushBlocks();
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
  if (Faults().bufferSize) d.block = Faults().bufferSize;
  d.buf.resize(d.block + kRoom);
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

char* TSaveStream::Room(size_t count) {
  if (count > kRoom) throw std::length_error("TSaveStream::Room");
  if (d->failed) throw TStreamWriteException();
  return d->buf.data() + d->used;
}

void TSaveStream::Took(size_t count) {
  d->used += count;
  if (d->used >= d->block && !d->FlushBlocks()) throw TStreamWriteException();
}

bool TSaveStream::Commit() {
  if (d->done) return false;
  d->done = true;
  bool ok = d->FlushBuffer() && !Faults().failFlush && d->file.flush();
  if (ok && d->hadOld) ok = d->KeepOwner() && d->KeepMode();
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
