// The table store's operations over DbFile (see table_store.h and db_file.h). Each handle is one
// open table with its current order and position. The order is one of: an index, the table's
// rows (insertion order of a table that keeps them), or the insertion-order view of a table kept
// in its indexes. The position is one of: on a row, past the end, before the start, empty table,
// or just after a removed row (the removed row's entry is kept so MoveNext and MovePrevious find
// its neighbours).
//
// In an index, a position on a row is a block of entries (index_blocks.h), where the LMDB cursor
// stands, and the row's place in it: moves within the block cost no LMDB call. Pointers into
// pages are good until the file is next written: before each write the handle keeps a copy of
// its entry (PinPosition), and a handle whose pointers are stale finds its entry again from it.
#include "indexdb/table_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <utility>

#include "indexdb/db_file.h"
#include "indexdb/fault_guard.h"
#include "indexdb/index_builder.h"
#include "indexdb/index_writer.h"
#include "indexdb/key_codec.h"

namespace lexi {
namespace {

// Serves table calls by handle number: the number leads to a Handle, which holds an order, a
// position and LMDB cursors on a DbFile shared by the handles open on that file. Reads go through
// a positioning call whose outcome Settle records, and the data is then taken straight from the
// mapped page. An insert writes the row at once but leaves its index entries waiting, so
// positioning in an index, updating and deleting flush them first. The file's write counter ties
// the handles together: when it has changed since a handle's last positioning, that handle must
// find its row again before use. A position has to be set by a move or a seek before a row can be
// read, updated or deleted.
enum class Pos { kRow, kEnd, kBeginning, kEmpty, kRemoved };
// A handle is in kIndex order exactly when its index_ is set; kRows and kView both mean insertion
// order, chosen by whether the table keeps its rows.
enum class Order { kRows, kIndex, kView };

// A cursor on one index for the length of one write.
class IndexCursor {
 public:
  // A constructor has no Status to return, so a failed open is kept in rc_ and reported by the
  // first Remove or Insert.
  IndexCursor(DbFile* file, const IndexDef& index) : file_(file), index_(index) {
    rc_ = mdb_cursor_open(file->txn(), index.dbi, &cursor_);
    if (rc_ != 0) cursor_ = nullptr;
  }
  ~IndexCursor() {
    if (cursor_ != nullptr) mdb_cursor_close(cursor_);
  }
  IndexCursor(const IndexCursor&) = delete;
  IndexCursor& operator=(const IndexCursor&) = delete;

  Status Remove(const char* entry) {
    if (cursor_ == nullptr) return file_->Broken("cannot write index " + index_.name, rc_);
    return Result(index_.blocks.Remove(cursor_, entry));
  }
  Status Insert(IndexDef* index, const char* entry) {
    if (cursor_ == nullptr) return file_->Broken("cannot write index " + index_.name, rc_);
    LEXI_RETURN_IF_ERROR(Result(index_.blocks.Insert(cursor_, entry)));
    // The recorded last entry is only ever raised here: an entry that sorts at or below it leaves
    // it alone, and Remove does not touch it.
    if (index->last_known && std::memcmp(entry, index->last_entry.data(),
                                         index->last_entry.size()) > 0) {
      index->last_entry.assign(entry, index->codec.entry_size());
    }
    return Status::Ok();
  }

 private:
  Status Result(int rc) {
    if (rc == 0) return Status::Ok();
    // MDB_NOTFOUND means that an entry which the row says must exist is absent, so index and rows
    // disagree. That is treated as damage, and the file is marked broken instead of carrying on
    // with the mismatch.
    if (rc == MDB_NOTFOUND || rc == MDB_CORRUPTED) {
      file_->MarkBroken();
      return file_->Error("file is damaged (index " + index_.name + ")");
    }
    return file_->Broken("cannot write index " + index_.name, rc);
  }

