/*
 * Builds the register of a school year's active enrollments with their registration fees and
 * payments, then pages, filters and exports it. computeRows joins enrollments with pupil names,
 * class names, the year's active registration-kind assignments and the allocations of posted
 * payments, and decides each row's type. yearRegister caches those rows, their list entries and
 * the class choices in the view's derived store. The cache is keyed by year and rebuilt when any
 * of the seven record types it names changes. listEnrollmentFinanceRows, queryEnrollmentRegister
 * and enrollmentRegisterExport all read that one cached register, so a query only filters and
 * slices it.
 */
#include "finance/enrollment_register.h"

#include <algorithm>
#include <unordered_map>

#include "classes/class_records.h"
#include "finance/fee_kinds.h"
#include "finance/fee_plan_records.h"
#include "finance/payment_readers.h"
#include "records/accessors.h"
#include "records/data_members.h"
#include "records/derived_values.h"
#include "support/french_text.h"
#include "support/text.h"
#include "teaching/teaching_records.h"
#include "years/school_years.h"

namespace vantrel {
namespace {

// One enrollment's year and pupil, gathered from every enrollment whatever its status, so
// enrolledEarlier can look across years.
struct EnrollmentOfYear {
  std::string yearId;
  std::string studentId;
};

// The start of each year of the school, by id ("" when unknown).
std::unordered_map<std::string, std::string> yearStarts(const ReadView& view) {
  // When two year records share an id, the later one read overwrites the earlier one's start.
  std::unordered_map<std::string, std::string> starts;
  for (const RecordPtr& year : view.records(kYearRecordType)) {
    starts[std::string(year->entityId())] = dataText(*year, {"startsOn"});
  }
  return starts;
}

// Whether the pupil has an enrollment in another year that starts before `yearStart` (any
// other year when `yearStart` is unknown).
bool enrolledEarlier(const std::vector<EnrollmentOfYear>& enrollments, std::string_view studentId,
                     std::string_view yearId, const std::string& yearStart,
                     const std::unordered_map<std::string, std::string>& starts) {
  for (const EnrollmentOfYear& other : enrollments) {
    // Skips other pupils, the same year, and enrollments with no year id, so a blank year never
    // counts as earlier.
    if (other.studentId != studentId || other.yearId == yearId || other.yearId.empty()) continue;
    if (yearStart.empty()) return true;
    const auto start = starts.find(other.yearId);
    // Starts are compared as text, so this orders by date when they are written as YYYY-MM-DD.
    // Another year whose start is unknown never counts as earlier here.
    if (start != starts.end() && !start->second.empty() && start->second < yearStart) return true;
  }
  return false;
}

// Copies the rows at the given positions, in the order the positions come. Every position must be
// below rows.size(); they come from list queries over entries built from these same rows.
std::vector<EnrollmentFinanceRow> filtered(const std::vector<EnrollmentFinanceRow>& rows,
                                           const std::vector<size_t>& positions) {
  std::vector<EnrollmentFinanceRow> kept;
  kept.reserve(positions.size());
  for (size_t position : positions) kept.push_back(rows[position]);
  return kept;
}

// One searchable entry per row, in row order, so a position in entries is the same position in
// rows. The situation text is stored here so the situation filter matches what enrollmentSituation
// returns.
std::vector<ListEntry> entriesOf(const std::vector<EnrollmentFinanceRow>& rows) {
  std::vector<ListEntry> entries;
  entries.reserve(rows.size());
  for (const EnrollmentFinanceRow& row : rows) {
    entries.push_back({.searchTexts = {row.fullName, row.matricule, row.className},
                       .fields = {{"classId", row.classId},
                                  {"enrollmentType", row.enrollmentType},
                                  {"situation", std::string(enrollmentSituation(row))}}});
  }
  return entries;
}

ListQuery listQueryOf(const EnrollmentRegisterQuery& query) {
  // Any page size other than 50 or 100 falls back to 20; for example, 30 or 0 give 20.
  const int64_t size = query.pageSize == 50 || query.pageSize == 100 ? query.pageSize : 20;
  return ListQuery{.search = query.search,
                   .filters = {{"classId", query.classId},
                               {"enrollmentType", query.enrollmentType},
                               {"situation", query.situation}},
                   .page = query.page,
                   .pageSize = size};
}

// Keeps each class id once, with the name from its first row, and skips rows without a class. The
// stable sort keeps first-seen order among names that compare equal in French.
std::vector<EnrollmentRegisterClass> classesOf(const std::vector<EnrollmentFinanceRow>& rows) {
  std::vector<EnrollmentRegisterClass> classes;
  for (const EnrollmentFinanceRow& row : rows) {
    if (row.classId.empty()) continue;
    const bool known = std::any_of(classes.begin(), classes.end(),
                                   [&](const auto& cls) { return cls.id == row.classId; });
    if (!known) classes.push_back({row.classId, row.className});
  }
  std::stable_sort(classes.begin(), classes.end(),
                   [](const auto& a, const auto& b) { return compareFrench(a.name, b.name) < 0; });
  return classes;
}

}  // namespace

namespace {

// A pupil's display fields, read once per pupil and shared by every year's register.
struct StudentName {
  std::string fullName;
  std::string matricule;
};

// Every pupil's name and matricule by id, kept while the pupils stay the same: a pupil's
// record carries his photo, too long to read again each time a payment changes the register.
std::shared_ptr<const std::unordered_map<std::string, StudentName>> studentNames(
    const ReadView& view) {
  using Names = std::unordered_map<std::string, StudentName>;
  // Cached under one key for all years and rebuilt only when pupil records change, unlike the
  // per-year register.
  return view.derived<Names>("finance.studentNames", {kStudentRecord}, [&] {
    Names names;
    // The photo fields are stepped over unread: they are most of a pupil's record.
    const auto withoutPhoto = [](std::string_view key) {
      return !(key.starts_with("photo") || key.starts_with("picture") || key == "avatar");
    };
    for (const RecordPtr& student : view.records(kStudentRecord)) {
      const Json person = parsedDataMembers(*student, withoutPhoto);
      // emplace keeps the first record read when two pupils share an id.
      names.emplace(std::string(student->entityId()),
                    StudentName{personName(person), fieldText(person, {"matricule"})});
    }
    return names;
  });
}

// Reads the year's plans, assignments and posted payments first, then every enrollment. Only the
// year's active enrollments become rows, but all enrollments are kept to decide re-registration.
std::vector<EnrollmentFinanceRow> computeRows(const ReadView& view, std::string_view yearId) {
  const auto plans = yearFeePlanMap(view, yearId);
  // The registration assignments of each enrollment.
  std::unordered_map<std::string, std::vector<const FeeAssignmentRecord*>> charges;
  const auto assignments = yearFeeAssignments(view, yearId);
  for (const FeeAssignmentRecord& assignment : *assignments) {
    // Inactive assignments, assignments whose plan is missing from the year's map, and assignments
    // of non-registration plans add nothing to any row.
    if (!assignment.active()) continue;
    const auto plan = plans->find(assignment.feePlanId);
    if (plan == plans->end() || !isRegistrationKind(plan->second.kind)) continue;
    // The pointers into *assignments stay valid because `assignments` is held until the function
    // returns.
    charges[assignment.enrollmentId].push_back(&assignment);
  }
  const std::unordered_map<std::string, int64_t> allocated =
      allocatedByAssignment(*yearPostedPayments(view, yearId));
  const auto students = studentNames(view);
  const auto classes = view.recordMap(kClassRecord);
  const std::unordered_map<std::string, std::string> starts = yearStarts(view);
  const auto start = starts.find(std::string(yearId));
  // yearStart stays "" when the year has no record or no start, which makes any other-year
  // enrollment of the pupil count as earlier.
  const std::string yearStart = start == starts.end() ? "" : start->second;

  std::vector<EnrollmentOfYear> everyEnrollment;
  std::vector<std::pair<RecordPtr, Json>> ofYear;
  for (const RecordPtr& enrollment : view.records(kEnrollmentRecord)) {
    Json data = enrollment->parsedData();
    const std::string year = fieldText(data, {"schoolYearId", "yearId"});
    everyEnrollment.push_back({year, fieldText(data, {"studentId"})});
    // Only enrollments whose status is exactly "active" become rows. Their parsed data is moved
    // into ofYear so it is not parsed a second time.
    if (year == yearId && fieldText(data, {"status"}) == "active") {
      ofYear.emplace_back(enrollment, std::move(data));
    }
  }

  std::vector<EnrollmentFinanceRow> rows;
  rows.reserve(ofYear.size());
  for (const auto& [enrollment, data] : ofYear) {
    EnrollmentFinanceRow row;
    row.id = std::string(enrollment->entityId());
    row.studentId = fieldText(data, {"studentId"});
    row.classId = fieldText(data, {"classId"});
    row.enrolledOn = fieldText(data, {"enrolledOn"});
    if (const auto student = students->find(row.studentId); student != students->end()) {
      row.fullName = student->second.fullName;
      row.matricule = student->second.matricule;
    }
    if (row.fullName.empty()) row.fullName = "Élève";
    const auto cls = classes.find(row.classId);
    // A class id with no class record and a class record with no name both end up as "Sans
    // classe".
    row.className = cls == classes.end() ? "" : dataText(*cls->second, {"name"});
    if (row.className.empty()) row.className = "Sans classe";
    // Set when any of the row's registration assignments belongs to a re-registration plan.
    bool reRegistrationCharge = false;
    if (const auto charged = charges.find(row.id); charged != charges.end()) {
      for (const FeeAssignmentRecord* assignment : charged->second) {
        // Sums every active registration assignment, so a row charged both kinds adds both. For
        // example, fees 15000 and 5000 with 12000 allocated give fee 20000, paid 12000 and balance
        // 8000.
        row.feeAmount += assignment->assignedAmount;
        const auto paid = allocated.find(assignment->id);
        if (paid != allocated.end()) row.paidAmount += paid->second;
        reRegistrationCharge =
            reRegistrationCharge || plans->at(assignment->feePlanId).kind == kReRegistrationFee;
      }
    }
    // The balance goes negative when more is allocated than charged; enrollmentSituation then
    // returns "paid" and the export shows 0.
    row.balance = row.feeAmount - row.paidAmount;
    const std::string stated = fieldText(data, {"enrollmentType"});
    // A stated registration kind wins over both inferences, even when it disagrees with the
    // assignments.
    if (isRegistrationKind(stated)) {
      row.enrollmentType = stated;
    } else {
      // enrolledEarlier runs only when no re-registration charge was found, because || stops at
      // the first true.
      row.enrollmentType = reRegistrationCharge || enrolledEarlier(everyEnrollment, row.studentId,
                                                                   yearId, yearStart, starts)
                               ? std::string(kReRegistrationFee)
                               : std::string(kRegistrationFee);
    }
    rows.push_back(std::move(row));
  }
  // Compares enrolledOn as text in descending order, so empty dates sort last. Equal dates order
  // by French name collation, and stable_sort keeps enrollment order for full ties.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    if (a.enrolledOn != b.enrolledOn) return a.enrolledOn > b.enrolledOn;
    return compareFrench(a.fullName, b.fullName) < 0;
  });
  return rows;
}

