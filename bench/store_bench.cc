// The table store against the shortest hand-written LMDB code doing the same work on the same
// rows: 5 million WordRec rows (Zipf-distributed words, about 150 distinct words a document)
// inserted unindexed, ByWord and ByDoc built over them, a scan of ByWord reading every column,
// and 100,000 random SeekEqual on ByWord. The hand-written code keeps each index the way a plain
// LMDB user would: sorted fixed-size duplicates under the first key column (ByWord: the word,
// with DocNum, SplitItem and WordCt as the duplicate; ByDoc: DocNum, with the rest), built by
// appending, and scans it with the shortest correct loop, one MDB_NEXT a row, and with
// MDB_NEXT_MULTIPLE, a page of duplicates a call; the faster of the two is the measure. The
// store scans row by row (MoveNext, AtEnd, ReadRow) and with ReadRows. Each phase runs once
// (read phases the best of three); the table at the end gives store throughput / hand-written
// throughput per phase, and ByWord's build time / std::sort time of the same keys (the sort timed
// just before and after the build, in the same load). Write phases end with everything in the
// file (close, or commit).
#include <benchmark/benchmark.h>
#include <lmdb.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "indexdb/schema.h"

namespace {

using lexi::WordRecRow;

constexpr int kRows = 5'000'000;
constexpr int kWordsPerDoc = 150;
constexpr int kVocabulary = 200'000;
constexpr int kSeeks = 100'000;

struct Corpus {
  std::vector<std::string> vocabulary;
  std::vector<WordRecRow> rows;
  std::vector<std::string> probes;
};

const Corpus& TheCorpus() {
  static const Corpus corpus = [] {
    Corpus c;
    std::mt19937_64 random(2024);
    // Distinct words, so that no two rows have one key.
    std::set<std::string> seen;
    while (static_cast<int>(c.vocabulary.size()) < kVocabulary) {
      std::string word(2 + random() % 9, 'A');
      for (char& ch : word) ch = static_cast<char>('A' + random() % 26);
      if (seen.insert(word).second) c.vocabulary.push_back(word);
    }
    // Zipf (s = 1) by inverse transform over the cumulative weights.
    std::vector<double> cumulative(kVocabulary);
    double sum = 0;
    for (int i = 0; i < kVocabulary; ++i) cumulative[i] = sum += 1.0 / (i + 1);
    std::uniform_real_distribution<double> uniform(0, sum);
    auto draw = [&] {
      return static_cast<int>(std::lower_bound(cumulative.begin(), cumulative.end(),
                                               uniform(random)) - cumulative.begin());
    };
    c.rows.reserve(kRows);
    for (int32_t doc = 1; static_cast<int>(c.rows.size()) < kRows; ++doc) {
      std::map<int, int> counts;
      while (static_cast<int>(counts.size()) < kWordsPerDoc) ++counts[draw()];
      for (const auto& [word, count] : counts) {
        if (static_cast<int>(c.rows.size()) == kRows) break;
        WordRecRow row;
        row.Word.Set(c.vocabulary[word]);
        row.WordCt = static_cast<int16_t>(count);
        row.DocNum = doc;
        row.SplitItem = 1;
        c.rows.push_back(row);
      }
    }
    // Rows arrive document by document, as the indexer writes them: shuffle nothing.
    for (int i = 0; i < kSeeks; ++i) c.probes.push_back(c.vocabulary[draw()]);
    return c;
  }();
  return corpus;
}

std::string Dir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/storebenchXXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return dir;
}

std::map<std::string, double> seconds;  // phase name -> wall time

void Check(const lexi::Status& status) {
  if (!status.ok()) {
    std::fprintf(stderr, "%s\n", status.message().c_str());
    std::exit(1);
  }
}

void CheckRc(int rc) {
  if (rc != 0) {
    std::fprintf(stderr, "lmdb: %s\n", mdb_strerror(rc));
    std::exit(1);
  }
}

