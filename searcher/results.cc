// EmitResultLine and the result sinks.
#include "searcher/results.h"

#include "common/console/console.h"

namespace lexi {
namespace {

// The date with its century in front, so that dates compare in time order as text.
std::string WithCentury(std::string_view date) {
  // Both leading characters must be digits before they are turned into a number; a date that is
  // too short or starts with blanks falls through to "19". "03-01-01" gives 3, below 80, and
  // becomes "2003-01-01", while "99-06-01" becomes "1999-06-01".
  const bool digits = date.size() >= 2 && date[0] >= '0' && date[0] <= '9' && date[1] >= '0' &&
                      date[1] <= '9';
  const bool this_century = digits && (date[0] - '0') * 10 + (date[1] - '0') < 80;
  return (this_century ? "20" : "19") + std::string(date);
}

// A short write only raises output_failed, which nothing here clears again, so listing goes on and
// the caller has to look at the flag.
void WriteOutputLine(ResultContext& ctx, std::string_view line) {
  if (std::fwrite(line.data(), 1, line.size(), ctx.output) != line.size() ||
      std::fwrite("\r\n", 1, 2, ctx.output) != 2) {
    ctx.output_failed = true;
  }
}

}  // namespace

// The comparison is strict, so a file dated on the /SINCE= day itself stays listed.
bool DateBeforeSince(std::string_view date, std::string_view since) {
  return WithCentury(date) < WithCentury(since);
}

void EmitRow(ResultContext& ctx, const FileInfoRow& row, double score, int32_t hit_total) {
  const SearcherSettings& settings = *ctx.settings;
  // Both exclusions return before the count is raised. A dropped row therefore uses up none of the
  // /TOP= limit, and ListBest walks on to lower scores.
  if (!settings.since.empty() && DateBeforeSince(row.Date.Raw(), settings.since)) return;
  if (!settings.area.empty() && row.DirArea.Get() != settings.area) return;
  ++ctx.listed_count;
  const BuiltLine built = BuildResultLine(*ctx.format, {&row, score, hit_total});
  if (settings.HasOutputFile()) {
    WriteOutputLine(ctx, built.line);
  } else if (settings.HasViewer()) {
    if (ctx.listed_count <= kMaxMenuLines) {
      const auto n = static_cast<std::size_t>(ctx.listed_count);
      ctx.menu->lines[n] = built.line;
      ctx.menu->keys[n] = {row.DocNum, row.SplitItem};
    }
    const int length = static_cast<int>(built.line.size());
    if (length > ctx.menu->longest_line) ctx.menu->longest_line = length;
    return;  // the menu shows the first piece of a description only
  } else {
    PrintLine(built.line);
  }
  for (const std::string& piece : built.more_pieces) {
    const std::string line = settings.continuation + piece;
    if (settings.HasOutputFile()) {
      WriteOutputLine(ctx, line);
    } else {
      PrintLine(line);
    }
  }
}

Status EmitResultLine(ResultContext& ctx, int32_t doc_num, int16_t split_item, double score,
                      int32_t hit_total) {
  TableStore& store = *ctx.store;
  // The two-part key relies on ByDoc being the current index of FileInfo.
  LEXI_RETURN_IF_ERROR(store.SeekEqual(ctx.file_info, {int64_t{doc_num}, int64_t{split_item}}));
  if (store.AtEnd(ctx.file_info)) return Status::Ok();
  FileInfoRow row;
  LEXI_RETURN_IF_ERROR(ReadRow(store, ctx.file_info, &row));
  EmitRow(ctx, row, score, hit_total);
  return Status::Ok();
}

}  // namespace lexi
