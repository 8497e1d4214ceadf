// How an index's entries lie in its LMDB sub-database: in blocks. A block is one LMDB record
// holding a run of entries in key order, all with the same first prefix_size() bytes
// (index_codec.h): its value is their remaining bytes (dup_size() each) side by side, its LMDB key
// the order bytes (key columns and row number) of an entry it held first. A block holds at most
// capacity() entries, about 2 KB, so that two blocks fill an LMDB page; the entries cost no
// per-entry header, and a scan or a bulk load handles a block in one LMDB call.
//
// Invariants, for consecutive blocks B and C: key(B) <= every entry of B < key(C). An entry is
// put into the last block whose key is not above it when it shares that block's prefix (a full
// block is split in two), else into a new block of its own; a block whose last entry goes is
// removed. Entries are unique (they end in the row number), so the blocks order them totally.
//
// All functions work through the caller's cursor on the index's sub-database and report LMDB's
// return code; MDB_CORRUPTED for a block whose sizes are not an index's.
#pragma once

#include <lmdb.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "indexdb/index_codec.h"

namespace lexi {

// Where a cursor stands in an index: a block and an entry of it.
struct BlockPosition {
  MDB_val key{0, nullptr};    // the block's LMDB key: its first prefix_size() bytes are the prefix
  MDB_val value{0, nullptr};  // its entries' remaining bytes
  uint32_t count = 0;         // entries in it
  uint32_t at = 0;            // the entry
};

class IndexBlocks {
 public:
  IndexBlocks() = default;
  // REQUIRES: `codec` outlives this.
  explicit IndexBlocks(const IndexCodec* codec);

  std::size_t order_size() const { return order_size_; }  // bytes of a block key
  uint32_t capacity() const { return capacity_; }
  const IndexCodec& codec() const { return *codec_; }

  // The duplicate bytes of entry `at` of the block.
  const char* Dup(const BlockPosition& p, uint32_t at) const {
    return static_cast<const char*>(p.value.mv_data) + at * codec_->dup_size();
  }
  // The whole entry at the position, into `entry` (entry_size bytes).
  void EntryAt(const BlockPosition& p, char* entry) const;

  // Positions on the block that `op` (MDB_FIRST, MDB_LAST, MDB_NEXT, MDB_PREV) reaches; `at` is
  // its first entry (its last for MDB_LAST and MDB_PREV).
  int Move(MDB_cursor* cursor, MDB_cursor_op op, BlockPosition* p) const;
  // Positions on the first entry whose first `n` bytes are at least `bytes`.
  int SeekAtLeast(MDB_cursor* cursor, const char* bytes, std::size_t n, BlockPosition* p) const;
  // Positions on `entry` itself (entry_size bytes); MDB_NOTFOUND when the index lacks it.
  int Find(MDB_cursor* cursor, const char* entry, BlockPosition* p) const;

  // Puts `entry` into its block. The cursor is left anywhere.
  int Insert(MDB_cursor* cursor, const char* entry) const;
  // Removes `entry`; MDB_NOTFOUND when the index lacks it. The cursor is left anywhere.
  int Remove(MDB_cursor* cursor, const char* entry) const;

 private:
  // The current block's sizes checked, and its entry count.
  int Take(int rc, BlockPosition* p) const;
  // The first entry of the block whose first `n` bytes are at least `bytes`; p.count when
  // none.
  uint32_t LowerBound(const BlockPosition& p, const char* bytes, std::size_t n) const;
  int PutBlock(MDB_cursor* cursor, const MDB_val& key, const std::string& dups,
               unsigned flags) const;

  const IndexCodec* codec_ = nullptr;
  std::size_t order_size_ = 0;
  uint32_t capacity_ = 0;
};

}  // namespace lexi
