// The searcher's help screen, shown on request and after every settings error.
#pragma once

namespace lexi {

// Prints the help screen (with its stop after line 21) and ends the program with exit code 255.
// Esc at the stop ends it with 0.
[[noreturn]] void ShowSearcherHelp();

}  // namespace lexi
