/*
 * Reads attendance and discipline records into typed values, gives their stored codes display
 * labels, and keeps, for each school year, an index of the attendance entry that counts for each
 * pupil on each day. build reads every entry the view shows, in record order, and groups the
 * unarchived entries of the year by day and pupil; the last candidate of each group counts, and
 * each pupil also gets a date-sorted list of counted entries. updatedTo diffs the records the
 * index was made from against a newer view and, through Update, copies only the days and pupils it
 * touches, sharing the rest with the older index. attendanceEventIndex hands both paths to the
 * view's derived values under one key per year.
 */
#include "attendance/attendance_records.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "records/accessors.h"
#include "records/derived_values.h"

namespace vantrel {
namespace {

// Empty text means unset: with fallback "x", "" gives "x", while any non-empty text passes through
// unchanged.
std::string orDefault(std::string text, std::string_view fallback) {
  return text.empty() ? std::string(fallback) : text;
}

// A whole number of minutes as stored; a value that is not one reads as none.
std::optional<int64_t> wholeNumber(const Json& data, std::string_view key) {
  const std::optional<Json> value = dataValue(data, {key});
  if (!value || !value->is_number()) return std::nullopt;
  const double number = value->get<double>();
  // Rejects NaN, infinities and fractions: 15 and 15.0 give 15, while 15.5 or the string "15" give
  // none.
  if (!std::isfinite(number) || std::floor(number) != number) return std::nullopt;
  return static_cast<int64_t>(number);
}

struct Worded {
  std::string_view value;
  std::string_view label;
};

// Each table pairs a stored code with its label; the choices are offered in table order.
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
  // An unknown code is shown as the code itself rather than as a blank.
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

}  // namespace

// An empty justification reads as kNotRequired, and only a status of exactly "archived" marks the
// entry archived.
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

// An empty kind or severity falls back to the default incident kind or to information.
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

// --- AttendanceEventIndex -------------------------------------------------------------------

namespace {

// Lets ofStudent return a reference even for a pupil with no counted entry.
const std::vector<AttendanceEventIndex::Event> kNoEvents;

// A pupil's list holds at most one entry per date, so this order needs no tie-break.
bool byDate(const AttendanceEventIndex::Event& a, const AttendanceEventIndex::Event& b) {
  return a->occurredOn < b->occurredOn;
}

}  // namespace

const AttendanceEventRecord* AttendanceEventIndex::find(std::string_view day,
                                                        std::string_view studentId) const {
  const auto onDay = days_.find(day);
  if (onDay == days_.end()) return nullptr;
  const auto found = onDay->second->find(studentId);
  // The last candidate in record order counts: with a1 then a3 for one pupil on one day, a3 is
  // returned.
  return found == onDay->second->end() ? nullptr : found->second.back().get();
}

const std::vector<AttendanceEventIndex::Event>& AttendanceEventIndex::ofStudent(
    std::string_view studentId) const {
  const auto found = students_.find(studentId);
  return found == students_.end() ? kNoEvents : *found->second;
}

AttendanceEventIndex AttendanceEventIndex::build(const ReadView& view, std::string_view yearId) {
  AttendanceEventIndex index;
  index.yearId_ = std::string(yearId);
  // The records and the snapshot are kept so that updatedTo can later diff against them and
  // compare the view's scope.
  index.source_ = view.allRecords();
  index.snapshot_ = view.snapshotOf(kAttendanceEventRecord);
  TextMap<Day> days;
  for (const RecordPtr& record : view.records(kAttendanceEventRecord)) {
    auto event = std::make_shared<const AttendanceEventRecord>(readAttendanceEvent(*record));
    if (event->archived || event->schoolYearId != yearId) continue;
    Candidates& candidates = days[event->occurredOn][event->studentId];
    // Candidates are appended in the order view.records yields them, and that order alone decides
    // which one counts.
    candidates.push_back(std::move(event));
  }
  TextMap<std::vector<Event>> students;
  for (const auto& [date, day] : days) {
    // Only the counting candidate of each day goes into the pupil's list.
    for (const auto& [student, candidates] : day) students[student].push_back(candidates.back());
  }
  for (auto& [date, day] : days) {
    // Days are frozen as const and shared, so an updated index can reuse every day it does not
    // touch.
    index.days_.emplace(date, std::make_shared<const Day>(std::move(day)));
  }
  for (auto& [student, events] : students) {
    std::sort(events.begin(), events.end(), byDate);
    index.students_.emplace(student, std::make_shared<const std::vector<Event>>(std::move(events)));
  }
  return index;
}

// One update of an index: the days and pupils it touches are copied on first touch, the rest
// stays shared with the index it starts from.
class AttendanceEventIndex::Update {
 public:
  // Where an entry stood among its pupil's candidates of the day.
  struct Place {
    std::string date;
    std::string studentId;
    size_t position = 0;
  };

