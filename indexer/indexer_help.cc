// The help screen and the character-code table of the indexer.
#include "indexer/indexer_help.h"

#include <cstdio>
#include <string_view>

#include "common/console/console.h"
#include "common/console/console_helpers.h"
#include "common/fs/process.h"
#include "common/text/strings.h"

namespace lexi {
namespace {

// Each entry prints as one line, and the stop comes after the whole array, so adding or removing
// an entry moves the stop announced in the header.
constexpr const char* kHelpFirstPage[] = {
    "LEXIMILL  Command syntax:",
    "  LEXIMILL /Fcorename [ /Cctlfile ] [ /C=L | /C=F ] [ /2 | /3 | /4 | /5 ]",
    "    [ /ACCEPT=string ] [ /AREA=string ] [ /STOP=string ]",
    "    [ /OVERWRITE | /-OVERWRITE | /APPEND | /UPDATE ] [ /SKIP=string ]",
    "    [ /Tdrive: | /Tdrive:\\path ] [ /Wn ] [ /PACK | /-PACK ]",
    "    [ /Iinitfile | /-I ] [ /? | /?&H ]",
    "where:",
    "  /Fcorename is the ISAM corename to use.  8-characters max with optional drive and",
    "     path information; no extension is allowed",
    "  /Cctlfile is the name of the control file to use; defaults to corename.CTL",
    "  /C=L says the control file is a file listing (with +/- specs); default",
    "  /C=F says the control file is a directory of directories",
    "  /2, /3, /4, and /5 specify the default minimum word length.",
    "     Initially defaults to /3",
    "  /ACCEPT=string adds characters to be accepted within words; use \\nnn for hex",
    "  /AREA=string is the file area to allocate to this listing",
};

// Printed only if the stop after the first page is not left with Esc. A doubled backslash in these
// strings shows as one.
constexpr const char* kHelpSecondPage[] = {
    "  /OVERWRITE says to overwrite the corename ISAM if it's already there",
    "  /-OVERWRITE says to abort if the corename ISAM file exists already; ",
    "    this is the default",
    "  /APPEND says to append (add) or update the corename ISAM file if it's ",
    "    already there",
    "  /UPDATE says to do a complete update, deleting non-repeated files",
    "  /SKIP=string says to skip DIR or FAR lines that begin with any of these",
    "     characters.  Initially defaults to /SKIP=;.  Hex codes are allowed.",
    "  /Tdrive: specifies drive to use for temporary ISAM files;",
    "     otherwise tries listing drive, default drive, then C",
    "  /Tdrive:\\path writes the temporary files to a specified fully-qualified path",
    "  /Wn specifies that words in the title count n-times those in the text;",
    "     initially defaults to /W3",
    "  /PACK packs the ISAM file upon completion",
    "  /-PACK doesn't pack the ISAM file; this is initially the default",
    "  /Iinitfile says to load an initfile for default values and such;",
    "     searches throughout your path for it; defaults to /ILEXIMILL.INI",
    "  /-I says to skip loading the init file",
    "  /? or /HELP or HELP gives you this syntactical help",
    "  /?&H gives you help with hexadecimal and decimal codes",
};

constexpr const char* kCodeTableIntro[] = {
    "The following table shows the hexadecimal and decimal codes for all characters",
    "in the IBM character set.  Hexadecimal codes consist of sets of two characters",
    "preceded by &H.  Decimal codes are entered as a three-digit number preceded by",
    "a backslash (\\).  For example, the code for an equal sign can be entered into",
    "this program either by &H3D or \\061.",
};

constexpr const char* kSpecialCodes[] = {
    "  Tab                  \\009  &H09", "  Carriage return      \\013  &H0D",
    "  Page eject           \\012  &H0C", "  End of file          \\026  &H1A",
    "  Escape               \\027  &H1B", "  Null                 \\000  &H00",
    "  Space                \\032  &H20", "  Invisible space      \\255  &HFF",
};

// Columns times rows gives 100 codes per screen. CodeTableRow's literal 100 depends on that
// product, so changing either count alone would skip or repeat codes.
constexpr int kColumns = 5;
constexpr int kRowsPerColumn = 20;
// Must equal the width of CodeCell's text and of the heading's column title, or the borders no
// longer meet the column lines.
constexpr int kCellWidth = 13;

// Codes above 127 may turn negative as a char, but the byte stored is the same. A code of 0 is
// kept too, since the string is built from a count.
std::string Chars(int code, int count) { return std::string(count, static_cast<char>(code)); }

// A border line: `left`, then five runs of 13 `horizontal` separated by `tee`, then `right`.
std::string BorderLine(int left, int tee, int right) {
  std::string line = Chars(left, 1);
  for (int k = 0; k < kColumns; ++k) {
    // The tee goes only between runs, so a border is 5 * 13 + 4 + 2 = 71 characters, as wide as a
    // table row.
    if (k > 0) line += Chars(tee, 1);
    line += Chars(196, kCellWidth);
  }
  return line + Chars(right, 1);
}

// Builds one cell of 13 characters: 11 formatted ones, the character itself and a blank. Code 65
// gives " \065 &H41 A ".
std::string CodeCell(int code) {
  // The last part counts from 200 to 299. Codes from 256 up get a blank cell, which keeps the row
  // at full width.
  if (code > 255) return std::string(kCellWidth, ' ');
  char text[32];
  std::snprintf(text, sizeof text, " \\%03d &H%02X ", code, code);
  // The character is appended to a std::string instead of being formatted with the rest, because
  // code 0 would end the C string and shorten the cell.
  return std::string(text) + static_cast<char>(code) + " ";
}

// A page break of the help or the code table; Esc there ends the program with exit code 0.
void PauseOrEnd(std::string_view prompt) {
  if (PauseForKey(prompt, true) == PauseOutcome::kEscape) EndProgram(0);
}

}  // namespace

// Codes run down the columns, so neighbours in a row differ by 20: part 1, row 3 holds 103, 123,
// 143, 163 and 183.
std::string CodeTableRow(int part, int row) {
  std::string line;
  for (int k = 0; k < kColumns; ++k) {
    line += Chars(179, 1) + CodeCell(100 * part + kRowsPerColumn * k + row);
  }
  return line + Chars(179, 1);
}

// Must not return: the kHelp case in ParseIndexerSwitches has no break and would run on into the
// code table.
void ShowIndexerHelp() {
  for (const char* line : kHelpFirstPage) PrintLine(line);
  PauseOrEnd("-- more --");
  for (const char* line : kHelpSecondPage) PrintLine(line);
  SetExitCode(255);
  EndProgram(255);
}

// The border and heading lines are printed at the cursor, while the code rows go to fixed screen
// rows, so the two join up only when the top border lands on row 1.
void ShowCodeTable() {
  for (const char* line : kCodeTableIntro) PrintLine(line);
  PrintLine();
  PrintLine();
  PauseOrEnd("--more--  The three-part table follows");
  std::string heading = Chars(179, 1);
  for (int k = 0; k < kColumns; ++k) heading += std::string(" dec  hex ch ") + Chars(179, 1);
  for (int part = 0; part < 3; ++part) {
    PrintLine(BorderLine(218, 194, 191));
    PrintLine(heading);
    PrintLine(BorderLine(195, 197, 180));
    for (int row = 0; row < kRowsPerColumn; ++row) {
      const std::string cells = CodeTableRow(part, row);
      // Rows 0 to 19 land on screen rows 4 to 23, below the three heading lines.
      PrintCharsAt(cells, row + 4, 1);
      // A redirected output holds only what was printed, so the rows are printed there too,
      // over the same cells, to make the file hold the whole table.
      if (StdoutRedirected()) {
        Locate(row + 4, 1);
        PrintLine(cells);
      }
    }
    // Row 24 is the first one below the table, so the prompt does not overwrite any codes.
    Locate(24, 1);
    // Esc here, after any of the three parts, also skips the special codes and ends with 0 instead
    // of 255.
    PauseOrEnd("--more-- ");
  }
  PrintLine("Note:  Special codes:");
  PrintLine();
  for (const char* line : kSpecialCodes) PrintLine(line);
  SetExitCode(255);
  EndProgram(255);
}

}  // namespace lexi
