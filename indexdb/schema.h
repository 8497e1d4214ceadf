// The index database: the FileInfo and WordRec tables, their column layouts and indexes, the
// sentinel row, the file family of a core name and the listing-file line. Row buffers are plain
// structs with fixed-width text fields; the table store sees them only as row images, and the
// typed ReadRow/InsertRow/UpdateRow below convert.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/status.h"
#include "indexdb/table_store.h"

namespace lexi {

// A text column of exactly N bytes, blank-padded on the right. Set cuts a longer value.
template <std::size_t N>
struct FixedText {
  std::array<char, N> bytes;
  FixedText() { bytes.fill(' '); }
  void Set(std::string_view value) {
    bytes.fill(' ');
    for (std::size_t i = 0; i < N && i < value.size(); ++i) bytes[i] = value[i];
  }
  // The value with trailing blanks stripped.
  std::string Get() const {
    std::size_t n = N;
    while (n > 0 && bytes[n - 1] == ' ') --n;
    return std::string(bytes.data(), n);
  }
  // All N bytes, padding included.
  std::string_view Raw() const { return std::string_view(bytes.data(), N); }
  bool operator==(const FixedText&) const = default;
};

// One document, or one split item of a document (336-byte row image, 14 columns).
struct FileInfoRow {
  int32_t DocNum = 0;
  FixedText<8> DirArea;
  FixedText<67> DirName;
  FixedText<12> FileName;
  FixedText<8> Date;  // yy-mm-dd
  FixedText<5> Time;  // hh:mm
  int16_t SplitItem = 0;
  FixedText<12> SplitDelim;
  int32_t SplitLine1 = 0;
  int32_t SplitLine2 = 0;
  int32_t Size = 0;
  int32_t WordCt = 0;
  FixedText<200> FileDesc;
  int16_t Processed = 0;
  bool operator==(const FileInfoRow&) const = default;
};

// One distinct word of a document or split item (18-byte row image, 4 columns).
struct WordRecRow {
  FixedText<10> Word;
  int16_t WordCt = 0;
  int32_t DocNum = 0;
  int16_t SplitItem = 0;
  bool operator==(const WordRecRow&) const = default;
};

inline constexpr std::size_t kFileInfoImageSize = 336;
inline constexpr std::size_t kWordRecImageSize = 18;

// Table and index names.
inline constexpr const char* kFileInfo = "FileInfo";
inline constexpr const char* kWordRec = "WordRec";
inline constexpr const char* kByDoc = "ByDoc";    // FileInfo: DocNum, SplitItem; WordRec: DocNum, SplitItem
inline constexpr const char* kByName = "ByName";  // FileInfo: FileName, DirName, DirArea
inline constexpr const char* kByWord = "ByWord";  // WordRec: Word, DocNum, SplitItem

// The Word value of the sentinel row: code 255 and nine blanks.
inline const std::string kSentinelWord = std::string(1, '\xFF') + std::string(9, ' ');

const Layout& FileInfoLayout();
const Layout& WordRecLayout();
// Key columns of the four indexes, in order.
const std::vector<std::string>& FileInfoByDocKey();
const std::vector<std::string>& FileInfoByNameKey();
const std::vector<std::string>& WordRecByWordKey();
const std::vector<std::string>& WordRecByDocKey();

// Row images.
void EncodeRow(const FileInfoRow& row, char* image);  // writes kFileInfoImageSize bytes
void DecodeRow(const char* image, FileInfoRow* row);
void EncodeRow(const WordRecRow& row, char* image);   // writes kWordRecImageSize bytes
void DecodeRow(const char* image, WordRecRow* row);

// Typed row access through the store. REQUIRES: the handle's table has the matching layout.
Status ReadRow(TableStore& store, int handle, FileInfoRow* row);
Status ReadRow(TableStore& store, int handle, WordRecRow* row);
Status InsertRow(TableStore& store, int handle, const FileInfoRow& row);
Status InsertRow(TableStore& store, int handle, const WordRecRow& row);
Status UpdateRow(TableStore& store, int handle, const FileInfoRow& row);
Status UpdateRow(TableStore& store, int handle, const WordRecRow& row);

// The file family of a core name (drive, directory and base name, no extension).
std::string InstalledName(std::string_view core);  // core + ".ISA"
std::string WorkName(std::string_view core);       // core + ".ISF"
std::string ScratchName(std::string_view core);    // core + ".IS2"
std::string ListingName(std::string_view core);    // core + ".PRN"
std::string ControlName(std::string_view core);    // core + ".CTL"

// One line of the listing file, ending in CR LF: eleven comma-separated fields, numbers bare,
// text in double quotes with quotes inside written as they are.
std::string ListingLine(const FileInfoRow& row);

}  // namespace lexi