  // index_ starts as a copy of from whose maps hold the same shared days and lists, so the copy is
  // cheap and from itself is never changed.
  Update(const AttendanceEventIndex& from, const ReadView& view) : index_(from), view_(view) {}

  // Takes out the entry `record` had put in the index, if any.
  std::optional<Place> remove(const Record& record) {
    // The old version of the record is read, so the entry is sought under the day and pupil it was
    // filed under.
    const AttendanceEventRecord event = readAttendanceEvent(record);
    if (!counts(event)) return std::nullopt;
    const auto onDay = index_.days_.find(event.occurredOn);
    // Checked before writableDay, so a miss copies no day.
    if (onDay == index_.days_.end() || !onDay->second->contains(event.studentId)) {
      return std::nullopt;
    }
    Day& day = writableDay(event.occurredOn);
    Candidates& candidates = day.find(event.studentId)->second;
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [&](const Event& kept) { return kept->id == event.id; });
    if (found == candidates.end()) return std::nullopt;
    // The position lets add put a corrected entry back where it stood, keeping its rank among the
    // day's candidates.
    Place place{event.occurredOn, event.studentId, static_cast<size_t>(found - candidates.begin())};
    candidates.erase(found);
    // A pupil left with no candidate is dropped from the day; a day left empty is dropped in
    // finish.
    if (candidates.empty()) day.erase(event.studentId);
    touched_.emplace(event.studentId, event.occurredOn);
    return place;
  }

  // Puts in the entry of `record` when the view shows it. `replaced` is where the entry it
  // replaced in record order stood; without it the record is the last of the list.
  void add(const RecordPtr& record, const std::optional<Place>& replaced, bool inPlace) {
    // Pointer comparison: a record the view hides, such as one outside the section, or a different
    // version, is not added.
    if (view_.record(record->entityType(), record->entityId()) != record) return;
    auto event = std::make_shared<const AttendanceEventRecord>(readAttendanceEvent(*record));
    if (!counts(*event)) return;
    const std::string date = event->occurredOn;
    const std::string student = event->studentId;
    Candidates& candidates = writableDay(date)[student];
    // Same day and pupil after an in-place rewrite: the entry keeps its old rank, so a corrected
    // a1 still loses to a later a3.
    if (inPlace && replaced && replaced->date == date && replaced->studentId == student) {
      candidates.insert(candidates.begin() + static_cast<std::ptrdiff_t>(
                                                 std::min(replaced->position, candidates.size())),
                        std::move(event));
    } else {
      candidates.push_back(std::move(event));
      // Moved in place onto another day or pupil, the entry may belong before others. When a2
      // moves onto day 03 after a4, candidates read a4, a2; orderByRecords puts a2 first, so a4
      // counts.
      if (inPlace && candidates.size() > 1) unordered_.emplace(student, date);
    }
    touched_.emplace(student, date);
  }

  AttendanceEventIndex finish() {
    orderByRecords();
    for (auto& [date, day] : written_) {
      // Days emptied by removals leave the index.
      if (day->empty()) index_.days_.erase(date);
    }
    // touched_ is sorted by pupil, so the inner loop takes one pupil's group of days at a time.
    auto pair = touched_.begin();
    while (pair != touched_.end()) {
      const std::string& student = pair->first;
      const auto kept = index_.students_.find(student);
      std::vector<Event> events =
          kept == index_.students_.end() ? std::vector<Event>{} : *kept->second;
      for (; pair != touched_.end() && pair->first == student; ++pair) {
        const std::string& date = pair->second;
        // Any entry of the touched day is replaced by whichever now counts, or by none.
        std::erase_if(events, [&](const Event& event) { return event->occurredOn == date; });
        if (const Event counted = countedOn(date, student)) {
          // upper_bound keeps the list sorted by date without sorting it again.
          events.insert(std::upper_bound(events.begin(), events.end(), counted, byDate), counted);
        }
      }
      if (events.empty()) {
        index_.students_.erase(student);
      } else {
        index_.students_.insert_or_assign(
            student, std::make_shared<const std::vector<Event>>(std::move(events)));
      }
    }
    // The next update diffs against these records.
    index_.source_ = view_.allRecords();
    index_.snapshot_ = view_.snapshotOf(kAttendanceEventRecord);
    // Nothing of the Update can be used once finish has run.
    return std::move(index_);
  }

