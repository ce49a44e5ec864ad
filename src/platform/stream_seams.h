#pragma once
// The stream fault switches as the stream code sees them: the test build's live switches,
// or in the editor's own build every switch off, known at compile time, so the checks fold
// away and leave no symbol behind, not even in a build without optimisation.
#include <cstddef>
#include <cstdint>

#ifdef EDITOR_TEST_SEAMS
#include "platform/stream_faults.h"
namespace {
const TStreamFaults& Faults() {
  return streamFaults;
}
// True for the read that failRead names, counted down one per read; then the switch is off.
[[maybe_unused]] bool TakeReadFault() {
  return streamFaults.failRead > 0 && --streamFaults.failRead == 0;
}
}  // namespace
#else
namespace {
struct NoFaults {
  int64_t readCutAt = -1;
  int failRead = 0;
  int failWrite = 0;
  bool failFlush = false;
  bool failSync = false;
  bool failChown = false;
  bool failChmod = false;
  bool failCommit = false;
  bool failFolderSync = false;
  size_t bufferSize = 0;
};
consteval NoFaults Faults() {
  return {};
}
[[maybe_unused]] consteval bool TakeReadFault() {
  return false;
}
}  // namespace
#endif
