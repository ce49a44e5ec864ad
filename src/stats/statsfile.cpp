#include "stats/statsfile.h"

#include "platform/files.h"
#include "platform/stream.h"
#include "stats/stat.h"

namespace {

const std::u16string kAlphaHeader = u"userstats alpha";
const std::u16string kSteamHeader = u"userstats steam";
constexpr int64_t kSteamBlock = 33;
constexpr int64_t kAlphaBlock = 20;

// Reads the records after the header into list. Throws when the file comes up short.
void ReadRecords(TCStream& in, Layout layout, TList& list) {
  const int64_t block = layout == Layout::Steam ? kSteamBlock : kAlphaBlock;
  while (!in.Eof()) {
    auto stat = std::make_unique<TStat>();
    stat->name = in.ReadLine();
    if (in.Size() - in.Pos() < block) break;  // a cut-off last record is dropped
    if (layout == Layout::Steam) {
      stat->usertype = in.ReadByte();
      stat->kvrn = in.ReadLong();
      stat->score = in.ReadInt();
      stat->kills = in.ReadInt();
      stat->deaths = in.ReadInt();
      stat->assists = in.ReadInt();
      stat->mvps = in.ReadInt();
      stat->time = in.ReadInt();
    } else {
      stat->kvrn = in.ReadInt();  // widened with its sign
      stat->score = in.ReadInt();
      stat->kills = in.ReadInt();
      stat->deaths = in.ReadInt();
      stat->time = in.ReadInt();
    }
    list.push_back(std::move(stat));
  }
}

void WriteRecord(TSaveStream& out, Layout layout, const TStat& stat) {
  if (!out.WriteLine(stat.name)) throw TStreamWriteException();
  if (layout == Layout::Steam) {
    out.WriteByte(stat.usertype & 0xFF);
    out.WriteLong(stat.kvrn);
    out.WriteInt(stat.score);
    out.WriteInt(stat.kills);
    out.WriteInt(stat.deaths);
    out.WriteInt(stat.assists);
    out.WriteInt(stat.mvps);
    out.WriteInt(stat.time);
  } else {
    out.WriteInt(static_cast<int32_t>(stat.kvrn));  // the low 32 bits
    out.WriteInt(stat.score);
    out.WriteInt(stat.kills);
    out.WriteInt(stat.deaths);
    out.WriteInt(stat.time);
  }
}

}  // namespace

int ReadStatsFile(Layout& layout) {
  if (FileType(kOldStatsPath) == FileKind::File) RemoveFile(kOldStatsPath);

  auto in = TCStream::OpenRead(kStatsPath);
  if (!in) return 0;
  Layout fileLayout;
  // Both headers are equally long: a longer first line is refused without reading it whole.
  const std::optional<std::u16string> header = in->ReadLineAtMost(kSteamHeader.size());
  if (!header) return 0;
  if (*header == kAlphaHeader) {
    fileLayout = Layout::Alpha;
  } else if (*header == kSteamHeader) {
    fileLayout = Layout::Steam;
  } else {
    return 0;
  }

  // Read into a list of our own: a failed load must leave the one in use untouched.
  auto fresh = std::make_unique<TList>();
  try {
    ReadRecords(*in, fileLayout, *fresh);
  } catch (const TStreamReadException&) {
    return 0;  // the file shrank while being read
  }
  in->Close();

  TStat::list = std::move(fresh);
  TStat::saved = true;
  layout = fileLayout;
  return 1;
}

SaveResult WriteStatsFile(Layout layout) {
  if (!TStat::list) return SaveResult::NoList;
  auto out = TSaveStream::OpenWrite(kStatsPath);
  if (!out) return SaveResult::CannotWrite;
  try {
    if (!out->WriteLine(layout == Layout::Steam ? kSteamHeader : kAlphaHeader)) {
      return SaveResult::CannotWrite;
    }
    for (const auto& stat : *TStat::list) WriteRecord(*out, layout, *stat);
  } catch (const TStreamWriteException&) {
    return SaveResult::CannotWrite;  // dropping the stream leaves the old file as it was
  }
  if (!out->Commit()) return SaveResult::CannotWrite;
  TStat::saved = true;
  return SaveResult::Saved;
}
