// AskRequest and AddSearchString.
#include "searcher/requests.h"

#include <vector>

#include "common/console/console.h"
#include "common/text/ascii.h"
#include "common/text/char_codes.h"
#include "common/text/number_format.h"
#include "common/text/strings.h"
#include "common/words/words.h"

namespace lexi {
namespace {

// The characters of `word` that are word characters or "*", in order.
std::string FilterWordChars(const std::string& word, const WordCutter& rules) {
  std::string kept;
  for (char c : word) {
    if (c == '*' || rules.InSet(static_cast<unsigned char>(c))) kept += c;
  }
  return kept;
}

}  // namespace

bool IsFileNameWord(std::string_view word) {
  const std::size_t dot = word.find('.');
  if (dot == std::string_view::npos) return false;
  return word.size() == dot + 4 || word.find('*') != std::string_view::npos;
}

void AddSearchString(SearchRequest& request, const SearcherSettings& settings,
                     std::string_view word) {
  if (request.IsFileName()) return;
  // Names are upper-cased as names; a word by the index's own table, so that the two compare
  // equal byte for byte.
  const std::string name = UpperAscii(word);
  if (IsFileNameWord(name)) {
    request.count = SearchRequest::kFileNameRequest;
    request.strings[1] = name;
    return;
  }
  const std::string upper = UpperWord(word);
  const WordCutter rules(settings.word_chars, settings.min_word_length);
  std::string text = FilterWordChars(upper, rules);
  if (text != upper) PrintLine("Translated " + upper + " request to " + text);
  if (static_cast<int>(text.size()) < settings.min_word_length) {
    PrintLine("Skipping " + text + "--minimum length is" +
              ConsoleNumber(static_cast<int64_t>(settings.min_word_length)));
    return;
  }
  if (request.count >= kMaxSearchStrings) {
    PrintLine("Skipping " + text + "--only" + ConsoleNumber(int64_t{kMaxSearchStrings}) +
              "search strings allowed");
    return;
  }
  if (settings.excluded.find("^" + text + "^") != std::string::npos) return;
  if (text.size() > kSearchStringSize) text.resize(kSearchStringSize);
  // The code notation lets a search name characters that cannot be typed. Its word NULL (an
  // empty value) would leave an empty string, which matches every word of the index: the word
  // NULL is searched for as itself.
  std::string translated = TranslateCodes(text);
  if (translated.empty()) translated = text;
  ++request.count;
  request.strings[static_cast<std::size_t>(request.count)] = translated;
  if (settings.debug) {
    PrintLine("DEBUG: (GetStr)=" + ConsoleNumber(static_cast<int64_t>(request.count)) + translated);
  }
}

bool AskRequest(SearchRequest& request, const SearcherSettings& settings) {
  Print("Search [Quit]? ");
  SetColor(12, 0);
  const std::string typed = LineInput();
  SetColor(7, 0);
  const std::string answer = UpperAscii(TrimBlanks(typed));
  if (answer.empty()) {
    PrintLine("No search provided.  Done.");
    return false;
  }
  const std::vector<std::string> words = SplitWords(answer, " ", kMaxSearchStrings);
  for (int i = 1; i <= kMaxSearchStrings; ++i) {
    if (words[static_cast<std::size_t>(i)].empty()) continue;
    AddSearchString(request, settings, words[static_cast<std::size_t>(i)]);
    if (request.IsFileName()) break;
  }
  return true;
}

}  // namespace lexi
