// Result line formats: a format string of literal text and variables ("%FNAME(12)%") compiled
// once at start-up, and the building of one result line (with its description continuation
// pieces) from a FileInfo row and its score. Knows nothing of where lines go (results.h sends
// them) or of tables.
//
// The compiled form is a list of items, each a literal character or a variable with its width,
// so that any literal character, control codes included, stands for itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "indexdb/schema.h"

namespace lexi {

inline constexpr const char* kDefaultFormat = "%fratc% %fname(12)% %fdate(mm-dd-yy)% %fdesc(45)%";
inline constexpr int kMaxDescriptionPieces = 10;

// The variable codes of the compiled form.
enum class FormatCode : int {
  kLiteral = 0,
  kPath = 1,   // %FPATH  FileInfo.DirName, left
  kName = 2,   // %FNAME  FileInfo.FileName, left
  kSize = 3,   // %FSIZE  FileInfo.Size, right
  kMonth = 4,  // %FDATE  month, day and year fields of a date pattern, left, width 2
  kDay = 5,
  kYear = 6,
  kTime = 7,   // %FTIME  FileInfo.Time, width 5
  kRate = 8,   // %FRATE  hits per thousand words, right
  kDesc = 9,   // %FDESC  FileInfo.FileDesc, wrapped, left
  kWords = 10,  // %FWORD  FileInfo.WordCt, right
  kHits = 11,   // %FOCCR  the file's hit total, right
  kFiller = 12,  // %FILLR  nothing
  kRating = 13,  // %FRATC  one density character, right
};

struct FormatItem {
  FormatCode code = FormatCode::kLiteral;
  int width = 0;     // 0: no width given
  char literal = 0;  // kLiteral: the character
  bool operator==(const FormatItem&) const = default;
};
using CompiledFormat = std::vector<FormatItem>;

// The outcome of CompileFormat: the items, or the message of the first error ("Missing paired
// format string after ...", "Invalid format specifier for ...", "Invalid format variable in ...").
struct FormatCompilation {
  CompiledFormat format;
  std::string error;
  bool ok() const { return error.empty(); }
};

// Compiles `format_string`; an empty one compiles the default format.
FormatCompilation CompileFormat(std::string_view format_string);

// The format string the init file sets: the rest of its last line that begins with "FO=" or
// "F=" (any letter case; lines as read, untrimmed). Empty when `init_host_path` is empty, cannot
// be read or holds no such line.
std::string FormatFromInitFile(const std::string& init_host_path);

// Fits `text` to `width` columns: left-aligned (cut or padded on the right) or right-aligned (cut
// or padded on the left), at most 100 blanks of padding; width 0 strips trailing blanks (left) or
// both ends (right).
std::string FitField(std::string_view text, int width, bool left_aligned);

// The pieces a description is wrapped into for a %FDESC field of `width` (at most 10; the last
// piece takes whatever text remains, so no character is lost).
std::vector<std::string> WrapDescription(std::string_view description, int width);

// The %FRATE text of a score: hits per thousand words with one digit after the point at most
// (" 4.0", " .2", " 5").
std::string RateText(double score);
// The %FRATC character of a score: ".", light, medium, dark shade or full block.
char RatingChar(double score);

// What a result line shows of one file.
struct ResultValues {
  const FileInfoRow* row = nullptr;
  double score = 0;      // hits divided by words
  int32_t hit_total = 0;  // FileWins.WordCt
};

// One built result line: the line (trailing blanks removed) and the description's further pieces.
struct BuiltLine {
  std::string line;
  std::vector<std::string> more_pieces;
};
BuiltLine BuildResultLine(const CompiledFormat& format, const ResultValues& values);

}  // namespace lexi