  DbFile* file_;
  const IndexDef& index_;
  MDB_cursor* cursor_ = nullptr;
  int rc_ = 0;
};

class Handle : public CursorUser {
 public:
  // A new handle starts in insertion order with the position past the end, so a read before the
  // first move fails with "no current row". Registering with the file lets it call PinPosition and
  // SuspendCursor on this handle.
  Handle(DbFile* file, TableDef* table) : file_(file), table_(table) {
    order_ = table_->rows_kept ? Order::kRows : Order::kView;
    file_->AddCursorUser(this);
  }
  ~Handle() override {
    // Cursors are closed while the file and its transaction are still there; CloseHandle destroys
    // the handle before it closes the file for the same reason.
    SuspendCursor();
    file_->RemoveCursorUser(this);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  DbFile* file() const { return file_; }
  TableDef* table() const { return table_; }
  Pos pos() const { return pos_; }

  void PinPosition() override {
    // Saving reads through page pointers, so it is done only while they are fresh, which means
    // before the write and not after it. A position already pinned is in saved_ already, and view
    // order needs no pin because a slot number does not go stale with the pages.
    if (pinned_ || pos_ != Pos::kRow || order_ == Order::kView || !Fresh()) return;
    SaveCurrent();
    pinned_ = true;
  }

  void SuspendCursor() override {
    // The pin has to come before the close, since Fresh is false once cursor_ is null and the
    // position would then go unsaved. EnsureCursor and Insert open new cursors when they next need
    // them.
    PinPosition();
    if (cursor_ != nullptr) mdb_cursor_close(cursor_);
    cursor_ = nullptr;
    if (append_ != nullptr) mdb_cursor_close(append_);
    append_ = nullptr;
  }

  Status SetIndex(const std::string& name) {
    IndexDef* index = nullptr;
    if (!name.empty()) {
      index = table_->FindIndex(name);
      if (index == nullptr) return file_->Error("table " + table_->name + " has no index " + name);
    }
    // This must run before index_ changes: the pin decodes block_ with the old index's codec, and
    // the cursor belongs to the old order's database.
    SuspendCursor();
    index_ = index;
    order_ = index != nullptr ? Order::kIndex : table_->rows_kept ? Order::kRows : Order::kView;
    // The current row is not carried over to the new order. After this call the caller has to move
    // or seek before reading.
    pos_ = Pos::kEnd;
    pinned_ = false;
    return Status::Ok();
  }

  // The table's rows are no longer kept apart: an insertion order over them becomes the view.
  void RowsDropped() {
    // A handle on an index keeps its order and position; only one that walked the row records has
    // lost what it stood on.
    if (order_ != Order::kRows) return;
    SuspendCursor();
    order_ = Order::kView;
    pos_ = Pos::kEnd;
  }

  // The scan's step: within the block at hand without an LMDB call. Small, so that it is
  // inlined.
  Status Next() {
    // In a block of 5 rows, place 3 steps to 4 here, while place 4 fails the test (4 + 1 is not
    // below 5) and goes to Move for the next block. No read is noted on this path because Settle
    // counted the whole block when it was reached.
    if (order_ == Order::kIndex && pos_ == Pos::kRow && block_.at + 1 < block_.count && Fresh()) {
      ++block_.at;
      Moved();
      return Status();
    }
    return Move(MDB_NEXT);
  }

  Status Move(MDB_cursor_op op) {
    file_->NoteRead();
    if (order_ == Order::kView) return ViewMove(op);
    LEXI_RETURN_IF_ERROR(Prepare());
    switch (op) {
      case MDB_FIRST:
      case MDB_LAST:
        // Finding nothing at either end means there are no rows, so the position becomes kEmpty,
        // which AtEnd and AtBeginning both report as true.
        return Settle(Get(op), Pos::kEmpty);
      case MDB_NEXT:
        if (pos_ == Pos::kEnd) return Status::Ok();
        // An empty table is looked at afresh, so rows inserted since the last move are found.
        if (pos_ == Pos::kBeginning || pos_ == Pos::kEmpty) return Move(MDB_FIRST);
        // The removed row's bytes mark a gap, and the first entry at or above them is the row that
        // followed. With rows 10, 20, 30 and 20 removed, this lands on 30.
        if (pos_ == Pos::kRemoved) return Settle(SeekAtLeast(saved_.data(), OrderBytes()), Pos::kEnd);
        if (order_ == Order::kIndex && block_.at + 1 < block_.count) {
          ++block_.at;
          Moved();
          return Status::Ok();
        }
        return Settle(Get(MDB_NEXT), Pos::kEnd);
      case MDB_PREV:
        if (pos_ == Pos::kBeginning) return Status::Ok();
        if (pos_ == Pos::kEnd || pos_ == Pos::kEmpty) return Move(MDB_LAST);
        if (pos_ == Pos::kRemoved) {
          // From the row that followed the removed one.
          LEXI_RETURN_IF_ERROR(Settle(SeekAtLeast(saved_.data(), OrderBytes()), Pos::kEnd));
          // Nothing followed the removed row, so the row before it is now the last one of the
          // order.
          if (pos_ == Pos::kEnd) return Move(MDB_LAST);
        }
        // After a removal the position is now on the row that followed, and this step goes back to
        // the removed row's predecessor: from 30 to 10 when 20 was removed. At place 0 that
        // predecessor lies in the previous block, which Get fetches.
        if (order_ == Order::kIndex && block_.at > 0) {
          --block_.at;
          Moved();
          return Status::Ok();
        }
        return Settle(Get(MDB_PREV), Pos::kBeginning);
      default:
        return file_->Error("unsupported move");
    }
  }

  // The values are turned into key bytes and joined into prefix_, and the position goes to the
  // first entry not below them. They may cover just the leading key columns: one value on a
  // three-column index finds the first row having it. Finding no row is not an error, so callers
  // test AtEnd afterwards.
  Status Seek(const KeyValue* values, std::size_t count, bool equal) {
    if (index_ == nullptr) return file_->Error("seek in table " + table_->name + " without an index");
    if (count == 0 || count > index_->columns.size()) {
      return file_->Error("seek in " + table_->name + "." + index_->name + " with " +
                          std::to_string(count) + " values");
    }
    prefix_.clear();
    for (std::size_t i = 0; i < count; ++i) {
      const Column& column =
          table_->layout.columns[static_cast<std::size_t>(index_->columns[i])];
      Status status = AppendKeyValue(column, values[i], &prefix_);
      if (!status.ok()) return file_->Error("seek in " + index_->name + ": " + status.message());
    }
    file_->NoteRead();
    LEXI_RETURN_IF_ERROR(Prepare());
    LEXI_RETURN_IF_ERROR(Settle(SeekAtLeast(prefix_.data(), prefix_.size()), Pos::kEnd));
    // The cursor may stand on a greater entry, but the position is set past the end. A
    // MovePrevious after a failed SeekEqual therefore goes to the last row of the index, not to
    // the neighbour of the sought key.
    if (equal && pos_ == Pos::kRow && !CurrentStartsWith(prefix_)) pos_ = Pos::kEnd;
    return Status::Ok();
  }

  Status Read(char* image) {
    if (order_ == Order::kIndex && pos_ == Pos::kRow && Fresh()) {
      // The entry found by the last move: the scan's read.
      index_->codec.Assemble(BlockPrefix(), index_->blocks.Dup(block_, block_.at), image);
      return Status();
    }
    // Any other state takes the slower way, which finds a stale row again or reports that there is
    // none. The row number is not needed here.
    uint32_t row = 0;
    return CurrentRow(image, &row);
  }

  Status ReadColumns(uint64_t columns, char* image) {
    if (order_ == Order::kIndex) {
      LEXI_RETURN_IF_ERROR(Refresh());
      index_->codec.AssembleColumns(BlockPrefix(), index_->blocks.Dup(block_, block_.at), columns,
                                    image);
      return Status::Ok();
    }
    // Outside an index the whole row is fetched into a scratch image and the wanted columns are
    // copied to their usual offsets, leaving the other bytes of the caller's image as they were.
    std::string whole(table_->image_size, '\0');
    uint32_t row = 0;
    LEXI_RETURN_IF_ERROR(CurrentRow(whole.data(), &row));
    const Layout& layout = table_->layout;
    for (std::size_t c = 0; c < layout.columns.size(); ++c) {
      // Bit c of the mask stands for column c of the layout, so a mask of 5 copies columns 0 and
      // 2.
      if (((columns >> c) & 1) == 0) continue;
      const std::size_t at = layout.Offset(c);
      std::memcpy(image + at, whole.data() + at, layout.Offset(c + 1) - at);
    }
    return Status::Ok();
  }

  // Copies rows from the current one on and stops on the first row not copied, so that repeated
  // calls read on without gaps or repeats. Reaching the end is no error, and count may then be
  // below max, even 0. Before the start or just after a removed row there is no current row, and
  // the call fails. On an error count tells how many images were filled.
  Status ReadRows(char* images, int max, int* count) {
    *count = 0;
    const std::size_t size = table_->image_size;
    while (*count < max && pos_ != Pos::kEnd && pos_ != Pos::kEmpty) {
      if (order_ == Order::kIndex && pos_ == Pos::kRow && Fresh()) {
        // The rest of the block at hand, row after row, without a call per row.
        const IndexCodec& codec = index_->codec;
        const char* prefix = BlockPrefix();
        const std::size_t dup = codec.dup_size();
        const char* at = index_->blocks.Dup(block_, block_.at);
        // Takes the smaller of what the block still holds and what the caller has room for: at
        // place 7 of 10 with room for 100, n is 3.
        const uint32_t n =
            std::min<uint32_t>(block_.count - block_.at, static_cast<uint32_t>(max - *count));
        for (uint32_t i = 0; i < n; ++i, at += dup, images += size) {
          codec.Assemble(prefix, at, images);
        }
        *count += static_cast<int>(n);
        // Stops on the last row copied, not past it, so that the Move below makes the final step,
        // within the block or to the next one. In the example the place goes from 7 to 9, and Move
        // then fetches a new block.
        block_.at += n - 1;
        LEXI_RETURN_IF_ERROR(Move(MDB_NEXT));
        continue;
      }
      LEXI_RETURN_IF_ERROR(Read(images));
      images += size;
      ++*count;
      LEXI_RETURN_IF_ERROR(Move(MDB_NEXT));
    }
    return Status::Ok();
  }

  // Adds the row under the next row number and leaves the handle's own position where it was. The
  // index entries are only queued here; Prepare, Update and Delete have them written before they
  // rely on the index.
  Status Insert(const char* image) {
    const std::size_t size = table_->image_size;
    // Refusing at the largest 32-bit value keeps the counter from wrapping to 0 and giving out
    // numbers already in use.
    if (table_->next_row == std::numeric_limits<uint32_t>::max()) {
      return file_->Error("table " + table_->name + " is full (row numbers used up)");
    }
    LEXI_RETURN_IF_ERROR(file_->BeforeWrite(table_->rows_kept ? kRowNumberSize + size : 0, true));
    const uint32_t row = table_->next_row;
    if (table_->rows_kept) {
      // Looked at after BeforeWrite on purpose: if the cursors were suspended in the meantime,
      // append_ is null and is opened again in the transaction that is now current.
      if (append_ == nullptr) {
        int rc = mdb_cursor_open(file_->txn(), table_->rows, &append_);
        if (rc != 0) {
          append_ = nullptr;
          return file_->Broken("cannot write table " + table_->name, rc);
        }
      }
      char row_key[kRowNumberSize];
      PutRowNumber(row, row_key);
      MDB_val k{kRowNumberSize, row_key}, v{size, const_cast<char*>(image)};
      // MDB_APPEND skips the search for the key's place but demands that each key sort after the
      // last one. Rising row numbers meet that; a key out of order is refused by LMDB and the file
      // is reported broken.
      int rc = mdb_cursor_put(append_, &k, &v, MDB_APPEND);
      if (rc != 0) return file_->Broken("cannot write table " + table_->name, rc);
    }
    ++table_->next_row;
    ++table_->row_count;
    table_->numbers_written = false;
    if (table_->view != nullptr) table_->view->Append(row, image);
    for (const auto& index : table_->indexes) {
      // The queue is made at the index's first insert, so tables that are only read never reserve
      // a sort budget for it.
      if (index->pending == nullptr) {
        const StoreOptions& options = file_->options();
        index->pending = std::make_unique<PendingEntries>(index->codec.entry_size(),
                                                          options.sort_budget, options.scratch_dir);
      }
      // The entry is built directly in the queue's own slot, and Added then takes it in. The two
      // calls belong together and in this order.
      index->codec.MakeEntry(image, row, index->pending->Slot());
      Status status = index->pending->Added(file_, index.get());
      if (!status.ok()) {
        // By now the row may be stored and queued for some indexes but not for others. Marking the
        // file broken keeps that half-done insert from being committed.
        file_->MarkBroken();
        return status;
      }
    }
    return Status::Ok();
  }

  Status Update(const char* image) {
    // The row's old entries may still be waiting in a queue, where Remove would not find them and
    // would report damage. The flush can make the handle's pointers stale, hence the Refresh after
    // it.
    LEXI_RETURN_IF_ERROR(file_->FlushPending(table_));
    LEXI_RETURN_IF_ERROR(Refresh());
    const std::size_t size = table_->image_size;
    std::string old_image(size, '\0');
    uint32_t row = 0;
    // The old row is copied out before anything is written, because the old index entries are
    // worked out from it and the page it came from may change.
    LEXI_RETURN_IF_ERROR(CurrentRow(old_image.data(), &row));
    // The count covers one write for the row and one for each index.
    LEXI_RETURN_IF_ERROR(file_->BeforeWrite(size, false, 1 + table_->indexes.size()));
    std::string new_order_entry;
    for (const auto& index : table_->indexes) {
      std::string old_entry = index->codec.Entry(old_image.data(), row);
      std::string new_entry = index->codec.Entry(image, row);
      if (index.get() == index_) new_order_entry = new_entry;
      // An entry carries the whole row, not just its key columns, so a change to any column alters
      // it in each index. Only an update that changes nothing skips the index.
      if (old_entry == new_entry) continue;
      IndexCursor cursor(file_, *index);
      LEXI_RETURN_IF_ERROR(cursor.Remove(old_entry.data()));
      LEXI_RETURN_IF_ERROR(cursor.Insert(index.get(), new_entry.data()));
    }
    if (table_->rows_kept) {
      char row_key[kRowNumberSize];
      PutRowNumber(row, row_key);
      MDB_val rk{kRowNumberSize, row_key}, rv{size, const_cast<char*>(image)};
      // Writing under the same row number replaces the record in place, so an updated row keeps
      // its place in insertion order.
      int rc = mdb_put(file_->txn(), table_->rows, &rk, &rv, 0);
      if (rc != 0) return file_->Broken("cannot write table " + table_->name, rc);
    }
    if (table_->view != nullptr) {
      // Find returns the view's size when it has no slot for the row, and there is then nothing to
      // replace.
      const std::size_t slot = table_->view->Find(row);
      if (slot < table_->view->size()) table_->view->Replace(slot, image);
    }
    // The updated row stays current, wherever its new entry put it.
    switch (order_) {
      case Order::kIndex:
        LEXI_RETURN_IF_ERROR(EnsureCursor());
        // A changed key column moves the row within the index, and the handle goes with it. A scan
        // that changes a row's word from b to x in an index on that word goes on after x and
        // passes over the rows between, so such updates need care in a loop.
        return Settle(index_->blocks.Find(cursor_, new_order_entry.data(), &block_), Pos::kEnd);
      case Order::kRows: {
        LEXI_RETURN_IF_ERROR(EnsureCursor());
        char row_key[kRowNumberSize];
        PutRowNumber(row, row_key);
        key_ = MDB_val{kRowNumberSize, row_key};
        // MDB_SET_KEY also returns the stored key, so key_ ends up pointing into the page. Left
        // pointing at row_key, it would dangle once this block ends.
        return Settle(mdb_cursor_get(cursor_, &key_, &value_, MDB_SET_KEY), Pos::kEnd);
      }
      case Order::kView:
        return Status::Ok();
    }
    return Status::Ok();
  }

  Status Delete() {
    // As in Update, waiting entries have to be in the indexes before they can be removed, and the
    // position is made fresh afterwards.
    LEXI_RETURN_IF_ERROR(file_->FlushPending(table_));
    LEXI_RETURN_IF_ERROR(Refresh());
    const std::size_t size = table_->image_size;
    std::string image(size, '\0');
    uint32_t row = 0;
    LEXI_RETURN_IF_ERROR(CurrentRow(image.data(), &row));
    // Saved while the pointers are fresh, because MoveNext and MovePrevious need these bytes once
    // the row is gone. In view order slot_ marks the place instead.
    if (order_ != Order::kView) SaveCurrent();
    const std::string removed = saved_;
    LEXI_RETURN_IF_ERROR(file_->BeforeWrite(size, false, 1 + table_->indexes.size()));
    for (const auto& index : table_->indexes) {
      IndexCursor cursor(file_, *index);
      // The entry is rebuilt from the row's image and number, which gives the exact bytes to
      // remove even among rows with equal keys.
      LEXI_RETURN_IF_ERROR(cursor.Remove(index->codec.Entry(image.data(), row).data()));
    }
    if (table_->rows_kept) {
      char row_key[kRowNumberSize];
      PutRowNumber(row, row_key);
      MDB_val rk{kRowNumberSize, row_key};
      int rc = mdb_del(file_->txn(), table_->rows, &rk, nullptr);
      if (rc != 0) return file_->Broken("cannot write table " + table_->name, rc);
    }
    if (table_->view != nullptr) {
      const std::size_t slot = table_->view->Find(row);
      if (slot < table_->view->size()) table_->view->Remove(slot);
    }
    // Only the count goes down. next_row stays, so a removed row's number is not handed to a later
    // insert.
    --table_->row_count;
    table_->numbers_written = false;
    saved_ = removed;
    pos_ = Pos::kRemoved;
    // saved_ now describes a removed row and not a current one, so it must not pass for a pin.
    pinned_ = false;
    return Status::Ok();
  }

  // No current row with this error.
  Status NoRow() const { return file_->Error("no current row in table " + table_->name); }

 private:
  bool Fresh() const { return cursor_ != nullptr && entry_writes_ == file_->writes(); }
  void Moved() {
    pinned_ = false;
    file_->UserMoved();
  }
  MDB_dbi OrderDbi() const { return order_ == Order::kIndex ? index_->dbi : table_->rows; }
  const char* BlockPrefix() const { return static_cast<const char*>(block_.key.mv_data); }
  // Bytes of saved_ that order it: a whole entry's (index order) or a row key's.
  std::size_t OrderBytes() const {
    return order_ == Order::kIndex ? index_->blocks.order_size() : saved_.size();
  }

  // Keeps the current row's entry (index order) or row key (rows order) in saved_.
  void SaveCurrent() {
    // Reads through block_ or key_, so it may be called only with fresh pointers: PinPosition
    // tests Fresh first and Delete calls Refresh.
    if (order_ == Order::kIndex) {
      saved_.resize(index_->codec.entry_size());
      index_->blocks.EntryAt(block_, saved_.data());
    } else {
      saved_.assign(static_cast<const char*>(key_.mv_data), key_.mv_size);
    }
  }

  // Before a positioning call: the index's waiting entries written, a cursor, and a position on
  // a row re-found when the pointers to it are stale.
  Status Prepare() {
    // Entries still waiting are not in the index yet, and a move or seek would pass over their
    // rows without a sign.
    if (order_ == Order::kIndex && index_->pending != nullptr && !index_->pending->empty()) {
      LEXI_RETURN_IF_ERROR(file_->FlushPending(index_));
    }
    LEXI_RETURN_IF_ERROR(EnsureCursor());
    if (pos_ == Pos::kRow && entry_writes_ != file_->writes()) return Refind();
    return Status::Ok();
  }

  // A current row with fresh pointers, for reads and writes of it.
  Status Refresh() {
    if (pos_ != Pos::kRow) return NoRow();
    if (order_ == Order::kView) return Status::Ok();
    if (Fresh()) return Status::Ok();
    LEXI_RETURN_IF_ERROR(Prepare());
    // Refind can succeed without finding a row, for instance when another handle deleted it. The
    // position is then past the end, and this second test turns that into an error.
    if (pos_ != Pos::kRow) return NoRow();
    return Status::Ok();
  }

  // Finds the current row again from saved_ (it was pinned or suspended).
  Status Refind() {
    // Without a pin there is nothing to search by, and the old pointers may not be read after a
    // write.
    if (!pinned_) return file_->Error("lost the position in table " + table_->name);
    const std::string entry = saved_;
    if (order_ == Order::kIndex) {
      if (entry.size() != index_->codec.entry_size()) return NoRow();
      return Settle(index_->blocks.Find(cursor_, entry.data(), &block_), Pos::kEnd);
    }
    key_ = MDB_val{entry.size(), const_cast<char*>(entry.data())};
    return Settle(mdb_cursor_get(cursor_, &key_, &value_, MDB_SET_KEY), Pos::kEnd);
  }

  Status EnsureCursor() {
    if (cursor_ != nullptr) return Status::Ok();
    // A file without a transaction has failed earlier; each positioning call passes here, so all
    // of them report it.
    if (file_->txn() == nullptr) return file_->Error("unusable after an earlier failure");
    int rc = mdb_cursor_open(file_->txn(), OrderDbi(), &cursor_);
    if (rc != 0) {
      cursor_ = nullptr;
      return file_->Broken("cannot read table " + table_->name, rc);
    }
    return Status::Ok();
  }

  int Get(MDB_cursor_op op) {
    if (order_ == Order::kIndex) return index_->blocks.Move(cursor_, op, &block_);
    return mdb_cursor_get(cursor_, &key_, &value_, op);
  }

  // Positions the cursor at the first entry (index order) or row key (rows order) whose first
  // `n` bytes are at least `bytes`; LMDB's return code.
  int SeekAtLeast(const char* bytes, std::size_t n) {
    if (order_ == Order::kIndex) return index_->blocks.SeekAtLeast(cursor_, bytes, n, &block_);
    key_ = MDB_val{n, const_cast<char*>(bytes)};
    return mdb_cursor_get(cursor_, &key_, &value_, MDB_SET_RANGE);
  }

  bool CurrentStartsWith(const std::string& bytes) const {
    if (order_ != Order::kIndex) return false;
    // An entry is stored in two parts, the block's shared prefix and the row's own bytes, so the
    // comparison is made in two steps. With a prefix of 10 bytes and 14 sought, 10 are compared
    // with the block key and 4 with the row's part; with 8 sought the first step is enough.
    const std::size_t prefix = index_->codec.prefix_size();
    const std::size_t head = std::min(bytes.size(), prefix);
    if (std::memcmp(BlockPrefix(), bytes.data(), head) != 0) return false;
    return bytes.size() <= prefix ||
           std::memcmp(index_->blocks.Dup(block_, block_.at), bytes.data() + prefix,
                       bytes.size() - prefix) == 0;
  }

  // Takes the outcome of a positioning call.
  Status Settle(int rc, Pos not_found) {
    // Whatever the outcome, an earlier pin no longer describes the position and is dropped.
    Moved();
    if (rc == 0) {
      pos_ = Pos::kRow;
      // Stamps the pointers with the write count they were read under. Fresh compares the two, so
      // a later write to the file makes them stale.
      entry_writes_ = file_->writes();
      if (order_ == Order::kIndex) {
        // Move and Seek note one read of their own, and this adds the rest of the block: 39 more
        // for a block of 40, which Next then steps through uncounted.
        file_->NoteReads(block_.count - 1);
      } else if (key_.mv_size != kRowNumberSize || value_.mv_size != table_->image_size) {
        // CurrentRow reads a row number and copies image_size bytes without further checks. A
        // record of another size would be read past its end, so it is turned away here.
        pos_ = Pos::kEnd;
        return file_->Error("file is damaged (table " + table_->name + ")");
      }
      return Status::Ok();
    }
    // Running out of rows is a normal outcome: the Status is Ok and the position alone tells the
    // caller.
    pos_ = not_found;
    if (rc == MDB_NOTFOUND) return Status::Ok();
    if (rc == MDB_CORRUPTED) {
      return file_->Error("file is damaged (index " + (index_ ? index_->name : table_->name) + ")");
    }
    return file_->Broken("cannot read table " + table_->name, rc);
  }

  // The current row's image and row number.
  Status CurrentRow(char* image, uint32_t* row) {
    LEXI_RETURN_IF_ERROR(Refresh());
    switch (order_) {
      case Order::kIndex: {
        const IndexCodec& codec = index_->codec;
        // The row number follows the key within an entry. As the block prefix holds the key's
        // first bytes, the number sits at key size less prefix size in the row's part: at byte 6
        // for a key of 16 and a prefix of 10.
        const char* dup = index_->blocks.Dup(block_, block_.at);
        codec.Assemble(BlockPrefix(), dup, image);
        *row = GetRowNumber(dup + codec.key_size() - codec.prefix_size());
        return Status::Ok();
      }
      case Order::kRows:
        std::memcpy(image, value_.mv_data, table_->image_size);
        *row = GetRowNumber(static_cast<const char*>(key_.mv_data));
        return Status::Ok();
      case Order::kView:
        std::memcpy(image, table_->view->image(slot_), table_->image_size);
        *row = table_->view->row(slot_);
        return Status::Ok();
    }
    return Status::Ok();
  }

  // Moves in the insertion-order view.
  Status ViewMove(MDB_cursor_op op) {
    // The view must exist before it is used below; while one exists, Insert, Update and Delete
    // keep it in step with the table.
    LEXI_RETURN_IF_ERROR(BuildInsertionView(file_, table_));
    const InsertionView& view = *table_->view;
    const std::size_t none = view.size();
    std::size_t slot = none;
    Pos not_found = Pos::kEnd;
    switch (op) {
      case MDB_FIRST:
      case MDB_LAST:
        slot = op == MDB_FIRST ? view.First() : view.Last();
        not_found = Pos::kEmpty;
        break;
      case MDB_NEXT:
        if (pos_ == Pos::kEnd) return Status::Ok();
        if (pos_ == Pos::kBeginning || pos_ == Pos::kEmpty) return ViewMove(MDB_FIRST);
        // Starting one past slot_ serves a current and a removed row alike, so kRemoved needs no
        // case of its own in this order.
        slot = view.NextFrom(slot_ + 1);
        break;
      case MDB_PREV:
        if (pos_ == Pos::kBeginning) return Status::Ok();
        if (pos_ == Pos::kEnd || pos_ == Pos::kEmpty) return ViewMove(MDB_LAST);
        // At slot 0 there is nothing before, and slot_ - 1 would wrap round to a huge unsigned
        // number.
        slot = slot_ == 0 ? none : view.PreviousFrom(slot_ - 1);
        not_found = Pos::kBeginning;
        break;
      default:
        return file_->Error("unsupported move");
    }
    pinned_ = false;
    if (slot == none) {
      pos_ = not_found;
      return Status::Ok();
    }
    slot_ = slot;
    pos_ = Pos::kRow;
    return Status::Ok();
  }

  DbFile* file_;
  TableDef* table_;
  IndexDef* index_ = nullptr;
  Order order_ = Order::kRows;
  MDB_cursor* cursor_ = nullptr;
  MDB_cursor* append_ = nullptr;
  Pos pos_ = Pos::kEnd;
  // The current row as the last positioning call found it, valid while file_->writes() equals
  // entry_writes_: its block (index order) or its row record (rows order).
  BlockPosition block_;
  MDB_val key_{0, nullptr};
  MDB_val value_{0, nullptr};
  uint64_t entry_writes_ = 0;
  std::size_t slot_ = 0;  // view order: the row's slot
  std::string prefix_;    // a seek's key bytes
  std::string saved_;     // the current (or removed) row's entry or row key
  bool pinned_ = false;   // saved_ holds the current row's
};

// Takes the reason from errno, so it must be called before anything else can change errno.
Status PlainError(const std::string& path, const std::string& what) {
  return Status::Error("File " + path + " : " + what + " (" + std::strerror(errno) + ")");
}

}  // namespace

struct TableStore::Impl {
  explicit Impl(StoreOptions o) : options(std::move(o)) {}

