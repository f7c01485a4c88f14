/*
 * Plans and applies the changes that create or edit a school year, save a period and move a year
 * between draft, active and closed. Each plan function first checks the acting post's permission,
 * then validates, throwing a UserError with a code on the first problem. Only then does it build
 * upsert changes against a ReadView, without writing anything. The four Remote functions resolve
 * the open school from the store, plan against its read view and pass the whole list to one mutate
 * call, so a refused change writes nothing. Activation also closes the school's other active years
 * and opens the first period of each set.
 */
#include "years/year_changes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "access/guards.h"
#include "records/accessors.h"
#include "records/search.h"
#include "support/text.h"
#include "support/user_error.h"
#include "years/school_years.h"

namespace vantrel {
namespace {

constexpr const char* kNoSchool = "Aucun établissement n’est ouvert.";
constexpr const char* kSectionNotFound = "Section introuvable.";
constexpr const char* kStatusInvalid = "Statut d’année scolaire invalide.";

// Every refusal is a UserError; the code defaults to the invalid-year code, while lookups pass
// "not_found" and name or date clashes pass kYearTakenCode.
[[noreturn]] void refuse(std::string_view message, std::string_view code = kInvalidYearCode) {
  throw UserError(std::string(message), std::string(code));
}

void refuseFirst(const std::vector<std::string>& messages) {
  // Only the first validation message is shown; the rest are dropped.
  if (!messages.empty()) refuse(messages.front());
}

// Writes the field under its camelCase key and drops an older snake_case spelling, which a
// reader would otherwise still find when the new value is blank.
void overwrite(Json& data, std::string_view key, Json value) {
  const std::string snake = snakeCase(key);
  if (snake != key) data.erase(snake);
  data[std::string(key)] = std::move(value);
}

Json storedData(const RecordPtr& record) {
  // A missing record yields an empty object, so a new period starts from no fields and an update
  // keeps every stored field it does not overwrite.
  return record ? record->parsedData() : Json::object();
}

RecordChange upsert(std::string_view entityType, std::string_view entityId, Json data) {
  return RecordChange{std::string(entityType), std::string(entityId), "upsert", std::move(data)};
}

RecordPtr findYear(const ReadView& view, std::string_view schoolId, std::string_view yearId) {
  const RecordPtr year = view.record(kYearRecordType, yearId);
  // A year of another school is refused as not found, like an unknown id.
  if (!year || !belongsToSchool(*year, schoolId)) refuse(kYearNotFound, "not_found");
  return year;
}

std::string statusOf(const Json& data, std::string_view blank) {
  std::string status = fieldText(data, {"status"});
  return status.empty() ? std::string(blank) : status;
}

// The sections that carry periods of their own: live, not archived, not of group kind
// "cohort" (those have periods per class), in `position` order (a missing position counts
// as the section's 1-based place among the school's sections).
std::vector<std::string> sectionsWithPeriods(const ReadView& view, std::string_view schoolId) {
  struct Section {
    double position;
    std::string id;
  };
  std::vector<Section> sections;
  // place counts every section of the school, archived and cohort ones included, so a missing
  // position falls back to the place among all of them: with A, an archived B and C, none
  // positioned, A gets 1 and C gets 3.
  size_t place = 0;
  for (const RecordPtr& record : view.records(kSectionRecordType)) {
    if (!belongsToSchool(*record, schoolId)) continue;
    ++place;
    const Json data = record->parsedData();
    if (fieldText(data, {"status"}) == "archived" || fieldText(data, {"groupKind"}) == "cohort") {
      continue;
    }
    double position = static_cast<double>(place);
    // A stored position that does not read as a finite number keeps the place instead.
    if (dataValue(data, {"position"})) {
      const double stored = fieldNumber(data, {"position"});
      if (std::isfinite(stored)) position = stored;
    }
    sections.push_back({position, std::string(record->entityId())});
  }
  // Stable sort: sections with equal positions keep record order.
  std::stable_sort(sections.begin(), sections.end(),
                   [](const Section& a, const Section& b) { return a.position < b.position; });
  std::vector<std::string> ids;
  for (Section& section : sections) ids.push_back(std::move(section.id));
  return ids;
}

int64_t positionToStore(double position) {
  // The cast truncates toward zero, so 2.9 is stored as 2.
  return static_cast<int64_t>(position);
}

// Blanks and dashes a year's name may be written with: no-break spaces, thin spaces, the
// hyphens and dashes from U+2010 to U+2015, the minus sign.
bool isSeparator(char32_t c) {
  return c == 0xA0 || c == 0x2009 || c == 0x202F || (c >= 0x2010 && c <= 0x2015) || c == 0x2212;
}

// A year's name as it is compared with the others': accents, case, blanks, dashes and
// punctuation aside, so that "2027 – 2028" and "2027-2028" name the same year.
std::string nameKey(std::string_view name) {
  const std::string folded = foldForSearch(name);
  std::string key;
  // Walks the folded UTF-8 text one character at a time. ASCII characters are kept only when they
  // are letters or digits, so spaces, hyphens and punctuation vanish; longer characters are kept
  // whole unless they decode to a separator.
  for (size_t at = 0; at < folded.size();) {
    const unsigned char lead = static_cast<unsigned char>(folded[at]);
    if (lead < 0x80) {
      if (std::isalnum(lead)) key += static_cast<char>(lead);
      ++at;
      continue;
    }
    // The lead byte gives the sequence length (four from 0xF0, three from 0xE0, else two) and its
    // payload bits; the loop stops at the end of the text when a sequence is cut short. Example:
    // an en dash decodes to U+2013 and is dropped, so "2027 – 2028" keys as "20272028".
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t c = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (size_t i = 1; i < length && at + i < folded.size(); ++i)
      c = (c << 6) | (static_cast<unsigned char>(folded[at + i]) & 0x3F);
    if (!isSeparator(c)) key.append(folded, at, length);
    at += length;
  }
  return key;
}

std::string inGuillemets(const std::string& name) {
  return "« " + name + " »";
}

// Refuses a year whose name, or whose start and end together, are those of another year of
// the school (`exceptId` is the year being edited): the name first, then the dates.
void refuseCoincidingYear(const ReadView& view, std::string_view schoolId,
                          std::string_view exceptId, const std::string& name,
                          const std::string& startsOn, const std::string& endsOn) {
  // A name whose key is empty, such as one made only of punctuation, never clashes by name.
  const std::string key = nameKey(name);
  std::optional<std::string> sameDates;
  for (const RecordPtr& record : view.records(kYearRecordType)) {
    if (!belongsToSchool(*record, schoolId) || record->entityId() == exceptId) continue;
    const Json data = record->parsedData();
    const std::string other = fieldText(data, {"name"});
    // A name clash refuses at once, while the first year with the same dates is only remembered,
    // so a name clash anywhere in the list takes precedence over a date clash.
    if (!key.empty() && nameKey(other) == key) {
      refuse("L’année scolaire " + inGuillemets(other) + " existe déjà.", kYearTakenCode);
    }
    // Dates match when both trimmed form values equal the stored texts exactly; a blank start and
    // end match another year's blank start and end.
    if (!sameDates && fieldText(data, {"startsOn"}) == trimmed(startsOn) &&
        fieldText(data, {"endsOn"}) == trimmed(endsOn)) {
      sameDates = other;
    }
  }
  if (sameDates) {
    // A clashing year with a blank name is reported without quoting a name.
    refuse(sameDates->empty()
               ? std::string("Une autre année scolaire a déjà ces dates.")
               : "L’année scolaire " + inGuillemets(*sameDates) + " a déjà ces dates.",
           kYearTakenCode);
  }
}

}  // namespace

PlannedChanges planSchoolYearCreation(const ReadView& view, std::string_view schoolId,
                                      const YearForm& form,
                                      const std::optional<ActivePostContext>& acting,
                                      RandomSource& random) {
  // All checks run before any id is drawn from random, so a refused creation draws nothing.
  requirePermission(acting, kYearsWrite);
  refuseFirst(validateSchoolYear(form));
  refuseCoincidingYear(view, schoolId, "", form.name, form.startsOn, form.endsOn);

  PlannedChanges planned;
  planned.id = newUuid(random);
  const std::string startsOn = trimmed(form.startsOn);
  const std::string endsOn = trimmed(form.endsOn);
  planned.changes.push_back(upsert(kYearRecordType, planned.id,
                                   Json{{"id", planned.id},
                                        {"schoolId", std::string(schoolId)},
                                        {"name", trimmed(form.name)},
                                        {"startsOn", startsOn},
                                        {"endsOn", endsOn},
                                        {"status", std::string(kYearDraft)}}));

  std::vector<std::string> sections = sectionsWithPeriods(view, schoolId);
  // With no section carrying periods, one empty section id stands for every section and the form's
  // periods are written once; otherwise they are copied per section. Example: two sections and
  // three form periods give one year and six period upserts.
  if (sections.empty()) sections.emplace_back();  // once, for every section
  for (const std::string& section : sections) {
    for (size_t i = 0; i < form.periods.size(); ++i) {
      const YearFormPeriod& period = form.periods[i];
      const std::string id = newUuid(random);
      const std::string status = trimmed(period.status);
      planned.changes.push_back(upsert(
          kPeriodRecordType, id,
          Json{{"id", id},
               {"schoolId", std::string(schoolId)},
               {"schoolYearId", planned.id},
               {"gradingProfileId", section},
               {"name", trimmed(period.name)},
               {"position", positionToStore(period.position.value_or(static_cast<double>(i + 1)))},
               {"startsOn", trimmed(period.startsOn)},
               {"endsOn", trimmed(period.endsOn)},
               {"status", status.empty() ? std::string("draft") : status}}));
    }
  }
  return planned;
}

std::vector<RecordChange> planSchoolYearUpdate(const ReadView& view, std::string_view schoolId,
                                               std::string_view yearId, const std::string& name,
                                               const std::string& startsOn,
                                               const std::string& endsOn,
                                               const std::optional<ActivePostContext>& acting) {
  requirePermission(acting, kYearsWrite);
  // The year is looked up before the form is validated, so an unknown year reports not_found even
  // when the form is also invalid.
  const RecordPtr year = findYear(view, schoolId, yearId);
  refuseFirst(validateYearDates(name, startsOn, endsOn));
  refuseCoincidingYear(view, schoolId, yearId, name, startsOn, endsOn);

  // Only name and dates are rewritten; status and other stored fields carry over.
  Json data = storedData(year);
  overwrite(data, "name", trimmed(name));
  overwrite(data, "startsOn", trimmed(startsOn));
  overwrite(data, "endsOn", trimmed(endsOn));
  return {upsert(kYearRecordType, yearId, std::move(data))};
}

PlannedChanges planPeriodSave(const ReadView& view, std::string_view schoolId,
                              const PeriodForm& form,
                              const std::optional<ActivePostContext>& acting,
                              RandomSource& random) {
  requirePermission(acting, kYearsWrite);
  const std::string yearId = trimmed(form.yearId);
  const Json year = storedData(findYear(view, schoolId, yearId));

  const std::string chosenSection = trimmed(form.gradingProfileId);
  if (!chosenSection.empty()) {
    const RecordPtr section = view.record(kSectionRecordType, chosenSection);
    // A section named in the form must exist in this school; a blank one skips the check.
    if (!section || !belongsToSchool(*section, schoolId)) refuse(kSectionNotFound, "not_found");
  }
  // Period dates are validated against the year's stored start and end.
  refuseFirst(validatePeriod(form.name, form.position, form.startsOn, form.endsOn,
                             fieldText(year, {"startsOn"}), fieldText(year, {"endsOn"})));

  PlannedChanges planned;
  const std::string givenId = trimmed(form.id);
  planned.id = givenId.empty() ? newUuid(random) : givenId;
  // A given id that matches no stored period still creates a period under that id, starting from
  // empty data.
  const RecordPtr stored = givenId.empty() ? nullptr : view.record(kPeriodRecordType, givenId);
  Json data = storedData(stored);

  // Section fallback order: the form's choice, then the stored period's section, then, for a new
  // period only, the first section that carries periods; with none it stays blank, meaning every
  // section.
  std::string section = chosenSection;
  if (section.empty()) section = fieldText(data, {"gradingProfileId"});
  if (section.empty() && !stored) {
    const std::vector<std::string> sections = sectionsWithPeriods(view, schoolId);
    if (!sections.empty()) section = sections.front();
  }
  const std::string status = trimmed(form.status);

  overwrite(data, "id", planned.id);
  overwrite(data, "schoolId", std::string(schoolId));
  overwrite(data, "schoolYearId", yearId);
  overwrite(data, "gradingProfileId", section);
  overwrite(data, "name", trimmed(form.name));
  overwrite(data, "position", positionToStore(form.position));
  overwrite(data, "startsOn", trimmed(form.startsOn));
  overwrite(data, "endsOn", trimmed(form.endsOn));
  overwrite(data, "status", status.empty() ? std::string("draft") : status);
  planned.changes.push_back(upsert(kPeriodRecordType, planned.id, std::move(data)));
  return planned;
}

std::vector<RecordChange> planYearStatusChange(const ReadView& view, std::string_view schoolId,
                                               std::string_view yearId, std::string_view status,
                                               const std::optional<ActivePostContext>& acting) {
  requirePermission(acting, kYearsWrite);
  // The status is checked before the year lookup, so an unknown status is refused as invalid even
  // for a missing year.
  if (status != kYearDraft && status != kYearActive && status != kYearClosed) {
    refuse(kStatusInvalid);
  }
  const RecordPtr year = findYear(view, schoolId, yearId);

  std::vector<RecordPtr> periods;
  for (const RecordPtr& period : view.records(kPeriodRecordType)) {
    // Periods are gathered by the year id in their data alone.
    if (dataText(*period, {"schoolYearId"}) == yearId) periods.push_back(period);
  }
  if (status == kYearClosed) {
    for (const RecordPtr& period : periods) {
      const std::string periodStatus = statusOf(period->parsedData(), "draft");
      // A blank period status counts as draft, so it also blocks closing; the first blocking
      // period refuses the whole change.
      if (periodStatus != "locked" && periodStatus != "closed") refuse(kPeriodsStillOpen);
    }
  }

  std::vector<RecordChange> changes;
  // Activating closes every other active year of the school, and their upserts come before this
  // year's in the list.
  if (status == kYearActive) {
    for (const RecordPtr& other : view.records(kYearRecordType)) {
      if (other->entityId() == yearId || !belongsToSchool(*other, schoolId)) continue;
      Json data = other->parsedData();
      if (fieldText(data, {"status"}) != kYearActive) continue;
      overwrite(data, "status", std::string(kYearClosed));
      changes.push_back(upsert(kYearRecordType, other->entityId(), std::move(data)));
    }
  }
  Json data = storedData(year);
  overwrite(data, "status", std::string(status));
  changes.push_back(upsert(kYearRecordType, yearId, std::move(data)));

  if (status == kYearActive) {
    // Periods of one section (and, for a cohort section, one class) follow each other; the
    // first of each set is opened unless one of them already is.
    struct Set {
      bool hasOpen = false;
      RecordPtr first;
      double firstPosition = 0;
    };
    // Sets are keyed by (section id, class id), blank parts included, and std::map walks them in a
    // fixed key order.
    std::map<std::pair<std::string, std::string>, Set> sets;
    for (const RecordPtr& period : periods) {
      const Json periodData = period->parsedData();
      Set& set =
          sets[{fieldText(periodData, {"gradingProfileId"}), fieldText(periodData, {"classId"})}];
      if (statusOf(periodData, "draft") == "open") set.hasOpen = true;
      double position = fieldNumber(periodData, {"position"});
      // Positions read as in readPosition but unfloored: non-finite or below 1 counts as 1; on a
      // tie the period met first stays first.
      if (!std::isfinite(position) || position < 1) position = 1;
      if (!set.first || position < set.firstPosition) {
        set.first = period;
        set.firstPosition = position;
      }
    }
    for (const auto& [key, set] : sets) {
      if (set.hasOpen) continue;
      Json periodData = set.first->parsedData();
      // Only a draft first period is opened: when the first of a set is locked or closed, no later
      // period of that set is opened instead. Example: positions 1 and 2 both draft, none open,
      // opens position 1.
      if (statusOf(periodData, "draft") != "draft") continue;
      overwrite(periodData, "status", std::string("open"));
      changes.push_back(upsert(kPeriodRecordType, set.first->entityId(), std::move(periodData)));
    }
  }
  return changes;
}

namespace {

std::string openSchoolId(const WorkspaceStore& store) {
  const WorkspacePtr workspace = store.workspace();
  // Without an open workspace there is no school, refused with the no_school code before any
  // planning.
  if (!workspace) throw UserError(kNoSchool, "no_school");
  return workspace->schoolId;
}

}  // namespace

std::string createRemoteSchoolYear(WorkspaceStore& store,
                                   const std::optional<ActivePostContext>& acting,
                                   const YearForm& form, RandomSource& random) {
  const std::string schoolId = openSchoolId(store);
  PlannedChanges planned = planSchoolYearCreation(store.readView(), schoolId, form, acting, random);
  // The plan is complete before mutate runs, so all changes of one action go to the store in a
  // single call.
  store.mutate(planned.changes);
  // The returned id is the new year's.
  return planned.id;
}

void updateRemoteSchoolYear(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                            std::string_view yearId, const std::string& name,
                            const std::string& startsOn, const std::string& endsOn) {
  const std::string schoolId = openSchoolId(store);
  store.mutate(
      planSchoolYearUpdate(store.readView(), schoolId, yearId, name, startsOn, endsOn, acting));
}

std::string saveRemotePeriod(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                             const PeriodForm& form, RandomSource& random) {
  const std::string schoolId = openSchoolId(store);
  PlannedChanges planned = planPeriodSave(store.readView(), schoolId, form, acting, random);
  store.mutate(planned.changes);
  // Returns the saved period's id, the given one or a freshly drawn one.
  return planned.id;
}

void setRemoteYearStatus(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                         std::string_view yearId, std::string_view status) {
  const std::string schoolId = openSchoolId(store);
  store.mutate(planYearStatusChange(store.readView(), schoolId, yearId, status, acting));
}

}  // namespace vantrel
