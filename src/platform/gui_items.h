#pragma once
// The combo box's items: text and tooltip per item, packed into one character buffer so
// that a box with a million items stays small and cheap to fill. Appended items reach the
// views in one batch (Publish): a row-by-row insertion costs more in the views than the
// items themselves.
#include <QAbstractListModel>
#include <cstdint>
#include <vector>

#include "platform/text.h"

#ifdef EDITOR_TEST_SEAMS
// Test seam: the Nth allocation of a refill's store (1-based, counted from its StageReserve)
// throws std::bad_alloc; 0 never.
extern int failRefillAllocation;
#endif

class ItemModel final : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  int Count() const { return static_cast<int>(ends_.size() / 2); }  // published or not
  bool Pending() const { return published_ < Count(); }
  void Publish();
  std::u16string Text(int row) const;
  std::u16string Tip(int row) const;
  void Append(const std::u16string& text, const std::u16string& tip);  // unpublished until Publish
  // A refill made apart from the rows the views see: StageReserve (which drops an earlier
  // one) and Stage build it and throw std::bad_alloc when they cannot get the memory; Swap
  // puts it in place of the rows at once, the store swapped without a throw, and Unstage
  // drops it.
  void StageReserve(int count, size_t chars);
  void Stage(const std::u16string& text, const std::u16string& tip);
  void Swap();
  void Unstage() noexcept;
  // These publish first.
  void Replace(int row, const std::u16string& text, const std::u16string& tip);
  void Remove(int row);
  void Clear();

 private:
  // Item i's text is chars_[Start(2i), ends_[2i]), its tip chars_[ends_[2i], ends_[2i+1]).
  size_t Start(size_t slot) const { return slot == 0 ? 0 : ends_[slot - 1]; }
  QString Slice(size_t slot) const;
  void Shift(size_t fromSlot, int64_t delta);

  std::u16string chars_;  // all texts and tips, back to back
  std::vector<uint32_t> ends_;
  std::u16string stagedChars_;  // the refill being made, laid out as chars_ and ends_
  std::vector<uint32_t> stagedEnds_;
  int published_ = 0;  // the rows the views know of
};
