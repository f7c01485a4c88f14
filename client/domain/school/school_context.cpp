/*
 * Projects stored records into what the school screens show, and counts one year's activity.
 * schoolContext gathers the school, the years with the active ones first, and the periods of the
 * year chosen by contextYearId. It then picks one period from a preferred id, the first open one
 * or the first listed. computeSchoolStats chains filters: kept classes limit enrollments and
 * courses, kept courses limit evaluations and grades, and when sections are given, enrolled
 * students limit payments and fee assignments. The two toJson overloads serialise the context with
 * snake_case keys and the stats with camelCase keys.
 */
#include "school/school_context.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

#include "records/accessors.h"

namespace vantrel {
namespace {

// An empty field becomes nullopt, which the JSON output turns into null rather than "".
std::optional<std::string> optionalText(const Json& data, Keys keys) {
  std::string text = fieldText(data, keys);
  if (text.empty()) return std::nullopt;
  return text;
}

SchoolSummary projectSchool(const ReadView& view, const std::string& schoolId) {
  // Blank record fields keep SchoolSummary's defaults. With no school record the summary carries
  // only the id.
  SchoolSummary school;
  school.id = schoolId;
  const std::vector<RecordPtr> records = view.records("school");
  const Json data = records.empty() ? Json::object() : records.front()->parsedData();
  if (std::string name = fieldText(data, {"name"}); !name.empty()) school.name = name;
  if (std::string kind = fieldText(data, {"kind"}); !kind.empty()) school.kind = kind;
  school.city = optionalText(data, {"city"});
  if (std::string country = fieldText(data, {"country"}); !country.empty())
    school.country = country;
  school.directorName = optionalText(data, {"directorName"});
  school.phone = optionalText(data, {"phone"});
  school.email = optionalText(data, {"email"});
  school.logoPath = optionalText(data, {"logoPath", "logo"});
  // Only "archived" replaces the default status. Any other stored status is ignored.
  if (fieldText(data, {"status"}) == "archived") school.status = "archived";
  return school;
}

YearSummary projectYear(const Record& record) {
  const Json data = record.parsedData();
  YearSummary year;
  year.id = std::string(record.entityId());
  year.schoolId = fieldText(data, {"schoolId"});
  if (std::string name = fieldText(data, {"name"}); !name.empty()) year.name = name;
  year.startsOn = fieldText(data, {"startsOn"});
  year.endsOn = fieldText(data, {"endsOn"});
  if (std::string status = fieldText(data, {"status"}); !status.empty()) year.status = status;
  return year;
}

PeriodSummary projectPeriod(const Record& record) {
  const Json data = record.parsedData();
  PeriodSummary period;
  period.id = std::string(record.entityId());
  period.schoolId = fieldText(data, {"schoolId"});
  period.schoolYearId = fieldText(data, {"schoolYearId"});
  period.gradingProfileId = optionalText(data, {"gradingProfileId"});
  if (std::string name = fieldText(data, {"name"}); !name.empty()) period.name = name;
  // Without a stored position the period keeps the struct's default, and a stored one is rounded
  // to the nearest integer.
  if (dataValue(data, {"position"}))
    period.position = std::llround(fieldNumber(data, {"position"}));
  period.startsOn = optionalText(data, {"startsOn"});
  period.endsOn = optionalText(data, {"endsOn"});
  if (std::string status = fieldText(data, {"status"}); !status.empty()) period.status = status;
  return period;
}

Json optionalJson(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

bool contains(const std::unordered_set<std::string>& set, const std::string& value) {
  return set.count(value) > 0;
}

}  // namespace

std::optional<std::string> contextYearId(const ReadView& view,
                                         const std::optional<std::string>& preferredYearId) {
  const std::vector<RecordPtr> years = view.records("school_year");
  // No years at all give nullopt, even when a preferred id is given.
  if (years.empty()) return std::nullopt;
  // A preferred id counts only if that year exists in the view. Otherwise the first active year is
  // chosen, then the first year in view order.
  if (preferredYearId) {
    for (const RecordPtr& year : years) {
      if (year->entityId() == *preferredYearId) return *preferredYearId;
    }
  }
  for (const RecordPtr& year : years) {
    if (dataText(*year, {"status"}) == "active") return std::string(year->entityId());
  }
  return std::string(years.front()->entityId());
}

SchoolContext schoolContext(const ReadView& view, const std::string& schoolId,
                            const std::optional<std::string>& preferredYearId,
                            const std::optional<std::string>& preferredPeriodId) {
  SchoolContext context;
  // `activated` reflects only whether a school id was given, not whether a school record exists.
  context.activated = !schoolId.empty();
  context.school = projectSchool(view, schoolId);

  for (const RecordPtr& record : view.records("school_year"))
    context.years.push_back(projectYear(*record));
  // Active years move to the front, and each group keeps its view order.
  std::stable_partition(context.years.begin(), context.years.end(),
                        [](const YearSummary& year) { return year.status == "active"; });
  const std::optional<std::string> yearId = contextYearId(view, preferredYearId);
  for (const YearSummary& year : context.years) {
    // The comparison with the optional is false for every year when yearId is nullopt, leaving
    // context.year empty.
    if (year.id == yearId) context.year = year;
  }

  for (const RecordPtr& record : view.records("period")) {
    PeriodSummary period = projectPeriod(*record);
    // When no year resolves, the periods of every year are kept; otherwise only the chosen year's.
    if (!yearId || period.schoolYearId == *yearId) context.periods.push_back(std::move(period));
  }
  // Periods are ordered by position, with ties kept in view order.
  std::stable_sort(
      context.periods.begin(), context.periods.end(),
      [](const PeriodSummary& a, const PeriodSummary& b) { return a.position < b.position; });
  const auto find = [&](auto predicate) -> std::optional<PeriodSummary> {
    const auto found = std::find_if(context.periods.begin(), context.periods.end(), predicate);
    if (found == context.periods.end()) return std::nullopt;
    return *found;
  };
  // The preferred period is found only among the kept periods, so a period of another year is not
  // picked here.
  if (preferredPeriodId)
    context.period = find([&](const PeriodSummary& p) { return p.id == *preferredPeriodId; });
  if (!context.period)
    context.period = find([](const PeriodSummary& p) { return p.status == "open"; });
  // The period stays empty only when no periods were kept.
  if (!context.period && !context.periods.empty()) context.period = context.periods.front();
  return context;
}

SchoolStats computeSchoolStats(const ReadView& view, const std::optional<std::string>& yearId,
                               const std::vector<std::string>& sectionIds) {
  SchoolStats stats;
  // Without a year, every field keeps SchoolStats' defaults.
  if (!yearId || yearId->empty()) return stats;
  // An empty sectionIds means the whole school. A non-empty list keeps only classes of those
  // grading profiles and whatever hangs off them.
  const bool limited = !sectionIds.empty();
  const std::unordered_set<std::string> sections(sectionIds.begin(), sectionIds.end());
  // The live records of a type in the year: their data, with "id" set to the record's id.
  const auto inYear = [&](const char* type) {
    std::vector<Json> rows;
    for (const RecordPtr& record : view.records(type)) {
      Json data = record->parsedData();
      if (fieldText(data, {"schoolYearId"}) != *yearId) continue;
      data["id"] = std::string(record->entityId());
      rows.push_back(std::move(data));
    }
    return rows;
  };
  const auto status = [](const Json& data) { return fieldText(data, {"status"}); };

  std::unordered_set<std::string> classIds;
  // Class main teachers and course teachers share this set, so a teacher who appears in both is
  // counted once.
  std::set<std::string> teacherIds;
  for (const Json& group : inYear("class")) {
    if (status(group) == "archived") continue;
    if (limited && !contains(sections, fieldText(group, {"gradingProfileId"}))) continue;
    classIds.insert(fieldText(group, {"id"}));
    if (std::string teacher = fieldText(group, {"mainTeacherId"}); !teacher.empty())
      teacherIds.insert(teacher);
  }
  // Each student counts once however many enrollments they hold. Withdrawn and cancelled
  // enrollments are skipped.
  std::unordered_set<std::string> studentIds;
  for (const Json& enrollment : inYear("student_enrollment")) {
    const std::string state = status(enrollment);
    if (state == "withdrawn" || state == "cancelled") continue;
    if (limited && !contains(classIds, fieldText(enrollment, {"classId"}))) continue;
    studentIds.insert(fieldText(enrollment, {"studentId"}));
  }
  std::unordered_set<std::string> courseIds;
  std::set<std::string> subjectIds;
  for (const Json& course : inYear("course")) {
    if (status(course) == "archived") continue;
    if (limited && !contains(classIds, fieldText(course, {"classId"}))) continue;
    courseIds.insert(fieldText(course, {"id"}));
    if (std::string subject = fieldText(course, {"subjectId"}); !subject.empty())
      subjectIds.insert(subject);
    if (std::string teacher = fieldText(course, {"teacherId"}); !teacher.empty())
      teacherIds.insert(teacher);
  }
  std::unordered_set<std::string> evaluationIds;
  for (const Json& evaluation : inYear("evaluation")) {
    if (status(evaluation) == "archived") continue;
    if (limited && !contains(courseIds, fieldText(evaluation, {"courseId"}))) continue;
    evaluationIds.insert(fieldText(evaluation, {"id"}));
  }
  // Grade entries are not filtered by year themselves. They count through their evaluation, which
  // must be in the year and not archived. Each entry counts, not each student.
  for (const RecordPtr& grade : view.records("grade_entry")) {
    if (contains(evaluationIds, dataText(*grade, {"evaluationId"}))) ++stats.grades;
  }
  std::vector<Json> payments;
  for (Json& payment : inYear("payment")) {
    if (status(payment) != "posted") continue;
    if (limited && !contains(studentIds, fieldText(payment, {"studentId"}))) continue;
    // Each amount is rounded before summing, so 1500.4 and 999.6 give 1500 + 1000 = 2500.
    stats.paid += std::llround(fieldNumber(payment, {"amount"}));
    payments.push_back(std::move(payment));
  }
  for (const Json& assignment : inYear("student_fee_assignment")) {
    if (status(assignment) != "active") continue;
    if (limited && !contains(studentIds, fieldText(assignment, {"studentId"}))) continue;
    // Only active fee assignments add to the expected tuition.
    stats.totalTuition += std::llround(fieldNumber(assignment, {"assignedAmount"}));
  }

  stats.classes = static_cast<int64_t>(classIds.size());
  stats.students = static_cast<int64_t>(studentIds.size());
  stats.subjects = static_cast<int64_t>(subjectIds.size());
  stats.teachers = static_cast<int64_t>(teacherIds.size());
  stats.courses = static_cast<int64_t>(courseIds.size());
  // The count covers every posted payment in scope and is taken before the list is cut to five.
  stats.payments = static_cast<int64_t>(payments.size());
  // The remainder floors at 0: tuition of 50000 with 60000 paid gives 0, not -10000.
  stats.remaining = std::max<int64_t>(0, stats.totalTuition - stats.paid);
  const auto paidOn = [](const Json& payment) {
    return fieldText(payment, {"paidOn", "postedAt"});
  };
  // Payments are sorted in descending order by the paidOn or postedAt text, compared as strings,
  // with ties in view order; only the first five are kept.
  std::stable_sort(payments.begin(), payments.end(),
                   [&](const Json& a, const Json& b) { return paidOn(a) > paidOn(b); });
  if (payments.size() > 5) payments.resize(5);
  stats.latestPayments = std::move(payments);
  return stats;
}

Json toJson(const SchoolContext& context) {
  const SchoolSummary& school = context.school;
  Json json{{"activated", context.activated},
            {"school",
             {{"id", school.id},
              {"name", school.name},
              {"kind", school.kind},
              {"education_sector", school.educationSector},
              {"city", optionalJson(school.city)},
              {"country", school.country},
              {"director_name", optionalJson(school.directorName)},
              {"phone", optionalJson(school.phone)},
              {"email", optionalJson(school.email)},
              {"logo_path", optionalJson(school.logoPath)},
              {"status", school.status}}}};
  const auto yearJson = [](const YearSummary& year) {
    return Json{{"id", year.id},          {"school_id", year.schoolId},
                {"name", year.name},      {"starts_on", year.startsOn},
                {"ends_on", year.endsOn}, {"status", year.status}};
  };
  const auto periodJson = [](const PeriodSummary& period) {
    return Json{{"id", period.id},
                {"school_id", period.schoolId},
                {"school_year_id", period.schoolYearId},
                {"grading_profile_id", optionalJson(period.gradingProfileId)},
                {"name", period.name},
                {"position", period.position},
                {"starts_on", optionalJson(period.startsOn)},
                {"ends_on", optionalJson(period.endsOn)},
                {"status", period.status}};
  };
  // year and period are null when none was chosen, while years and periods are always arrays,
  // possibly empty.
  json["year"] = context.year ? yearJson(*context.year) : Json(nullptr);
  json["period"] = context.period ? periodJson(*context.period) : Json(nullptr);
  json["years"] = Json::array();
  for (const YearSummary& year : context.years) json["years"].push_back(yearJson(year));
  json["periods"] = Json::array();
  for (const PeriodSummary& period : context.periods) json["periods"].push_back(periodJson(period));
  return json;
}

// computeSchoolStats never sets pendingSync, so this writes whatever value the caller left in the
// struct.
Json toJson(const SchoolStats& stats) {
  return Json{{"classes", stats.classes},
              {"students", stats.students},
              {"subjects", stats.subjects},
              {"teachers", stats.teachers},
              {"courses", stats.courses},
              {"grades", stats.grades},
              {"payments", stats.payments},
              {"totalTuition", stats.totalTuition},
              {"paid", stats.paid},
              {"remaining", stats.remaining},
              {"pendingSync", stats.pendingSync},
              {"latestPayments", stats.latestPayments}};
}

}  // namespace vantrel
