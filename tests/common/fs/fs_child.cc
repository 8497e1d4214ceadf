// Helper program for the process and naming tests, run as a child process:
//   fs_child alias DIR        prints the DOS name of the one entry of host directory DIR
//   fs_child open DOSPATH     prints the contents of the file at DOSPATH
//   fs_child exitcode N       calls SetExitCode(N) and returns 0 from main
//   fs_child end N HOOKFILE   registers a hook that writes HOOKFILE, then EndProgram(N)
//   fs_child tail ...         prints CommandTail() between brackets
//   fs_child signal FILE      registers a signal cleanup that removes FILE, then waits for SIGTERM
//   fs_child args FILE ...    writes its whole argument vector to FILE, each argument ended by NUL
//   fs_child raise N          raises signal N
//   fs_child interrupt-parent sends SIGINT to the program that started it, then returns 0
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fs/dos_names.h"
#include "common/fs/line_reader.h"
#include "common/fs/process.h"

namespace {

std::string g_signal_file;

void RemoveSignalFile() { unlink(g_signal_file.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  lexi::InitProcess(argc, argv);
  if (argc < 2) return 2;
  std::string mode = argv[1];
  if (mode == "alias" && argc == 3) {
    std::vector<lexi::DosEntry> entries;
    if (lexi::ListHostDirectory(argv[2], &entries) != 0 || entries.size() != 1) return 3;
    std::printf("%s\n", entries[0].dos_name.c_str());
    return 0;
  }
  if (mode == "open" && argc == 3) {
    lexi::LineReader reader;
    if (reader.Open(argv[2]) != 0) return 3;
    std::string line;
    while (reader.ReadLine(&line)) std::printf("%s\n", line.c_str());
    return 0;
  }
  if (mode == "exitcode" && argc == 3) {
    lexi::SetExitCode(std::atoi(argv[2]));
    return 0;
  }
  if (mode == "end" && argc == 4) {
    std::string file = argv[3];
    lexi::AtProgramEnd([file] { std::fclose(std::fopen(file.c_str(), "w")); });
    lexi::AtProgramEnd([] { std::printf("last registered runs first\n"); });
    std::printf("ending\n");  // buffered: EndProgram must flush it
    lexi::EndProgram(std::atoi(argv[2]));
  }
  if (mode == "tail") {
    std::printf("[%s]\n[%s]\n", lexi::CommandTail().c_str(), lexi::UpperCommandLine().c_str());
    return 0;
  }
  if (mode == "args" && argc >= 3) {
    std::ofstream out(argv[2], std::ios::binary);
    for (int i = 0; i < argc; ++i) out << argv[i] << '\0';
    return 0;
  }
  if (mode == "raise" && argc == 3) {
    raise(std::atoi(argv[2]));
    return 0;
  }
  if (mode == "interrupt-parent") {
    kill(getppid(), SIGINT);
    return 0;
  }
  if (mode == "signal" && argc == 3) {
    g_signal_file = argv[2];
    lexi::AddSignalCleanup(RemoveSignalFile);
    lexi::InstallSignalHandlers();
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0; i < 600; ++i) pause();
    return 0;
  }
  return 2;
}
