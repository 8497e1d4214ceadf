// Result line formats: compiling, fitting, wrapping, the rating fields and whole lines.
#include "searcher/result_format.h"

#include <gtest/gtest.h>

#include "searcher/results.h"

namespace lexi {
namespace {

// Sample row shared by the line tests. Its size has three digits, its word count four, and its
// description is longer than the widths used, so cutting, padding and wrapping all show.
FileInfoRow Readme() {
  FileInfoRow row;
  row.DocNum = 7;
  row.DirArea.Set("DOCS");
  row.DirName.Set("C:\\DOCS\\");
  row.FileName.Set("README.TXT");
  // Stored year first with a two-digit year; the date formats below rearrange these parts.
  row.Date.Set("95-03-15");
  row.Time.Set("14:07");
  row.SplitItem = 1;
  row.Size = 789;
  row.WordCt = 1234;
  row.FileDesc.Set("How to install the program and what to do when the install stops halfway");
  return row;
}

// Compiles a format and builds one line from it. The default score of 0.025 shows as a rate of 25
// and reaches the highest rating character.
std::string Line(const std::string& format, double score = 0.025, int32_t hits = 5,
                 const FileInfoRow& row = Readme()) {
  FormatCompilation compiled = CompileFormat(format);
  // A failed compilation is reported but does not stop the helper, so the comparison in the caller
  // still runs.
  EXPECT_TRUE(compiled.ok()) << format << ": " << compiled.error;
  return BuildResultLine(compiled.format, {&row, score, hits}).line;
}

TEST(CompileFormat, Errors) {
  struct Case {
    const char* format;
    const char* error;
  };
  // Errors about a bracketed specifier or an unknown variable quote the whole item in upper case,
  // while an unpaired percent sign is quoted with the rest of the text as typed. An unknown name
  // with brackets, such as %FOO(0)%, is reported as a bad specifier, not as a bad variable.
  for (Case c : {Case{"%FNAME(0)%", "Invalid format specifier for %FNAME(0)%"},
                 Case{"%fname()%", "Invalid format specifier for %FNAME()%"},
                 Case{"%fname(x)%", "Invalid format specifier for %FNAME(X)%"},
                 Case{"%FNAME(-3)%", "Invalid format specifier for %FNAME(-3)%"},
                 Case{"%FTIME(0)%", "Invalid format specifier for %FTIME(0)%"},
                 Case{"%FOO(0)%", "Invalid format specifier for %FOO(0)%"},
                 Case{"%FOO%", "Invalid format variable in %FOO%"},
                 Case{"%%", "Invalid format variable in %%"},
                 Case{"a %fname% b %fdesc", "Missing paired format string after %fdesc"},
                 Case{"Score 50%", "Missing paired format string after %"}}) {
    FormatCompilation compiled = CompileFormat(c.format);
    EXPECT_EQ(compiled.error, c.error) << c.format;
    // After an error no partly compiled format is left, even when valid items came before the bad
    // one.
    EXPECT_TRUE(compiled.format.empty()) << c.format;
  }
}

TEST(CompileFormat, CompiledForm) {
  using C = FormatCode;
  // Each compiled item holds a code, a width and a literal character; the plural FNAMES gives the
  // same code as FNAME.
  EXPECT_EQ(CompileFormat("%FNAMES(12)%").format, (CompiledFormat{{C::kName, 12, 0}}));
  // With single letters the dashes leave no literal items, which is why this format later prints
  // 031595 without separators.
  EXPECT_EQ(CompileFormat("%fdate(m-d-y)%").format,
            (CompiledFormat{{C::kMonth, 2, 0}, {C::kDay, 2, 0}, {C::kYear, 2, 0}}));
  // The time is 5 wide, enough for 14:07, whatever number stands in the brackets.
  EXPECT_EQ(CompileFormat("%FTIME(2)%").format, (CompiledFormat{{C::kTime, 5, 0}}));
  EXPECT_EQ(CompileFormat("%FSIZE(2.5)%").format, (CompiledFormat{{C::kSize, 2, 0}}));
  // Any literal character stands for itself, control codes included.
  EXPECT_EQ(CompileFormat("\t%FILLR%").format,
            (CompiledFormat{{C::kLiteral, 0, '\t'}, {C::kFiller, 0, 0}}));
  // An empty format means the default one, not an empty line.
  EXPECT_EQ(CompileFormat("").format, CompileFormat(kDefaultFormat).format);
}

TEST(BuildResultLine, EveryVariable) {
  struct Case {
    const char* format;
    const char* line;
  };
  // The closing bar makes trailing blanks visible. Numbers are right-aligned and lose digits from
  // the left when too wide, so 789 in 2 places gives 89, whereas names lose their end: README.TXT
  // in 4 gives READ. FILLR adds nothing here, even with a width.
  for (Case c : {
           Case{"%FPATH%|", "C:\\DOCS\\|"},
           Case{"%FPATH(12)%|", "C:\\DOCS\\    |"},
           Case{"%FNAME%|", "README.TXT|"},
           Case{"%FNAME(14)%|", "README.TXT    |"},
           Case{"%FNAME(4)%|", "READ|"},
           Case{"%FSIZE%|", "789|"},
           Case{"%FSIZE(2)%|", "89|"},
           Case{"%FSIZE(6)%|", "   789|"},
           Case{"%FDATE%", "03/15/95"},
           Case{"%FDATE()%", "03/15/95"},
           Case{"%FDATE(yy/mm/dd)%", "95/03/15"},
           Case{"%FDATE(m-d-y)%", "031595"},
           Case{"%FTIME(2)%|", "14:07|"},
           Case{"%FRATE%|", "25|"},
           Case{"%FRATE(6)%|", "    25|"},
           Case{"%FWORD%|", "1234|"},
           Case{"%FOCCR(4)%|", "   5|"},
           Case{"a%FILLR(10)%b", "ab"},
           Case{"%FRATC%|", "\xDB|"},
           Case{"%FRATC(3)%|", "  \xDB|"},
           Case{"%FDESC(20)%|", "How to install the  |"},
           Case{"%FDESC%", "How to install the program and what to do when the install stops "
                           "halfway"},
       }) {
    EXPECT_EQ(Line(c.format), c.line) << c.format;
  }
}

TEST(BuildResultLine, DefaultFormat) {
  // The description is its first piece, ended at a word boundary, and the name is padded so that
  // the dates line up from row to row.
  const std::string line = Line(kDefaultFormat);
  EXPECT_EQ(line, "\xDB README.TXT   03-15-95 How to install the program and what to do");
}

TEST(BuildResultLine, DescriptionPieces) {
  FormatCompilation compiled = CompileFormat("%FNAME%: %FDESC(20)%");
  FileInfoRow row = Readme();
  // Score and hits are 0 because this format uses neither. The row is passed by address, so it has
  // to stay alive during the call.
  BuiltLine built = BuildResultLine(compiled.format, {&row, 0, 0});
  // The first piece has 18 of its 20 places filled, yet no blanks follow it at the end of the
  // line; with text after it, as in the bar case above, the padding stays.
  EXPECT_EQ(built.line, "README.TXT: How to install the");
  EXPECT_EQ(built.more_pieces,
            (std::vector<std::string>{"program and what to", "do when the install", "stops halfway"}));
}

// A text of exactly the width is still split if it holds a blank: at width 5, "aa bb" yields "aa"
// and "bb". Width 0 turns wrapping off and trailing blanks are dropped.
TEST(WrapDescription, Pieces) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(WrapDescription("short  ", 20), (Pieces{"short"}));
  EXPECT_EQ(WrapDescription("one two three", 0), (Pieces{"one two three"}));
  // A word longer than the width: the rest becomes the last piece, no character lost.
  EXPECT_EQ(WrapDescription("see supercalifragilistic words", 8),
            (Pieces{"see", "supercalifragilistic words"}));
  // Each piece ends at the last blank among the first `width` characters; blanks between pieces go.
  EXPECT_EQ(WrapDescription("aa bb    cc dd", 5), (Pieces{"aa", "bb", "cc", "dd"}));
  // Ten pieces at most: the tenth takes the rest.
  Pieces many = WrapDescription("a b c d e f g h i j k l m", 2);
  // Asserted rather than expected, because the indexing below would run past the end of a shorter
  // list.
  ASSERT_EQ(many.size(), 10u);
  EXPECT_EQ(many[8], "i");
  EXPECT_EQ(many[9], "j k l m");
}

// The last argument is true for left alignment, which pads and cuts on the right, and false for
// right alignment, which pads and cuts on the left. Width 0 trims blanks without padding: the
// trailing ones when left-aligned, both ends otherwise.
TEST(FitField, Alignment) {
  EXPECT_EQ(FitField("ab  ", 0, true), "ab");
  EXPECT_EQ(FitField("  ab  ", 0, false), "ab");
  EXPECT_EQ(FitField("ab", 4, true), "ab  ");
  EXPECT_EQ(FitField("abcdef", 4, true), "abcd");
  EXPECT_EQ(FitField("ab", 4, false), "  ab");
  EXPECT_EQ(FitField("abcdef", 4, false), "cdef");
  // At most 100 blanks of padding.
  EXPECT_EQ(FitField("ab", 300, true).size(), 102u);
}

TEST(RatingFields, RateAndRatingChar) {
  struct Case {
    double score;
    const char* rate;
    char rating;
  };
  // The rate is the score times 1000, cut to one decimal: 5/1234 gives 4.05 and prints 4.0. There
  // is no zero before the point, and the last case shows single precision, 123456789 becoming
  // 123456792. Rating characters change at 0.005, 0.01, 0.015 and 0.02, each bound belonging to
  // the higher one.
  for (Case c : {Case{5.0 / 1234, " 4.0", '.'}, Case{1.0 / 5000, " .2", '.'},
                 Case{0.005, " 5", '\xB0'}, Case{0.0049, " 4.9", '.'}, Case{0.01, " 10", '\xB1'},
                 Case{0.015, " 15", '\xB2'}, Case{0.0199, " 19.9", '\xB2'},
                 Case{0.02, " 20", '\xDB'}, Case{3.0, " 3000", '\xDB'}, Case{0, " 0", '.'},
                 Case{1e-9, " .0", '.'}, Case{123456.789, " 123456792", '\xDB'}}) {
    EXPECT_EQ(RateText(c.score), c.rate) << c.score;
    EXPECT_EQ(RatingChar(c.score), c.rating) << c.score;
  }
}

// The comparison is strict, so the since date itself is not before. Years 80 to 99 come ahead of
// 00 to 79, which makes 80-01-01 earlier than 79-12-31 and 00-01-01 later than 95-01-01.
TEST(SinceDate, CenturyRule) {
  EXPECT_TRUE(DateBeforeSince("94-12-31", "95-01-01"));
  EXPECT_FALSE(DateBeforeSince("95-01-01", "95-01-01"));
  EXPECT_FALSE(DateBeforeSince("00-01-01", "95-01-01"));
  EXPECT_FALSE(DateBeforeSince("03-05-07", "99-06-01"));
  EXPECT_TRUE(DateBeforeSince("03-05-07", "04-01-01"));
  EXPECT_TRUE(DateBeforeSince("80-01-01", "79-12-31"));
}

}  // namespace
}  // namespace lexi
