// The structural check. Each table is read once in insertion order and once per index; what an
// index yields is compared with the table's rows by count and by the sum of the rows' checksums
// (a sum does not depend on the order), and its order is checked pair by pair.
#include "indexer/database_check.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "indexdb/schema.h"
#include "indexdb/table_store.h"
#include "indexer/checksum.h"

namespace lexi {
namespace {

// What one scan of a table saw.
struct Scan {
  // The count and the sum are compared together: an index that yields one row twice and misses
  // another has the right count, but its sum then differs.
  int64_t rows = 0;
  // Unsigned, so the sum wraps at 64 bits without harm, and the same rows give the same sum in
  // whatever order they come.
  uint64_t sum = 0;
};

// Reads every row of `handle` in the order of `index` (insertion order when empty), handing
// each image to `visit`, which returns false to stop with an order error.
template <typename Visit>
Status ScanRows(TableStore& store, int handle, const char* index, std::size_t size, Scan* scan,
                Visit visit) {
  LEXI_RETURN_IF_ERROR(store.SetIndex(handle, index));
  LEXI_RETURN_IF_ERROR(store.MoveFirst(handle));
  // One buffer serves the whole scan: each ReadRow overwrites the image that the visit before was
  // given.
  std::string image(size, '\0');
  while (!store.AtEnd(handle)) {
    LEXI_RETURN_IF_ERROR(store.ReadRow(handle, image.data()));
    ++scan->rows;
    scan->sum += Checksum64(image.data(), image.size());
    LEXI_RETURN_IF_ERROR(visit(image));
    LEXI_RETURN_IF_ERROR(store.MoveNext(handle));
  }
  return Status::Ok();
}

// One check of one database. CheckFileInfo gathers the items and the highest DocNum that
// CheckWordRec then tests the word rows against, so a Checker is good for a single Run.
class Checker {
 public:
  Checker(const std::string& path, CheckLevel level) : path_(path), level_(level) {}

  Status Run(DatabaseFacts* facts) {
    int info = -1;
    int words = -1;
    LEXI_RETURN_IF_ERROR(
        store_.OpenTable(path_, kFileInfo, FileInfoLayout(), &info, OpenMode::kReadOnly));
    LEXI_RETURN_IF_ERROR(
        store_.OpenTable(path_, kWordRec, WordRecLayout(), &words, OpenMode::kReadOnly));
    // FileInfo goes first: with items_ still empty, every ordinary word row would seem to belong
    // to no document.
    LEXI_RETURN_IF_ERROR(CheckFileInfo(info));
    LEXI_RETURN_IF_ERROR(CheckWordRec(words));
    // Filled in only after both tables passed, so a failed check leaves the caller's facts as they
    // were.
    if (facts != nullptr) *facts = facts_;
    return store_.CloseAll();
  }

 private:
  Status Fail(const std::string& what) const {
    return Status::Error("Database " + path_ + " : " + what);
  }

  Status Matches(const Scan& table, const Scan& index, const char* table_name,
                 const char* index_name) const {
    if (table.rows == index.rows && table.sum == index.sum) return Status::Ok();
    return Fail(std::string("index ") + table_name + "." + index_name +
                " does not hold the rows of its table (" + std::to_string(index.rows) + " of " +
                std::to_string(table.rows) + ")");
  }

