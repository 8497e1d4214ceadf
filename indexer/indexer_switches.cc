// The indexer's switch table. Words are matched upper-cased, in the order of the table below, and
// the first row that matches decides; the values of /ACCEPT= and /SKIP= keep the case they were
// typed in, since they name characters.
#include "indexer/indexer_switches.h"

#include <string_view>
#include <vector>

#include "common/console/console.h"
#include "common/fs/extfspec.h"
#include "common/fs/file_services.h"
#include "common/fs/process.h"
#include "common/switches/switch_line.h"
#include "common/text/ascii.h"
#include "common/text/char_codes.h"
#include "common/text/number_format.h"
#include "indexer/indexer_help.h"

namespace lexi {
namespace {

constexpr int kMaxWords = 25;
constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool HasDot(std::string_view text) { return text.find('.') != std::string_view::npos; }

// The title weight from the text after /W. The row's WordCt is a 16-bit count, so the weight is
// kept within the 16-bit range instead of wrapping.
int WeightFrom(std::string_view rest) {
  int weight = RoundHalfEven(ReadNumber(rest));
  if (weight > 32767) weight = 32767;
  if (weight < -32768) weight = -32768;
  return weight;
}

// Switches of the searcher, accepted here without effect so one init file serves both programs.
bool IsIgnoredSwitch(const std::string& u) {
  if (StartsWith(u, "/CONT=")) return true;
  if (u == "/-I" || u == "/INUL:" || u == "/INULL") return true;
  if (StartsWith(u, "/I") && HasDot(u)) return true;
  if (u == "/OVERASK") return true;
  return false;
}

// Matches one word; false when no row of the table takes it.
bool MatchWord(const std::string& typed, const std::string& u, IndexerSettings* s,
               SwitchOutcome* outcome) {
  if (u == "HELP" || u == "/HELP" || u == "/?") {
    outcome->kind = SwitchOutcome::kHelp;
  } else if (u == "/?&H") {
    outcome->kind = SwitchOutcome::kCodeTable;
  } else if (u == "/2" || u == "/3" || u == "/4" || u == "/5") {
    s->min_word_length = u[1] - '0';
  } else if (StartsWith(u, "/ACCEPT=")) {
    s->word_chars = std::string(kLetters) + TranslateCodes(typed.substr(8));
  } else if (u == "/APPEND") {
    s->disposition = Disposition::kAppend;
  } else if (StartsWith(u, "/AREA=")) {
    s->area = u.substr(6);
  } else if (u == "/C=L" || u == "/C=F") {
    s->control_kind = u[3];
  } else if (StartsWith(u, "/CONT=")) {
    // accepted without effect
  } else if (StartsWith(u, "/C") && HasDot(u)) {
    s->control_file = u.substr(2);
  } else if (u == "/DEBUG") {
    s->debug = true;
  } else if (u == "/DUMP") {
    s->dump = true;
  } else if (StartsWith(u, "/F")) {
    s->core_name = u.substr(2);
  } else if (IsIgnoredSwitch(u)) {
    // the init loader acts on these
  } else if (u == "/-OVERWRITE") {
    s->disposition = Disposition::kNew;
  } else if (u == "/OVERWRITE") {
    s->disposition = Disposition::kOverwrite;
  } else if (u == "/-O" || (StartsWith(u, "/O") && HasDot(u))) {
    // the searcher's output file
  } else if (u == "/PACK") {
    s->pack = true;
  } else if (u == "/-PACK") {
    s->pack = false;
  } else if (u == "/PATH" || u == "/-PATH" || StartsWith(u, "/SINCE=")) {
    // the searcher's
  } else if (StartsWith(u, "/SKIP=")) {
    s->skip_chars = TranslateCodes(typed.substr(6));
  } else if (StartsWith(u, "/TOP=") || u == "/TRUNC" || u == "/-TRUNC") {
    // the searcher's
  } else if (StartsWith(u, "/T") && u.size() >= 4 && u[3] == ':') {
    s->temp_dir = u.substr(2);
  } else if (u == "/UPDATE") {
    s->disposition = Disposition::kUpdate;
  } else if (u == "/-VIEW" || StartsWith(u, "/V")) {
    // the searcher's viewer
  } else if (StartsWith(u, "/W")) {
    s->title_weight = WeightFrom(u.substr(2));
  } else if (StartsWith(u, "/X")) {
    // the searcher's exclusion file
  } else {
    return false;
  }
  return true;
}

[[noreturn]] void FailWithHelp(const std::string& message) {
  PrintLine(message);
  ShowIndexerHelp();
}

}  // namespace

SwitchOutcome MatchIndexerSwitches(const std::string& line, IndexerSettings* settings) {
  SwitchOutcome outcome;
  std::vector<std::string> words = SplitWords(line, " ", kMaxWords);
  for (int i = 1; i <= kMaxWords; ++i) {
    const std::string& typed = words[i];
    if (typed.empty()) continue;
    const std::string u = UpperAscii(typed);
    if (!MatchWord(typed, u, settings, &outcome)) {
      outcome.kind = SwitchOutcome::kInvalid;
      outcome.bad_word = u;
      return outcome;
    }
    if (outcome.kind != SwitchOutcome::kRun) return outcome;
  }
  return outcome;
}

std::string CompleteIndexerNames(IndexerSettings* settings) {
  if (settings->core_name.empty()) return "Required parameter missing; no core name specified";
  std::string completed;
  int status = 0;
  EXTFSPEC(settings->core_name + ".ISA", "", &completed, &status);
  // A core name given with an extension completes to a name that no longer ends in ".ISA"
  // (the extension is cut to three characters); it is refused like any other bad core name.
  if (status != 0 || completed.size() < 4 || completed.substr(completed.size() - 4) != ".ISA") {
    return "Invalid corename.  Can specify up to 8 characters, no extension";
  }
  settings->core_name = completed.substr(0, completed.size() - 4);
  if (settings->control_file.empty()) {
    settings->control_file = settings->core_name + ".CTL";
  } else {
    std::string control;
    EXTFSPEC(settings->control_file, "", &control, &status);
    settings->control_file = control;
  }
  if (!FileExists(settings->control_file)) {
    return "Could not find control file " + settings->control_file;
  }
  return std::string();
}

std::string CoreNameEcho(const IndexerSettings& settings) {
  return "Core name   : /F" + settings.core_name;
}

std::string ControlFileEcho(const IndexerSettings& settings) {
  std::string line = "Control file: /C" + settings.control_file + " /C=" + settings.control_kind;
  if (settings.skip_chars.empty()) return line + " /SKIP=(none)";
  return line + " /SKIP=" + settings.skip_chars;
}

void ParseIndexerSwitches(IndexerSettings* settings) {
  const std::string line = BuildSwitchLine(true, "LEXISEEK.INI", true);
  const SwitchOutcome outcome = MatchIndexerSwitches(line, settings);
  switch (outcome.kind) {
    case SwitchOutcome::kHelp:
      ShowIndexerHelp();
    case SwitchOutcome::kCodeTable:
      ShowCodeTable();
    case SwitchOutcome::kInvalid:
      FailWithHelp("Invalid parameter \"" + outcome.bad_word + "\"");
    case SwitchOutcome::kRun:
      break;
  }
  const std::string error = CompleteIndexerNames(settings);
  if (!error.empty()) FailWithHelp(error);
  PrintLine(CoreNameEcho(*settings));
  PrintLine(ControlFileEcho(*settings));
}

}  // namespace lexi
