// String utilities shared by both programs: REPLACST (replace every occurrence), RINSTR (last
// occurrence), ReverseString, IntToStr, blank trimming and SplitWords (the cutting of switch
// lines and search answers into words). Text is CP437 bytes; every comparison is exact
// (case-sensitive). Positions are 1-based. Nothing here prints or fails other than by value, and
// nothing keeps state, so any thread may call these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lexi {

// Replaces, in `text`, every occurrence of `find` by `repl`, scanning left to right; the text just
// inserted is never searched again, so a `repl` that holds `find` cannot loop. `*changed` is true
// when at least one replacement was made. `*invalid` is true (and nothing changes) when `find` is
// empty. When `find` equals `repl` nothing changes and `*changed` is false.
// Either out pointer may be null when the caller does not need it.
void REPLACST(std::string& text, std::string_view find, std::string_view repl, bool* changed,
              bool* invalid);

// The 1-based start of the rightmost occurrence of `find` in `text` (with overlapping candidates,
// the one that starts last: "AA" in "AAA" is 2); 0 when there is none. An empty `find` gives 0.
int RINSTR(std::string_view text, std::string_view find);

// Reverses the characters of `s` in place.
void ReverseString(std::string& s);

// The decimal digits of `n`, with "-" before a negative number; no blank, no plus sign.
// The callers pass 16-bit values, and -32768 gives "-32768"; wider values work the same way.
std::string IntToStr(long long n);

// `text` without its leading blanks, and without its leading and trailing blanks. Only " " is a
// blank here (a tab is not), as in switch lines and init-file lines.
std::string_view TrimLeadingBlanks(std::string_view text);
std::string_view TrimBlanks(std::string_view text);

// Cuts `line` into words. `words` must hold n + 1 elements (n >= 0; an empty vector is treated
// as n = 0): every element is cleared, the line is trimmed of blanks, words 1..n are taken off at
// each `separator` (the rest after a separator loses its leading blanks, so with a blank
// separator runs of blanks count as one), and element 0 receives what is left after word n.
// An empty `separator` never matches: word 1 is the whole trimmed line.
void SplitWords(std::string_view line, std::string_view separator,
                std::vector<std::string>& words);

// SplitWords into a new array of n + 1 elements.
std::vector<std::string> SplitWords(std::string_view line, std::string_view separator, int n);

}  // namespace lexi
