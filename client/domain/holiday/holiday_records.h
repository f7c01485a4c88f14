#pragma once
// The read models of a school's holiday sessions ("Cours de vacances"): sessions, their
// classes, enrolled pupils and payments, as the holiday screens, the work-context switcher
// and the global search list them. Pure functions over the read view.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/read_view.h"

namespace vantrel {

struct HolidaySession {
  std::string id;
  std::string name;  // "Cours de vacances" when blank
  std::string startsOn;
  std::string endsOn;
  double scale = 20;
  std::string status;  // draft, open, closed (archived sessions are not listed)
  bool writable = false;
  int64_t version = 0;
};

struct HolidayClass {
  std::string id;
  std::string sessionId;
  std::string name;
  int64_t amount = 0;
  int enrollmentCount = 0;  // enrollments of the class that are not cancelled
  int64_t version = 0;
};

struct HolidayEnrollment {
  std::string id;
  std::string sessionId;
  std::string classId;
  std::string className;  // "Classe indisponible" when the class is not listed
  std::string lastName;
  std::string firstNames;
  std::string studentName;
  std::string parentPhone;
  int64_t amountDue = 0;
  int64_t amountPaid = 0;
  int64_t balance = 0;
  std::string status;
  std::string enrolledOn;
  int64_t version = 0;
};

struct HolidayPayment {
  std::string id;
  std::string enrollmentId;
  int64_t amount = 0;
  std::string paidOn;
  std::string method;
  std::string reference;
  std::string receiptNumber;
  std::string recordedAt;
  std::optional<int64_t> balanceAfter;
  // Detailed form only.
  std::string studentName;  // "Élève archivé" when the enrollment is gone
  std::string className;    // "Classe archivée"
  std::string parentPhone;
  int64_t version = 0;
};

// A session is writable while it is a draft or open.
bool isWritableHolidayStatus(const std::string& status);

// The sessions that are not archived, newest start first.
std::vector<HolidaySession> listHolidaySessions(const ReadView& view);
// The session's active classes, in list order.
std::vector<HolidayClass> listHolidayClasses(const ReadView& view, const std::string& sessionId);
// The session's active enrollments, by pupil name (French collation).
std::vector<HolidayEnrollment> listHolidayEnrollments(const ReadView& view,
                                                      const std::string& sessionId);
// The payments of the session that are not cancelled, newest first, with the pupil's name,
// class and phone.
std::vector<HolidayPayment> listHolidayPaymentsDetailed(const ReadView& view,
                                                        const std::string& sessionId);

}  // namespace vantrel
