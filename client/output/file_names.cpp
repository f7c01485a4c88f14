/*
 * Builds the names export files are saved under. Both functions pass their text through safeName,
 * which keeps only ASCII letters and digits joined by single dashes; exportFileName then
 * lower-cases the result and appends the day, and pdfFileName joins several such parts with
 * underscores.
 */
#include "output/file_names.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "support/calendar_date.h"
#include "support/text.h"

namespace vantrel {
namespace file_names {
namespace {

bool isAsciiLetterOrDigit(UChar32 c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The text with its accents decomposed and dropped ("Aïcha" → "Aicha"), every run of
// characters other than ASCII letters and digits made one "-", and no "-" at either end.
std::string safeName(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  // Decomposition splits "é" into "e" plus a combining accent, which the loop then skips. If ICU
  // fails at either step, the text is used as it came.
  if (const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status); U_SUCCESS(status)) {
    icu::UnicodeString decomposed = nfd->normalize(unicode, status);
    if (U_SUCCESS(status)) unicode = std::move(decomposed);
  }
  std::string name;
  bool pendingDash = false;
  for (int32_t at = 0; at < unicode.length();) {
    const UChar32 c = unicode.char32At(at);
    at += U16_LENGTH(c);
    // A mark is skipped without asking for a dash, so "Aïcha" stays one word.
    if (u_charType(c) == U_NON_SPACING_MARK) continue;
    if (isAsciiLetterOrDigit(c)) {
      // A dash is written only before the next kept character, and never at the start. Runs at
      // either end therefore leave none: "Ɖossou" gives "ossou".
      if (pendingDash && !name.empty()) name += '-';
      pendingDash = false;
      name += static_cast<char>(c);
    } else {
      pendingDash = true;
    }
  }
  return name;
}

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace
}  // namespace file_names

std::string exportFileName(const ExportDataset& dataset, std::chrono::sys_days day) {
  // A fileName of blanks only falls back to the title.
  const std::string& base = trimmed(dataset.fileName).empty() ? dataset.title : dataset.fileName;
  std::string name = file_names::lowerAscii(file_names::safeName(base));
  if (name.empty()) name = "liste";
  return name + "-" + formatIsoDate(day);
}

std::string pdfFileName(const std::vector<std::string>& parts) {
  constexpr size_t kMaxPartLength = 96;
  std::string name;
  for (size_t i = 0; i < parts.size(); ++i) {
    // The output of safeName is ASCII only, so this byte cut is also a character cut.
    std::string part = file_names::safeName(parts[i]).substr(0, kMaxPartLength);
    if (part.empty()) part = "document";
    if (i > 0) name += '_';
    name += part;
  }
  return (name.empty() ? "document" : name) + ".pdf";
}

}  // namespace vantrel
