/*
 * Builds a small summary of a school's local copy from its records and stores it as JSON under a
 * per-account, per-school key. Later it lays that summary over the service's list of school
 * choices. summarizeLocalCopy feeds keepLocalCopySummary, and withLocalCopies reads the same keys
 * back through localCopySummaryKey, so the field names written by toJson and read there must
 * match.
 */
#include "sync/local_copy_summary.h"

#include "records/accessors.h"

namespace vantrel {
namespace {

int64_t liveCount(const RecordSet& records, std::string_view type) {
  int64_t count = 0;
  for (const RecordPtr& record : records.ofType(type)) {
    // Records with a deletion time are left out of every count.
    if (!record->deletedAt()) ++count;
  }
  return count;
}

Json toJson(const LocalCopySummary& summary) {
  // These keys are the ones withLocalCopies reads back; renaming one breaks the overlay.
  return Json{{"name", summary.name},
              {"city", summary.city},
              {"country", summary.country},
              {"yearCount", summary.yearCount},
              {"studentCount", summary.studentCount}};
}

}  // namespace

LocalCopySummary summarizeLocalCopy(const RecordSet& records, const std::string& schoolId) {
  LocalCopySummary summary;
  RecordPtr school = records.find("school", schoolId);
  // A missing or deleted record with the school's id falls back to the first live school record in
  // ofType's order. If there is none, the text fields stay empty.
  if (!school || school->deletedAt()) {
    school = nullptr;
    for (const RecordPtr& record : records.ofType("school")) {
      if (!record->deletedAt()) {
        school = record;
        break;
      }
    }
  }
  if (school) {
    const Json data = school->parsedData();
    summary.name = fieldText(data, {"name"});
    summary.city = fieldText(data, {"city"});
    summary.country = fieldText(data, {"country"});
  }
  summary.yearCount = liveCount(records, "school_year");
  summary.studentCount = liveCount(records, "student");
  return summary;
}

std::string localCopySummaryKey(const std::string& accountId, const std::string& schoolId) {
  return "vantrel:school-copy:" + accountId + ":" + schoolId;
}

void keepLocalCopySummary(ValueStore& values, const std::string& accountId,
                          const std::string& schoolId, const LocalCopySummary& summary) {
  const std::string key = localCopySummaryKey(accountId, schoolId);
  const Json json = toJson(summary);
  try {
    // Writes only when the kept value is absent or differs, so an unchanged summary costs a read
    // and no write.
    if (values.getJson(key) != json) values.setJson(key, json);
  } catch (const std::exception&) {
    // The list keeps the service's words; the next change tries again.
  }
}

Json withLocalCopies(const Json& choices, ValueStore& values, const std::string& accountId) {
  if (!choices.is_array()) return choices;
  Json overlaid = choices;
  for (Json& choice : overlaid) {
    if (!choice.is_object()) continue;
    const std::string schoolId = fieldText(choice, {"schoolId"});
    if (schoolId.empty()) continue;
    const std::optional<Json> kept = values.getJson(localCopySummaryKey(accountId, schoolId));
    if (!kept || !kept->is_object()) continue;
    for (const char* field : {"name", "city", "country"}) {
      const std::string text = fieldText(*kept, {field});
      // Blank text keeps the service's value.
      if (!text.empty()) choice[field] = text;
    }
    // Creates migration.counts when it is missing or not an object. Other keys already in counts
    // stay in place, and a kept summary without counts gives 0.
    if (!choice.contains("migration") || !choice["migration"].is_object())
      choice["migration"] = Json::object();
    Json& counts = choice["migration"]["counts"];
    if (!counts.is_object()) counts = Json::object();
    counts["school_year"] = kept->value("yearCount", 0);
    counts["student"] = kept->value("studentCount", 0);
  }
  return overlaid;
}

}  // namespace vantrel
