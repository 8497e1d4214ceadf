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
#include "common/fs/process.h"

namespace lexi {
namespace {

TEST(GetColorTest, ReturnsCurrentColourAndLeavesScreenAlone) {
  UseHeadlessConsole();
  PrintAt("Q", 1, 1, 0x4F);
  Locate(9, 33);
  SetColor(14, 1);
  int fore = -1, back = -1;
  GETCOLOR(&fore, &back);
  EXPECT_EQ(fore, 14);
  EXPECT_EQ(back, 1);
  EXPECT_EQ(ScreenChar(1, 1), 'Q');
  EXPECT_EQ(ScreenAttr(1, 1), 0x4F);
  EXPECT_EQ(CursorRow(), 9);
  EXPECT_EQ(CursorCol(), 33);
  SetColor(31, 4);
  GETCOLOR(&fore, &back);
  EXPECT_EQ(fore, 31);
  EXPECT_EQ(back, 4);
  // A background of 8-15 reads back as blinking, as the attribute byte holds it.
  SetColor(7, 9);
  GETCOLOR(&fore, &back);
  EXPECT_EQ(fore, 23);
  EXPECT_EQ(back, 1);
  EXPECT_EQ(CurrentFore(), 23);
  EXPECT_EQ(PrintedText(), "");
}

// Watches the screen while PauseForKey waits: the sink is called on every drawing, so the
// prompt row can be read while it is shown.
class PauseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessConsole();
    SetHeadlessTerminalSink([this](std::string_view) {
      const std::string row = ScreenText(prompt_row_);
      if (row.find("press any key") != std::string::npos || row.find("next") != std::string::npos) {
        shown_ = row;
        shown_attr_ = ScreenAttr(prompt_row_, 1);
        // The key comes while the prompt is shown, as a user's would.
        if (answer_ != 0) FeedKey(answer_);
        answer_ = 0;
      }
    });
  }
  int prompt_row_ = 1;
  std::string shown_;
  int shown_attr_ = -1;
  int answer_ = 'x';
};

TEST_F(PauseTest, LightGreyBackgroundGivesWhiteOnBlack) {
  SetColor(0, 7);
  PauseForKey("-- more --", false);
  EXPECT_EQ(shown_, "-- more -- -- press any key, Esc to abort");
  EXPECT_EQ(shown_attr_, 0x0F);
  EXPECT_EQ(ScreenText(1), "");  // the prompt line is erased
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_EQ(CurrentFore(), 0);
  EXPECT_EQ(CurrentBack(), 7);
}

TEST_F(PauseTest, BlueBackgroundGivesWhiteOnBlue) {
  prompt_row_ = 24;
  Locate(24, 1);
  SetColor(7, 1);
  answer_ = 13;
  PauseForKey("-- more --", false);
  EXPECT_EQ(shown_attr_, 0x1F);
  EXPECT_EQ(CurrentFore(), 7);
  EXPECT_EQ(CurrentBack(), 1);
}

TEST_F(PauseTest, PromptStartingWithCodeZeroGetsNoSuffix) {
  PauseForKey(std::string_view("\0next", 5), false);
  EXPECT_EQ(shown_, std::string("\0next", 5));  // code 0 shows as a blank cell
}

TEST_F(PauseTest, KeysTypedBeforeAreDiscardedAndClearAfterClears) {
  Print("old text");
  FeedKeys("\x1b");
  // The Esc typed before the pause is discarded, so it does not end the program.
  PauseForKey("-- more --", true);
  EXPECT_EQ(ScreenText(1), "");
  EXPECT_EQ(ReadKeyNow().ch, 0);
}

TEST_F(PauseTest, MousePressCountsAsAKey) {
  MouseButtonCount() = 2;
  SetHeadlessMouse(true);
  ASSERT_EQ(MouseReset(), 2);
  answer_ = 0;
  FeedMouse(0, true, 3, 3);
  PauseForKey("-- more --", false);
  EXPECT_NE(shown_.find("-- more --"), std::string::npos);
  EXPECT_EQ(MousePresses().left, 0);
}

TEST(PauseWhenAskedTest, KeysTypedWhenAskedAnswerOnePauseEach) {
  UseHeadlessConsole();
  FeedKey('a');  // typed ahead: discarded by the first pause
  FeedKeysWhenAsked("xy");
  PauseForKey("-- one --", false);
  PauseForKey("-- two --", false);
  EXPECT_EQ(ReadKeyNow().ch, 0);
  EXPECT_EQ(PrintedText(), "-- one -- -- press any key, Esc to abort"
                           "-- two -- -- press any key, Esc to abort");
  ClearPrintedText();
  EXPECT_EQ(PrintedText(), "");
}

TEST(PauseRedirectedTest, PrintsNothingAndDoesNotWait) {
  UseHeadlessConsole(true);
  FeedKey('k');
  PauseForKey("-- more --", true);
  EXPECT_EQ(PrintedText(), "");
  EXPECT_EQ(ScreenText(1), "");
  EXPECT_EQ(ReadKeyNow().ch, 0);  // the waiting key was discarded
}

void DumpPrintedAtEnd() {
  AtProgramEnd([] { std::fprintf(stderr, "[%s]", PrintedText().c_str()); });
}

