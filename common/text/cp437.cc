// The CP437 table is the IBM PC's: the upper half holds accented letters, box drawing, shading
// and Greek/maths symbols; the lower 32 codes hold the glyphs a PC showed for control codes.
#include "common/text/cp437.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace lexi {
namespace {

constexpr std::array<char16_t, 256> kToUnicode = [] {
  std::array<char16_t, 256> t{};
  constexpr char16_t kLow[32] = {
      0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
      0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
      0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
      0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  constexpr char16_t kHigh[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
      0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
      0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
      0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
      0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
      0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
      0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
      0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
      0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
      0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
      0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
      0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
  for (int i = 0; i < 32; ++i) t[i] = kLow[i];
  for (int i = 32; i < 127; ++i) t[i] = static_cast<char16_t>(i);
  t[127] = 0x2302;
  for (int i = 0; i < 128; ++i) t[128 + i] = kHigh[i];
  return t;
}();

// The UTF-8 form of every glyph (all lie below U+10000, so at most three bytes), worked out when
// the program is built.
struct Glyph {
  char bytes[3];
  unsigned char size;
};

constexpr std::array<Glyph, 256> kGlyphs = [] {
  std::array<Glyph, 256> t{};
  for (int i = 0; i < 256; ++i) {
    const char32_t cp = kToUnicode[i];
    Glyph& g = t[i];
    if (cp < 0x80) {
      g.bytes[0] = static_cast<char>(cp);
      g.size = 1;
    } else if (cp < 0x800) {
      g.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
      g.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
      g.size = 2;
    } else {
      g.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
      g.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      g.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
      g.size = 3;
    }
  }
  return t;
}();

// From code point to code: every glyph but code 0's (code 0 shows as a blank too, and typed
// blanks must stay blanks), then look-alikes that keyboards and documents produce for the same
// glyphs; where a code point comes twice the first one counts. Sorted by code point.
struct Reverse {
  char32_t cp;
  unsigned char code;
};

constexpr auto kReverse = [] {
  constexpr Reverse kLookAlikes[] = {
      {0x03B2, 0xE1},  // Greek beta for sharp s
      {0x03BC, 0xE6},  // Greek mu for micro sign
      {0x2126, 0xEA},  // ohm sign for omega
      {0x2208, 0xEE},  // element of for epsilon
      {0x03D5, 0xED},  // phi symbol
      {0x2205, 0xED},  // empty set
  };
  std::array<Reverse, 255 + std::size(kLookAlikes)> all{};
  size_t n = 0;
  auto add = [&](char32_t cp, unsigned char code) {
    for (size_t k = 0; k < n; ++k) {
      if (all[k].cp == cp) return;
    }
    all[n++] = {cp, code};
  };
  for (int i = 1; i < 256; ++i) add(kToUnicode[i], static_cast<unsigned char>(i));
  for (const Reverse& r : kLookAlikes) add(r.cp, r.code);
  std::sort(all.begin(), all.begin() + n,
            [](const Reverse& a, const Reverse& b) { return a.cp < b.cp; });
  // Unused places (none unless a code point came twice) sort last.
  for (size_t k = n; k < all.size(); ++k) all[k] = {0x110000, '?'};
  return all;
}();

}  // namespace

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

char32_t Cp437ToUnicode(unsigned char code) { return kToUnicode[code]; }

std::string_view Cp437Glyph(unsigned char code) {
  return std::string_view(kGlyphs[code].bytes, kGlyphs[code].size);
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) out += Cp437Glyph(static_cast<unsigned char>(c));
  return out;
}

unsigned char UnicodeToCp437(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  auto it = std::lower_bound(kReverse.begin(), kReverse.end(), cp,
                             [](const Reverse& r, char32_t key) { return r.cp < key; });
  return it == kReverse.end() || it->cp != cp ? '?' : it->code;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    size_t len = 0;
    char32_t cp = 0;
    char32_t least = 0;  // the smallest code point of that length (shorter forms are malformed)
    if (lead < 0x80) {
      len = 1;
      cp = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      len = 2;
      cp = lead & 0x1F;
      least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      len = 3;
      cp = lead & 0x0F;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      len = 4;
      cp = lead & 0x07;
      least = 0x10000;
    }
    size_t k = 1;
    while (k < len && i + k < utf8.size() &&
           (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      ++k;
    }
    if (len == 0 || k < len || cp < least || cp > 0x10FFFF) {
      out.push_back('?');
      ++i;
      continue;
    }
    out.push_back(static_cast<char>(UnicodeToCp437(cp)));
    i += len;
  }
  return out;
}

}  // namespace lexi
