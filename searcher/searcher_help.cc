// The help screen of the searcher.
#include "searcher/searcher_help.h"

#include "common/console/console.h"
#include "common/console/console_helpers.h"
#include "common/fs/process.h"

namespace lexi {
namespace {

// Prints the command syntax of the searcher in two pages and then ends the program. The text lies
// in two arrays of ready-made lines, split where the screen has to stop for the reader.
// ShowSearcherHelp prints the first, waits for a key, prints the second and ends with the exit
// code below. Escape at the pause leaves early with code 0, so a caller can tell the two endings
// apart. 255 is the highest status a Unix process can hand back; 256 would arrive as 0.
constexpr int kExitHelp = 255;

// The 21 lines here and the pause prompt take 22 rows, which fits a 25-row screen; a longer page
// would push the syntax summary off the top before the reader is asked for a key. The loops take
// their length from the array, so a line can be added or removed without changing a count.
constexpr const char* kHelpFirstPage[] = {
    "LEXISEEK  Command syntax:",
    "  LEXISEEK [ string [ string ]... ] /Fcorename [ /2 | /3 | /4 | /5 ] ",
    "    [ /Vfilename | /-VIEW ] [ /VP1=parms ] [ /VP2=parms ]",
    "    [ /TOP=n ] [ /TRUNC | /-TRUNC ]",
    "    [ /ACCEPT=string ] [ /AREA=string ] [ /Xfilename ] [ /SINCE=yymmdd ]",
    "    [ /Ofilename | /-O ] [ /OVERWRITE | /-OVERWRITE | /OVERASK | /APPEND ] ",
    "    [ /CONT=string ] [ /PATH | /-PATH ] [ /Iinitfile | /-I ] [ /? ]",
    "where:",
    "  string is one or more strings to look for; the text has to begin with",
    "     the indicated string.  Unless the string ends with an asterisk, exact",
    "     matches only will be processed.  If no search strings are provided,",
    "     you'll be prompted for the string(s).",
    "  /Fcorename is the ISAM file corename to process (incl drive and path info if",
    "     desired); maximum length for filename is 8 characters; no extension.",
    "  /2, /3, /4, and /5 specify the default minimum word length.",
    "     Initially defaults to /3",
    "  /Vfilename allows you to specify a text file viewer to use (e.g. /VLIST.COM);",
    "     can include a drive and path if desired; initially defaults to /VBROWSIT.EXE",
    "  /-VIEW says you don't want to load any file viewer",
    "  /VP1=parms passes in the default viewing parms for single-item files",
    "  /VP2=parms passes in the default viewing parms for split-item files",
};

// Defaults and limits such as 15 and 100 are plain text here, tied to no constant, so a change to
// the settings has to be repeated by hand. The doubled backslash in the /ACCEPT= line prints as
// one; a single one would turn "\n" into a line break.
constexpr const char* kHelpSecondPage[] = {
    "  /TOP=n says to confine the listing to the top n-number of files; initially",
    "     defaults to 15 and cannot exceed 100",
    "  /TRUNC says to search by default only for the full words that the user puts ",
    "     in, so a search for \"THE\" will not pick up \"THESE\"",
    "  /-TRUNC says to presume a \"*\" wildcard after each word; initially the default",
    "  /ACCEPT=string adds characters to be accepted within words; use \\nnn for hex",
    "  /Xfilename says to ignore any of the words in the referenced text file",
    "  /SINCE=yymmdd says to only include files that have an update date of the",
    "     specified date or after",
    "  /AREA=string says to restrict the files to the specified area; see LEXIMILL",
    "  /Ofilename routes the output to a file instead of to the screen;",
    "     automatically invokes the /-READ option",
    "  /-O turns off writing to a file; this is initially the default",
    "  /OVERWRITE overwrites /Ofilename if it's there already",
    "  /-OVERWRITE aborts if /Ofilename exists already",
    "  /OVERASK prompts if /Ofilename exists already",
    "  /APPEND appends the output to /Ofilename",
    "  /CONT=string is the continuation characters to use if /-READ not specified",
    "  /PATH says to skip the path information in the ISAM file; all files are",
    "     presumed to be in the default subdirectory",
    "  /-PATH says to respect path information; this is initially the default",
    "  /Iinitfile says to load an initfile for default values and such;",
    "     searches throughout your path for it; defaults to /ILEXISEEK.INI",
    "  /-I says to skip loading the init file",
    "  /? or /HELP or HELP gives you this syntactical help",
};

}  // namespace

void ShowSearcherHelp() {
  for (const char* line : kHelpFirstPage) PrintLine(line);
  // Escape ends the program here, before the second page; any other outcome of the pause falls
  // through to it.
  if (PauseForKey("-- more --", true) == PauseOutcome::kEscape) EndProgram(0);
  for (const char* line : kHelpSecondPage) PrintLine(line);
  // The stored code and the one passed on come from the same constant, so they cannot differ.
  SetExitCode(kExitHelp);
  EndProgram(kExitHelp);
}

}  // namespace lexi