TEST(PauseEscTest, EscPrintsAbortAndEndsWithZero) {
  EXPECT_EXIT(
      {
        UseHeadlessConsole();
        DumpPrintedAtEnd();
        static bool fed = false;
        SetHeadlessTerminalSink([](std::string_view) {
          if (!fed && ScreenText(1).find("press any key") != std::string::npos) {
            fed = true;
            FeedKey(27);
          }
        });
        PauseForKey("-- more --", true);
      },
      ::testing::ExitedWithCode(0), "more -- -- press any key, Esc to abort.*Escape pressed\\.  Aborting\\.\\.\\.");
}

// A private C: drive in a temporary directory.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lexi_console_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ::setenv("LEXIDRIVES", ("C=" + dir_).c_str(), 1);
    ResetDrivesFromEnvironment();
    UseHeadlessConsole();
  }
  void TearDown() override {
    if (file_ != nullptr) std::fclose(file_);
    std::filesystem::remove_all(dir_);
  }
  std::string HostFile() const { return dir_ + "/OUT.TXT"; }
  void MakeExisting(const std::string& text) { std::ofstream(HostFile()) << text; }
  std::string Contents() const {
    std::ifstream in(HostFile());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void Write(const char* text) {
    ASSERT_NE(file_, nullptr);
    std::fputs(text, file_);
    std::fclose(file_);
    file_ = nullptr;
  }
  std::string dir_;
  std::FILE* file_ = nullptr;
};

TEST_F(OutputFileTest, MissingFileOpensWithoutAsking) {
  ASSERT_TRUE(CheckOutputFile("C:\\OUT.TXT", 5, true, "", &file_).ok());
  EXPECT_EQ(PrintedText(), "");
  Write("new");
  EXPECT_EQ(Contents(), "new");
}

TEST_F(OutputFileTest, MissingFileInModeNIsOpened) {
  ASSERT_TRUE(CheckOutputFile("C:\\OUT.TXT", 5, true, "N", &file_).ok());
  Write("n");
  EXPECT_EQ(Contents(), "n");
}

TEST_F(OutputFileTest, UnknownLetterAsksAgainThenOverwrite) {
  MakeExisting("old");
  FeedKeys("xo");
  ASSERT_TRUE(CheckOutputFile("C:\\OUT.TXT", 5, true, "", &file_).ok());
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

TEST_F(OutputFileTest, AppendRefusedWhenNotOffered) {
  MakeExisting("old");
  FeedKeys("ao");
  ASSERT_TRUE(CheckOutputFile("C:\\OUT.TXT", 5, false, "", &file_).ok());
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
  MakeExisting("old,");
  FeedKeys("A");
  ASSERT_TRUE(CheckOutputFile("C:\\OUT.TXT", 5, true, "", &file_).ok());
  Write("more");
  EXPECT_EQ(Contents(), "old,more");
}

TEST_F(OutputFileTest, ModesWithoutAsking) {
  MakeExisting("old,");
  ASSERT_TRUE(CheckOutputFile("C:\\OUT.TXT", 5, true, "append", &file_).ok());
  Write("a");
  EXPECT_EQ(Contents(), "old,a");
  ASSERT_TRUE(CheckOutputFile("C:\\OUT.TXT", 5, true, "o", &file_).ok());
  Write("o");
  EXPECT_EQ(Contents(), "o");
  EXPECT_EQ(PrintedText(), "");
}

TEST_F(OutputFileTest, FileNumberZeroDeletesOnOverwrite) {
  MakeExisting("old");
  ASSERT_TRUE(CheckOutputFile("C:\\OUT.TXT", 0, true, "O", &file_).ok());
  EXPECT_EQ(file_, nullptr);
  EXPECT_FALSE(std::filesystem::exists(HostFile()));
}

TEST_F(OutputFileTest, OpenFailureIsReported) {
  const Status status = CheckOutputFile("C:\\NODIR\\OUT.TXT", 5, true, "", &file_);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("C:\\NODIR\\OUT.TXT"), std::string::npos);
  EXPECT_EQ(file_, nullptr);
}

TEST_F(OutputFileTest, EscQuitsAndKeepsTheFile) {
  MakeExisting("old");
  EXPECT_EXIT(
      {
        DumpPrintedAtEnd();
        FeedKey(27);
        (void)CheckOutputFile("C:\\OUT.TXT", 5, true, "", &file_);
      },
      ::testing::ExitedWithCode(0), "already exists\\.\nOverwrite, Append to, or Quit \\(O,A,Q\\)\\? Q\n");
  EXPECT_EQ(Contents(), "old");
}

TEST_F(OutputFileTest, NAnswerQuits) {
  MakeExisting("old");
  EXPECT_EXIT(
      {
        FeedKeys("n");
        (void)CheckOutputFile("C:\\OUT.TXT", 5, false, "", &file_);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Contents(), "old");
}

TEST_F(OutputFileTest, ModeNWithExistingFileEndsWithMessage) {
  MakeExisting("old");
  EXPECT_EXIT(
      {
        DumpPrintedAtEnd();
        (void)CheckOutputFile("C:\\OUT.TXT", 5, true, "N", &file_);
      },
      ::testing::ExitedWithCode(0), "Output file already exists\\.  Specify /OVERWRITE next time");
  EXPECT_EQ(Contents(), "old");
}

}  // namespace
}  // namespace lexi
