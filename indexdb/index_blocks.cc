// Index entries in blocks (see index_blocks.h).
#include "indexdb/index_blocks.h"

#include <algorithm>

#include "indexdb/coding.h"

namespace lexi {
namespace {

// An LMDB node (header, key and value) that two of, with their page offsets, fill a 4 KB page.
constexpr std::size_t kBlockNode = 2032;
constexpr std::size_t kNodeHeader = 8;

}  // namespace

IndexBlocks::IndexBlocks(const IndexCodec* codec)
    : codec_(codec), order_size_(codec->key_size() + kRowNumberSize) {
  const std::size_t room = kBlockNode - kNodeHeader - order_size_;
  capacity_ = static_cast<uint32_t>(std::max<std::size_t>(1, room / codec->dup_size()));
}

void IndexBlocks::EntryAt(const BlockPosition& p, char* entry) const {
  const std::size_t prefix = codec_->prefix_size();
  std::memcpy(entry, p.key.mv_data, prefix);
  std::memcpy(entry + prefix, Dup(p, p.at), codec_->dup_size());
}

int IndexBlocks::Take(int rc, BlockPosition* p) const {
  if (rc != 0) return rc;
  const std::size_t dup = codec_->dup_size();
  if (p->key.mv_size != order_size_ || p->value.mv_size == 0 || p->value.mv_size % dup != 0) {
    return MDB_CORRUPTED;
  }
  p->count = static_cast<uint32_t>(p->value.mv_size / dup);
  p->at = 0;
  return 0;
}

int IndexBlocks::Move(MDB_cursor* cursor, MDB_cursor_op op, BlockPosition* p) const {
  int rc = Take(mdb_cursor_get(cursor, &p->key, &p->value, op), p);
  if (rc == 0 && (op == MDB_LAST || op == MDB_PREV)) p->at = p->count - 1;
  return rc;
}

uint32_t IndexBlocks::LowerBound(const BlockPosition& p, const char* bytes, std::size_t n) const {
  const std::size_t prefix = codec_->prefix_size();
  const std::size_t head = std::min(n, prefix);
  const int by_prefix = std::memcmp(p.key.mv_data, bytes, head);
  if (by_prefix != 0) return by_prefix > 0 ? 0 : p.count;  // every entry shares the prefix
  if (n <= prefix) return 0;
  uint32_t low = 0, high = p.count;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    if (std::memcmp(Dup(p, mid), bytes + prefix, n - prefix) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

int IndexBlocks::SeekAtLeast(MDB_cursor* cursor, const char* bytes, std::size_t n,
                             BlockPosition* p) const {
  p->key = MDB_val{n, const_cast<char*>(bytes)};
  int rc = Take(mdb_cursor_get(cursor, &p->key, &p->value, MDB_SET_RANGE), p);
  if (rc == MDB_NOTFOUND) {
    // Past every block's key: only the last block may hold a later entry.
    rc = Move(cursor, MDB_LAST, p);
    if (rc != 0) return rc;
    p->at = LowerBound(*p, bytes, n);
    return p->at < p->count ? 0 : MDB_NOTFOUND;
  }
  if (rc != 0) return rc;
  // Blocks whose entries begin with `bytes` have keys that do too: when `bytes` is no longer
  // than the prefix, the block before holds only lower entries.
  if (n <= codec_->prefix_size()) return 0;
  if (n == order_size_ && std::memcmp(p->key.mv_data, bytes, n) == 0) return 0;
  // The block before holds the entries from its key up to this block's key.
  BlockPosition before;
  rc = Move(cursor, MDB_PREV, &before);
  if (rc == MDB_NOTFOUND) return Move(cursor, MDB_FIRST, p);
  if (rc != 0) return rc;
  before.at = LowerBound(before, bytes, n);
  if (before.at < before.count) {
    *p = before;
    return 0;
  }
  return Move(cursor, MDB_NEXT, p);
}

int IndexBlocks::Find(MDB_cursor* cursor, const char* entry, BlockPosition* p) const {
  int rc = SeekAtLeast(cursor, entry, order_size_, p);
  if (rc != 0) return rc;
  const std::size_t prefix = codec_->prefix_size();
  if (std::memcmp(p->key.mv_data, entry, prefix) != 0 ||
      std::memcmp(Dup(*p, p->at), entry + prefix, codec_->dup_size()) != 0) {
    return MDB_NOTFOUND;
  }
  return 0;
}

int IndexBlocks::PutBlock(MDB_cursor* cursor, const MDB_val& key, const std::string& dups,
                          unsigned flags) const {
  // The key is copied first: it may lie in the page that the write changes.
  std::string key_bytes(static_cast<const char*>(key.mv_data), key.mv_size);
  MDB_val k{key_bytes.size(), key_bytes.data()};
  MDB_val v{dups.size(), const_cast<char*>(dups.data())};
  return mdb_cursor_put(cursor, &k, &v, flags);
}

int IndexBlocks::Insert(MDB_cursor* cursor, const char* entry) const {
  const std::size_t prefix = codec_->prefix_size(), dup = codec_->dup_size();
  // The last block whose key is not above the entry, and the block after it.
  BlockPosition block, next;
  bool have_block = false, have_next = false;
  next.key = MDB_val{order_size_, const_cast<char*>(entry)};
  int rc = Take(mdb_cursor_get(cursor, &next.key, &next.value, MDB_SET_RANGE), &next);
  if (rc == 0 && std::memcmp(next.key.mv_data, entry, order_size_) == 0) {
    block = next;
    have_block = true;
  } else if (rc == 0) {
    have_next = true;
    rc = Move(cursor, MDB_PREV, &block);
    if (rc == 0) have_block = true;
    if (rc != 0 && rc != MDB_NOTFOUND) return rc;
  } else if (rc == MDB_NOTFOUND) {
    rc = Move(cursor, MDB_LAST, &block);
    if (rc == 0) have_block = true;
    if (rc != 0 && rc != MDB_NOTFOUND) return rc;
  } else {
    return rc;
  }
  if (have_block && std::memcmp(block.key.mv_data, entry, prefix) == 0) {
    const uint32_t at = LowerBound(block, entry, order_size_);
    const char* dups = static_cast<const char*>(block.value.mv_data);
    std::string all;
    all.reserve((block.count + 1) * dup);
    all.append(dups, at * dup);
    all.append(entry + prefix, dup);
    all.append(dups + at * dup, (block.count - at) * dup);
    if (block.count < capacity_) return PutBlock(cursor, block.key, all, MDB_CURRENT);
    // A full block is split in two halves; the second is keyed by its first entry.
    const std::size_t left = (block.count + 2) / 2;
    std::string right_key(static_cast<const char*>(block.key.mv_data), prefix);
    right_key.append(all, left * dup, order_size_ - prefix);
    std::string right = all.substr(left * dup);
    all.resize(left * dup);
    rc = PutBlock(cursor, block.key, all, MDB_CURRENT);
    if (rc != 0) return rc;
    return PutBlock(cursor, MDB_val{right_key.size(), right_key.data()}, right, 0);
  }
  std::string one(entry + prefix, dup);
  if (have_next && std::memcmp(next.key.mv_data, entry, prefix) == 0 && next.count < capacity_) {
    // At the front of the next block, which is keyed by the entry from now on.
    rc = Take(mdb_cursor_get(cursor, &next.key, &next.value, MDB_SET_KEY), &next);
    if (rc != 0) return rc;
    one.append(static_cast<const char*>(next.value.mv_data), next.value.mv_size);
    rc = mdb_cursor_del(cursor, 0);
    if (rc != 0) return rc;
  }
  return PutBlock(cursor, MDB_val{order_size_, const_cast<char*>(entry)}, one, 0);
}

int IndexBlocks::Remove(MDB_cursor* cursor, const char* entry) const {
  BlockPosition p;
  int rc = Find(cursor, entry, &p);
  if (rc != 0) return rc;
  if (p.count == 1) return mdb_cursor_del(cursor, 0);
  const std::size_t dup = codec_->dup_size();
  const char* dups = static_cast<const char*>(p.value.mv_data);
  std::string rest(dups, p.at * dup);
  rest.append(dups + (p.at + 1) * dup, (p.count - p.at - 1) * dup);
  return PutBlock(cursor, p.key, rest, MDB_CURRENT);
}

}  // namespace lexi
