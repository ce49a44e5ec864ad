#pragma once
#include <string>

enum : int { FILETYPE_NONE = 0, FILETYPE_FILE = 1, FILETYPE_DIR = 2 };

// 1 for a regular file, 2 for a folder, 0 for nothing there or anything else.
int FileType(const std::string& path);

// Deletes a file, a read-only one included. True when it is gone.
bool DeleteFile(const std::string& path);
