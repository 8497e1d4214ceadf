// The counting of words, the bounded word list and its flushes, and the removal of a document's words.
#include "indexer/word_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/words/words.h"
#include "tests/common/words/word_cases.h"
#include "tests/indexer/core_fixture.h"

namespace lexi {
namespace {

// Checks how a document's words are counted in a bounded list in memory, flushed as rows to the
// work table, and removed from it again. Each test starts a new run with document 1, item 1 as the
// current position, which the flushed rows carry. Add feeds text into the list and Entries reads
// it back in first-seen order, while WorkWordRows shows what has reached the table. Words still in
// the list are not in the table, so tests that look at rows must flush or overfill the list first.
class WordListTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    StartRun(kNew);
    state_.cur_doc_num = 1;
    state_.split_counter = 1;
  }

  // Strips the blanks that pad the stored words, so that expectations can use plain strings.
  std::vector<std::pair<std::string, int>> Entries() const {
    std::vector<std::pair<std::string, int>> out;
    for (const DocWord& e : state_.doc_words.entries) {
      std::string w(e.word.data(), e.word.size());
      while (!w.empty() && w.back() == ' ') w.pop_back();
      out.emplace_back(w, e.count);
    }
    return out;
  }

  // Takes its text by value because AddWords rewrites the string it is given. A failed assertion
  // here leaves this helper but not the calling test.
  void Add(std::string text, int weight = 1) { ASSERT_TRUE(AddWords(state_, text, weight).ok()); }
};

// Four-letter words AAAA, AAAB, ... made of word characters only.
std::string NthWord(int n) {
  std::string w(4, 'A');
  // Writes n as four base-26 digits from the right: 450 = 17 * 26 + 8 gives AARI. Words stay
  // distinct for n below 26^4.
  for (int i = 3; i >= 0; --i, n /= 26) w[i] = static_cast<char>('A' + n % 26);
  return w;
}

// The list counts exactly the words the cutter of common/words reports, whether a text is
// handed over as a copy (AddWords) or as a block left in place (AddBlockWords): the cases of the
// cutter's own tests and texts of random bytes, under several word-character sets.
TEST_F(WordListTest, CountsTheWordsTheCutterReports) {
  std::vector<WordCase> cases = WordCases();
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(8);
  const std::string alphabet = "abcXYZ  \r\n,.'0123456789\x82\x90\x98\xa4\xff\t";
  std::vector<std::string> texts;
  for (int n = 0; n < 40; ++n) {
    std::string text;
    const int size = 1 + static_cast<int>(random() % 300);
    for (int i = 0; i < size; ++i) text += alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }
  for (const char* accept : {"", "0123456789", " ", "\x90\xa5'"}) {
    for (int min_length : {1, 3, 5}) {
      // The last field stays empty because the expected words come from the cutter below, not from
      // the case.
      for (const std::string& text : texts) cases.push_back({text.c_str(), accept, min_length, {}});
    }
  }
  for (const WordCase& c : cases) {
    settings_.word_chars = std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + c.accept;
    settings_.min_word_length = c.min_length;
    const WordCutter cutter(settings_.word_chars, c.min_length);
    std::vector<std::pair<std::string, int>> expected;
    int counted = 0;
    // Builds the expected list independently, in first-seen order, since Entries is compared in
    // order. Each occurrence adds the weight 2, so a word met three times has count 6, while
    // counted rises by 3.
    cutter.Cut(std::string_view(c.text), [&](const CutWord& w) {
      std::string form(w.form.data(), w.form.size());
      while (!form.empty() && form.back() == ' ') form.pop_back();
      ++counted;
      for (auto& entry : expected) {
        if (entry.first == form) {
          entry.second += 2;
          return true;
        }
      }
      expected.emplace_back(form, 2);
      return true;
    });
    for (bool as_block : {false, true}) {
      ClearDocWords(state_.doc_words);
      // The item's word total runs on from call to call, so it is reset before each of the two
      // ways.
      state_.words_in_item = 0;
      std::string text = c.text;
      if (as_block) {
        ASSERT_TRUE(AddBlockWords(state_, text.data(), text.size(), 2).ok());
      } else {
        Add(text, 2);
      }
      EXPECT_EQ(Entries(), expected) << c.text << " as block " << as_block;
      EXPECT_EQ(state_.words_in_item, counted) << c.text << " as block " << as_block;
    }
  }
}

TEST_F(WordListTest, TextIsOverwrittenWithItsUpperCasedForm) {
  std::string text = "  Hello world  ";
  ASSERT_TRUE(AddWords(state_, text, 1).ok());
  // Leading blanks go and one blank stays at the end, so the caller's string shrinks from 15 to 12
  // characters.
  EXPECT_EQ(text, "HELLO WORLD ");
}

TEST_F(WordListTest, DescriptionWeightAddsToTextCount) {
  Add("alpha", 3);
  Add("alpha text alpha", 1);
  // ALPHA gets 3 from the first call and 1 + 1 from the second. The item total below ignores
  // weights: 1 word plus 3 words is 4.
  EXPECT_EQ(Entries(), (std::vector<std::pair<std::string, int>>{{"ALPHA", 5}, {"TEXT", 1}}));
  EXPECT_EQ(state_.words_in_item, 4);
}