  Status CheckFileInfo(int info) {
    // The scan in insertion order uses no index and is the measure for both index scans below.
    Scan rows;
    LEXI_RETURN_IF_ERROR(ScanRows(store_, info, "", kFileInfoImageSize, &rows,
                                  [](const std::string&) { return Status::Ok(); }));
    facts_.files = rows.rows;
    Scan by_doc;
    FileInfoRow prev, row;
    bool first = true;
    LEXI_RETURN_IF_ERROR(ScanRows(store_, info, kByDoc, kFileInfoImageSize, &by_doc,
                                  [&](const std::string& image) {
      DecodeRow(image.data(), &row);
      // Only a smaller pair is an error, equal ones pass: after (5, 1) the pair (5, 2) is in order
      // and (4, 9) is not. `first` guards the first row, when prev holds nothing yet.
      if (!first && std::make_pair(row.DocNum, row.SplitItem) <
                        std::make_pair(prev.DocNum, prev.SplitItem)) {
        return Fail("index FileInfo.ByDoc is out of order");
      }
      first = false;
      prev = row;
      // The invariants are tested in this scan alone, so each row is noted once; Matches then
      // confirms that these were the table's rows.
      return Finished(row);
    }));
    LEXI_RETURN_IF_ERROR(Matches(rows, by_doc, kFileInfo, kByDoc));
    Scan by_name;
    // prev still holds the last row by document, which says nothing about the first row by name.
    first = true;
    LEXI_RETURN_IF_ERROR(ScanRows(store_, info, kByName, kFileInfoImageSize, &by_name,
                                  [&](const std::string& image) {
      DecodeRow(image.data(), &row);
      if (!first && NameKey(row) < NameKey(prev)) {
        return Fail("index FileInfo.ByName is out of order");
      }
      first = false;
      prev = row;
      return Status::Ok();
    }));
    return Matches(rows, by_name, kFileInfo, kByName);
  }

  // The invariants of one FileInfo row of a finished database; notes its item.
  Status Finished(const FileInfoRow& row) {
    // At kStructure nothing is noted: items_ stays empty, highest_doc_ 0 and the generation -1.
    if (level_ != CheckLevel::kFinished) return Status::Ok();
    if (row.DocNum < 1) return Fail("a FileInfo row with DocNum below 1");
    // The first row sets the generation and the later ones must repeat it: Processed values 7, 7,
    // 8 fail at the third row.
    if (facts_.generation >= 0 && row.Processed != facts_.generation) {
      return Fail("FileInfo rows of more than one generation");
    }
    facts_.generation = row.Processed;
    if (row.DocNum > highest_doc_) highest_doc_ = row.DocNum;
    items_.insert(ItemKey(row.DocNum, row.SplitItem));
    return Status::Ok();
  }

  Status CheckWordRec(int words) {
    Scan rows;
    LEXI_RETURN_IF_ERROR(ScanRows(store_, words, "", kWordRecImageSize, &rows,
                                  [](const std::string&) { return Status::Ok(); }));
    facts_.words = rows.rows;
    Scan by_word;
    WordRecRow prev, row;
    bool first = true;
    int sentinels = 0;
    LEXI_RETURN_IF_ERROR(ScanRows(store_, words, kByWord, kWordRecImageSize, &by_word,
                                  [&](const std::string& image) {
      DecodeRow(image.data(), &row);
      // Worked out before prev is overwritten below; the test that uses it comes only after the
      // sentinel has been sorted out.
      const bool same = !first && WordKey(row) == WordKey(prev);
      if (!first && WordKey(row) < WordKey(prev)) {
        return Fail("index WordRec.ByWord is out of order");
      }
      first = false;
      prev = row;
      if (level_ != CheckLevel::kFinished) return Status::Ok();
      // The sentinel is exempt from the two tests below. It is counted, and its DocNum kept, for
      // the tests after the scan.
      if (row.Word.Raw() == kSentinelWord) {
        ++sentinels;
        facts_.highest = row.DocNum;
        return Status::Ok();
      }
      // Equal keys lie next to each other in key order, so comparing with the row before finds
      // every pair. At kStructure they are let through.
      if (same) return Fail("two word rows with one key (" + row.Word.Get() + ")");
      if (items_.count(ItemKey(row.DocNum, row.SplitItem)) == 0) {
        return Fail("word row " + row.Word.Get() + " of no document");
      }
      return Status::Ok();
    }));
    LEXI_RETURN_IF_ERROR(Matches(rows, by_word, kWordRec, kByWord));
    if (level_ == CheckLevel::kFinished) {
      // None is as wrong as two.
      if (sentinels != 1) return Fail("sentinel rows: " + std::to_string(sentinels));
      // The sentinel may lie above the documents: with 40 as the highest DocNum, 40 and 45 pass
      // and 39 fails.
      if (facts_.highest < highest_doc_) return Fail("sentinel below the highest DocNum");
    }
    // Only order and completeness are left to test here, as the scan by word has already applied
    // the invariants to the rows.
    Scan by_doc;
    first = true;
    LEXI_RETURN_IF_ERROR(ScanRows(store_, words, kByDoc, kWordRecImageSize, &by_doc,
                                  [&](const std::string& image) {
      DecodeRow(image.data(), &row);
      if (!first && std::make_pair(row.DocNum, row.SplitItem) <
                        std::make_pair(prev.DocNum, prev.SplitItem)) {
        return Fail("index WordRec.ByDoc is out of order");
      }
      first = false;
      prev = row;
      return Status::Ok();
    }));
    return Matches(rows, by_doc, kWordRec, kByDoc);
  }

