#include "ui/actions.h"

#include <new>

#include "platform/gui.h"
#include "stats/statsfile.h"
#include "ui/windows.h"

TStat* currentRecord = nullptr;
int32_t currentIndex = 0;

namespace {

// The entry fields' texts when the current player was shown or last saved.
std::u16string keptTexts[F_COUNT];

// The decimal id behind "#": the tooltip of every item made from a record. Written into
// tip, so that a refill of a million items reuses one buffer.
const std::u16string& IdTip(int64_t kvrn, std::u16string& tip) {
  tip.assign(1, u'#');
  AppendDecimal(tip, kvrn);
  return tip;
}

std::u16string IdTip(int64_t kvrn) {
  std::u16string tip;
  return IdTip(kvrn, tip);
}

int32_t FieldInt(TGadget* field) {
  return TextToInt(GetText(field));
}

// The account id field: all 64 bits in the newer layout, 32 bits sign-extended in the older.
int64_t FieldId(TGadget* field, bool steam) {
  return steam ? TextToLong(GetText(field)) : int64_t{TextToInt(GetText(field))};
}

Layout ChosenLayout() {
  return IsSteamLayout() ? Layout::Steam : Layout::Alpha;
}

// The store phase of a commit: every field whole, whatever the layout (the save decides what
// reaches the file); the item takes the typed name and loses its tooltip.
void StoreEntry() {
  TStat& s = *currentRecord;
  const bool steam = IsSteamLayout();
  const std::u16string name = GetText(entryFields[F_NAME]);
  s.name = name;
  s.usertype = FieldInt(entryFields[F_USERTYPE]);
  s.kvrn = FieldId(entryFields[F_KVRN], steam);
  s.score = FieldInt(entryFields[F_SCORE]);
  s.kills = FieldInt(entryFields[F_KILLS]);
  s.deaths = FieldInt(entryFields[F_DEATHS]);
  s.assists = FieldInt(entryFields[F_ASSISTS]);
  s.mvps = FieldInt(entryFields[F_MVPS]);
  s.time = FieldInt(entryFields[F_TIME]);
  ModifyGadgetItem(entrySelector, currentIndex, name, 0, -1, std::u16string(), nullptr);
  TStat::saved = false;
}

}  // namespace

bool IsSteamLayout() {
  return ButtonState(preSteamCheckbox) == 0;
}

int LoadStats() {
  // The list in use waits aside while the file is read, and comes back if the load fails:
  // also when there is no memory for the new list or for the selector's new items, which are
  // made beside the items shown.
  std::unique_ptr<TList> kept = std::move(TStat::list);
  const bool keptSaved = TStat::saved;
  Layout layout = ChosenLayout();
  bool loaded = false;
  try {
    loaded = ReadStatsFile(layout) != 0;
    if (loaded) {
      // The exact length of every text and tip, so the store is made once, at its size.
      size_t chars = 0;
      for (const TStat* stat : *TStat::list)
        chars += stat->name.size() + 1 + DecimalLength(stat->kvrn);
      BeginGadgetRefill(entrySelector, static_cast<int>(TStat::list->size()), chars);
      std::u16string tip;
      for (const TStat* stat : *TStat::list)
        AddRefillItem(entrySelector, stat->name, IdTip(stat->kvrn, tip));
    }
  } catch (const std::bad_alloc&) {
    loaded = false;
  }
  if (!loaded) {
    DropGadgetRefill(entrySelector);
    TStat::list = std::move(kept);
    TStat::saved = keptSaved;
    Notify(u"Failed to load stats", true);
    return 0;
  }
  SetButtonState(preSteamCheckbox, layout == Layout::Alpha ? 1 : 0);
  currentRecord = nullptr;
  ClearEntryFields();
  EndGadgetRefill(entrySelector);
  SetEnabled(addButton, true);
  SetEnabled(createButton, true);
  SetEnabled(saveButton, true);
  SetEnabled(removeButton, true);
  return 0;
}

int SelectEntry(int32_t index) {
  currentIndex = index;
  currentRecord = EntryAt(index);
  if (!currentRecord) return 0;
  const TStat& s = *currentRecord;
  SetText(entryFields[F_NAME], s.name);
  SetText(entryFields[F_USERTYPE], DecimalText(s.usertype));
  SetText(entryFields[F_KVRN], DecimalText(s.kvrn));
  SetText(entryFields[F_SCORE], DecimalText(s.score));
  SetText(entryFields[F_KILLS], DecimalText(s.kills));
  SetText(entryFields[F_DEATHS], DecimalText(s.deaths));
  SetText(entryFields[F_ASSISTS], DecimalText(s.assists));
  SetText(entryFields[F_MVPS], DecimalText(s.mvps));
  SetText(entryFields[F_TIME], DecimalText(s.time));
  KeepEntryTexts();
  return 0;
}

