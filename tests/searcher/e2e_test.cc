// End-to-end runs of lexiseek on small fixtures indexed by the real leximill: the lines on the
// screen (stdout redirected), the output file, exit codes and the temporary tables.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/indexer/e2e_fixture.h"

// Indexes small documents with leximill, searches the result with lexiseek, and compares what the
// search leaves behind: screen lines, the output file, the exit code and the temporary directory.
// The usual order is documents first, then Index, then Format for the result lines, then Seek,
// because the indexer records the files as they stand and the searcher reads its init file when it
// starts. Tests that need programs running side by side, or a process to kill, use Spawn and Wait
// instead of Seek.
extern char** environ;

namespace lexi {
namespace {

using Lines = std::vector<std::string>;

// The time of day appears as hh:mm:ss in the lines a RunResult holds, so expected lines can be
// compared as fixed text. Lines[0] of a run is this banner, which is why the tests that slice the
// output start at index 1.
const char* const kBanner =
    "hh:mm:ss: LEXISEEK                                         Last revised 09/08/95";
const char* const kLastHelpLine = "  /? or /HELP or HELP gives you this syntactical help";

// Ten words make a line and a line end always closes the text, so a multiple of ten leaves an
// empty line at the end. With n = 9 and "word" the result is 9 * 5 + 2 = 47 bytes; tests that
// check sizes or words per document count on this.
std::string Repeat(const std::string& word, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += word + (i % 10 == 9 ? "\r\n" : " ");
  return text + "\r\n";
}

// Paths given to Write, Read and Host are relative to the fixture's own root: "c/" below it is the
// searcher's drive C and "tmp" its TMPDIR. Seek waits for the run and captures its lines, while
// Spawn returns at once and leaves the output in a file.
class Lexiseek : public LeximillFixture {
 protected:
  // Indexes `control` (the lines of C:\IDX.CTL) into C:\IDX.ISA with leximill.
  void Index(const std::string& control, const std::vector<std::string>& extra = {}) {
    // The ASSERT below returns from this helper only, not from the calling test, which would go on
    // without an index. When a search fails oddly, look first for a failure reported here.
    Write("c/IDX.CTL", control);
    std::vector<std::string> args = {"/FIDX", "/OVERWRITE"};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = Run(args);
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }

  RunResult Seek(const std::vector<std::string>& args, const std::string& input = "",
                 const std::string& extra_env = "") {
    return RunProgram("lexiseek", args, "c", extra_env, input);
  }

  // The result line format, through the init file in the current directory.
  void Format(const std::string& format) { Write("c/LEXISEEK.INI", "FO=" + format + "\r\n"); }

  // The lines after the banner and the echo of the settings.
  static Lines SearchLines(const RunResult& r) {
    Lines lines;
    // The flag is raised after the push, so the "Other parms:" line itself stays out and the
    // result begins with the first "Search phrase" line or prompt. A run that ends before echoing
    // its settings gives an empty list.
    bool on = false;
    for (const std::string& l : r.lines) {
      if (on) lines.push_back(l);
      if (l.rfind("Other parms:", 0) == 0) on = true;
    }
    return lines;
  }

  // Directories the searchers left in the private TMPDIR.
  std::vector<std::string> TempLeft() const {
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(Host("tmp"))) {
      left.push_back(e.path().filename().string());
    }
    return left;
  }

  // Call it after Write and before Index, since /SINCE= is judged on the date the indexer stored.
  void SetDate(const std::string& relative, int year, int month, int day) const {
    struct tm local = {};
    // struct tm counts years from 1900 and months from 0, so 1994, 12, 31 becomes 94, 11, 31. Noon
    // keeps the date well away from midnight, and tm_isdst = -1 lets mktime work out whether
    // summer time applies.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = mktime(&local);
    times[0].tv_usec = times[1].tv_usec = 0;
    utimes(Host(relative).c_str(), times);
  }

