#pragma once
// What the school list shows of a school whose copy is on this device, kept beside the copy
// so that the list shows it without opening the school. The service's list of the account's
// schools keeps the name and city given at founding and counts nothing; the school record of
// the copy is the truth for the school's name, and the copy knows its years and pupils.

#include <cstdint>
#include <string>

#include "records/record_set.h"
#include "store/local_values.h"
#include "support/json.h"

namespace vantrel {

struct LocalCopySummary {
  std::string name;  // the school record's, "" when it has none
  std::string city;
  std::string country;
  int64_t yearCount = 0;     // live school_year records
  int64_t studentCount = 0;  // live student records

  bool operator==(const LocalCopySummary&) const = default;
};

// The summary of a copy's records: the school record whose id is the school's (else the first
// live one), and the live years and pupils.
LocalCopySummary summarizeLocalCopy(const RecordSet& records, const std::string& schoolId);

// "vantrel:school-copy:<accountId>:<schoolId>", the local value the summary is kept under.
std::string localCopySummaryKey(const std::string& accountId, const std::string& schoolId);

// Keeps the summary under its key when it differs from the one kept. Never raises: a summary
// that cannot be kept leaves the list with the service's words until the next change.
void keepLocalCopySummary(ValueStore& values, const std::string& accountId,
                          const std::string& schoolId, const LocalCopySummary& summary);

// The account's school choices (the service's list) with what this device's copies know: a
// choice whose school has a copy here takes the copy's name, city and country (when they are
// not blank) and its counts of years and pupils (`migration.counts`). Other choices, and
// anything that is not a list of objects, are returned as they are.
Json withLocalCopies(const Json& choices, ValueStore& values, const std::string& accountId);

}  // namespace vantrel
