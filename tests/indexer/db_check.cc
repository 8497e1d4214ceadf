// db_check: reads an installed index database end to end and checks it. Every table is scanned
// in insertion order and through each of its indexes; each index must yield every row exactly
// once, in key order. Then the invariants of a finished database are checked: one sentinel row
// carrying at least the highest DocNum, no duplicate word keys, every word row belonging to a
// FileInfo row, one run generation. Prints "generation G files F words W highest H" and exits 0,
// or prints what is wrong and exits 1. Used by the crash soak and the tmux tests.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "indexdb/schema.h"
#include "indexdb/table_store.h"

namespace lexi {
namespace {

int Fail(const std::string& message) {
  std::printf("db_check: %s\n", message.c_str());
  return 1;
}

// Rows of `table` as images: in insertion order when `index` is null.
Status Scan(TableStore& store, int handle, const char* index, std::size_t size,
            std::vector<std::string>* rows) {
  if (index != nullptr) LEXI_RETURN_IF_ERROR(store.SetIndex(handle, index));
  LEXI_RETURN_IF_ERROR(store.MoveFirst(handle));
  std::string image(size, '\0');
  while (!store.AtEnd(handle)) {
    LEXI_RETURN_IF_ERROR(store.ReadRow(handle, image.data()));
    rows->push_back(image);
    LEXI_RETURN_IF_ERROR(store.MoveNext(handle));
  }
  return Status::Ok();
}

std::tuple<std::string, std::string, std::string> NameKey(const FileInfoRow& r) {
  return {std::string(r.FileName.Raw()), std::string(r.DirName.Raw()),
          std::string(r.DirArea.Raw())};
}

int Check(const std::string& path) {
  TableStore store;
  int info = -1;
  int words = -1;
  Status s = store.OpenTable(path, kFileInfo, FileInfoLayout(), &info, OpenMode::kReadOnly);
  if (s.ok()) s = store.OpenTable(path, kWordRec, WordRecLayout(), &words, OpenMode::kReadOnly);
  if (!s.ok()) return Fail(s.message());

  std::vector<std::string> base_info, base_words;
  if (!(s = Scan(store, info, nullptr, kFileInfoImageSize, &base_info)).ok())
    return Fail(s.message());
  if (!(s = Scan(store, words, nullptr, kWordRecImageSize, &base_words)).ok())
    return Fail(s.message());

  // Each index yields every row once, in key order.
  std::vector<FileInfoRow> by_doc, by_name;
  for (const char* index : {kByDoc, kByName}) {
    std::vector<std::string> rows;
    if (!(s = Scan(store, info, index, kFileInfoImageSize, &rows)).ok()) return Fail(s.message());
    std::vector<std::string> a = rows, b = base_info;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) return Fail(std::string("FileInfo index ") + index + " does not match the rows");
    auto& out = index == kByDoc ? by_doc : by_name;
    for (const std::string& image : rows) {
      FileInfoRow row;
      DecodeRow(image.data(), &row);
      out.push_back(row);
    }
  }
  for (std::size_t i = 1; i < by_doc.size(); ++i) {
    if (std::make_pair(by_doc[i].DocNum, by_doc[i].SplitItem) <
        std::make_pair(by_doc[i - 1].DocNum, by_doc[i - 1].SplitItem)) {
      return Fail("FileInfo ByDoc out of order");
    }
  }
  for (std::size_t i = 1; i < by_name.size(); ++i) {
    if (NameKey(by_name[i]) < NameKey(by_name[i - 1])) return Fail("FileInfo ByName out of order");
  }
  std::vector<WordRecRow> by_word;
  for (const char* index : {kByWord, kByDoc}) {
    std::vector<std::string> rows;
    if (!(s = Scan(store, words, index, kWordRecImageSize, &rows)).ok()) return Fail(s.message());
    std::vector<std::string> a = rows, b = base_words;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) return Fail(std::string("WordRec index ") + index + " does not match the rows");
    std::vector<WordRecRow> decoded;
    for (const std::string& image : rows) {
      WordRecRow row;
      DecodeRow(image.data(), &row);
      decoded.push_back(row);
    }
    for (std::size_t i = 1; i < decoded.size(); ++i) {
      const WordRecRow& p = decoded[i - 1];
      const WordRecRow& c = decoded[i];
      const bool ordered =
          index == kByWord
              ? std::make_tuple(std::string(p.Word.Raw()), p.DocNum, p.SplitItem) <=
                    std::make_tuple(std::string(c.Word.Raw()), c.DocNum, c.SplitItem)
              : std::make_pair(p.DocNum, p.SplitItem) <= std::make_pair(c.DocNum, c.SplitItem);
      if (!ordered) return Fail(std::string("WordRec ") + index + " out of order");
    }
    if (index == kByWord) by_word = decoded;
  }

  // Invariants of a finished database.
  std::set<std::pair<int32_t, int16_t>> items;
  int32_t highest = 0;
  std::set<int16_t> generations;
  for (const FileInfoRow& r : by_doc) {
    if (r.DocNum < 1) return Fail("FileInfo row with DocNum below 1");
    items.insert({r.DocNum, r.SplitItem});
    highest = std::max(highest, r.DocNum);
    generations.insert(r.Processed);
  }
  if (generations.size() > 1) return Fail("FileInfo rows of more than one generation");
  int sentinels = 0;
  int32_t sentinel_doc = 0;
  for (std::size_t i = 0; i < by_word.size(); ++i) {
    const WordRecRow& w = by_word[i];
    if (w.Word.Raw() == kSentinelWord) {
      ++sentinels;
      sentinel_doc = w.DocNum;
      continue;
    }
    if (i > 0 && w == by_word[i - 1]) return Fail("duplicate word row " + w.Word.Get());
    if (i > 0 && w.Word == by_word[i - 1].Word && w.DocNum == by_word[i - 1].DocNum &&
        w.SplitItem == by_word[i - 1].SplitItem) {
      return Fail("duplicate word key " + w.Word.Get());
    }
    if (items.count({w.DocNum, w.SplitItem}) == 0) {
      return Fail("word row " + w.Word.Get() + " of no document");
    }
  }
  if (sentinels != 1) return Fail("sentinel rows: " + std::to_string(sentinels));
  if (sentinel_doc < highest) return Fail("sentinel below the highest DocNum");
  std::printf("generation %d files %zu words %zu highest %d\n",
              generations.empty() ? -1 : *generations.begin(), by_doc.size(), by_word.size(),
              sentinel_doc);
  return 0;
}

}  // namespace
}  // namespace lexi

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: db_check DATABASE\n");
    return 2;
  }
  return lexi::Check(argv[1]);
}
