// DOS names of host entries, directory listings and DOS path <-> host path translation.
#include "common/fs/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>
#include <unordered_set>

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

// The names of one host directory, cached while the directory is unchanged (same inode and
// modification time), so that resolving every file of a large directory does not read the
// directory again each time. Host timestamps are coarse, so a directory changed within the same
// tick keeps its modification time: a table is only reused when the directory had not been
// modified for kSettledSeconds when it was read.
constexpr time_t kSettledSeconds = 2;
// Lookups of plain names a table answers by going through its names before it assigns every DOS
// name (aliases included) and indexes them: most directories read are looked at once or twice
// for one plain name (the init file on each PATH directory, each step of a path), and the
// assignment costs far more than a pass over the names.
constexpr int kScansBeforeAssigning = 8;

struct NameTable {
  bool settled = false;
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime = {};
  std::vector<std::string> host_names;
  int scans = 0;
  bool assigned = false;  // dos_names, by_dos and by_host are filled
  std::vector<std::string> dos_names;
  std::vector<uint32_t> by_dos;   // entry numbers in DOS-name order
  std::vector<uint32_t> by_host;  // entry numbers in host-name order
};

void Assign(NameTable& table) {
  if (table.assigned) return;
  table.dos_names = AssignDosNames(table.host_names);
  const uint32_t n = static_cast<uint32_t>(table.host_names.size());
  table.by_dos.resize(n);
  for (uint32_t i = 0; i < n; ++i) table.by_dos[i] = i;
  table.by_host = table.by_dos;
  std::sort(table.by_dos.begin(), table.by_dos.end(),
            [&](uint32_t a, uint32_t b) { return table.dos_names[a] < table.dos_names[b]; });
  std::sort(table.by_host.begin(), table.by_host.end(),
            [&](uint32_t a, uint32_t b) { return table.host_names[a] < table.host_names[b]; });
  table.assigned = true;
}

// The entry whose name in `names` is `name`, through `order` (entry numbers sorted by name).
std::optional<size_t> FindInOrder(const std::vector<uint32_t>& order,
                                  const std::vector<std::string>& names, std::string_view name) {
  auto it = std::lower_bound(order.begin(), order.end(), name,
                             [&](uint32_t entry, std::string_view key) { return names[entry] < key; });
  if (it == order.end() || names[*it] != name) return std::nullopt;
  return *it;
}

std::map<std::string, NameTable>& NameCache() {
  static auto* cache = new std::map<std::string, NameTable>();  // never destroyed: kept to exit
  return *cache;
}

// Reads the names of directory `host_dir` (not "." or "..") into `names`, up to a read error.
// False when it cannot be opened.
bool ReadNames(const std::string& host_dir, std::vector<std::string>* names) {
  const int fd = open(host_dir.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(struct dirent64) char buffer[32768];
  for (;;) {
    const ssize_t n = getdents64(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t pos = 0; pos < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + pos);
      pos += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      names->emplace_back(name);
    }
  }
  close(fd);
  return true;
}

// The names of directory `host_dir`, whose status is `st` when the caller has it already.
NameTable* NamesOf(const std::string& host_dir, const struct stat* known = nullptr) {
  struct stat st;
  if (known != nullptr) {
    st = *known;
  } else if (stat(host_dir.c_str(), &st) != 0) {
    return nullptr;
  }
  if (!S_ISDIR(st.st_mode)) return nullptr;
  auto& cache = NameCache();
  auto it = cache.find(host_dir);
  if (it != cache.end() && it->second.settled && it->second.dev == st.st_dev &&
      it->second.ino == st.st_ino && it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
      it->second.mtime.tv_nsec == st.st_mtim.tv_nsec) {
    return &it->second;
  }
  NameTable table;
  if (!ReadNames(host_dir, &table.host_names)) return nullptr;
  table.dev = st.st_dev;
  table.ino = st.st_ino;
  table.mtime = st.st_mtim;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  table.settled = now.tv_sec - st.st_mtim.tv_sec > kSettledSeconds;
  // A directory read again with the same names keeps its DOS names: they depend on the names
  // alone.
  if (it != cache.end() && it->second.assigned && it->second.host_names == table.host_names) {
    table.scans = it->second.scans;
    table.assigned = true;
    table.dos_names = std::move(it->second.dos_names);
    table.by_dos = std::move(it->second.by_dos);
    table.by_host = std::move(it->second.by_host);
  }
  if (it == cache.end() && cache.size() >= 256) cache.clear();
  return &(cache[host_dir] = std::move(table));
}

