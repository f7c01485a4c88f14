/*
 * Computes course, evaluation and general averages from plain lists of evaluations and entries.
 * Every average goes through entryContribution, which turns one entry into a value on the
 * section's scale, and through WeightedSum, which accumulates value × weight and divides once at
 * the end. generalAverages indexes entries per pupil and evaluations per course in one pass,
 * reuses rawCourseAverage for each course, then ranks pupils on unrounded averages in numeric
 * mode. The maps hold string_views and pointers into the caller's vectors, so those vectors must
 * outlive each call.
 */
#include "pedagogy/course_averages.h"

#include <cmath>
#include <unordered_map>

#include "pedagogy/grade_entries.h"
#include "pedagogy/result_rules.h"

namespace vantrel {

namespace {

// One pupil's entries by evaluation id; a later entry for the same evaluation replaces the
// earlier one. The views point into the caller's entries.
using EntryByEvaluation = std::unordered_map<std::string_view, const ResultEntry*>;

EntryByEvaluation entriesOfStudent(std::string_view studentId,
                                   const std::vector<ResultEntry>& entries) {
  EntryByEvaluation byEvaluation;
  for (const ResultEntry& entry : entries) {
    // Later entries overwrite earlier ones for the same evaluation, which is what makes the last
    // duplicate count.
    if (entry.studentId == studentId) byEvaluation[entry.evaluationId] = &entry;
  }
  return byEvaluation;
}

// Sums value × weight and the weights, so that the mean is taken once at the end.
struct WeightedSum {
  double values = 0;
  double weights = 0;

