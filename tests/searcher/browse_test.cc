// The result menu and the viewer launch: where the menu goes, the viewer's command from the
// templates, the names the viewer is looked for under, and BrowseResults on a headless console
// over a FileInfo table of a private drive (with /DEBUG, and with a real viewer script).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "common/console/console.h"
#include "common/fs/dos_names.h"
#include "indexdb/schema.h"
#include "indexdb/table_store.h"
#include "searcher/browse_results.h"
#include "searcher/launch_viewer.h"
#include "searcher/searcher_switches.h"
#include "tests/common/fs/drive_fixture.h"

namespace lexi {
namespace {

using Args = std::vector<std::string>;

std::string NulSeparated(const Args& args) {
  std::string text;
  for (const std::string& a : args) text += a + '\0';
  return text;
}

TEST(ResultMenuWindow, CentredWithinTheScreen) {
  struct Case {
    int lines, longest;
    int top, left, bottom;
  };
  for (Case c : {Case{4, 30, 10, 25, 13},  // three files and the quit line
                 Case{41, 30, 3, 25, 23},  // forty files: the menu scrolls
                 Case{1, 0, 12, 40, 12},   // only the quit line
                 Case{2, 73, 11, 4, 12},   // its shadow falls in column 81: cut off
                 Case{2, 75, 11, 3, 12}, Case{2, 76, 11, 3, 12}, Case{2, 200, 11, 3, 12}}) {
    const MenuWindow w = ResultMenuWindow(c.lines, c.longest);
    EXPECT_EQ(w.top, c.top) << c.lines << " " << c.longest;
    EXPECT_EQ(w.left, c.left) << c.lines << " " << c.longest;
    EXPECT_EQ(w.bottom, c.bottom) << c.lines << " " << c.longest;
  }
}

std::string Single(const std::string& parms) {
  return MarkedViewerParms(ShownViewerParms(parms), false);
}
std::string Split(const std::string& parms) {
  return MarkedViewerParms(ShownViewerParms(parms), true);
}

TEST(BuildViewerCommand, TemplatesFilledWordByWord) {
  SearchRequest request;
  request.count = 2;
  request.strings[1] = "CAT";
  request.strings[2] = "DOG*";
  const std::vector<std::string> words = ViewerWords(request);
  ASSERT_EQ(words, (Args{"CAT", "DOG"}));
  struct Case {
    std::string parms;  // marked
    ViewerFill fill;
    std::string line;
    Args args;
  };
  const std::string odd = "/tmp/a b/it's \"q\" $(rm x) %H %F \x04.txt";
  const Case cases[] = {
      {Single(kDefaultSingleParms),
       {"C:\\DOCS\\README.TXT", 0, 0, words},
       "BROWSIT.EXE C:\\DOCS\\README.TXT /WRAP /H  CAT DOG",
       {"BROWSIT.EXE", "C:\\DOCS\\README.TXT", "/WRAP", "/H", "CAT", "DOG"}},
      {Split(kDefaultSplitParms),
       {"C:\\DOCS\\BIG.TXT", 120, 180, words},
       "BROWSIT.EXE C:\\DOCS\\BIG.TXT /120-180 /WRAP /H  CAT DOG",
       {"BROWSIT.EXE", "C:\\DOCS\\BIG.TXT", "/120-180", "/WRAP", "/H", "CAT", "DOG"}},
      // %L1 is no marker of the single-item template: it reaches the viewer as it stands.
      {Single("%F_/%L1-%L2"),
       {"C:\\A.TXT", 5, 9, words},
       "BROWSIT.EXE C:\\A.TXT /%L1-%L2",
       {"BROWSIT.EXE", "C:\\A.TXT", "/%L1-%L2"}},
      // /VP1= given empty: the path alone.
      {Single(""),
       {"C:\\A.TXT", 0, 0, words},
       "BROWSIT.EXE C:\\A.TXT",
       {"BROWSIT.EXE", "C:\\A.TXT"}},
      // A path's blanks, quotes, shell characters and marker-like text stay in its one word.
      {Single(kDefaultSingleParms),
       {odd, 0, 0, words},
       "BROWSIT.EXE " + odd + " /WRAP /H  CAT DOG",
       {"BROWSIT.EXE", odd, "/WRAP", "/H", "CAT", "DOG"}},
      // Text around the words' marker: before it a word of its own, after it part of the last.
      {Single("%F__x%Hy___/Q"),
       {"P", 0, 0, words},
       "BROWSIT.EXE P x CAT DOGy /Q",
       {"BROWSIT.EXE", "P", "x", "CAT", "DOGy", "/Q"}},
      // A file-name request has no search words: no empty argument for them.
      {Single(kDefaultSingleParms),
       {"P", 0, 0, {}},
       "BROWSIT.EXE P /WRAP /H ",
       {"BROWSIT.EXE", "P", "/WRAP", "/H"}},
      {Single("x%Hy"), {"P", 0, 0, {}}, "BROWSIT.EXE xy", {"BROWSIT.EXE", "xy"}},
  };
  for (const Case& c : cases) {
    const ViewerCommand command = BuildViewerCommand("BROWSIT.EXE", c.parms, c.fill);
    EXPECT_EQ(command.line, c.line);
    EXPECT_EQ(command.args, c.args) << c.line;
  }
  SearchRequest file_name;
  file_name.count = SearchRequest::kFileNameRequest;
  file_name.strings[1] = "README.TXT";
  EXPECT_TRUE(ViewerWords(file_name).empty());
}

TEST(ViewerNameForms, AsGivenLowerCaseThenWithoutTheExtension) {
  EXPECT_EQ(ViewerNameForms("BROWSIT.EXE"),
            (Args{"BROWSIT.EXE", "browsit.exe", "BROWSIT", "browsit"}));
  EXPECT_EQ(ViewerNameForms("LESS"), (Args{"LESS", "less"}));
  EXPECT_EQ(ViewerNameForms("view.bat"), (Args{"view.bat", "view"}));
  EXPECT_EQ(ViewerNameForms("V.TXT"), (Args{"V.TXT", "v.txt"}));
  EXPECT_EQ(ViewerNameForms("C:\\TOOLS\\V.COM"),
            (Args{"C:\\TOOLS\\V.COM", "c:\\tools\\v.com", "C:\\TOOLS\\V", "c:\\tools\\v"}));
}

// A private drive C: with the documents in C:\WORK\DOCS and the working directory C:\WORK, and a
// FileInfo table over them, for BrowseResults on the headless console.
class BrowseResultsTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    UseHeadlessConsole(false);
    WriteFile("c/work/docs/readme.txt", "cat dog\r\n");
    WriteFile("c/work/docs/big.txt", "cat\r\ndog\r\n");
    WriteFile("c/work/docs/" + odd_name_, "a cat and a dog\r\n");
    ASSERT_TRUE(store_.OpenTable(Host("files.isa"), kFileInfo, FileInfoLayout(), &file_info_).ok());
    AddFile(1, 0, "C:\\WORK\\DOCS\\", "README.TXT");
    AddFile(2, 1, "C:\\WORK\\DOCS\\", "BIG.TXT", "==", 120, 180);
    const std::string dos = DosPath(Host("c/work/docs/" + odd_name_));
    AddFile(3, 0, "C:\\WORK\\DOCS\\", dos.substr(dos.rfind('\\') + 1));
    AddFile(4, 0, "C:\\GONE\\", "BIG.TXT");  // not there; C:\WORK\BIG.TXT is made by a test
    AddFile(5, 0, "C:\\GONE\\", "NOWHERE.TXT");
    ASSERT_TRUE(store_.CreateIndex(file_info_, kByDoc, false, FileInfoByDocKey()).ok());
    ASSERT_TRUE(store_.SetIndex(file_info_, kByDoc).ok());

