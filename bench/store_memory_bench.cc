// Peak memory of the table store over a large run: N million WordRec rows (Zipf words, about
// 150 distinct words a document, written document by document as the indexer writes them)
// inserted unindexed, ByWord and ByDoc built, then ByWord scanned reading every row. Prints each
// phase's time and the process's peak resident size during it (VmHWM, reset between phases).
//
//   store_memory_bench [MILLION_ROWS=16] [DIR=/tmp]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "indexdb/schema.h"

namespace {

void Check(const lexi::Status& status) {
  if (!status.ok()) {
    std::fprintf(stderr, "%s\n", status.message().c_str());
    std::exit(1);
  }
}

long StatusField(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + std::string(name).size());
  }
  return -1;
}

void ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
}

long overall_peak_mb = 0;  // VmHWM is reset per phase, so the run's peak is kept here

class PhaseClock {
 public:
  explicit PhaseClock(const char* name) : name_(name), start_(std::chrono::steady_clock::now()) {
    ResetPeak();
  }
  ~PhaseClock() {
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    long peak = StatusField("VmHWM:") / 1024;
    overall_peak_mb = std::max(overall_peak_mb, peak);
    std::printf("%-14s %8.2f s  peak RSS %6ld MB  (now %6ld MB)\n", name_, s, peak,
                StatusField("VmRSS:") / 1024);
    std::fflush(stdout);
  }

 private:
  const char* name_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

int main(int argc, char** argv) {
  const long rows = (argc > 1 ? std::atol(argv[1]) : 16) * 1'000'000L;
  const std::string dir = argc > 2 ? argv[2] : "/tmp";
  const std::string path = dir + "/storemem" + std::to_string(getpid()) + ".ISF";
  constexpr int kVocabulary = 400'000, kWordsPerDoc = 150;

  std::mt19937_64 random(7);
  std::vector<std::string> vocabulary;
  for (int i = 0; i < kVocabulary; ++i) {
    std::string word(2 + random() % 9, 'A');
    for (char& ch : word) ch = static_cast<char>('A' + random() % 26);
    vocabulary.push_back(word);
  }
  std::vector<double> cumulative(kVocabulary);
  double sum = 0;
  for (int i = 0; i < kVocabulary; ++i) cumulative[i] = sum += 1.0 / (i + 1);
  std::uniform_real_distribution<double> uniform(0, sum);
  std::printf("%ld WordRec rows, file %s; at start RSS %ld MB\n", rows, path.c_str(),
              StatusField("VmRSS:") / 1024);

  lexi::StoreOptions options;
  options.scratch_dir = dir;  // the index builds spill their sort runs beside the file
  lexi::TableStore store(options);
  int h = 0;
  {
    PhaseClock clock("insert");
    Check(store.OpenTable(path, lexi::kWordRec, lexi::WordRecLayout(), &h));
    long written = 0;
    std::vector<int> words;
    for (int32_t doc = 1; written < rows; ++doc) {
      words.clear();
      for (int i = 0; i < kWordsPerDoc; ++i) {
        words.push_back(static_cast<int>(std::lower_bound(cumulative.begin(), cumulative.end(),
                                                          uniform(random)) - cumulative.begin()));
      }
      std::sort(words.begin(), words.end());
      words.erase(std::unique(words.begin(), words.end()), words.end());
      for (int w : words) {
        if (written++ == rows) break;
        lexi::WordRecRow row;
        row.Word.Set(vocabulary[static_cast<std::size_t>(w)]);
        row.WordCt = 1;
        row.DocNum = doc;
        row.SplitItem = 1;
        Check(lexi::InsertRow(store, h, row));
      }
    }
  }
  {
    PhaseClock clock("build ByWord");
    Check(store.CreateIndex(h, lexi::kByWord, false, lexi::WordRecByWordKey()));
  }
  {
    PhaseClock clock("build ByDoc");
    Check(store.CreateIndex(h, lexi::kByDoc, false, lexi::WordRecByDocKey()));
  }
  {
    PhaseClock clock("scan ByWord");
    Check(store.SetIndex(h, lexi::kByWord));
    Check(store.MoveFirst(h));
    long seen = 0;
    lexi::WordRecRow row;
    while (!store.AtEnd(h)) {
      Check(lexi::ReadRow(store, h, &row));
      seen += row.WordCt;
      Check(store.MoveNext(h));
    }
    if (seen != rows) std::fprintf(stderr, "scan saw %ld rows\n", seen);
  }
  {
    PhaseClock clock("close");
    Check(store.CloseAll());
  }
  std::filesystem::remove(path);
  std::printf("peak RSS of the run: %ld MB\n", overall_peak_mb);
  return 0;
}
