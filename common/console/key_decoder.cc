// Sequences handled (ESC = 27, CSI = ESC "["):
//   CSI A B C D H F with an optional "1;m" modifier, SS3 (ESC "O") A B C D H F P Q R S,
//   CSI n "~" (1/7 Home, 2 Ins, 3 Del, 4/8 End, 5 PgUp, 6 PgDn, 11-24 F1-F12) with ";m",
//   rxvt's CSI n "^" (with Ctrl) and CSI n "$" (with Shift), the Linux console's CSI "[" A-E,
//   CSI Z (Shift+Tab), mouse reports CSI "<" b ";" x ";" y "M"/"m" and CSI "M" b x y (buttons
//   64 and 65 of either form are the wheel).
// Unknown complete sequences are dropped; an ESC followed by anything else is the Esc key.
#include "common/console/key_decoder.h"

#include <algorithm>
#include <cstdlib>

#include "common/console/console.h"
#include "common/text/cp437.h"

namespace lexi {
namespace {

constexpr char kEsc = 0x1B;
constexpr size_t kMaxSequence = 48;

enum KeyId { kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kF1 };

// PC scan codes: plain, with Ctrl, with Alt, with Shift.
struct ScanRow {
  int plain, ctrl, alt, shift;
};
constexpr ScanRow kScan[] = {
    {72, 141, 152, 72},  {80, 145, 160, 80},  {75, 115, 155, 75},  {77, 116, 157, 77},
    {71, 119, 151, 71},  {79, 117, 159, 79},  {73, 132, 153, 73},  {81, 118, 161, 81},
    {82, 146, 162, 82},  {83, 147, 163, 83}};

// xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl).
struct Mods {
  bool shift = false, alt = false, ctrl = false;
};
Mods ModsFromParam(int m) {
  Mods mods;
  if (m > 1) {
    mods.shift = (m - 1) & 1;
    mods.alt = (m - 1) & 2;
    mods.ctrl = (m - 1) & 4;
  }
  return mods;
}

int ScanFor(int id, Mods mods) {
  if (id >= kF1) {
    const int f = id - kF1;  // 0..11
    if (f >= 10) {
      const int base = 133 + (f - 10);
      if (mods.ctrl) return base + 4;
      if (mods.alt) return base + 6;
      if (mods.shift) return base + 2;
      return base;
    }
    if (mods.ctrl) return 94 + f;
    if (mods.alt) return 104 + f;
    if (mods.shift) return 84 + f;
    return 59 + f;
  }
  const ScanRow& r = kScan[id];
  if (mods.ctrl) return r.ctrl;
  if (mods.alt) return r.alt;
  if (mods.shift) return r.shift;
  return r.plain;
}

int LetterKey(char c) {
  switch (c) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF1 + 1;
    case 'R': return kF1 + 2;
    case 'S': return kF1 + 3;
    default: return -1;
  }
}

int TildeKey(int n) {
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4: case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11: case 12: case 13: case 14: case 15: return kF1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return kF1 + 5 + (n - 17);
    case 23: case 24: return kF1 + 10 + (n - 23);
    default: return -1;
  }
}

enum class Parse { kEvent, kSkip, kIncomplete };

std::vector<int> Params(std::string_view p) {
  std::vector<int> v;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(';', start);
    if (end == std::string_view::npos) end = p.size();
    int n = 0;
    for (size_t i = start; i < end; ++i) {
      if (p[i] >= '0' && p[i] <= '9') n = std::min(n * 10 + (p[i] - '0'), 100000);
    }
    v.push_back(n);
    start = end + 1;
  }
  return v;
}

InputEvent MouseEvent(int code, bool release, int x, int y) {
  InputEvent e;
  e.kind = InputEvent::Kind::kMouse;
  e.col = std::clamp(x, 1, kScreenCols);
  e.row = std::clamp(y, 1, kScreenRows);
  e.motion = (code & 32) != 0;
  const bool wheel = (code & 64) != 0;
  const int b = code & 3;
  if (wheel) {
    // Buttons 64 and 65 are the wheel turned up and down; 66 and 67 (sideways) are position only.
    if (!release && !e.motion && b <= 1) e.wheel = b == 0 ? -1 : 1;
    return e;
  }
  if (b == 0) e.button = 0;
  if (b == 2) e.button = 1;
  e.down = !release && !e.motion && b != 3;
  if (b == 3) e.button = -1;  // the 1000 form's release names no button
  return e;
}

Parse ParseUtf8(std::string_view s, InputEvent* ev, size_t* used) {
  const unsigned char lead = static_cast<unsigned char>(s[0]);
  size_t len = 0;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07;
  }
  *ev = InputEvent::MakeKey('?');
  *used = 1;
  if (len == 0) return Parse::kEvent;
  for (size_t i = 1; i < len; ++i) {
    if (i >= s.size()) return Parse::kIncomplete;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) return Parse::kEvent;  // malformed: this byte alone is "?"
    cp = (cp << 6) | (c & 0x3F);
  }
  *used = len;
  ev->key.ch = UnicodeToCp437(cp);
  return Parse::kEvent;
}

