// The temporary tables' layouts and row images, and the run's private directory.
#include "searcher/temp_tables.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "common/base/signal_cleanup.h"
#include "indexdb/row_image.h"

namespace lexi {
namespace {

// The paths, in fixed storage so that the signal cleanup reads them without allocating.
constexpr std::size_t kPathMax = 4096;
char dir_path[kPathMax];
char hits_path[kPathMax];
char wins_path[kPathMax];

struct Paths {
  std::string hits;
  std::string wins;
};
Paths& ThePaths() {
  static Paths* paths = new Paths();  // never destroyed: read by program-end hooks
  return *paths;
}

// Async-signal-safe: unlink and rmdir of paths set before the cleanup was registered.
void RemoveRunDirectory() {
  if (dir_path[0] == '\0') return;
  unlink(hits_path);
  unlink(wins_path);
  rmdir(dir_path);
}

bool Join(char* out, const char* dir, const char* name) {
  const std::size_t d = std::strlen(dir), n = std::strlen(name);
  if (d + 1 + n + 1 > kPathMax) return false;
  std::memcpy(out, dir, d);
  out[d] = '/';
  std::memcpy(out + d + 1, name, n + 1);
  return true;
}

}  // namespace

const Layout& FileHitsLayout() {
  static const Layout layout{{Int32Column("DocNum"), Int16Column("SplitItem"),
                              Int16Column("CurSearch"), Int16Column("WordCt")}};
  return layout;
}

const Layout& FileWinsLayout() {
  static const Layout layout{{Int32Column("DocNum"), Int16Column("SplitItem"),
                              Int16Column("WordCt"), Float64Column("Score")}};
  return layout;
}

const std::vector<std::string>& FileHitsByDocKey() {
  static const std::vector<std::string> key{"DocNum", "SplitItem", "CurSearch"};
  return key;
}

const std::vector<std::string>& FileWinsByScoreKey() {
  static const std::vector<std::string> key{"Score"};
  return key;
}

void EncodeRow(const FileHitsRow& row, char* image) {
  RowWriter w(image);
  w.Int(row.DocNum);
  w.Int(row.SplitItem);
  w.Int(row.CurSearch);
  w.Int(row.WordCt);
}

void DecodeRow(const char* image, FileHitsRow* row) {
  RowReader r(image);
  r.Int(&row->DocNum);
  r.Int(&row->SplitItem);
  r.Int(&row->CurSearch);
  r.Int(&row->WordCt);
}

void EncodeRow(const FileWinsRow& row, char* image) {
  RowWriter w(image);
  w.Int(row.DocNum);
  w.Int(row.SplitItem);
  w.Int(row.WordCt);
  w.Int(row.Score);
}

void DecodeRow(const char* image, FileWinsRow* row) {
  RowReader r(image);
  r.Int(&row->DocNum);
  r.Int(&row->SplitItem);
  r.Int(&row->WordCt);
  r.Int(&row->Score);
}

Status RunDirectory::Create(const std::string& parent) {
  std::string pattern = (parent == "/" ? std::string() : parent) + "/lexiseek-XXXXXX";
  if (pattern.size() + 1 + std::strlen(kFileHitsName) + 1 > kPathMax) {
    return Status::Error("Temporary directory " + parent + " : name too long");
  }
  // The cleanup is in place before the directory exists, and mkdtemp writes the name straight
  // into the storage the cleanup reads, so no moment leaves a directory it would not remove.
  AddSignalCleanup(&RemoveRunDirectory);
  hits_path[0] = wins_path[0] = '\0';
  std::memcpy(dir_path, pattern.c_str(), pattern.size() + 1);
  // mkdtemp makes the directory with mode 0700 under a name no other run has.
  if (mkdtemp(dir_path) == nullptr) {
    const int error = errno;
    dir_path[0] = '\0';
    return Status::Error("Temporary directory " + parent + " : cannot make a directory there (" +
                         std::strerror(error) + ")");
  }
  (void)Join(hits_path, dir_path, kFileHitsName);
  (void)Join(wins_path, dir_path, kFileWinsName);
  ThePaths().hits = hits_path;
  ThePaths().wins = wins_path;
  return Status::Ok();
}

const std::string& RunDirectory::HitsPath() { return ThePaths().hits; }
const std::string& RunDirectory::WinsPath() { return ThePaths().wins; }

void RunDirectory::Remove() {
  RemoveRunDirectory();
  dir_path[0] = '\0';
}

}  // namespace lexi
