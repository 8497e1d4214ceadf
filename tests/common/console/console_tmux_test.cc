// The console on a real terminal: console_demo runs in a tmux pane of 80 x 25 on a private tmux
// server; keys and mouse reports are sent into the pane, the screen is read back with
// capture-pane, and the pane's terminal modes (stty -g) are compared before and after every way
// the program ends. Skipped when tmux is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/shell_support.h"

namespace {

using lexi::testing::HaveTmux;
using lexi::testing::Quote;
using lexi::testing::Shell;

class TmuxPane {
 public:
  // Starts a pane that waits for Enter, then runs `demo_args`, then shows the exit code and
  // stays open, so that its terminal can still be looked at.
  explicit TmuxPane(const std::string& demo_args) {
    socket_ = "lexi_console_" + std::to_string(::getpid()) + "_" + std::to_string(++count_);
    const std::string inner = "read x; " + std::string(CONSOLE_DEMO) + " " + demo_args +
                              "; echo EXIT=$?; exec cat";
    Tmux("new-session -d -x 80 -y 25 -s t " + Quote("sh -c " + Quote(inner)));
    tty_ = Trim(Tmux("display -p -t t '#{pane_tty}'"));
  }
  ~TmuxPane() { Tmux("kill-server"); }

  std::string Tmux(const std::string& args) {
    return Shell("TERM=xterm-256color tmux -L " + socket_ + " -f /dev/null " + args + " 2>&1");
  }
  void Keys(const std::string& keys) { Tmux("send-keys -t t " + keys); }
  void Literal(const std::string& bytes) { Tmux("send-keys -t t -l " + Quote(bytes)); }
  std::string Screen() { return Tmux("capture-pane -p -t t"); }
  std::string ColourScreen() { return Tmux("capture-pane -e -p -t t"); }
  std::string Modes() { return Trim(Shell("stty -g -F " + tty_ + " 2>&1")); }

  // Polls the screen until `text` shows (at most about 10 s; a hung program fails the test).
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 400; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      ::usleep(25000);
    }
    ADD_FAILURE() << "never showed: " << text << "\n" << Screen();
    return false;
  }
  bool WaitGone(const std::string& text) {
    for (int i = 0; i < 400; ++i) {
      if (Screen().find(text) == std::string::npos) return true;
      ::usleep(25000);
    }
    ADD_FAILURE() << "never went: " << text << "\n" << Screen();
    return false;
  }
  pid_t DemoPid() {
    const std::string screen = Screen();
    const size_t at = screen.find("pid ");
    return at == std::string::npos ? 0 : static_cast<pid_t>(std::atoi(screen.c_str() + at + 4));
  }

 private:
  static std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
  }
  static inline int count_ = 0;
  std::string socket_;
  std::string tty_;
};

class ConsoleTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(ConsoleTmuxTest, DrawsReadsKeysAndClickAndRestoresTerminal) {
  TmuxPane pane("keys");
  const std::string before = pane.Modes();
  ASSERT_FALSE(before.empty());
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("Press keys, Esc ends"));
  EXPECT_NE(pane.Modes(), before);  // raw mode while the program runs

  const std::string colours = pane.ColourScreen();
  EXPECT_NE(colours.find("Console demo"), std::string::npos);
  EXPECT_NE(colours.find("44m"), std::string::npos) << colours;  // blue background
  const std::string screen = pane.Screen();
  EXPECT_NE(screen.find("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90"), std::string::npos);  // box top
  EXPECT_NE(screen.find("\xE2\x95\x91 colours \xE2\x99\xA5 boxes \xE2\x86\x91  \xE2\x95\x91"),
            std::string::npos)
      << screen;

  pane.Keys("Up");
  ASSERT_TRUE(pane.WaitFor("key 0 72"));
  pane.Keys("End");
  ASSERT_TRUE(pane.WaitFor("key 0 79"));
  pane.Keys("C-NPage");
  ASSERT_TRUE(pane.WaitFor("key 0 118"));
  pane.Keys("C-PPage");
  ASSERT_TRUE(pane.WaitFor("key 0 132"));
  pane.Literal("\xC3\xA9");  // UTF-8 e acute arrives as code page 437 130
  ASSERT_TRUE(pane.WaitFor("key 130 0"));
  pane.Keys("Escape");
  ASSERT_TRUE(pane.WaitFor("key 27 0"));
  ASSERT_TRUE(pane.WaitFor("mouse 2"));
  ASSERT_TRUE(pane.WaitFor("Click"));
  pane.Literal("\x1b[<0;10;5M");
  pane.Literal("\x1b[<0;10;5m");
  ASSERT_TRUE(pane.WaitFor("click left=1 right=0 at row=5 col=10"));

  ASSERT_TRUE(pane.WaitFor("-- more -- -- press any key, Esc to abort"));
  const std::string prompt = pane.ColourScreen();
  // White on blue: the background the program set before the pause.
  EXPECT_NE(prompt.find("97m\x1b[44m-- more --"), std::string::npos) << prompt;
  pane.Keys("x");
  ASSERT_TRUE(pane.WaitFor("EXIT=0"));
  EXPECT_EQ(pane.Screen().find("press any key"), std::string::npos);
  EXPECT_EQ(pane.Modes(), before);
}

