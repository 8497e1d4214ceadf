// EXTFSPEC: qualification of a typed filespec, step by step.
#include "common/fs/extfspec.h"

#include <algorithm>

#include "common/fs/file_services.h"
#include "common/text/ascii.h"

namespace lexi {
namespace {

bool IsForbidden(unsigned char c) {
  static constexpr std::string_view kForbidden = "\"+,;<=>[]|";
  return c < 32 || c == 127 || kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

// NAME.EXT cut to 8.3: the first 8 characters before the first dot, the dot, and up to 3 after
// it. Sets *bad_ext when those 3 characters hold another dot.
std::string Cut83(const std::string& name, bool* bad_ext) {
  size_t dot = name.find('.');
  if (dot == std::string::npos) return name.substr(0, 8);
  std::string ext = name.substr(dot + 1, 3);
  *bad_ext = ext.find('.') != std::string::npos;
  return name.substr(0, std::min<size_t>(dot, 8)) + "." + ext;
}

std::string WithoutFinalBackslash(const std::string& path) {
  return path.substr(0, path.size() - 1);
}

// One pass of the directory walk over S. Returns true when it found a "\".
bool WalkPass(std::string& s, std::string& result, int& status) {
  if (s == "." || s == "..") s += '\\';
  size_t p = s.find('\\');
  if (p == std::string::npos) return false;
  if (p == 0) {
    status = -1;  // an empty directory name, as in a doubled "\"
    return false;
  }
  std::string part = s.substr(0, p);
  s.erase(0, p + 1);
  if (part == "..") {
    if (result.size() > 3) {
      size_t cut = result.rfind('\\', result.size() - 2);
      result.erase(cut + 1);
    } else {
      status = -1;  // nothing above the root
    }
  } else if (part != ".") {
    bool bad_ext = false;
    result += Cut83(part, &bad_ext) + "\\";
    if (bad_ext) status = -1;
  }
  return true;
}

}  // namespace

void EXTFSPEC(std::string_view spec, std::string_view default_ext, std::string* result,
              int* status) {
  std::string s = UpperAscii(spec);  // copied first: `spec` may view *result
  std::string e = UpperAscii(default_ext);
  result->clear();
  *status = 0;
  if (s.empty()) *status = -1;

  e = !e.empty() && e[0] == '.' ? e.substr(1, 3) : e.substr(0, 3);

  for (char& c : s) {
    if (IsForbidden(static_cast<unsigned char>(c))) *status = -1;
    if (c == '/') c = '\\';
  }
  if (*status == -1) return;

  std::string drive;
  size_t colon = s.find(':');
  if (colon == std::string::npos) {
    drive = std::string(1, CurrentDrive());
  } else if (colon == 1) {
    drive = s.substr(0, 1);
    s.erase(0, 2);
    char previous = CurrentDrive();
    if (drive[0] != previous) {
      ChangeDrive(drive);
      if (CurrentDrive() != drive[0]) *status = 1;
      ChangeDrive(std::string(1, previous));
    }
  } else {
    *status = -1;
  }
  if (s.find(':') != std::string::npos) *status = -1;

  *result = drive + ":\\";
  if (*status == -1) return;

  if (!s.empty() && s[0] == '\\') {
    s.erase(0, 1);
  } else {
    std::string dir = CurrentDir(drive);
    if (dir.size() > 1) *result += dir.substr(1) + "\\";
  }

  while (WalkPass(s, *result, *status) && *status == 0) {
  }
  if (*status == -1) return;

  bool had_dot = s.find('.') != std::string::npos;
  bool bad_ext = false;
  std::string file = Cut83(s, &bad_ext);
  if (bad_ext) *status = -1;
  std::string with_ext = had_dot ? file : file + "." + e;

  if (!file.empty()) {
    if (*status != 0) {
      *result += with_ext;
      return;
    }
    if (IsDirectory(*result + file)) {
      *result += file + "\\*.*";
      return;
    }
    if (result->size() > 3 && !IsDirectory(WithoutFinalBackslash(*result))) *status = 2;
    *result += with_ext;
    return;
  }
  // A missing drive keeps its status 1: the directory test below cannot tell anything more.
  if (*status == 0 && result->size() > 3 && !IsDirectory(WithoutFinalBackslash(*result))) {
    *status = 2;
  }
  *result += "*.*";
}

}  // namespace lexi
