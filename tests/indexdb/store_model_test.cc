// The store against a model: long random runs of inserts, updates (key columns included),
// deletes, moves both ways and seeks on one to three columns, through every index and
// insertion order, checked after each step against a plain in-memory model of what the
// callers rely on. Few distinct keys, so that equal keys run long and index blocks fill, split
// and empty; small commit thresholds, so that commits fall between the steps; a reopening of
// the file now and then; tables that keep their rows and tables kept only in their indexes.
#include <algorithm>
#include <optional>
#include <random>

#include "tests/indexdb/store_fixture.h"

namespace lexi {
namespace {

// The index definitions of the test table: key column positions in SmallLayout (Name, A, B).
struct IndexSpec {
  const char* name;
  std::vector<std::string> columns;
};
const std::vector<IndexSpec>& Specs() {
  static const std::vector<IndexSpec> specs{{"ByName", {"Name"}},
                                            {"ByNameA", {"Name", "A"}},
                                            {"ByA", {"A"}},
                                            {"ByANameB", {"A", "Name", "B"}}};
  return specs;
}

std::string Padded(const std::string& name) { return name + std::string(6 - name.size(), ' '); }

// One row of the model; `b` is its identity (never changed by an update) and `seq` its place in
// insertion order.
struct ModelRow {
  std::string name;
  int16_t a = 0;
  int32_t b = 0;
  int seq = 0;
};

// A value of a key column, compared as the store orders it.
using KeyPart = std::variant<int64_t, std::string>;

std::vector<KeyPart> KeyOf(const ModelRow& row, const std::vector<std::string>& columns) {
  std::vector<KeyPart> key;
  for (const std::string& c : columns) {
    if (c == "Name") key.emplace_back(Padded(row.name));
    if (c == "A") key.emplace_back(int64_t{row.a});
    if (c == "B") key.emplace_back(int64_t{row.b});
  }
  return key;
}

int ComparePart(const KeyPart& x, const KeyPart& y) {
  if (const auto* s = std::get_if<std::string>(&x)) {
    const std::string& t = std::get<std::string>(y);
    const int c = std::memcmp(s->data(), t.data(), std::min(s->size(), t.size()));
    return c != 0 ? c : static_cast<int>(s->size()) - static_cast<int>(t.size());
  }
  const int64_t a = std::get<int64_t>(x), b = std::get<int64_t>(y);
  return a < b ? -1 : a > b ? 1 : 0;
}

// Compares the first `n` parts (all when n is larger).
int CompareKeys(const std::vector<KeyPart>& x, const std::vector<KeyPart>& y, std::size_t n) {
  for (std::size_t i = 0; i < n && i < x.size() && i < y.size(); ++i) {
    const int c = ComparePart(x[i], y[i]);
    if (c != 0) return c;
  }
  return 0;
}

enum class At { kRow, kEnd, kBeginning, kEmpty, kRemoved };

class Model {
 public:
  // The rows in the order of `columns` (insertion order when empty), equal keys by insertion.
  std::vector<const ModelRow*> Ordered(const std::vector<std::string>& columns) const {
    std::vector<const ModelRow*> out;
    for (const ModelRow& r : rows) out.push_back(&r);
    std::sort(out.begin(), out.end(), [&](const ModelRow* x, const ModelRow* y) {
      const int c = CompareKeys(KeyOf(*x, columns), KeyOf(*y, columns), 3);
      return c != 0 ? c < 0 : x->seq < y->seq;
    });
    return out;
  }
  std::vector<ModelRow> rows;
};

class StoreModelTest : public StoreTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The position, and for a removed row its place (key and insertion number).
  At at_ = At::kEnd;
  int32_t current_b_ = 0;
  std::vector<KeyPart> removed_key_;
  int removed_seq_ = 0;
  unsigned last_op_ = 0;
};

// Where a move or seek in `order` lands: the index of the first row after (key, seq), or at or
// after when `inclusive`.
std::size_t FirstAfter(const std::vector<const ModelRow*>& order,
                       const std::vector<std::string>& columns, const std::vector<KeyPart>& key,
                       int seq, bool inclusive) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int c = CompareKeys(KeyOf(*order[i], columns), key, 3);
    if (c > 0 || (c == 0 && (order[i]->seq > seq || (inclusive && order[i]->seq == seq)))) {
      return i;
    }
  }
  return order.size();
}