  // Starts build/`program` in C:\ with `args`, its output in `out` (relative); returns its pid.
  pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
              const std::string& out, const std::string& extra_env = "") const {
    // The child gets just these variables and nothing inherited from the test process. The extra
    // entry must be added before envp is filled: the pointers lead into these strings, and a later
    // push_back could move them.
    std::vector<std::string> env = {"LEXIDRIVES=C=" + Host("c"), "PATH=/usr/bin:/bin",
                                    "TERM=dumb", "TMPDIR=" + Host("tmp")};
    if (!extra_env.empty()) env.push_back(extra_env);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_s = {std::string(LEXI_BINARY_DIR) + "/" + program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_s) argv.push_back(a.data());
    // posix_spawn finds the end of both arrays by their null pointer. The strings behind argv and
    // envp are locals that live until the call has returned, which is long enough because the
    // child has its own copy by then.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    // The actions run in the child in the order they are added. Descriptor 1 has to be opened
    // before it is duplicated onto 2, or the error output would go to the test's own stdout;
    // afterwards both streams share one file and one write position.
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, Host(out).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The runs work in the root of drive C.
    posix_spawn_file_actions_addchdir_np(&actions, Host("c").c_str());
    pid_t pid = -1;
    // argv[0] is a full path and posix_spawn does not search the PATH, so the program run is the
    // one in the build directory. The function works on locals, as the replacement test calls it
    // from three threads at once.
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Blocks until the process ends. A death by signal is folded into the code as shells do it, so
  // SIGTERM (15) gives 143; a program that exits by itself with 143 looks the same.
  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

// A.TXT has 3 + 2 + 495 = 500 words. B.TXT holds a cat but no dog, so it counts in the two hits of
// CAT and yet drops out of "Files:  1". The output file takes the shade as the single code page
// byte B1, whereas the screen gets its block characters in UTF-8.
TEST_F(Lexiseek, EveryPhraseMustMatchAndTheScoreIsHitsPerWord) {
  Write("c/docs/a.txt", "cat cat cat dog dog " + Repeat("filler", 495));
  Write("c/docs/b.txt", "cat " + Repeat("filler", 9));
  Index("C:\\DOCS\\*.TXT Some files\r\n");
  Format("%FNAME% %FOCCR% %FWORD% %FRATE% %FRATC%");
  RunResult r = Seek({"cat", "dog", "/FIDX", "/OOUT.TXT"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.lines, (Lines{kBanner, "Corename:         C:\\IDX",
                            "Output file name: OUT.TXT  /CONT=(none)",
                            "Other parms: /AREA=(none) /PATH /SINCE=(none) /TOP=15 /-TRUNC",
                            "Search phrase  1: CAT         Hits:   2",
                            "Search phrase  2: DOG         Hits:   1", "Files:  1",
                            "hh:mm:ss: Done"}));
  // 5 hits in 500 words: a score of 0.01, 10 per thousand, the medium shade.
  EXPECT_EQ(Read("c/OUT.TXT"), "A.TXT 5 500 10 \xB1\r\n");
  EXPECT_TRUE(TempLeft().empty());
}

// Each document has ten words (a.txt: 6 + 4, b.txt: 1 + 9), so the order by score is simply the
// order by occurrences. Changing one filler count would change the expected order too.
TEST_F(Lexiseek, PhrasesWordsAndTrunc) {
  Write("c/docs/a.txt", "abc abcd abcd abcxyz abcxyz abcxyz " + Repeat("other", 4));
  Write("c/docs/b.txt", "the " + Repeat("filler", 9));
  Write("c/docs/c.txt", "then then " + Repeat("filler", 8));
  Write("c/docs/d.txt", "these these these " + Repeat("filler", 7));
  Write("c/docs/e.txt", "cat cat cat " + Repeat("filler", 7));
  Index("C:\\DOCS\\*.TXT Files\r\n");
  Format("%FNAME% %FOCCR%");
  struct Case {
    std::vector<std::string> args;
    Lines phrases;  // the "Search phrase" lines
    std::string out;
  };
  // "Hits" counts matching words per document, not occurrences: ABC* finds abc, abcd and abcxyz in
  // one file, hence 3 hits, and 1 + 2 + 3 = 6 occurrences. Without /TRUNC a plain THE also matches
  // THEN and THESE. In the last case /ACCEPT= gives, as decimal codes, the backslash, 2 and 5 with
  // which the request \255* is typed.
  const Case cases[] = {
      // A prefix phrase adds up every word it matches and counts once toward the rule.
      {{"abc*", "/TRUNC"}, {"Search phrase  1: ABC*        Hits:   3"}, "A.TXT 6\r\n"},
      {{"abc", "/TRUNC"}, {"Search phrase  1: ABC         Hits:   1"}, "A.TXT 1\r\n"},
      {{"the", "/TRUNC"}, {"Search phrase  1: THE         Hits:   1"}, "B.TXT 1\r\n"},
      {{"the"},
       {"Search phrase  1: THE         Hits:   3"},
       "D.TXT 3\r\nC.TXT 2\r\nB.TXT 1\r\n"},
      // The same word twice: two phrases, each counting the occurrences.
      {{"cat", "cat"},
       {"Search phrase  1: CAT         Hits:   1", "Search phrase  2: CAT         Hits:   1"},
       "E.TXT 6\r\n"},
      // Code 255 made searchable by the code notation: the sentinel row is no word of a file.
      {{"/ACCEPT=\\092\\050\\053", "\\255*"},
       {"Search phrase  1: \xC2\xA0*          Hits:   0"},
       ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // OUT.TXT stays there from the case before, so each run needs /OVERWRITE. It also makes the
    // empty result of the last case visible as an emptied file.
    for (const char* a : {"/FIDX", "/OOUT.TXT", "/OVERWRITE"}) args.push_back(a);
    RunResult r = Seek(args);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    Lines phrases;
    for (const std::string& l : r.lines) {
      if (l.rfind("Search phrase", 0) == 0) phrases.push_back(l);
    }
    EXPECT_EQ(phrases, c.phrases) << c.args[0];
    EXPECT_EQ(Read("c/OUT.TXT"), c.out) << c.args[0];
  }
}

// The heading's word belongs to its item: "one cat cat words words" is 5 words with 2 cats (0.4),
// and "two cat" with seven fillers is 9 words with 1 (0.11), so the first item leads. Hits is 2,
// one for each item holding the word, although cat occurs three times.
TEST_F(Lexiseek, SplitItemsAreScoredApart) {
  Write("c/docs/book.txt",
        "== one\r\ncat cat words words\r\n== two\r\ncat " + Repeat("words", 7) + "== three\r\n"
        "none here at all\r\n");
  Index("C:\\DOCS\\BOOK.TXT /SPLIT=== /L1\r\n");
  Format("%FNAME% %FWORD% %FOCCR%");
  RunResult r = Seek({"cat", "/FIDX", "/OOUT.TXT"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(SearchLines(r), (Lines{"Search phrase  1: CAT         Hits:   2", "Files:  2",
                                   "hh:mm:ss: Done"}));
  EXPECT_EQ(Read("c/OUT.TXT"), "BOOK.TXT 5 2\r\nBOOK.TXT 9 1\r\n");
}

TEST_F(Lexiseek, TopAndSinceListTheNextBest) {
  // Nine files, the best first; the three best are from 1994.
  std::string control;
  // File i has 10 - i cats and 10 fillers, so the score falls steadily from 9/19 for F1 to 1/11
  // for F9. The dates of the first three are one day short of the /SINCE=950101 used below.
  for (int i = 1; i <= 9; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    Write("c/docs/" + name, Repeat("cat", 10 - i) + Repeat("filler", 10));
    if (i <= 3) SetDate("c/docs/" + name, 1994, 12, 31);
    control += "C:\\DOCS\\" + name + " File\r\n";
  }
  Index(control);
  Format("%FNAME% %FDATE(yy-mm-dd)%");
  // The places of the three old files go to the next best, so five lines still come out, F4 to F8.
  // Six files pass the date, but the figure after the exclusion is 5: it stops at /TOP=.
  RunResult r = Seek({"cat", "/FIDX", "/OOUT.TXT", "/TOP=5", "/SINCE=950101"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(HasLine(r, "Other parms: /AREA=(none) /PATH /SINCE=950101 /TOP=5 /-TRUNC"));
  EXPECT_TRUE(HasLine(r, "Files:  9   After /SINCE=yymmdd exclusion:  5")) << r.output;
  EXPECT_EQ(Read("c/OUT.TXT"),
            "F4.TXT 24-03-05\r\nF5.TXT 24-03-05\r\nF6.TXT 24-03-05\r\nF7.TXT 24-03-05\r\n"
            "F8.TXT 24-03-05\r\n");
  // Files of 2024 are not older than a date in 1999.
  r = Seek({"cat", "/FIDX", "/OOUT.TXT", "/OVERWRITE", "/TOP=2", "/SINCE=990601"});
  EXPECT_TRUE(HasLine(r, "Files:  9   After /SINCE=yymmdd exclusion:  2")) << r.output;
  EXPECT_EQ(Read("c/OUT.TXT"), "F4.TXT 24-03-05\r\nF5.TXT 24-03-05\r\n");
  // /TOP=0 lists nothing; an area no file has lists nothing.
  r = Seek({"cat", "/FIDX", "/OOUT.TXT", "/OVERWRITE", "/TOP=0"});
  EXPECT_EQ(Read("c/OUT.TXT"), "");
  r = Seek({"cat", "/FIDX", "/OOUT.TXT", "/OVERWRITE", "/AREA=NONE", "/SINCE=950101"});
  EXPECT_TRUE(HasLine(r, "Files:  9   After /SINCE=yymmdd and /AREA=string exclusions:  0"));
}

// The codes in /CONT= are decimal, so \032\032+ is two blanks and a plus sign. The size of 51 is 4
// bytes for "cat ", 45 for nine times "word " and 2 for the line end; one cat in ten words gives
// the rate of 100 per thousand. FPATH(9) and FNAME(12) are padded with blanks to their width.
TEST_F(Lexiseek, EveryFieldOfAFileAndContinuationLines) {
  Write("c/docs/readme.txt", "cat " + Repeat("word", 9));
  Index("C:\\DOCS\\README.TXT Install notes for the program and what to do when it stops\r\n",
        {"/AREA=MANUALS"});
  Format("[%FPATH(9)%|%FNAME(12)%|%FSIZE%|%FDATE%|%FTIME%|%FRATE%|%FWORD%|%FOCCR%|%FILLR(9)%|"
         "%FRATC%] %FDESC(20)%");
  RunResult r = Seek({"cat", "/FIDX", "/OOUT.TXT", "/CONT=\\032\\032+", "/AREA=MANUALS"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(HasLine(r, "Output file name: OUT.TXT  /CONT=  +"));
  EXPECT_TRUE(HasLine(r, "Files:  1   After /AREA=string exclusion:  1"));
  EXPECT_EQ(Read("c/OUT.TXT"),
            "[C:\\DOCS\\ |README.TXT  |51|03/05/24|10:20|100|10|1||\xDB] Install notes for\r\n"
            "  +the program and\r\n"
            "  +what to do when it\r\n"
            "  +stops\r\n");
}

// No init file is written here, so the built-in format is what is being checked. One cat in 40
// words is 25 per thousand, shown as the full block; on the screen it is the three bytes of its
// UTF-8 form, in an output file the single byte DB.
TEST_F(Lexiseek, ScreenLinesAndTheDefaultFormat) {
  Write("c/docs/readme.txt", "cat " + Repeat("word", 39));
  Index("C:\\DOCS\\README.TXT A description that is longer than forty-five characters here\r\n");
  RunResult r = Seek({"cat", "/FIDX", "/-VIEW", "/CONT=>>"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // The first result goes on after the "Files:" figure, as it was printed, and the report's
  // line end closes the list.
  EXPECT_EQ(SearchLines(r),
            (Lines{"Search phrase  1: CAT         Hits:   1",
                   "Files:  1   \xE2\x96\x88 README.TXT   03-05-24 A description that is longer than"
                   " forty-five",
                   ">>characters here", ""}));
}

TEST_F(Lexiseek, OutputFileDispositions) {
  Write("c/docs/a.txt", "cat " + Repeat("word", 9));
  Index("C:\\DOCS\\A.TXT A\r\n");
  Format("%FNAME%");
  struct Case {
    const char* mode;
    std::string out;
    const char* line;  // the last screen line
  };
  for (Case c : {Case{"/-OVERWRITE", "old\r\n",
                      "Output file already exists.  Specify /OVERWRITE next time"},
                 Case{"/OVERASK", "old\r\n", "Overwrite, Append to, or Quit (O,A,Q)? Q"},
                 Case{"/OVERWRITE", "A.TXT\r\n", "hh:mm:ss: Done"},
                 Case{"/APPEND", "old\r\nA.TXT\r\n", "hh:mm:ss: Done"}}) {
    // The old file is put back before each run, so that no case depends on what the one before
    // wrote. Seek passes no input here, which is why /OVERASK ends with the answer Q and the old
    // text kept. Refusing to overwrite still exits with 0.
    Write("c/OUT.TXT", "old\r\n");
    RunResult r = Seek({"cat", "/FIDX", "/OOUT.TXT", c.mode});
    EXPECT_EQ(r.exit_code, 0) << c.mode << r.output;
    EXPECT_EQ(Read("c/OUT.TXT"), c.out) << c.mode;
    EXPECT_EQ(r.lines.back(), c.line) << c.mode;
  }
  // A missing file is made, whatever the disposition.
  RunResult r = Seek({"cat", "/FIDX", "/ONEW.TXT", "/-OVERWRITE"});
  EXPECT_EQ(Read("c/NEW.TXT"), "A.TXT\r\n");
  // An output file that cannot be written ends the run without ": Done".
  ASSERT_EQ(symlink("/dev/full", Host("c/FULL.TXT").c_str()), 0);
  r = Seek({"cat", "/FIDX", "/OFULL.TXT"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_EQ(r.lines.back(), "Could not write to output file FULL.TXT");
  // An output file that cannot be opened ends the run.
  r = Seek({"cat", "/FIDX", "/OX:\\OUT.TXT"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.lines.back(), "Cannot open output file X:\\OUT.TXT");
}

TEST_F(Lexiseek, RequestsFromStandardInputUntilAnEmptyAnswer) {
  Write("c/docs/a.txt", "cat dog " + Repeat("word", 8));
  Write("c/docs/b.txt", "dog " + Repeat("word", 9));
  Index("C:\\DOCS\\*.TXT Files\r\n");
  Format("%FNAME%");
  // Four answers: a search, a search with two phrases, a word below the minimum length, and the
  // empty line that ends the run. A refused request leads back to the prompt and does not end the
  // program.
  RunResult r = Seek({"/FIDX", "/OOUT.TXT"}, "cat\ndog cat\nit\n\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(SearchLines(r),
            (Lines{"Search [Quit]? cat", "Search phrase  1: CAT         Hits:   1", "Files:  1",
                   "LEXISEEK...  Another search?", "Search [Quit]? dog cat",
                   "Search phrase  1: DOG         Hits:   2",
                   "Search phrase  2: CAT         Hits:   1", "Files:  1",
                   "LEXISEEK...  Another search?", "Search [Quit]? it",
                   "Skipping IT--minimum length is 3", "No valid words to search for.",
                   "LEXISEEK...  Another search?", "Search [Quit]?",
                   "No search provided.  Done.", "hh:mm:ss: Done"}));
  // One A.TXT from each successful search: the second adds to the output file the run already has
  // open, and the disposition is not applied again between searches.
  EXPECT_EQ(Read("c/OUT.TXT"), "A.TXT\r\nA.TXT\r\n");
  EXPECT_TRUE(TempLeft().empty());
}

TEST_F(Lexiseek, FirstRequestAskedWhenTheCommandLineHoldsNone) {
  Write("c/docs/a.txt", "cat " + Repeat("word", 9));
  Index("C:\\DOCS\\A.TXT A\r\n");
  // Words that are all refused: the request is asked for, and that one search ends the run.
  RunResult r = Seek({"ab", "/FIDX", "/-VIEW"}, "cat\ndog\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(HasLine(r, "Skipping AB--minimum length is 3"));
  EXPECT_TRUE(HasLine(r, "Search [Quit]? cat"));
  EXPECT_FALSE(HasLine(r, "LEXISEEK...  Another search?"));
  // An empty first answer ends the run before any drive is probed or table opened.
  r = Seek({"/FIDX", "/-VIEW"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.lines.back(), "No search provided.  Done.");
  EXPECT_TRUE(TempLeft().empty());
}

TEST_F(Lexiseek, RequestMessages) {
  Write("c/docs/a.txt", "cat " + Repeat("word", 9));
  Index("C:\\DOCS\\A.TXT A\r\n");
  // Y2K loses its digit and is then too short, so it takes no place among the ten. DONT is phrase
  // 1 and AAA to III are phrases 2 to 10, which makes JJJ the eleventh and the one refused.
  std::vector<std::string> args = {"/FIDX", "/-VIEW", "y2k", "don't"};
  for (const char* w : {"aaa", "bbb", "ccc", "ddd", "eee", "fff", "ggg", "hhh", "iii", "jjj"}) {
    args.push_back(w);
  }
  RunResult r = Seek(args);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const Lines messages(r.lines.begin() + 1, r.lines.begin() + 6);
  EXPECT_EQ(messages, (Lines{"Translated Y2K request to YK", "Skipping YK--minimum length is 3",
                             "Translated DON'T request to DONT",
                             "Skipping JJJ--only 10 search strings allowed",
                             "Corename:         C:\\IDX"}));
  EXPECT_TRUE(HasLine(r, "Search phrase 10: III         Hits:   0"));
}

TEST_F(Lexiseek, FileNameRequests) {
  Write("c/docs/b/notes.txt", "beta " + Repeat("word", 9));
  Write("c/docs/a/notes.txt", "alpha " + Repeat("word", 9));
  // The control file lists directory B first, so the expected A\NOTES.TXT cannot come from the
  // order of indexing.
  Index("C:\\DOCS\\B\\NOTES.TXT Second\r\nC:\\DOCS\\A\\NOTES.TXT First\r\n");
  Format("%FPATH%%FNAME% %FRATE% %FOCCR%");
  // One file name among the words turns the whole request into a file name search: CAT and DOG get
  // no phrase line. Such a result has no score or occurrences, so both fields are 0.
  RunResult r = Seek({"cat", "notes.txt", "dog", "/FIDX", "/OOUT.TXT"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(SearchLines(r), (Lines{"Search phrase  1: NOTES.TXT     Hits:   1", "",
                                   "hh:mm:ss: Done"}));
  // Only the first in ByName order (file name, then directory).
  EXPECT_EQ(Read("c/OUT.TXT"), "C:\\DOCS\\A\\NOTES.TXT 0 0\r\n");
  r = Seek({"none.txt", "/FIDX", "/-VIEW"});
  EXPECT_EQ(SearchLines(r),
            (Lines{"Search phrase  1: NONE.TXT      Hits:   0", "Nothing found"}));
}

TEST_F(Lexiseek, NothingFoundAndTooManyFilesForTheMenu) {
  // 201 files is one more than the menu takes. The even numbers from 0 to 200 also hold a dog, 101
  // files, which gives the last search a count below the limit.
  for (int i = 0; i < 201; ++i) {
    Write("c/docs/f" + std::to_string(i) + ".txt",
          Repeat("cat", 1 + i % 7) + (i % 2 == 0 ? "dog\r\n" : ""));
  }
  Index("C:\\DOCS\\*.TXT Many\r\n");
  RunResult r = Seek({"cat", "/FIDX"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(HasLine(r, "File viewer (/V): BROWSIT.EXE"));
  EXPECT_TRUE(HasLine(r, "  Viewer parms:   /VP1=%F /WRAP /H %H   /VP2=%F /%L1-%L2 /WRAP /H %H"));
  EXPECT_EQ(SearchLines(r), (Lines{"Search phrase  1: CAT         Hits: 201",
                                   "Files:  201   Too many files retrieved to do anything "
                                   "interactive with.",
                                   "   Try a more restrictive request."}));
  Format("%FNAME%");
  // Writing to a file is not bound by the menu's limit, but the default /TOP=15 still applies,
  // hence 15 lines out of 201 matches.
  r = Seek({"cat", "/FIDX", "/OOUT.TXT"});
  std::istringstream out(Read("c/OUT.TXT"));
  int lines = 0;
  for (std::string line; std::getline(out, line);) ++lines;
  EXPECT_EQ(lines, 15);
  r = Seek({"cat", "zebra", "/FIDX", "/-VIEW"});
  EXPECT_EQ(SearchLines(r).back(), "Files:  0   Nothing found");
  // With a viewer and no more than 200 files the lines are kept for the menu, not printed.
  r = Seek({"cat", "dog", "/FIDX", "/VLIST.COM", "/TOP=3"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(SearchLines(r).back(), "Files:  101") << r.output;
}

TEST_F(Lexiseek, WideTotalsAndDocumentsWithoutWords) {
  // 20000 occurrences, twice: a total beyond 16 bits, shown held at 32767, scored whole.
  Write("c/docs/big.txt", Repeat("cat", 20000));
  // A document whose text holds no word: its description is all it has.
  Write("c/docs/nowords.txt", "12 34 56\r\n");
  // A phrase that matches more rows than its figure has columns.
  std::string many;
  // The three letters after wx are the digits of i written as a to j, so the words run from wxaaa
  // to wxjjj, 1000 different ones. They give 1000 hits in a single document, a figure with four
  // digits where the column has room for three.
  for (int i = 0; i < 1000; ++i) {
    many += "wx" + std::string(1, static_cast<char>('a' + i / 100)) +
            static_cast<char>('a' + i / 10 % 10) + static_cast<char>('a' + i % 10) +
            (i % 10 == 9 ? "\r\n" : " ");
  }
  Write("c/docs/many.txt", many);
  Index("C:\\DOCS\\BIG.TXT Big\r\nC:\\DOCS\\NOWORDS.TXT Unicorn\r\nC:\\DOCS\\MANY.TXT Many\r\n");
  Format("%FNAME% %FOCCR% %FRATE% %FWORD%");
  // 2 * 20000 = 40000 occurrences over 20000 words is a score of 2, or 2000 per thousand. Scoring
  // from the held figure would give 32767 / 20000, about 1638, so the rate shows that the whole
  // total is used.
  RunResult r = Seek({"cat", "cat", "/FIDX", "/OOUT.TXT"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(Read("c/OUT.TXT"), "BIG.TXT 32767 2000 20000\r\n");
  // A word in the description counts as three occurrences. With no words in the text the rate is
  // 3000, as if the divisor were 1, while the word field still shows 0.
  r = Seek({"unicorn", "/FIDX", "/OOUT.TXT", "/OVERWRITE"});
  EXPECT_EQ(Read("c/OUT.TXT"), "NOWORDS.TXT 3 3000 0\r\n");
  r = Seek({"wx*", "/FIDX", "/OOUT.TXT", "/OVERWRITE"});
  EXPECT_TRUE(HasLine(r, "Search phrase  1: WX*         Hits: 1000")) << r.output;
}

TEST_F(Lexiseek, HelpScreen) {
  // No index is built for this test: the help comes before any corename is needed. The 47 lines
  // are the banner and 46 lines of help, a figure the settings test relies on as well.
  RunResult r = Seek({"/?"});
  EXPECT_EQ(r.exit_code, 255);
  ASSERT_EQ(r.lines.size(), 47u) << r.output;
  EXPECT_EQ(r.lines[1], "LEXISEEK  Command syntax:");
  EXPECT_EQ(r.lines[2], "  LEXISEEK [ string [ string ]... ] /Fcorename [ /2 | /3 | /4 | /5 ]");
  EXPECT_EQ(r.lines[21], "  /VP2=parms passes in the default viewing parms for split-item files");
  EXPECT_EQ(r.lines[25], "     in, so a search for \"THE\" will not pick up \"THESE\"");
  EXPECT_EQ(r.lines[46], kLastHelpLine);
}

TEST_F(Lexiseek, SettingsErrorsShowTheHelp) {
  Write("c/docs/a.txt", "cat " + Repeat("word", 9));
  Index("C:\\DOCS\\A.TXT A\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string format;  // FO= line of the init file, when not empty
    Lines message;       // the lines before the help screen
  };
  // The expected lines also fix when an error is found. Those that begin with "Corename:" come up
  // after the name was accepted and echoed, the others before. Several cases give no search words,
  // and their messages show that the settings are checked before a request is asked for.
  const Case cases[] = {
      {{"/FIDX", "/UPDATE"}, "", {"Invalid parameter \"/UPDATE\""}},
      {{"cat", "/OUT", "/FIDX"}, "", {"Invalid parameter \"/OUT\""}},
      {{"cat"}, "", {"No corename specified."}},
      {{"/FIDX", "/XNONE.TXT"}, "", {"Could not find exclusion file: C:\\NONE.TXT"}},
      {{"/FNODIR\\IDX"},
       "",
       {"Invalid corename NODIR\\IDX.  Can only specify up to 7 characters for it."}},
      {{"/FIDX.DAT"}, "", {"Invalid corename IDX.DAT.  Can only specify up to 7 characters for it."}},
      {{"/FNONE"},
       "",
       {"Corename:         C:\\NONE", "Could not find C:\\NONE.ISA",
        "  Check /Ffilename parameter."}},
      {{"/FIDX"}, "%FNAME(0)%", {"Corename:         C:\\IDX", "Invalid format specifier for %FNAME(0)%"}},
      {{"/FIDX"}, "%FOO%", {"Corename:         C:\\IDX", "Invalid format variable in %FOO%"}},
      {{"/FIDX"}, "50%", {"Corename:         C:\\IDX", "Missing paired format string after %"}},
      {{"/FIDX", "/-VIEW", "/SINCE=9501"},
       "",
       {"Corename:         C:\\IDX", "Invalid /SINCE=yymmdd specification"}},
      {{"/FIDX", "/-VIEW", "/SINCE=ABCDEF"},
       "",
       {"Corename:         C:\\IDX", "Invalid /SINCE=yymmdd specification"}},
  };
  for (const Case& c : cases) {
    // The init file outlives a run, so a case without a format has to remove it, or the faulty FO=
    // line of the case before would be reported again.
    if (c.format.empty()) {
      std::filesystem::remove(Host("c/LEXISEEK.INI"));
    } else {
      Format(c.format);
    }
    RunResult r = Seek(c.args);
    EXPECT_EQ(r.exit_code, 255) << c.args[0];
    // One banner line, the message and 46 lines of help make message.size() + 47. The check stops
    // the test before the slices below could reach past the end.
    ASSERT_GT(r.lines.size(), c.message.size() + 46) << r.output;
    EXPECT_EQ(Lines(r.lines.begin() + 1, r.lines.begin() + 1 + c.message.size()), c.message)
        << r.output;
    EXPECT_EQ(r.lines[c.message.size() + 1], "LEXISEEK  Command syntax:") << r.output;
    EXPECT_EQ(r.lines.back(), kLastHelpLine);
  }
  std::filesystem::remove(Host("c/LEXISEEK.INI"));
  // Six characters starting with a number pass; /TOP= above 100 is lowered.
  RunResult r = Seek({"cat", "/FIDX", "/-VIEW", "/SINCE=9XXXXX", "/TOP=150"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(HasLine(r, "Sorry.  /TOP=n is limited to 100; switching for you..."));
  EXPECT_TRUE(HasLine(r, "Other parms: /AREA=(none) /PATH /SINCE=9XXXXX /TOP=100 /-TRUNC"));
}

TEST_F(Lexiseek, ExclusionFileAndDebugTrace) {
  Write("c/docs/a.txt", "the cat " + Repeat("word", 8));
  Index("C:\\DOCS\\A.TXT A\r\n");
  Write("c/STOP.TXT", "the\r\n;comment\r\n\r\n");
  // Tracing starts with the argument after /DEBUG, which is why the first number shown is 2. THE
  // stays a phrase although the exclusion file names it.
  RunResult r = Seek({"/DEBUG", "the", "cat", "/FIDX", "/XSTOP.TXT", "/-VIEW"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string dir = Host("tmp") + "/lexiseek-";
  ASSERT_GE(r.lines.size(), 14u) << r.output;
  // Words of the command line are taken before the exclusion file is read.
  EXPECT_EQ(Lines(r.lines.begin() + 1, r.lines.begin() + 10),
            (Lines{"DEBUG:  2     THE", "DEBUG: (GetStr)= 1 THE", "DEBUG:  3     CAT",
                   "DEBUG: (GetStr)= 2 CAT", "DEBUG:  4     /FIDX", "DEBUG:  5     /XSTOP.TXT",
                   "DEBUG:  6     /-VIEW", "Corename:         C:\\IDX",
                   "Other parms: /AREA=(none) /PATH /SINCE=(none) /TOP=15 /-TRUNC"}));
  EXPECT_EQ(r.lines[10], "DEBUG: Opening C:\\IDX.ISA (FileInfo)");
  EXPECT_EQ(r.lines[11], "DEBUG: Opening C:\\IDX.ISA (WordRec)");
  // The temporary tables' real paths, in the run's private directory.
  for (int i : {12, 13}) {
    // 15 is the length of "DEBUG: Opening " and 24 that of "/{LEXISE1.ISA (FileHits)"; the table
    // names FileHits and FileWins are equally long, so one figure serves both. What follows
    // "lexiseek-" in the directory name is left unchecked.
    EXPECT_EQ(r.lines[i].substr(0, 15 + dir.size()), "DEBUG: Opening " + dir) << r.lines[i];
    EXPECT_EQ(r.lines[i].substr(r.lines[i].size() - 24),
              i == 12 ? "/{LEXISE1.ISA (FileHits)" : "/{LEXISE2.ISA (FileWins)");
  }
  // The same word comes from standard input this time, after the exclusion file was read: THE is
  // dropped without taking a number and CAT becomes phrase 1.
  r = Seek({"/FIDX", "/XSTOP.TXT", "/-VIEW"}, "the cat\n\n");
  EXPECT_TRUE(HasLine(r, "Search phrase  1: CAT         Hits:   1")) << r.output;
  EXPECT_FALSE(HasLine(r, "Search phrase  2: CAT         Hits:   1"));
  EXPECT_TRUE(TempLeft().empty());
}

TEST_F(Lexiseek, DamagedOrForeignDatabasesEndWithAMessage) {
  Write("c/docs/a.txt", "cat " + Repeat("word", 2000));
  Index("C:\\DOCS\\A.TXT A\r\n");
  const std::string good = Read("c/IDX.ISA");
  const std::string path = Host("c/IDX.ISA");
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // the start of the message
  };
  std::string garbled = good;
  // The first 8192 bytes stay as they were, so the file still begins like a database and the
  // damage is met further in. The expected text therefore ends after the path and leaves the kind
  // of fault open.
  for (std::size_t i = 8192; i < garbled.size(); ++i) garbled[i] = static_cast<char>(i * 7);
  const Case cases[] = {
      {"text", "not a database at all, just text\r\n", "Database " + path + " : not a database file"},
      {"truncated", good.substr(0, good.size() / 2), "Database " + path + " : file is damaged"},
      {"garbled", garbled, "Database " + path},
  };
  for (const Case& c : cases) {
    // Makes sure the owner can write to the database file before its contents are replaced.
    chmod(path.c_str(), 0644);
    Write("c/IDX.ISA", c.bytes);
    RunResult r = Seek({"cat", "/FIDX", "/-VIEW"});
    EXPECT_EQ(r.exit_code, 1) << c.name << r.output;
    // What was printed before the end is there, also after a fault ended the program.
    EXPECT_TRUE(HasLine(r, "Corename:         C:\\IDX")) << c.name << r.output;
    // The message may come on the screen or on the error output, so both are searched.
    const std::string all = r.output + Read("out.txt.err");
    EXPECT_NE(all.find(c.message), std::string::npos) << c.name << all;
    EXPECT_TRUE(TempLeft().empty()) << c.name;
  }
  // An index database file without the word table.
  std::filesystem::remove(path);
  {
    // A file with the FileInfo table and its index, but no WordRec. The block ends the store's
    // life, so the file is no longer held by the test when the searcher opens it.
    TableStore store;
    int t = 0;
    ASSERT_TRUE(store.OpenTable(path, kFileInfo, FileInfoLayout(), &t).ok());
    ASSERT_TRUE(store.CreateIndex(t, kByDoc, false, FileInfoByDocKey()).ok());
  }
  RunResult r = Seek({"cat", "/FIDX", "/-VIEW"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.lines.back(), "Database " + path + " : holds no table WordRec");
}

TEST_F(Lexiseek, TwoSearchersWhileTheIndexerReplacesTheDatabase) {
  std::string control;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    // File i has i + 1 cats among i + 51 words, so no two scores are equal and the order is fixed.
    // F39 with 40 cats comes first.
    Write("c/docs/" + name, Repeat("cat", 1 + i) + Repeat("filler", 50));
    control += "C:\\DOCS\\" + name + " File\r\n";
  }
  Index(control);
  Format("%FNAME% %FOCCR%");
  ASSERT_EQ(Seek({"cat", "/FIDX", "/OEXPECT.TXT"}).exit_code, 0);
  // The documents never change during the test, so each update rebuilds the same content and a
  // search must give this text whichever database it meets, the old or the new. A mixture of the
  // two would show as a difference.
  const std::string expected = Read("c/EXPECT.TXT");
  ASSERT_NE(expected.find("F39.TXT 40"), std::string::npos) << expected;

  std::atomic<bool> stop{false};
  std::atomic<int> updates{0};
  std::thread indexer([&] {
    while (!stop) {
      const int code = Wait(Spawn("leximill", {"/FIDX", "/UPDATE"}, "mill.log"));
      EXPECT_EQ(code, 0) << Read("mill.log");
      ++updates;
    }
  });
  // Each searcher has its own output file and log, so the two meet only at the database and in the
  // shared temporary directory.
  auto searcher = [&](int n) {
    const std::string out = "S" + std::to_string(n) + ".TXT";
    for (int round = 0; round < 25; ++round) {
      const int code =
          Wait(Spawn("lexiseek", {"cat", "/FIDX", "/O" + out, "/OVERWRITE"}, out + ".log"));
      EXPECT_EQ(code, 0) << Read(out + ".log");
      EXPECT_EQ(Read("c/" + out), expected) << round;
    }
  };
  std::thread first(searcher, 1), second(searcher, 2);
  first.join();
  second.join();
  // Set only after both searchers have ended, so that updates go on through all their rounds. The
  // indexer thread finishes the update it is in before it sees the flag.
  stop = true;
  indexer.join();
  EXPECT_GT(updates.load(), 0);
  EXPECT_TRUE(TempLeft().empty());
}

TEST_F(Lexiseek, ASignalRemovesThePrivateDirectory) {
  // Without /TRUNC the request CAT matches all four words, so the scan has more than one row to go
  // through.
  Write("c/docs/a.txt", Repeat("cat catalog catch cattle", 10));
  Index("C:\\DOCS\\A.TXT A\r\n");
  const pid_t pid =
      Spawn("lexiseek", {"cat", "/FIDX", "/-VIEW"}, "seek.log", "LEXISEEK_TEST_SCAN_DELAY_US=300000");
  // Waits up to about 10 s (1000 times 10 ms) for the first temporary table to appear. By then the
  // private directory certainly exists, so finding none after the signal means it was removed and
  // not that it had never been made.
  bool scanning = false;
  for (int i = 0; i < 1000 && !scanning; ++i) {
    usleep(10000);
    for (const std::string& d : TempLeft()) {
      scanning = scanning || std::filesystem::exists(Host("tmp/" + d + "/{LEXISE1.ISA"));
    }
  }
  ASSERT_TRUE(scanning);
  kill(pid, SIGTERM);
  // Collecting the process first matters: the directory is looked at only once the program has
  // ended. Had the search finished before the signal, the code would be 0 and this check would
  // fail.
  EXPECT_EQ(Wait(pid), 128 + SIGTERM);
  EXPECT_TRUE(TempLeft().empty());
}

}  // namespace
}  // namespace lexi
