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
  // A link is removed itself; changing its permissions would change its target's.
  if (!fs::is_symlink(st)) {
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  }
  return fs::remove(path, ec) && !ec;
}