TEST_F(WordListTest, CountStopsAt32767) {
  Add("alpha", 30000);
  Add("alpha", 30000);
  Add("alpha", 1);
  ASSERT_EQ(state_.doc_words.entries.size(), 1u);
  // 30000 + 30000 would pass the largest signed 16-bit value; the count stops there and a further
  // word leaves it unchanged instead of wrapping.
  EXPECT_EQ(state_.doc_words.entries[0].count, 32767);
}

TEST_F(WordListTest, FullListFlushesTheFirst92) {
  std::string text;
  for (int i = 0; i < 450; ++i) text += NthWord(i) + " ";
  // Repeats raise counts without taking a place, so the list stays at exactly 450 entries and
  // nothing is flushed yet.
  text += NthWord(0) + " " + NthWord(100);  // counts 2 for words 0 and 100
  Add(text);
  ASSERT_EQ(state_.doc_words.entries.size(), 450u);
  EXPECT_TRUE(WorkWordRows().empty());

  // The 451st distinct word finds the list full: the oldest 92 entries go to the table and 450 -
  // 92 + 1 = 359 remain.
  Add(NthWord(450));
  std::vector<WordRecRow> rows = WorkWordRows();
  ASSERT_EQ(rows.size(), 92u);
  for (int i = 0; i < 92; ++i) {
    EXPECT_EQ(rows[i].Word.Get(), NthWord(i));
    EXPECT_EQ(rows[i].WordCt, i == 0 ? 2 : 1);
    EXPECT_EQ(rows[i].DocNum, 1);
    EXPECT_EQ(rows[i].SplitItem, 1);
  }
  std::vector<std::pair<std::string, int>> entries = Entries();
  ASSERT_EQ(entries.size(), 359u);
  EXPECT_EQ(entries[0], std::make_pair(NthWord(92), 1));
  // Word 100 moves to place 100 - 92 = 8 and keeps its count of 2.
  EXPECT_EQ(entries[8], std::make_pair(NthWord(100), 2));
  EXPECT_EQ(entries[358], std::make_pair(NthWord(450), 1));

  // A flushed word that comes again starts a fresh entry.
  Add(NthWord(0));
  // The count restarts at 1 although a row with count 2 is already written, so one document can
  // have several rows for the same word.
  EXPECT_EQ(Entries().back(), std::make_pair(NthWord(0), 1));
}

TEST_F(WordListTest, FlushAllWritesEveryWordInFirstSeenOrder) {
  state_.cur_doc_num = 7;
  state_.split_counter = 3;
  Add("zeta alpha zeta");
  // With true the whole list is written and emptied, however few words it holds.
  ASSERT_TRUE(FlushWords(state_, true).ok());
  EXPECT_TRUE(state_.doc_words.entries.empty());
  std::vector<WordRecRow> rows = WorkWordRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Word.Get(), "ZETA");
  EXPECT_EQ(rows[0].WordCt, 2);
  EXPECT_EQ(rows[1].Word.Get(), "ALPHA");
  EXPECT_EQ(rows[1].DocNum, 7);
  EXPECT_EQ(rows[1].SplitItem, 3);
}

TEST_F(WordListTest, DeleteDocWordsRemovesOneDocumentsRows) {
  for (int32_t doc : {1, 2, 1, 3, 1}) {
    state_.cur_doc_num = doc;
    Add("alpha beta");
    // Flushing before the number changes matters: words left in the list would be written under
    // the next document.
    ASSERT_TRUE(FlushWords(state_, true).ok());
  }
  // This removal works through the by-document index, which must exist and be selected first.
  // Document 1 has three rounds of two words, so 6 of the 10 rows go.
  ASSERT_TRUE(store_->CreateIndex(state_.word_rec, kByDoc, false, WordRecByDocKey()).ok());
  ASSERT_TRUE(store_->SetIndex(state_.word_rec, kByDoc).ok());
  ASSERT_TRUE(DeleteDocWords(state_, *store_, state_.word_rec, 1).ok());
  EXPECT_EQ(state_.words_deleted, 6);
  // A document without rows is no error and adds nothing to the running total.
  ASSERT_TRUE(DeleteDocWords(state_, *store_, state_.word_rec, 9).ok());
  EXPECT_EQ(state_.words_deleted, 6);
  std::vector<WordRecRow> rows = WorkWordRows();
  ASSERT_EQ(rows.size(), 4u);
  for (const WordRecRow& r : rows) EXPECT_NE(r.DocNum, 1);
}

TEST_F(WordListTest, DeleteDocWordsUnindexedRemovesOneDocumentsRows) {
  for (int32_t doc : {1, 2, 1}) {
    state_.cur_doc_num = doc;
    Add("alpha beta gamma");
    ASSERT_TRUE(FlushWords(state_, true).ok());
  }
  // No index is made here; the table is used as the flushes left it. Two rounds of three words
  // make 6 deletions out of 9 rows.
  ASSERT_TRUE(DeleteDocWordsUnindexed(state_, *store_, state_.word_rec, 1).ok());
  EXPECT_EQ(state_.words_deleted, 6);
  std::vector<WordRecRow> rows = WorkWordRows();
  ASSERT_EQ(rows.size(), 3u);
  for (const WordRecRow& r : rows) EXPECT_EQ(r.DocNum, 2);
}

}  // namespace
}  // namespace lexi