    settings_.single_parms = Single(kDefaultSingleParms);
    settings_.split_parms = Split(kDefaultSplitParms);
    ctx_.settings = &settings_;
    ctx_.menu = &menu_;
    ctx_.store = &store_;
    ctx_.file_info = file_info_;
    request_.count = 2;
    request_.strings[1] = "CAT";
    request_.strings[2] = "DOG*";
  }
  void TearDown() override {
    (void)store_.CloseAll();
    DriveFixture::TearDown();
  }

  void AddFile(int32_t doc, int16_t item, const std::string& dir, const std::string& name,
               const std::string& delim = "", int32_t first = 0, int32_t last = 0) {
    FileInfoRow row;
    row.DocNum = doc;
    row.SplitItem = item;
    row.DirName.Set(dir);
    row.FileName.Set(name);
    row.SplitDelim.Set(delim);
    row.SplitLine1 = first;
    row.SplitLine2 = last;
    ASSERT_TRUE(InsertRow(store_, file_info_, row).ok());
  }

  // Lists the documents `docs` (by number, item 0 but for BIG.TXT) as the search would.
  void List(const std::vector<int32_t>& docs) {
    ctx_.listed_count = 0;
    for (int32_t doc : docs) {
      const auto n = static_cast<std::size_t>(++ctx_.listed_count);
      menu_.lines[n] = "file " + std::to_string(doc);
      menu_.keys[n] = {doc, static_cast<int16_t>(doc == 2 ? 1 : 0)};
    }
    menu_.longest_line = 6;
  }

