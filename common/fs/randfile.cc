// RANDFILE: a probe file name from the time of day.
#include "common/fs/randfile.h"

#include <cstdio>

#include "common/fs/file_services.h"

namespace lexi {

std::string RandFileName(int hour, int minute, int second, int hundredths) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "$%c%X%X.", static_cast<char>(65 + hour),
                static_cast<unsigned>(minute * 256 + second), static_cast<unsigned>(hundredths));
  return buffer;
}

std::string RANDFILE() {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  GetTime(&hour, &minute, &second, &hundredths);
  return RandFileName(hour, minute, second, hundredths);
}

}  // namespace lexi
