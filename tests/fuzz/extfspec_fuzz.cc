// Fuzzes EXTFSPEC with arbitrary specs and default extensions over a private drive set: C: and
// D: map to a temporary tree holding \WORK, \WORK\DOCS and \WORK\DOCS\OLD. Checks the result's
// shape for every status and that the current drive is left as found.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/fs/drives.h"
#include "common/fs/extfspec.h"
#include "common/fs/file_services.h"

namespace {

std::string g_base;

void RemoveDrives() {
  std::error_code ignored;
  std::filesystem::remove_all(g_base, ignored);
}

void SetUpDrives() {
  static bool done = false;
  if (done) return;
  done = true;
  char pattern[] = "/tmp/lexi_extfspec_fuzz_XXXXXX";
  if (mkdtemp(pattern) == nullptr) abort();
  std::string base = pattern;
  g_base = base;
  atexit(RemoveDrives);
  for (const char* dir : {"/c", "/d", "/c/work", "/c/work/docs", "/c/work/docs/old"}) {
    mkdir((base + dir).c_str(), 0755);
  }
  setenv("LEXIDRIVES", ("C=" + base + "/c;D=" + base + "/d").c_str(), 1);
  if (chdir((base + "/c/work").c_str()) != 0) abort();
  lexi::ResetDrivesFromEnvironment();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpDrives();
  std::string input(reinterpret_cast<const char*>(data), size);
  // The first byte up to a NUL is the default extension, the rest the filespec.
  size_t nul = input.find('\0');
  std::string ext = nul == std::string::npos ? "" : input.substr(0, nul);
  std::string spec = nul == std::string::npos ? input : input.substr(nul + 1);
  char drive = lexi::CurrentDrive();
  std::string result;
  int status = 99;
  lexi::EXTFSPEC(spec, ext, &result, &status);
  if (lexi::CurrentDrive() != drive) abort();
  if (status < -1 || status > 2) abort();
  if (status == 0 || status == 2) {
    if (result.size() < 3 || result[1] != ':' || result[2] != '\\') abort();
    for (char c : result) {
      if (c >= 'a' && c <= 'z') abort();
    }
  }
  // EXTFSPEC of its own valid result gives that result again. The default extension is taken
  // as given (callers pass fixed ones), so the check needs one made of name characters.
  bool plain_ext = true;
  for (size_t i = 0; i < ext.size(); ++i) {
    char c = ext[i];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letter && !(c == '.' && i == 0)) plain_ext = false;
  }
  if (status == 0 && plain_ext && result.find("\\\\") != std::string::npos) abort();
  if (status == 0 && plain_ext) {
    std::string again;
    int again_status = 99;
    lexi::EXTFSPEC(result, ext, &again, &again_status);
    if (again_status != 0 || again != result) abort();
  }
  return 0;
}
