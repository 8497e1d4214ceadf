// A damaged database read in a child process: the child ends with the damaged-file message and
// exit code 1, by a Status or by the mapped-file fault handler, and never by a signal.
#include <sys/wait.h>

#include <fstream>
#include <random>

#include "common/fs/process.h"
#include "indexdb/schema.h"
#include "tests/indexdb/store_fixture.h"

namespace lexi {
namespace {

// How the child ended. After a signal `exited` stays false and `code` stays -1, and the signal's
// number is added to `output`.
struct ChildResult {
  bool exited = false;
  int code = -1;
  std::string output;
};

// Runs `body` in a child with stderr captured; `body` returns the exit code.
template <typename Body>
ChildResult RunChild(Body body) {
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    dup2(pipe_fds[1], STDERR_FILENO);
    // _exit skips the exit handlers and the flushing of stdio buffers that the child inherited
    // from the test program, which would otherwise run or print twice.
    _exit(body());
  }
  // The parent must give up its own write end, or the read loop would never see the end of the
  // pipe. Reading comes before waitpid because a child that filled the pipe would block while the
  // parent waited for it.
  close(pipe_fds[1]);
  ChildResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
  close(pipe_fds[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  result.exited = WIFEXITED(wstatus);
  if (WIFSIGNALED(wstatus)) result.output += "signal " + std::to_string(WTERMSIG(wstatus));
  if (result.exited) result.code = WEXITSTATUS(wstatus);
  return result;
}

// The message goes straight to the descriptor, so nothing is left in a buffer when _exit ends the
// child. The 1 returned becomes the child's exit code.
int Fail(const Status& status) {
  std::string text = status.message() + "\n";
  (void)!write(STDERR_FILENO, text.data(), text.size());
  return 1;
}

// Reads every row through insertion order and both indexes, as a searcher would.
int ScanHandle(TableStore& store, int h) {
  Status s;
  for (const char* index : {"", kByWord, kByDoc}) {
    if (!(s = store.SetIndex(h, index)).ok()) return Fail(s);
    if (!(s = store.MoveFirst(h)).ok()) return Fail(s);
    while (!store.AtEnd(h)) {
      WordRecRow row;
      if (!(s = ReadRow(store, h, &row)).ok()) return Fail(s);
      if (!(s = store.MoveNext(h)).ok()) return Fail(s);
    }
  }
  // The scans above step from row to row; these look keys up instead, going round the alphabet: i
  // = 27 seeks "B".
  for (int i = 0; i < 200; ++i) {
    if (!(s = store.SetIndex(h, kByWord)).ok()) return Fail(s);
    if (!(s = store.SeekGreaterOrEqual(h, {std::string(1, static_cast<char>('A' + i % 26))})).ok()) {
      return Fail(s);
    }
  }
  return 0;
}

// The store is opened inside the child, since an LMDB environment must not be carried across a
// fork.
int ScanEverything(const std::string& path) {
  TableStore store;
  int h = 0;
  Status s = store.OpenTable(path, kWordRec, WordRecLayout(), &h, OpenMode::kReadOnly);
  if (!s.ok()) return Fail(s);
  return ScanHandle(store, h);
}

class DamageTest : public StoreTest {
 protected:
  // Writes 40000 rows with words of 1 to 10 letters and 1000 document numbers, so about 40 rows
  // share each number in the ByDoc index. The seed is fixed, and the store is closed so that the
  // file is complete before it is copied, damaged or read by a child.
  void Build() {
    TableStore store;
    int h = 0;
    ASSERT_TRUE(store.OpenTable(path_, kWordRec, WordRecLayout(), &h).ok());
    std::mt19937 random(1);
    for (int i = 0; i < 40000; ++i) {
      WordRecRow row;
      std::string word;
      for (int j = 0; j < 1 + static_cast<int>(random() % 10); ++j) word += char('A' + random() % 26);
      row.Word.Set(word);
      row.DocNum = static_cast<int32_t>(random() % 1000);
      row.SplitItem = 1;
      ASSERT_TRUE(InsertRow(store, h, row).ok());
    }
    ASSERT_TRUE(store.CreateIndex(h, kByWord, false, WordRecByWordKey()).ok());
    ASSERT_TRUE(store.CreateIndex(h, kByDoc, false, WordRecByDocKey()).ok());
    ASSERT_TRUE(store.CloseAll().ok());
  }
};

// The baseline for the tests below: the same scan ends with 0 on a sound file, so a 1 there comes
// from the damage.
TEST_F(DamageTest, IntactFileScansCleanly) {
  Build();
  ChildResult r = RunChild([this] { return ScanEverything(path_); });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0) << r.output;
}

TEST_F(DamageTest, PagesOfRandomBytesEndTheReaderWithTheMessage) {
  Build();
  const std::size_t page = 4096;
  std::size_t pages = std::filesystem::file_size(path_) / page;
  std::string pristine = path_ + ".orig";
  std::filesystem::copy_file(path_, pristine);
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // Each seed starts again from the sound copy, so damage does not add up and a failing seed can
    // be repeated alone.
    std::filesystem::copy_file(pristine, path_, std::filesystem::copy_options::overwrite_existing);
    std::mt19937 random(seed);
    {
      // The stream lives in a block of its own so that it is flushed and closed before the child
      // opens the file.
      std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
      // Every page but the two meta pages may be hit; seeds differ in how many and which.
      for (std::size_t p = 2; p < pages; ++p) {
        // Seeds 1 to 10 hit about one page in three, the others about one in twenty. In a file of
        // 300 pages that is some 99 pages against 15, so the lighter damage lets the reader get
        // further before it meets a bad page.
        if (random() % (seed <= 10 ? 3 : 20) != 0) continue;
        std::string junk(page, '\0');
        for (char& c : junk) c = static_cast<char>(random());
        f.seekp(static_cast<std::streamoff>(p * page));
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
      }
    }
    ChildResult r = RunChild([this] { return ScanEverything(path_); });
    ASSERT_TRUE(r.exited) << "seed " << seed << " ended by a signal; output: " << r.output;
    EXPECT_EQ(r.code, 1) << "seed " << seed;
    EXPECT_NE(r.output.find("Database " + path_), std::string::npos) << r.output;
    // A hit catalogue can only show as missing tables; everything else as damage.
    bool told = r.output.find("damaged") != std::string::npos ||
                r.output.find(" : holds no table") != std::string::npos;
    EXPECT_TRUE(told) << "seed " << seed << ": " << r.output;
  }
}

// Runs while a fault is being handled, so it uses only write, which is allowed in a signal
// handler. The 8 counts the seven letters and the line end.
void SayCleaned() { (void)!write(STDERR_FILENO, "cleaned\n", 8); }

TEST_F(DamageTest, FileShrunkUnderAReaderEndsItThroughTheFaultHandler) {
  Build();
  ChildResult r = RunChild([this] {
    AddSignalCleanup(SayCleaned);
    TableStore store;
    int h = 0;
    Status s = store.OpenTable(path_, kWordRec, WordRecLayout(), &h, OpenMode::kReadOnly);
    if (!s.ok()) return Fail(s);
    // Cut after the open has succeeded, so that the open's own checks pass and the loss is met
    // during the scan. 8192 bytes keep just the two meta pages; touching a mapped page beyond the
    // new end raises SIGBUS, which the handler has to turn into the message and exit code 1.
    std::filesystem::resize_file(path_, 8192);
    return ScanHandle(store, h);
  });
  ASSERT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("Database " + path_ + " : file is damaged"), std::string::npos)
      << r.output;
  // Shows that cleanups registered with AddSignalCleanup still run on this way out.
  EXPECT_NE(r.output.find("cleaned"), std::string::npos) << r.output;  // terminal, temp files
}

}  // namespace
}  // namespace lexi
