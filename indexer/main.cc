// leximill: builds or brings up to date a full-text word index over the documents a control file
// lists.
#include "common/console/console.h"
#include "common/fs/process.h"
#include "indexer/main_flow.h"

int main(int argc, char** argv) {
  lexi::InitProcess(argc, argv);
  lexi::InstallSignalHandlers();
  lexi::InitConsole();
  lexi::RunIndexer();
}
