// GETCOLOR, PauseForKey and CheckOutputFile on the headless console.
#include "common/console/console_helpers.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/console/console.h"
#include "common/fs/drives.h"

namespace lexi {
namespace {

// Puts a character, a colour and a cursor position in place first, then checks that asking for the
// colour changes none of them.
TEST(GetColorTest, ReturnsCurrentColourAndLeavesScreenAlone) {
  UseHeadlessConsole();
  // Attribute 0x4F is background 4 times 16 plus foreground 15. It differs from the colour set
  // below, so GETCOLOR can't pass by returning the colour of this cell.
  PrintAt("Q", 1, 1, 0x4F);
  Locate(9, 33);
  SetColor(14, 1);
  // No colour is -1, so an output that GETCOLOR failed to set would show.
  int fore = -1, back = -1;
  GETCOLOR(&fore, &back);
  EXPECT_EQ(fore, 14);
  EXPECT_EQ(back, 1);
  EXPECT_EQ(ScreenChar(1, 1), 'Q');
  EXPECT_EQ(ScreenAttr(1, 1), 0x4F);
  EXPECT_EQ(CursorRow(), 9);
  EXPECT_EQ(CursorCol(), 33);
  // A foreground of 16 to 31 is a blinking colour: 31 is 15 with 16 added, and it comes back
  // unchanged.
  SetColor(31, 4);
  GETCOLOR(&fore, &back);
  EXPECT_EQ(fore, 31);
  EXPECT_EQ(back, 4);
  // A background of 8-15 reads back as blinking, as the attribute byte holds it.
  SetColor(7, 9);
  // Background 9 is 8 + 1. The 8 moves to the foreground as the blink value 16, which gives 7 + 16
  // = 23 on background 1.
  GETCOLOR(&fore, &back);
  EXPECT_EQ(fore, 23);
  EXPECT_EQ(back, 1);
  EXPECT_EQ(CurrentFore(), 23);
  // Text placed with PrintAt isn't part of the printed record, so the Q above doesn't appear here.
  EXPECT_EQ(PrintedText(), "");
}

// Watches the screen while PauseForKey waits: the sink is called on every drawing, so the
// prompt row can be read while it is shown.
class PauseTest : public ::testing::Test {
 protected:
  // The answer has to be fed from inside the sink. PauseForKey discards keys typed before it, so
  // one fed ahead of the call would be lost and the wait would have nothing to take.
  void SetUp() override {
    UseHeadlessConsole();
    SetHeadlessTerminalSink([this](std::string_view) {
      const std::string row = ScreenText(prompt_row_);
      // The second word is for the prompt that is shown without the "press any key" ending.
      if (row.find("press any key") != std::string::npos || row.find("next") != std::string::npos) {
        shown_ = row;
        shown_attr_ = ScreenAttr(prompt_row_, 1);
        // The key comes while the prompt is shown, as a user's would.
        if (answer_ != 0) FeedKey(answer_);
        // Drawing goes on after the answer, for instance when the prompt is erased. Setting this
        // to 0 keeps the key from being fed a second time.
        answer_ = 0;
      }
    });
  }
  // Must match the row where the test puts the cursor before the pause; on another row the sink
  // would see no prompt and feed no key.
  int prompt_row_ = 1;
  std::string shown_;
  int shown_attr_ = -1;
  // The key that answers the prompt. A test sets it to 0 when its answer comes from elsewhere.
  int answer_ = 'x';
};

// A background of 7 is replaced by black for the prompt, giving 0x0F. Afterwards the prompt is
// gone, the cursor is back at its start and the caller's 0 on 7 is in force again.
TEST_F(PauseTest, LightGreyBackgroundGivesWhiteOnBlack) {
  SetColor(0, 7);
  EXPECT_EQ(PauseForKey("-- more --", false), PauseOutcome::kContinue);
  EXPECT_EQ(shown_, "-- more -- -- press any key, Esc to abort");
  EXPECT_EQ(shown_attr_, 0x0F);
  EXPECT_EQ(ScreenText(1), "");  // the prompt line is erased
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_EQ(CurrentFore(), 0);
  EXPECT_EQ(CurrentBack(), 7);
}

// Other than with light grey, the background is kept and just the foreground turns white: 1 times
// 16 plus 15 is 0x1F. Enter continues like an ordinary key.
TEST_F(PauseTest, BlueBackgroundGivesWhiteOnBlue) {
  prompt_row_ = 24;
  Locate(24, 1);
  SetColor(7, 1);
  answer_ = kKeyEnter;
  EXPECT_EQ(PauseForKey("-- more --", false), PauseOutcome::kContinue);
  EXPECT_EQ(shown_attr_, 0x1F);
  EXPECT_EQ(CurrentFore(), 7);
  EXPECT_EQ(CurrentBack(), 1);
}

TEST_F(PauseTest, PromptStartingWithCodeZeroGetsNoSuffix) {
  // The length is given because the text starts with code 0; taken as a plain C string it would be
  // empty.
  EXPECT_EQ(PauseForKey(std::string_view("\0next", 5), false), PauseOutcome::kContinue);
  EXPECT_EQ(shown_, std::string("\0next", 5));  // code 0 shows as a blank cell
}

TEST_F(PauseTest, KeysTypedBeforeAreDiscardedAndClearAfterClears) {
  // The prompt follows this text on row 1. An empty row afterwards therefore shows that the whole
  // screen was cleared, not just the prompt.
  Print("old text");
  FeedKeys("\x1b");
  // The Esc typed before the pause is discarded, so it does not stop anything.
  EXPECT_EQ(PauseForKey("-- more --", true), PauseOutcome::kContinue);
  EXPECT_EQ(ScreenText(1), "");
  EXPECT_EQ(ReadKeyNow().ch, 0);
}

TEST_F(PauseTest, MousePressCountsAsAKey) {
  MouseButtonCount() = 2;
  SetHeadlessMouse(true);
  ASSERT_EQ(MouseReset(), 2);
  // With no key to come, the press fed below is the one event that can end the pause.
  answer_ = 0;
  // Fed before the pause and yet it counts: unlike keys typed ahead, a waiting press isn't
  // discarded. It is used up, as the count of 0 at the end shows.
  FeedMouse(0, true, 3, 3);
  EXPECT_EQ(PauseForKey("-- more --", false), PauseOutcome::kContinue);
  EXPECT_NE(shown_.find("-- more --"), std::string::npos);
  EXPECT_EQ(MousePresses().left, 0);
}

// Keys fed for when they are asked survive the discarding at the start of a pause, and one pause
// takes just one of them: x answers the first prompt and y the second.
TEST(PauseWhenAskedTest, KeysTypedWhenAskedAnswerOnePauseEach) {
  UseHeadlessConsole();
  FeedKey('a');  // typed ahead: discarded by the first pause
  FeedKeysWhenAsked("xy");
  EXPECT_EQ(PauseForKey("-- one --", false), PauseOutcome::kContinue);
  EXPECT_EQ(PauseForKey("-- two --", false), PauseOutcome::kContinue);
  EXPECT_EQ(ReadKeyNow().ch, 0);
  // The record keeps prompts that have since been erased from the screen. They follow each other
  // without a line end because PauseForKey prints none after a normal key.
  EXPECT_EQ(PrintedText(), "-- one -- -- press any key, Esc to abort"
                           "-- two -- -- press any key, Esc to abort");
  ClearPrintedText();
  EXPECT_EQ(PrintedText(), "");
}

TEST(PauseRedirectedTest, PrintsNothingAndDoesNotWait) {
  // The argument makes the console act as if its output were redirected; there is then nobody to
  // see a prompt, so the pause returns at once.
  UseHeadlessConsole(true);
  FeedKey('k');
  EXPECT_EQ(PauseForKey("-- more --", true), PauseOutcome::kContinue);
  EXPECT_EQ(PrintedText(), "");
  EXPECT_EQ(ScreenText(1), "");
  EXPECT_EQ(ReadKeyNow().ch, 0);  // the waiting key was discarded
}

TEST_F(PauseTest, EscPrintsAbortAndSaysSo) {
  Print("old text");
  Locate(2, 1);
  prompt_row_ = 2;
  answer_ = kKeyEsc;
  // Esc is reported by the return value and leaves the next step to the caller. It also overrides
  // the request to clear the screen.
  EXPECT_EQ(PauseForKey("-- more --", true), PauseOutcome::kEscape);
  EXPECT_EQ(shown_, "-- more -- -- press any key, Esc to abort");
  EXPECT_EQ(PrintedText(), "old text-- more -- -- press any key, Esc to abort"
                           "Escape pressed.  Aborting...\n");
  // The prompt line was erased and the message printed there; nothing was cleared.
  EXPECT_EQ(ScreenText(1), "old text");
  EXPECT_EQ(ScreenText(2), "Escape pressed.  Aborting...");
  // The message ends with a line end, which moves the cursor from row 2 to row 3.
  EXPECT_EQ(CursorRow(), 3);
}

// A private C: drive in a temporary directory.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char tmpl[] = "/tmp/lexi_console_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ::setenv("LEXIDRIVES", ("C=" + dir_).c_str(), 1);
    // The variable is set after the program has started, so the drive table must be read again
    // before C: leads to the new directory.
    ResetDrivesFromEnvironment();
    UseHeadlessConsole();
  }
  void TearDown() override {
    // Closes a file that a failed test left open. Write sets the pointer to null after closing, so
    // a file isn't closed twice.
    if (file_ != nullptr) std::fclose(file_);
    std::filesystem::remove_all(dir_);
  }
  std::string HostFile() const { return dir_ + "/OUT.TXT"; }
  // The stream is a temporary: it is closed, and the text written out, at the end of this
  // statement.
  void MakeExisting(const std::string& text) { std::ofstream(HostFile()) << text; }
  std::string Contents() const {
    std::ifstream in(HostFile());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Closing matters as much as writing: Contents opens the file by name and would miss text still
  // held in the buffer.
  void Write(const char* text) {
    ASSERT_NE(file_, nullptr);
    std::fputs(text, file_);
    std::fclose(file_);
    file_ = nullptr;
  }
  std::string dir_;
  std::FILE* file_ = nullptr;
};

// With no file in the way there is no question, and the number 5, not being 0, has the file opened
// for writing.
TEST_F(OutputFileTest, MissingFileOpensWithoutAsking) {
  ASSERT_EQ(CheckOutputFile("C:\\OUT.TXT", 5, true, "", &file_).step, OutputFileOutcome::kReady);
  EXPECT_EQ(PrintedText(), "");
  Write("new");
  EXPECT_EQ(Contents(), "new");
}

// Mode N declines to replace a file, so it has no effect when there is none.
TEST_F(OutputFileTest, MissingFileInModeNIsOpened) {
  ASSERT_EQ(CheckOutputFile("C:\\OUT.TXT", 5, true, "N", &file_).step, OutputFileOutcome::kReady);
  Write("n");
  EXPECT_EQ(Contents(), "n");
}

// The wrong key is echoed as X on row 2 and the question comes again on rows 3 and 4. O erases the
// second one and leaves the first standing.
TEST_F(OutputFileTest, UnknownLetterAsksAgainThenOverwrite) {
  MakeExisting("old");
  FeedKeys("xo");
  ASSERT_EQ(CheckOutputFile("C:\\OUT.TXT", 5, true, "", &file_).step, OutputFileOutcome::kReady);
  EXPECT_EQ(ScreenText(1), "Output file C:\\OUT.TXT already exists.");
  EXPECT_EQ(ScreenText(2), "Overwrite, Append to, or Quit (O,A,Q)? X");
  // The second question was erased by the O answer; the cursor is where it began.
  EXPECT_EQ(ScreenText(3), "");
  EXPECT_EQ(ScreenText(4), "");
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(CursorCol(), 1);
  Write("fresh");
  EXPECT_EQ(Contents(), "fresh");
}

// A key for a choice that wasn't offered is treated differently from an unknown one: it isn't
// echoed, and the question is replaced instead of repeated below.
TEST_F(OutputFileTest, AppendRefusedWhenNotOffered) {
  MakeExisting("old");
  FeedKeys("ao");
  ASSERT_EQ(CheckOutputFile("C:\\OUT.TXT", 5, false, "", &file_).step, OutputFileOutcome::kReady);
  // "a" erased the question and asked again in the same place; "o" erased it once more.
  EXPECT_EQ(ScreenText(1), "");
  EXPECT_EQ(ScreenText(2), "");
  EXPECT_EQ(CursorRow(), 1);
  const std::string printed = PrintedText();
  EXPECT_EQ(printed, "Output file C:\\OUT.TXT already exists.\nOverwrite or Quit (O,Q)? "
                     "Output file C:\\OUT.TXT already exists.\nOverwrite or Quit (O,Q)? ");
  Write("w");
  EXPECT_EQ(Contents(), "w");
}

TEST_F(OutputFileTest, AppendKeepsContents) {
  // The trailing comma marks the join, so the result shows that the new text was added after the
  // old.
  MakeExisting("old,");
  FeedKeys("A");
  ASSERT_EQ(CheckOutputFile("C:\\OUT.TXT", 5, true, "", &file_).step, OutputFileOutcome::kReady);
  Write("more");
  EXPECT_EQ(Contents(), "old,more");
}

// A mode given by the caller takes the place of the question. A word or a single letter will do,
// as "append" and "o" show. Overwriting then drops the "old,a" left by the first half.
TEST_F(OutputFileTest, ModesWithoutAsking) {
  MakeExisting("old,");
  ASSERT_EQ(CheckOutputFile("C:\\OUT.TXT", 5, true, "append", &file_).step, OutputFileOutcome::kReady);
  Write("a");
  EXPECT_EQ(Contents(), "old,a");
  ASSERT_EQ(CheckOutputFile("C:\\OUT.TXT", 5, true, "o", &file_).step, OutputFileOutcome::kReady);
  Write("o");
  EXPECT_EQ(Contents(), "o");
  EXPECT_EQ(PrintedText(), "");
}

// With number 0 no file is opened: choosing to overwrite deletes the old one and leaves the
// pointer null, and the outcome is still kReady.
TEST_F(OutputFileTest, FileNumberZeroDeletesOnOverwrite) {
  MakeExisting("old");
  ASSERT_EQ(CheckOutputFile("C:\\OUT.TXT", 0, true, "O", &file_).step, OutputFileOutcome::kReady);
  EXPECT_EQ(file_, nullptr);
  EXPECT_FALSE(std::filesystem::exists(HostFile()));
}

TEST_F(OutputFileTest, OpenFailureIsReported) {
  // The directory NODIR doesn't exist, so the open must fail. The message names the path as the
  // caller gave it, not the host's path.
  const OutputFileOutcome outcome = CheckOutputFile("C:\\NODIR\\OUT.TXT", 5, true, "", &file_);
  EXPECT_EQ(outcome.step, OutputFileOutcome::kFailed);
  EXPECT_EQ(outcome.error.message(), "Cannot open output file C:\\NODIR\\OUT.TXT");
  EXPECT_EQ(file_, nullptr);
}

// Every way of declining an existing file: stop, with the messages printed and the file kept.
TEST_F(OutputFileTest, DecliningStopsAndKeepsTheFile) {
  const std::string asked_a = "Output file C:\\OUT.TXT already exists.\n"
                              "Overwrite, Append to, or Quit (O,A,Q)? ";
  const std::string asked = "Output file C:\\OUT.TXT already exists.\nOverwrite or Quit (O,Q)? ";
  struct Case {
    // Empty keys in the last two cases show that the answer comes from the mode, with no question
    // asked.
    std::string keys;
    bool allow_append;
    std::string mode;
    // Esc is echoed as Q, the same as a typed q. N stops as well, although the question doesn't
    // list it.
    std::string printed;
  } cases[] = {
      {"\x1b", true, "", asked_a + "Q\n"},
      {"q", true, "", asked_a + "Q\n"},
      {"n", false, "", asked + "N\n"},
      {"", true, "N", "Output file already exists.  Specify /OVERWRITE next time\n"},
      {"", true, "never", "Output file already exists.  Specify /OVERWRITE next time\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + "/" + c.mode);
    // A new console for each case empties the printed record, which is compared in full below.
    UseHeadlessConsole();
    MakeExisting("old");
    FeedKeys(c.keys);
    const OutputFileOutcome outcome =
        CheckOutputFile("C:\\OUT.TXT", 5, c.allow_append, c.mode, &file_);
    EXPECT_EQ(outcome.step, OutputFileOutcome::kStop);
    // Declining is the user's choice and not a failure, so the outcome is kStop with no error set.
    EXPECT_TRUE(outcome.error.ok());
    EXPECT_EQ(file_, nullptr);
    EXPECT_EQ(PrintedText(), c.printed);
    EXPECT_EQ(Contents(), "old");
  }
}

}  // namespace
}  // namespace lexi