 private:
  bool counts(const AttendanceEventRecord& event) const {
    // Same test as build's filter, so updates and builds keep the same entries.
    return !event.archived && event.schoolYearId == index_.yearId_;
  }

  // The pupil's entry that counts on that day, or null.
  Event countedOn(const std::string& date, const std::string& student) const {
    const auto day = index_.days_.find(date);
    if (day == index_.days_.end()) return nullptr;
    const auto candidates = day->second->find(student);
    return candidates == day->second->end() ? nullptr : candidates->second.back();
  }

  Day& writableDay(const std::string& date) {
    if (const auto written = written_.find(date); written != written_.end()) {
      return *written->second;
    }
    // First touch of a day in this update copies it; later touches reuse that copy through
    // written_.
    const auto kept = index_.days_.find(date);
    auto day =
        kept == index_.days_.end() ? std::make_shared<Day>() : std::make_shared<Day>(*kept->second);
    // The copy replaces the shared day in this index only, and edits through written_ show in
    // index_.
    index_.days_.insert_or_assign(date, day);
    return *written_.emplace(date, std::move(day)).first->second;
  }

  // A record replaced in place by one of another day or pupil lands among candidates whose
  // order only the record list tells: read it there (rare, so the list is read only then).
  void orderByRecords() {
    if (unordered_.empty()) return;
    std::unordered_map<std::string_view, size_t> positions;
    const std::vector<RecordPtr> records = view_.allRecords().ofType(kAttendanceEventRecord);
    // The string_view keys point into records, which outlives the sort.
    for (size_t i = 0; i < records.size(); ++i) positions.emplace(records[i]->entityId(), i);
    for (const auto& [student, date] : unordered_) {
      Candidates& candidates = writableDay(date)[student];
      std::stable_sort(candidates.begin(), candidates.end(), [&](const Event& a, const Event& b) {
        // An id missing from the list reads as position 0.
        return positions[a->id] < positions[b->id];
      });
    }
  }

  AttendanceEventIndex index_;
  const ReadView& view_;
  // Writable aliases of days that index_.days_ also holds.
  TextMap<std::shared_ptr<Day>> written_;                  // days copied by this update
  std::set<std::pair<std::string, std::string>> touched_;  // (pupil, day)
  // (pupil, day) pairs whose candidates need reordering from the record list.
  std::set<std::pair<std::string, std::string>> unordered_;
};

std::shared_ptr<const AttendanceEventIndex> AttendanceEventIndex::updatedTo(
    const ReadView& view) const {
  const ViewSnapshot shown = view.snapshotOf(kAttendanceEventRecord);
  // A null result means this index cannot be updated to the view; a change of scope or of rejected
  // creations changes what it shows.
  if (shown.scope != snapshot_.scope || shown.rejectedCreations != snapshot_.rejectedCreations) {
    return nullptr;
  }
  std::vector<RecordPtr> removed;
  std::vector<std::pair<RecordPtr, bool>> written;
  bool otherTypes = false;
  RecordSet::diff(
      source_, view.allRecords(),
      [&](const RecordPtr& record, bool inPlace) {
        if (record->entityType() != kAttendanceEventRecord) {
          otherTypes = true;
        } else if (source_.find(record->entityType(), record->entityId()) != record) {
          written.emplace_back(record, inPlace);
        }
      },
      [&](const RecordPtr& record) {
        if (record->entityType() != kAttendanceEventRecord) {
          otherTypes = true;
        } else {
          removed.push_back(record);
        }
      });
  // A section's limits follow classes, enrollments and more: what they let through may change.
  if (otherTypes && shown.scope) return nullptr;

  Update update(*this, view);
  // Removals are applied before writes.
  for (const RecordPtr& record : removed) update.remove(*record);
  for (const auto& [record, inPlace] : written) {
    const RecordPtr before = source_.find(record->entityType(), record->entityId());
    // Only a record the old source held has an entry to take out; its place is passed to add.
    const std::optional<Update::Place> place = before ? update.remove(*before) : std::nullopt;
    update.add(record, place, inPlace);
  }
  return std::make_shared<const AttendanceEventIndex>(update.finish());
}

std::shared_ptr<const AttendanceEventIndex> attendanceEventIndex(const ReadView& view,
                                                                 std::string_view yearId) {
  // The key includes the year, so each school year keeps its own index.
  return view.derived<AttendanceEventIndex>(
      "attendance.eventIndex:" + std::string(yearId), {kAttendanceEventRecord},
      [&] { return AttendanceEventIndex::build(view, yearId); },
      [&](const std::shared_ptr<const AttendanceEventIndex>& last) {
        return last->updatedTo(view);
      });
}

}  // namespace vantrel
