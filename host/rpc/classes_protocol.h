#pragma once
// The classes' and programs' methods on the wire: classes.*, programs.* (the table in
// host/README.md). The class form reads as class_forms.h says (classFormFromJson); rows and
// files are written by the classes area's toJson.

#include <optional>
#include <string>

#include "classes_facade.h"
#include "rpc/rpc_binder.h"

namespace vantrel {

// classes.formData: {classId?}; none or "" for a new class.
struct ClassFormDataParams {
  std::optional<std::string> classId;
};
void fromJson(const Json& json, ClassFormDataParams& params);

// classes.save: {form, applyTuitionChangeToStudents (false)}.
struct ClassSaveParams {
  ClassForm form;
  bool applyTuitionChangeToStudents = false;
};
void fromJson(const Json& json, ClassSaveParams& params);

// classes.archive: {classId, reason?}; classes.workspace: {classId}. The reason is not kept.
struct ClassParams {
  std::string classId;
};
void fromJson(const Json& json, ClassParams& params);

// classes.eligibleStudents: {query ("")}.
struct EligibleStudentsParams {
  std::string query;
};
void fromJson(const Json& json, EligibleStudentsParams& params);

// classes.exportTab: {classId, tab: "students" | "results", search ("")}.
struct ClassTabExportParams {
  std::string classId;
  std::string tab;
  std::string search;
};
void fromJson(const Json& json, ClassTabExportParams& params);

// programs.save: {id?, gradingProfileId (""), name, shortName ("")}.
void fromJson(const Json& json, ProgramForm& form);

// programs.archive: {programId, reason?}; the reason is not kept.
struct ProgramParams {
  std::string programId;
};
void fromJson(const Json& json, ProgramParams& params);

}  // namespace vantrel
