// BuildSwitchLine and the init-file switch collector.
#include "common/switches/switch_line.h"

#include <cstdlib>

#include "common/console/console.h"
#include "common/fs/extfspec.h"
#include "common/fs/file_services.h"
#include "common/fs/line_reader.h"
#include "common/fs/process.h"
#include "common/fs/program_files.h"
#include "common/text/ascii.h"
#include "common/text/strings.h"

namespace lexi {
namespace {

// The init file last read; see InitFileName.
std::string& InitFileInUse() {
  static std::string name;
  return name;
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
  if (!keep_case) return std::string(TrimLeadingBlanks(upper));
  const std::string tail = CommandTail();
  if (UpperAscii(TrimLeadingBlanks(tail)) == upper) return std::string(TrimBlanks(tail));
  return upper;
}

// The init file named by /I words (or "NULL" for none) in `work`, starting from `name`.
std::string ScanInitSwitches(const std::string& work, std::string name) {
  const std::string upper = UpperAscii(work);
  for (size_t p = upper.find("/I"); p != std::string::npos; p = upper.find("/I", p + 2)) {
    std::string_view word = std::string_view(work).substr(p);
    word = word.substr(0, word.find(' '));
    word = word.substr(0, word.find('='));
    if (Contains(word, ".")) {
      name = std::string(word.substr(2));
    } else {
      const std::string up = UpperAscii(word);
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

}  // namespace

InitSwitchCollector::InitSwitchCollector(std::string_view section_base, bool keep_case)
    : header_("[" + UpperAscii(section_base) + "]"), keep_case_(keep_case) {}

void InitSwitchCollector::AddLine(std::string_view raw) {
  const std::string_view trimmed = TrimBlanks(raw);
  const std::string line = keep_case_ ? std::string(trimmed) : UpperAscii(trimmed);
  if (line.empty()) return;
  switch (line[0]) {
    case ';':
    case '\'':
    case ':':
      return;
    case '[':
      applies_ = UpperAscii(line) == header_;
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
  if (Contains(work, " /? ") || Contains(UpperAscii(work), " /HELP ")) return "/?";

  const std::string base(default_init_file.substr(0, default_init_file.find('.')));
  const std::string env = Environment(base);
  if (!env.empty()) work += env + " ";
  const std::string upper = UpperAscii(work);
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
  // Its switches can name the programs the searcher starts, so a file that someone else could
  // have planted or changed is not read.
  if (!name.empty() && !IsTrustedFile(name)) {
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

  std::string result(TrimLeadingBlanks(collector.text()));
  if (!env.empty()) result += env + " ";
  result += command;
  return keep_case ? result : UpperAscii(result);
}

}  // namespace lexi
