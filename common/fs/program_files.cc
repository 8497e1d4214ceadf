// FindOnPath, the DOS form of PATH, and the trust check of files that give settings.
#include "common/fs/program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "common/fs/dos_names.h"
#include "common/fs/drives.h"
#include "common/fs/file_services.h"
#include "common/fs/process.h"
#include "common/text/strings.h"

namespace lexi {

std::string DosSearchPath() {
  const char* value = std::getenv("PATH");
  const std::string host = value == nullptr ? std::string() : std::string(value);
  // The entries kept, as absolute host paths (empty for an empty entry); their DOS paths are
  // then worked out together, so that the links on their common ancestors are read once.
  std::vector<std::string> entries;
  size_t start = 0;
  while (start <= host.size()) {
    size_t end = host.find(':', start);
    if (end == std::string::npos) end = host.size();
    const std::string entry = host.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) {
      entries.emplace_back();
      continue;
    }
    if (entry[0] == '/') {
      entries.push_back(NormalizeHostPath(entry));
      continue;
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(entry, ec);
    if (!ec) entries.push_back(NormalizeHostPath(absolute.string()));
  }
  std::vector<std::string> to_resolve;
  for (const std::string& entry : entries) {
    if (!entry.empty()) to_resolve.push_back(entry);
  }
  const std::vector<std::string> resolved = DosPaths(to_resolve);
  std::string joined;
  bool first = true;
  size_t next = 0;
  for (const std::string& entry : entries) {
    const std::string dos = entry.empty() ? std::string() : resolved[next++];
    if (!entry.empty() && dos.empty()) continue;
    if (!first) joined += ";";
    joined += dos;
    first = false;
  }
  return joined;
}

std::string FindOnPath(std::string_view file_name) {
  const std::string program = ProgramPath();
  const std::string program_dir = program.substr(0, RINSTR(program, "\\"));
  std::string list = ";" + program_dir + ";" + DosSearchPath() + ";";
  // A directory named twice (the current one by the empty entries, a PATH entry given twice)
  // is looked in once.
  std::vector<std::string> tried;
  while (!list.empty()) {
    const size_t semi = list.find(';');
    std::string dir = list.substr(0, semi);
    list.erase(0, semi == std::string::npos ? list.size() : semi + 1);
    if (!dir.empty() && dir.back() != '\\') dir += "\\";
    std::string candidate = dir + std::string(file_name);
    if (std::find(tried.begin(), tried.end(), candidate) != tried.end()) continue;
    if (FileExists(candidate)) return candidate;
    tried.push_back(std::move(candidate));
  }
  return {};
}

bool IsTrustedFile(std::string_view name) {
  const std::optional<std::string> host = HostPath(name);
  struct stat st;
  if (!host.has_value() || stat(host->c_str(), &st) != 0) return false;
  const bool own = st.st_uid == geteuid() || st.st_uid == 0;
  return own && (st.st_mode & S_IWOTH) == 0;
}

}  // namespace lexi
