// Turns the bytes a terminal sends into PC keys and mouse events. Knows the sequences of xterm,
// VT220, rxvt, tmux and the Linux console, xterm mouse reports (the 1000 form and the 1006 SGR
// form) and UTF-8 text, which becomes code page 437 ("?" where there is no form). Keeps the
// bytes of an unfinished sequence until more come or the caller decides none will (a lone Esc).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/console/console.h"

namespace lexi {

struct InputEvent {
  enum class Kind { kKey, kMouse };
  Kind kind = Kind::kKey;
  Key key;
  // Mouse: button 0 left, 1 right, -1 none (movement, middle button, wheel).
  int button = -1;
  int wheel = 0;        // a notch of the wheel: -1 up (button 64), +1 down (button 65)
  bool down = false;    // a press (false: a release or a movement)
  bool motion = false;  // a movement report
  int row = 1;
  int col = 1;

  static InputEvent MakeKey(int ch, int scan = 0) {
    InputEvent e;
    e.key = Key{ch, scan};
    return e;
  }
};

class KeyDecoder {
 public:
  // Decodes `bytes` after any bytes kept from before; complete events are appended to `out`.
  void Feed(std::string_view bytes, std::vector<InputEvent>* out);
  // True while the start of a sequence waits for more bytes.
  bool Pending() const { return !pending_.empty(); }
  // No more bytes are coming for the waiting sequence: its Esc is a key of its own (27) and
  // the bytes after it are decoded alone.
  void Flush(std::vector<InputEvent>* out);

 private:
  std::string pending_;
};

}  // namespace lexi
