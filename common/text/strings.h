// String utilities shared by both programs: REPLACST (replace every occurrence), RINSTR (last
// occurrence), ReverseString and IntToStr. Text is CP437 bytes; every comparison is exact
// (case-sensitive). Positions are 1-based. Nothing here prints or fails other than by value.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace lexi