// The year's register with what its queries read, kept while the records it is made of stay
// the same: a pupil's record carries his photo, so reading every pupil again at each page
// would cost far more than the page.
struct YearRegister {
  std::vector<EnrollmentFinanceRow> rows;
  std::vector<ListEntry> entries;
  std::vector<EnrollmentRegisterClass> classes;
};

// The key carries the year id so each year keeps its own register, and a change to any listed
// record type rebuilds it.
std::shared_ptr<const YearRegister> yearRegister(const ReadView& view, std::string_view yearId) {
  return view.derived<YearRegister>(
      "finance.enrollmentRegister:" + std::string(yearId),
      {kEnrollmentRecord, kStudentRecord, kClassRecord, kYearRecordType, kFeePlanRecord,
       kFeeAssignmentRecord, kPaymentRecord},
      [&] {
        YearRegister kept;
        // entries and classes are built from the same rows in the same order, which filtered
        // depends on.
        kept.rows = computeRows(view, yearId);
        kept.entries = entriesOf(kept.rows);
        kept.classes = classesOf(kept.rows);
        return kept;
      });
}

}  // namespace

std::vector<EnrollmentFinanceRow> listEnrollmentFinanceRows(const ReadView& view,
                                                            std::string_view yearId) {
  // Returns a copy of the cached rows, so callers can change it without touching the cache.
  return yearRegister(view, yearId)->rows;
}

