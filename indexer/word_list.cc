// The document word list. The list is bounded at 450 entries; a hash table
// over its entries replaces the linear scan, which keeps lookups cheap without changing which
// words are written when or with what counts.
#include "indexer/word_list.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

#include "indexdb/schema.h"
#include "indexdb/table_store.h"
#include "common/fs/dos_names.h"
#include "indexer/run_state.h"
#include "indexer/word_runs.h"

namespace lexi {
namespace {

// Keeps a probe index within the 1024 slots of `slots`, so it must change with that array's size.
// CountWord holds the list to 450 entries, so more than half the slots stay free and every probe
// loop below comes to an end.
constexpr std::size_t kSlotMask = 1023;

// A word's form is the stored Word column.
static_assert(std::is_same_v<decltype(std::declval<WordRecRow&>().Word.bytes), WordForm>);

// The copy through memcpy allows any alignment of `p`. The value depends on the host's byte order,
// which does no harm because it is only hashed or compared in memory.
uint64_t Load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
uint16_t Load2(const char* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The 10 bytes are taken as 8 and 2. A product's low bits depend only on the low bits of its
// factors, so the high bits are folded down before the caller masks off all but the low ten.
std::size_t HashWord(const WordForm& word) {
  uint64_t h = Load8(word.data()) * 0x9E3779B97F4A7C15ull;
  h ^= (Load2(word.data() + 8) + 1) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<std::size_t>(h ^ (h >> 31) ^ (h >> 47));
}

bool SameWord(const WordForm& a, const WordForm& b) {
  return Load8(a.data()) == Load8(b.data()) && Load2(a.data() + 8) == Load2(b.data() + 8);
}

// Goes through the entries in list order and places each by linear probing. It is needed whenever
// entries shift, since the slots hold positions.
void RebuildSlots(DocWords& words) {
  words.slots.fill(0);
  for (std::size_t i = 0; i < words.entries.size(); ++i) {
    std::size_t s = HashWord(words.entries[i].word) & kSlotMask;
    while (words.slots[s] != 0) s = (s + 1) & kSlotMask;
    words.slots[s] = static_cast<int16_t>(i + 1);
  }
  words.slots_for = words.entries.size();
}

// Appends a new entry and records it in the hash table.
void AppendDocWord(DocWords& words, const WordForm& word, int16_t count) {
  // Only the sizes are compared, so a change to the entries that leaves their number the same
  // would go unnoticed here.
  if (words.slots_for != words.entries.size()) RebuildSlots(words);
  words.entries.push_back(DocWord{word, count});
  std::size_t s = HashWord(word) & kSlotMask;
  while (words.slots[s] != 0) s = (s + 1) & kSlotMask;
  // The entry is already in the list, so the new size is its index + 1: the first word stores 1,
  // which keeps 0 for a free slot.
  words.slots[s] = static_cast<int16_t>(words.entries.size());
  words.slots_for = words.entries.size();
}

// Adds in 32 bits so that the sum can't wrap before it is clamped to 0 .. 32767: 32766 with weight
// 3 gives 32769 and is stored as 32767.
int16_t AddCount(int16_t count, int weight) {
  int32_t sum = static_cast<int32_t>(count) + weight;
  if (sum > kMaxWordCount) return kMaxWordCount;
  if (sum < 0) return 0;
  return static_cast<int16_t>(sum);
}

// Counts one word (its full length already checked) into the list.
Status CountWord(RunState& state, const WordForm& w, int weight) {
  // Counts occurrences, whatever their weight and whether or not the word is already listed.
  if (state.words_in_item < INT32_MAX) ++state.words_in_item;
  DocWords& words = state.doc_words;
  int at = FindDocWord(words, w);
  if (at >= 0) {
    words.entries[at].count = AddCount(words.entries[at].count, weight);
    return Status::Ok();
  }
  // At 450 entries the first 92 are written and 358 stay, so the new word becomes entry 358. A
  // word already written that turns up again starts a new entry, and so a further row for the same
  // document.
  if (words.entries.size() >= kDocWordsMax) LEXI_RETURN_IF_ERROR(FlushWords(state, false));
  AppendDocWord(words, w, AddCount(0, weight));
  return Status::Ok();
}

// A new database whose work table has no rows yet gathers its rows in sorted runs, kept in
// the temporary directory past their memory budget.
Status StartWordRuns(RunState& state) {
  int32_t rows = 0;
  LEXI_RETURN_IF_ERROR(state.store->RowCount(state.word_rec, &rows));
  if (rows != 0) return Status::Ok();
  state.word_runs = std::make_shared<WordRuns>(state.word_runs_options);
  return Status::Ok();
}

// Document number and split counter come from the run state, not from the entry, so both must be
// those of the entry's item when this is called. `state.word_row` is a shared buffer and is
// overwritten.
Status InsertWordRow(RunState& state, const DocWord& entry) {
  state.word_row.Word.bytes = entry.word;
  state.word_row.WordCt = entry.count;
  state.word_row.DocNum = state.cur_doc_num;
  state.word_row.SplitItem = state.split_counter;
  // Decided when a row is about to be written: once runs exist, every later row goes to them,
  // otherwise to the work table.
  if (state.word_runs == nullptr && state.disposition == Disposition::kNew &&
      state.word_runs_options.enabled) {
    LEXI_RETURN_IF_ERROR(StartWordRuns(state));
  }
  if (state.word_runs != nullptr) return state.word_runs->Add(state.word_row);
  return InsertRow(*state.store, state.word_rec, state.word_row);
}

}  // namespace

void ClearDocWords(DocWords& words) {
  words.entries.clear();
  words.slots.fill(0);
  words.slots_for = 0;
}

// Probes from the word's home slot until a match or a free slot. The index returned holds only
// until the next flush, which moves or removes entries.
int FindDocWord(DocWords& words, const WordForm& word) {
  if (words.slots_for != words.entries.size()) RebuildSlots(words);
  std::size_t s = HashWord(word) & kSlotMask;
  while (words.slots[s] != 0) {
    int index = words.slots[s] - 1;
    if (SameWord(words.entries[index].word, word)) return index;
    s = (s + 1) & kSlotMask;
  }
  return -1;
}

Status AddWords(RunState& state, std::string& text, int weight) {
  for (char& c : text) c = static_cast<char>(UpperWordChar(static_cast<unsigned char>(c)));
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text = " ";
    return Status::Ok();
  }
  std::size_t last = text.find_last_not_of(' ');
  // "  big cat " becomes "BIG CAT ".
  text = text.substr(first, last - first + 1) + " ";
  return AddBlockWords(state, text.data(), text.size(), weight);
}

Status AddBlockWords(RunState& state, const char* text, std::size_t size, int weight) {
  const WordCutter cutter(state.settings->word_chars, state.settings->min_word_length);
  Status status;
  cutter.Cut(text, size, [&](const CutWord& word) {
    // The status lives outside the callback so that a failed flush reaches the caller; the
    // callback's false reports the failure to the cutter.
    status = CountWord(state, word.form, weight);
    return status.ok();
  });
  return status;
}

Status FlushWords(RunState& state, bool all) {
  DocWords& words = state.doc_words;
  std::size_t n = words.entries.size();
  if (!all && n > kDocWordsFlush) n = kDocWordsFlush;
  if (words.spill != nullptr) {
    words.spill->insert(words.spill->end(), words.entries.begin(),
                        words.entries.begin() + static_cast<long>(n));
  } else {
    // A failed insert returns before the list is shortened, so the entries are all still there.
    for (std::size_t i = 0; i < n; ++i) LEXI_RETURN_IF_ERROR(InsertWordRow(state, words.entries[i]));
  }
  if (n == words.entries.size()) {
    ClearDocWords(words);
  } else {
    words.entries.erase(words.entries.begin(), words.entries.begin() + static_cast<long>(n));
    // After 92 entries are erased, old entry 92 is entry 0, so every slot value is out of date.
    RebuildSlots(words);
  }
  return Status::Ok();
}

Status InsertWordRows(RunState& state, const std::vector<DocWord>& words) {
  for (const DocWord& entry : words) LEXI_RETURN_IF_ERROR(InsertWordRow(state, entry));
  return Status::Ok();
}

Status DeleteDocWords(RunState& state, TableStore& store, int word_table, int32_t doc_num) {
  // In ByDoc order the document's rows lie together, so the loop can end at the first row with
  // another number.
  LEXI_RETURN_IF_ERROR(store.SeekEqual(word_table, {KeyValue(int64_t{doc_num})}));
  while (!store.AtEnd(word_table)) {
    LEXI_RETURN_IF_ERROR(ReadRow(store, word_table, &state.word_row));
    if (state.word_row.DocNum != doc_num) break;
    // The sentinel carries the highest document number, not a word of that document.
    if (state.word_row.Word.Raw() != kSentinelWord) {
      LEXI_RETURN_IF_ERROR(store.DeleteRow(word_table));
      if (state.words_deleted < INT32_MAX) ++state.words_deleted;
    }
    LEXI_RETURN_IF_ERROR(store.MoveNext(word_table));
  }
  return Status::Ok();
}

// Without an index the document's rows can lie anywhere, so the whole table is read and a
// different number doesn't end the loop.
Status DeleteDocWordsUnindexed(RunState& state, TableStore& store, int word_table,
                               int32_t doc_num) {
  LEXI_RETURN_IF_ERROR(store.MoveFirst(word_table));
  while (!store.AtEnd(word_table)) {
    LEXI_RETURN_IF_ERROR(ReadRow(store, word_table, &state.word_row));
    if (state.word_row.DocNum == doc_num && state.word_row.Word.Raw() != kSentinelWord) {
      LEXI_RETURN_IF_ERROR(store.DeleteRow(word_table));
      if (state.words_deleted < INT32_MAX) ++state.words_deleted;
    }
    LEXI_RETURN_IF_ERROR(store.MoveNext(word_table));
  }
  if (state.word_runs != nullptr) {
    // Rows held in the runs are not in the table, so the pass above can't have met them. The sum
    // is made in 64 bits and then limited to the 32-bit counter.
    const int64_t removed = state.word_runs->DeleteDoc(doc_num);
    state.words_deleted = static_cast<int32_t>(
        std::min<int64_t>(INT32_MAX, int64_t{state.words_deleted} + removed));
  }
  return Status::Ok();
}

int32_t WorkWordRowCount(const RunState& state, int32_t table_rows) {
  if (state.word_runs == nullptr) return table_rows;
  return static_cast<int32_t>(
      std::min<int64_t>(INT32_MAX, int64_t{table_rows} + state.word_runs->live_rows()));
}

}  // namespace lexi