  // The tuple holds views, not copies, so it serves only for a comparison while the row stands
  // unchanged.
  static std::tuple<std::string_view, std::string_view, std::string_view> NameKey(
      const FileInfoRow& r) {
    return {r.FileName.Raw(), r.DirName.Raw(), r.DirArea.Raw()};
  }
  // Text compares as unsigned bytes, as the indexes order it.
  static std::tuple<std::basic_string_view<unsigned char>, int32_t, int16_t> WordKey(
      const WordRecRow& r) {
    const std::string_view word = r.Word.Raw();
    return {std::basic_string_view<unsigned char>(
                reinterpret_cast<const unsigned char*>(word.data()), word.size()),
            r.DocNum, r.SplitItem};
  }
  // The document takes the bits above the low 16 and the item those 16: document 3, item 2 gives 3
  // * 65536 + 2 = 196610. The unsigned casts keep a negative item from spreading its sign over the
  // document's bits.
  static uint64_t ItemKey(int32_t doc, int16_t item) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(doc)) << 16) |
           static_cast<uint16_t>(item);
  }

  const std::string path_;
  const CheckLevel level_;
  TableStore store_;
  DatabaseFacts facts_;
  int32_t highest_doc_ = 0;
  std::unordered_set<uint64_t> items_;
};

}  // namespace

Status CheckDatabase(const std::string& host_path, CheckLevel level, DatabaseFacts* facts) {
  Checker checker(host_path, level);
  return checker.Run(facts);
}

Status CheckDatabaseApart(const std::string& host_path, CheckLevel level) {
  int fds[2];
  // Without a pipe, or without a child further down, the check still runs, but in this process.
  if (pipe(fds) != 0) return CheckDatabase(host_path, level, nullptr);
  // The child gets a copy of the stdio buffers; text still waiting in them could otherwise be
  // written twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return CheckDatabase(host_path, level, nullptr);
  }
  if (pid == 0) {
    // The child says what it found on the pipe, also through the fault handler's message.
    close(fds[0]);
    dup2(fds[1], STDERR_FILENO);
    const Status status = CheckDatabase(host_path, level, nullptr);
    if (!status.ok()) (void)!write(STDERR_FILENO, status.message().data(), status.message().size());
    // _exit skips the exit handlers and static destructors inherited from the parent.
    _exit(status.ok() ? 0 : 1);
  }
  // The parent's own write end must go, or the read below would never see the end of the pipe.
  close(fds[1]);
  std::string said;
  char buffer[4096];
  ssize_t n;
  // Reads to the end before waiting, since a child blocked on a full pipe would never exit. An
  // interrupted read returns -1, adds nothing and is repeated.
  while ((n = read(fds[0], buffer, sizeof buffer)) != 0) {
    if (n > 0) said.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit status and counts as a failure, whatever it managed to
  // say.
  if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) return Status::Ok();
  // One line: the fault handler's message comes between line ends.
  for (char& c : said) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  // With nothing but blanks, the search returns npos and this erases everything; in the next line
  // npos + 1 wraps to 0, which is harmless on the empty string.
  said.erase(0, said.find_first_not_of(' '));
  said.erase(said.find_last_not_of(' ') + 1);
  // A child that ended without a word still needs an error that names the file.
  if (said.empty()) said = "Database " + host_path + " : file is damaged (its check ended early)";
  return Status::Error(said);
}

}  // namespace lexi
