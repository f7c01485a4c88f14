#pragma once
// The `teacher` records as the teacher screens read them: the teacher row of the list with
// his classes and weekly load in the year, and the labels of statuses, employment types and
// education levels.
//
// An archived teacher leaves the lists and choices; his courses keep naming him.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "support/json.h"
#include "teaching/course_rows.h"

namespace vantrel {

struct TeacherRow {
  std::string id;
  std::string matricule;
  std::string fullName;  // last name then first name(s)
  std::string primarySubjectId;
  std::string primarySubjectName;  // "" when none or unknown
  std::string phone;
  std::string employmentStatus;  // "active" when blank
  // Distinct classes of his courses of the year, and the sum of their weekly minutes.
  int64_t classCount = 0;
  int64_t weeklyMinutes = 0;
};

// The teacher row of a stored teacher, with the figures of `courses` (the year's courses).
TeacherRow teacherRow(const Record& teacher, const std::vector<CourseRow>& courses,
                      const ReadView& view);

// The teachers whose status is not "archived", in record order, with their figures in the
// year.
std::vector<TeacherRow> listTeacherRows(const ReadView& view, std::string_view yearId);

// "Actif", "En congé", "Inactif", "Archivé"; another status as stored.
std::string employmentStatusLabel(std::string_view status);
// "Permanent", "Contractuel", "Vacataire", "Stagiaire"; another type as stored.
std::string employmentTypeLabel(std::string_view type);
// "Maternelle", "Primaire", "Secondaire", "Technique", "Formation professionnelle",
// "Enseignement supérieur"; "" for no level, another as stored.
std::string educationLevelLabel(std::string_view level);
// Whether the level is one of the six ("preschool" … "higher_ed").
bool isEducationLevel(std::string_view level);

// {id, matricule, full_name, primary_subject_id, primary_subject_name, phone,
// employment_status, employment_status_label, class_count, weekly_minutes}; a missing
// subject is null.
Json toJson(const TeacherRow& row);

}  // namespace vantrel
