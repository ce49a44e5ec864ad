#include "platform/files.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

FileKind FileType(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);  // follows symbolic links
  if (ec) return FileKind::None;
  if (fs::is_regular_file(st)) return FileKind::File;
  if (fs::is_directory(st)) return FileKind::Folder;
  return FileKind::None;
}

bool RemoveFile(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (ec || !fs::exists(st) || fs::is_directory(st)) return false;
  // Removing a name takes write access to its folder, not to the file: the file's mode stays
  // as it is, for any other name it has too. A link is removed itself.
  return fs::remove(path, ec) && !ec;
}
