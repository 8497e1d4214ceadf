// The cutting and counting of a document's words, the indexer's reading work besides the file
// reads: documents of 120,000 bytes of English-like text in lines (a vocabulary of 5000 words
// with Zipf-like use, mixed case, punctuation, digits) handed to AddBlockWords block by block as
// the document reader hands them, the rows collected in memory instead of a table; and the word
// cutter alone over the same text.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "common/words/words.h"
#include "indexer/run_state.h"
#include "indexer/word_list.h"

namespace {

constexpr std::size_t kDocumentSize = 120'000;
constexpr std::size_t kBlockSize = 12'000;

const std::string& TheText() {
  static const std::string text = [] {
    std::mt19937_64 random(7);
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 5000; ++i) {
      std::string word(1 + random() % 12, 'a');
      for (char& c : word) c = static_cast<char>('a' + random() % 26);
      if (random() % 5 == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
      vocabulary.push_back(word);
    }
    const char* separators[] = {" ", " ", " ", " ", ", ", ". ", "(", ") ", "-", " 42 ", "\n"};
    std::string out;
    while (out.size() < kDocumentSize) {
      const double u = std::uniform_real_distribution<double>(0, 1)(random);
      out += vocabulary[static_cast<std::size_t>(u * u * u * 4999)];
      out += separators[random() % 11];
    }
    out.resize(kDocumentSize);
    return out;
  }();
  return text;
}

void BM_AddBlockWords(benchmark::State& bench) {
  const std::string& text = TheText();
  lexi::IndexerSettings settings;
  lexi::RunState state;
  state.settings = &settings;
  std::vector<lexi::DocWord> rows;
  state.doc_words.spill = &rows;
  for (auto _ : bench) {
    for (std::size_t at = 0; at < text.size(); at += kBlockSize) {
      (void)lexi::AddBlockWords(state, text.data() + at, kBlockSize, 1);
    }
    (void)lexi::FlushWords(state, true);
    benchmark::DoNotOptimize(rows.data());
    rows.clear();
    state.words_in_item = 0;
  }
  bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations() * text.size()));
}
BENCHMARK(BM_AddBlockWords);

void BM_CutWords(benchmark::State& bench) {
  const std::string& text = TheText();
  const lexi::WordCutter cutter("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 3);
  for (auto _ : bench) {
    std::size_t sum = 0;
    cutter.Cut(std::string_view(text), [&](const lexi::CutWord& w) {
      sum += static_cast<unsigned char>(w.form[0]) + w.length;
      return true;
    });
    benchmark::DoNotOptimize(sum);
  }
  bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations() * text.size()));
}
BENCHMARK(BM_CutWords);

}  // namespace

BENCHMARK_MAIN();