  // Every file opened keeps pointers to these two, so the Impl never moves.
  const StoreOptions options;
  StoreStats stats;
  std::map<std::string, std::unique_ptr<DbFile>> files;
  // Handle numbers index this table; a closed handle's entry stays empty (numbers are not
  // reused, so a stale number never reaches another table).
  std::vector<std::unique_ptr<Handle>> handles = std::vector<std::unique_ptr<Handle>>(1);

  // A scan calls three operations per row on one handle: the last handle found is kept, so
  // they skip the table lookup. Reset whenever a handle closes.
  Handle* Get(int handle) const {
    if (handle == last_number && last != nullptr) return last;
    // Slot 0 is left empty from the start, so handle numbers begin at 1 and a zeroed variable
    // names no table.
    if (handle <= 0 || static_cast<std::size_t>(handle) >= handles.size()) return nullptr;
    Handle* h = handles[static_cast<std::size_t>(handle)].get();
    last_number = handle;
    last = h;
    return h;
  }
  mutable int last_number = 0;
  mutable Handle* last = nullptr;

  bool InjectedFault(StoreFaults::Kind kind) const;

  bool InUse(const DbFile* file) const {
    for (const auto& h : handles) {
      if (h != nullptr && h->file() == file) return true;
    }
    return false;
  }

