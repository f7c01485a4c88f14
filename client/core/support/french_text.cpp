#include "support/french_text.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <memory>

namespace vantrel {
namespace {

icu::StringPiece piece(std::string_view text) {
  return {text.data(), static_cast<int32_t>(text.size())};
}

// Built once for the process; threads only clone it. A collator may not be used by two
// threads at once, and building one from the locale data costs far more than a clone.
const icu::Collator* masterCollator() {
  static const std::unique_ptr<const icu::Collator> master = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale::getFrench(), status));
    return U_SUCCESS(status) ? std::move(collator) : nullptr;
  }();
  return master.get();
}

// This thread's collator; null only when the ICU data cannot be loaded.
icu::Collator* threadCollator() {
  thread_local const std::unique_ptr<icu::Collator> collator = [] {
    const icu::Collator* master = masterCollator();
    return std::unique_ptr<icu::Collator>(master ? master->clone() : nullptr);
  }();
  return collator.get();
}

icu::UnicodeString lowered(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(piece(text));
  unicode.toLower(icu::Locale::getFrench());
  return unicode;
}

}  // namespace

int compareFrench(std::string_view a, std::string_view b) {
  if (icu::Collator* collator = threadCollator()) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator->compareUTF8(piece(a), piece(b), status);
    if (U_SUCCESS(status)) return result;
  }
  // Without collation data the byte order is still a consistent order.
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::string lowerFrench(std::string_view text) {
  std::string lower;
  lowered(text).toUTF8String(lower);
  return lower;
}

bool equalsIgnoringCaseFrench(std::string_view a, std::string_view b) {
  icu::UnicodeString lowerA = lowered(a);
  icu::UnicodeString lowerB = lowered(b);
  if (lowerA == lowerB) return true;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return false;
  const icu::UnicodeString composedA = nfc->normalize(lowerA, status);
  const icu::UnicodeString composedB = nfc->normalize(lowerB, status);
  return U_SUCCESS(status) && composedA == composedB;
}

}  // namespace vantrel
