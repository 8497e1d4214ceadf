// CompileFormat, FitField, the description wrap, the rating fields and the building of a line.
#include "searcher/result_format.h"

#include <cmath>
#include <cstdio>

#include "common/fs/line_reader.h"
#include "common/text/ascii.h"
#include "common/text/number_format.h"
#include "common/text/strings.h"

namespace lexi {
namespace {

constexpr std::size_t kFieldPadding = 100;
constexpr const char* kDefaultDatePattern = "MM/DD/YY";
// The five density characters of %FRATC: ".", light, medium and dark shade, full block.
constexpr char kRatingChars[] = {'.', '\xB0', '\xB1', '\xB2', '\xDB'};

struct NamedCode {
  const char* name;
  FormatCode code;
};
// The variables that take a width, by their first six characters.
constexpr NamedCode kWidthVariables[] = {
    {"%FPATH", FormatCode::kPath},  {"%FNAME", FormatCode::kName},
    {"%FSIZE", FormatCode::kSize},  {"%FRATE", FormatCode::kRate},
    {"%FDESC", FormatCode::kDesc},  {"%FWORD", FormatCode::kWords},
    {"%FOCCR", FormatCode::kHits},  {"%FILLR", FormatCode::kFiller},
    {"%FRATC", FormatCode::kRating},
};

std::string RightTrimmed(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

// A number as the console's number-to-text form gives it inside a line: a blank in place of the
// sign of a non-negative number, the digits, no blank after them.
std::string NumberText(int64_t n) {
  std::string text = ConsoleNumber(n);
  text.pop_back();
  return text;
}

// Appends the fields of a %FDATE pattern: M, D and Y each give a two-character field and take
// two pattern characters; anything else is literal and takes one.
void AppendDatePattern(std::string_view pattern, CompiledFormat* out) {
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    const FormatCode code = c == 'M'   ? FormatCode::kMonth
                            : c == 'D' ? FormatCode::kDay
                            : c == 'Y' ? FormatCode::kYear
                                       : FormatCode::kLiteral;
    if (code == FormatCode::kLiteral) {
      out->push_back({FormatCode::kLiteral, 0, c});
      i += 1;
    } else {
      out->push_back({code, 2, 0});
      i += 2;
    }
  }
}

// Compiles one variable, `text` from its "%" to its closing "%", upper-cased. Returns the error
// message, empty when it compiled.
std::string CompileVariable(const std::string& text, CompiledFormat* out) {
  const std::size_t paren = text.find('(');
  const bool has_argument = paren != std::string::npos;
  std::string argument;
  if (has_argument) {
    // What follows "(" without the variable's last two characters, normally ")" and "%".
    const std::string after = text.substr(paren + 1);
    if (after.size() > 2) argument = after.substr(0, after.size() - 2);
  }
  const std::string name = text.substr(0, 6);
  if (name == "%FDATE") {
    AppendDatePattern(has_argument && !argument.empty() ? argument : kDefaultDatePattern, out);
    return std::string();
  }
  // A width must be a positive number; no argument means no width.
  const int width = has_argument ? RoundHalfEven(ReadNumber(argument)) : 0;
  if (has_argument && width <= 0) return "Invalid format specifier for " + text;
  if (name == "%FTIME") {
    out->push_back({FormatCode::kTime, 5, 0});
    return std::string();
  }
  for (const NamedCode& v : kWidthVariables) {
    if (name == v.name) {
      out->push_back({v.code, width, 0});
      return std::string();
    }
  }
  return "Invalid format variable in " + text;
}

std::string DateField(const FileInfoRow& row, FormatCode code) {
  const std::string_view date = row.Date.Raw();  // yy-mm-dd
  switch (code) {
    case FormatCode::kMonth:
      return std::string(date.substr(3, 2));
    case FormatCode::kDay:
      return std::string(date.substr(6, 2));
    default:
      return std::string(date.substr(0, 2));
  }
}

}  // namespace

FormatCompilation CompileFormat(std::string_view format_string) {
  FormatCompilation result;
  std::string_view rest = format_string.empty() ? std::string_view(kDefaultFormat) : format_string;
  while (!rest.empty()) {
    if (rest[0] != '%') {
      result.format.push_back({FormatCode::kLiteral, 0, rest[0]});
      rest.remove_prefix(1);
      continue;
    }
    const std::size_t close = rest.find('%', 1);
    if (close == std::string_view::npos) {
      result.error = "Missing paired format string after " + std::string(rest);
      break;
    }
    const std::string variable = UpperAscii(rest.substr(0, close + 1));
    rest.remove_prefix(close + 1);
    result.error = CompileVariable(variable, &result.format);
    if (!result.error.empty()) break;
  }
  if (!result.ok()) result.format.clear();
  return result;
}

std::string FormatFromInitFile(const std::string& init_host_path) {
  std::string format;
  if (init_host_path.empty()) return format;
  LineReader reader;
  if (reader.OpenHost(init_host_path) != 0) return format;
  std::string line;
  while (reader.ReadLine(&line)) {
    if (line.size() >= 3 && UpperAscii(line.substr(0, 3)) == "FO=") {
      format = line.substr(3);
    } else if (line.size() >= 2 && UpperAscii(line.substr(0, 2)) == "F=") {
      format = line.substr(2);
    }
  }
  return format;
}

std::string FitField(std::string_view text, int width, bool left_aligned) {
  if (width <= 0) return left_aligned ? RightTrimmed(text) : std::string(TrimBlanks(text));
  const std::size_t w = static_cast<std::size_t>(width);
  if (left_aligned) {
    std::string padded = std::string(text) + std::string(kFieldPadding, ' ');
    if (padded.size() > w) padded.resize(w);
    return padded;
  }
  std::string padded = std::string(kFieldPadding, ' ') + std::string(text);
  return padded.size() > w ? padded.substr(padded.size() - w) : padded;
}

std::vector<std::string> WrapDescription(std::string_view description, int width) {
  std::string rest = RightTrimmed(description);
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  if (w == 0 || rest.size() <= w) return {rest};
  std::vector<std::string> pieces;
  while (!rest.empty()) {
    if (static_cast<int>(pieces.size()) == kMaxDescriptionPieces - 1) {
      pieces.push_back(rest);
      break;
    }
    const int blank = RINSTR(std::string_view(rest).substr(0, w), " ");
    if (blank == 0) {
      pieces.push_back(rest);
      break;
    }
    const std::size_t p = static_cast<std::size_t>(blank);
    pieces.push_back(RightTrimmed(std::string_view(rest).substr(0, p - 1)));
    rest = std::string(TrimLeadingBlanks(std::string_view(rest).substr(p)));
    if (rest.size() < w) {
      pieces.push_back(rest);
      break;
    }
  }
  return pieces;
}

std::string RateText(double score) {
  const float x = static_cast<float>(score * 1000.0);
  if (!std::isfinite(x)) return " 0";
  if (x == std::trunc(x) || std::fabs(x) >= 1.0e7f) {
    return NumberText(static_cast<int64_t>(std::llround(static_cast<double>(x))));
  }
  // Seven significant digits and no zero before the point, as the console shows a
  // single-precision number, then cut one digit behind the point. Values so small that they
  // would be shown with an exponent keep no digit there: " .0".
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.7G", std::fabs(static_cast<double>(x)));
  std::string text = digits;
  if (text.find('E') != std::string::npos) text = "0.0";
  if (text.size() > 1 && text[0] == '0' && text[1] == '.') text.erase(0, 1);
  const std::size_t point = text.find('.');
  if (point != std::string::npos && text.size() > point + 2) text.resize(point + 2);
  return (x < 0 ? "-" : " ") + text;
}

char RatingChar(double score) {
  const double step = std::floor(score * 200.0);
  int n = 1;
  if (step >= 4) {
    n = 5;
  } else if (step > 0) {
    n = static_cast<int>(step) + 1;
  }
  return kRatingChars[n - 1];
}

BuiltLine BuildResultLine(const CompiledFormat& format, const ResultValues& values) {
  const FileInfoRow& row = *values.row;
  BuiltLine built;
  std::string& line = built.line;
  for (const FormatItem& item : format) {
    const int w = item.width;
    switch (item.code) {
      case FormatCode::kLiteral:
        line += item.literal;
        break;
      case FormatCode::kPath:
        line += FitField(row.DirName.Raw(), w, true);
        break;
      case FormatCode::kName:
        line += FitField(row.FileName.Raw(), w, true);
        break;
      case FormatCode::kSize:
        line += FitField(NumberText(row.Size), w, false);
        break;
      case FormatCode::kMonth:
      case FormatCode::kDay:
      case FormatCode::kYear:
        line += FitField(DateField(row, item.code), w, true);
        break;
      case FormatCode::kTime:
        line += FitField(row.Time.Raw(), w, true);
        break;
      case FormatCode::kRate:
        line += FitField(RateText(values.score), w, false);
        break;
      case FormatCode::kDesc: {
        std::vector<std::string> pieces = WrapDescription(row.FileDesc.Raw(), w);
        line += FitField(pieces[0], w, true);
        built.more_pieces.assign(pieces.begin() + 1, pieces.end());
        break;
      }
      case FormatCode::kWords:
        line += FitField(NumberText(row.WordCt), w, false);
        break;
      case FormatCode::kHits:
        line += FitField(NumberText(values.hit_total), w, false);
        break;
      case FormatCode::kFiller:
        break;
      case FormatCode::kRating:
        line += FitField(std::string(1, RatingChar(values.score)), w, false);
        break;
    }
  }
  line = RightTrimmed(line);
  return built;
}

}  // namespace lexi
