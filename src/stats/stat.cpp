/*
 * Holds the shared record list and the saved flag: AddList creates the list on first use, marks it
 * unsaved and appends a record, and FindKVRN returns the first record with that id. Records live
 * in chunks that are never reallocated, so Remove finds a record by its address and only marks its
 * slot.
 */
#include "stats/stat.h"

#include <functional>
#include <utility>

std::unique_ptr<TList> TStat::list;
bool TStat::saved = true;

int TStat::ResetList() {
  list = std::make_unique<TList>();
  return 0;
}

int TStat::AddList(const std::u16string& name, int32_t usertype, int64_t kvrn, int32_t score,
                   int32_t kills, int32_t deaths, int32_t assists, int32_t mvps, int32_t time) {
  saved = false;
  if (!list) ResetList();
  TStat& stat = list->AddLast();
  stat.name = name;
  stat.usertype = usertype;
  stat.kvrn = kvrn;
  stat.score = score;
  stat.kills = kills;
  stat.deaths = deaths;
  stat.assists = assists;
  stat.mvps = mvps;
  stat.time = time;
  return 0;
}

TStat* TStat::FindKVRN(int64_t id) {
  if (!list) return nullptr;
  for (TStat* stat : *list) {
    if (stat->kvrn == id) return stat;
  }
  return nullptr;
}

void TList::NewChunk() {
  std::vector<TStat> chunk;
  chunk.reserve(kChunk);
  chunks_.push_back(std::move(chunk));  // moving a vector keeps its records where they are
}

bool TList::Remove(const TStat* stat) {
  // std::less orders any two pointers, so comparing against chunks that do not hold the record is
  // defined.
  const std::less<const TStat*> before;
  for (size_t c = 0; c < chunks_.size(); ++c) {
    const std::vector<TStat>& chunk = chunks_[c];
    if (chunk.empty() || before(stat, chunk.data()) || !before(stat, chunk.data() + chunk.size())) {
      continue;
    }
    // Example: the third record of chunk 1 is slot 4096 + 2 = 4098.
    const size_t slot = c * kChunk + static_cast<size_t>(stat - chunk.data());
    // A slot already removed is refused, so removedCount_ counts each slot once.
    if (!InList(slot)) return false;
    if (removed_.size() <= slot) removed_.resize(slot + 1);
    removed_[slot] = true;
    ++removedCount_;
    return true;
  }
  return false;
}

TStat* TList::At(size_t position) {
  if (position >= size()) return nullptr;
  // Without removals, a position is its slot.
  if (removedCount_ == 0) return &Slot(position);
  for (TStat* stat : *this) {
    if (position-- == 0) return stat;
  }
  return nullptr;
}

TStat* EntryAt(int32_t position) {
  // Checked before the cast, which would turn -1 into a huge position.
  if (!TStat::list || position < 0) return nullptr;
  return TStat::list->At(static_cast<size_t>(position));
}

void RemoveFromList(TStat* stat) {
  if (TStat::list) TStat::list->Remove(stat);
}
