// Console number form, picture formatting, print zones, the time-of-day form and switch-value
// numbers.
#include "common/text/number_format.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lexi {
namespace {

// Column step of PrintZones: the second and later items start at a multiple of this width.
constexpr int kZoneWidth = 14;

// The decimal digits of `m`.
std::string IntToDigits(unsigned long long m) {
  std::string digits;
  // The test comes after the first digit is stored, so 0 gives "0" and not an empty string.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + m % 10));
    m /= 10;
  } while (m != 0);
  return digits;
}


// One piece of a picture: literal text, a number field or a text field.
struct PictureItem {
  enum Kind { kLiteral, kNumber, kText } kind;
  std::string literal;  // kLiteral only
  size_t width = 0;     // kNumber and kText
  bool commas = false;  // kNumber: group thousands
};

// Cuts `picture` into literals and fields.
std::vector<PictureItem> ParsePicture(std::string_view picture) {
  std::vector<PictureItem> items;
  auto literal = [&](char c) {
    // Neighbouring literal characters share one item; a new item starts only at the beginning or
    // after a field.
    if (items.empty() || items.back().kind != PictureItem::kLiteral) {
      items.push_back({PictureItem::kLiteral, {}, 0, false});
    }
    items.back().literal.push_back(c);
  };
  size_t i = 0;
  while (i < picture.size()) {
    const char c = picture[i];
    if (c == '#') {
      // A "," belongs to the run only when a "#" follows it.
      size_t j = i;
      bool commas = false;
      while (j < picture.size()) {
        if (picture[j] == '#') {
          ++j;
        } else if (picture[j] == ',' && j + 1 < picture.size() && picture[j + 1] == '#') {
          commas = true;
          ++j;
        } else {
          break;
        }
      }
      items.push_back({PictureItem::kNumber, {}, j - i, commas});
      i = j;
    } else if (c == '\\') {
      size_t j = i + 1;
      while (j < picture.size() && picture[j] == ' ') ++j;
      // The width counts both backslashes and the blanks between them: two blanks give 4, none
      // gives 2. Without a closing backslash only the first one becomes literal, and scanning
      // resumes right behind it.
      if (j < picture.size() && picture[j] == '\\') {
        items.push_back({PictureItem::kText, {}, j - i + 1, false});
        i = j + 1;
      } else {
        literal(c);
        ++i;
      }
    } else {
      literal(c);
      ++i;
    }
  }
  return items;
}

// The digits of a whole number `x` (already rounded), with "," every three digits when asked.
std::string WholeDigits(double x, bool commas) {
  std::string digits;
  const double mag = std::fabs(x);
  if (!std::isfinite(mag)) {
    // Infinities and NaN have no digits to show, so they appear as "0".
    digits = "0";
  } else if (mag < 9.0e18) {
    // The limit keeps the cast within the range of unsigned long long. Larger values are printed
    // by snprintf, and 400 bytes hold even the largest double, which has 309 digits.
    digits = IntToDigits(static_cast<unsigned long long>(mag));
  } else {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", mag);
    digits = buffer;
  }
  if (commas) {
    std::string grouped;
    const size_t n = digits.size();
    for (size_t k = 0; k < n; ++k) {
      // n - k digits are still to come, so a comma goes in where that is a multiple of three:
      // "1234567" gets one at k = 1 and k = 4, giving "1,234,567".
      if (k > 0 && (n - k) % 3 == 0) grouped.push_back(',');
      grouped.push_back(digits[k]);
    }
    digits = std::move(grouped);
  }
  return digits;
}

// Right-aligns the rounded number. The sign and commas count towards the width; a number that
// doesn't fit is never cut but written in full behind "%", so 123 in "##" gives "%123".
std::string FormatNumberField(double x, const PictureItem& field) {
  const double rounded = std::round(x);  // halves away from zero
  std::string text = WholeDigits(rounded, field.commas);
  if (rounded < 0) text.insert(text.begin(), '-');
  if (text.size() > field.width) return "%" + text;
  return std::string(field.width - text.size(), ' ') + text;
}

