// The viewer without a terminal on standard output: the item's lines (or every line) go out as
// UTF-8 text, so `browsit FILE /120-180 > part.txt` cuts an item out of a document. Each line is
// written as it stands in the file, every byte as its code page 437 character in UTF-8, except
// that a tab stays a tab; control characters come out as their PC glyphs, so no byte of the file
// can reach a terminal as a control sequence. Every line ends with LF, whatever line end it had
// in the file (the last line too).
#pragma once

#include <cstdint>
#include <cstdio>

#include "browsit/line_index.h"
#include "common/base/status.h"

namespace lexi {

// Writes lines `first` to `last` (every line when `whole`) to `out`. Lines beyond the end of the
// text are simply not there. The error names what failed (a write to a full disk, say).
Status WritePlainText(LineIndex* lines, bool whole, std::int64_t first, std::int64_t last,
                      std::FILE* out);

}  // namespace lexi
