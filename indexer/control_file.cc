// Reading of list files and directories of directories. Lines come from LineReader, which ends a
// line at CR LF, a lone CR or a lone LF, and ends the file at character 26.
#include "indexer/control_file.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/console/console.h"
#include "common/fs/dos_names.h"
#include "common/fs/extfspec.h"
#include "common/fs/file_services.h"
#include "common/fs/line_reader.h"
#include "common/text/ascii.h"
#include "common/text/char_codes.h"
#include "common/text/strings.h"
#include "indexer/document_reader.h"
#include "indexer/walker.h"

namespace lexi {
namespace {

constexpr int kNoticeRow = 10;  // below the document reader's lines 8 and 9

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string TrimLeft(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return std::string(text.substr(i));
}

bool IsSkipLine(const std::string& line, const std::string& skip_chars) {
  return line.empty() || skip_chars.find(line[0]) != std::string::npos;
}

// Takes one option token off the front of `rest` when it is one; false when the token begins
// the description.
bool TakeOption(std::string& rest, EntryState& entry) {
  const std::size_t blank = rest.find(' ');
  if (blank == std::string::npos) return false;
  const std::string token = rest.substr(0, blank);
  const std::string upper = UpperAscii(token);
  if (upper == "/S") {
    entry.subdirs = true;
  } else if (upper == "/FN") {
    entry.desc_mode = DescMode::kFileName;
  } else if (upper == "/L1") {
    entry.desc_mode = DescMode::kFirstLine;
  } else if (upper.rfind("/X", 0) == 0) {
    entry.exclusions.push_back(token.substr(2));
  } else if (upper.rfind("/SPLIT=", 0) == 0) {
    entry.split = TranslateCodes(token.substr(7));
  } else {
    return false;
  }
  rest = TrimLeft(std::string_view(rest).substr(blank + 1));
  return true;
}

RunStop InvalidListEntry(const std::string& line) {
  PrintLineToEnd("Invalid entry in directory file:");
  PrintLineToEnd("  " + line);
  PrintLineToEnd("Invalid input format for list file:");
  PrintLineToEnd("  " + line);
  PrintLineToEnd("Is typically to be:");
  PrintLineToEnd("  filespec filedesc");
  PrintLineToEnd("But can include optional parameters:");
  PrintLineToEnd("  filespec [ /Xfilespec ]... [ /S ] [ /FN | /L1 ] [ /SPLIT=string ] desc");
  return RunStop::kEnd;
}

RunStop InvalidDirectoryLine(const std::string& line) {
  PrintLineToEnd("Invalid entry in directory of directories: ");
  PrintLineToEnd("  " + line);
  PrintLineToEnd("Format for /C=F is:");
  PrintLineToEnd("  ;comments");
  PrintLineToEnd("  dirspec [ comments ]");
  return RunStop::kEnd;
}

Status ReadError(const std::string& name, int error) {
  return Status::Error("Could not read " + name + " (error " + std::to_string(error) + ")");
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string::npos; }

// A filespec written as a host path ("/usr/share/doc/*.txt", "/home/ann/notes"): the DOS path of
// the host folder (its DOS names, aliases included) followed by the last part when that holds
// wildcards, or else the DOS path of the whole; completed afterwards as any filespec. Empty when
// no drive holds the folder. *host_dir is the host folder the walker starts in.
std::string DosSpecOfHostPath(std::string spec, std::string* host_dir) {
  while (spec.size() > 1 && spec.back() == '/') spec.pop_back();
  const std::size_t slash = spec.rfind('/');
  std::string pattern = spec.substr(slash + 1);
  std::string folder = spec;
  if (HasWildcard(pattern)) {
    folder = slash == 0 ? "/" : spec.substr(0, slash);
  } else {
    pattern.clear();
  }
  folder = std::filesystem::path(folder).lexically_normal().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string dos = DosPath(folder);
  if (dos.empty()) return "";
  std::error_code error;
  *host_dir = pattern.empty() && !std::filesystem::is_directory(folder, error)
                  ? std::filesystem::path(folder).parent_path().string()
                  : folder;
  if (pattern.empty()) return dos;
  return dos + (dos.back() == '\\' ? "" : "\\") + pattern;
}

// One line about an entry that indexes nothing, on the row below the reader's lines.
void Notice(const std::string& text) {
  Locate(kNoticeRow, 1);
  PrintLineToEnd(text);
}

// Indexes one parsed entry: a wildcard through the walker, a single file directly. An entry
// whose drive or directory does not exist gets a line saying so and indexes nothing.
RunOutcome RunEntry(RunState& state, const std::string& line, const ListEntry& entry,
                    const std::string& area) {
  std::string spec = entry.filespec;
  std::string host_dir;
  const bool host_spec = !spec.empty() && spec[0] == '/';
  if (host_spec) {
    spec = DosSpecOfHostPath(spec, &host_dir);
    if (spec.empty()) {
      Notice("Not on any drive: " + entry.filespec);
      return RunOutcome();
    }
  }
  std::string completed;
  int status = 0;
  EXTFSPEC(spec, "", &completed, &status);
  if (completed.empty()) return InvalidListEntry(line);
  const int cut = RINSTR(completed, "\\");
  const std::string dir = completed.substr(0, static_cast<std::size_t>(cut));
  const std::string name = completed.substr(static_cast<std::size_t>(cut));
  const std::string written = host_spec ? " (" + entry.filespec + ")" : "";
  if (status == 1) {
    Notice("Drive not found: " + completed + written);
    return RunOutcome();
  }
  // A folder given by its host path may be too long for a DOS path to reach: the walker
  // reports what is in it.
  const bool reachable_on_host = host_spec && dir.size() > kMaxIndexedDir;
  if (status == 2 && !reachable_on_host) {
    Notice("Directory not found: " + completed + written);
    return RunOutcome();
  }
  state.entry = entry.state;
  if (HasWildcard(name)) {
    return WalkDirectory(state, dir, name, entry.state.desc_mode, entry.desc, 0, area, host_dir);
  }
  return IndexDocument(state, dir, name, entry.state.desc_mode, entry.desc, nullptr, area);
}

}  // namespace

bool ParseListLine(const std::string& line, const std::string& skip_chars, ListEntry* entry) {
  std::string copy = TrimRight(line);
  if (IsSkipLine(copy, skip_chars)) return false;
  copy += ' ';
  const std::size_t blank = copy.find(' ');
  *entry = ListEntry();
  entry->filespec = copy.substr(0, blank);
  std::string rest = TrimLeft(std::string_view(copy).substr(blank + 1));
  while (TakeOption(rest, entry->state)) {
  }
  entry->desc = TrimRight(rest);
  if ((entry->desc.empty() || entry->desc == "*") && entry->state.desc_mode == DescMode::kGiven) {
    entry->state.desc_mode =
        entry->state.split.empty() ? DescMode::kFileName : DescMode::kFirstLine;
  }
  return true;
}

std::string AreaOfListFile(const std::string& completed) {
  const std::size_t slash = completed.rfind('\\');
  std::string base = slash == std::string::npos ? completed : completed.substr(slash + 1);
  const std::size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  if (base.size() > 8) base.resize(8);
  return base;
}

RunOutcome ReadListFile(RunState& state, const std::string& name, const std::string& area) {
  if (!FileExists(name)) {
    PrintLineToEnd("Could not find " + name);
    return RunStop::kEnd;
  }
  LineReader reader;
  const int error = reader.Open(name);
  if (error != 0) return ReadError(name, error);
  std::string line;
  ListEntry entry;
  while (reader.ReadLine(&line)) {
    if (!ParseListLine(line, state.settings->skip_chars, &entry)) continue;
    LEXI_RETURN_IF_STOPPED(RunEntry(state, line, entry, area));
  }
  if (reader.error() != 0) return ReadError(name, reader.error());
  return Status::Ok();
}

RunOutcome ReadDirectoryList(RunState& state, const std::string& name) {
  LineReader reader;
  const int error = reader.Open(name);
  if (error != 0) return ReadError(name, error);
  std::string line;
  while (reader.ReadLine(&line)) {
    if (IsSkipLine(line, state.settings->skip_chars)) continue;
    const std::string list_name = line.substr(0, line.find(' '));
    std::string completed;
    int status = 0;
    EXTFSPEC(list_name, "", &completed, &status);
    if (status != 0) return InvalidDirectoryLine(line);
    const std::string area =
        state.settings->area.empty() ? AreaOfListFile(completed) : state.settings->area;
    LEXI_RETURN_IF_STOPPED(ReadListFile(state, list_name, area));
  }
  if (reader.error() != 0) return ReadError(name, reader.error());
  return Status::Ok();
}

}  // namespace lexi
