#pragma once
// The averages of a period, from the grade entries to each pupil's general average and rank.
// Nothing here is stored: every screen (grade sheet, results, bulletins) recomputes from the
// records it loaded, with the rules of the class's section. Averages are computed unrounded
// and rounded only where handed on (`average` beside `rawAverage`), so ranks and thresholds
// never depend on the shown decimals. Evaluation types and their weights play no part: the
// evaluations of one course count alike. Pure functions over plain structs, callable from
// any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grading/grading_profile.h"

namespace vantrel {

// One evaluation of the period as the averages read it.
struct ResultEvaluation {
  std::string id;
  std::string courseId;
  // The stored maximum mark. When it is missing, not finite or not above 0 the section's
  // `defaultScale` applies; the results screens, which read a missing scale as 20, pass 20.
  std::optional<double> scale;
};

// One pupil's mark for one evaluation.
struct ResultEntry {
  std::string studentId;
  std::string evaluationId;
  std::string status;           // "missing", "scored", "absent" or "exempt"
  std::optional<double> score;  // on the evaluation's scale; read only when "scored"
};

// One course of the class.
struct ResultCourse {
  std::string id;
  std::optional<double> coefficient;  // as stored; see resultCoefficient
};

// What one entry adds to an average, already on the section's scale.
struct EntryContribution {
  double value = 0;
  double weight = 1;

  bool operator==(const EntryContribution&) const = default;
};

// The scale an evaluation's marks are given on: its own when finite and above 0, else the
// section's `defaultScale`.
double evaluationScale(const ResultEvaluation& evaluation, const GradingProfile& profile);

// What a pupil's entry adds to the averages, or nothing:
// - no entry, "missing", "exempt", or any unknown status: nothing;
// - "absent": 0 under the "zero" absence rule, nothing under "exclude";
// - "scored": `defaultScale` × score / scale (evaluationScale), unless validateGradeEntry
//   refuses the mark against that scale (missing, below 0 or above the scale, as a 21 on a
//   /20 evaluation), which gives nothing.
std::optional<EntryContribution> entryContribution(const ResultEntry* entry,
                                                   const ResultEvaluation& evaluation,
                                                   const GradingProfile& profile);

// A course's coefficient as the general average weighs it: the stored one, 1 when it is
// missing, not finite, 0 or negative.
double resultCoefficient(std::optional<double> stored);

// One pupil's average in one course.
struct CourseAverage {
  std::string courseId;
  std::optional<double> rawAverage;  // unrounded; none when no entry contributes
  std::optional<double> average;     // roundResult(rawAverage)

  bool operator==(const CourseAverage&) const = default;
};

// The pupil's average over the evaluations of `courseId` among `evaluations`: Σ value ×
// weight / Σ weight of the contributions. When a pupil has two entries for one evaluation
// the later one in `entries` counts.
CourseAverage courseAverage(std::string_view studentId, std::string_view courseId,
                            const std::vector<ResultEvaluation>& evaluations,
                            const std::vector<ResultEntry>& entries, const GradingProfile& profile);

// The rounded mean of what the entries of `studentIds` (each pupil once) add to
// `evaluation`, on the section's scale; none when nobody's entry contributes. Entries of
// other pupils are left out.
std::optional<double> evaluationAverage(const ResultEvaluation& evaluation,
                                        const std::vector<std::string>& studentIds,
                                        const std::vector<ResultEntry>& entries,
                                        const GradingProfile& profile);

// One pupil's general average for the period.
struct GeneralAverage {
  std::string studentId;
  std::optional<double> rawAverage;    // unrounded; none when no course has an average
  std::optional<double> average;       // roundResult(rawAverage)
  std::optional<int> rank;             // within the given pupils; none outside numeric mode
  std::vector<CourseAverage> courses;  // one per course, in `courses` order

  bool operator==(const GeneralAverage&) const = default;
};

// Per pupil of `studentIds`, in that order: the course averages, and the general average
// Σ (raw course average × coefficient) / Σ coefficient over the courses where the pupil has
// an average — a course without marks is left out with its coefficient rather than counting
// 0. In numeric mode the pupils are ranked on their unrounded general averages with the
// section's ranking mode (rankResults); in the competency and observation modes no pupil has
// a rank.
std::vector<GeneralAverage> generalAverages(const std::vector<std::string>& studentIds,
                                            const std::vector<ResultCourse>& courses,
                                            const std::vector<ResultEvaluation>& evaluations,
                                            const std::vector<ResultEntry>& entries,
                                            const GradingProfile& profile);

}  // namespace vantrel
