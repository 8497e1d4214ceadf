// Word extraction, the bounded word list and its flushes, and the removal of a document's words.
#include "indexer/word_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/indexer/core_fixture.h"

namespace lexi {
namespace {

class WordListTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    StartRun('N');
    state_.cur_doc_num = 1;
    state_.split_counter = 1;
  }

  std::vector<std::pair<std::string, int>> Entries() const {
    std::vector<std::pair<std::string, int>> out;
    for (const DocWord& e : state_.doc_words.entries) {
      std::string w(e.word.data(), e.word.size());
      while (!w.empty() && w.back() == ' ') w.pop_back();
      out.emplace_back(w, e.count);
    }
    return out;
  }

  void Add(std::string text, int weight = 1) { ASSERT_TRUE(AddWords(state_, text, weight).ok()); }
};

// Four-letter words AAAA, AAAB, ... made of word characters only.
std::string NthWord(int n) {
  std::string w(4, 'A');
  for (int i = 3; i >= 0; --i, n /= 26) w[i] = static_cast<char>('A' + n % 26);
  return w;
}

struct ExtractCase {
  const char* text;
  const char* accept;  // added word characters
  int min_length;
  std::vector<std::pair<std::string, int>> words;
  int counted;
};

TEST_F(WordListTest, CutsTextIntoWords) {
  const std::vector<ExtractCase> cases = {
      {"Don't panic!", "", 3, {{"DON", 1}, {"PANIC", 1}}, 2},
      {"Version 1995", "", 3, {{"VERSION", 1}}, 1},
      {"Version 1995", "0123456789", 3, {{"VERSION", 1}, {"1995", 1}}, 2},
      {"INTERNATIONALISATION", "", 5, {{"INTERNATIO", 1}}, 1},
      {"International internationalisation", "", 3, {{"INTERNATIO", 2}}, 2},
      {"an ox is up", "", 2, {{"AN", 1}, {"OX", 1}, {"IS", 1}, {"UP", 1}}, 4},
      {"the cats sleep quietly", "", 5, {{"SLEEP", 1}, {"QUIETLY", 1}}, 2},
      {"abc,def\r\nghi\tjkl", "", 3, {{"ABC", 1}, {"DEF", 1}, {"GHI", 1}, {"JKL", 1}}, 4},
      {"     ", "", 3, {}, 0},
      {"", "", 3, {}, 0},
      // Accented letters are upper-cased first; only their upper-case form can be accepted.
      {"\x82t\x82 caf\x82", "\x90", 3, {{"\x90T\x90", 1}, {"CAF\x90", 1}}, 2},
      {"\x82t\x82", "\x82", 3, {}, 0},
      // An accepted blank joins words; the blank closing the trimmed text keeps the last word
      // from ending.
      {" ab cd ef, gh ij ", " ", 3, {{"AB CD EF", 1}}, 1},
  };
  // A block of a document is counted without a copy, with the same words as a copy gives.
  for (bool as_block : {false, true}) {
    for (const ExtractCase& c : cases) {
      settings_.word_chars = std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + c.accept;
      settings_.min_word_length = c.min_length;
      ClearDocWords(state_.doc_words);
      state_.words_in_item = 0;
      if (as_block) {
        std::string block = c.text;
        ASSERT_TRUE(AddBlockWords(state_, block.data(), block.size(), 1).ok());
      } else {
        Add(c.text);
      }
      EXPECT_EQ(Entries(), c.words) << c.text << " as block " << as_block;
      EXPECT_EQ(state_.words_in_item, c.counted) << c.text << " as block " << as_block;
    }
  }
}

TEST_F(WordListTest, UpperCasingTable) {
  const std::vector<std::pair<int, int>> cases = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'1', '1'},
                                                  {129, 154}, {130, 144}, {135, 128}, {148, 153},
                                                  {164, 165}, {236, 237}, {152, 'Y'}, {166, 'A'},
                                                  {167, 'O'}, {154, 154}, {200, 200}, {255, 255}};
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(UpperWordChar(static_cast<unsigned char>(in)), out) << in;
  }
}

TEST_F(WordListTest, TextIsOverwrittenWithItsUpperCasedForm) {
  std::string text = "  Hello world  ";
  ASSERT_TRUE(AddWords(state_, text, 1).ok());
  EXPECT_EQ(text, "HELLO WORLD ");
}

TEST_F(WordListTest, DescriptionWeightAddsToTextCount) {
  Add("alpha", 3);
  Add("alpha text alpha", 1);
  EXPECT_EQ(Entries(), (std::vector<std::pair<std::string, int>>{{"ALPHA", 5}, {"TEXT", 1}}));
  EXPECT_EQ(state_.words_in_item, 4);
}

TEST_F(WordListTest, CountStopsAt32767) {
  Add("alpha", 30000);
  Add("alpha", 30000);
  Add("alpha", 1);
  ASSERT_EQ(state_.doc_words.entries.size(), 1u);
  EXPECT_EQ(state_.doc_words.entries[0].count, 32767);
}

TEST_F(WordListTest, FullListFlushesTheFirst92) {
  std::string text;
  for (int i = 0; i < 450; ++i) text += NthWord(i) + " ";
  text += NthWord(0) + " " + NthWord(100);  // counts 2 for words 0 and 100
  Add(text);
  ASSERT_EQ(state_.doc_words.entries.size(), 450u);
  EXPECT_TRUE(WorkWordRows().empty());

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
  EXPECT_EQ(entries[8], std::make_pair(NthWord(100), 2));
  EXPECT_EQ(entries[358], std::make_pair(NthWord(450), 1));

  // A flushed word that comes again starts a fresh entry.
  Add(NthWord(0));
  EXPECT_EQ(Entries().back(), std::make_pair(NthWord(0), 1));
}

TEST_F(WordListTest, FlushAllWritesEveryWordInFirstSeenOrder) {
  state_.cur_doc_num = 7;
  state_.split_counter = 3;
  Add("zeta alpha zeta");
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
    ASSERT_TRUE(FlushWords(state_, true).ok());
  }
  ASSERT_TRUE(store_->CreateIndex(state_.word_rec, kByDoc, false, WordRecByDocKey()).ok());
  ASSERT_TRUE(store_->SetIndex(state_.word_rec, kByDoc).ok());
  ASSERT_TRUE(DeleteDocWords(state_, *store_, state_.word_rec, 1).ok());
  EXPECT_EQ(state_.words_deleted, 6);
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
  ASSERT_TRUE(DeleteDocWordsUnindexed(state_, *store_, state_.word_rec, 1).ok());
  EXPECT_EQ(state_.words_deleted, 6);
  std::vector<WordRecRow> rows = WorkWordRows();
  ASSERT_EQ(rows.size(), 3u);
  for (const WordRecRow& r : rows) EXPECT_EQ(r.DocNum, 2);
}

}  // namespace
}  // namespace lexi