// True when `name` upper-cased is `upper`.
bool UpperEquals(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (UpperAscii(name[i]) != upper[i]) return false;
  }
  return true;
}

// How many entries of `table` upper-case to `upper`, and the last of them.
size_t CountUpperCased(const NameTable& table, std::string_view upper, size_t* last) {
  size_t count = 0;
  for (size_t i = 0; i < table.host_names.size(); ++i) {
    if (UpperEquals(table.host_names[i], upper)) {
      ++count;
      *last = i;
    }
  }
  return count;
}

// The entry of `table` whose DOS name is `upper` (upper-cased already). A DOS name is either a
// plain name, which only the one entry that upper-cases to it has (when several do, each gets an
// alias), or an alias, which always holds a "~": so a name without "~" is found by going through
// the names, without assigning any alias.
std::optional<size_t> EntryWithDosName(NameTable& table, const std::string& upper) {
  if (!table.assigned && table.scans < kScansBeforeAssigning &&
      upper.find('~') == std::string::npos) {
    ++table.scans;
    if (!IsPlainDosName(upper)) return std::nullopt;
    size_t last = 0;
    if (CountUpperCased(table, upper, &last) != 1) return std::nullopt;
    return last;
  }
  Assign(table);
  return FindInOrder(table.by_dos, table.dos_names, upper);
}

// The DOS name of entry `host_name` of `table`; nullopt when the directory has no such entry.
std::optional<std::string> DosNameOfEntry(NameTable& table, const std::string& host_name) {
  if (!table.assigned && table.scans < kScansBeforeAssigning && IsPlainDosName(host_name)) {
    ++table.scans;
    if (std::find(table.host_names.begin(), table.host_names.end(), host_name) ==
        table.host_names.end()) {
      return std::nullopt;
    }
    std::string upper = UpperAscii(host_name);
    size_t last = 0;
    if (CountUpperCased(table, upper, &last) == 1) return upper;
    // Several entries upper-case alike: each has an alias.
  }
  Assign(table);
  const std::optional<size_t> entry = FindInOrder(table.by_host, table.host_names, host_name);
  if (!entry) return std::nullopt;
  return table.dos_names[*entry];
}

std::string JoinHost(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

std::optional<std::string> RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) return std::string(resolved);
  return std::nullopt;
}

// True when what follows a step of a path ("/x/y", "", or the rest of a link's target) makes
// realpath() check that the step is a directory: a final "/", a "/." at the end or a "/..".
bool SuffixNeedsDirectory(std::string_view rest) {
  size_t i = 0;
  while (i < rest.size() && rest[i] == '/') {
    while (i < rest.size() && rest[i] == '/') ++i;
    if (i == rest.size()) return true;
    if (rest[i++] != '.') return false;
    if (i == rest.size() || (rest[i] == '.' && (i + 1 == rest.size() || rest[i + 1] == '/'))) {
      return true;
    }
  }
  return false;
}

// The canonical forms of absolute paths, as realpath() gives them, keeping what each readlink()
// answered: paths with common ancestors (the PATH directories, the steps of one path) ask the
// host once for each ancestor. For one short piece of work only: a link changed meanwhile is not
// seen. What realpath() does in rare cases (a step that must be checked as a directory, very
// long links or results, too many links) is left to realpath() itself.
class CanonicalPaths {
 public:
  std::optional<std::string> Resolve(const std::string& path) {
    if (path.empty() || path[0] != '/') return RealPath(path);
    std::string dest = "/";
    std::string rest = path;
    size_t pos = 0;
    int links = 0;
    for (;;) {
      while (pos < rest.size() && rest[pos] == '/') ++pos;
      if (pos == rest.size()) break;
      size_t end = rest.find('/', pos);
      if (end == std::string::npos) end = rest.size();
      const std::string_view step = std::string_view(rest).substr(pos, end - pos);
      pos = end;
      if (step == ".") continue;
      if (step == "..") {
        if (dest != "/") {
          dest.erase(dest.rfind('/'));
          if (dest.empty()) dest = "/";
        }
        continue;
      }
      std::string next = dest == "/" ? "/" : dest + "/";
      next += step;
      const Link& link = ReadLink(next);
      if (link.error == 0) {
        if (++links > 40 || link.target.empty() || link.target.size() >= PATH_MAX - 1) {
          return RealPath(path);
        }
        rest = link.target + rest.substr(end);
        pos = 0;
        if (link.target[0] == '/') dest = "/";
        continue;
      }
      if (SuffixNeedsDirectory(std::string_view(rest).substr(end))) return RealPath(path);
      if (link.error != EINVAL) return std::nullopt;
      dest = std::move(next);
    }
    if (dest.size() >= PATH_MAX) return RealPath(path);
    return dest;
  }

