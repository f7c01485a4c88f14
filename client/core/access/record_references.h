#pragma once
// The links a record's data makes to other records (its class, student, course, section, …),
// as the section scope reads them. Each is read with the camelCase → snake_case fallback
// and the meaning of fieldText / fieldList (records/accessors.h).
//
// Reading them must be cheap: a post limited to sections filters every record it reads,
// and a large school holds some 290 000 grade entries. So the data text is scanned once and
// only the members named here are parsed; parsing whole objects costs several times more.

#include <optional>
#include <string>
#include <vector>

#include "records/record.h"

namespace vantrel {

struct RecordReferences {
  std::string gradingProfileId;
  std::string classId;
  std::string studentId;
  std::string courseId;
  std::string evaluationId;
  std::string paymentId;
  std::string teacherId;
  std::string enrollmentId;
  std::string scope;    // period_lock: "all", "class" or a course scope
  std::string scopeId;  // period_lock: the class or course
  std::vector<std::string> classIds;
  // When `allocations` is a list: for each allocation, its assignmentId, else its
  // studentFeeAssignmentId, "" when it names neither. Absent when it is not a list.
  std::optional<std::vector<std::string>> allocationAssignmentIds;
};

// Reads the references of a record's data. Data that is not a JSON object reads as {}, as
// Record::parsedData does; scanned text that is well formed where it is looked at but
// malformed elsewhere may still yield references.
RecordReferences readReferences(const Record& record);
RecordReferences readReferences(const Json& data);

}  // namespace vantrel