  std::vector<std::string> DebugLines() const {
    std::vector<std::string> lines;
    for (const std::string& l : PrintedLines()) {
      if (l.rfind("DEBUG: ", 0) == 0) lines.push_back(l);
    }
    return lines;
  }

  const std::string odd_name_ = "it's a \"b\" $(x) `y`;&|<>.txt";
  TableStore store_;
  int file_info_ = 0;
  SearcherSettings settings_;
  ResultMenu menu_;
  ResultContext ctx_;
  SearchRequest request_;
};

TEST_F(BrowseResultsTest, DebugShowsEachCommandAndTheMenuComesBackUntilEsc) {
  settings_.debug = true;
  List({1, 2, 3});
  // Each menu starts on its first line again.
  FeedKey(kKeyEnter);  // README.TXT
  FeedKey(0, 80);      // Down
  FeedKey(kKeyEnter);  // BIG.TXT, lines 120 to 180
  FeedKey(0, 80);
  FeedKey(0, 80);
  FeedKey(kKeyEnter);  // the odd name
  FeedKey(kKeyEsc);
  ASSERT_TRUE(BrowseResults(ctx_, request_).ok());
  const std::string docs = Host("c/work/docs/");
  EXPECT_EQ(DebugLines(), (Args{"DEBUG: BROWSIT.EXE " + docs + "readme.txt /WRAP /H  CAT DOG",
                                "DEBUG: BROWSIT.EXE " + docs + "big.txt /120-180 /WRAP /H  CAT DOG",
                                "DEBUG: BROWSIT.EXE " + docs + odd_name_ + " /WRAP /H  CAT DOG"}));
  EXPECT_EQ(menu_.lines[4], "(Esc) Quit");
}

