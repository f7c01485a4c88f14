#pragma once
// Some members of a record's data, read without parsing the others.
//
// A pupil's record is mostly his photo: a data URL of some 40 000 characters beside a few
// hundred of names and dates. A reader that wants a record's school, or a pupil's names for a
// list of 2 000 pupils, steps over the other members in the text (a search for the closing
// quote) instead of parsing them character by character into a tree it then throws away.

#include <functional>
#include <string_view>

#include "records/record.h"
#include "support/json.h"

namespace vantrel {

// Which top-level members to read, by their key as stored.
using MemberFilter = std::function<bool(std::string_view key)>;

// The parsed `data` object with only the top-level members `keep` accepts, in their stored
// order and with the values Record::parsedData gives them. Data that is not a JSON object
// reads as {}, as Record::parsedData does; text that is malformed only inside a member
// stepped over still gives the members read.
Json parsedDataMembers(const Record& record, const MemberFilter& keep);

}  // namespace vantrel
