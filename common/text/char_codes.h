// Character-code notation in switch values: "&H" followed by pairs of hex digits (one character
// per pair) and "\" followed by exactly three decimal digits; the word NULL stands for an empty
// value. TranslateCodes is the one routine that reads it; it keeps no state (any thread).
#pragma once

#include <string>
#include <string_view>

namespace lexi {

// Translates the notation in `text` and returns the result, which may hold any of the 256 codes
// (including 0). "&H"/"&h" switches hex pairs on; a hex run ends at the first character that does
// not complete a pair, and a blank ending a run is swallowed. "\ddd" with ddd 000-255 gives that
// code; "\256" to "\999" are not codes and stay as their four ordinary characters. A backslash
// not followed by three digits and an "&" not followed by "H" are ordinary characters. A result
// that upper-cases to "NULL" becomes empty. Never fails, prints nothing.
std::string TranslateCodes(std::string_view text);

}  // namespace lexi
