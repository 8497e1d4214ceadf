/*
 * Turns the viewer's argument list into a ParsedArgs: a file to browse, a request for help, or an
 * error text. The first argument is settled before the loop, and the loop then tries each later
 * one as a switch until /H, after which the rest go to AddWords. Nothing is printed or opened
 * here. On an error, args may be partly filled, so the outcome has to be looked at first.
 */
#include "browsit/browse_args.h"

#include <algorithm>

#include "common/text/ascii.h"
#include "common/text/cp437.h"

namespace lexi {
namespace {

// /first-last: two runs of digits around a "-". A number too big for any file counts as the
// largest line number there can be.
bool ParseRange(const std::string& word, std::int64_t* first, std::int64_t* last) {
  // The search starts at 1 to pass over the leading "/". "/-5" and "/5-" are refused because both
  // numbers are required.
  const std::size_t dash = word.find('-', 1);
  if (dash == std::string::npos || dash == 1 || dash + 1 == word.size()) return false;
  auto number = [](const std::string& digits, std::int64_t* out) {
    std::int64_t n = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      // The bound leaves room for any digit, so n * 10 + 9 can't overflow. Once n is INT64_MAX it
      // stays there, whatever digits follow.
      n = n > (INT64_MAX - 9) / 10 ? INT64_MAX : n * 10 + (c - '0');
    }
    *out = n;
    return true;
  };
  return number(word.substr(1, dash - 1), first) && number(word.substr(dash + 1), last);
}

// A word typed at a shell comes as UTF-8; one that is not UTF-8 (the searcher's own words) is
// code page 437 already.
std::string WordAsCp437(const std::string& word) {
  const std::string converted = Utf8ToCp437(word);
  const auto unknown = [](const std::string& w) { return std::count(w.begin(), w.end(), '?'); };
  // Counts are compared, not just looked for, so a "?" that was typed doesn't by itself cause the
  // conversion to be rejected.
  return unknown(converted) > unknown(word) ? word : converted;
}

void AddWords(const std::string& arg, std::vector<std::string>* words) {
  std::size_t i = 0;
  while (i < arg.size()) {
    const std::size_t blank = arg.find(' ', i);
    const std::size_t end = blank == std::string::npos ? arg.size() : blank;
    if (end > i) words->push_back(WordAsCp437(arg.substr(i, end - i)));
    // Steps past the blank; a run of blanks gives end == i and adds no word.
    i = end + 1;
  }
}

}  // namespace

const char* BrowseUsage() {
  return "Usage: browsit FILE [/first-last] [/WRAP] [/H word ...]\n"
         "  /first-last  open at line first; lines first to last are the item and stand out\n"
         "  /WRAP        wrap long lines (without it they are cut; Left and Right scroll)\n"
         "  /H word ...  mark the words that begin with each word, each in its own colour\n"
         "Keys: arrows, PgUp, PgDn, Home, End; g line number; / find; n, N next and previous\n"
         "marked line; Esc or q quits. With standard output not a terminal the lines are\n"
         "printed as UTF-8 text.\n";
}

ParsedArgs ParseBrowseArgs(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  BrowseArgs& out = parsed.args;
  auto fail = [&](std::string error) {
    parsed.outcome = ParsedArgs::Outcome::kError;
    parsed.error = std::move(error);
    return parsed;
  };
  if (args.empty() || args[0].empty()) return fail("no file given");
  if (args[0] == "/?" || args[0] == "--help") {
    parsed.outcome = ParsedArgs::Outcome::kHelp;
    return parsed;
  }
  out.path = args[0];
  // Never cleared: a "/WRAP" after /H is a search word.
  bool in_words = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (in_words) {
      AddWords(arg, &out.words);
      continue;
    }
    if (arg.find_first_not_of(' ') == std::string::npos) continue;
    const std::string upper = UpperAscii(arg);
    if (upper == "/H") {
      in_words = true;
    } else if (upper == "/WRAP") {
      out.wrap = true;
    } else if (arg.size() > 1 && arg[0] == '/' && ParseRange(arg, &out.first, &out.last)) {
      out.has_item = true;
      // first is raised before last is compared with it: "/0-0" becomes 1 to 1, and "/20-10"
      // becomes 20 to 20.
      if (out.first < 1) out.first = 1;
      if (out.last < out.first) out.last = out.first;
    } else if (arg[0] == '/') {
      return fail("unknown switch " + arg);
    } else {
      return fail("one file only: " + arg);
    }
  }
  return parsed;
}

}  // namespace lexi