struct SignalCase {
  int sig;
  const char* exit_text;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << "signal " << c.sig; }

class ConsoleSignalTest : public ConsoleTmuxTest,
                          public ::testing::WithParamInterface<SignalCase> {};

TEST_P(ConsoleSignalTest, TerminalRestoredWhenKilled) {
  TmuxPane pane("wait");
  const std::string before = pane.Modes();
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("waiting"));
  EXPECT_NE(pane.Modes(), before);
  const pid_t pid = pane.DemoPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, GetParam().sig), 0);
  ASSERT_TRUE(pane.WaitFor(GetParam().exit_text));
  EXPECT_EQ(pane.Modes(), before);
}

INSTANTIATE_TEST_SUITE_P(Signals, ConsoleSignalTest,
                         ::testing::Values(SignalCase{SIGINT, "EXIT=130"},
                                           SignalCase{SIGTERM, "EXIT=143"},
                                           SignalCase{SIGHUP, "EXIT=129"}),
                         [](const auto& info) { return std::to_string(info.param.sig); });

TEST_F(ConsoleTmuxTest, CtrlZRestoresAndContinueRedraws) {
  TmuxPane pane("jobs");
  const std::string before = pane.Modes();
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("waiting"));
  const std::string raw = pane.Modes();
  EXPECT_NE(raw, before);
  pane.Keys("C-z");
  ASSERT_TRUE(pane.WaitFor("stopped restored=yes"));
  EXPECT_EQ(pane.Modes(), before);
  // Continued: raw mode again, and the whole screen drawn again over the stop message.
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitGone("stopped restored"));
  EXPECT_NE(pane.Screen().find("Console demo"), std::string::npos);
  EXPECT_EQ(pane.Modes(), raw);
  pane.Keys("q");
  ASSERT_TRUE(pane.WaitFor("EXIT=0"));
  EXPECT_EQ(pane.Modes(), before);
}

// Stdout to a file, the keyboard still a terminal: the screen is drawn on the terminal all the
// same, and the file gets the plain lines.
TEST_F(ConsoleTmuxTest, RedirectedStdoutStillDrawsOnTerminal) {
  const std::string out = std::string(LEXI_BINARY_DIR) + "/console_redirected_" +
                          std::to_string(::getpid()) + ".txt";
  {
    TmuxPane pane("wait >" + out);
    const std::string before = pane.Modes();
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("waiting"));
    EXPECT_NE(pane.Screen().find("\xE2\x95\x94\xE2\x95\x90"), std::string::npos);
    pane.Keys("q");
    ASSERT_TRUE(pane.WaitFor("EXIT=0"));
    EXPECT_EQ(pane.Modes(), before);
  }
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  std::remove(out.c_str());
  const std::string text = ss.str();
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.rfind("Console demo\npid ", 0), 0u) << text;
  EXPECT_NE(text.find("\nwaiting\ndone\n"), std::string::npos) << text;
}

// Without a terminal: stdout to a file and stdin from a pipe.
TEST(ConsolePlainTest, RedirectedOutputIsPlainUtf8Lines) {
  const std::string out = std::string(LEXI_BINARY_DIR) + "/console_plain_" +
                          std::to_string(::getpid()) + ".txt";
  int status = 0;
  Shell("printf 'a,b\\ncaf\\303\\251\\n' | " + std::string(CONSOLE_DEMO) + " plain >" + out +
            " 2>&1",
        &status);
  EXPECT_EQ(status, 0);
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  std::remove(out.c_str());
  // No escape sequence at all; a wait for a key ends at once as Esc; the line input reads
  // stdin, refusing the line with a comma.
  EXPECT_EQ(ss.str(),
            "plain \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 caf\xC3\xA9\nat five\nredirected\n"
            "keyboard no key 27\nAnswer? a,b\nRedo from start\ncaf\xC3\xA9\n"
            "answer [caf\xC3\xA9]\n");
}

// No keyboard at all: a menu backs out at once instead of waiting for ever.
TEST(ConsolePlainTest, MenuWithoutKeyboardBacksOut) {
  int status = 0;
  const std::string out =
      Shell("timeout 20 " + std::string(CONSOLE_DEMO) + " menu </dev/null 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("\nchoice 0\ndone\n"), std::string::npos) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

}  // namespace
