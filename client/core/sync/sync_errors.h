#pragma once
// How the sync engine judges and words its failures: which ones are worth an automatic retry,
// how long to wait before it, and the French messages of the service's rejection codes.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "records/outbox.h"

namespace vantrel {

// A school's local copy was asked for while none is open.
inline constexpr const char* kNoSchoolOpenMessage = "Aucun établissement n’est ouvert.";

inline constexpr const char* kArchivedImmutableMessage =
    "Cette dépense est archivée et ne peut pas être réactivée. Créez une nouvelle dépense "
    "corrective.";

// No answer (NetworkError), the device offline, or an answer the service may give differently
// later: 408, 429 and every status from 500 up.
bool isRetryable(const std::exception& error, bool offline);

// The wait before the next automatic attempt after `retryAttempt` failures in a row:
// 4 s, 8 s, 16 s … then 256 s for every later attempt.
int64_t backoffDelayMillis(int retryAttempt);

// The message of a command refused with `code` ("Opération refusée : <code>" for codes
// without one of their own).
std::string commandRejectionMessage(const std::string& code);

// The message of a flush that left failures: their distinct codes, each worded, joined by
// spaces.
std::string failuresMessage(const std::vector<Failure>& failures);

}  // namespace vantrel
