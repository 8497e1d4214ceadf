// Drive table: LEXIDRIVES parsing, the current drive and each drive's current directory.
#include "common/fs/drives.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/text/ascii.h"

namespace lexi {
namespace {

// Keeps one table of 26 drive slots, which the drive functions reach through Ready; the first such
// call runs Build. Build maps C:, lets the environment text replace it or add letters, then
// chooses the current drive from the working directory. Lookups by letter go through Find, which
// answers null for a bad letter and an unmapped one alike. Containment is judged on path text
// alone, so roots and the paths compared with them must be in the same normalised form.
struct Drive {
  bool mapped = false;
  std::string root;         // absolute, normalised, canonical when it exists
  std::string current_dir;  // absolute host path inside root
};

struct DriveState {
  bool ready = false;
  std::array<Drive, 26> drives;
  char current = 'C';
};

// The function-local static is constructed on the first call, so code running during program start
// can use it without depending on initialisation order.
DriveState& State() {
  static DriveState state;
  return state;
}

// Gives the slot 0 to 25, for example 3 for both "d" and "D", and -1 for anything that is not a
// letter; test for -1 before indexing.
int IndexOf(char letter) {
  const char upper = UpperAscii(letter);
  return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

// A root is made canonical when it exists, so that the working directory (always canonical)
// can be matched against it even when the mapping goes through a link.
std::string CanonicalRoot(const std::string& path) {
  std::string normal = NormalizeHostPath(path);
  char resolved[PATH_MAX];
  if (realpath(normal.c_str(), resolved) != nullptr) return resolved;
  return normal;
}

bool Contains(const std::string& root, const std::string& path) {
  // The host root needs its own case: in "/srv" the character after the one-character root is "s",
  // not "/", so the last test would refuse it.
  if (root == "/") return true;
  if (path.compare(0, root.size(), root) != 0) return false;
  // Keeps a root from claiming a sibling with the same prefix: root "/srv/docs" has 9 characters,
  // and "/srv/docs2" has "2" at index 9, so it is outside.
  return path.size() == root.size() || path[root.size()] == '/';
}

// A malformed item is skipped and the rest still count; when a letter appears twice, the later
// item wins.
void ParseMappings(DriveState& state, std::string_view text) {
  while (!text.empty()) {
    size_t end = text.find(';');
    std::string_view item = text.substr(0, end);
    // The last item has no ";" after it. Without the npos case, end + 1 would wrap to 0 and the
    // loop would take the same text again for ever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (item.size() < 3 || item[1] != '=' || item[2] != '/') continue;
    int index = IndexOf(item[0]);
    if (index < 0) continue;
    Drive& drive = state.drives[index];
    drive.mapped = true;
    drive.root = CanonicalRoot(std::string(item.substr(2)));
    drive.current_dir = drive.root;
  }
}

void Build(DriveState& state) {
  state = DriveState();
  state.ready = true;
  state.drives[2] = Drive{true, "/", "/"};
  if (const char* env = std::getenv("LEXIDRIVES")) ParseMappings(state, env);

  char cwd_buffer[PATH_MAX];
  std::string cwd = getcwd(cwd_buffer, sizeof cwd_buffer) ? cwd_buffer : "";
  int best = -1;
  if (!cwd.empty()) {
    for (int i = 0; i < 26; ++i) {
      const Drive& drive = state.drives[i];
      if (!drive.mapped || !Contains(drive.root, cwd)) continue;
      // The strict comparison leaves the lowest letter in place when two drives have equally long
      // matching roots.
      if (best < 0 || drive.root.size() > state.drives[best].root.size()) best = i;
    }
  }
  if (best >= 0) {
    state.drives[best].current_dir = cwd;
  } else {
    // This stops at index 2 at the latest, because C: is mapped before the parse and parsing never
    // unmaps a letter.
    for (best = 0; best < 26 && !state.drives[best].mapped; ++best) {
    }
  }
  state.current = static_cast<char>('A' + best);
}

DriveState& Ready() {
  DriveState& state = State();
  if (!state.ready) Build(state);
  return state;
}

const Drive* Find(char letter) {
  int index = IndexOf(letter);
  if (index < 0) return nullptr;
  const Drive& drive = Ready().drives[index];
  return drive.mapped ? &drive : nullptr;
}

}  // namespace

void ResetDrivesFromEnvironment() { Build(State()); }

std::optional<std::string> DriveHostRoot(char letter) {
  const Drive* drive = Find(letter);
  if (drive == nullptr) return std::nullopt;
  return drive->root;
}

bool DriveExists(char letter) { return Find(letter) != nullptr; }

char DefaultDriveLetter() { return Ready().current; }

bool SetDefaultDriveLetter(char letter) {
  if (Find(letter) == nullptr) return false;
  Ready().current = static_cast<char>('A' + IndexOf(letter));
  return true;
}

std::optional<std::string> DriveCurrentHostDir(char letter) {
  const Drive* drive = Find(letter);
  if (drive == nullptr) return std::nullopt;
  return drive->current_dir;
}

bool SetDriveCurrentHostDir(char letter, const std::string& host_dir) {
  if (Find(letter) == nullptr) return false;
  Drive& drive = Ready().drives[IndexOf(letter)];
  // Refuses a directory outside the root and keeps the old one. Only the text is compared; whether
  // the directory exists is for the caller to check.
  if (!Contains(drive.root, host_dir)) return false;
  drive.current_dir = host_dir;
  return true;
}

char DriveOfHostPath(const std::string& host_path) {
  DriveState& state = Ready();
  int best = -1;
  for (int i = 0; i < 26; ++i) {
    const Drive& drive = state.drives[i];
    if (!drive.mapped || !Contains(drive.root, host_path)) continue;
    // Longest root wins; among equal roots the current drive, then the lowest letter.
    if (best < 0 || drive.root.size() > state.drives[best].root.size() ||
        (drive.root.size() == state.drives[best].root.size() && 'A' + i == state.current)) {
      best = i;
    }
  }
  return best < 0 ? 0 : static_cast<char>('A' + best);
}

namespace {

// True when `path` is "/" or "/" + names joined by single "/", none of them "." or "..".
bool IsNormalHostPath(std::string_view path) {
  if (path.empty() || path[0] != '/') return false;
  if (path.size() == 1) return true;
  if (path.back() == '/') return false;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string NormalizeHostPath(std::string_view host_path) {
  // A path already in normal form is copied as it is, without splitting it into parts.
  if (IsNormalHostPath(host_path)) return std::string(host_path);
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (pos <= host_path.size()) {
    size_t end = host_path.find('/', pos);
    if (end == std::string_view::npos) end = host_path.size();
    std::string_view part = host_path.substr(pos, end - pos);
    if (part == "..") {
      // A ".." with nothing left to remove is dropped: "/a/../../b" pushes a, pops it, ignores the
      // second ".." and ends as "/b".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = end + 1;
  }
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

}  // namespace lexi