// Times `work`; read-only phases run `repeats` times and keep the best time, which takes out
// most of the noise of other work on the machine.
template <typename Work>
void Phase(benchmark::State& state, const std::string& name, Work work, int repeats = 1) {
  for (auto _ : state) {
    double best = 0;
    for (int i = 0; i < repeats; ++i) {
      auto start = std::chrono::steady_clock::now();
      work();
      double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (i == 0 || t < best) best = t;
    }
    seconds[name] = best;
    state.SetIterationTime(best);
  }
}

constexpr int kReadRepeats = 3;

double SortKeysOnce();

// ---- through the store ----------------------------------------------------------------------

lexi::TableStore* store = nullptr;
int handle = 0;

void StoreInsert(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  std::filesystem::remove(Dir() + "/STORE.ISF");
  lexi::StoreOptions options;
  options.scratch_dir = Dir();
  store = new lexi::TableStore(options);
  Phase(state, "store insert", [&] {
    Check(store->OpenTable(Dir() + "/STORE.ISF", lexi::kWordRec, lexi::WordRecLayout(), &handle));
    for (const WordRecRow& row : corpus.rows) Check(lexi::InsertRow(*store, handle, row));
    Check(store->CloseTable(handle));
  });
}

void StoreBuild(benchmark::State& state) {
  double sorting = 0;
  Phase(state, "store build", [&] {
    Check(store->OpenTable(Dir() + "/STORE.ISF", lexi::kWordRec, lexi::WordRecLayout(), &handle));
    auto start = std::chrono::steady_clock::now();
    // The sort it is compared with runs just before and just after it, so that both see the
    // same load on the machine; the mean of the two is the measure.
    double sort_before = SortKeysOnce();
    auto sorted_at = std::chrono::steady_clock::now();
    Check(store->CreateIndex(handle, lexi::kByWord, false, lexi::WordRecByWordKey()));
    auto built_at = std::chrono::steady_clock::now();
    seconds["store build ByWord"] = std::chrono::duration<double>(built_at - sorted_at).count();
    double sort_after = SortKeysOnce();
    seconds["sort beside the build"] = (sort_before + sort_after) / 2;
    // The sorts are not part of the phase: their whole time (key setup included) comes off.
    sorting = std::chrono::duration<double>(sorted_at - start).count() +
              std::chrono::duration<double>(std::chrono::steady_clock::now() - built_at).count();
    Check(store->CreateIndex(handle, lexi::kByDoc, false, lexi::WordRecByDocKey()));
    Check(store->CloseTable(handle));
  });
  seconds["store build"] -= sorting;
}

void StoreScan(benchmark::State& state) {
  int64_t total = 0;
  Check(store->OpenTable(Dir() + "/STORE.ISF", lexi::kWordRec, lexi::WordRecLayout(), &handle,
                         lexi::OpenMode::kReadOnly));
  Phase(state, "store scan", [&] {
    Check(store->SetIndex(handle, lexi::kByWord));
    Check(store->MoveFirst(handle));
    WordRecRow row;
    while (!store->AtEnd(handle)) {
      Check(lexi::ReadRow(*store, handle, &row));
      total += row.WordCt + row.DocNum + row.SplitItem + row.Word.bytes[0];
      Check(store->MoveNext(handle));
    }
  }, kReadRepeats);
  benchmark::DoNotOptimize(total);
}

void StoreScanRows(benchmark::State& state) {
  int64_t total = 0;
  Phase(state, "store scan rows", [&] {
    Check(store->SetIndex(handle, lexi::kByWord));
    Check(store->MoveFirst(handle));
    constexpr int kAtOnce = 256;
    WordRecRow rows[kAtOnce];
    int count = kAtOnce;
    while (count == kAtOnce) {
      Check(store->ReadRows(handle, reinterpret_cast<char*>(rows), kAtOnce, &count));
      for (int i = 0; i < count; ++i) {
        const WordRecRow& row = rows[i];
        total += row.WordCt + row.DocNum + row.SplitItem + row.Word.bytes[0];
      }
    }
  }, kReadRepeats);
  benchmark::DoNotOptimize(total);
}

