#pragma once
// The four kinds of fee a plan charges, their order when listed together, their French labels
// and the buckets the finance summaries group them into. A plan or line without a known kind
// gets one from its label.

#include <string>
#include <string_view>

namespace vantrel {

inline constexpr std::string_view kRegistrationFee = "registration";
inline constexpr std::string_view kReRegistrationFee = "re_registration";
inline constexpr std::string_view kTuitionFee = "tuition";
inline constexpr std::string_view kExtraFee = "extra";

// "registration", "re_registration", "tuition" or "extra".
bool isFeeKind(std::string_view kind);
// Whether the kind is one of the two registration kinds.
bool isRegistrationKind(std::string_view kind);

// 0 to 3 in the order above; 4 for anything else, so that unknown kinds list last.
int feeKindOrder(std::string_view kind);

// "Inscription", "Réinscription", "Scolarité", "Frais connexes"; the kind as stored otherwise.
std::string feeKindLabel(std::string_view kind);
// The payment form's words: as on screens, but "Frais connexe" for an extra.
std::string feeKindPaymentLabel(std::string_view kind);

// The kind a label names: lower-cased without accents, "reinscription" or "re-inscription"
// gives a re-registration, "inscription" a registration, "scolarite" or "tuition" tuition,
// anything else an extra.
std::string feeKindFromLabel(std::string_view label);
// The stored kind when it is one of the four, else the kind inferred from the label.
std::string feeKindOrInferred(std::string_view stored, std::string_view label);

// The summary bucket of a kind: "tuition", "registration" (both registration kinds), "extra",
// or "other" for anything else (a plan that cannot be found included).
std::string feeSummaryBucket(std::string_view kind);

}  // namespace vantrel
