#pragma once
// One player's record, the record list and the saved flag.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/text.h"

class TList;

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

// The record list: its records, in file order, stored inline in large chunks rather than one
// heap block each. Records are handled by reference and told apart by identity, so a record
// keeps its address for as long as the list lives: a chunk never grows past the room it was
// made with, removing a record only marks its slot, and no other record moves.
// Iterating yields a TStat* for each record in order.
class TList {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TStat*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = TStat*;

    iterator() = default;
    TStat* operator*() const { return &list_->Slot(slot_); }
    iterator& operator++() {
      slot_ = list_->NextInList(slot_ + 1);
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++*this;
      return was;
    }
    bool operator==(const iterator& other) const { return slot_ == other.slot_; }

   private:
    friend class TList;
    iterator(TList* list, size_t slot) : list_(list), slot_(slot) {}
    TList* list_ = nullptr;
    size_t slot_ = 0;
  };

  // A new record (empty name, zeros) at the end.
  TStat& AddLast() {
    if (slots_ % kChunk == 0) NewChunk();
    ++slots_;
    return chunks_.back().emplace_back();
  }
  // Room in the chunk table for this many records, when a load knows about how many come.
  void Reserve(size_t records) { chunks_.reserve(records / kChunk + 1); }
  // Takes that very record out; false when it is not in the list.
  bool Remove(const TStat* stat);
  // The record at a 0-based position, or nullptr.
  TStat* At(size_t position);

  size_t size() const { return slots_ - removedCount_; }
  bool empty() const { return size() == 0; }
  iterator begin() { return {this, NextInList(0)}; }
  iterator end() { return {this, slots_}; }

 private:
  static constexpr size_t kChunk = 4096;  // records per chunk

  void NewChunk();
  TStat& Slot(size_t slot) { return chunks_[slot / kChunk][slot % kChunk]; }
  bool InList(size_t slot) const { return slot >= removed_.size() || !removed_[slot]; }
  size_t NextInList(size_t slot) const {
    while (slot < slots_ && !InList(slot)) ++slot;
    return slot;
  }

  std::vector<std::vector<TStat>> chunks_;  // each made with room for kChunk records
  size_t slots_ = 0;
  std::vector<bool> removed_;  // one bit per slot, up to the last slot removed
  size_t removedCount_ = 0;
};

// The record at a 0-based position of the list, or nullptr.
TStat* EntryAt(int32_t position);
// Takes the record itself out of the list (not one equal to it); the rest move up.
void RemoveFromList(TStat* stat);