  Status CloseHandle(int handle) {
    Handle* h = Get(handle);
    if (h == nullptr) return Status::Error("Table store: no open table " + std::to_string(handle));
    DbFile* file = h->file();
    // The remembered pointer is cleared before the handle is destroyed; otherwise Get would go on
    // returning it for this number.
    last_number = 0;
    last = nullptr;
    handles[static_cast<std::size_t>(handle)].reset();
    if (InUse(file)) return Status::Ok();
    if (file->temporary()) {  // kept open for the next opening of the file
      // A temporary file stays in the files map, and OpenTable wakes it when it is asked for
      // again. CloseAll closes it for good.
      file->Idle();
      return Status::Ok();
    }
    Status status = file->Close();
    // The entry goes even when closing failed, so the next OpenTable starts afresh. The search is
    // by pointer because the handle does not know the map key.
    for (auto it = files.begin(); it != files.end(); ++it) {
      if (it->second.get() == file) {
        files.erase(it);
        break;
      }
    }
    return status;
  }
};

// Declares var in the calling function and returns from that function when the number names no
// open table. It expands to several statements, so it cannot be the body of an if without braces.
// It returns a Status, which is why the bool methods call Get themselves.
#define LEXI_HANDLE(var, handle)                                                        \
  Handle* var = impl_->Get(handle);                                                     \
  if (var == nullptr) {                                                                 \
    return Status::Error("Table store: no open table " + std::to_string(handle));       \
  }                                                                                     \
  SetActiveMapping(var->file()->map_slot())

TableStore::TableStore() : TableStore(StoreOptions()) {}

TableStore::TableStore(StoreOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

// A destructor cannot report a failure. A caller that must know whether its files closed properly
// has to call CloseAll first.
TableStore::~TableStore() { (void)CloseAll(); }

// Only the pointer to the Impl changes hands, so the addresses that open files hold into it stay
// good. The source gets a new Impl with the same options and can still be used.
TableStore::TableStore(TableStore&& other) noexcept
    : impl_(std::exchange(other.impl_, std::make_unique<Impl>(other.impl_->options))) {}

TableStore& TableStore::operator=(TableStore&& other) noexcept {
  if (this != &other) {
    (void)CloseAll();
    // The store's own files are closed above, before its Impl is replaced; their closing status is
    // dropped, as in the destructor.
    impl_ = std::exchange(other.impl_, std::make_unique<Impl>(other.impl_->options));
  }
  return *this;
}

const StoreOptions& TableStore::options() const { return impl_->options; }

const StoreStats& TableStore::stats() const { return impl_->stats; }

Status TableStore::OpenTable(const std::string& path, const std::string& table, const Layout& layout,
                             int* handle, OpenMode mode) {
  // Two environments on one file would each believe they own it: names that lead to the same
  // file share one.
  std::error_code ec;
  // weakly_canonical resolves links and dots and also accepts a file that does not exist yet. If
  // it fails, the path as given serves as the key.
  std::string file_key = std::filesystem::weakly_canonical(path, ec).string();
  if (ec) file_key = path;
  auto it = impl_->files.find(file_key);
  if (it == impl_->files.end()) {
    std::unique_ptr<DbFile> file;
    LEXI_RETURN_IF_ERROR(DbFile::Open(path, mode, impl_->options, &impl_->stats, &file));
    it = impl_->files.emplace(file_key, std::move(file)).first;
  } else if (it->second->temporary() != (mode == OpenMode::kTemporary)) {
    return it->second->Error(it->second->temporary() ? "already open as a temporary file"
                                                     : "already open as a database");
  } else if (it->second->read_only() && mode == OpenMode::kReadWrite) {
    // The reverse is allowed: a read-only request for a file already open for writing shares the
    // writable one.
    return it->second->Error("already open read-only");
  } else if (it->second->idle()) {
    LEXI_RETURN_IF_ERROR(it->second->Wake());
  }
  DbFile* file = it->second.get();
  TableDef* def = nullptr;
  Status status = file->OpenTable(table, layout, &def);
  if (!status.ok()) {
    // With no handle on the file, nothing would close it before CloseAll. The opening is therefore
    // undone, a temporary file going idle just as when its last handle closes.
    if (!impl_->InUse(file)) {
      if (file->temporary()) {
        file->Idle();
      } else {
        (void)file->Close();
        impl_->files.erase(it);
      }
    }
    return status;
  }
  *handle = static_cast<int>(impl_->handles.size());
  // The number is the vector's size before the push. Entries are emptied on closing but not taken
  // out, so numbers only rise.
  impl_->handles.push_back(std::make_unique<Handle>(file, def));
  return Status::Ok();
}

// Adds the index and fills it from the rows already in the table. Each entry carries its row
// number, so rows with equal keys keep separate entries.
Status TableStore::CreateIndex(int handle, const std::string& name, bool /*unique*/,
                               const std::vector<std::string>& key_columns) {
  LEXI_HANDLE(h, handle);
  TableDef* table = h->table();
  DbFile* file = h->file();
  if (key_columns.empty() || key_columns.size() > 3) {
    return file->Error("index " + name + " needs one to three key columns");
  }
  if (name.empty() || name.find('.') != std::string::npos) {
    return file->Error("bad index name \"" + name + "\"");
  }
  std::vector<int> columns;
  for (const std::string& column : key_columns) {
    int c = table->layout.Find(column);
    if (c < 0) return file->Error("table " + table->name + " has no column " + column);
    columns.push_back(c);
  }
  if (const IndexDef* existing = table->FindIndex(name)) {
    // Asking again for an index with the same columns in the same order is harmless, so callers
    // need not check first. The same name over other columns is an error.
    if (existing->columns == columns) return Status::Ok();
    return file->Error("index " + table->name + "." + name + " exists with other columns");
  }
  IndexDef* index = nullptr;
  LEXI_RETURN_IF_ERROR(file->AddIndex(table, name, columns, &index));
  Status built = BuildIndex(file, table, index);
  // A half-built index, once committed, would miss rows: the file is broken, as after any
  // failed write, so that it is never committed.
  if (!built.ok()) file->MarkBroken();
  return built;
}

Status TableStore::SetIndex(int handle, const std::string& name) {
  LEXI_HANDLE(h, handle);
  return h->SetIndex(name);
}

Status TableStore::KeepRowsInIndexesOnly(int handle) {
  LEXI_HANDLE(h, handle);
  TableDef* table = h->table();
  if (!table->rows_kept) return Status::Ok();
  // The cursors of all handles on this table are closed before its rows go, as none may stand in
  // what is dropped. The orders change only after DropRows has succeeded, so a failure leaves the
  // handles as they were.
  for (const auto& other : impl_->handles) {
    if (other != nullptr && other->table() == table) other->SuspendCursor();
  }
  LEXI_RETURN_IF_ERROR(h->file()->DropRows(table));
  for (const auto& other : impl_->handles) {
    if (other != nullptr && other->table() == table) other->RowsDropped();
  }
  return Status::Ok();
}

Status TableStore::MoveFirst(int handle) {
  LEXI_HANDLE(h, handle);
  return h->Move(MDB_FIRST);
}

Status TableStore::MoveLast(int handle) {
  LEXI_HANDLE(h, handle);
  return h->Move(MDB_LAST);
}

Status TableStore::MoveNext(int handle) {
  LEXI_HANDLE(h, handle);
  return h->Next();
}

Status TableStore::MovePrevious(int handle) {
  LEXI_HANDLE(h, handle);
  return h->Move(MDB_PREV);
}

Status TableStore::SeekEqual(int handle, const std::vector<KeyValue>& values) {
  LEXI_HANDLE(h, handle);
  return h->Seek(values.data(), values.size(), true);
}

Status TableStore::SeekGreaterOrEqual(int handle, const std::vector<KeyValue>& values) {
  LEXI_HANDLE(h, handle);
  return h->Seek(values.data(), values.size(), false);
}

Status TableStore::SeekEqual(int handle, std::initializer_list<KeyValue> values) {
  LEXI_HANDLE(h, handle);
  return h->Seek(values.begin(), values.size(), true);
}

Status TableStore::SeekGreaterOrEqual(int handle, std::initializer_list<KeyValue> values) {
  LEXI_HANDLE(h, handle);
  return h->Seek(values.begin(), values.size(), false);
}

// An unknown handle counts as at the end, so a loop that runs until AtEnd stops. Just after a
// deletion this is false, and MoveNext must be called to find out whether a row follows.
bool TableStore::AtEnd(int handle) const {
  Handle* h = impl_->Get(handle);
  return h == nullptr || h->pos() == Pos::kEnd || h->pos() == Pos::kEmpty;
}

bool TableStore::AtBeginning(int handle) const {
  Handle* h = impl_->Get(handle);
  return h == nullptr || h->pos() == Pos::kBeginning || h->pos() == Pos::kEmpty;
}

Status TableStore::ReadRow(int handle, char* image) {
  LEXI_HANDLE(h, handle);
  return h->Read(image);
}

Status TableStore::ReadColumns(int handle, uint64_t columns, char* image) {
  LEXI_HANDLE(h, handle);
  return h->ReadColumns(columns, image);
}

Status TableStore::ReadRows(int handle, char* images, int max, int* count) {
  LEXI_HANDLE(h, handle);
  return h->ReadRows(images, max, count);
}

Status TableStore::InsertRow(int handle, const char* image) {
  LEXI_HANDLE(h, handle);
  return h->Insert(image);
}

Status TableStore::InsertRows(int handle, const char* images, int count) {
  LEXI_HANDLE(h, handle);
  const std::size_t size = h->table()->image_size;
  // The images lie back to back, each of the table's image size. The first failure ends the loop,
  // and the rows inserted before it stay in the table.
  for (int i = 0; i < count; ++i) {
    LEXI_RETURN_IF_ERROR(h->Insert(images + static_cast<std::size_t>(i) * size));
  }
  return Status::Ok();
}

Status TableStore::UpdateRow(int handle, const char* image) {
  LEXI_HANDLE(h, handle);
  if (h->pos() != Pos::kRow) return h->NoRow();
  return h->Update(image);
}

Status TableStore::DeleteRow(int handle) {
  LEXI_HANDLE(h, handle);
  // A deletion leaves no current row, so a second DeleteRow without a move in between fails here
  // rather than taking a neighbour.
  if (h->pos() != Pos::kRow) return h->NoRow();
  return h->Delete();
}

Status TableStore::RowCount(int handle, int32_t* count) {
  LEXI_HANDLE(h, handle);
  DbFile* file = h->file();
  TableDef* table = h->table();
  if (file->txn() == nullptr) return file->Error("unusable after an earlier failure");
  uint64_t rows = table->row_count;
  // Where rows are kept, LMDB's own entry count is the answer; otherwise the table's running count
  // is used.
  if (table->rows_kept) {
    MDB_stat stat;
    int rc = mdb_stat(file->txn(), table->rows, &stat);
    if (rc != 0) return file->Broken("cannot read table " + table->name, rc);
    rows = stat.ms_entries;
  }
  // Above 2147483647 the cast to int32_t would not hold the value, so an error is returned instead
  // of a wrong count.
  if (rows > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    return file->Error("table " + table->name + " has too many rows to count");
  }
  *count = static_cast<int32_t>(rows);
  return Status::Ok();
}

Status TableStore::CloseTable(int handle) { return impl_->CloseHandle(handle); }

Status TableStore::CloseAll() {
  Status first;
  // A failure does not stop the loop: every handle is closed and the first error is the one
  // returned. Handles go before files because they hold cursors in them.
  for (std::size_t i = 1; i < impl_->handles.size(); ++i) {
    if (impl_->handles[i] == nullptr) continue;
    Status status = impl_->CloseHandle(static_cast<int>(i));
    if (first.ok() && !status.ok()) first = status;
  }
  // CloseHandle has erased the other files with their last handle, so what is left are the
  // temporary ones it kept idle.
  for (auto& [path, file] : impl_->files) {
    Status status = file->Close();
    if (first.ok() && !status.ok()) first = status;
  }
  impl_->files.clear();
  return first;
}

Status TableStore::DeleteFile(const std::string& path) {
  // A file that is not there is an error too, so callers that do not mind its absence have to
  // allow for that.
  if (unlink(path.c_str()) != 0) return PlainError(path, "cannot delete");
  return Status::Ok();
}

bool TableStore::Impl::InjectedFault(StoreFaults::Kind kind) const {
  // Each call uses up one step of the countdown, so it must be made exactly once per operation.
  return options.faults != nullptr && options.faults->ShouldFail(kind);
}

Status TableStore::SyncFile(const std::string& path) {
  if (impl_->InjectedFault(StoreFaults::Kind::kSync)) {
    return Status::Error("File " + path + " : cannot sync (injected fault)");
  }
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return PlainError(path, "cannot open to sync");
  int rc = fsync(fd);
  // close may overwrite errno, and PlainError below needs the value that fsync left.
  int saved = errno;
  close(fd);
  errno = saved;
  if (rc != 0) return PlainError(path, "cannot sync");
  return Status::Ok();
}

// On POSIX systems a new or renamed file's name is durable only once its directory has been synced
// too; syncing the file covers its contents alone.
Status TableStore::SyncDirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  // "a/b.ISF" gives "a", "/b.ISF" gives "/" and a bare "b.ISF" gives the current directory.
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (impl_->InjectedFault(StoreFaults::Kind::kSync)) {
    return Status::Error("Directory " + dir + " : cannot sync (injected fault)");
  }
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return PlainError(dir, "cannot open directory to sync");
  int rc = fsync(fd);
  int saved = errno;
  close(fd);
  errno = saved;
  if (rc != 0) return PlainError(dir, "cannot sync directory");
  return Status::Ok();
}

Status TableStore::RenameAtomic(const std::string& from, const std::string& to) {
  if (impl_->InjectedFault(StoreFaults::Kind::kRename)) {
    return Status::Error("File " + from + " : cannot rename to " + to + " (injected fault)");
  }
  // rename replaces an existing target in one step, so readers see the old file or the new one.
  // Both names must be on one file system, and the change is made durable by SyncDirectoryOf.
  if (rename(from.c_str(), to.c_str()) != 0) return PlainError(from, "cannot rename to " + to);
  return Status::Ok();
}

}  // namespace lexi
