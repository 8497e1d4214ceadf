// The indexer's help screen and its character-code table, both shown instead of a run and both
// ending the program with exit code 255. The table's rows are written straight into the screen
// cells so that control codes show as their glyphs.
#pragma once

#include <string>

namespace lexi {

// Prints the help screen (with its stop after line 16) and ends the program with exit code 255.
// Esc at the stop ends it with 0.
[[noreturn]] void ShowIndexerHelp();

// Shows the character-code table (introduction, three screens of five columns of twenty codes,
// the special codes) and ends the program with exit code 255.
[[noreturn]] void ShowCodeTable();

// One row of the code table: part 0-2, row 0-19; 71 characters of code page 437.
std::string CodeTableRow(int part, int row);

}  // namespace lexi
