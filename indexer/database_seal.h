// The seal of an installed database: its size and checksum (checksum.h), written into an
// extended attribute of the file ("user.leximill.seal") when a run installs it. A run that is
// to update the database checks the seal before it copies the file, so damage done to the file
// since (a disk fault, another program writing it) is found before it is carried forward as if
// the database were whole. The attribute goes with the file through a rename and is left out by
// a plain copy; a file without one (a file system without extended attributes, a database
// copied, one made before seals) is "unsealed", and the caller falls back to a structural check
// (database_check.h).
#pragma once

#include <string>

#include "common/base/status.h"

namespace lexi {

// Seals the database at host path `host_path` as it is now. A file system that keeps no
// extended attributes leaves it unsealed, which is no failure; a file that cannot be read is.
Status SealDatabase(const std::string& host_path);

enum class SealState {
  kIntact,    // size and checksum are those sealed
  kDamaged,   // they differ: *detail says how
  kUnsealed,  // no (readable) seal
};

// Checks the seal of the database at host path `host_path`. A file that cannot be read is
// kDamaged.
SealState CheckSeal(const std::string& host_path, std::string* detail);

}  // namespace lexi
