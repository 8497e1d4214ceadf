// The console's number and picture forms, and the time of day as progress lines show it. These
// only format into strings (printing is the console's) and keep no state, so any thread may call
// them.
//
// Rounding: a picture's number field rounds half away from zero (2.5 -> 3, -2.5 -> -3), as the old
// picture printing did for display; RoundHalfEven is the rounding of switch values (/W2.5 -> 2).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lexi {

// The console number form: "-" or a blank, the digits, then one blank (" 5 ", "-5 "). A double
// that is a whole number prints as one; otherwise up to 7 significant digits without a leading
// zero before the point (" .5 ", "-1.25 ").
std::string ConsoleNumber(int64_t n);
std::string ConsoleNumber(double x);

// One value for FormatUsing: a number or a text.
class UsingValue {
 public:
  UsingValue(int v) : is_text_(false), number_(v) {}
  UsingValue(long v) : is_text_(false), number_(static_cast<double>(v)) {}
  UsingValue(long long v) : is_text_(false), number_(static_cast<double>(v)) {}
  UsingValue(unsigned v) : is_text_(false), number_(v) {}
  UsingValue(unsigned long v) : is_text_(false), number_(static_cast<double>(v)) {}
  UsingValue(unsigned long long v) : is_text_(false), number_(static_cast<double>(v)) {}
  UsingValue(double v) : is_text_(false), number_(v) {}
  UsingValue(std::string v) : is_text_(true), text_(std::move(v)) {}
  UsingValue(std::string_view v) : is_text_(true), text_(v) {}
  UsingValue(const char* v) : is_text_(true), text_(v) {}

  bool is_text() const { return is_text_; }
  double number() const { return number_; }
  const std::string& text() const { return text_; }

 private:
  bool is_text_;
  double number_ = 0;
  std::string text_;
};

// Formats `values` through `picture`. Fields, consumed in order by the values:
//   "#" run      right-aligned number rounded to a whole number (half away from zero); a ","
//                inside the run (between #s) widens it by one and groups thousands with ",";
//                a "-" of a negative number takes one of the field's places;
//   "\" blanks "\"  a text field exactly as wide as itself: the text cut or blank-padded.
// Every other character is literal ("###%" is a 3-digit field, then "%"). A number too wide for
// its field is printed whole with "%" in front. A number given to a text field, or a text to a
// number field, is formatted in the field's own kind (the text's leading number; the number's
// console form without blanks). When values run out, the picture stops before the first field
// that has none; values left over after the picture are formatted by the picture again.
// With no field at all the picture is returned once, whatever the values.
std::string FormatUsing(std::string_view picture, const std::vector<UsingValue>& values);

// The print-zone form: each item but the last is padded with blanks to the next multiple of 14
// columns (an item that ends exactly on a zone boundary moves on to the next zone).
std::string PrintZones(const std::vector<std::string>& items);

// "hh:mm:ss", 24-hour, of the given time (each field taken modulo 100). The time of day now, as
// progress lines begin, is TimeOfDay() of common/fs/file_services.h, beside the clock.
std::string TimeOfDay(int hour, int minute, int second);

// The number at the start of `text` (leading blanks skipped): an optional sign, digits, an
// optional "." and fraction. 0 when there is none.
double ReadNumber(std::string_view text);

// `x` rounded to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Values beyond the int range are clamped to it.
int RoundHalfEven(double x);

}  // namespace lexi
