/*
 * Reads grading_profile records into GradingProfile values, with every field defaulted or
 * normalised so that missing or out-of-range data still gives a usable profile.
 * listGradingProfiles keeps the school's non-archived profiles, normalises each with its 1-based
 * list index, and orders them by position. resolveGradingProfile maps a context id (a profile,
 * period, class or course) to one of those profiles, falling back to the first profile or a
 * default one. toJson returns the normalised fields.
 */
#include "grading/grading_profile.h"

#include <algorithm>
#include <cmath>

#include "grading/stored_values.h"
#include "records/accessors.h"

namespace vantrel {
namespace {

std::string textOr(const Json& data, Keys keys, std::string fallback) {
  std::string text = fieldText(data, keys);
  // Empty text, from a missing field or a stored "", takes the fallback.
  return text.empty() ? fallback : text;
}

std::string readRankingMode(const std::string& stored) {
  return stored == "dense" ? "dense" : "competition";
}

std::string readAbsentPolicy(const std::string& stored) {
  // A stored "ignore" reads as "exclude"; any other value reads as "zero".
  return stored == "exclude" || stored == "ignore" ? "exclude" : "zero";
}

std::string readRoundingMode(const std::string& stored) {
  // Only "floor" and "ceil" are kept as stored; any other value reads "nearest".
  return stored == "floor" || stored == "ceil" ? stored : "nearest";
}

// The stored number of decimals as a whole number from 0 to 3. A value the rules would have
// refused (arriving through synchronisation) must not reach the formatting of averages.
int readDecimalPlaces(const Json& data) {
  const std::optional<double> stored = storedNumber(data, {"decimalPlaces"});
  if (!stored) return 2;
  // Example: 2.9 gives 2, 5 gives 3 and -1 gives 0.
  return static_cast<int>(std::clamp(std::trunc(*stored), 0.0, 3.0));
}

// A profile is looked up by a context id; the first `gradingProfileId` found along the
// period, the class, then the course's class.
std::string sectionIdOfContext(const ReadView& view, std::string_view contextId) {
  if (RecordPtr period = view.record("period", contextId)) {
    std::string id = dataText(*period, {"gradingProfileId"});
    if (!id.empty()) return id;
  }
  // A period without a gradingProfileId falls through, and the same id is tried as a class, then
  // as a course.
  if (RecordPtr schoolClass = view.record("class", contextId)) {
    std::string id = dataText(*schoolClass, {"gradingProfileId"});
    if (!id.empty()) return id;
  }
  if (RecordPtr course = view.record("course", contextId)) {
    const std::string classId = dataText(*course, {"classId"});
    if (RecordPtr schoolClass = classId.empty() ? nullptr : view.record("class", classId)) {
      // For a course, the class's value is returned even when it is empty; nothing further is
      // tried.
      return dataText(*schoolClass, {"gradingProfileId"});
    }
  }
  return "";
}

}  // namespace

GradingProfile defaultGradingProfile(std::string_view schoolId) {
  GradingProfile profile;
  profile.schoolId = std::string(schoolId);
  return profile;
}

bool isActiveStatus(const Record& record) {
  return dataText(record, {"status"}) != "archived";
}

GradingProfile normalizeGradingProfile(const Record& record, int listIndex) {
  const Json data = record.parsedData();
  const std::string index = std::to_string(listIndex);

  GradingProfile profile;
  profile.id = std::string(record.entityId());
  profile.schoolId = std::string(record.schoolId());
  // The fallbacks use the list index, so the second listed profile without a key gets "profile_2"
  // and "Section 2".
  profile.key = textOr(data, {"profileKey"}, "profile_" + index);
  profile.name = textOr(data, {"name"}, "Section " + index);

  const std::optional<double> scale = storedNumber(data, {"defaultScale"});
  // A zero or negative scale becomes 20; the pass mark is not checked against the scale.
  profile.defaultScale = scale && *scale > 0 ? *scale : 20;
  profile.passingGrade = storedNumber(data, {"passingGrade"}).value_or(10);
  profile.rankingMode = readRankingMode(fieldText(data, {"rankingMode"}));
  profile.absentPolicy = readAbsentPolicy(fieldText(data, {"absentPolicy"}));
  profile.roundingMode = readRoundingMode(fieldText(data, {"roundingMode"}));
  profile.decimalPlaces = readDecimalPlaces(data);
  profile.assessmentMode = textOr(data, {"assessmentMode"}, "numeric");
  profile.periodMode = textOr(data, {"periodMode"}, "trimester");
  profile.documentKind = textOr(data, {"documentKind"}, "bulletin");

  const std::optional<double> position = storedNumber(data, {"position"});
  // Clamping to ±1e9 keeps the int cast defined for huge stored values.
  profile.position =
      position ? static_cast<int>(std::clamp(std::trunc(*position), -1e9, 1e9)) : listIndex;
  profile.version = record.version();
  return profile;
}

std::vector<GradingProfile> listGradingProfiles(const ReadView& view, std::string_view schoolId) {
  std::vector<GradingProfile> profiles;
  for (const RecordPtr& record : view.records(kGradingProfileType)) {
    // Archived profiles are left out, so resolveGradingProfile never returns one.
    if (record->schoolId() != schoolId || !isActiveStatus(*record)) continue;
    // The index counts only kept profiles and is assigned before sorting, so it follows record
    // order.
    profiles.push_back(normalizeGradingProfile(*record, static_cast<int>(profiles.size()) + 1));
  }
  std::stable_sort(
      profiles.begin(), profiles.end(),
      [](const GradingProfile& a, const GradingProfile& b) { return a.position < b.position; });
  return profiles;
}

GradingProfile resolveGradingProfile(const ReadView& view, std::string_view schoolId,
                                     std::string_view contextId) {
  std::string id(contextId);
  // contextId counts as a profile id only if such a record exists; any other id goes through the
  // period, class and course chain and may become "".
  if (!id.empty() && !view.record(kGradingProfileType, id)) id = sectionIdOfContext(view, id);

  const std::vector<GradingProfile> profiles = listGradingProfiles(view, schoolId);
  if (id.empty()) {
    // With no id, the active profile with the lowest position is returned, else a default profile
    // for the school.
    return profiles.empty() ? defaultGradingProfile(schoolId) : profiles.front();
  }
  for (const GradingProfile& profile : profiles) {
    if (profile.id == id) return profile;
  }
  // An archived profile, another school's profile or an unknown id gets the default profile, not
  // the first listed one.
  return defaultGradingProfile(schoolId);
}

Json toJson(const GradingProfile& profile) {
  return Json{{"id", profile.id},
              {"schoolId", profile.schoolId},
              {"key", profile.key},
              {"name", profile.name},
              {"defaultScale", numberJson(profile.defaultScale)},
              {"passingGrade", numberJson(profile.passingGrade)},
              {"rankingMode", profile.rankingMode},
              {"absentPolicy", profile.absentPolicy},
              {"roundingMode", profile.roundingMode},
              {"decimalPlaces", profile.decimalPlaces},
              {"assessmentMode", profile.assessmentMode},
              {"periodMode", profile.periodMode},
              {"documentKind", profile.documentKind},
              {"position", profile.position},
              {"version", profile.version}};
}

}  // namespace vantrel
