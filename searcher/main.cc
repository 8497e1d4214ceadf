// lexiseek: finds the documents of a full-text word index that hold every word asked for, and
// lists the best of them by the density of their hits.
#include "common/console/console.h"
#include "common/fs/process.h"
#include "searcher/main_flow.h"

int main(int argc, char** argv) {
  lexi::InitProcess(argc, argv);
  lexi::InstallSignalHandlers();
  lexi::InitConsole();
  lexi::RunSearcher();
}