 private:
  struct Link {
    int error = 0;  // 0: `target` is the link's text; EINVAL: no link; else the failure
    std::string target;
  };

  const Link& ReadLink(const std::string& path) {
    auto it = links_.find(path);
    if (it != links_.end()) return it->second;
    Link link;
    char buffer[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (n < 0) {
      link.error = errno;
    } else {
      link.target.assign(buffer, static_cast<size_t>(n));
    }
    return links_.emplace(path, std::move(link)).first->second;
  }

  std::unordered_map<std::string, Link> links_;
};

bool IsSameOrAncestor(const std::string& ancestor, const std::string& path) {
  if (ancestor == "/") return true;
  if (path.compare(0, ancestor.size(), ancestor) != 0) return false;
  return path.size() == ancestor.size() || path[ancestor.size()] == '/';
}

// The DOS name `host_name` has, or would have when created, in `host_dir`.
std::string DosNameIn(const std::string& host_dir, const std::string& host_name) {
  if (NameTable* table = NamesOf(host_dir)) {
    if (std::optional<std::string> dos = DosNameOfEntry(*table, host_name)) return *dos;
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
    if (IsDosNameChar(static_cast<unsigned char>(c))) stem += UpperAscii(c);
  }
  const uint32_t hash = Fnv1a32(host_name);
  const uint32_t folded = (hash >> 16) ^ (hash & 0xFFFFu);
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) stem += kHex[(folded >> shift) & 0xFu];
  return stem;
}

