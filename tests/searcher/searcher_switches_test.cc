// The searcher's switch table, its /DEBUG echo, the exclusion file and the viewer templates.
#include "searcher/searcher_switches.h"

#include <gtest/gtest.h>

#include "common/console/console.h"
#include "tests/common/fs/drive_fixture.h"

namespace lexi {
namespace {

using Lines = std::vector<std::string>;

// Runs one command line against default settings. The outcome is copied out on demand, and search
// words go to the caller's request if one is given, otherwise to a local one that is dropped.
SearcherSettings Match(const std::string& line, SwitchOutcome* outcome = nullptr,
                       SearchRequest* request = nullptr) {
  UseHeadlessConsole(true);
  SearcherSettings settings;
  SearchRequest own;
  SwitchOutcome result = MatchSearcherSwitches(line, &settings, request ? request : &own);
  if (outcome != nullptr) *outcome = result;
  return settings;
}

TEST(SearcherSwitches, ValuesOfEachSwitch) {
  // The minus in /-PATH turns path_flag on, not off. /ACCEPT takes a character code, &H2D being
  // the hyphen, and adds it to the letters.
  SearcherSettings s = Match(
      "/FDOCS /4 /ACCEPT=&H2D /AREA=MANUALS /SINCE=950101 /TOP=20 /TRUNC /-PATH /XSTOP.TXT "
      "/OOUT.TXT /APPEND /CONT=\\032\\032 /DEBUG /VP1=%F_/A /VP2=");
  EXPECT_EQ(s.core_name, "DOCS");
  EXPECT_EQ(s.min_word_length, 4);
  EXPECT_EQ(s.word_chars, "ABCDEFGHIJKLMNOPQRSTUVWXYZ-");
  EXPECT_EQ(s.area, "MANUALS");
  EXPECT_EQ(s.since, "950101");
  EXPECT_EQ(s.top_count, 20);
  EXPECT_TRUE(s.whole_words);
  EXPECT_TRUE(s.path_flag);
  EXPECT_EQ(s.exclusion_file, "STOP.TXT");
  EXPECT_EQ(s.output_file, "OUT.TXT");
  // Naming an output file has cleared the default viewer.
  EXPECT_EQ(s.viewer, "");
  EXPECT_EQ(s.overwrite_mode, "A");
  // The codes after the backslash are decimal, so \032 is a blank.
  EXPECT_EQ(s.continuation, "  ");
  EXPECT_TRUE(s.debug);
  // The underscore is kept as typed in the settings; ShownViewerParms turns it into a blank.
  EXPECT_EQ(s.single_parms, "%F_/A");
  EXPECT_EQ(s.split_parms, "");
  EXPECT_FALSE(s.words_on_command_line);
}

TEST(SearcherSwitches, LaterWordWinsAndOutputAndViewerExcludeEachOther) {
  struct Case {
    const char* line;
    const char* output;
    const char* viewer;
    const char* mode;
  };
  // /O and /V each clear what the other set, and /-O does not bring the default viewer back. The
  // modes are A for append, O for overwrite, N for no overwriting and empty for asking; the last
  // switch decides.
  for (Case c : {Case{"/OOUT.TXT /VLIST.COM", "", "LIST.COM", ""},
                 Case{"/VLIST.COM /OOUT.TXT", "OUT.TXT", "", ""},
                 Case{"/OOUT.TXT /-O", "", "", ""}, Case{"/-VIEW", "", "", ""},
                 Case{"/OVERWRITE /-OVERWRITE", "", "BROWSIT.EXE", "N"},
                 Case{"/APPEND /OVERASK", "", "BROWSIT.EXE", ""},
                 Case{"/-OVERWRITE /OVERWRITE", "", "BROWSIT.EXE", "O"}}) {
    SearcherSettings s = Match(c.line);
    EXPECT_EQ(s.output_file, c.output) << c.line;
    EXPECT_EQ(s.viewer, c.viewer) << c.line;
    EXPECT_EQ(s.overwrite_mode, c.mode) << c.line;
  }
  // The second /ACCEPT starts again from the plain letters, so 2 is accepted and the earlier 1 is
  // gone.
  SearcherSettings s = Match("/TRUNC /-TRUNC /PATH /-PATH /PATH /2 /5 /ACCEPT=1 /ACCEPT=2");
  EXPECT_FALSE(s.whole_words);
  EXPECT_FALSE(s.path_flag);
  EXPECT_EQ(s.min_word_length, 5);
  EXPECT_EQ(s.word_chars, "ABCDEFGHIJKLMNOPQRSTUVWXYZ2");
}

TEST(SearcherSwitches, IndexerSwitchesAcceptedAndOthersRefused) {
  // Switches of the indexer let the run go ahead, so one set of switches can serve both programs.
  for (const char* word : {"/C=F", "/C=L", "/CLIST.CTL", "/DUMP", "/PACK", "/-PACK", "/SKIP=;",
                           "/TD:", "/W5", "/-I", "/IMY.INI", "/INULL", "/INUL:", "/F"}) {
    SwitchOutcome outcome;
    Match(word, &outcome);
    EXPECT_EQ(outcome.kind, SwitchOutcome::kRun) << word;
  }
  // The /? that follows shows that matching ends at the first refused word: the outcome stays
  // invalid instead of turning into help, and bad_word holds the word as typed.
  for (const char* word : {"/UPDATE", "/?&H", "/STOP=X", "/Q", "/-READ", "/OUT", "/CLIST",
                           "/IMY", "/T", "/TX"}) {
    SwitchOutcome outcome;
    Match(std::string("/FDOCS ") + word + " /?", &outcome);
    EXPECT_EQ(outcome.kind, SwitchOutcome::kInvalid) << word;
    EXPECT_EQ(outcome.bad_word, word);
  }
  // The reverse order: help comes first, so the bad word after it is not reported.
  for (const char* word : {"HELP", "/HELP", "/?"}) {
    SwitchOutcome outcome;
    Match(std::string("/FDOCS ") + word + " /BAD", &outcome);
    EXPECT_EQ(outcome.kind, SwitchOutcome::kHelp) << word;
  }
}

TEST(SearcherSwitches, TopCountRoundsAndIsHeldWithin16Bits) {
  struct Case {
    const char* rest;
    int top;
  };
  // Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4. Text that is no number gives 0, and
  // values beyond 16 bits are held at 32767 or -32768.
  for (Case c : {Case{"20", 20}, Case{"2.5", 2}, Case{"3.5", 4}, Case{"", 0}, Case{"X", 0},
                 Case{"150", 150}, Case{"99999", 32767}, Case{"-99999", -32768}}) {
    EXPECT_EQ(TopCountFrom(c.rest), c.top) << c.rest;
  }
}

TEST(SearcherSwitches, WordsGoToTheRequestInOrder) {
  SearchRequest request;
  // The skipped word takes no place, so COVER follows MANUAL directly as string 2.
  SearcherSettings s = Match("MANUAL /FDOCS it COVER", nullptr, &request);
  EXPECT_TRUE(s.words_on_command_line);
  EXPECT_EQ(request.count, 2);
  EXPECT_EQ(request.strings[1], "MANUAL");
  EXPECT_EQ(request.strings[2], "COVER");
  EXPECT_EQ(PrintedLines(), (Lines{"Skipping IT--minimum length is 3 "}));
}

TEST(SearcherSwitches, RejectedWordsStillMeanOneSearch) {
  SearchRequest request;
  SearcherSettings s = Match("/FDOCS AB", nullptr, &request);
  // The flag records that words were given, not that one was accepted, so a count of 0 has to be
  // expected along with it.
  EXPECT_TRUE(s.words_on_command_line);
  EXPECT_EQ(request.count, 0);
}

TEST(SearcherSwitches, DebugEchoesTheWordsAfterIt) {
  SearchRequest request;
  Match("/FDOCS CAT /DEBUG /TOP=20 DOG", nullptr, &request);
  // Echoing starts after /DEBUG, the third word, and numbers every word of the line, so DOG is
  // word 5 there but search string 2. CAT came too early to be echoed.
  EXPECT_EQ(PrintedLines(), (Lines{"DEBUG:  4     /TOP=20", "DEBUG:  5     DOG",
                                   "DEBUG: (GetStr)= 2 DOG"}));
  // Offset 14 counts from zero: the word begins in the 15th column.
  EXPECT_EQ(PrintedLines()[0].find("/TOP=20"), 14u);
}

TEST(SearcherSwitches, TwentySixthWordIsIgnored) {
  std::string line = "/FDOCS";
  // With /FDOCS as word 1 this fills places 2 to 25, which puts /BAD in place 26; one place
  // earlier it would make the outcome invalid.
  for (int i = 2; i <= 25; ++i) line += " /TRUNC";
  SwitchOutcome outcome;
  SearcherSettings s = Match(line + " /BAD", &outcome);
  EXPECT_EQ(outcome.kind, SwitchOutcome::kRun);
  EXPECT_TRUE(s.whole_words);
}

TEST(SearcherSwitches, OtherParmsEcho) {
  SearcherSettings s;
  // The echo is written as switches, so path_flag false reads /PATH and true reads /-PATH. Empty
  // texts show as (none), but a top count of 0 is printed as 0.
  EXPECT_EQ(OtherParmsEcho(s), "Other parms: /AREA=(none) /PATH /SINCE=(none) /TOP=15 /-TRUNC");
  s.area = "DOCS";
  s.path_flag = true;
  s.since = "950101";
  s.top_count = 0;
  s.whole_words = true;
  EXPECT_EQ(OtherParmsEcho(s), "Other parms: /AREA=DOCS /-PATH /SINCE=950101 /TOP=0 /TRUNC");
}

TEST(SearcherSwitches, ViewerTemplates) {
  EXPECT_EQ(ShownViewerParms("%F_/A"), "%F /A");
  EXPECT_EQ(ShownViewerParms(""), "%F");
  // Placeholders become the control characters 1 to 4, for %F, %L1, %L2 and %H. The second
  // argument selects the split-item template, the one that knows the line placeholders.
  EXPECT_EQ(MarkedViewerParms("%F /WRAP /H %H", false), "\x01 /WRAP /H \x04");
  EXPECT_EQ(MarkedViewerParms("%F /%L1-%L2 /WRAP /H %H", true),
            "\x01 /\x02-\x03 /WRAP /H \x04");
  // %L1 is no placeholder of the single-item template.
  EXPECT_EQ(MarkedViewerParms("%F %L1", false), "\x01 %L1");
}

class ExclusionFile : public DriveFixture {};

// Uses the drive fixture because the words are read from a real file, written under c/work and
// opened by its DOS path.
TEST_F(ExclusionFile, WordsBetweenCarets) {
  WriteFile("c/work/stop.txt", "the\r\n;comment\r\n\r\n  and  \r\n:x\r\n'y\r\ncaf\x82\r\n");
  // Blank lines and lines starting with a semicolon, colon or apostrophe are left out; the rest is
  // trimmed and upper-cased, accented letters included. Carets on both sides of each word allow a
  // search for ^THE^ that cannot match part of a longer word.
  EXPECT_EQ(ExcludedWords("C:\\WORK\\STOP.TXT"), "^THE^AND^CAF\x90^");
}

}  // namespace
}  // namespace lexi
