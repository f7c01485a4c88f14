#pragma once
// Optional fees: the extras a school gives a pupil on request (active `extra` plans that are
// never assigned automatically). The list of those a pupil can still receive, and the gift of
// one, whose assignment id is derived from the school, the enrollment and the plan so that two
// posts giving the same fee offline write one record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "records/read_view.h"
#include "sync/workspace_store.h"

namespace vantrel {

inline constexpr std::string_view kOptionalFeeUnavailable =
    "Ce frais optionnel n’est plus disponible pour cet élève.";
inline constexpr std::string_view kNoActiveEnrollment = "Aucune inscription active pour cet élève.";
inline constexpr std::string_view kActiveSchoolChanged = "L’établissement actif a changé.";

struct OptionalFee {
  std::string id;  // the plan
  std::string label;
  int64_t amount = 0;

  bool operator==(const OptionalFee&) const = default;
};

// The assignment id of an optional fee: the SHA-256 digest of the compact JSON text of
// ["vantrel-optional-fee", schoolId, enrollmentId, feePlanId], its first 16 bytes with byte 6
// made (b & 0x0F) | 0x80 and byte 8 (b & 0x3F) | 0x80, as lower-case 8-4-4-4-12 hex.
std::string optionalFeeAssignmentId(std::string_view schoolId, std::string_view enrollmentId,
                                    std::string_view feePlanId);

// The optional fees the pupil can still receive this year: none when the year is missing,
// closed or archived, or when the pupil has no active enrollment of the year in a class the
// view shows. Otherwise the year's active optional plans that list the pupil's class, whose id
// and family are not among his active assignments of the year, and whose amount is > 0.
std::vector<OptionalFee> listOptionalFees(const ReadView& view, std::string_view yearId,
                                          std::string_view studentId);

// The assignment a gift writes (none when the pupil already holds the plan) and its id.
struct OptionalFeeChanges {
  std::string id;
  std::vector<RecordChange> changes;
};

// Giving an optional fee (fees.write, the guard's message otherwise): kActiveSchoolChanged
// when `schoolId` is not the open school `openSchoolId`; the id of the pupil's active
// assignment of the plan when he already has one (nothing written); kNoActiveEnrollment
// without an active enrollment of the year; kOptionalFeeUnavailable when the plan is not among
// listOptionalFees. Writes {id (derived), schoolId, schoolYearId, studentId, enrollmentId,
// feePlanId, assignedAmount (the plan amount), optionalSelection true, status "active"}.
OptionalFeeChanges planOptionalFeeAssignment(const ReadView& view, std::string_view openSchoolId,
                                             std::string_view schoolId, std::string_view yearId,
                                             std::string_view studentId, std::string_view planId,
                                             const std::optional<ActivePostContext>& acting);

// Plans against the store's read view, checks the open school again and writes. Returns the
// assignment id.
std::string assignRemoteOptionalFee(WorkspaceStore& store,
                                    const std::optional<ActivePostContext>& acting,
                                    std::string_view schoolId, std::string_view yearId,
                                    std::string_view studentId, std::string_view planId);

}  // namespace vantrel
