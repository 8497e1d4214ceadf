// The searcher's switch table and the checks that follow it. Words are matched in the order of
// the table below (the whole switch line is upper case already), and the first row that matches
// decides.
#include "searcher/searcher_switches.h"

#include <string_view>
#include <vector>

#include "common/console/console.h"
#include "common/console/console_helpers.h"
#include "common/fs/dos_names.h"
#include "common/fs/extfspec.h"
#include "common/fs/file_services.h"
#include "common/fs/line_reader.h"
#include "common/fs/process.h"
#include "common/switches/switch_line.h"
#include "common/text/char_codes.h"
#include "common/text/number_format.h"
#include "common/text/strings.h"
#include "common/words/words.h"
#include "searcher/searcher_help.h"

namespace lexi {
namespace {

// Turns the upper-cased switch line into searcher settings and gets the run ready to search.
// ParseSearcherSwitches drives it: the line is split, each word is tried against the switch table,
// and words that are no switches go to the search request. The names, the result format, the
// output and the limits are then checked in that order. The steps share one settings object and
// change it in place, so later steps work with names that earlier ones completed. A failed check
// does not return; it prints a message and ends the program.
constexpr int kMaxWords = 25;
constexpr int kExitFailure = 1;
constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// substr clips at the end of the text, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool HasDot(std::string_view text) { return text.find('.') != std::string_view::npos; }

// Rows 2 to 34 of the table; false when none takes the word. The indexer's switches are accepted
// without effect, so that one init file serves both programs; each is tested where the table's
// order places it.
bool MatchSwitch(const std::string& u, SearcherSettings* s) {
  if (u == "/2" || u == "/3" || u == "/4" || u == "/5") {
    // The digit character becomes its value, so "/4" gives 4.
    s->min_word_length = u[1] - '0';
  } else if (StartsWith(u, "/ACCEPT=")) {
    // The set is rebuilt from the letters each time, so a second /ACCEPT= replaces the characters
    // of the first instead of adding to them.
    s->word_chars = std::string(kLetters) + TranslateCodes(u.substr(8));
  } else if (u == "/APPEND") {
    s->overwrite_mode = kOverwriteAppend;
  } else if (StartsWith(u, "/AREA=")) {
    s->area = u.substr(6);
  } else if (u == "/C=L" || u == "/C=F") {
    // the indexer's
  } else if (StartsWith(u, "/CONT=")) {
    // This row must stay above the "/C" row below, which would otherwise swallow a continuation
    // text that holds a dot.
    s->continuation = TranslateCodes(u.substr(6));
  } else if (StartsWith(u, "/C") && HasDot(u)) {
    // the indexer's control file
  } else if (u == "/DEBUG") {
    s->debug = true;
  } else if (u == "/DUMP") {
    // the indexer's
  } else if (StartsWith(u, "/F")) {
    // Takes any word that starts with "/F"; a bare "/F" leaves the name empty, which CheckNames
    // rejects.
    s->core_name = u.substr(2);
  } else if (u == "/-I" || (StartsWith(u, "/I") && HasDot(u)) || u == "/INUL:" ||
             u == "/INULL") {
    // the init loader acts on these
  } else if (u == "/OVERASK") {
    s->overwrite_mode = kOverwriteAsk;
  } else if (u == "/OVERWRITE") {
    s->overwrite_mode = kOverwriteYes;
  } else if (u == "/-OVERWRITE") {
    s->overwrite_mode = kOverwriteNever;
  } else if (u == "/-O") {
    s->output_file.clear();
  } else if (StartsWith(u, "/O") && HasDot(u)) {
    // An output file and a viewer exclude each other, and the later switch wins: this row clears
    // the viewer, and the "/V" row clears the output file.
    s->output_file = u.substr(2);
    s->viewer.clear();
  } else if (u == "/PACK" || u == "/-PACK") {
    // the indexer's
  } else if (u == "/PATH") {
    s->path_flag = false;
  } else if (u == "/-PATH") {
    s->path_flag = true;
  } else if (StartsWith(u, "/SINCE=")) {
    s->since = u.substr(7);
  } else if (StartsWith(u, "/SKIP=")) {
    // the indexer's
  } else if (StartsWith(u, "/TOP=")) {
    s->top_count = TopCountFrom(u.substr(5));
  } else if (u == "/TRUNC") {
    s->whole_words = true;
  } else if (u == "/-TRUNC") {
    s->whole_words = false;
  } else if (StartsWith(u, "/T") && u.size() >= 4 && u[3] == ':') {
    // the indexer's temporary location
  } else if (u == "/-VIEW") {
    s->viewer.clear();
  } else if (StartsWith(u, "/VP1=")) {
    // The two template rows stand before the plain "/V" row, which would take "/VP1=..." as a
    // viewer name.
    s->single_parms = u.substr(5);
  } else if (StartsWith(u, "/VP2=")) {
    s->split_parms = u.substr(5);
  } else if (StartsWith(u, "/V")) {
    s->viewer = u.substr(2);
    s->output_file.clear();
  } else if (StartsWith(u, "/W")) {
    // the indexer's title weight
  } else if (StartsWith(u, "/X")) {
    s->exclusion_file = u.substr(2);
  } else {
    // Left to the caller, which tells an unknown switch from a search word by the leading slash.
    return false;
  }
  return true;
}

// Never returns, because the help screen ends the program; callers rely on that and carry on
// without an else branch.
[[noreturn]] void FailWithHelp(const std::string& message) {
  PrintLine(message);
  ShowSearcherHelp();
}

// For failures that the help screen would not explain: the message alone, then exit code 1.
[[noreturn]] void Fail(const std::string& message) {
  PrintLine(message);
  EndProgram(kExitFailure);
}

// Steps 2 to 5: the core name, the exclusion file and the database.
void CheckNames(SearcherSettings* s) {
  if (s->core_name.empty()) FailWithHelp("No corename specified.");
  if (!s->exclusion_file.empty()) {
    std::string completed;
    int status = 0;
    // The name is completed before the existence test, so the error message shows the name that
    // was really looked for.
    EXTFSPEC(s->exclusion_file, "", &completed, &status);
    s->exclusion_file = completed;
    if (!FileExists(s->exclusion_file)) {
      FailWithHelp("Could not find exclusion file: " + s->exclusion_file);
    }
    s->excluded = ExcludedWords(s->exclusion_file);
  }
  std::string completed;
  int status = 0;
  EXTFSPEC(s->core_name + ".ISA", "", &completed, &status);
  // A core name given with an extension completes to a name that no longer ends in ".ISA".
  if (status != 0 || completed.size() < 4 || completed.substr(completed.size() - 4) != ".ISA") {
    FailWithHelp("Invalid corename " + s->core_name +
                 ".  Can only specify up to 7 characters for it.");
  }
  // Cuts the four characters of ".ISA" off again, which the test above has proved to be there. If
  // "CATS.ISA" completes to "C:\DB\CATS.ISA", the core name becomes "C:\DB\CATS".
  s->core_name = completed.substr(0, completed.size() - 4);
  PrintLine("Corename:         " + s->core_name);
  s->database = s->core_name + ".ISA";
  if (!FileExists(s->database)) {
    PrintLine("Could not find " + s->database);
    FailWithHelp("  Check /Ffilename parameter.");
  }
}

// Step 6: the result format, from the init file's FO= or F= lines or the default.
CompiledFormat CompileResultFormat() {
  std::string init_host;
  // With no init file name, or one that has no host path, an empty path is passed on.
  if (!InitFileName().empty()) init_host = HostPath(InitFileName()).value_or(std::string());
  FormatCompilation compiled = CompileFormat(FormatFromInitFile(init_host));
  if (!compiled.ok()) FailWithHelp(compiled.error);
  return compiled.format;
}

// Step 7: the output file, or the viewer and its templates.
std::FILE* PrepareOutput(SearcherSettings* s) {
  // Stays null unless an output file is set, also when neither output file nor viewer is in force.
  std::FILE* file = nullptr;
  if (s->HasOutputFile()) {
    PrintLine("Output file name: " + s->output_file + "  /CONT=" +
              (s->continuation.empty() ? std::string("(none)") : s->continuation));
    const OutputFileOutcome outcome =
        CheckOutputFile(s->output_file, 5, true, s->overwrite_mode, &file);
    // A stop is not an error and ends with 0, while a file that cannot be used ends with 1.
    if (outcome.step == OutputFileOutcome::kStop) EndProgram(0);
    if (outcome.step == OutputFileOutcome::kFailed) Fail(outcome.error.message());
  } else if (s->HasViewer()) {
    const std::string single = ShownViewerParms(s->single_parms);
    const std::string split = ShownViewerParms(s->split_parms);
    PrintLine("File viewer (/V): " + s->viewer);
    PrintLine("  Viewer parms:   /VP1=" + single + "   /VP2=" + split);
    // Marked only after the echo above, since the markers become control codes that do not belong
    // on the screen.
    s->single_parms = MarkedViewerParms(single, false);
    s->split_parms = MarkedViewerParms(split, true);
  }
  return file;
}

// Step 9: empty, or six characters whose leading number is not 0.
bool ValidSince(const std::string& since) {
  // "240131" passes, "2401" fails on its length and "000000" on its value.
  return since.empty() || (since.size() == 6 && ReadNumber(since) != 0);
}

// Step 11: asks until a word is accepted or the answer is empty. False after an empty answer.
bool AskFirstRequest(StartSettings* start) {
  for (;;) {
    if (!AskRequest(start->request, start->settings)) return false;
    // A non-empty answer can still yield no usable word, so the count decides whether to ask
    // again.
    if (start->request.count != 0) return true;
    PrintLine("No valid words to search for.");
    PauseSeconds(2);
  }
}

}  // namespace

int TopCountFrom(const std::string& rest) {
  const int n = RoundHalfEven(ReadNumber(rest));
  // Only the 16-bit range is enforced here, so "40000" gives 32767; the limit of kMaxTopCount is
  // applied later, with a message.
  return n > 32767 ? 32767 : n < -32768 ? -32768 : n;
}

SwitchOutcome MatchSearcherSwitches(const std::string& line, SearcherSettings* settings,
                                    SearchRequest* request) {
  SwitchOutcome outcome;
  const std::vector<std::string> words = SplitWords(line, " ", kMaxWords);
  // Words are counted from 1, and the unused places up to kMaxWords are read as empty strings and
  // skipped.
  for (int i = 1; i <= kMaxWords; ++i) {
    const std::string& u = words[static_cast<std::size_t>(i)];
    if (u.empty()) continue;
    // Tested before the word is matched, so /DEBUG itself is not echoed, only the words after it.
    if (settings->debug) PrintLine(PrintZones({"DEBUG: " + ConsoleNumber(int64_t{i}), u}));
    // "HELP" counts without a slash too, so it cannot be a search word on this line.
    if (u == "HELP" || u == "/HELP" || u == "/?") {
      outcome.kind = SwitchOutcome::kHelp;
      return outcome;
    }
    if (MatchSwitch(u, settings)) continue;
    if (u[0] == '/') {
      outcome.kind = SwitchOutcome::kInvalid;
      outcome.bad_word = u;
      return outcome;
    }
    // The word is added under the settings as they stand now; switches further along the line are
    // not yet in them.
    AddSearchString(*request, *settings, u);
    // Set even if the request took nothing from the word.
    settings->words_on_command_line = true;
  }
  return outcome;
}

std::string ExcludedWords(const std::string& dos_name) {
  std::string excluded = "^";
  LineReader reader;
  // A file that cannot be opened gives the same "^" as one without words.
  if (reader.Open(dos_name) != 0) return excluded;
  std::string line;
  while (reader.ReadLine(&line)) {
    const std::string word(TrimBlanks(UpperWord(line)));
    // The word is already trimmed, so an indented comment line is skipped as well.
    if (word.empty() || word[0] == ';' || word[0] == ':' || word[0] == '\'') continue;
    // Lines "the" and "and" give "^THE^AND^", where each word stands between two carets and can be
    // found whole.
    excluded += word + "^";
  }
  return excluded;
}

std::string ShownViewerParms(const std::string& parms) {
  std::string shown = parms.empty() ? std::string("%F") : parms;
  for (char& c : shown) {
    // The switch line is split at blanks, so a template has to write them as "_": "%F_/WRAP"
    // becomes "%F /WRAP".
    if (c == '_') c = ' ';
  }
  return shown;
}

std::string MarkedViewerParms(const std::string& shown, bool split_items) {
  std::string marked = shown;
  REPLACST(marked, "%F", "\x01", nullptr, nullptr);
  // In the single-item template "%L1" and "%L2" stay as plain text. The split one turns "%F
  // /%L1-%L2" into code 1, " /", code 2, "-", code 3.
  if (split_items) {
    REPLACST(marked, "%L1", "\x02", nullptr, nullptr);
    REPLACST(marked, "%L2", "\x03", nullptr, nullptr);
  }
  REPLACST(marked, "%H", "\x04", nullptr, nullptr);
  return marked;
}

std::string OtherParmsEcho(const SearcherSettings& s) {
  std::string line = "Other parms:";
  line += s.area.empty() ? " /AREA=(none)" : " /AREA=" + s.area;
  line += s.path_flag ? " /-PATH" : " /PATH";
  line += s.since.empty() ? " /SINCE=(none)" : " /SINCE=" + s.since;
  line += " /TOP=" + IntToStr(s.top_count);
  line += s.whole_words ? " /TRUNC" : " /-TRUNC";
  return line;
}

void ParseSearcherSwitches(StartSettings* start) {
  SearcherSettings& s = start->settings;
  const std::string line = BuildSwitchLine(false, "LEXISEEK.INI", true);
  const SwitchOutcome outcome = MatchSearcherSwitches(line, &s, &start->request);
  // Help ends the program here, before any name is checked, so it works without a core name.
  if (outcome.kind == SwitchOutcome::kHelp) ShowSearcherHelp();
  if (outcome.kind == SwitchOutcome::kInvalid) {
    FailWithHelp("Invalid parameter \"" + outcome.bad_word + "\"");
  }
  CheckNames(&s);
  // Compiled before the output is prepared, so a faulty format ends the run before the output file
  // is touched.
  start->format = CompileResultFormat();
  start->output = PrepareOutput(&s);
  // Too large a count is lowered rather than refused: /TOP=250 prints the message and runs with
  // 100.
  if (s.top_count > kMaxTopCount) {
    PrintLine("Sorry.  /TOP=n is limited to " + IntToStr(kMaxTopCount) + "; switching for you...");
    s.top_count = kMaxTopCount;
  }
  if (!ValidSince(s.since)) FailWithHelp("Invalid /SINCE=yymmdd specification");
  PrintLine(OtherParmsEcho(s));
  if (!s.since.empty()) {
    // Has to follow both the check and the echo, which work on the six characters as typed;
    // "240131" becomes "24-01-31". The three substr calls rely on the length that ValidSince
    // checked.
    s.since = s.since.substr(0, 2) + "-" + s.since.substr(2, 2) + "-" + s.since.substr(4, 2);
  }
  // Asks only if the line gave no usable word. An empty answer still returns normally, so the
  // caller must look at asked_and_quit.
  if (start->request.count == 0) start->asked_and_quit = !AskFirstRequest(start);
}

}  // namespace lexi
