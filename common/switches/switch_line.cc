// BuildSwitchLine, the init-file switch collector, FindOnPath and SplitWords.
#include "common/switches/switch_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/console/console.h"
#include "common/fs/dos_names.h"
#include "common/fs/extfspec.h"
#include "common/fs/file_services.h"
#include "common/fs/line_reader.h"
#include "common/fs/process.h"
#include "common/text/strings.h"

namespace lexi {
namespace {

// The init file last read; see InitFileName.
std::string& InitFileInUse() {
  static std::string name;
  return name;
}

// Upper-cases a-z only, as the system's command line is upper-cased.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string_view TrimLeft(std::string_view text) {
  const size_t b = text.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string_view() : text.substr(b);
}

std::string_view Trim(std::string_view text) {
  text = TrimLeft(text);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string Environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? std::string() : std::string(value);
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The command line of the switch line: the upper-cased system command line, or with `keep_case`
// the command tail as typed when it is the same line.
std::string CommandLineForSwitches(bool keep_case) {
  const std::string upper = UpperCommandLine();
  if (!keep_case) return std::string(TrimLeft(upper));
  const std::string tail = CommandTail();
  if (Upper(TrimLeft(tail)) == upper) return std::string(Trim(tail));
  return upper;
}

// The init file named by /I words (or "NULL" for none) in `work`, starting from `name`.
std::string ScanInitSwitches(const std::string& work, std::string name) {
  const std::string upper = Upper(work);
  for (size_t p = upper.find("/I"); p != std::string::npos; p = upper.find("/I", p + 2)) {
    std::string_view word = std::string_view(work).substr(p);
    word = word.substr(0, word.find(' '));
    word = word.substr(0, word.find('='));
    if (Contains(word, ".")) {
      name = std::string(word.substr(2));
    } else {
      const std::string up = Upper(word);
      if (up == "/INUL:" || up == "/INULL") name = "NULL";
    }
  }
  return name;
}

// Finds and completes the init file `name`; empty when it is not there (reported when `report`
// and it is not the default file).
std::string LocateInitFile(const std::string& name, std::string_view default_init_file,
                           bool report) {
  std::string completed;
  int status = 0;
  bool found = false;
  std::string shown = name;
  if (Contains(name, "\\") || Contains(name, ":")) {
    EXTFSPEC(name, "", &completed, &status);
    found = status == 0 && FileExists(completed);
    if (status == 0 && !completed.empty()) shown = completed;
  } else {
    const std::string on_path = FindOnPath(name);
    if (!on_path.empty()) EXTFSPEC(on_path, "", &completed, &status);
    found = !on_path.empty() && status == 0 && !completed.empty();
  }
  if (found) return completed;
  if (report && shown != default_init_file) {
    PrintLine("Init file " + shown + " could not be found.  Skipping.");
  }
  return {};
}

// True when the init file `name` may give switches: it belongs to the user running the program (or
// to root) and not everyone may write it. Its switches can name the programs the searcher starts,
// so a file that someone else could have planted or changed is not trusted.
bool TrustedInitFile(const std::string& name) {
  const std::optional<std::string> host = HostPath(name);
  struct stat st;
  if (!host.has_value() || stat(host->c_str(), &st) != 0) return false;
  const bool own = st.st_uid == geteuid() || st.st_uid == 0;
  return own && (st.st_mode & S_IWOTH) == 0;
}

}  // namespace

InitSwitchCollector::InitSwitchCollector(std::string_view section_base, bool keep_case)
    : header_("[" + Upper(section_base) + "]"), keep_case_(keep_case) {}

void InitSwitchCollector::AddLine(std::string_view raw) {
  const std::string line = keep_case_ ? std::string(Trim(raw)) : Upper(Trim(raw));
  if (line.empty()) return;
  switch (line[0]) {
    case ';':
    case '\'':
    case ':':
      return;
    case '[':
      applies_ = Upper(line) == header_;
      return;
    case '/':
      if (applies_) text_ += line + " ";
      return;
    default:
      return;
  }
}

const std::string& InitFileName() { return InitFileInUse(); }

std::string BuildSwitchLine(bool keep_case, std::string_view default_init_file,
                            bool honour_no_init) {
  InitFileInUse().clear();
  const std::string command = CommandLineForSwitches(keep_case);
  std::string work = " " + command + " ";
  if (Contains(work, " /? ") || Contains(Upper(work), " /HELP ")) return "/?";

  const std::string base(default_init_file.substr(0, default_init_file.find('.')));
  const std::string env = Environment(base);
  if (!env.empty()) work += env + " ";
  const std::string upper = Upper(work);
  const bool quiet = StdoutRedirected() || Contains(upper, "/Q ");

  std::string name;
  if (honour_no_init && Contains(upper, "/-I ")) name = "NULL";
  name = ScanInitSwitches(work, name);
  if (name == "NULL") {
    name.clear();
  } else {
    if (name.empty()) {
      const std::string vexlo = Environment("VEXLO");
      name = vexlo.empty() ? std::string(default_init_file) : vexlo;
    }
    name = LocateInitFile(name, default_init_file, !quiet);
  }

  InitSwitchCollector collector(base, keep_case);
  if (!name.empty() && !TrustedInitFile(name)) {
    if (!quiet) {
      PrintLine("Init file " + name + " is not owned by you or is writable by anyone.  Skipping.");
    }
    name.clear();
  }
  if (!name.empty()) {
    if (!quiet) PrintLine("Reading " + name + "...");
    LineReader reader;
    if (reader.Open(name) == 0) {
      InitFileInUse() = name;
      std::string line;
      while (reader.ReadLine(&line)) collector.AddLine(line);
    }
  }

  std::string result(TrimLeft(collector.text()));
  if (!env.empty()) result += env + " ";
  result += command;
  return keep_case ? result : Upper(result);
}

std::string DosSearchPath() {
  const std::string host = Environment("PATH");
  std::string joined;
  bool first = true;
  size_t start = 0;
  while (start <= host.size()) {
    size_t end = host.find(':', start);
    if (end == std::string::npos) end = host.size();
    const std::string entry = host.substr(start, end - start);
    start = end + 1;
    std::string dos;
    if (!entry.empty()) {
      std::error_code ec;
      const std::filesystem::path absolute = std::filesystem::absolute(entry, ec);
      if (ec) continue;
      dos = DosPath(NormalizeHostPath(absolute.string()));
      if (dos.empty()) continue;
    }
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
  while (!list.empty()) {
    const size_t semi = list.find(';');
    std::string dir = list.substr(0, semi);
    list.erase(0, semi == std::string::npos ? list.size() : semi + 1);
    if (!dir.empty() && dir.back() != '\\') dir += "\\";
    std::string candidate = dir + std::string(file_name);
    if (FileExists(candidate)) return candidate;
  }
  return {};
}

void SplitWords(std::string_view line, std::string_view separator,
                std::vector<std::string>& words) {
  if (words.empty()) words.resize(1);
  for (std::string& w : words) w.clear();
  std::string_view rest = Trim(line);
  for (size_t i = 1; i < words.size(); ++i) {
    const size_t p = separator.empty() ? std::string_view::npos : rest.find(separator);
    if (p == std::string_view::npos) {
      words[i] = std::string(rest);
      rest = {};
    } else {
      words[i] = std::string(rest.substr(0, p));
      rest = TrimLeft(rest.substr(p + separator.size()));
    }
  }
  words[0] = std::string(rest);
}

std::vector<std::string> SplitWords(std::string_view line, std::string_view separator, int n) {
  std::vector<std::string> words(static_cast<size_t>(n < 0 ? 0 : n) + 1);
  SplitWords(line, separator, words);
  return words;
}

}  // namespace lexi
