#pragma once
// The statuses of a school year and of a period, and the one wording of each. Every screen
// that shows a year's or a period's status (the years list, the year page, the grading
// settings) takes its label from here, so that the same period never reads two ways.

#include <string_view>

namespace vantrel {

inline constexpr std::string_view kYearDraft = "draft";
inline constexpr std::string_view kYearActive = "active";
inline constexpr std::string_view kYearClosed = "closed";

// Where a year's status is shown: its card in the years list, or its own page (whose title
// is the year's name, hence "Année active" there).
enum class YearStatusPlace { kList, kPage };

// On the list: "En cours", "Brouillon", "Terminée", else "Archivée". On the year page:
// "Année active", "Brouillon", "Année clôturée", else "Archivée".
std::string_view yearStatusLabel(std::string_view status, YearStatusPlace place);

// The band of a year's card: "ANNÉE ACTIVE", "PRÉPARATION" (draft), else "HISTORIQUE".
std::string_view yearBand(std::string_view status);

// A period's status: "À venir" (draft, planned, scheduled), "En cours" (open), "Verrouillée",
// "Clôturée", else "Indéterminé". The period dialog of the year page offers the first,
// second, third and fourth under these same words.
std::string_view periodStatusLabel(std::string_view status);

}  // namespace vantrel
