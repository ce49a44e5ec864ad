#pragma once
// The statistics file sys/stats/userstats.dat, relative to the current directory. Its format
// is in stats/format.h and docs/file-format.md.
#include "stats/format.h"

inline constexpr char kStatsPath[] = "sys/stats/userstats.dat";
inline constexpr char kOldStatsPath[] = "sys/stats/stats.dat";

// Deletes sys/stats/stats.dat when it is a file, then reads the statistics file into a new
// list. On success (1) the new list replaces TStat::list, layout is the file's and the saved
// flag is set. On failure (0: missing, unreadable, unknown header, a read of it failed or came
// up short of its size, or its records do not fit in memory) list, layout and flag stay as
// they were.
int ReadStatsFile(Layout& layout);

enum class SaveResult { NoList, CannotWrite, Saved };

// Writes TStat::list whole in the given layout, replacing the file only once the new content
// is safely on disk. A name unit whose low byte is LF, CR or NUL is written as '?'
// (SavedUnit), so the file always reads back with the same records. Saved sets the saved flag;
// otherwise file and flag are untouched.
SaveResult WriteStatsFile(Layout layout);