TEST_F(BrowseResultsTest, TheQuitLineEndsAndAShorterListLeavesNoEarlierLine) {
  settings_.debug = true;
  List({1, 2, 3});
  FeedKey(0, 79);  // End: the quit line
  FeedKey(kKeyEnter);
  ASSERT_TRUE(BrowseResults(ctx_, request_).ok());
  EXPECT_TRUE(DebugLines().empty());
  List({3});
  FeedKey(0, 79);
  FeedKey(kKeyEnter);
  ASSERT_TRUE(BrowseResults(ctx_, request_).ok());
  EXPECT_TRUE(DebugLines().empty());
  EXPECT_EQ(menu_.lines[1], "file 3");
  EXPECT_EQ(menu_.lines[2], "(Esc) Quit");
  EXPECT_EQ(menu_.lines[3], "");
  EXPECT_EQ(menu_.lines[4], "");
  // A file-name request lists its file whatever /TOP= says; with /TOP=0 the next list is the
  // quit line alone, and the earlier quit line must not stay below it.
  settings_.top_count = 0;
  List({3});
  FeedKey(kKeyEsc);
  ASSERT_TRUE(BrowseResults(ctx_, request_).ok());
  List({});
  FeedKey(kKeyEsc);
  ASSERT_TRUE(BrowseResults(ctx_, request_).ok());
  EXPECT_EQ(menu_.lines[1], "(Esc) Quit");
  EXPECT_EQ(menu_.lines[2], "");
}

TEST_F(BrowseResultsTest, BareNameInTheCurrentDirectoryElseCouldNotFind) {
  settings_.debug = true;
  WriteFile("c/work/big.txt", "cat dog\r\n");
  List({4, 5});
  // Each message waits for a key, and keys typed before it are dropped: all come when asked.
  FeedKeyWhenAsked(kKeyEnter);  // C:\GONE\BIG.TXT: C:\WORK\BIG.TXT instead
  FeedKeyWhenAsked(0, 80);
  FeedKeyWhenAsked(kKeyEnter);  // found nowhere
  FeedKeyWhenAsked('x');        // the message's key
  FeedKeyWhenAsked(kKeyEsc);
  ASSERT_TRUE(BrowseResults(ctx_, request_).ok());
  const std::vector<std::string> printed = PrintedLines();
  EXPECT_EQ(DebugLines(),
            (Args{"DEBUG: BROWSIT.EXE " + Host("c/work/big.txt") + " /WRAP /H  CAT DOG"}));
  EXPECT_NE(std::find(printed.begin(), printed.end(),
                      "Could not find NOWHERE.TXT in specified location or default directory"),
            printed.end());
}

TEST_F(BrowseResultsTest, TheViewerGetsItsArgumentsAsTheyAreAndAMissingOneIsReported) {
  // The viewer by its DOS path, in lower case on the host; it writes its arguments NUL-separated.
  const std::string out = Host("args.bin");
  WriteFile("c/work/view.sh", "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + out + "'\n");
  ASSERT_EQ(chmod(Host("c/work/view.sh").c_str(), 0755), 0);
  settings_.viewer = "C:\\WORK\\VIEW.SH";
  List({3, 2});
  FeedKey(kKeyEnter);
  FeedKey(kKeyEsc);
  ASSERT_TRUE(BrowseResults(ctx_, request_).ok());
  const std::string docs = Host("c/work/docs/");
  EXPECT_EQ(ReadFile(out), NulSeparated({docs + odd_name_, "/WRAP", "/H", "CAT", "DOG"}));
  FeedKey(0, 80);
  FeedKey(kKeyEnter);
  FeedKey(kKeyEsc);
  ASSERT_TRUE(BrowseResults(ctx_, request_).ok());
  EXPECT_EQ(ReadFile(out),
            NulSeparated({docs + "big.txt", "/120-180", "/WRAP", "/H", "CAT", "DOG"}));

  settings_.viewer = "NOSUCHVIEWER.EXE";
  ClearPrintedText();
  FeedKeyWhenAsked(kKeyEnter);
  FeedKeyWhenAsked('x');
  FeedKeyWhenAsked(kKeyEsc);
  ASSERT_TRUE(BrowseResults(ctx_, request_).ok());
  EXPECT_EQ(PrintedText(),
            "Viewer NOSUCHVIEWER.EXE not found in the searcher's directory or on the PATH\n"
            "Press any key to return to the list");
}

}  // namespace
}  // namespace lexi
