#pragma once
// The limits on guessing and on requests that cost the service work or send mail, in one
// place. Per-address limits are generous because a school's workstations often share one
// address; per-account ones are what stops guessing.

#include <cstddef>
#include <cstdint>

#include "auth/attempt_limits.h"

namespace vantrel::service {

// Failed sign-ins of one identifier (known or not, so that the answer tells nothing): enough
// for a person who mistypes, far too few to guess a password, and a short wait for the owner
// when someone else spends them.
inline constexpr AttemptWindow kSignInFailuresPerAccount{10, 15 * 60};
// The kind under which failed sign-ins are stored (the sign-in and the reset both count them).
inline constexpr const char* kSignInAttempts = "sign_in";
// Failed sign-ins from one address, whatever the identifiers: each costs a password
// derivation (about half a second of processor time).
inline constexpr AttemptWindow kSignInFailuresPerAddress{30, 15 * 60};

// Wrong reset codes for one address, across every code asked for: a new code does not give
// more tries. Ten a day leave a guesser of 6-digit codes one chance in 100 000 a day, and a
// person who mistypes a few times none of the trouble.
inline constexpr AttemptWindow kResetCodeFailuresPerAccount{10, 24 * 60 * 60};
// Reset messages sent to one account: a person needs one or two; more only fill a mailbox or
// the outbox folder. Further requests are answered the same and send nothing.
inline constexpr AttemptWindow kResetRequestsPerAccount{3, 60 * 60};
// Reset requests from one address, whatever the e-mail addresses asked for.
inline constexpr AttemptWindow kResetRequestsPerAddress{10, 15 * 60};
// Reset messages waiting for the background worker; past this, requests send nothing (the
// per-address limit keeps an honest caller far below it).
inline constexpr size_t kResetMessagesPending = 100;
// Message files the outbox folder may hold before the administrator sends or removes them;
// past this, codes are neither sent nor filed, and the log says so.
inline constexpr size_t kOutboxFilesAtMost = 500;

// How long after a refresh the same refresh token, sent again (its answer was lost), gets
// the same answer once more: enough for a client's retry, short for a thief.
inline constexpr int64_t kRefreshRetrySeconds = 30;

}  // namespace vantrel::service