std::string_view enrollmentSituation(const EnrollmentFinanceRow& row) {
  // The order of the tests matters: a zero fee with a payment is still "free", and an overpaid row
  // is "paid" rather than "partial".
  if (row.feeAmount <= 0) return "free";
  if (row.balance <= 0) return "paid";
  if (row.paidAmount > 0) return "partial";
  return "unpaid";
}

std::string_view enrollmentSituationLabel(std::string_view situation) {
  if (situation == "free") return "Gratuite";
  if (situation == "paid") return "Payée";
  if (situation == "partial") return "Partielle";
  // Any other text, an unknown situation included, reads as "Non payée".
  return "Non payée";
}

std::string_view enrollmentTypeLabel(std::string_view type) {
  // Anything but the re-registration kind, "" included, reads as "Inscription".
  return type == kReRegistrationFee ? "Réinscription" : "Inscription";
}

EnrollmentRegisterPage queryEnrollmentRegister(const ReadView& view, std::string_view yearId,
                                               const EnrollmentRegisterQuery& query) {
  const auto kept = yearRegister(view, yearId);
  // slice.rows holds positions into the cached entries, which filtered turns back into the
  // matching rows.
  ListSlice slice = queryList(kept->entries, listQueryOf(query));
  // The class choices come from the whole year, not from the filtered page, so a filter never
  // hides its own options.
  EnrollmentRegisterPage page{.rows = filtered(kept->rows, slice.rows), .classes = kept->classes};
  // slice is moved only after the line above has copied its rows out.
  page.slice = std::move(slice);
  return page;
}

