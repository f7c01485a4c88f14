#include "output/cell_text.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

namespace vantrel {
namespace cell_text {
namespace {

constexpr const char* kEmptyCell = "—";

bool isLineBreakOrTab(UChar32 c) {
  return c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f' || c == 0x85 ||
         c == 0x2028 || c == 0x2029;
}

bool isBlank(UChar32 c) {
  return u_isUWhiteSpace(c) || c == 0xFEFF;
}

// Runs of line breaks and tabs become one blank, runs of blanks one blank, the ends are
// trimmed. A single blank stays as it is, so that the no-break space of "Recherche : …" is
// kept.
std::string collapsedWhitespace(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  std::string out;
  out.reserve(text.size());
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    UChar32 c;
    U8_NEXT(bytes, at, length, c);
    if (!isBlank(c) && !isLineBreakOrTab(c)) {
      out.append(text.substr(start, at - start));
      continue;
    }
    int32_t runEnd = at;
    bool single = !isLineBreakOrTab(c);
    while (runEnd < length) {
      int32_t next = runEnd;
      UChar32 d;
      U8_NEXT(bytes, next, length, d);
      if (!isBlank(d) && !isLineBreakOrTab(d)) break;
      single = false;
      runEnd = next;
    }
    // Blanks at either end are dropped.
    if (!out.empty() && runEnd < length) {
      if (single && c != 0xFEFF) {
        out.append(text.substr(start, at - start));
      } else {
        out += ' ';
      }
    }
    at = runEnd;
  }
  return out;
}

// A number as JavaScript's String(value) writes it: the shortest digits that read back as the
// same number, in plain notation from 1e-7 to 1e21 and in exponent notation outside.
std::string javascriptNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string scientific(buffer, result.ptr);
  const size_t e = scientific.find('e');
  std::string mantissa = scientific.substr(0, e);
  const int exponent = std::stoi(scientific.substr(e + 1));
  std::string sign;
  if (mantissa.front() == '-') {
    sign = "-";
    mantissa.erase(0, 1);
  }
  std::string digits;
  for (const char d : mantissa) {
    if (d != '.') digits += d;
  }
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // the decimal point's place after the first digit
  if (k <= n && n <= 21) return sign + digits + std::string(n - k, '0');
  if (0 < n && n <= 21) return sign + digits.substr(0, n) + "." + digits.substr(n);
  if (-6 < n && n <= 0) return sign + "0." + std::string(-n, '0') + digits;
  std::string text = sign + digits.substr(0, 1);
  if (k > 1) text += "." + digits.substr(1);
  text += "e";
  text += (n - 1 >= 0 ? "+" : "-") + std::to_string(std::abs(n - 1));
  return text;
}

// The digits of a whole number with "." between thousands.
std::string groupedDigits(std::string_view digits) {
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += '.';
    grouped += digits[i];
  }
  return grouped;
}

// Rounded half up, as JavaScript's Math.round.
double roundedHalfUp(double value) {
  return std::floor(value + 0.5);
}

// The day as "31/03/2027": what is printed when the ICU data cannot be loaded.
std::string numericDay(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  char text[16];
  std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(date.day()),
                static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
  return text;
}

// A French date format of the given style, on UTC (the day is a calendar day, not an instant).
std::string formattedDay(std::chrono::sys_days day, icu::DateFormat::EStyle style) {
  thread_local std::unique_ptr<icu::DateFormat> formats[2];
  const int slot = style == icu::DateFormat::kMedium ? 0 : 1;
  if (!formats[slot]) {
    formats[slot].reset(icu::DateFormat::createDateInstance(style, icu::Locale::getFrance()));
    if (formats[slot]) formats[slot]->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
  }
  if (!formats[slot]) return numericDay(day);
  const UDate millis = static_cast<UDate>(day.time_since_epoch().count()) * 86400000.0;
  icu::UnicodeString text;
  formats[slot]->format(millis, text);
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

}  // namespace
}  // namespace cell_text

std::string normalizedCellText(const ExportCell& cell) {
  std::string text;
  if (const auto* string = std::get_if<std::string>(&cell)) {
    text = cell_text::collapsedWhitespace(*string);
  } else if (const auto* number = std::get_if<double>(&cell)) {
    text = cell_text::javascriptNumber(*number);
  } else if (const auto* day = std::get_if<std::chrono::sys_days>(&cell)) {
    text = frenchMediumDate(*day);
  }
  return text.empty() ? cell_text::kEmptyCell : text;
}

std::string moneyText(std::optional<double> amount) {
  double value = amount && std::isfinite(*amount) ? cell_text::roundedHalfUp(*amount) : 0;
  if (value == 0) value = 0;  // no "-0 F"
  const bool negative = value < 0;
  char digits[40];
  std::snprintf(digits, sizeof digits, "%.0f", std::fabs(value));
  return (negative ? "-" : "") + cell_text::groupedDigits(digits) + " F";
}

std::string numberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "∞" : "-∞";
  // At most three decimals, as a French number format writes them by default.
  const double thousandths = std::round(std::fabs(value) * 1000);
  char digits[48];
  std::snprintf(digits, sizeof digits, "%.0f", thousandths);
  std::string whole(digits);
  if (whole.size() < 4) whole.insert(0, 4 - whole.size(), '0');
  std::string decimals = whole.substr(whole.size() - 3);
  whole.erase(whole.size() - 3);
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  const bool negative = value < 0 && thousandths > 0;
  std::string text = (negative ? "-" : "") + cell_text::groupedDigits(whole);
  if (!decimals.empty()) text += "," + decimals;
  return text;
}

std::string frenchMediumDate(std::chrono::sys_days day) {
  return cell_text::formattedDay(day, icu::DateFormat::kMedium);
}

std::string frenchLongDateTime(const ExportMoment& moment) {
  char time[8];
  std::snprintf(time, sizeof time, "%02d:%02d", moment.hour, moment.minute);
  return cell_text::formattedDay(moment.day, icu::DateFormat::kLong) + " à " + time;
}

std::string printedCellText(const ExportCell& cell, ColumnType type) {
  if (const auto* number = std::get_if<double>(&cell)) {
    if (type == ColumnType::kMoney) return moneyText(*number);
    if (type == ColumnType::kNumber) return numberText(*number);
  }
  return normalizedCellText(cell);
}

}  // namespace vantrel
