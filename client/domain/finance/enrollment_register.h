#pragma once
// The registration register: one row per active enrollment of the year with what the pupil
// owes and paid for his registration or re-registration, the type of enrollment as the
// register reads it, its payment situation, the register's filters and pages, and its export
// dataset.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "screens/list_query.h"
#include "support/json.h"

namespace vantrel {

struct EnrollmentFinanceRow {
  std::string id;  // the enrollment
  std::string studentId;
  std::string fullName;   // "Élève" without names
  std::string matricule;  // "" when absent
  std::string classId;
  std::string className;  // "Sans classe" when the class is unknown
  std::string enrolledOn;
  std::string enrollmentType;  // "registration" or "re_registration"
  // The enrollment's active assignments of a registration kind, and the allocations of the
  // year's posted payments to them.
  int64_t feeAmount = 0;
  int64_t paidAmount = 0;
  int64_t balance = 0;  // fee − paid

  bool operator==(const EnrollmentFinanceRow&) const = default;
};

// The year's active enrollments, newest `enrolledOn` first, then by full name (French
// collation). The type is the enrollment's own when it states one; otherwise
// "re_registration" when one of its registration assignments is of that kind, or when the
// pupil has an enrollment in another year that starts before this one (any other year when
// this year has no start date); otherwise "registration".
std::vector<EnrollmentFinanceRow> listEnrollmentFinanceRows(const ReadView& view,
                                                            std::string_view yearId);

// The payment situation of a row: "free" (fee ≤ 0), "paid" (balance ≤ 0), "partial"
// (something paid) or "unpaid".
std::string_view enrollmentSituation(const EnrollmentFinanceRow& row);
// "Gratuite", "Payée", "Partielle", "Non payée".
std::string_view enrollmentSituationLabel(std::string_view situation);
// "Inscription", "Réinscription".
std::string_view enrollmentTypeLabel(std::string_view type);

// What the register's screen asks: the search (full name, matricule and class name, case and
// accents ignored), the class, the type and the situation ("" for all), and the page.
struct EnrollmentRegisterQuery {
  std::string search;
  std::string classId;
  std::string enrollmentType;
  std::string situation;
  int64_t page = 1;
  int64_t pageSize = 20;  // 20, 50 or 100
};

struct EnrollmentRegisterClass {
  std::string id;
  std::string name;
};

struct EnrollmentRegisterPage {
  std::vector<EnrollmentFinanceRow> rows;
  ListSlice slice;
  // The class filter's choices: the classes of the year's rows, by name.
  std::vector<EnrollmentRegisterClass> classes;
};

EnrollmentRegisterPage queryEnrollmentRegister(const ReadView& view, std::string_view yearId,
                                               const EnrollmentRegisterQuery& query);

// The export dataset of every row the query's search and filters keep: title "Inscriptions et
// réinscriptions", the filters as "Recherche : …", "Classe : …", "Type : …", and the columns
// Élève, Matricule, Classe, Type, Date, Frais, Payé, Reste (the balance, never below 0), État.
Json enrollmentRegisterExport(const ReadView& view, std::string_view yearId,
                              const EnrollmentRegisterQuery& query, std::string_view schoolName,
                              std::string_view yearName);

}  // namespace vantrel
