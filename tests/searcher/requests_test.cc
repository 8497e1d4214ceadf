// Search requests: the normalisation of words and the prompt, on the headless console.
#include "searcher/requests.h"

#include <gtest/gtest.h>

#include "common/console/console.h"

namespace lexi {
namespace {

using Lines = std::vector<std::string>;

// Snapshot of a request once its words have been added, with the console output, so a case can
// check stored strings, count and messages together.
struct Outcome {
  std::vector<std::string> strings;  // strings[1..count], or the file name
  // A file name request shows up here as -1; otherwise this is the number of words accepted.
  int count = 0;
  Lines printed;
};

// Passes the words one by one to a fresh request, so earlier words can affect later ones within a
// call but not between calls.
Outcome Add(const std::vector<std::string>& words, SearcherSettings settings = {}) {
  UseHeadlessConsole(true);
  SearchRequest request;
  for (const std::string& word : words) AddSearchString(request, settings, word);
  Outcome out;
  out.count = request.count;
  // Strings start at index 1. With a file name the count is -1, so max(-1, 1) = 1 still copies the
  // one string; with no accepted word max(0, 0) = 0 copies nothing.
  for (int i = 1; i <= std::max(request.count, request.IsFileName() ? 1 : 0); ++i) {
    out.strings.push_back(request.strings[static_cast<std::size_t>(i)]);
  }
  out.printed = PrintedLines();
  return out;
}

TEST(AddSearchString, Normalises) {
  struct Case {
    std::vector<std::string> words;
    Lines strings;
    int count;
    Lines printed;
  };
  // Unaccepted characters go before the length is checked: Y2K becomes YK, which then fails the
  // minimum of 3. Long words are cut to 10 characters without a message. A file name replaces the
  // words before it, and words after it are ignored.
  const Case cases[] = {
      {{"the", "cat"}, {"THE", "CAT"}, 2, {}},
      {{"it"}, {}, 0, {"Skipping IT--minimum length is 3 "}},
      {{"ab*"}, {"AB*"}, 1, {}},
      {{"y2k"}, {}, 0, {"Translated Y2K request to YK", "Skipping YK--minimum length is 3 "}},
      {{"don't"}, {"DONT"}, 1, {"Translated DON'T request to DONT"}},
      {{"international"}, {"INTERNATIO"}, 1, {}},
      {{"readme.txt", "cat"}, {"README.TXT"}, -1, {}},
      {{"foo.*"}, {"FOO.*"}, -1, {}},
      {{"*.txt"}, {"*.TXT"}, -1, {}},
      {{"cat", "readme.txt", "dog"}, {"README.TXT"}, -1, {}},
      {{"foo.c"}, {"FOOC"}, 1, {"Translated FOO.C request to FOOC"}},
      // Accented letters are upper-cased by the index's own table; not accepted, they go.
      {{"caf\x82"}, {"CAF"}, 1, {"Translated CAF\x90 request to CAF"}},
      // The word NULL is a word here, not the code notation's empty value.
      {{"null"}, {"NULL"}, 1, {}},
  };
  for (const Case& c : cases) {
    Outcome out = Add(c.words);
    EXPECT_EQ(out.strings, c.strings) << c.words[0];
    EXPECT_EQ(out.count, c.count) << c.words[0];
    EXPECT_EQ(out.printed, c.printed) << c.words[0];
  }
}

TEST(AddSearchString, TenStringsAtMost) {
  std::vector<std::string> words;
  // Builds AAAA to LLLL; four letters clear the minimum length, so KKKK and LLLL, the 11th and
  // 12th, are refused for their position alone.
  for (char c = 'A'; c < 'A' + 12; ++c) words.push_back(std::string(4, c));
  Outcome out = Add(words);
  EXPECT_EQ(out.count, 10);
  EXPECT_EQ(out.strings.back(), "JJJJ");
  EXPECT_EQ(out.printed, (Lines{"Skipping KKKK--only 10 search strings allowed",
                                "Skipping LLLL--only 10 search strings allowed"}));
}

TEST(AddSearchString, SettingsApply) {
  SearcherSettings s;
  s.excluded = "^THE^AND^";
  s.min_word_length = 2;
  s.word_chars += "0123456789&";
  s.debug = true;
  // THE is excluded without a message and takes no number, so OF is string 1. OF passes because
  // the minimum is now 2, Y2K keeps its digit, and &H41&H42 is decoded as character codes to AB.
  Outcome out = Add({"the", "of", "y2k", "&H41&H42"}, s);
  EXPECT_EQ(out.strings, (Lines{"OF", "Y2K", "AB"}));
  EXPECT_EQ(out.printed, (Lines{"DEBUG: (GetStr)= 1 OF", "DEBUG: (GetStr)= 2 Y2K",
                                "DEBUG: (GetStr)= 3 AB"}));
}

TEST(AskRequest, PromptInLightRedAndWords) {
  UseHeadlessConsole(false);
  // The keys must be queued before AskRequest, which reads them as the typed answer.
  FeedKeys("the cat\r");
  SearchRequest request;
  EXPECT_TRUE(AskRequest(request, SearcherSettings{}));
  EXPECT_EQ(request.count, 2);
  EXPECT_EQ(request.strings[2], "CAT");
  EXPECT_EQ(ScreenText(1), "Search [Quit]? the cat");
  EXPECT_EQ(ScreenAttr(1, 1), MakeAttr(7, 0));
  // Column 16 is the first typed letter, after the 15 characters of prompt and blank. The answer
  // is light red (12) while the prompt stays 7, and the colour is back to 7 afterwards.
  EXPECT_EQ(ScreenAttr(1, 16), MakeAttr(12, 0));
  EXPECT_EQ(CurrentFore(), 7);
  EXPECT_EQ(CursorRow(), 2);
}

TEST(AskRequest, EmptyAnswerAndComma) {
  UseHeadlessConsole(false);
  // Both answers are queued because one call asks again after the comma; the second, blank answer
  // then ends it with false.
  FeedKeys("a,b\r  \r");
  SearchRequest request;
  EXPECT_FALSE(AskRequest(request, SearcherSettings{}));
  EXPECT_EQ(ScreenText(2), "Redo from start");
  EXPECT_EQ(PrintedLines().back(), "No search provided.  Done.");
}

TEST(AskRequest, StopsAtAFileNameAndTakesTenWords) {
  UseHeadlessConsole(false);
  FeedKeys("aaa bbb ccc ddd eee fff ggg hhh iii jjj kkk lll\r");
  SearchRequest request;
  EXPECT_TRUE(AskRequest(request, SearcherSettings{}));
  EXPECT_EQ(request.count, 10);
  EXPECT_EQ(request.strings[10], "JJJ");
  FeedKeys("cat a.txt dog\r");
  // Starts from an empty request so that the ten words of the first answer play no part in the
  // file name check.
  request = SearchRequest{};
  EXPECT_TRUE(AskRequest(request, SearcherSettings{}));
  EXPECT_TRUE(request.IsFileName());
  EXPECT_EQ(request.strings[1], "A.TXT");
}

}  // namespace
}  // namespace lexi
