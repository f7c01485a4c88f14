#include "attendance/attendance_records.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "records/accessors.h"
#include "records/derived_values.h"

namespace vantrel {
namespace {

std::string orDefault(std::string text, std::string_view fallback) {
  return text.empty() ? std::string(fallback) : text;
}

// A whole number of minutes as stored; a value that is not one reads as none.
std::optional<int64_t> wholeNumber(const Json& data, std::string_view key) {
  const std::optional<Json> value = dataValue(data, {key});
  if (!value || !value->is_number()) return std::nullopt;
  const double number = value->get<double>();
  if (!std::isfinite(number) || std::floor(number) != number) return std::nullopt;
  return static_cast<int64_t>(number);
}

struct Worded {
  std::string_view value;
  std::string_view label;
};

constexpr Worded kKinds[] = {{kNotRecorded, "À compléter"},
                             {kPresence, "Présent"},
                             {kAbsence, "Absent"},
                             {kLateness, "En retard"}};
constexpr Worded kJustifications[] = {{kNotRequired, "Non requise"},
                                      {"pending", "À vérifier"},
                                      {"justified", "Justifiée"},
                                      {"unjustified", "Non justifiée"}};
constexpr Worded kSeverities[] = {
    {kInfoSeverity, "Information"}, {"warning", "Avertissement"}, {"serious", "Sérieux"}};

template <size_t N>
std::string labelIn(const Worded (&words)[N], std::string_view value) {
  for (const Worded& word : words) {
    if (word.value == value) return std::string(word.label);
  }
  return std::string(value);
}

template <size_t N>
bool isIn(const Worded (&words)[N], std::string_view value) {
  return std::any_of(std::begin(words), std::end(words),
                     [value](const Worded& word) { return word.value == value; });
}

template <size_t N>
std::vector<SchoolLifeChoice> choicesOf(const Worded (&words)[N]) {
  std::vector<SchoolLifeChoice> choices;
  for (const Worded& word : words) {
    choices.push_back({std::string(word.value), std::string(word.label)});
  }
  return choices;
}

// The events read so far, by their record, for the records listed at the last build.
class ReadEvents {
 public:
  std::vector<std::shared_ptr<const AttendanceEventRecord>> read(
      const std::vector<RecordPtr>& records) {
    std::vector<std::shared_ptr<const AttendanceEventRecord>> events;
    events.reserve(records.size());
    std::lock_guard lock(mutex_);
    Kept kept;
    kept.reserve(records.size());
    for (const RecordPtr& record : records) {
      const auto found = kept_.find(record.get());
      auto event =
          found != kept_.end()
              ? found->second.second
              : std::make_shared<const AttendanceEventRecord>(readAttendanceEvent(*record));
      kept.emplace(record.get(), std::pair{record, event});
      events.push_back(std::move(event));
    }
    kept_ = std::move(kept);
    return events;
  }

 private:
  // The record is held so that its address names it while it is kept here.
  using Kept =
      std::unordered_map<const Record*,
                         std::pair<RecordPtr, std::shared_ptr<const AttendanceEventRecord>>>;
  std::mutex mutex_;
  Kept kept_;
};

ReadEvents& readEvents() {
  static ReadEvents events;
  return events;
}

}  // namespace

AttendanceEventRecord readAttendanceEvent(const Record& record) {
  const Json data = record.parsedData();
  return AttendanceEventRecord{
      .id = std::string(record.entityId()),
      .version = record.version(),
      .schoolYearId = fieldText(data, {"schoolYearId"}),
      .studentId = fieldText(data, {"studentId"}),
      .enrollmentId = fieldText(data, {"enrollmentId"}),
      .classId = fieldText(data, {"classId"}),
      .occurredOn = fieldText(data, {"occurredOn"}),
      .kind = fieldText(data, {"kind"}),
      .durationMinutes = wholeNumber(data, "durationMinutes"),
      .reason = fieldText(data, {"reason"}),
      .justificationStatus = orDefault(fieldText(data, {"justificationStatus"}), kNotRequired),
      .archived = fieldText(data, {"status"}) == "archived",
  };
}

DisciplineEventRecord readDisciplineEvent(const Record& record) {
  const Json data = record.parsedData();
  return DisciplineEventRecord{
      .id = std::string(record.entityId()),
      .version = record.version(),
      .schoolYearId = fieldText(data, {"schoolYearId"}),
      .studentId = fieldText(data, {"studentId"}),
      .enrollmentId = fieldText(data, {"enrollmentId"}),
      .classId = fieldText(data, {"classId"}),
      .occurredOn = fieldText(data, {"occurredOn"}),
      .kind = orDefault(fieldText(data, {"kind"}), kDefaultIncidentKind),
      .severity = orDefault(fieldText(data, {"severity"}), kInfoSeverity),
      .description = fieldText(data, {"description"}),
      .resolution = fieldText(data, {"resolution"}),
      .archived = fieldText(data, {"status"}) == "archived",
  };
}

std::string attendanceKindLabel(std::string_view kind) {
  return labelIn(kKinds, kind);
}
std::string justificationLabel(std::string_view status) {
  return labelIn(kJustifications, status);
}
std::string severityLabel(std::string_view severity) {
  return labelIn(kSeverities, severity);
}

std::vector<SchoolLifeChoice> attendanceKindChoices() {
  return choicesOf(kKinds);
}
std::vector<SchoolLifeChoice> justificationChoices() {
  return choicesOf(kJustifications);
}
std::vector<SchoolLifeChoice> severityChoices() {
  return choicesOf(kSeverities);
}

bool isAttendanceKind(std::string_view kind) {
  return isIn(kKinds, kind);
}
bool isJustificationStatus(std::string_view status) {
  return isIn(kJustifications, status);
}
bool isSeverity(std::string_view severity) {
  return isIn(kSeverities, severity);
}

const AttendanceEventRecord* AttendanceEventIndex::find(std::string_view day,
                                                        std::string_view studentId) const {
  const auto onDay = byDayAndStudent.find(std::string(day));
  if (onDay == byDayAndStudent.end()) return nullptr;
  const auto found = onDay->second.find(std::string(studentId));
  return found == onDay->second.end() ? nullptr : events[found->second].get();
}

std::shared_ptr<const AttendanceEventIndex> attendanceEventIndex(const ReadView& view,
                                                                 std::string_view yearId) {
  return view.derived<AttendanceEventIndex>(
      "attendance.eventIndex:" + std::string(yearId), {kAttendanceEventRecord}, [&] {
        AttendanceEventIndex index;
        for (auto& event : readEvents().read(view.records(kAttendanceEventRecord))) {
          if (event->archived || event->schoolYearId != yearId) continue;
          auto& day = index.byDayAndStudent[event->occurredOn];
          const auto [slot, added] = day.try_emplace(event->studentId, index.events.size());
          if (added) {
            index.events.push_back(std::move(event));
          } else {
            index.events[slot->second] = std::move(event);
          }
        }
        for (size_t i = 0; i < index.events.size(); ++i) {
          index.byStudent[index.events[i]->studentId].push_back(i);
        }
        for (auto& [student, positions] : index.byStudent) {
          std::sort(positions.begin(), positions.end(), [&index](size_t a, size_t b) {
            return index.events[a]->occurredOn < index.events[b]->occurredOn;
          });
        }
        return index;
      });
}

}  // namespace vantrel
