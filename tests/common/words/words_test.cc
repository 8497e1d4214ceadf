// The word rules: the upper-casing table, the word characters of a set and the cutting of a text.
#include "common/words/words.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/common/words/word_cases.h"

namespace lexi {
namespace {

// A form has a fixed size and is padded with blanks. This also strips blanks that belong to the
// word, which is why the shared word cases list their words without trailing blanks.
std::string Trimmed(const WordForm& form) {
  std::string w(form.data(), form.size());
  while (!w.empty() && w.back() == ' ') w.pop_back();
  return w;
}

// Copies each word out of the callback. Cut returns true when the callback never asked it to stop,
// which is what this one guarantees.
std::vector<CutWord> CutAll(const WordCutter& cutter, std::string_view text) {
  std::vector<CutWord> out;
  EXPECT_TRUE(cutter.Cut(text, [&](const CutWord& w) {
    out.push_back(w);
    return true;
  }));
  return out;
}

TEST(UpperWordChar, MapsLettersAndTheAccentedLettersOfCodePage850) {
  std::vector<int> expected(256);
  // Starting from the identity makes the loop below also check that codes in neither list, such as
  // digits and box characters, come back unchanged.
  for (int c = 0; c < 256; ++c) expected[c] = c;
  for (int c = 'a'; c <= 'z'; ++c) expected[c] = c - 'a' + 'A';
  const std::vector<std::pair<int, int>> accents = {
      {129, 154}, {130, 144}, {131, 182}, {132, 142}, {133, 183}, {134, 143}, {135, 128},
      {136, 210}, {137, 211}, {138, 212}, {139, 216}, {140, 215}, {141, 222}, {145, 146},
      {147, 226}, {148, 153}, {149, 227}, {150, 234}, {151, 235}, {155, 157}, {160, 181},
      {161, 214}, {162, 224}, {163, 233}, {164, 165}, {198, 199}, {228, 229}, {231, 232},
      {236, 237}, {152, 'Y'}, {166, 'A'}, {167, 'O'}};
  for (const auto& [from, to] : accents) expected[from] = to;
  for (int c = 0; c < 256; ++c) {
    const unsigned char upper = UpperWordChar(static_cast<unsigned char>(c));
    EXPECT_EQ(upper, expected[c]) << c;
    // A search word upper-cased again stays as it is.
    EXPECT_EQ(UpperWordChar(upper), upper) << c;
  }
  EXPECT_EQ(UpperWord("don't \x82t\x82 \x98"), "DON'T \x90T\x90 Y");
}

// IsWordChar upper-cases the character before looking it up, while InSet looks up the byte as
// given. With 0x82 in the set, IsWordChar(0x82) therefore searches for 0x90 and fails.
TEST(WordCutter, WordCharactersAreTheUpperCaseFormsInTheSet) {
  const WordCutter letters("ABCDEFGHIJKLMNOPQRSTUVWXYZ\x90", 3);
  EXPECT_TRUE(letters.IsWordChar('a'));
  EXPECT_TRUE(letters.IsWordChar('Z'));
  EXPECT_TRUE(letters.IsWordChar(0x82));  // its upper-case form 0x90 is in the set
  EXPECT_TRUE(letters.IsWordChar(0x90));
  EXPECT_FALSE(letters.IsWordChar('1'));
  EXPECT_FALSE(letters.IsWordChar(' '));
  EXPECT_TRUE(letters.InSet(0x90));
  EXPECT_FALSE(letters.InSet(0x82));
  const WordCutter lower("ABCDEFGHIJKLMNOPQRSTUVWXYZ\x82", 3);
  EXPECT_FALSE(lower.IsWordChar(0x82));  // a lower-case form in the set never matches
  EXPECT_TRUE(lower.InSet(0x82));
  // A minimum of 0 is raised to 1.
  EXPECT_EQ(WordCutter("A", 0).min_length(), 1u);
  EXPECT_EQ(WordCutter("A", 4).min_length(), 4u);
}

TEST(WordCutter, CutsTextIntoWords) {
  for (const WordCase& c : WordCases()) {
    const WordCutter cutter(std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + c.accept, c.min_length);
    std::vector<std::string> forms;
    for (const CutWord& w : CutAll(cutter, c.text)) forms.push_back(Trimmed(w.form));
    EXPECT_EQ(forms, c.words) << c.text;
  }
}

// Positions are byte offsets from 0: "Don" starts at 2, the apostrophe at 5 ends it, and the long
// word covers 8 to 27. The "t" and "ox" are shorter than the minimum of 3 and are not reported,
// but their bytes still count, so "end" is at 33.
TEST(WordCutter, PositionLengthAndForm) {
  const WordCutter cutter("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 3);
  const std::vector<CutWord> words = CutAll(cutter, "  Don't internationalisation, ox end");
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0].position, 2u);
  EXPECT_EQ(words[0].length, 3u);
  EXPECT_EQ(std::string(words[0].form.data(), 10), "DON       ");
  EXPECT_EQ(words[1].position, 8u);
  EXPECT_EQ(words[1].length, 20u);  // the whole word; its form is cut to ten bytes
  EXPECT_EQ(std::string(words[1].form.data(), 10), "INTERNATIO");
  EXPECT_EQ(words[2].position, 33u);
  EXPECT_EQ(words[2].length, 3u);
  EXPECT_EQ(std::string(words[2].form.data(), 10), "END       ");

  // A leading blank that is a word character starts no word.
  const WordCutter blank("ABCDEFGHIJKLMNOPQRSTUVWXYZ ", 1);
  const std::vector<CutWord> joined = CutAll(blank, "  ab cd,x");
  // The word covers offsets 2 to 6, its inner blank included. The final "x" is not reported: with
  // the blank as a word character, the end of the text does not close a run, whereas "end" above
  // was closed.
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].position, 2u);
  EXPECT_EQ(joined[0].length, 5u);
}

// The callback returns false on the second word. That word has already been delivered, "three"
// never is, and Cut passes the stop on by returning false.
TEST(WordCutter, CallbackStopsTheCutting) {
  const WordCutter cutter("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1);
  std::vector<std::string> seen;
  EXPECT_FALSE(cutter.Cut(std::string_view("one two three"), [&](const CutWord& w) {
    seen.push_back(Trimmed(w.form));
    return seen.size() < 2;
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"ONE", "TWO"}));
}

}  // namespace
}  // namespace lexi
