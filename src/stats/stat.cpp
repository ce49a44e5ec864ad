#include "stats/stat.h"

#include <algorithm>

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
  auto stat = std::make_unique<TStat>();
  stat->name = name;
  stat->usertype = usertype;
  stat->kvrn = kvrn;
  stat->score = score;
  stat->kills = kills;
  stat->deaths = deaths;
  stat->assists = assists;
  stat->mvps = mvps;
  stat->time = time;
  list->push_back(std::move(stat));
  return 0;
}

TStat* TStat::FindKVRN(int64_t id) {
  if (!list) return nullptr;
  for (const auto& stat : *list) {
    if (stat->kvrn == id) return stat.get();
  }
  return nullptr;
}

TStat* EntryAt(int32_t position) {
  if (!TStat::list || position < 0 || static_cast<size_t>(position) >= TStat::list->size()) {
    return nullptr;
  }
  return (*TStat::list)[static_cast<size_t>(position)].get();
}

void RemoveFromList(TStat* stat) {
  if (!TStat::list) return;
  auto& l = *TStat::list;
  auto it = std::find_if(l.begin(), l.end(), [stat](const auto& p) { return p.get() == stat; });
  if (it != l.end()) l.erase(it);
}
