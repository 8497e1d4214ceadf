// Code page 437, the PC character set, and its mapping to Unicode. The console keeps text as
// CP437 bytes; the terminal speaks UTF-8. Codes 0-31 and 127 map to their PC glyphs (smileys,
// arrows, the house), as they showed in screen cells; code 0 and 255 show as blanks.
#pragma once

#include <string>
#include <string_view>

namespace lexi {

// The Unicode code point shown for a CP437 code.
char32_t Cp437ToUnicode(unsigned char code);
// The UTF-8 form of that glyph (1-3 bytes); a view of a table that lives for the program.
std::string_view Cp437Glyph(unsigned char code);
// A CP437 text as UTF-8, every byte by its glyph.
std::string Cp437ToUtf8(std::string_view text);
// The CP437 code for a Unicode code point: ASCII as itself, every glyph of the table (and a few
// look-alikes such as Greek beta for sharp s) to its code, anything else to '?'.
unsigned char UnicodeToCp437(char32_t cp);
// A UTF-8 text (a host file name, say) as CP437: each character by UnicodeToCp437, each byte
// that does not begin a well-formed UTF-8 character as '?'.
std::string Utf8ToCp437(std::string_view utf8);
// Appends `cp` to `out` as UTF-8 (a code point above 10FFFF or a surrogate as U+FFFD).
void AppendUtf8(char32_t cp, std::string* out);

}  // namespace lexi