  void add(double value, double weight) {
    values += value * weight;
    weights += weight;
  }
  std::optional<double> mean() const {
    // A total weight of 0 means nothing contributed and gives nullopt instead of dividing by zero.
    if (weights == 0) return std::nullopt;
    return values / weights;
  }
};

std::optional<double> rawCourseAverage(const std::vector<const ResultEvaluation*>& evaluations,
                                       const EntryByEvaluation& entries,
                                       const GradingProfile& profile) {
  WeightedSum sum;
  for (const ResultEvaluation* evaluation : evaluations) {
    const auto found = entries.find(evaluation->id);
    // An evaluation with no entry for the pupil passes nullptr, which contributes nothing.
    const ResultEntry* entry = found == entries.end() ? nullptr : found->second;
    if (const auto contribution = entryContribution(entry, *evaluation, profile)) {
      sum.add(contribution->value, contribution->weight);
    }
  }
  return sum.mean();
}

}  // namespace

double evaluationScale(const ResultEvaluation& evaluation, const GradingProfile& profile) {
  const std::optional<double>& scale = evaluation.scale;
  // A scale that is 0, negative, NaN or infinite falls back to profile.defaultScale.
  return scale && std::isfinite(*scale) && *scale > 0 ? *scale : profile.defaultScale;
}

std::optional<EntryContribution> entryContribution(const ResultEntry* entry,
                                                   const ResultEvaluation& evaluation,
                                                   const GradingProfile& profile) {
  if (entry == nullptr) return std::nullopt;
  if (entry->status == "absent") {
    if (profile.absentPolicy == "exclude") return std::nullopt;
    // Under any absence policy other than "exclude", an absence weighs 1 with value 0.
    return EntryContribution{0, 1};
  }
  // "missing", "exempt" and any unknown status contribute nothing.
  if (entry->status != "scored") return std::nullopt;
  const double scale = evaluationScale(evaluation, profile);
  // A mark the grade sheet would refuse to save (a 21 on /20) counts for nothing.
  if (!validateGradeEntry(entry->status, entry->score, scale).empty()) return std::nullopt;
  // Rescales to the section's scale: 30 on a /40 evaluation with defaultScale 20 gives 20 × 30 /
  // 40 = 15.
  return EntryContribution{profile.defaultScale * *entry->score / scale, 1};
}

double resultCoefficient(std::optional<double> stored) {
  // A coefficient of 0, negative, NaN or infinite, or none at all, weighs 1.
  return stored && std::isfinite(*stored) && *stored > 0 ? *stored : 1.0;
}

CourseAverage courseAverage(std::string_view studentId, std::string_view courseId,
                            const std::vector<ResultEvaluation>& evaluations,
                            const std::vector<ResultEntry>& entries,
                            const GradingProfile& profile) {
  // Pointers into the caller's evaluations, valid only for this call.
  std::vector<const ResultEvaluation*> ofCourse;
  for (const ResultEvaluation& evaluation : evaluations) {
    if (evaluation.courseId == courseId) ofCourse.push_back(&evaluation);
  }
  const std::optional<double> raw =
      rawCourseAverage(ofCourse, entriesOfStudent(studentId, entries), profile);
  return {std::string(courseId), raw, roundResult(raw, profile)};
}

std::optional<double> evaluationAverage(const ResultEvaluation& evaluation,
                                        const std::vector<std::string>& studentIds,
                                        const std::vector<ResultEntry>& entries,
                                        const GradingProfile& profile) {
  std::unordered_map<std::string_view, const ResultEntry*> byStudent;
  // Each listed pupil gets a slot first, so entries of pupils outside studentIds find no slot and
  // are ignored.
  for (const std::string& studentId : studentIds) byStudent.emplace(studentId, nullptr);
  for (const ResultEntry& entry : entries) {
    if (entry.evaluationId != evaluation.id) continue;
    const auto found = byStudent.find(entry.studentId);
    // The last entry of a listed pupil for this evaluation wins.
    if (found != byStudent.end()) found->second = &entry;
  }
  // Summed in the pupils' order, so that the same marks always give the same last digits.
  WeightedSum sum;
  for (const std::string& studentId : studentIds) {
    const auto found = byStudent.find(studentId);
    if (found == byStudent.end()) continue;  // listed twice: counted once
    if (const auto contribution = entryContribution(found->second, evaluation, profile)) {
      sum.add(contribution->value, contribution->weight);
    }
    // Erasing the slot makes a second listing of the same pupil miss at the find above.
    byStudent.erase(found);
  }
  return roundResult(sum.mean(), profile);
}

std::vector<GeneralAverage> generalAverages(const std::vector<std::string>& studentIds,
                                            const std::vector<ResultCourse>& courses,
                                            const std::vector<ResultEvaluation>& evaluations,
                                            const std::vector<ResultEntry>& entries,
                                            const GradingProfile& profile) {
  // One pass over the entries and the evaluations, not one per pupil and course.
  std::unordered_map<std::string_view, EntryByEvaluation> entriesByStudent;
  // try_emplace gives each listed pupil an empty map, so at() below finds every pupil and one
  // without entries still gets course averages.
  for (const std::string& studentId : studentIds) entriesByStudent.try_emplace(studentId);
  for (const ResultEntry& entry : entries) {
    const auto found = entriesByStudent.find(entry.studentId);
    if (found != entriesByStudent.end()) found->second[entry.evaluationId] = &entry;
  }
  std::unordered_map<std::string_view, std::vector<const ResultEvaluation*>> evaluationsByCourse;
  for (const ResultEvaluation& evaluation : evaluations) {
    evaluationsByCourse[evaluation.courseId].push_back(&evaluation);
  }
  // Shared empty list for courses that have no evaluations, whose raw average is then nullopt.
  const std::vector<const ResultEvaluation*> none;

  std::vector<GeneralAverage> averages;
  averages.reserve(studentIds.size());
  std::vector<RankItem> rankItems;
  for (const std::string& studentId : studentIds) {
    const EntryByEvaluation& studentEntries = entriesByStudent.at(studentId);
    GeneralAverage general{studentId, std::nullopt, std::nullopt, std::nullopt, {}};
    WeightedSum sum;
    for (const ResultCourse& course : courses) {
      const auto found = evaluationsByCourse.find(course.id);
      const std::optional<double> raw = rawCourseAverage(
          found == evaluationsByCourse.end() ? none : found->second, studentEntries, profile);
      // A course without a raw average adds neither value nor coefficient: 16.5 with coefficient 4
      // and 14 with 3 give (66 + 42) / 7 ≈ 15.43.
      if (raw) sum.add(*raw, resultCoefficient(course.coefficient));
      general.courses.push_back({course.id, raw, roundResult(raw, profile)});
    }
    general.rawAverage = sum.mean();
    general.average = roundResult(general.rawAverage, profile);
    // Ranks use the raw average, so two pupils both shown 12.33 can still rank apart.
    rankItems.push_back({studentId, general.rawAverage});
    averages.push_back(std::move(general));
  }

  // Outside numeric mode the rank stays nullopt for every pupil.
  if (profile.assessmentMode == "numeric") {
    std::unordered_map<std::string, std::optional<int>> rankOf;
    for (RankedItem& ranked : rankResults(std::move(rankItems), profile.rankingMode)) {
      // emplace keeps the first rank if the same id comes back twice.
      rankOf.emplace(std::move(ranked.id), ranked.rank);
    }
    for (GeneralAverage& general : averages) general.rank = rankOf.at(general.studentId);
  }
  return averages;
}

}  // namespace vantrel
