// Terminal input of any bytes, cut at any points, decodes without fault into keys and mouse
// events inside the screen, and a flush always leaves nothing waiting.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/console/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lexi::KeyDecoder decoder;
  std::vector<lexi::InputEvent> events;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first byte chooses where the input is cut into reads.
  const size_t step = size > 0 ? 1 + data[0] % 7 : 1;
  for (size_t at = 0; at < bytes.size(); at += step) decoder.Feed(bytes.substr(at, step), &events);
  decoder.Flush(&events);
  if (decoder.Pending()) std::abort();
  for (const lexi::InputEvent& e : events) {
    if (e.kind == lexi::InputEvent::Kind::kMouse) {
      if (e.row < 1 || e.row > 25 || e.col < 1 || e.col > 80) std::abort();
    } else if (e.key.ch < 0 || e.key.ch > 255 || e.key.scan < 0 || e.key.scan > 255) {
      std::abort();
    }
  }
  return 0;
}
