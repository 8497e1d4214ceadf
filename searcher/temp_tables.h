// The searcher's two temporary tables and the private directory that holds them for one run.
// FileHits gathers one row per matching word row per phrase; FileWins one row per file that
// matched every phrase, with its score. Each table has a file of its own, "{LEXISE1.ISA" and
// "{LEXISE2.ISA", inside a directory made for the run (mode 0700, a name no other run can have)
// in the temporary directory, so two searchers never share or remove each other's tables. The
// directory is removed at the end and, through a signal cleanup, when a signal or a damaged
// database ends the program.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/status.h"
#include "indexdb/table_store.h"

namespace lexi {

inline constexpr const char* kFileHits = "FileHits";
inline constexpr const char* kFileWins = "FileWins";
inline constexpr const char* kByScore = "ByScore";
inline constexpr const char* kFileHitsName = "{LEXISE1.ISA";
inline constexpr const char* kFileWinsName = "{LEXISE2.ISA";

// One matching word row of one phrase (10-byte image).
struct FileHitsRow {
  int32_t DocNum = 0;
  int16_t SplitItem = 0;
  int16_t CurSearch = 0;  // the phrase, 1..10
  int16_t WordCt = 0;     // the word row's weighted count
};

// One file that matched every phrase (16-byte image).
struct FileWinsRow {
  int32_t DocNum = 0;
  int16_t SplitItem = 0;
  int16_t WordCt = 0;  // the hit total, held at 32767
  double Score = 0;    // hits divided by the file's words
};

inline constexpr std::size_t kFileHitsImageSize = 10;
inline constexpr std::size_t kFileWinsImageSize = 16;

const Layout& FileHitsLayout();
const Layout& FileWinsLayout();
const std::vector<std::string>& FileHitsByDocKey();   // DocNum, SplitItem, CurSearch
const std::vector<std::string>& FileWinsByScoreKey();  // Score

void EncodeRow(const FileHitsRow& row, char* image);
void DecodeRow(const char* image, FileHitsRow* row);
void EncodeRow(const FileWinsRow& row, char* image);
void DecodeRow(const char* image, FileWinsRow* row);

// The run's private directory. Create makes it; Remove deletes the two table files and the
// directory (also run as a signal cleanup). One per process.
class RunDirectory {
 public:
  // Makes a fresh directory inside `parent` (a host directory) and registers the cleanup.
  static Status Create(const std::string& parent);
  // Host paths of the two table files (empty before Create).
  static const std::string& HitsPath();
  static const std::string& WinsPath();
  // Removes the table files and the directory; nothing happens when none was made.
  static void Remove();
};

}  // namespace lexi
