// A private drive set, the headless console and a run state over the real table store (sorting in
// the temporary directory and injecting the fixture's faults, as options), set up as
// the indexer's main flow leaves them before the documents are read: the work FileInfo table with
// ByName current, the work WordRec table unindexed (new database) or with ByDoc current.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/console/console.h"
#include "common/fs/dos_names.h"
#include "common/fs/file_services.h"
#include "indexdb/schema.h"
#include "indexdb/store_options.h"
#include "indexdb/table_store.h"
#include "indexer/document_reader.h"
#include "indexer/finish.h"
#include "indexer/run_state.h"
#include "indexer/word_runs.h"
#include "tests/common/fs/drive_fixture.h"

namespace lexi {

class CoreFixture : public DriveFixture {
 protected:
  using enum Disposition;
  using enum DescMode;

  void SetUp() override {
    DriveFixture::SetUp();
    UseHeadlessConsole(true);
    settings_.core_name = "C:\\WORK\\DOCS";
  }

  void TearDown() override {
    if (state_.trace != nullptr) std::fclose(state_.trace);
    state_.trace = nullptr;
    store_.reset();
    DriveFixture::TearDown();
  }

  static WordRunsOptions TableWordRows() {
    WordRunsOptions options;
    options.enabled = false;
    return options;
  }

  std::string HostOf(const std::string& dos) { return HostPath(dos).value_or(""); }
  std::string Installed() { return HostOf(InstalledName(settings_.core_name)); }