void StoreSeek(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  int64_t found = 0;
  Phase(state, "store seek", [&] {
    WordRecRow row;
    for (const std::string& probe : corpus.probes) {
      Check(store->SeekEqual(handle, {probe}));
      if (!store->AtEnd(handle)) {
        Check(lexi::ReadRow(*store, handle, &row));
        found += row.DocNum;
      }
    }
  }, kReadRepeats);
  benchmark::DoNotOptimize(found);
  Check(store->CloseAll());
  delete store;
  store = nullptr;
}

// ---- hand-written LMDB ----------------------------------------------------------------------

MDB_env* env = nullptr;
MDB_txn* txn = nullptr;
MDB_dbi rows_dbi, word_dbi, doc_dbi;

void Be(uint64_t v, int n, char* out) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<char>(v >> (8 * (n - 1 - i)));
}
uint64_t FromBe(const char* in, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(in[i]);
  return v;
}

void PlainInsert(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  std::string path = Dir() + "/PLAIN.db";
  std::filesystem::remove(path);
  Phase(state, "plain insert", [&] {
    CheckRc(mdb_env_create(&env));
    mdb_env_set_maxdbs(env, 8);
    mdb_env_set_mapsize(env, std::size_t{4} << 30);
    CheckRc(mdb_env_open(env, path.c_str(), MDB_NOSUBDIR | MDB_NOLOCK | MDB_NOSYNC, 0644));
    CheckRc(mdb_txn_begin(env, nullptr, 0, &txn));
    CheckRc(mdb_dbi_open(txn, "WordRec", MDB_CREATE, &rows_dbi));
    MDB_cursor* c;
    CheckRc(mdb_cursor_open(txn, rows_dbi, &c));
    char key[4], image[18];
    uint32_t n = 0;
    for (const WordRecRow& row : corpus.rows) {
      Be(++n, 4, key);
      lexi::EncodeRow(row, image);
      MDB_val k{4, key}, v{18, image};
      CheckRc(mdb_cursor_put(c, &k, &v, MDB_APPEND));
    }
    mdb_cursor_close(c);
    CheckRc(mdb_txn_commit(txn));
  });
}

// An index entry of the hand-written layout: the key (first column) and the duplicate.
struct Rec {
  std::array<char, 10> key;
  std::array<char, 14> dup;
};

// ByWord: the word, then DocNum, SplitItem (big-endian, sign flipped) and WordCt. ByDoc: DocNum,
// then SplitItem, the word and WordCt.
void PlainBuildIndex(const char* name, bool by_word, MDB_dbi* dbi) {
  std::vector<Rec> recs;
  recs.reserve(kRows);
  MDB_cursor* c;
  CheckRc(mdb_cursor_open(txn, rows_dbi, &c));
  MDB_val k, v;
  for (int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST); rc == 0;
       rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) {
    WordRecRow row;
    lexi::DecodeRow(static_cast<char*>(v.mv_data), &row);
    Rec r{};
    const uint32_t doc = static_cast<uint32_t>(row.DocNum) ^ 0x80000000u;
    const uint16_t split = static_cast<uint16_t>(row.SplitItem) ^ 0x8000u;
    if (by_word) {
      std::memcpy(r.key.data(), row.Word.bytes.data(), 10);
      Be(doc, 4, r.dup.data());
      Be(split, 2, r.dup.data() + 4);
      std::memcpy(r.dup.data() + 6, &row.WordCt, 2);
    } else {
      Be(doc, 4, r.key.data());
      Be(split, 2, r.dup.data());
      std::memcpy(r.dup.data() + 2, row.Word.bytes.data(), 10);
      std::memcpy(r.dup.data() + 12, &row.WordCt, 2);
    }
    recs.push_back(r);
  }
  mdb_cursor_close(c);
  const std::size_t key_size = by_word ? 10 : 4, dup_size = by_word ? 8 : 14;
  std::sort(recs.begin(), recs.end(), [key_size, dup_size](const Rec& a, const Rec& b) {
    int c = std::memcmp(a.key.data(), b.key.data(), key_size);
    return c != 0 ? c < 0 : std::memcmp(a.dup.data(), b.dup.data(), dup_size) < 0;
  });
  CheckRc(mdb_dbi_open(txn, name, MDB_CREATE | MDB_DUPSORT | MDB_DUPFIXED, dbi));
  CheckRc(mdb_cursor_open(txn, *dbi, &c));
  for (std::size_t i = 0; i < recs.size(); ++i) {
    const bool new_key =
        i == 0 || std::memcmp(recs[i].key.data(), recs[i - 1].key.data(), key_size) != 0;
    MDB_val key{key_size, recs[i].key.data()}, val{dup_size, recs[i].dup.data()};
    CheckRc(mdb_cursor_put(c, &key, &val, new_key ? MDB_APPEND : MDB_APPENDDUP));
  }
  mdb_cursor_close(c);
}