int ClearEntryFields() {
  for (TGadget* field : entryFields) SetText(field, std::u16string());
  return 0;
}

void CommitEntry() {
  TStat& s = *currentRecord;
  const bool steam = IsSteamLayout();

  // Compare as the chosen layout would store the values: the user type as a byte, and in the
  // older layout the fields it lacks as 0.
  const std::u16string name = GetText(entryFields[F_NAME]);
  const int32_t usertype = steam ? (FieldInt(entryFields[F_USERTYPE]) & 0xFF) : 0;
  const int64_t kvrn = FieldId(entryFields[F_KVRN], steam);
  const int32_t assists = steam ? FieldInt(entryFields[F_ASSISTS]) : 0;
  const int32_t mvps = steam ? FieldInt(entryFields[F_MVPS]) : 0;
  if (name == s.name && usertype == s.usertype && kvrn == s.kvrn &&
      FieldInt(entryFields[F_SCORE]) == s.score && FieldInt(entryFields[F_KILLS]) == s.kills &&
      FieldInt(entryFields[F_DEATHS]) == s.deaths && assists == s.assists && mvps == s.mvps &&
      FieldInt(entryFields[F_TIME]) == s.time) {
    return;
  }
  StoreEntry();
}

void CommitIfSelected() {
  if (currentRecord) CommitEntry();
}

void KeepEntryTexts() {
  for (int f = 0; f < F_COUNT; ++f) keptTexts[f] = GetText(entryFields[f]);
}

void CommitIfEdited() {
  if (!currentRecord) return;
  // Texts, not values: ticking the check box changes how the fields read, not what they say.
  for (int f = 0; f < F_COUNT; ++f) {
    if (GetText(entryFields[f]) != keptTexts[f]) {
      CommitEntry();
      return;
    }
  }
}

int AddEntry() {
  const bool steam = IsSteamLayout();
  const std::u16string name = GetText(createFields[F_NAME]);
  const int32_t usertype = steam ? (FieldInt(createFields[F_USERTYPE]) & 0xFF) : 0;
  const int64_t kvrn = FieldId(createFields[F_KVRN], steam);
  const int32_t score = FieldInt(createFields[F_SCORE]);
  const int32_t kills = FieldInt(createFields[F_KILLS]);
  const int32_t deaths = FieldInt(createFields[F_DEATHS]);
  const int32_t assists = steam ? FieldInt(createFields[F_ASSISTS]) : 0;
  const int32_t mvps = steam ? FieldInt(createFields[F_MVPS]) : 0;
  const int32_t time = FieldInt(createFields[F_TIME]);

  if (kvrn <= 0) {
    Notify(u"You must specify an kvrn id!", true);
    return 0;
  }
  if (name.empty()) {
    Notify(u"You must specify a name!", true);
    return 0;
  }
  if (TStat::FindKVRN(kvrn)) {
    Notify(u"This K.V.R.N ID is already in the stats list!", true);
    return 0;
  }
  TStat::AddList(name, usertype, kvrn, score, kills, deaths, assists, mvps, time);
  AddGadgetItem(entrySelector, name, 0, -1, IdTip(kvrn), nullptr);
  return 1;
}

int ClearCreateFields() {
  for (TGadget* field : createFields) SetText(field, std::u16string());
  return 0;
}

void RemoveEntry() {
  if (!currentRecord || !TStat::list) return;
  RemoveFromList(currentRecord);
  RemoveGadgetItem(entrySelector, currentIndex);
  currentIndex = 0;
  currentRecord = nullptr;
  ClearEntryFields();
  // The removal is lost unless saved, so closing must ask.
  TStat::saved = false;
}

void SaveStats() {
  switch (WriteStatsFile(ChosenLayout())) {
    case SaveResult::NoList:
      Notify(u"Failed to save stats, load stats first", true);
      break;
    case SaveResult::CannotWrite:
      Notify(u"Failed to save stats, cannot write in file", true);
      break;
    case SaveResult::Saved:
      Notify(u"Stats saved succesfully!", false);
      break;
  }
}
