#pragma once
// The open school's pupils, guardians and enrollments, for the register, the creation form,
// the pupil's file and the class file's enrollment actions (client/domain/students holds the
// rules). Every operation works in the year the screens work in (the work context's year).

#include <optional>
#include <string>
#include <vector>

#include "classes/class_list.h"
#include "students/student_changes.h"
#include "students/student_file.h"
#include "students/student_forms.h"

namespace vantrel {

class AccountSession;
class Clock;
class RandomSource;
class WorkContextStore;
class WorkspaceStore;

struct StudentsFacadeParts {
  AccountSession& session;
  WorkspaceStore& workspace;
  WorkContextStore& workContext;
  const Clock& clock;
  RandomSource& random;
};

// Each operation raises UserError "Aucun établissement n’est ouvert." when no school is open,
// and the guard's message when the active post lacks the right it needs.
class StudentsFacade {
 public:
  explicit StudentsFacade(StudentsFacadeParts parts) : parts_(parts) {}

  // The creation form's choices; `classId` is the class to preselect (the query parameter).
  StudentFormOptions formOptions(const std::string& classId);
  // students.write; returns the new pupil's identifier.
  std::string create(const StudentForm& form);
  // The edit form; "Le dossier à modifier est introuvable." for a pupil the post does not see.
  StudentForm formData(const std::string& studentId);
  // students.write.
  void saveProfile(const StudentForm& form);
  void savePhoto(const std::string& studentId, const StudentPhoto& photo);
  // students.read; none for a pupil the post does not see.
  std::optional<StudentWorkspace> workspace(const std::string& studentId);
  // From the pupil's file (students.write) or the class file (enrollments.write); a blank
  // date from the class file is today. Returns the active enrollment's identifier.
  std::string assignClass(const std::string& studentId, const std::string& classId,
                          const std::string& enrolledOn, ClassChangeOrigin origin);
  // The Direction alone.
  void changeEnrollmentType(const std::string& studentId, const std::string& enrollmentType);
  // enrollments.write; the pupil inside the post's sections.
  void withdrawEnrollment(const std::string& enrollmentId, const std::string& endedOn,
                          const std::string& reason);
  // students.write and archives.execute.
  void archive(const std::vector<std::string>& studentIds);
  // The Direction alone; every pupil attempted.
  DeletionSummary deletePermanently(const std::vector<std::string>& studentIds);
  // The year's active classes in class order.
  std::vector<ClassChoice> classChoices();

 private:
  std::string openSchoolId() const;
  std::string yearId() const;
  StudentDates dates() const;

  StudentsFacadeParts parts_;
};

}  // namespace vantrel
