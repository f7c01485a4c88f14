#pragma once
// The PIN hashes of workstation posts, kept apart from the records. Every post of a school
// receives the school's `post_account` records; were the hashes among their data, any post
// could guess the Direction's 4-digit PIN offline in seconds. So a post record's data never
// holds a hash on the service: `pinHash` sent in an upsert is taken out and kept in the
// `post_pins` table, and the data stored, logged and sent carries `hasPin` instead.

#include <map>
#include <string>

#include "storage/sql.h"
#include "support/json.h"

namespace vantrel::service {

inline constexpr const char* kPostRecordType = "post_account";

// Takes the PIN fields out of a post record's data about to be stored (the caller holds the
// write transaction) and returns the data to store. `pinHash` (else `pin_hash`) as a
// non-empty text is the post's new hash; null or "" removes its PIN; absent keeps the hash
// already held, so that an edit that carries no new PIN keeps it. `hasPin` is set from the
// result, whatever the sender said. A deleted post's hash is dropped.
Json separatePostPin(SqlConnection& sql, const std::string& schoolId, const std::string& postId,
                     Json data, bool deleted);

// The post's PIN hash, "" when it has none.
std::string postPinHash(SqlConnection& sql, const std::string& schoolId, const std::string& postId);
// The PIN hashes of the school's posts that have one, by post identifier.
std::map<std::string, std::string> postPinHashes(SqlConnection& sql, const std::string& schoolId);

// Moves hashes that older versions of the service kept inside post records (and their
// change-log entries) into `post_pins`. Runs once per database; safe to run concurrently
// from several services.
void movePostPinsOutOfRecords(SqlConnection& sql);

}  // namespace vantrel::service
