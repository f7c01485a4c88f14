/*
 * Folds text so that matching ignores accents and case: ICU NFD decomposition, removal of the
 * combining marks it splits off, then French lower-casing. matchesSearch folds the query and the
 * joined texts with the same function, so both sides compare in the same form.
 */
#include "records/search.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace vantrel {

std::string foldForSearch(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // If the NFD instance or the normalisation fails, the undecomposed text is used instead, so
  // accented letters simply stay accented.
  icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(source, status) : source;
  if (U_FAILURE(status)) decomposed = source;
  icu::UnicodeString stripped;
  for (int32_t i = 0; i < decomposed.length(); ++i) {
    const char16_t unit = decomposed.charAt(i);
    // U+0300 to U+036F lie in the BMP, so testing single UTF-16 units is enough and no surrogate
    // pair is ever split off.
    if (unit >= 0x0300 && unit <= 0x036F) continue;
    stripped.append(unit);
  }
  stripped.toLower(icu::Locale::getFrench());
  std::string folded;
  stripped.toUTF8String(folded);
  return folded;
}

namespace {

std::string_view trimmed(std::string_view text) {
  const char* spaces = " \t\n\r\f\v";
  const size_t begin = text.find_first_not_of(spaces);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(spaces) - begin + 1);
}

}  // namespace

bool matchesSearch(const std::vector<std::string>& texts, std::string_view query) {
  // The view from trimmed points into the temporary folded string and is copied into needle before
  // that temporary ends.
  const std::string needle(trimmed(foldForSearch(query)));
  if (needle.empty()) return true;
  std::string haystack;
  for (size_t i = 0; i < texts.size(); ++i) {
    // A single space between texts lets a query such as a first and last name match across two
    // adjacent texts.
    if (i) haystack += ' ';
    haystack += texts[i];
  }
  return foldForSearch(haystack).find(needle) != std::string::npos;
}

}  // namespace vantrel
