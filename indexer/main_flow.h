// The indexer's top level: banner, settings, the writable drive, the disposition of an existing
// database, the work database and its tables, the control file, the finishing phase and the
// closing line. All writing goes to work files; the installed database is replaced only by the
// finishing phase of a run that completed.
#pragma once

namespace lexi {

// Runs one indexer run from the banner to ": Done" and ends the program. Exit codes: 0 for a
// normal end and for the stops the run makes itself (existing database, control-file errors,
// too deep a tree, no records, Esc), 254 when no drive can be written to, 255 after the help
// screen, the code table or a switch error, 1 after a store, copy or installation failure.
[[noreturn]] void RunIndexer();

}  // namespace lexi
