/*
 * Keeps every item's text and tip in one UTF-16 string, with a vector of 32-bit end offsets
 * holding two entries per row: row r's text is slot 2r and its tip is slot 2r+1, and a slot's
 * characters run from Start(slot) up to its end. Appended rows count in Count() but views see only
 * published_ rows until Publish announces them in one insertion. A second, staged string and
 * vector build a refill beside the live ones, and Swap exchanges the two inside a model reset.
 * Replace and Remove publish first, then edit the string and shift every later offset.
 */
#include "platform/gui_items.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

// Offsets are 32-bit: no store holds more characters than that.
constexpr size_t kMaxChars = std::numeric_limits<uint32_t>::max();

#ifdef EDITOR_TEST_SEAMS
// Counts allocating steps since the last StageReserve; the step that reaches failRefillAllocation
// throws bad_alloc. A value of 0 never matches, because the count is at least 1 after the
// increment.
int refillAllocations = 0;
void Allocating() {
  if (++refillAllocations == failRefillAllocation) throw std::bad_alloc();
}
#else
void Allocating() {}
#endif

}  // namespace

#ifdef EDITOR_TEST_SEAMS
int failRefillAllocation = 0;
#endif

int ItemModel::rowCount(const QModelIndex& parent) const {
  // A flat list, so only the root has rows; appended rows stay invisible until published.
  return parent.isValid() ? 0 : published_;
}

QVariant ItemModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= published_) return {};
  // Row 3, for example, reads its text from slot 6 and its tip from slot 7.
  const size_t slot = static_cast<size_t>(index.row()) * 2;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return Slice(slot);
    case Qt::ToolTipRole:
      return Slice(slot + 1);
    default:
      return {};
  }
}

QString ItemModel::Slice(size_t slot) const {
  const size_t start = Start(slot);
  return QString::fromUtf16(chars_.data() + start, static_cast<qsizetype>(ends_[slot] - start));
}

std::u16string ItemModel::Text(int row) const {
  const size_t slot = static_cast<size_t>(row) * 2;
  return chars_.substr(Start(slot), ends_[slot] - Start(slot));
}

std::u16string ItemModel::Tip(int row) const {
  const size_t slot = static_cast<size_t>(row) * 2 + 1;
  return chars_.substr(Start(slot), ends_[slot] - Start(slot));
}

// Removing 5 characters, for example, subtracts 5 from every end offset from fromSlot on.
void ItemModel::Shift(size_t fromSlot, int64_t delta) {
  for (size_t i = fromSlot; i < ends_.size(); ++i) {
    ends_[i] = static_cast<uint32_t>(ends_[i] + delta);
  }
}

// No view is told here; published_ stays where it was, so the new row waits for Publish.
void ItemModel::Append(const std::u16string& text, const std::u16string& tip) {
  chars_.append(text);
  ends_.push_back(static_cast<uint32_t>(chars_.size()));
  chars_.append(tip);
  ends_.push_back(static_cast<uint32_t>(chars_.size()));
}

void ItemModel::StageReserve(int count, size_t chars) {
  // Dropping any earlier refill first is what lets the next Begin throw one away.
  Unstage();
#ifdef EDITOR_TEST_SEAMS
  refillAllocations = 0;
#endif
  // A count of 0 or less reserves nothing, but items can still be staged afterwards.
  if (count <= 0) return;
  if (chars > kMaxChars) throw std::bad_alloc();
  Allocating();
  stagedEnds_.reserve(2 * static_cast<size_t>(count));
  Allocating();
  stagedChars_.reserve(chars);
}

void ItemModel::Stage(const std::u16string& text, const std::u16string& tip) {
  const size_t more = text.size() + tip.size();
  // Written as a subtraction so that the size check itself cannot overflow; the refill's
  // characters must stay within 32-bit offsets.
  if (more > kMaxChars - stagedChars_.size()) throw std::bad_alloc();
  // Counts a step only when appending would have to grow the storage, so the test counter tracks
  // real allocations.
  if (stagedChars_.capacity() - stagedChars_.size() < more) Allocating();
  if (stagedEnds_.capacity() - stagedEnds_.size() < 2) Allocating();
  stagedChars_.append(text);
  stagedEnds_.push_back(static_cast<uint32_t>(stagedChars_.size()));
  stagedChars_.append(tip);
  stagedEnds_.push_back(static_cast<uint32_t>(stagedChars_.size()));
}

void ItemModel::Swap() {
  // A reset because every row may differ; views read all rows again.
  beginResetModel();
  chars_.swap(stagedChars_);
  ends_.swap(stagedEnds_);
  published_ = Count();
  endResetModel();
  // After the swap, the staged members hold the items that were shown, and this frees them.
  Unstage();  // the items that were shown
}

void ItemModel::Unstage() noexcept {
  // Swapping with empty containers releases their capacity, which clear() would keep.
  std::u16string().swap(stagedChars_);
  std::vector<uint32_t>().swap(stagedEnds_);
}

void ItemModel::Publish() {
  if (!Pending()) return;
  // With 3 rows shown and 5 stored, for example, rows 3 to 4 are announced.
  beginInsertRows(QModelIndex(), published_, Count() - 1);
  published_ = Count();
  endInsertRows();
}

void ItemModel::Replace(int row, const std::u16string& text, const std::u16string& tip) {
  Publish();
  const size_t slot = static_cast<size_t>(row) * 2;
  const size_t start = Start(slot);
  // The tip's end, so that start to end spans both the text and the tip.
  const size_t end = ends_[slot + 1];
  const int64_t delta =
      static_cast<int64_t>(text.size() + tip.size()) - static_cast<int64_t>(end - start);
  chars_.replace(start, end - start, text + tip);
  ends_[slot] = static_cast<uint32_t>(start + text.size());
  ends_[slot + 1] = static_cast<uint32_t>(start + text.size() + tip.size());
  // Slot + 2 is the first slot of the next row.
  Shift(slot + 2, delta);
  const QModelIndex changed = index(row);
  emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
}

void ItemModel::Remove(int row) {
  Publish();
  beginRemoveRows(QModelIndex(), row, row);
  const size_t slot = static_cast<size_t>(row) * 2;
  const size_t start = Start(slot);
  const size_t end = ends_[slot + 1];
  chars_.erase(start, end - start);
  ends_.erase(ends_.begin() + static_cast<ptrdiff_t>(slot),
              ends_.begin() + static_cast<ptrdiff_t>(slot + 2));
  // After the erase, the slots that followed now begin at slot.
  Shift(slot, -static_cast<int64_t>(end - start));
  // The row was published, since Publish ran first.
  --published_;
  endRemoveRows();
}

void ItemModel::Clear() {
  beginResetModel();
  std::u16string().swap(chars_);
  std::vector<uint32_t>().swap(ends_);
  published_ = 0;
  endResetModel();
}
