// The searcher's top level: banner, settings (and the first request), the writable drive, the
// run's private directory for the temporary tables, the database opened read-only, the search
// loop ("LEXISEEK...  Another search?") and the end, which restores the drive and directory,
// closes everything and removes the temporary tables. The database is never written.
#pragma once

namespace lexi {

// Runs the searcher from the banner to its end and ends the program. Exit codes: 0 for a normal
// end (also after Esc and after an empty first answer), 254 when no drive can be written to, 255
// after the help screen or a settings error, 1 after a store failure (a database that is not an
// index database, or is damaged) or an output file that cannot be written.
[[noreturn]] void RunSearcher();

}  // namespace lexi
