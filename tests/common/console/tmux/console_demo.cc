// A small program on the real console, for the terminal tests run under tmux.
//   console_demo keys   draws colours and boxes, prints each key read until Esc, then waits for
//                       a mouse click, then pauses with PauseForKey, then prints "done".
//   console_demo wait   draws the same screen and waits for one key (for signal tests).
//   console_demo plain  prints lines and writes cells, waits for a key and reads a line, for a
//                       run without a terminal.
//   console_demo menu [n [explode]]
//                       draws the same screen, then a box menu of n lines (30 unless given) and
//                       prints the number chosen.
//   console_demo jobs   runs "console_demo wait" as a job of its own, the way a shell with job
//                       control does: when the job stops (Ctrl+Z), reports whether the terminal
//                       was given back in its starting mode, waits for Enter, continues the job.
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <string>
#include <string_view>
#include <vector>

#include "common/console/boxmenu.h"
#include "common/console/console.h"
#include "common/console/console_helpers.h"
#include "common/fs/process.h"

namespace {

using namespace lexi;

void DrawScreen() {
  ClearScreen();
  SetColor(14, 1);
  PrintLine("Console demo");
  SetColor(7, 0);
  PrintLine("pid " + std::to_string(::getpid()));
  const std::string bar(20, '\xCD');
  PrintAt("\xC9" + bar + "\xBB", 3, 40, 0x1F);
  PrintAt("\xBA colours \x03 boxes \x18  \xBA", 4, 40, 0x1F);
  PrintAt("\xC8" + bar + "\xBC", 5, 40, 0x1F);
  PrintAt("blink", 6, 40, MakeAttr(28, 4));
  PrintAt("\xB0\xB1\xB2\xDB", 6, 50, MakeAttr(10, 0));
}

void Keys() {
  PrintLine("Press keys, Esc ends");
  for (;;) {
    const KeyOrClick k = WaitKeyOrClick(false);
    PrintLine("key " + std::to_string(k.ch) + " " + std::to_string(k.scan));
    if (k.ch == 27) break;
  }
  MouseButtonCount() = MouseReset();
  PrintLine("mouse " + std::to_string(MouseButtonCount()));
  PrintLine("Click");
  const KeyOrClick click = WaitKeyOrClick(MouseButtonCount() != 0);
  const CellPos pos = MousePos();
  PrintLine("click left=" + std::to_string(click.left) + " right=" + std::to_string(click.right) +
            " at row=" + std::to_string(pos.row) + " col=" + std::to_string(pos.col));
  SetColor(7, 1);
  if (PauseForKey("-- more --", false) == PauseOutcome::kEscape) EndProgram(0);
  SetColor(7, 0);
}

void Plain() {
  ClearScreen();
  SetColor(14, 1);
  PrintLine("plain \xC9\xCD\xBB caf\x82");
  PrintAt("cells only", 10, 10, 0x1F);
  Locate(5, 5);
  Print("at five");
  PrintLine();
  ShowCursor(false);
  PrintLine(StdoutRedirected() ? "redirected" : "terminal");
  const KeyOrClick k = WaitKeyOrClick(false);
  PrintLine(std::string("keyboard ") + (KeyboardPresent() ? "yes" : "no") + " key " +
            std::to_string(k.ch));
  Print("Answer? ");
  const std::string answer = LineInput();
  PrintLine("answer [" + answer + "]");
}

void Menu(int lines, int explode) {
  MouseButtonCount() = MouseReset();
  std::vector<std::string> items{""};
  for (int i = 1; i <= lines; ++i) items.push_back("Line " + std::to_string(i) + " of the menu");
  const int choice = BOXMENU(MouseButtonCount(), items, 8, 20, 17, 3, MakeAttr(9, 7),
                             MakeAttr(7, 1), MakeAttr(15, 4), 1, "Select file or Esc", explode, -3);
  Locate(20, 1);
  PrintLine("choice " + std::to_string(choice));
}

bool SameModes(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
      a.c_lflag != b.c_lflag) {
    return false;
  }
  for (int i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i]) return false;
  }
  return true;
}

int RunJob(const char* self) {
  termios before{};
  ::tcgetattr(0, &before);
  ::signal(SIGTTOU, SIG_IGN);  // to hand the terminal back and forth from the background
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::tcsetpgrp(0, ::getpid());
    ::execl(self, self, "wait", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  ::tcsetpgrp(0, pid);
  int status = 0;
  ::waitpid(pid, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    ::tcsetpgrp(0, ::getpgrp());
    termios now{};
    ::tcgetattr(0, &now);
    std::printf("\r\nstopped restored=%s\r\n", SameModes(before, now) ? "yes" : "no");
    std::fflush(stdout);
    char line[64];
    (void)!::read(0, line, sizeof line);
    ::tcsetpgrp(0, pid);
    ::kill(pid, SIGCONT);
    ::waitpid(pid, &status, 0);
  }
  ::tcsetpgrp(0, ::getpgrp());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "jobs") return RunJob(argv[0]);
  InitProcess(argc, argv);
  InitConsole();
  const std::string_view mode = argc > 1 ? argv[1] : "keys";
  if (mode == "plain") {
    Plain();
    EndProgram(0);
  }
  DrawScreen();
  if (mode == "menu") {
    Menu(argc > 2 ? std::atoi(argv[2]) : 30, argc > 3 ? std::atoi(argv[3]) : 0);
  } else if (mode == "wait") {
    PrintLine("waiting");
    WaitKeyOrClick(false);
  } else {
    Keys();
  }
  PrintLine("done");
  EndProgram(0);
}