Parse ParseCsi(std::string_view s, InputEvent* ev, size_t* used) {
  if (s.size() < 3) return Parse::kIncomplete;
  if (s[2] == 'M') {  // mouse report, 1000 form: three bytes, each value + 32
    if (s.size() < 6) return Parse::kIncomplete;
    const int code = static_cast<unsigned char>(s[3]) - 32;
    *ev = MouseEvent(code, (code & 3) == 3, static_cast<unsigned char>(s[4]) - 32,
                     static_cast<unsigned char>(s[5]) - 32);
    *used = 6;
    return Parse::kEvent;
  }
  if (s[2] == '[') {  // Linux console F1-F5
    if (s.size() < 4) return Parse::kIncomplete;
    *used = 4;
    if (s[3] < 'A' || s[3] > 'E') return Parse::kSkip;
    *ev = InputEvent::MakeKey(0, ScanFor(kF1 + (s[3] - 'A'), {}));
    return Parse::kEvent;
  }
  size_t i = 2;
  while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
  while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F && s[i] != '$') ++i;
  if (i >= s.size()) {
    if (s.size() > kMaxSequence) {
      *used = s.size();
      return Parse::kSkip;
    }
    return Parse::kIncomplete;
  }
  const char final = s[i];
  const std::string_view params = s.substr(2, i - 2);
  if (!(final == '$' || (final >= 0x40 && final <= 0x7E))) {
    *used = i;  // broken sequence: drop it, the stray byte is decoded on its own
    return Parse::kSkip;
  }
  *used = i + 1;
  if (!params.empty() && params[0] == '<') {
    if (final != 'M' && final != 'm') return Parse::kSkip;
    const std::vector<int> p = Params(params.substr(1));
    if (p.size() < 3) return Parse::kSkip;
    *ev = MouseEvent(p[0], final == 'm', p[1], p[2]);
    return Parse::kEvent;
  }
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return Parse::kSkip;
  const std::vector<int> p = Params(params);
  const Mods mods = ModsFromParam(p.size() > 1 ? p[1] : 1);
  int id = -1;
  Mods use = mods;
  if (final == '~') {
    id = TildeKey(p[0]);
  } else if (final == '^' || final == '$') {
    id = TildeKey(p[0]);
    use = Mods{};
    (final == '^' ? use.ctrl : use.shift) = true;
  } else if (final == 'Z') {
    *ev = InputEvent::MakeKey(0, 15);
    return Parse::kEvent;
  } else {
    id = LetterKey(final);
  }
  if (id < 0) return Parse::kSkip;
  *ev = InputEvent::MakeKey(0, ScanFor(id, use));
  return Parse::kEvent;
}

Parse ParseSs3(std::string_view s, InputEvent* ev, size_t* used) {
  size_t i = 2;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i >= s.size()) return Parse::kIncomplete;
  *used = i + 1;
  const char final = s[i];
  const Mods mods = ModsFromParam(i > 2 ? std::atoi(std::string(s.substr(2, i - 2)).c_str()) : 1);
  if (final == 'M') {
    *ev = InputEvent::MakeKey(kKeyEnter);  // keypad Enter
    return Parse::kEvent;
  }
  if (final >= 'j' && final <= 'y') {  // keypad in application mode
    static constexpr char kPad[] = "*+,-./0123456789";
    *ev = InputEvent::MakeKey(kPad[final - 'j']);
    return Parse::kEvent;
  }
  const int id = LetterKey(final);
  if (id < 0) return Parse::kSkip;
  *ev = InputEvent::MakeKey(0, ScanFor(id, mods));
  return Parse::kEvent;
}

Parse ParseOne(std::string_view s, InputEvent* ev, size_t* used) {
  const unsigned char c = static_cast<unsigned char>(s[0]);
  if (c != kEsc) {
    *used = 1;
    if (c >= 0x80) return ParseUtf8(s, ev, used);
    if (c == 0x7F) {
      *ev = InputEvent::MakeKey(kKeyBackspace);
    } else if (c == 0) {
      *ev = InputEvent::MakeKey(0, 3);  // Ctrl+@
    } else {
      *ev = InputEvent::MakeKey(c);
    }
    return Parse::kEvent;
  }
  if (s.size() < 2) return Parse::kIncomplete;
  if (s[1] == '[') return ParseCsi(s, ev, used);
  if (s[1] == 'O') {
    if (s.size() < 3) return Parse::kIncomplete;
    return ParseSs3(s, ev, used);
  }
  *ev = InputEvent::MakeKey(kKeyEsc);
  *used = 1;
  return Parse::kEvent;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::vector<InputEvent>* out) {
  pending_.append(bytes);
  size_t pos = 0;
  while (pos < pending_.size()) {
    InputEvent ev;
    size_t used = 0;
    const Parse r = ParseOne(std::string_view(pending_).substr(pos), &ev, &used);
    if (r == Parse::kIncomplete) break;
    if (r == Parse::kEvent) out->push_back(ev);
    pos += used;
  }
  pending_.erase(0, pos);
}

void KeyDecoder::Flush(std::vector<InputEvent>* out) {
  while (!pending_.empty()) {
    const unsigned char c = static_cast<unsigned char>(pending_[0]);
    // The waiting start is either an Esc or the first bytes of a UTF-8 character.
    out->push_back(InputEvent::MakeKey(c == kEsc ? kKeyEsc : '?'));
    std::string rest = pending_.substr(1);
    pending_.clear();
    Feed(rest, out);
  }
}

}  // namespace lexi
