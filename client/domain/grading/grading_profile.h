#pragma once
// The grading profile of a section: the rules every mark, average and rank of its classes
// follows (scale, pass mark, ties, absences, rounding, decimals) and how its results are
// expressed. Each section is one `grading_profile` record; classes, periods, programs and
// evaluation types name theirs through `gradingProfileId`. Pure readers over the read view.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "records/record.h"
#include "support/json.h"

namespace vantrel {

inline constexpr std::string_view kGradingProfileType = "grading_profile";

// One section's rules as every computation reads them: each field has its default filled in
// and older spellings of its values mapped to the current ones.
struct GradingProfile {
  std::string id;  // empty for the default profile
  std::string schoolId;
  std::string key;  // the preset key the section came from
  std::string name;
  double defaultScale = 20;                 // maximum mark, > 0
  double passingGrade = 10;                 // pass mark
  std::string rankingMode = "competition";  // or "dense"
  std::string absentPolicy = "zero";        // or "exclude"
  std::string roundingMode = "nearest";     // "floor" or "ceil"
  int decimalPlaces = 2;                    // 0 to 3
  std::string assessmentMode = "numeric";   // "competency", "observation"
  std::string periodMode = "trimester";
  std::string documentKind = "bulletin";
  int position = 1;
  int64_t version = 0;  // record version; 0 for the default profile

  bool operator==(const GradingProfile&) const = default;
};

// The rules used when no section applies: the defaults above, with `schoolId`.
GradingProfile defaultGradingProfile(std::string_view schoolId);

// A `grading_profile` record read with every default: a scale that is missing, 0, negative
// or not a number reads as 20; a missing pass mark as 10 (a stored 0 stays 0); "dense" stays
// "dense" and any other ranking reads "competition"; "exclude" and the older "ignore" read
// "exclude", any other absence rule "zero"; "floor" and "ceil" stay, any other rounding (the
// older "half_up" included) reads "nearest"; missing decimals read 2, stored ones are cut to
// a whole number from 0 to 3. A missing key reads "profile_<n>", a missing name
// "Section <n>" and a missing position <n>, where <n> is `listIndex`, the 1-based place of
// the record among the school's active sections in record order.
GradingProfile normalizeGradingProfile(const Record& record, int listIndex);

// Whether a record's `status` leaves it active (anything but "archived").
bool isActiveStatus(const Record& record);

// The school's active sections, normalised, by ascending `position` (record order among
// equal positions).
std::vector<GradingProfile> listGradingProfiles(const ReadView& view, std::string_view schoolId);

// The profile that applies to `contextId`: a section id, or the id of a period, a class or
// a course (callers holding several pass the period, else the class, else the course). An id
// that names no section is replaced by the `gradingProfileId` of the period with that id,
// else of the class, else of the course's class. The profile with the resulting id among
// the active sections; with no id, the first section; the default profile when neither is
// found (an archived or unknown section, or a school without sections). Never fails.
GradingProfile resolveGradingProfile(const ReadView& view, std::string_view schoolId,
                                     std::string_view contextId);

// {id, schoolId, key, name, defaultScale, passingGrade, rankingMode, absentPolicy,
// roundingMode, decimalPlaces, assessmentMode, periodMode, documentKind, position, version}.
Json toJson(const GradingProfile& profile);

}  // namespace vantrel
