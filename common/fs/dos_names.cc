// DOS names of host entries, directory listings and DOS path <-> host path translation.
#include "common/fs/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>

#include "common/fs/drives.h"
#include "common/text/ascii.h"

namespace lexi {
namespace {

constexpr size_t kMaxDosPath = 79;

// A host name keeps its upper-cased form only when that is an 8.3 name without a final dot.
bool IsPlainDosName(std::string_view name) { return IsValidDosName(name) && name.back() != '.'; }

std::string AliasExtension(std::string_view host_name) {
  size_t dot = host_name.rfind('.');
  std::string ext;
  if (dot == std::string_view::npos) return ext;
  for (size_t i = dot + 1; i < host_name.size() && ext.size() < 3; ++i) {
    unsigned char c = static_cast<unsigned char>(host_name[i]);
    if (IsDosNameChar(c)) ext += static_cast<char>(c);
  }
  return UpperAscii(ext);
}

std::string AliasName(const std::string& stem, int n, const std::string& ext) {
  std::string tail = "~" + std::to_string(n);
  std::string name = stem.substr(0, 8 - std::min<size_t>(tail.size(), 8)) + tail;
  if (!ext.empty()) name += "." + ext;
  return name;
}

// The names of one host directory and their DOS names, cached while the directory is unchanged
// (same inode and modification time), so that resolving every file of a large directory does not
// read the directory again each time. Host timestamps are coarse, so a directory changed within
// the same tick keeps its modification time: a table is only reused when the directory had not
// been modified for kSettledSeconds when it was read.
constexpr time_t kSettledSeconds = 2;

struct NameTable {
  bool settled = false;
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime = {};
  std::vector<std::string> host_names;
  std::vector<std::string> dos_names;
  std::unordered_map<std::string, size_t> by_dos;
  std::unordered_map<std::string, size_t> by_host;
};

std::map<std::string, NameTable>& NameCache() {
  static std::map<std::string, NameTable> cache;
  return cache;
}

const NameTable* NamesOf(const std::string& host_dir) {
  struct stat st;
  if (stat(host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto& cache = NameCache();
  auto it = cache.find(host_dir);
  if (it != cache.end() && it->second.settled && it->second.dev == st.st_dev &&
      it->second.ino == st.st_ino && it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
      it->second.mtime.tv_nsec == st.st_mtim.tv_nsec) {
    return &it->second;
  }
  DIR* dir = opendir(host_dir.c_str());
  if (dir == nullptr) return nullptr;
  NameTable table;
  table.dev = st.st_dev;
  table.ino = st.st_ino;
  table.mtime = st.st_mtim;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  table.settled = now.tv_sec - st.st_mtim.tv_sec > kSettledSeconds;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") table.host_names.push_back(std::move(name));
  }
  closedir(dir);
  table.dos_names = AssignDosNames(table.host_names);
  for (size_t i = 0; i < table.host_names.size(); ++i) {
    table.by_dos.emplace(table.dos_names[i], i);
    table.by_host.emplace(table.host_names[i], i);
  }
  if (cache.size() >= 256) cache.clear();
  return &(cache[host_dir] = std::move(table));
}

std::string JoinHost(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

bool IsHostDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string CanonicalOrSelf(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) return resolved;
  return path;
}

bool IsSameOrAncestor(const std::string& ancestor, const std::string& path) {
  if (ancestor == "/") return true;
  if (path.compare(0, ancestor.size(), ancestor) != 0) return false;
  return path.size() == ancestor.size() || path[ancestor.size()] == '/';
}

// The DOS name `host_name` has, or would have when created, in `host_dir`.
std::string DosNameIn(const std::string& host_dir, const std::string& host_name) {
  if (const NameTable* table = NamesOf(host_dir)) {
    auto it = table->by_host.find(host_name);
    if (it != table->by_host.end()) return table->dos_names[it->second];
  }
  if (IsPlainDosName(host_name)) return UpperAscii(host_name);
  return AliasName(AliasStem(host_name), 1, AliasExtension(host_name));
}

void FillTimes(const struct stat& st, DosEntry* entry) {
  struct tm local;
  time_t when = st.st_mtime;
  if (localtime_r(&when, &local) == nullptr) return;
  entry->year = local.tm_year + 1900;
  entry->month = local.tm_mon + 1;
  entry->day = local.tm_mday;
  entry->hour = local.tm_hour;
  entry->minute = local.tm_min;
  entry->second = local.tm_sec / 2 * 2;
}

// "\X\Y" for a host path inside the root of drive `letter`; "\" for the root itself.
std::string DosPathBelowRoot(const std::string& root, const std::string& host_path) {
  std::string rest = root == "/" ? host_path : host_path.substr(root.size());
  std::string out;
  std::string dir = root;
  size_t pos = 0;
  while (pos < rest.size()) {
    if (rest[pos] == '/') {
      ++pos;
      continue;
    }
    size_t end = rest.find('/', pos);
    if (end == std::string::npos) end = rest.size();
    std::string name = rest.substr(pos, end - pos);
    out += '\\';
    out += DosNameIn(dir, name);
    dir = JoinHost(dir, name);
    pos = end;
  }
  return out.empty() ? "\\" : out;
}

}  // namespace

bool IsDosNameChar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  static constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";
  return kPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsValidDosName(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  for (char c : base) {
    if (!IsDosNameChar(static_cast<unsigned char>(c))) return false;
  }
  for (char c : ext) {
    if (!IsDosNameChar(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

uint32_t Fnv1a32(std::string_view bytes) {
  uint32_t hash = 2166136261u;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

std::string AliasStem(std::string_view host_name) {
  std::string stem;
  for (char c : host_name) {
    if (stem.size() == 2) break;
    if (IsDosNameChar(static_cast<unsigned char>(c))) stem += c;
  }
  stem = UpperAscii(stem);
  uint32_t hash = Fnv1a32(host_name);
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>((hash >> 16) ^ (hash & 0xFFFFu)));
  return stem + hex;
}

std::vector<std::string> AssignDosNames(const std::vector<std::string>& host_names) {
  std::vector<std::string> dos(host_names.size());
  std::unordered_map<std::string, int> upper_count;
  for (const std::string& name : host_names) ++upper_count[UpperAscii(name)];
  std::set<std::string> taken;
  std::vector<size_t> aliased;
  for (size_t i = 0; i < host_names.size(); ++i) {
    std::string upper = UpperAscii(host_names[i]);
    if (IsPlainDosName(host_names[i]) && upper_count[upper] == 1) {
      dos[i] = upper;
      taken.insert(upper);
    } else {
      aliased.push_back(i);
    }
  }
  // Aliases are numbered in host-name byte order, so the numbering does not depend on the order
  // in which the host lists the directory.
  std::sort(aliased.begin(), aliased.end(),
            [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });
  for (size_t i : aliased) {
    std::string stem = AliasStem(host_names[i]);
    std::string ext = AliasExtension(host_names[i]);
    int n = 1;
    while (taken.count(AliasName(stem, n, ext)) != 0) ++n;
    dos[i] = AliasName(stem, n, ext);
    taken.insert(dos[i]);
  }
  return dos;
}

namespace {

// The directories a link inside `host_dir` must not lead back to: the canonical form of
// `host_dir` with all its real ancestors, and the canonical form of every directory on the path
// that reached it, so that two links pointing at each other's directories are a loop as well.
struct LoopGuard {
  std::string canonical_dir;
  std::set<std::string> reached_through;

  explicit LoopGuard(const std::string& host_dir) : canonical_dir(CanonicalOrSelf(host_dir)) {
    for (size_t slash = host_dir.find('/', 1); slash != std::string::npos;
         slash = host_dir.find('/', slash + 1)) {
      reached_through.insert(CanonicalOrSelf(host_dir.substr(0, slash)));
    }
  }

  bool IsLoop(const std::string& target) const {
    return IsSameOrAncestor(target, canonical_dir) || reached_through.count(target) != 0;
  }
};

// The entry `name` of `host_dir` with its DOS name, or nullopt when the listing leaves it out
// (dangling link, link loop).
std::optional<DosEntry> MakeEntry(const std::string& host_dir, const LoopGuard& guard,
                                  const std::string& name, const std::string& dos_name) {
  std::string path = JoinHost(host_dir, name);
  struct stat st, lst;
  if (stat(path.c_str(), &st) != 0 || lstat(path.c_str(), &lst) != 0) return std::nullopt;
  if (S_ISLNK(lst.st_mode) && S_ISDIR(st.st_mode) && guard.IsLoop(CanonicalOrSelf(path))) {
    return std::nullopt;
  }
  DosEntry entry;
  entry.dos_name = dos_name;
  entry.host_name = name;
  entry.regular = S_ISREG(st.st_mode);
  if (S_ISDIR(st.st_mode)) entry.attributes |= kAttrDirectory;
  if ((st.st_mode & S_IWUSR) == 0) entry.attributes |= kAttrReadOnly;
  if (name[0] == '.') entry.attributes |= kAttrHidden;
  if (entry.regular) {
    entry.size = static_cast<int32_t>(static_cast<uint32_t>(st.st_size));
    entry.size64 = st.st_size;
  }
  FillTimes(st, &entry);
  return entry;
}

}  // namespace

int ListHostDirectory(const std::string& host_dir, std::vector<DosEntry>* entries) {
  entries->clear();
  const NameTable* table = NamesOf(host_dir);
  if (table == nullptr) return 3;
  // Copied: the table may be dropped from the cache by a later lookup.
  std::vector<std::string> host_names = table->host_names;
  std::vector<std::string> dos_names = table->dos_names;
  LoopGuard guard(host_dir);
  for (size_t i = 0; i < host_names.size(); ++i) {
    std::optional<DosEntry> entry = MakeEntry(host_dir, guard, host_names[i], dos_names[i]);
    if (entry) entries->push_back(std::move(*entry));
  }
  std::sort(entries->begin(), entries->end(),
            [](const DosEntry& a, const DosEntry& b) { return a.dos_name < b.dos_name; });
  return 0;
}

std::optional<DosEntry> LookupDosEntry(const std::string& host_dir, std::string_view dos_name) {
  std::optional<std::string> host_name = FindHostEntry(host_dir, dos_name);
  if (!host_name) return std::nullopt;
  return MakeEntry(host_dir, LoopGuard(host_dir), *host_name, UpperAscii(dos_name));
}

std::optional<std::string> FindHostEntry(const std::string& host_dir, std::string_view dos_name) {
  const NameTable* table = NamesOf(host_dir);
  if (table == nullptr) return std::nullopt;
  auto it = table->by_dos.find(UpperAscii(dos_name));
  if (it == table->by_dos.end()) return std::nullopt;
  return table->host_names[it->second];
}

int ResolveDosPath(std::string_view dos_path, std::string* host_path) {
  host_path->clear();
  if (dos_path.empty() || dos_path.size() > kMaxDosPath) return 3;
  std::string path(dos_path);
  std::replace(path.begin(), path.end(), '/', '\\');
  char letter = DefaultDriveLetter();
  if (path.size() >= 2 && path[1] == ':') {
    letter = path[0];
    path.erase(0, 2);
  }
  if (path.find(':') != std::string::npos) return 3;
  std::optional<std::string> root = DriveHostRoot(letter);
  if (!root) return 3;
  std::string current = *root;
  if (!path.empty() && path[0] == '\\') {
    path.erase(0, 1);
  } else {
    current = *DriveCurrentHostDir(letter);
  }
  // Split into components; a final "\" leaves an empty last component, which names the directory.
  std::vector<std::string> parts;
  size_t pos = 0;
  while (true) {
    size_t end = path.find('\\', pos);
    parts.push_back(path.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    bool last = i + 1 == parts.size();
    if (part.empty()) {
      if (last) break;
      return 3;
    }
    if (part == ".") continue;
    if (part == "..") {
      if (current == *root) return 3;
      current = current.substr(0, current.rfind('/'));
      if (current.empty()) current = "/";
      continue;
    }
    // "NAME." is NAME with an empty extension, as on DOS.
    if (part.back() == '.' && part.size() > 1) part.pop_back();
    if (!IsValidDosName(part)) return 3;
    std::optional<std::string> host_name = FindHostEntry(current, part);
    if (!host_name) {
      if (!last) return 3;
      *host_path = JoinHost(current, UpperAscii(part));
      return 2;
    }
    current = JoinHost(current, *host_name);
    if (!last && !IsHostDirectory(current)) return 3;
  }
  *host_path = current;
  return 0;
}

std::optional<std::string> HostPath(std::string_view dos_path) {
  std::string host;
  int error = ResolveDosPath(dos_path, &host);
  if (error != 0 && error != 2) return std::nullopt;
  return host;
}

std::string DosPath(std::string_view host_path) {
  if (host_path.empty() || host_path[0] != '/') return "";
  std::string path = NormalizeHostPath(host_path);
  char letter = DriveOfHostPath(path);
  if (letter == 0) {
    // The path may reach a drive only through a link: try its canonical form (or its parent's,
    // for a file not yet created).
    std::string canonical = CanonicalOrSelf(path);
    if (canonical == path && path != "/") {
      size_t slash = path.rfind('/');
      std::string parent = CanonicalOrSelf(slash == 0 ? "/" : path.substr(0, slash));
      canonical = JoinHost(parent, path.substr(slash + 1));
    }
    path = canonical;
    letter = DriveOfHostPath(path);
    if (letter == 0) return "";
  }
  std::string out(1, letter);
  out += ':';
  out += DosPathBelowRoot(*DriveHostRoot(letter), path);
  return out;
}

std::string DosCurrentDir(char letter) {
  std::optional<std::string> root = DriveHostRoot(letter);
  if (!root) return "";
  return DosPathBelowRoot(*root, *DriveCurrentHostDir(letter));
}

}  // namespace lexi
