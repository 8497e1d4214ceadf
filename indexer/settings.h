// The indexer's settings, set once by ParseIndexerSwitches from the switch line and only read
// afterwards (the main flow alone later changes the disposition, in its run state).
#pragma once

#include <string>

namespace lexi {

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
  char disposition = 'N';              // /OVERWRITE O, /-OVERWRITE N, /APPEND A, /UPDATE U
  bool pack = false;                   // /PACK
  bool debug = false;                  // /DEBUG: trace file LEXIMILL.DBG
  bool dump = false;                   // /DUMP: empty file LEXIMILL.DMP
};

}  // namespace lexi