void PlainBuild(benchmark::State& state) {
  Phase(state, "plain build", [&] {
    CheckRc(mdb_txn_begin(env, nullptr, 0, &txn));
    PlainBuildIndex("WordRec.ByWord", true, &word_dbi);
    PlainBuildIndex("WordRec.ByDoc", false, &doc_dbi);
    CheckRc(mdb_txn_commit(txn));
  });
  CheckRc(mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn));
}

// The row of a ByWord entry.
void PlainRow(const MDB_val& k, const char* dup, WordRecRow* row) {
  std::memcpy(row->Word.bytes.data(), k.mv_data, 10);
  row->DocNum = static_cast<int32_t>(static_cast<uint32_t>(FromBe(dup, 4)) ^ 0x80000000u);
  row->SplitItem = static_cast<int16_t>(static_cast<uint16_t>(FromBe(dup + 4, 2)) ^ 0x8000u);
  std::memcpy(&row->WordCt, dup + 6, 2);
}

void PlainScan(benchmark::State& state) {
  int64_t total = 0;
  Phase(state, "plain scan", [&] {
    MDB_cursor* c;
    CheckRc(mdb_cursor_open(txn, word_dbi, &c));
    MDB_val k, v;
    WordRecRow row;
    for (int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST); rc == 0;
         rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) {
      PlainRow(k, static_cast<char*>(v.mv_data), &row);
      total += row.WordCt + row.DocNum + row.SplitItem + row.Word.bytes[0];
    }
    mdb_cursor_close(c);
  }, kReadRepeats);
  benchmark::DoNotOptimize(total);
}

// A page of duplicates a call: MDB_GET_MULTIPLE and MDB_NEXT_MULTIPLE for each key (a key with
// one duplicate keeps it in its node, where MDB_NEXT_NODUP's value is it).
void PlainScanMultiple(benchmark::State& state) {
  int64_t total = 0;
  Phase(state, "plain scan multiple", [&] {
    MDB_cursor* c;
    CheckRc(mdb_cursor_open(txn, word_dbi, &c));
    MDB_val k, v;
    WordRecRow row;
    for (int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST); rc == 0;
         rc = mdb_cursor_get(c, &k, &v, MDB_NEXT_NODUP)) {
      std::size_t count = 0;
      CheckRc(mdb_cursor_count(c, &count));
      if (count == 1) {
        PlainRow(k, static_cast<char*>(v.mv_data), &row);
        total += row.WordCt + row.DocNum + row.SplitItem + row.Word.bytes[0];
        continue;
      }
      MDB_val page;
      for (int more = mdb_cursor_get(c, &k, &page, MDB_GET_MULTIPLE); more == 0;
           more = mdb_cursor_get(c, &k, &page, MDB_NEXT_MULTIPLE)) {
        const char* dup = static_cast<const char*>(page.mv_data);
        for (std::size_t i = 0; i < page.mv_size / 8; ++i, dup += 8) {
          PlainRow(k, dup, &row);
          total += row.WordCt + row.DocNum + row.SplitItem + row.Word.bytes[0];
        }
      }
    }
    mdb_cursor_close(c);
  }, kReadRepeats);
  benchmark::DoNotOptimize(total);
}

