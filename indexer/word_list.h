// The document word list: AddWords counts the words of a text, as the word cutter of
// common/words/words.h cuts them with the run's /ACCEPT= set and minimum length, with a weight in
// DocWords; FlushWords writes the list as WordRec rows; DeleteDocWords removes a document's rows
// from a word table whose current index is ByDoc.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/base/status.h"
#include "common/words/words.h"

namespace lexi {

struct RunState;
class TableStore;

inline constexpr std::size_t kDocWordsMax = 450;   // entries of DocWords
inline constexpr std::size_t kDocWordsFlush = 92;  // entries written when it is full

inline constexpr int16_t kMaxWordCount = 32767;  // a 16-bit count stops here instead of wrapping

// The distinct words of the current item, in the order first seen.
struct DocWord {
  WordForm word;              // upper case, blank-padded
  int16_t count;              // weighted count, stops at 32767
};
// `entries` is changed only through the functions below (ClearDocWords to empty it), which keep
// `slots`, a hash table over the entries, in step with it; the list stays in first-seen order.
struct DocWords {
  std::vector<DocWord> entries;
  std::array<int16_t, 1024> slots{};  // entry index + 1 per slot, 0 = free
  std::size_t slots_for = 0;          // entries.size() that `slots` describes
  // When set, FlushWords appends the entries it writes here instead of inserting rows: a reader
  // working ahead of the main thread collects a document's rows to be inserted later, in order.
  std::vector<DocWord>* spill = nullptr;
};

// Empties the list.
void ClearDocWords(DocWords& words);
// Index of `word` (10 bytes, blank-padded) in `words.entries`, or -1.
int FindDocWord(DocWords& words, const WordForm& word);

// Cuts `text` into words and counts them into state.doc_words with `weight`; `text` is
// overwritten with its upper-cased form, without its leading and trailing blanks and closed by
// one blank. May flush (writes rows), hence the Status.
Status AddWords(RunState& state, std::string& text, int weight);
// The same for `size` bytes at `text`, left as they are (no copy): the words and counts are
// those AddWords finds in the same text (a block of a document, a line).
Status AddBlockWords(RunState& state, const char* text, std::size_t size, int weight);
// Writes state.doc_words as WordRec rows of the work table (or to its spill list); with
// all == false only the first 92.
Status FlushWords(RunState& state, bool all);
// Inserts `words` as WordRec rows of the current document and item, in order.
Status InsertWordRows(RunState& state, const std::vector<DocWord>& words);
// Removes every row of document `doc_num` from `word_table` (current index ByDoc), adding the
// number removed to state.words_deleted. The sentinel row, whose DocNum is the highest document
// number, is never removed.
Status DeleteDocWords(RunState& state, TableStore& store, int word_table, int32_t doc_num);
// The same for a word table that has no index yet (a new database while documents are read):
// one pass in insertion order, and the rows gathered in state.word_runs.
Status DeleteDocWordsUnindexed(RunState& state, TableStore& store, int word_table, int32_t doc_num);
// The row count the work WordRec table would have: `table_rows` (its RowCount) and the rows
// gathered in state.word_runs.
int32_t WorkWordRowCount(const RunState& state, int32_t table_rows);

}  // namespace lexi
