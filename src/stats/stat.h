#pragma once
// One player's record, the record list and the saved flag.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/text.h"

struct TStat;
using TList = std::vector<std::unique_ptr<TStat>>;  // owns its records, in file order

struct TStat {
  std::u16string name;
  int32_t usertype = 0;
  int64_t kvrn = 0;
  int32_t score = 0;
  int32_t kills = 0;
  int32_t deaths = 0;
  int32_t assists = 0;
  int32_t mvps = 0;
  int32_t time = 0;

  static std::unique_ptr<TList> list;  // none until the first load
  static bool saved;

  static int ResetList();
  static int AddList(const std::u16string& name, int32_t usertype, int64_t kvrn, int32_t score,
                     int32_t kills, int32_t deaths, int32_t assists, int32_t mvps, int32_t time);
  static TStat* FindKVRN(int64_t id);
};

// The record at a 0-based position of the list, or nullptr.
TStat* EntryAt(int32_t position);
// Takes the record itself out of the list (not one equal to it); the rest move up.
void RemoveFromList(TStat* stat);