void PlainSeek(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  int64_t found = 0;
  Phase(state, "plain seek", [&] {
    MDB_cursor* c;
    CheckRc(mdb_cursor_open(txn, word_dbi, &c));
    WordRecRow row;
    for (const std::string& probe : corpus.probes) {
      char key[10];
      std::memset(key, ' ', 10);
      std::memcpy(key, probe.data(), std::min<std::size_t>(10, probe.size()));
      MDB_val k{10, key}, v;
      if (mdb_cursor_get(c, &k, &v, MDB_SET_KEY) == 0) {
        PlainRow(k, static_cast<char*>(v.mv_data), &row);
        found += row.DocNum;
      }
    }
    mdb_cursor_close(c);
  }, kReadRepeats);
  benchmark::DoNotOptimize(found);
  mdb_txn_abort(txn);
  mdb_env_close(env);
}

// One std::sort of the ByWord keys of every row (word, DocNum, SplitItem, row number).
double SortKeysOnce() {
  const Corpus& corpus = TheCorpus();
  std::vector<std::array<char, 24>> keys(corpus.rows.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const WordRecRow& row = corpus.rows[i];
    std::memcpy(keys[i].data(), row.Word.bytes.data(), 10);
    Be(static_cast<uint32_t>(row.DocNum) ^ 0x80000000u, 4, keys[i].data() + 10);
    Be(static_cast<uint16_t>(row.SplitItem) ^ 0x8000u, 2, keys[i].data() + 14);
    Be(i + 1, 8, keys[i].data() + 16);
  }
  auto start = std::chrono::steady_clock::now();
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    return std::memcmp(a.data(), b.data(), 24) < 0;
  });
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SortKeys(benchmark::State& state) {
  Phase(state, "std::sort ByWord keys", [&] { SortKeysOnce(); });
}

void Register(const char* name, void (*fn)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, fn)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TheCorpus();
  Register("StoreInsert5M", StoreInsert);
  Register("StoreBuildByWordByDoc", StoreBuild);
  Register("StoreScanByWord", StoreScan);
  Register("StoreScanByWordReadRows", StoreScanRows);
  Register("StoreSeekEqual100k", StoreSeek);
  Register("PlainInsert5M", PlainInsert);
  Register("PlainBuildByWordByDoc", PlainBuild);
  Register("PlainScanByWord", PlainScan);
  Register("PlainScanByWordMultiple", PlainScanMultiple);
  Register("PlainSeek100k", PlainSeek);
  Register("StdSortByWordKeys", SortKeys);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The hand-written scan's measure is the faster of its two loops.
  const double row_a_call = seconds["plain scan"], page_a_call = seconds["plain scan multiple"];
  seconds["plain scan"] = std::min(row_a_call, page_a_call);
  seconds["plain scan rows"] = seconds["plain scan"];
  std::printf("\nhand-written scans of ByWord: %.3f s a row a call, %.3f s a page a call\n",
              row_a_call, page_a_call);
  std::printf("store throughput / hand-written LMDB throughput (target >= 0.70):\n");
  for (const char* phase : {"insert", "build", "scan", "scan rows", "seek"}) {
    double store_s = seconds[std::string("store ") + phase];
    double plain_s = seconds[std::string("plain ") + phase];
    std::printf("  %-9s store %8.3f s  hand-written %8.3f s  ratio %.2f\n", phase, store_s,
                plain_s, store_s > 0 ? plain_s / store_s : 0.0);
  }
  double one = seconds["store build ByWord"], sort = seconds["sort beside the build"];
  std::printf("index build over %d rows / std::sort of its keys (target <= 1.50): "
              "%.3f s / %.3f s = %.2f\n", kRows, one, sort, sort > 0 ? one / sort : 0.0);
  std::filesystem::remove_all(Dir());
  return 0;
}
