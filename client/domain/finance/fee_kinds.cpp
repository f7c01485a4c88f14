/*
 * Names and classifies fee kinds: it checks the four known kinds and gives their order, their
 * French labels and the bucket used by summaries. It also guesses a kind from a free-text plan
 * label. feeKindFromLabel folds the label to unaccented lower case with plainLower and then looks
 * for keywords. feeKindOrInferred uses that guess only when the stored kind is not one of the
 * four.
 */
#include "finance/fee_kinds.h"

#include <cstdint>

#include "support/french_text.h"

namespace vantrel {
namespace {

// The text lower-cased with French rules and stripped of its accents: the Latin letters with
// a diacritic are replaced by their base letter, combining marks (U+0300–U+036F) dropped.
std::string plainLower(std::string_view text) {
  // Lowering comes first so the table only needs lower-case accented letters.
  const std::string lower = lowerFrench(text);
  struct Folding {
    std::string_view from;
    char to;
  };
  static constexpr Folding kFoldings[] = {
      {"à", 'a'}, {"â", 'a'}, {"ä", 'a'}, {"á", 'a'}, {"ã", 'a'}, {"ç", 'c'}, {"é", 'e'},
      {"è", 'e'}, {"ê", 'e'}, {"ë", 'e'}, {"î", 'i'}, {"ï", 'i'}, {"í", 'i'}, {"ì", 'i'},
      {"ô", 'o'}, {"ö", 'o'}, {"ó", 'o'}, {"ò", 'o'}, {"õ", 'o'}, {"ù", 'u'}, {"û", 'u'},
      {"ü", 'u'}, {"ú", 'u'}, {"ÿ", 'y'}, {"ñ", 'n'}};
  std::string plain;
  plain.reserve(lower.size());
  for (size_t i = 0; i < lower.size();) {
    const auto byte = static_cast<uint8_t>(lower[i]);
    // ASCII bytes are copied as they are.
    if (byte < 0x80) {
      plain += lower[i++];
      continue;
    }
    const std::string_view rest(lower.data() + i, lower.size() - i);
    bool folded = false;
    // Each table entry is a multi-byte UTF-8 sequence matched at the current byte.
    for (const Folding& folding : kFoldings) {
      if (rest.starts_with(folding.from)) {
        plain += folding.to;
        i += folding.from.size();
        folded = true;
        break;
      }
    }
    if (folded) continue;
    // Combining diacritical marks: U+0300–U+036F are 0xCC 0x80 … 0xCD 0xAF.
    if (i + 1 < lower.size() &&
        (byte == 0xCC || (byte == 0xCD && static_cast<uint8_t>(lower[i + 1]) <= 0xAF))) {
      i += 2;
      continue;
    }
    // Any other non-ASCII byte is copied unchanged, so the rest of a letter outside the table is
    // copied byte by byte in the next steps.
    plain += lower[i++];
  }
  return plain;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

bool isFeeKind(std::string_view kind) {
  return kind == kRegistrationFee || kind == kReRegistrationFee || kind == kTuitionFee ||
         kind == kExtraFee;
}

bool isRegistrationKind(std::string_view kind) {
  return kind == kRegistrationFee || kind == kReRegistrationFee;
}

int feeKindOrder(std::string_view kind) {
  if (kind == kRegistrationFee) return 0;
  if (kind == kReRegistrationFee) return 1;
  if (kind == kTuitionFee) return 2;
  if (kind == kExtraFee) return 3;
  // Unknown kinds sort after all four known ones.
  return 4;
}

std::string feeKindLabel(std::string_view kind) {
  if (kind == kRegistrationFee) return "Inscription";
  if (kind == kReRegistrationFee) return "Réinscription";
  if (kind == kTuitionFee) return "Scolarité";
  if (kind == kExtraFee) return "Frais connexes";
  // An unknown kind is shown as its own text.
  return std::string(kind);
}

std::string feeKindPaymentLabel(std::string_view kind) {
  // Only the extra kind differs here, as the singular "Frais connexe".
  return kind == kExtraFee ? "Frais connexe" : feeKindLabel(kind);
}

std::string feeKindFromLabel(std::string_view label) {
  const std::string plain = plainLower(label);
  // Re-registration is tested first because "reinscription" contains "inscription". For example,
  // "Ré-inscription" folds to "re-inscription" and matches here. A label that matches no keyword,
  // a blank one included, gives the extra kind.
  if (contains(plain, "reinscription") || contains(plain, "re-inscription")) {
    return std::string(kReRegistrationFee);
  }
  if (contains(plain, "inscription")) return std::string(kRegistrationFee);
  if (contains(plain, "scolarite") || contains(plain, "tuition")) return std::string(kTuitionFee);
  return std::string(kExtraFee);
}

std::string feeKindOrInferred(std::string_view stored, std::string_view label) {
  // A stored known kind always wins over the label.
  return isFeeKind(stored) ? std::string(stored) : feeKindFromLabel(label);
}

std::string feeSummaryBucket(std::string_view kind) {
  if (kind == kTuitionFee) return "tuition";
  // Both registration kinds share one bucket, and unknown kinds go to "other".
  if (isRegistrationKind(kind)) return "registration";
  if (kind == kExtraFee) return "extra";
  return "other";
}

}  // namespace vantrel