// Unlike a number, a text too long for its field is cut; a shorter one is filled with blanks on
// the right.
std::string FormatTextField(std::string_view text, const PictureItem& field) {
  std::string out(text.substr(0, field.width));
  out.resize(field.width, ' ');
  return out;
}

// The console number form without its sign blank and trailing blank.
std::string BareNumber(double x) {
  std::string s = ConsoleNumber(x);
  size_t b = s.find_first_not_of(' ');
  size_t e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

std::string ConsoleNumber(int64_t n) {
  // Negating after the conversion to unsigned keeps the smallest int64_t from overflowing.
  const unsigned long long m = n < 0 ? 0ULL - static_cast<unsigned long long>(n)
                                     : static_cast<unsigned long long>(n);
  return (n < 0 ? "-" : " ") + IntToDigits(m) + " ";
}

// Whole numbers below 1.0e15 in size take the integer form; others get up to seven significant
// digits. The sign is added last, so the zero before the point is at the front when it is dropped:
// -0.5 gives "-.5 ".
std::string ConsoleNumber(double x) {
  if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1.0e15) {
    return ConsoleNumber(static_cast<int64_t>(x));
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.7G", std::fabs(x));
  std::string digits = buffer;
  if (digits.size() > 1 && digits[0] == '0' && digits[1] == '.') digits.erase(0, 1);
  return (std::signbit(x) ? "-" : " ") + digits + " ";
}

std::string FormatUsing(std::string_view picture, const std::vector<UsingValue>& values) {
  const std::vector<PictureItem> items = ParsePicture(picture);
  bool has_field = false;
  for (const PictureItem& item : items) has_field = has_field || item.kind != PictureItem::kLiteral;
  // A picture without fields would never use up a value, and the loop below would not end.
  if (!has_field) return std::string(picture);

  std::string out;
  size_t next = 0;
  for (;;) {
    for (const PictureItem& item : items) {
      if (item.kind == PictureItem::kLiteral) {
        out += item.literal;
        continue;
      }
      // Output stops at the first field that has no value, so literals before it are still
      // written. With values left at the picture's end it starts over: "## " with 1 and 2 gives "
      // 1  2 ".
      if (next == values.size()) return out;
      const UsingValue& v = values[next++];
      if (item.kind == PictureItem::kNumber) {
        out += FormatNumberField(v.is_text() ? ReadNumber(v.text()) : v.number(), item);
      } else {
        out += FormatTextField(v.is_text() ? v.text() : BareNumber(v.number()), item);
      }
    }
    if (next == values.size()) return out;
  }
}

std::string PrintZones(const std::vector<std::string>& items) {
  std::string out;
  for (size_t k = 0; k < items.size(); ++k) {
    out += items[k];
    if (k + 1 < items.size()) {
      // At least one blank always separates items: a text ending at column 13 is filled to 14, one
      // ending at 14 goes on to 28.
      const size_t target = (out.size() / kZoneWidth + 1) * kZoneWidth;
      out.resize(target, ' ');
    }
  }
  return out;
}

std::string TimeOfDay(int hour, int minute, int second) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hour % 100, minute % 100, second % 100);
  return buffer;
}

// Reads the longest leading number and ignores the rest. Exponents aren't taken, so "1E5" gives 1.
double ReadNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) number.push_back(text[i++]);
  bool any_digit = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    number.push_back(text[i++]);
    any_digit = true;
  }
  if (i < text.size() && text[i] == '.') {
    number.push_back(text[i++]);
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      number.push_back(text[i++]);
      any_digit = true;
    }
  }
  // A lone sign or point counts as no number.
  if (!any_digit) return 0;
  return std::strtod(number.c_str(), nullptr);
}

int RoundHalfEven(double x) {
  if (std::isnan(x)) return 0;
  // Limits are applied before the cast, since converting an out-of-range double to int is
  // undefined.
  if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
  const double low = std::floor(x);
  const double diff = x - low;
  double r = low;
  if (diff > 0.5) {
    r = low + 1;
  } else if (diff == 0.5) {
    // An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 has low = -3,
    // which is odd, so it gives -2.
    r = std::fmod(low, 2.0) == 0 ? low : low + 1;
  }
  return static_cast<int>(r);
}

}  // namespace lexi
