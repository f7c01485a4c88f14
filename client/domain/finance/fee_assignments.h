#pragma once
// What a pupil is charged: the `student_fee_assignment` records that put an active fee plan's
// amount on one pupil's account for one school year, made when the pupil is enrolled and
// changed when the enrollment's type changes. The enrollment operations of the students area
// write these records in their own batches.
//
// Pure functions of a read view; callable from any thread.

#include <string>
#include <string_view>
#include <vector>

#include "finance/fee_plan_records.h"
#include "records/read_view.h"
#include "support/json.h"
#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

// The enrollment a set of assignments is made for.
struct EnrollmentCharge {
  std::string schoolId;
  std::string yearId;
  std::string studentId;
  std::string enrollmentId;
  std::string classId;
  std::string enrollmentType;  // "registration" (also when blank) or "re_registration"
};

// One new active assignment for each active plan of the year that lists the class, is not
// optional (`mandatory` is not false), and whose kind is not a registration kind or equals the
// enrollment type; its amount is the plan amount. New record ids come from `random`.
std::vector<RecordChange> automaticFeeAssignments(const ReadView& view,
                                                  const EnrollmentCharge& enrollment,
                                                  RandomSource& random);

// The assignments an enrollment-type change writes, in one batch with the enrollment itself:
// the pupil's active "registration" and "re_registration" assignments of the year become
// "cancelled", and one assignment is made from the first active, non-optional plan of the
// year of the new kind that lists the class (none when there is no such plan). The caller
// checks first that the pupil has no posted payment that year (`hasPostedPaymentInYear`).
std::vector<RecordChange> enrollmentTypeFeeChanges(const ReadView& view,
                                                   const EnrollmentCharge& newType,
                                                   RandomSource& random);

// Whether the pupil has a "posted" payment in the year.
bool hasPostedPaymentInYear(const ReadView& view, std::string_view studentId,
                            std::string_view yearId);

}  // namespace vantrel
