#pragma once
// Test seams of the streams: switches that make them fail on purpose. Only the test build
// of the platform library (EDITOR_TEST_SEAMS) has them; the editor never does.
#ifndef EDITOR_TEST_SEAMS
#error "stream faults exist only in the test build of the platform library"
#endif
#include <cstddef>
#include <cstdint>

// Everything off by default.
struct TStreamFaults {
  int64_t readCutAt = -1;   // reads see the file end at this byte, as if it shrank after opening
  int failRead = 0;         // the Nth read from the file (1-based) fails once, with EIO
  int failWrite = 0;        // the Nth low-level write of each save stream fails (1-based)
  bool failFlush = false;   // Commit's flush of the buffer fails
  bool failSync = false;    // Commit's sync of the new file to disk fails
  bool failChown = false;   // handing the new file the old owner and group fails
  bool failChmod = false;   // giving the new file the old file's mode fails
  bool failCommit = false;  // Commit's final rename fails
  bool failFolderSync = false;  // the sync of the folder after the rename fails
  size_t bufferSize = 0;        // save buffer in bytes; 0 for the default, 1 for a write per byte
};
extern TStreamFaults streamFaults;

// Every switch off while it lives, and off again when it goes.
class StreamFaultsScope {
 public:
  StreamFaultsScope() { streamFaults = {}; }
  ~StreamFaultsScope() { streamFaults = {}; }
  StreamFaultsScope(const StreamFaultsScope&) = delete;
  StreamFaultsScope& operator=(const StreamFaultsScope&) = delete;
};
