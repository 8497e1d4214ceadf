// The indexer's switch table, name completion, settings echo and code-table rows.
#include "indexer/indexer_switches.h"

#include <gtest/gtest.h>

#include "indexer/indexer_help.h"
#include "tests/common/fs/drive_fixture.h"

namespace lexi {
namespace {

// Runs switch lines through MatchIndexerSwitches on fresh settings, so each expectation starts
// from the defaults, and hands back the settings plus, when asked, the outcome. The outcome tells
// whether to run, show help or the code table, or refuse a word. The later tests skip parsing:
// they fill the settings by hand to check the echo lines, ask for single rows of the code table,
// and complete names against real files on a private drive.
IndexerSettings Match(const std::string& line, SwitchOutcome* outcome = nullptr) {
  IndexerSettings settings;
  SwitchOutcome result = MatchIndexerSwitches(line, &settings);
  if (outcome != nullptr) *outcome = result;
  return settings;
}

TEST(IndexerSwitches, ValuesOfEachSwitch) {
  // After /C an equals sign selects the kind of control file, while other text names the file
  // itself. In /SKIP= a literal character and a hex code mix: # stays and &H3B is 59, a semicolon.
  IndexerSettings s = Match(
      "/fdocs /cList.Txt /C=F /4 /AREA=manuals /SKIP=#&H3B /TD:\\tmp /UPDATE /PACK /DEBUG /DUMP");
  EXPECT_EQ(s.core_name, "DOCS");
  EXPECT_EQ(s.control_file, "LIST.TXT");
  EXPECT_EQ(s.control_kind, 'F');
  EXPECT_EQ(s.min_word_length, 4);
  EXPECT_EQ(s.area, "MANUALS");
  EXPECT_EQ(s.skip_chars, "#;");
  EXPECT_EQ(s.temp_dir, "D:\\TMP");
  EXPECT_EQ(s.disposition, Disposition::kUpdate);
  EXPECT_TRUE(s.pack);
  EXPECT_TRUE(s.debug);
  EXPECT_TRUE(s.dump);
}

TEST(IndexerSwitches, LaterWordWins) {
  // The second /ACCEPT= replaces the first instead of adding to it: X is a letter already, and
  // &H2D contributes the hyphen after Z.
  IndexerSettings s = Match("/ACCEPT=x /ACCEPT=&H2D /OVERWRITE /-OVERWRITE /PACK /-PACK /W5 /W1");
  EXPECT_EQ(s.word_chars, "ABCDEFGHIJKLMNOPQRSTUVWXYZ-");
  EXPECT_EQ(s.disposition, Disposition::kNew);
  EXPECT_FALSE(s.pack);
  EXPECT_EQ(s.title_weight, 1);
}

TEST(IndexerSwitches, AcceptKeepsCaseAndSkipNullEmpties) {
  // Unlike names and areas, accepted characters are not upper-cased, so the small e survives; \233
  // is decimal for E9. NULL is a keyword that clears the default semicolon.
  IndexerSettings s = Match("/accept=\\233e /SKIP=NULL");
  EXPECT_EQ(s.word_chars, std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + '\xE9' + "e");
  EXPECT_EQ(s.skip_chars, "");
}

TEST(IndexerSwitches, TitleWeightRoundsHalfToEven) {
  struct Case {
    const char* word;
    int weight;
  };
  // Ties go to the even neighbour, so 2.5 drops to 2 but 3.5 rises to 4. A missing or non-numeric
  // weight counts as 0, and a large one is capped at 32767.
  for (Case c : {Case{"/W2.5", 2}, Case{"/W3.5", 4}, Case{"/W0", 0}, Case{"/W", 0}, Case{"/WX", 0},
                 Case{"/W99999", 32767}}) {
    EXPECT_EQ(Match(c.word).title_weight, c.weight) << c.word;
  }
}

TEST(IndexerSwitches, SearcherSwitchesAreAcceptedWithoutEffect) {
  SwitchOutcome outcome;
  IndexerSettings s = Match(
      "/TOP=20 /TRUNC /-TRUNC /-VIEW /VP1=%F /OOUT.TXT /-O /XSTOP.TXT /SINCE=01-01-95 /PATH "
      "/-PATH /CONT=1 /-I /IMY.INI /INULL /INUL: /OVERASK",
      &outcome);
  EXPECT_EQ(outcome.kind, SwitchOutcome::kRun);
  // /TOP=20 and /TRUNC share their first letter with the /T directory switch, and /CONT=1 with /C,
  // so empty fields show that the longer words were not taken for those.
  EXPECT_EQ(s.temp_dir, "");
  EXPECT_EQ(s.control_file, "");
}

TEST(IndexerSwitches, HelpAndCodeTableAndRefusedWords) {
  struct Case {
    const char* line;
    SwitchOutcome::Kind kind;
    const char* bad;
  };
  // A refused word is reported upper-cased. /CLIST fails although /cList.Txt passes: a control
  // file needs its extension here.
  const Case cases[] = {
      {"help", SwitchOutcome::kHelp, ""},
      {"/Help", SwitchOutcome::kHelp, ""},
      {"/?", SwitchOutcome::kHelp, ""},
      {"/?&h", SwitchOutcome::kCodeTable, ""},
      {"/CLIST", SwitchOutcome::kInvalid, "/CLIST"},
      {"/TD", SwitchOutcome::kInvalid, "/TD"},
      {"/stop=x", SwitchOutcome::kInvalid, "/STOP=X"},
      {"/Q", SwitchOutcome::kInvalid, "/Q"},
      {"/IFILE", SwitchOutcome::kInvalid, "/IFILE"},
      {"/OFILE", SwitchOutcome::kInvalid, "/OFILE"},
      {"search", SwitchOutcome::kInvalid, "SEARCH"},
      // Words are handled in order: a bad word stops before a later request for help.
      {"/BAD /?", SwitchOutcome::kInvalid, "/BAD"},
  };
  for (const Case& c : cases) {
    SwitchOutcome outcome;
    Match(c.line, &outcome);
    EXPECT_EQ(outcome.kind, c.kind) << c.line;
    EXPECT_EQ(outcome.bad_word, c.bad) << c.line;
  }
}

TEST(IndexerSwitches, WordsAfterTheTwentyFifthAreIgnored) {
  std::string line;
  for (int i = 0; i < 25; ++i) line += "/PACK ";
  SwitchOutcome outcome;
  // /NOSUCH is word 26 and would make the line invalid if read; /FDOCS is word 27 and would set
  // the core name.
  IndexerSettings s = Match(line + "/NOSUCH /FDOCS", &outcome);
  EXPECT_EQ(outcome.kind, SwitchOutcome::kRun);
  EXPECT_EQ(s.core_name, "");
}

TEST(IndexerSwitches, EchoLines) {
  IndexerSettings s;
  s.core_name = "C:\\WORK\\DOCS";
  s.control_file = "C:\\WORK\\DOCS.CTL";
  EXPECT_EQ(CoreNameEcho(s), "Core name   : /FC:\\WORK\\DOCS");
  // L and the semicolon are defaults, as this test has set neither yet.
  EXPECT_EQ(ControlFileEcho(s), "Control file: /CC:\\WORK\\DOCS.CTL /C=L /SKIP=;");
  s.skip_chars.clear();
  s.control_kind = 'F';
  EXPECT_EQ(ControlFileEcho(s), "Control file: /CC:\\WORK\\DOCS.CTL /C=F /SKIP=(none)");
}

TEST(IndexerHelp, CodeTableRows) {
  const std::string row = CodeTableRow(0, 1);
  // A row is one border plus five cells of 13 characters, each with a border after it: 1 + 5 * 14
  // = 71. Column c, from 0, starts at 1 + 14c and holds code 100 * part + 20c + row, so offset 57
  // is column 4 and shows 80 + 1 = 81.
  ASSERT_EQ(row.size(), 71u);
  EXPECT_EQ(row.substr(0, 14), std::string("\xB3 \\001 &H01 \x01 "));
  EXPECT_EQ(CodeTableRow(0, 1).substr(57, 13), " \\081 &H51 Q ");
  // 61 is column 3, row 1 of part 0.
  EXPECT_EQ(CodeTableRow(0, 1).substr(43, 13), " \\061 &H3D = ");
  // Part 2 holds 200-299; codes above 255 are blank cells.
  EXPECT_EQ(CodeTableRow(2, 19).substr(57, 13), std::string(13, ' '));
  EXPECT_EQ(CodeTableRow(2, 15).substr(29, 13), " \\255 &HFF \xFF ");
}

class IndexerNames : public DriveFixture {};

TEST_F(IndexerNames, CoreNameAndControlFileAreCompleted) {
  // Completion looks for the control file on disk, so it must exist first.
  WriteFile("c/work/DOCS.CTL", "x\r\n");
  IndexerSettings s;
  s.core_name = "docs";
  EXPECT_EQ(CompleteIndexerNames(&s), "");
  EXPECT_EQ(s.core_name, "C:\\WORK\\DOCS");
  EXPECT_EQ(s.control_file, "C:\\WORK\\DOCS.CTL");
}

TEST_F(IndexerNames, LongCoreNameIsCut) {
  WriteFile("c/work/ABCDEFGH.CTL", "x\r\n");
  IndexerSettings s;
  // Eleven characters are cut to eight without an error, and the control file is then sought under
  // the cut name.
  s.core_name = "ABCDEFGHIJK";
  EXPECT_EQ(CompleteIndexerNames(&s), "");
  EXPECT_EQ(s.core_name, "C:\\WORK\\ABCDEFGH");
}

TEST_F(IndexerNames, Errors) {
  WriteFile("c/work/LIST.TXT", "x\r\n");
  struct Case {
    const char* core;
    const char* control;
    const char* message;
  };
  // An empty message means success. The last case passes without a DOCS.CTL because a control file
  // that is named replaces the one derived from the core name.
  const Case cases[] = {
      {"", "", "Required parameter missing; no core name specified"},
      {"DOCS.X", "", "Invalid corename.  Can specify up to 8 characters, no extension"},
      {"Q:\\DOCS", "", "Invalid corename.  Can specify up to 8 characters, no extension"},
      {"DOCS", "", "Could not find control file C:\\WORK\\DOCS.CTL"},
      {"DOCS", "MISSING.TXT", "Could not find control file C:\\WORK\\MISSING.TXT"},
      {"DOCS", "LIST.TXT", ""},
  };
  for (const Case& c : cases) {
    IndexerSettings s;
    s.core_name = c.core;
    s.control_file = c.control;
    EXPECT_EQ(CompleteIndexerNames(&s), c.message) << c.core << " " << c.control;
  }
}

}  // namespace
}  // namespace lexi
