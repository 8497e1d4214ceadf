// RANDFILE: a file name that is unlikely to exist, made from the time of day, for the start-up
// write probes.
#pragma once

#include <string>

namespace lexi {

// "$", the letter 65 + hour, the upper-case hex of minute * 256 + second and of hundredths (no
// leading zeros), then ".": 13:05:09.42 gives "$N5092A.". At most 8 characters before the dot.
std::string RandFileName(int hour, int minute, int second, int hundredths);

// RandFileName of the current local time (GetTime).
std::string RANDFILE();

}  // namespace lexi
