// The searcher's settings, set once at start-up by ParseSearcherSwitches from the switch line and
// only read afterwards. Text values are upper case (the whole switch line is upper-cased).
#pragma once

#include <string>

namespace lexi {

inline constexpr int kMaxTopCount = 100;
inline constexpr int kDefaultTopCount = 15;
inline constexpr const char* kDefaultViewer = "BROWSIT.EXE";
inline constexpr const char* kDefaultSingleParms = "%F_/WRAP_/H_%H";
inline constexpr const char* kDefaultSplitParms = "%F_/%L1-%L2_/WRAP_/H_%H";

// Output dispositions of an existing output file (/OVERWRITE, /-OVERWRITE, /APPEND; empty asks).
inline constexpr const char* kOverwriteAsk = "";
inline constexpr const char* kOverwriteYes = "O";
inline constexpr const char* kOverwriteNever = "N";
inline constexpr const char* kOverwriteAppend = "A";

struct SearcherSettings {
  std::string core_name;  // /F; after the checks drive, directory and base name, no extension
  std::string database;   // core name + ".ISA" (DOS path), once checked
  std::string word_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // /ACCEPT= adds to the letters
  int min_word_length = 3;                                // /2 ... /5
  std::string area;                                       // /AREA=
  std::string since;           // /SINCE=yymmdd as typed; yy-mm-dd once the echo is printed
  int top_count = kDefaultTopCount;  // /TOP=n, at most 100
  bool whole_words = false;          // /TRUNC on, /-TRUNC off
  bool path_flag = false;            // /-PATH on, /PATH off: shown in the echo, read by nothing
  std::string exclusion_file;        // /X
  std::string excluded = "^";        // the exclusion file's words, each followed by "^"
  std::string output_file;           // /O (holds a "."); empties the viewer
  std::string overwrite_mode = kOverwriteAsk;
  std::string continuation;          // /CONT=, codes translated
  std::string viewer = kDefaultViewer;         // /V; empties the output file; /-VIEW empties it
  std::string single_parms = kDefaultSingleParms;  // /VP1=, prepared: markers 1 and 4
  std::string split_parms = kDefaultSplitParms;    // /VP2=, prepared: markers 1 to 4
  bool debug = false;                 // /DEBUG: trace lines on the screen
  bool words_on_command_line = false;  // any non-switch word: the run makes one search

  bool HasOutputFile() const { return !output_file.empty(); }
  bool HasViewer() const { return !viewer.empty(); }
  // Result lines go to the box menu: a viewer is set and no output file is in force.
  bool MenuMode() const { return HasViewer() && !HasOutputFile(); }
};

}  // namespace lexi
