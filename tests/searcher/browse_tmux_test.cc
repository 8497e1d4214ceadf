// lexiseek's result menu on a real terminal: an index of three files (one indexed whole, a
// split item, one whose host name holds blanks, quotes and shell characters) built by leximill;
// the searcher runs in an 80 x 25 tmux pane, keys and SGR mouse reports are sent into it, the
// menu is read back with capture-pane, and a test viewer writes the arguments it got
// (NUL-separated) to a file. The pane's terminal modes (stty -g) must come back unchanged.
// Skipped when tmux is not installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/indexer/e2e_fixture.h"
#include "tests/shell_support.h"

namespace lexi {
namespace {

using lexi::testing::HaveTmux;
using lexi::testing::Quote;
using lexi::testing::TmuxSession;
using Args = std::vector<std::string>;

// Put before a command, the pane waits for Enter before it runs it, so that the terminal's modes
// can be read first.
const std::string kAfterEnter = "read x; ";
const std::string kOddName = "it's a \"b\" $(touch gone) `y`;&|<>.txt";
const std::string kHighlight = "\x1b[97m\x1b[41m";  // bright white on red

::testing::AssertionResult WaitFor(TmuxSession& pane, const std::string& text) {
  std::string screen;
  if (pane.WaitFor(text, &screen)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "never showed: " << text << "\n" << screen;
}

// Polls until the whole screen is `expected` (about 30 s at most).
::testing::AssertionResult WaitForScreen(TmuxSession& pane, const std::string& expected) {
  std::string now;
  for (int i = 0; i < 3000; ++i) {
    now = pane.Screen();
    if (now == expected) return ::testing::AssertionSuccess();
    ::usleep(10000);
  }
  return ::testing::AssertionFailure() << "screen:\n" << now << "\nexpected:\n" << expected;
}

// The screen column (1-based) where `text` begins in the UTF-8 row `row`, 0 when it is not there.
int ColumnOf(const std::string& row, const std::string& text) {
  const std::size_t at = row.find(text);
  if (at == std::string::npos) return 0;
  int col = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++col;
  }
  return col;
}

// Sends `bytes` into the pane in one write, as a terminal sends a mouse report: keys sent one by
// one could reach the program apart, and an Esc alone for 30 ms is the Esc key.
void SendAtOnce(TmuxSession& pane, const std::string& bytes) {
  pane.Tmux("set-buffer -b report " + Quote(bytes));
  pane.Tmux("paste-buffer -d -r -b report -t t");
}

std::string NulSeparated(const Args& args) {
  std::string text;
  for (const std::string& a : args) text += a + '\0';
  return text;
}

class LexiseekMenuTmux : public LeximillFixture {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    LeximillFixture::SetUp();
    Write("c/docs/whole.txt", "a cat and a dog and other words to make it longer\r\n");
    Write("c/docs/book.txt",
          "== one\r\nno animals here\r\n== two\r\nthe cats and\r\nthe dogs\r\n== three\r\n"
          "nothing\r\n");
    Write("c/odd/" + kOddName, "cat dog\r\n");
    Write("c/IDX.CTL",
          "C:\\DOCS\\WHOLE.TXT Whole\r\nC:\\DOCS\\BOOK.TXT /SPLIT=== Book\r\nC:\\ODD\\*.* Odd\r\n");
    RunResult r = Run({"/FIDX"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (const FileInfoRow& row : FileRows("c/IDX.ISA")) {
      if (row.FileName.Get() == "BOOK.TXT" && row.SplitItem == 2) {
        item_ = "/" + std::to_string(row.SplitLine1) + "-" + std::to_string(row.SplitLine2);
      }
    }
    ASSERT_FALSE(item_.empty());
    // The test viewer: clears the screen, writes its arguments, and ends.
    Mkdir("bin");
    Write("bin/testview",
          "#!/bin/sh\nprintf '\\033[H\\033[2Jviewer ran\\n'\n"
          "printf '%s\\0' \"$@\" > " +
              Quote(Host("args.tmp")) + " && mv " + Quote(Host("args.tmp")) + " " +
              Quote(Host("args")) + "\n");
    ASSERT_EQ(chmod(Host("bin/testview").c_str(), 0755), 0);
  }

  // The searcher in C:\ with `switches`, the test viewer's folder first on the PATH.
  std::string Command(const std::string& switches) const {
    return "cd " + Quote(Host("c")) + " && LEXIDRIVES=" + Quote("C=" + Host("c")) +
           " TMPDIR=" + Quote(Host("tmp")) + " PATH=" + Quote(Host("bin") + ":/usr/bin:/bin") +
           " " + std::string(LEXI_BINARY_DIR) + "/lexiseek " + switches + " 2>/dev/null";
  }

  // The arguments the test viewer got last, once it has written them (the file is then taken).
  std::string ViewerArgs() {
    for (int i = 0; i < 3000 && !Exists("args"); ++i) ::usleep(10000);
    const std::string args = Read("args");
    std::filesystem::remove(Host("args"));
    return args;
  }

  // The screen row (1-based) of the menu line holding `text`, 0 when none does.
  static int RowOf(TmuxSession& pane, const std::string& text) {
    const std::vector<std::string> rows = pane.Rows();
    for (int i = 0; i < 25; ++i) {
      if (rows[static_cast<std::size_t>(i)].find(text) != std::string::npos) return i + 1;
    }
    return 0;
  }

  // The screen row of the highlighted menu line, 0 when none is.
  static int HighlightRow(TmuxSession& pane) {
    const std::string colours = pane.ColourScreen();
    std::size_t start = 0;
    for (int row = 1; row <= 25 && start < colours.size(); ++row) {
      std::size_t end = colours.find('\n', start);
      if (end == std::string::npos) end = colours.size();
      if (colours.substr(start, end - start).find(kHighlight) != std::string::npos) return row;
      start = end + 1;
    }
    return 0;
  }

  // Moves the highlight from the first line down to the line holding `text`.
  void Select(TmuxSession& pane, const std::string& text) {
    const int target = RowOf(pane, text);
    ASSERT_GT(target, 0) << text;
    for (int row = HighlightRow(pane); row < target; ++row) pane.Keys("Down");
    for (int i = 0; i < 3000 && HighlightRow(pane) != target; ++i) ::usleep(10000);
    ASSERT_EQ(HighlightRow(pane), target) << pane.Screen();
  }

  std::string item_;  // "/first-last" of BOOK.TXT's second item
};

TEST_F(LexiseekMenuTmux, MenuKeysMouseAndTheViewersArguments) {
  TmuxSession pane(kAfterEnter + Command("cat dog /FIDX /VTESTVIEW"));
  const std::string before = pane.Modes();
  pane.Keys("Enter");
  ASSERT_TRUE(WaitFor(pane, "Select file or Esc"));
  // Three files and the quit line: the list on rows 10 to 13, the frame around it, centred on
  // the longest line (the frame is that line, a blank either side and two sides wider).
  std::vector<std::string> rows = pane.Rows();
  ASSERT_EQ(RowOf(pane, "[Select file or Esc]"), 9) << pane.Screen();
  EXPECT_EQ(RowOf(pane, "(Esc) Quit"), 13);
  EXPECT_NE(rows[13].find("\xE2\x95\x99"), std::string::npos) << rows[13];  // the bottom frame
  const int frame_left = ColumnOf(rows[8], "\xE2\x95\x93");
  const int frame_right = ColumnOf(rows[8], "\xE2\x95\x96");
  const int longest = frame_right - frame_left + 1 - 4;
  EXPECT_EQ(frame_left + 1, 40 - longest / 2) << rows[8];
  EXPECT_EQ(HighlightRow(pane), 10);
  pane.Keys("Down");
  for (int i = 0; i < 3000 && HighlightRow(pane) != 11; ++i) ::usleep(10000);
  EXPECT_EQ(HighlightRow(pane), 11);
  pane.Keys("Up");
  for (int i = 0; i < 3000 && HighlightRow(pane) != 10; ++i) ::usleep(10000);
  EXPECT_EQ(HighlightRow(pane), 10);

  // A whole document; after the viewer the menu is drawn again whole, as it first was.
  const std::string menu = pane.Screen();
  Select(pane, "Whole");
  pane.Keys("Enter");
  EXPECT_EQ(ViewerArgs(), NulSeparated({Host("c/docs/whole.txt"), "/WRAP", "/H", "CAT", "DOG"}));
  ASSERT_TRUE(WaitForScreen(pane, menu));
  // The split item: its lines after the path.
  Select(pane, "Book");
  pane.Keys("Enter");
  EXPECT_EQ(ViewerArgs(),
            NulSeparated({Host("c/docs/book.txt"), item_, "/WRAP", "/H", "CAT", "DOG"}));
  ASSERT_TRUE(WaitForScreen(pane, menu));
  // A click on a line chooses it: the odd name reaches the viewer as one argument, byte for byte.
  const int odd_row = RowOf(pane, "Odd");
  ASSERT_GT(odd_row, 0);
  const std::string at = std::to_string(frame_left + 5) + ";" + std::to_string(odd_row);
  SendAtOnce(pane, "\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
  EXPECT_EQ(ViewerArgs(), NulSeparated({Host("c/odd/" + kOddName), "/WRAP", "/H", "CAT", "DOG"}));
  ASSERT_TRUE(WaitForScreen(pane, menu));
  EXPECT_FALSE(Exists("c/gone"));

  pane.Keys("Escape");
  ASSERT_TRUE(WaitFor(pane, "EXIT=0"));
  EXPECT_EQ(RowOf(pane, "Select file or Esc"), 0) << pane.Screen();
  EXPECT_EQ(pane.Modes(), before);
}

TEST_F(LexiseekMenuTmux, AMissingViewerIsReportedAndTheMenuComesBack) {
  TmuxSession pane(kAfterEnter + Command("cat dog /FIDX /VNOSUCHV"));
  const std::string before = pane.Modes();
  pane.Keys("Enter");
  ASSERT_TRUE(WaitFor(pane, "Select file or Esc"));
  pane.Keys("Enter");
  ASSERT_TRUE(WaitFor(pane, "Press any key to return to the list"));
  const std::string message = "Viewer NOSUCHV not found in the searcher's directory or on the PATH";
  EXPECT_GT(RowOf(pane, message), 0) << pane.Screen();
  EXPECT_EQ(RowOf(pane, "Select file or Esc"), 0) << pane.Screen();
  pane.Keys("x");
  ASSERT_TRUE(WaitFor(pane, "Select file or Esc"));
  pane.Keys("Escape");
  ASSERT_TRUE(WaitFor(pane, "EXIT=0"));
  // The message stays in the text, the prompt under it is gone.
  EXPECT_GT(RowOf(pane, message), 0) << pane.Screen();
  EXPECT_EQ(RowOf(pane, "Press any key"), 0) << pane.Screen();
  EXPECT_EQ(pane.Modes(), before);
}

TEST_F(LexiseekMenuTmux, CtrlZAndFgWhileTheMenuIsUp) {
  // A shell with job control: the searcher is a job of its own that Ctrl+Z stops.
  TmuxSession pane(kAfterEnter + "set -m; " + Command("cat dog /FIDX /VTESTVIEW") +
                   "; echo STOPPED=$?; read y; fg");
  const std::string before = pane.Modes();
  pane.Keys("Enter");
  ASSERT_TRUE(WaitFor(pane, "Select file or Esc"));
  const std::string menu = pane.Screen();
  pane.Keys("C-z");
  ASSERT_TRUE(WaitFor(pane, "STOPPED=148"));
  EXPECT_EQ(pane.Modes(), before);
  // Continued: the whole screen is drawn again, the shell's lines under it gone.
  pane.Keys("Enter");
  ASSERT_TRUE(WaitForScreen(pane, menu));
  Select(pane, "Whole");
  pane.Keys("Enter");
  EXPECT_EQ(ViewerArgs(), NulSeparated({Host("c/docs/whole.txt"), "/WRAP", "/H", "CAT", "DOG"}));
  pane.Keys("Escape");
  ASSERT_TRUE(WaitFor(pane, "EXIT=0"));
  EXPECT_EQ(pane.Modes(), before);
}

TEST_F(LexiseekMenuTmux, ALongLineMenuIsCutAtTheScreenEdge) {
  // Result lines of 73 characters: the menu's right shadow would fall in column 81.
  Write("c/LEXISEEK.INI", "FO=" + std::string(61, '-') + "%FNAMES(12)%\r\n");
  TmuxSession pane(Command("cat dog /FIDX /VTESTVIEW"));
  ASSERT_TRUE(WaitFor(pane, "Select file or Esc"));
  const std::vector<std::string> rows = pane.Rows();
  EXPECT_EQ(ColumnOf(rows[8], "\xE2\x95\x93"), 3) << rows[8];
  EXPECT_EQ(ColumnOf(rows[8], "\xE2\x95\x96"), 79) << rows[8];
  for (int row = 10; row <= 13; ++row) {
    const std::string& text = rows[static_cast<std::size_t>(row - 1)];
    EXPECT_EQ(ColumnOf(text, "\xE2\x95\x91 "), 3) << text;  // the left side, then the line
    EXPECT_EQ(text.substr(0, 2), "  ") << "nothing wrapped onto the row: " << text;
  }
  // The shadow's column 80 is drawn (dark grey on black) on the list rows and the bottom frame;
  // its column 81 is left out, not wrapped onto the next row, whose first columns keep their
  // colours.
  const std::string colours = pane.ColourScreen();
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < colours.size();) {
    std::size_t end = colours.find('\n', start);
    if (end == std::string::npos) end = colours.size();
    lines.push_back(colours.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_GE(lines.size(), 16u) << colours;
  for (int row = 10; row <= 14; ++row) {
    const std::string& line = lines[static_cast<std::size_t>(row - 1)];
    const std::string shadow = "\x1b[90m\x1b[40m";
    EXPECT_EQ(line.substr(line.size() - shadow.size()), shadow) << row << ": " << line;
    EXPECT_EQ(lines[static_cast<std::size_t>(row)].rfind("\x1b[37m  ", 0), 0u)
        << row + 1 << ": " << lines[static_cast<std::size_t>(row)];
  }
  pane.Keys("Escape");
  ASSERT_TRUE(WaitFor(pane, "EXIT=0"));
  EXPECT_EQ(RowOf(pane, "Select file or Esc"), 0) << pane.Screen();
}

// The default viewer browsit, found beside lexiseek in the build tree (it is not on the PATH).
TEST_F(LexiseekMenuTmux, BrowsitShowsASplitItemWithItsMarksAndTheMenuComesBack) {
  TmuxSession pane(kAfterEnter + Command("cat dog /FIDX"));
  const std::string before = pane.Modes();
  pane.Keys("Enter");
  ASSERT_TRUE(WaitFor(pane, "Select file or Esc"));
  const std::string menu = pane.Screen();
  Select(pane, "Book");
  pane.Keys("Enter");
  ASSERT_TRUE(WaitFor(pane, "Item " + item_.substr(1)));
  std::vector<std::string> rows = pane.Rows();
  EXPECT_NE(rows[0].find(Host("c/docs/book.txt")), std::string::npos) << rows[0];
  EXPECT_EQ(rows[1], "== two");
  EXPECT_EQ(rows[2], "the cats and");
  EXPECT_EQ(rows[3], "the dogs");
  // The words marked in their colours (CAT black on brown, DOG black on green), the lines
  // after the item dimmed.
  const std::string colours = pane.ColourScreen();
  EXPECT_NE(colours.find("\x1b[30m\x1b[43mcats"), std::string::npos) << colours;
  EXPECT_NE(colours.find("\x1b[30m\x1b[42mdogs"), std::string::npos) << colours;
  EXPECT_NE(colours.find("\x1b[90m== three"), std::string::npos) << colours;
  // Back from the viewer: the menu drawn again whole, from its first line.
  pane.Keys("q");
  ASSERT_TRUE(WaitForScreen(pane, menu));
  pane.Keys("Escape");
  ASSERT_TRUE(WaitFor(pane, "EXIT=0"));
  EXPECT_EQ(pane.Modes(), before);
}

}  // namespace
}  // namespace lexi
