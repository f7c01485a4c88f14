#pragma once
// The course form ("Ajouter un cours" / "Modifier le cours"), the choices it offers and its
// checks. Pure.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "support/json.h"

namespace vantrel {

// A course's weekly minutes when the form opens for a new course.
inline constexpr double kDefaultWeeklyMinutes = 60;

struct CourseForm {
  std::string id;  // empty for a new course
  std::string schoolId;
  std::string yearId;
  std::string classId;
  std::string subjectId;
  std::string teacherId;  // "" for "Non affecté"
  // A value that is no number reads as 0 (coefficient) or as not a number (minutes), which the
  // checks refuse.
  double coefficient = 1;
  double weeklyMinutes = kDefaultWeeklyMinutes;
  std::string subjectName;  // shown, not written

  bool operator==(const CourseForm&) const = default;
};

// In this order: no class; no subject; a coefficient that is not a number > 0; weekly minutes
// that are not a whole number ≥ 0.
std::vector<std::string> validateCourseForm(const CourseForm& form);

// The form of a stored course (its coefficient read as a course's: 1 when missing or 0), or
// for an empty `courseId` a new course of the year (coefficient 1, 60 minutes). "Cours
// introuvable." for a course the view does not have.
CourseForm courseFormData(const ReadView& view, std::string_view schoolId, std::string_view yearId,
                          std::string_view courseId);

// One choice of a select: the record's id and what the select shows.
struct TeachingChoice {
  std::string id;
  std::string label;

  bool operator==(const TeachingChoice&) const = default;
};

// The choices of the course form: the non-archived subjects (their name) and the
// non-archived teachers (last name then first name), each in record order.
struct CourseOptions {
  std::vector<TeachingChoice> subjects;
  std::vector<TeachingChoice> teachers;
};
CourseOptions courseOptions(const ReadView& view);

// The year's classes that are not archived, by name, in record order: what the course filters
// name a chosen class by.
std::vector<TeachingChoice> courseClassChoices(const ReadView& view, std::string_view yearId);

// {id, schoolId, yearId, classId, subjectId, teacherId, coefficient, weeklyMinutes,
// subjectName}; a missing coefficient reads as 1, missing minutes as 60.
Json toJson(const CourseForm& form);
CourseForm courseFormFromJson(const Json& json);
Json toJson(const TeachingChoice& choice);  // {id, label}

}  // namespace vantrel
