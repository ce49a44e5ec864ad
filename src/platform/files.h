#pragma once
#include <string>

enum class FileKind : int { None = 0, File = 1, Folder = 2 };

// 1 for a regular file, 2 for a folder, 0 for nothing there or anything else.
FileKind FileType(const std::string& path);

// Deletes a file, a read-only one included, without touching its mode; a link is deleted
// itself. Folders are refused. True when it is gone.
bool RemoveFile(const std::string& path);