TEST_P(StoreModelTest, RandomStepsMatchTheModel) {
  const bool indexes_only = GetParam();
  StoreOptions options = Options();
  options.commit_scattered_writes = 40;
  options.commit_append_bytes = 4096;
  std::mt19937 random(indexes_only ? 17 : 11);
  const char* names[] = {"", "A", "AB", "B", "\xFF"};
  auto pick_name = [&] { return std::string(names[random() % 5]); };
  auto pick_a = [&] { return static_cast<int16_t>(static_cast<int>(random() % 5) - 2); };

  Model model;
  int next_b = 1;
  auto store = std::make_unique<TableStore>(options);
  int h = Open(*store);
  for (const IndexSpec& spec : Specs()) {
    ASSERT_TRUE(store->CreateIndex(h, spec.name, false, spec.columns).ok());
  }
  if (indexes_only) {
    ASSERT_TRUE(store->KeepRowsInIndexesOnly(h).ok());
  }
  int order = -1;  // index of Specs(), or -1 for insertion order
  auto columns = [&]() {
    return order < 0 ? std::vector<std::string>{}
                     : Specs()[static_cast<std::size_t>(order)].columns;
  };
  auto set_order = [&](int o) {
    order = o;
    ASSERT_TRUE(store->SetIndex(h, o < 0 ? "" : Specs()[static_cast<std::size_t>(o)].name).ok());
    at_ = At::kEnd;
  };
  auto find = [&](int32_t b) -> ModelRow* {
    for (ModelRow& r : model.rows) {
      if (r.b == b) return &r;
    }
    return nullptr;
  };
  // Checks that the store's position is the model's.
  auto check = [&](int step) {
    SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(last_op_) + " order " +
                 std::to_string(order));
    const bool end = at_ == At::kEnd || at_ == At::kEmpty;
    const bool beginning = at_ == At::kBeginning || at_ == At::kEmpty;
    ASSERT_EQ(store->AtEnd(h), end);
    ASSERT_EQ(store->AtBeginning(h), beginning);
    if (at_ == At::kRow) {
      SmallRow row = Read(*store, h);
      const ModelRow* m = find(current_b_);
      ASSERT_NE(m, nullptr);
      ASSERT_EQ(row.b, m->b);
      ASSERT_EQ(row.name, m->name);
      ASSERT_EQ(row.a, m->a);
    }
  };
  // Lands the model on entry `i` of `ordered` (or the end state `none` past it).
  auto land = [&](const std::vector<const ModelRow*>& ordered, std::size_t i, At none) {
    if (i < ordered.size()) {
      at_ = At::kRow;
      current_b_ = ordered[i]->b;
    } else {
      at_ = none;
    }
  };

  for (int step = 0; step < 6000; ++step) {
    const std::vector<const ModelRow*> ordered = model.Ordered(columns());
    std::size_t here = ordered.size();
    for (std::size_t i = 0; at_ == At::kRow && i < ordered.size(); ++i) {
      if (ordered[i]->b == current_b_) here = i;
    }
    const unsigned what = random() % 100;
    last_op_ = what;
    if (what < 30 || model.rows.size() < 20) {  // insert
      ModelRow row{pick_name(), pick_a(), next_b++, next_b};
      model.rows.push_back(row);
      Insert(*store, h, {row.name, row.a, row.b});
    } else if (what < 40) {
      const bool last = random() % 2;
      ASSERT_TRUE((last ? store->MoveLast(h) : store->MoveFirst(h)).ok());
      land(ordered, last ? ordered.size() - 1 : 0, At::kEmpty);
    } else if (what < 60) {  // next, from wherever the position is
      ASSERT_TRUE(store->MoveNext(h).ok());
      if (at_ == At::kRow) {
        land(ordered, here + 1, At::kEnd);
      } else if (at_ == At::kRemoved) {
        land(ordered, FirstAfter(ordered, columns(), removed_key_, removed_seq_, false), At::kEnd);
      } else if (at_ != At::kEnd) {
        land(ordered, 0, At::kEnd);
      }
    } else if (what < 68) {  // previous
      ASSERT_TRUE(store->MovePrevious(h).ok());
      if (at_ == At::kRow) {
        if (here == 0) {
          at_ = At::kBeginning;
        } else {
          land(ordered, here - 1, At::kBeginning);
        }
      } else if (at_ == At::kRemoved) {
        const std::size_t after = FirstAfter(ordered, columns(), removed_key_, removed_seq_, false);
        if (after == 0) {
          at_ = At::kBeginning;
        } else {
          land(ordered, after - 1, At::kBeginning);
        }
      } else if (at_ != At::kBeginning) {
        if (ordered.empty()) {
          at_ = At::kEmpty;
        } else {
          land(ordered, ordered.size() - 1, At::kBeginning);
        }
      }
    } else if (what < 78 && order >= 0) {  // seek on one to three leading columns
      const std::vector<std::string> cols = columns();
      const std::size_t n = 1 + random() % cols.size();
      std::vector<KeyValue> values;
      std::vector<KeyPart> key;
      for (std::size_t i = 0; i < n; ++i) {
        if (cols[i] == "Name") {
          std::string v = pick_name();
          if (random() % 4 == 0 && !v.empty()) v.pop_back();  // shorter than any stored: padded
          values.emplace_back(v);
          key.emplace_back(Padded(v));
        } else {
          const int64_t v = cols[i] == "A" ? pick_a() : static_cast<int64_t>(random() % next_b);
          values.emplace_back(v);
          key.emplace_back(v);
        }
      }
      const bool equal = random() % 2;
      ASSERT_TRUE(
          (equal ? store->SeekEqual(h, values) : store->SeekGreaterOrEqual(h, values)).ok());
      std::size_t i = 0;
      while (i < ordered.size() && CompareKeys(KeyOf(*ordered[i], cols), key, n) < 0) ++i;
      if (equal && i < ordered.size() && CompareKeys(KeyOf(*ordered[i], cols), key, n) != 0) {
        i = ordered.size();
      }
      land(ordered, i, At::kEnd);
    } else if (what < 86 && at_ == At::kRow) {  // update, key columns included
      ModelRow* m = find(current_b_);
      m->name = random() % 2 ? pick_name() : m->name;
      m->a = random() % 2 ? pick_a() : m->a;
      std::string image = SmallImage({m->name, m->a, m->b});
      ASSERT_TRUE(store->UpdateRow(h, image.data()).ok());
    } else if (what < 95 && at_ == At::kRow) {  // delete, and what follows
      ModelRow* m = find(current_b_);
      removed_key_ = KeyOf(*m, columns());
      removed_seq_ = m->seq;
      model.rows.erase(model.rows.begin() + (m - model.rows.data()));
      ASSERT_TRUE(store->DeleteRow(h).ok());
      at_ = At::kRemoved;
      // Reading, updating or deleting now finds no row.
      char image[12];
      EXPECT_FALSE(store->ReadRow(h, image).ok());
      at_ = At::kRemoved;
    } else if (what < 98) {
      set_order(static_cast<int>(random() % (Specs().size() + 1)) - 1);
    } else {  // everything to the file, and opened again
      ASSERT_TRUE(store->CloseAll().ok());
      store = std::make_unique<TableStore>(options);
      h = Open(*store);
      set_order(order);
    }
    // A removed row reads as the end or the beginning, whichever way the next move goes.
    if (at_ == At::kRemoved) {
      ASSERT_FALSE(store->AtEnd(h));
      ASSERT_FALSE(store->AtBeginning(h));
      continue;
    }
    check(step);
    if (HasFatalFailure()) return;
    int32_t count = -1;
    ASSERT_TRUE(store->RowCount(h, &count).ok());
    ASSERT_EQ(count, static_cast<int32_t>(model.rows.size()));
  }
  // At the end every order holds exactly the model's rows, read both ways.
  for (int o = -1; o < static_cast<int>(Specs().size()); ++o) {
    set_order(o);
    const std::vector<const ModelRow*> ordered = model.Ordered(columns());
    std::vector<int32_t> expected;
    for (const ModelRow* r : ordered) expected.push_back(r->b);
    EXPECT_EQ(AllB(*store, h), expected) << "order " << o;
  }
}

INSTANTIATE_TEST_SUITE_P(RowsKeptOrNot, StoreModelTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "RowsInIndexesOnly" : "RowsKept";
                         });

}  // namespace
}  // namespace lexi