  // Starts a run as the main flow does: kNew builds a new database; kAppend and kUpdate copy the
  // installed one (run generation 1 - its first Processed for kUpdate, 0 otherwise).
  void StartRun(Disposition disposition) {
    StoreOptions options;
    options.scratch_dir = TempDirectory();
    options.faults = &faults_;
    store_ = std::make_unique<TableStore>(options);
    state_ = RunState();
    state_.word_runs_options = word_runs_options_;
    state_.word_runs_options.scratch_dir = TempDirectory();
    state_.settings = &settings_;
    state_.store = store_.get();
    state_.disposition = disposition;
    state_.work_path = HostOf(WorkName(settings_.core_name));
    std::filesystem::remove(state_.work_path);
    std::filesystem::remove(HostOf(ScratchName(settings_.core_name)));
    if (disposition != kNew) {
      std::filesystem::copy_file(Installed(), state_.work_path);
      std::filesystem::permissions(state_.work_path, std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
    }
    ASSERT_TRUE(
        store_->OpenTable(state_.work_path, kFileInfo, FileInfoLayout(), &state_.file_info).ok());
    ASSERT_TRUE(
        store_->OpenTable(state_.work_path, kWordRec, WordRecLayout(), &state_.word_rec).ok());
    if (disposition == kNew) {
      ASSERT_TRUE(store_->CreateIndex(state_.file_info, kByDoc, false, FileInfoByDocKey()).ok());
      ASSERT_TRUE(store_->CreateIndex(state_.file_info, kByName, false, FileInfoByNameKey()).ok());
    } else {
      if (disposition == kUpdate) {
        ASSERT_TRUE(store_->MoveFirst(state_.file_info).ok());
        FileInfoRow first;
        ASSERT_TRUE(ReadRow(*store_, state_.file_info, &first).ok());
        state_.run_generation = static_cast<int16_t>(1 - first.Processed);
      }
      ASSERT_TRUE(store_->SetIndex(state_.word_rec, kByWord).ok());
      ASSERT_TRUE(store_->MoveLast(state_.word_rec).ok());
      WordRecRow sentinel;
      ASSERT_TRUE(ReadRow(*store_, state_.word_rec, &sentinel).ok());
      state_.max_doc_num = sentinel.DocNum;
      ASSERT_TRUE(store_->SetIndex(state_.word_rec, kByDoc).ok());
    }
    ASSERT_TRUE(store_->SetIndex(state_.file_info, kByName).ok());
  }

  // Indexes C:\WORK\DOCS\<name> as a directly named file.
  RunOutcome Index(const std::string& name, const std::string& desc = "",
                   DescMode desc_mode = kGiven, const std::string& dir = "C:\\WORK\\DOCS\\") {
    return IndexDocument(state_, dir, name, desc_mode, desc, nullptr, settings_.area);
  }

  RunOutcome Finish() {
    RunOutcome outcome = FinishDatabase(state_);
    (void)store_->CloseAll();
    return outcome;
  }

  // A whole run over the named documents.
  void Run(Disposition disposition, const std::vector<std::string>& names) {
    StartRun(disposition);
    for (const std::string& name : names) ASSERT_TRUE(Index(name).ok());
    ASSERT_TRUE(Finish().ok());
  }

  // Rows of a table of database `host_path` in the order of `index` (insertion order if empty).
  static std::vector<FileInfoRow> InfoRows(const std::string& host_path,
                                           const std::string& index = kByDoc) {
    TableStore store;
    int h = -1;
    std::vector<FileInfoRow> rows;
    if (!store.OpenTable(host_path, kFileInfo, FileInfoLayout(), &h).ok()) return rows;
    if (!index.empty()) {
      EXPECT_TRUE(store.SetIndex(h, index).ok());
    }
    EXPECT_TRUE(store.MoveFirst(h).ok());
    while (!store.AtEnd(h)) {
      FileInfoRow row;
      EXPECT_TRUE(ReadRow(store, h, &row).ok());
      rows.push_back(row);
      EXPECT_TRUE(store.MoveNext(h).ok());
    }
    return rows;
  }
  static std::vector<WordRecRow> WordRows(const std::string& host_path,
                                          const std::string& index = kByWord) {
    TableStore store;
    int h = -1;
    std::vector<WordRecRow> rows;
    if (!store.OpenTable(host_path, kWordRec, WordRecLayout(), &h).ok()) return rows;
    if (!index.empty()) {
      EXPECT_TRUE(store.SetIndex(h, index).ok());
    }
    EXPECT_TRUE(store.MoveFirst(h).ok());
    while (!store.AtEnd(h)) {
      WordRecRow row;
      EXPECT_TRUE(ReadRow(store, h, &row).ok());
      rows.push_back(row);
      EXPECT_TRUE(store.MoveNext(h).ok());
    }
    return rows;
  }

  // Rows of the open work tables, read through the run's own store.
  std::vector<FileInfoRow> WorkInfoRows() {
    std::vector<FileInfoRow> rows;
    TableStore& s = *store_;
    EXPECT_TRUE(s.SetIndex(state_.file_info, kByDoc).ok());
    EXPECT_TRUE(s.MoveFirst(state_.file_info).ok());
    while (!s.AtEnd(state_.file_info)) {
      FileInfoRow row;
      EXPECT_TRUE(ReadRow(s, state_.file_info, &row).ok());
      rows.push_back(row);
      EXPECT_TRUE(s.MoveNext(state_.file_info).ok());
    }
    EXPECT_TRUE(s.SetIndex(state_.file_info, kByName).ok());
    return rows;
  }
  // Work WordRec rows in insertion order (a new database: no index yet).
  std::vector<WordRecRow> WorkWordRows() {
    std::vector<WordRecRow> rows;
    TableStore& s = *store_;
    EXPECT_TRUE(s.MoveFirst(state_.word_rec).ok());
    while (!s.AtEnd(state_.word_rec)) {
      WordRecRow row;
      EXPECT_TRUE(ReadRow(s, state_.word_rec, &row).ok());
      rows.push_back(row);
      EXPECT_TRUE(s.MoveNext(state_.word_rec).ok());
    }
    return rows;
  }

  // The count of `word` for (doc, item) among `rows`, -1 when absent.
  static int CountOf(const std::vector<WordRecRow>& rows, const std::string& word, int32_t doc = 1,
                     int16_t item = 1) {
    for (const WordRecRow& r : rows) {
      if (r.Word.Get() == word && r.DocNum == doc && r.SplitItem == item) return r.WordCt;
    }
    return -1;
  }

  IndexerSettings settings_;
  RunState state_;
  // New databases gather their word rows in sorted runs (as the program does) only when enabled
  // here; otherwise they go to the work table, which the tests can then read.
  WordRunsOptions word_runs_options_ = TableWordRows();
  StoreFaults faults_;  // reaches the run's stores through their options
  std::unique_ptr<TableStore> store_;
};

}  // namespace lexi
