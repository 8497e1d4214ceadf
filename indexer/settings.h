// The indexer's settings, set once by ParseIndexerSwitches from the switch line and only read
// afterwards (the main flow alone later changes the disposition, in its run state).
#pragma once

#include <string>

namespace lexi {

// What becomes of an existing database (core name + ".ISA"); the letters are the switches'.
enum class Disposition : char {
  kNew = 'N',        // /-OVERWRITE, the default: a new database; an existing one stops the run
  kOverwrite = 'O',  // /OVERWRITE: a new database in place of an existing one
  kAppend = 'A',     // /APPEND: the existing database gains the documents read
  kUpdate = 'U',     // /UPDATE: as /APPEND, and documents no longer listed are removed
};

struct IndexerSettings {
  std::string core_name;               // /F: drive, directory and name, upper case, no extension
  std::string control_file;            // /C: complete file spec; core name + ".CTL" by default
  char control_kind = 'L';             // /C=L list file, /C=F directory of directories
  std::string word_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // /ACCEPT= adds to these
  std::string area;                    // /AREA=, upper case
  int min_word_length = 3;             // /2 ... /5
  int title_weight = 3;                // /Wn
  std::string skip_chars = ";";        // /SKIP=
  std::string temp_dir;                // /Td: or /Td:\path
  Disposition disposition = Disposition::kNew;  // /OVERWRITE, /-OVERWRITE, /APPEND, /UPDATE
  bool pack = false;                   // /PACK
  bool debug = false;                  // /DEBUG: trace file LEXIMILL.DBG
  bool dump = false;                   // /DUMP: empty file LEXIMILL.DMP
};

}  // namespace lexi
