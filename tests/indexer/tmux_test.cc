// leximill on a real terminal: the program runs in an 80 x 25 tmux pane on a private tmux server;
// the screen is read back with capture-pane and Esc is sent into the pane. Each Esc must leave
// the installed database byte for byte as it was. Skipped when tmux is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/indexer/e2e_fixture.h"
#include "tests/shell_support.h"

namespace lexi {
namespace {

using lexi::testing::HaveTmux;
using lexi::testing::Quote;
using lexi::testing::Shell;

using Pane = lexi::testing::TmuxSession;

class LeximillTmux : public LeximillFixture {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    LeximillFixture::SetUp();
  }

  std::string Command(const std::string& switches) const {
    return "cd " + Quote(Host("c")) + " && LEXIDRIVES=" + Quote("C=" + Host("c")) +
           " TMPDIR=" + Quote(Host("tmp")) + " " + std::string(LEXI_BINARY_DIR) + "/leximill " +
           switches + " 2>/dev/null";
  }

  // `count` documents of distinct words in C:\DOCS.
  void WriteCorpus(int count, int words_per_doc) {
    for (int d = 0; d < count; ++d) {
      std::string text;
      for (int w = 0; w < words_per_doc; ++w) {
        int n = d * words_per_doc + w;
        std::string word = "w";
        do {
          word += static_cast<char>('a' + n % 26);
          n /= 26;
        } while (n > 0);
        text += word + (w % 10 == 9 ? "\r\n" : " ");
      }
      Write("c/docs/d" + std::to_string(d) + ".txt", text + "\r\n");
    }
  }
};

TEST_F(LeximillTmux, ProgressRowsAndSpinner) {
  WriteCorpus(3, 30);
  Write("c/IDX.CTL", "C:\\DOCS\\*.TXT Corpus\r\n");
  Pane pane(Command("/FIDX"));
  ASSERT_TRUE(pane.WaitFor("EXIT=0"));
  const std::vector<std::string> rows = pane.Rows();
  EXPECT_NE(rows[0].find(": LEXIMILL"), std::string::npos) << rows[0];
  EXPECT_EQ(rows[0].substr(59), "Last revised 09/08/95");
  EXPECT_EQ(rows[1], "Core name   : /FC:\\IDX");
  EXPECT_EQ(rows[3], "Output file disposition: None there");
  // Line 7 is blanked once the directory is done; line 8 holds the last document written.
  EXPECT_EQ(rows[6].find_first_not_of(' '), std::string::npos) << rows[6];
  EXPECT_EQ(rows[7].substr(8, 61),
            ": C:\\DOCS\\D2.TXT                           Words    30  Total")
      << rows[7];
  // Line 9: the document being read, with the spinner in column 14.
  EXPECT_EQ(rows[8].substr(0, 13), "Parsing    3 ");
  const std::string spinner = rows[8].substr(13, 3);
  EXPECT_TRUE(spinner == "\xE2\x96\x91" || spinner == "\xE2\x96\x92" || spinner == "\xE2\x96\x93" ||
              spinner == "\xE2\x96\x88" || spinner[0] == '.')
      << rows[8];
  EXPECT_NE(rows[10].find(": Indexing"), std::string::npos) << rows[10];
  // The progress figures are drawn from column 49 of the ": Removing dups..." line.
  EXPECT_EQ(rows[11].substr(8, 40), ": Removing dups...                      ") << rows[11];
  EXPECT_EQ(rows[11].substr(48, 12), "100% Unique ") << rows[11];
  EXPECT_NE(rows[14].find(": Done"), std::string::npos) << pane.Screen();
}

TEST_F(LeximillTmux, EscAtADocumentLeavesTheDatabase) {
  WriteCorpus(4000, 5);
  Write("c/IDX.CTL", "C:\\DOCS\\D1.TXT One\r\n");
  ASSERT_EQ(Run({"/FIDX"}).exit_code, 0);
  const std::string installed = Read("c/IDX.ISA");
  Write("c/IDX.CTL", "C:\\DOCS\\*.TXT Corpus\r\n");
  Pane pane(Command("/FIDX /OVERWRITE"));
  ASSERT_TRUE(pane.WaitFor("Parsing"));
  pane.Keys("Escape");
  ASSERT_TRUE(pane.WaitFor("EXIT=0"));
  const std::string screen = pane.Screen();
  EXPECT_NE(screen.find("Escape pressed.  Aborting..."), std::string::npos) << screen;
  EXPECT_NE(screen.find(": Done"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Removing dups"), std::string::npos) << screen;
  EXPECT_EQ(Read("c/IDX.ISA"), installed);
}

TEST_F(LeximillTmux, EscDuringDuplicateRemovalLeavesTheDatabase) {
  WriteCorpus(1, 10);
  Write("c/IDX.CTL", "C:\\DOCS\\D0.TXT One\r\n");
  ASSERT_EQ(Run({"/FIDX"}).exit_code, 0);
  const std::string installed = Read("c/IDX.ISA");
  // One large document named directly, so that duplicate removal has many rows: Esc is typed
  // once its progress figures show, and is seen at its next poll of the keyboard.
  std::string big;
  for (int n = 0; n < 1000000; ++n) {
    std::string word = "w";
    for (int m = n; m > 0 || word.size() == 1; m /= 26) word += static_cast<char>('a' + m % 26);
    big += word + (n % 10 == 9 ? "\r\n" : " ");
  }
  Write("c/docs/big.txt", big);
  Write("c/IDX.CTL", "C:\\DOCS\\BIG.TXT Big\r\n");
  Pane pane(Command("/FIDX /OVERWRITE"));
  ASSERT_TRUE(pane.WaitFor("% Unique"));
  pane.Keys("Escape");
  ASSERT_TRUE(pane.WaitFor("EXIT=0"));
  const std::string screen = pane.Screen();
  // The progress figures end their line, so the message comes on the line below them.
  EXPECT_NE(screen.find(": Removing dups..."), std::string::npos) << screen;
  EXPECT_NE(screen.find("% Unique"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Escape pressed.  Aborting..."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("file names..."), std::string::npos) << screen;
  EXPECT_NE(screen.find(": Done"), std::string::npos) << screen;
  EXPECT_EQ(Read("c/IDX.ISA"), installed);
}

TEST_F(LeximillTmux, HelpStopsAfterItsFirstPage) {
  Pane pane(Command("'/?'"));
  ASSERT_TRUE(pane.WaitFor("-- more -- -- press any key, Esc to abort"));
  EXPECT_NE(pane.Screen().find("  /AREA=string is the file area to allocate to this listing"),
            std::string::npos);
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("EXIT=255"));
  EXPECT_EQ(pane.Rows()[0],
            "  /OVERWRITE says to overwrite the corename ISAM if it's already there");

  Pane esc(Command("'/?'"));
  ASSERT_TRUE(esc.WaitFor("-- more --"));
  esc.Keys("Escape");
  ASSERT_TRUE(esc.WaitFor("EXIT=0"));
  EXPECT_NE(esc.Screen().find("Escape pressed.  Aborting..."), std::string::npos);
}

TEST_F(LeximillTmux, CodeTableShowsControlCodesAsGlyphs) {
  Pane pane(Command("'/?&H'"));
  ASSERT_TRUE(pane.WaitFor("--more--  The three-part table follows"));
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForBoth("dec  hex ch", "--more--  -- press any key"));
  const std::vector<std::string> rows = pane.Rows();
  // Code 1 is a smiley and code 13 a note in the cells, not a line end.
  EXPECT_EQ(rows[4].substr(0, 18), "\xE2\x94\x82 \\001 &H01 \xE2\x98\xBA ") << rows[4];
  EXPECT_NE(rows[16].find("\\013 &H0D \xE2\x99\xAA"), std::string::npos) << rows[16];
  // A pause discards keys typed before it, so each key waits for its page's prompt.
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForBoth("\\100 &H64", "--more--  -- press any key"));
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForBoth("\\200 &HC8", "--more--  -- press any key"));
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("EXIT=255"));
  EXPECT_NE(pane.Screen().find("  Invisible space      \\255  &HFF"), std::string::npos);
}

}  // namespace
}  // namespace lexi
