#include "platform/files.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

int FileType(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);  // follows symbolic links
  if (ec) return FILETYPE_NONE;
  if (fs::is_regular_file(st)) return FILETYPE_FILE;
  if (fs::is_directory(st)) return FILETYPE_DIR;
  return FILETYPE_NONE;
}

bool DeleteFile(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (ec || !fs::exists(st) || fs::is_directory(st)) return false;
  // A link is removed itself; changing its permissions would change its target's.
  if (!fs::is_symlink(st)) {
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  }
  return fs::remove(path, ec) && !ec;
}