std::vector<std::string> AssignDosNames(const std::vector<std::string>& host_names) {
  std::vector<std::string> dos(host_names.size());
  // Entries that get an alias: those whose name is no plain 8.3 name, and those whose plain name
  // another entry upper-cases to as well. Plain names are sorted upper-cased, so that the ones
  // several entries share lie side by side. (Upper-casing keeps a name plain or not plain, so a
  // plain name is only ever shared with another plain one.)
  std::vector<size_t> aliased;
  std::vector<size_t> plain;
  for (size_t i = 0; i < host_names.size(); ++i) {
    if (IsPlainDosName(host_names[i])) {
      dos[i] = UpperAscii(host_names[i]);
      plain.push_back(i);
    } else {
      aliased.push_back(i);
    }
  }
  std::sort(plain.begin(), plain.end(), [&](size_t a, size_t b) { return dos[a] < dos[b]; });
  // The names an alias may not take. Every alias holds a "~", so only plain names with one can
  // be in its way.
  std::unordered_set<std::string> taken;
  for (size_t k = 0; k < plain.size();) {
    size_t end = k + 1;
    while (end < plain.size() && dos[plain[end]] == dos[plain[k]]) ++end;
    if (end - k == 1) {
      if (dos[plain[k]].find('~') != std::string::npos) taken.insert(dos[plain[k]]);
    } else {
      for (size_t j = k; j < end; ++j) aliased.push_back(plain[j]);
    }
    k = end;
  }
  // Aliases are numbered in host-name byte order, so the numbering does not depend on the order
  // in which the host lists the directory.
  std::sort(aliased.begin(), aliased.end(),
            [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });
  for (size_t i : aliased) {
    const std::string stem = AliasStem(host_names[i]);
    const std::string ext = AliasExtension(host_names[i]);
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
// Worked out at the first link to a directory that the listing meets: most directories hold none.
class LoopGuard {
 public:
  explicit LoopGuard(const std::string& host_dir) : host_dir_(host_dir) {}

  bool IsLoop(const std::string& target) {
    if (!built_) Build();
    return IsSameOrAncestor(target, canonical_dir_) || reached_through_.count(target) != 0;
  }

  std::string CanonicalOrSelf(const std::string& path) {
    return canonical_.Resolve(path).value_or(path);
  }

 private:
  void Build() {
    built_ = true;
    canonical_dir_ = CanonicalOrSelf(host_dir_);
    for (size_t slash = host_dir_.find('/', 1); slash != std::string::npos;
         slash = host_dir_.find('/', slash + 1)) {
      reached_through_.insert(CanonicalOrSelf(host_dir_.substr(0, slash)));
    }
  }

  const std::string& host_dir_;
  CanonicalPaths canonical_;
  bool built_ = false;
  std::string canonical_dir_;
  std::set<std::string> reached_through_;
};

// The entry `name` of `host_dir` with its DOS name, or nullopt when the listing leaves it out
// (dangling link, link loop).
std::optional<DosEntry> MakeEntry(const std::string& host_dir, LoopGuard& guard,
                                  const std::string& name, const std::string& dos_name) {
  std::string path = JoinHost(host_dir, name);
  // The link's own status first: for an entry that is no link it is the status itself.
  struct stat st, lst;
  if (lstat(path.c_str(), &lst) != 0) return std::nullopt;
  const bool link = S_ISLNK(lst.st_mode);
  if (!link) {
    st = lst;
  } else if (stat(path.c_str(), &st) != 0) {
    return std::nullopt;
  }
  if (link && S_ISDIR(st.st_mode) && guard.IsLoop(guard.CanonicalOrSelf(path))) {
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
  NameTable* table = NamesOf(host_dir);
  if (table == nullptr) return 3;
  Assign(*table);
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
  LoopGuard guard(host_dir);
  return MakeEntry(host_dir, guard, *host_name, UpperAscii(dos_name));
}

namespace {

// FindHostEntry for a directory whose status the caller may have already (`st`, or null).
std::optional<std::string> FindHostEntryIn(const std::string& host_dir, const struct stat* st,
                                           std::string_view dos_name) {
  NameTable* table = NamesOf(host_dir, st);
  if (table == nullptr) return std::nullopt;
  const std::optional<size_t> index = EntryWithDosName(*table, UpperAscii(dos_name));
  if (!index) return std::nullopt;
  return table->host_names[*index];
}

}  // namespace

std::optional<std::string> FindHostEntry(const std::string& host_dir, std::string_view dos_name) {
  return FindHostEntryIn(host_dir, nullptr, dos_name);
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
  // The status of `current` once a step has checked that it is a directory: the next step's
  // lookup in it needs no other.
  struct stat current_st;
  bool have_st = false;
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
      have_st = false;
      continue;
    }
    // "NAME." is NAME with an empty extension, as on DOS.
    if (part.back() == '.' && part.size() > 1) part.pop_back();
    if (!IsValidDosName(part)) return 3;
    std::optional<std::string> host_name =
        FindHostEntryIn(current, have_st ? &current_st : nullptr, part);
    if (!host_name) {
      if (!last) return 3;
      *host_path = JoinHost(current, UpperAscii(part));
      return 2;
    }
    current = JoinHost(current, *host_name);
    have_st = false;
    if (!last) {
      if (stat(current.c_str(), &current_st) != 0 || !S_ISDIR(current_st.st_mode)) return 3;
      have_st = true;
    }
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

namespace {

std::string DosPathWith(std::string_view host_path, CanonicalPaths& canonical_paths) {
  if (host_path.empty() || host_path[0] != '/') return "";
  std::string path = NormalizeHostPath(host_path);
  char letter = DriveOfHostPath(path);
  if (letter == 0) {
    // The path may reach a drive only through a link: try its canonical form (or its parent's,
    // for a file not yet created). A path that is its own canonical form has canonical
    // ancestors, so only a path that does not resolve needs its parent's.
    std::optional<std::string> canonical = canonical_paths.Resolve(path);
    if (!canonical && path != "/") {
      size_t slash = path.rfind('/');
      const std::string parent_path = slash == 0 ? "/" : path.substr(0, slash);
      const std::string parent = canonical_paths.Resolve(parent_path).value_or(parent_path);
      canonical = JoinHost(parent, path.substr(slash + 1));
    }
    if (canonical) path = *canonical;
    letter = DriveOfHostPath(path);
    if (letter == 0) return "";
  }
  std::string out(1, letter);
  out += ':';
  out += DosPathBelowRoot(*DriveHostRoot(letter), path);
  return out;
}

}  // namespace

std::string DosPath(std::string_view host_path) {
  CanonicalPaths canonical_paths;
  return DosPathWith(host_path, canonical_paths);
}

std::vector<std::string> DosPaths(const std::vector<std::string>& host_paths) {
  CanonicalPaths canonical_paths;
  std::vector<std::string> dos;
  dos.reserve(host_paths.size());
  for (const std::string& host_path : host_paths) {
    dos.push_back(DosPathWith(host_path, canonical_paths));
  }
  return dos;
}

std::string DosCurrentDir(char letter) {
  std::optional<std::string> root = DriveHostRoot(letter);
  if (!root) return "";
  return DosPathBelowRoot(*root, *DriveCurrentHostDir(letter));
}

}  // namespace lexi