Json enrollmentRegisterExport(const ReadView& view, std::string_view yearId,
                              const EnrollmentRegisterQuery& query, std::string_view schoolName,
                              std::string_view yearName) {
  const auto kept = yearRegister(view, yearId);
  // Every matching row, unpaged, unlike queryEnrollmentRegister.
  const std::vector<EnrollmentFinanceRow> rows =
      filtered(kept->rows, matchingEntries(kept->entries, listQueryOf(query)));
  Json filters = Json::array();
  // The search is shown trimmed, and only when something remains. The situation filter is never
  // listed among the filters.
  if (const std::string search = trimmed(query.search); !search.empty()) {
    filters.push_back("Recherche\u00a0: " + search);
  }
  if (!query.classId.empty()) {
    // An id that matches no class in the year's register is shown as the id itself.
    std::string name = query.classId;
    for (const EnrollmentRegisterClass& cls : kept->classes) {
      if (cls.id == query.classId) name = cls.name;
    }
    filters.push_back("Classe\u00a0: " + name);
  }
  // Only a registration kind is listed as a type filter.
  if (isRegistrationKind(query.enrollmentType)) {
    filters.push_back("Type\u00a0: " + std::string(enrollmentTypeLabel(query.enrollmentType)));
  }
  const auto column = [](const char* key, const char* label, const char* type) {
    return Json{{"key", key}, {"label", label}, {"type", type}};
  };
  // Each column key matches a key of the row objects below, and its type tells the export how to
  // format the values.
  Json columns =
      Json::array({column("full_name", "Élève", "text"), column("matricule", "Matricule", "text"),
                   column("class_name", "Classe", "text"),
                   column("enrollment_type", "Type", "text"), column("enrolled_on", "Date", "date"),
                   column("fee_amount", "Frais", "money"), column("paid_amount", "Payé", "money"),
                   column("balance", "Reste", "money"), column("situation", "État", "status")});
  Json values = Json::array();
  for (const EnrollmentFinanceRow& row : rows) {
    values.push_back(
        {{"full_name", row.fullName},
         {"matricule", row.matricule.empty() ? Json(nullptr) : Json(row.matricule)},
         {"class_name", row.className},
         {"enrollment_type", enrollmentTypeLabel(row.enrollmentType)},
         {"enrolled_on", row.enrolledOn.empty() ? Json(nullptr) : Json(row.enrolledOn)},
         {"fee_amount", row.feeAmount},
         {"paid_amount", row.paidAmount},
         {"balance", std::max<int64_t>(0, row.balance)},
         {"situation", enrollmentSituationLabel(enrollmentSituation(row))}});
  }
  return Json{{"title", "Inscriptions et réinscriptions"},
              {"subtitle", "Registre de l’année scolaire sélectionnée"},
              {"schoolName", std::string(schoolName)},
              {"yearName", std::string(yearName)},
              {"filters", std::move(filters)},
              {"columns", std::move(columns)},
              {"rows", std::move(values)}};
}

}  // namespace vantrel
