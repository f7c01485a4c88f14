// The day's attendance sheet, its save (checks in their order, the batch, clearing an entry)
// and what the entries add up to (a pupil's year, a class's month, the class rate), on the
// small school of school_life_for_test.h.

#include <gtest/gtest.h>

#include "attendance/attendance_save.h"
#include "attendance/attendance_sheet.h"
#include "attendance/attendance_summary.h"
#include "attendance/school_life_for_test.h"
#include "records/accessors.h"
#include "support/random.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {
namespace attendance_test {

using namespace school_life_for_test;

// kDay is the default date of each save and the "today" of the queries. kNow is stamped on saves,
// for example as deletedAt when an entry is cleared.
const std::string kDay = "2026-10-05";
const std::string kNow = "2026-10-05T09:00:00.000Z";
// kTeacher may save. kReader only reads, so its sheet has canSave false and its save is refused.
const auto kTeacher = post({"attendance.read", "attendance.write"});
const auto kReader = post({"attendance.read"});

// Defaults: no duration, justification "not_required", empty reason. The designators are written
// in the struct's member order, as C++20 requires.
AttendanceRowInput row(const std::string& enrollmentId, const std::string& kind,
                       std::optional<double> minutes = std::nullopt,
                       const std::string& justification = "not_required",
                       const std::string& reason = "") {
  return {.enrollmentId = enrollmentId,
          .kind = kind,
          .durationMinutes = minutes,
          .reason = reason,
          .justificationStatus = justification};
}

// The sheet's rows as one line: "name(matricule label)=kind/duration/justification" each.
std::string rowsOf(const AttendanceSheet& sheet) {
  std::string text;
  for (const AttendanceSheetRow& r : sheet.rows) {
    if (!text.empty()) text += " | ";
    // A missing duration shows as "-", and rows the search leaves out get " hidden".
    text += r.fullName + "(" + r.matriculeLabel + ")=" + r.kindLabel + "/" +
            (r.durationMinutes ? std::to_string(static_cast<int>(*r.durationMinutes)) : "-") + "/" +
            r.justificationLabel + (r.shown ? "" : " hidden");
  }
  return text;
}

std::vector<RecordChange> plan(const std::vector<RecordPtr>& records,
                               const std::vector<AttendanceRowInput>& rows,
                               const std::optional<ActivePostContext>& acting = kTeacher,
                               const std::string& date = kDay) {
  // Being static, the generator advances across every call in the process. Each save therefore
  // draws identifiers unlike the previous one, and the sequence depends on which tests ran before.
  static SeededRandomForTest random(7);  // fresh identifiers from one save to the next
  // This only plans the changes. Tests store them with applied().
  return planAttendanceSheetSave(viewOf(records), kSchool, kYear, date, rows, acting, kNow, random);
}

TEST(AttendanceSheet, ListsTheActivePupilsOfTheYearInsideThePostsSections) {
  const std::vector<RecordPtr> records = smallSchool();
  // "bientôt" is not a date, so the sheet falls back to today, kDay.
  const AttendanceSheet all =
      getAttendanceSheet(viewOf(records), kSchool, kYear, {.date = "bientôt"}, kDay, kReader);
  // Withdrawn Zoé and last year's Carine are left out; names first-name first, French order.
  EXPECT_EQ(rowsOf(all),
            "Aïcha BELLO(Sans matricule)=À compléter/-/Non requise | "
            "Bruno DOSSOU(MAT-4)=À compléter/-/Non requise | "
            "Édouard HOUNSOU(MAT-1)=À compléter/-/Non requise");
  EXPECT_EQ(all.date, kDay);  // not a date: today
  EXPECT_FALSE(all.canSave);
  ASSERT_EQ(all.classes.size(), 2u);
  EXPECT_EQ(all.classes[0].label, "6e");  // numbers by their value before letters
  EXPECT_EQ(all.figures.toComplete, 3u);
  EXPECT_EQ(all.countText, "3 élèves");

  // Restricting the post to the gp-prim section leaves one class and its 2 pupils.
  const AttendanceSheet primary =
      getAttendanceSheet(viewOf(records), kSchool, kYear, {.date = kDay}, kDay,
                         post({"attendance.read"}, {{"gp-prim"}}));
  EXPECT_EQ(primary.rows.size(), 2u);
  ASSERT_EQ(primary.classes.size(), 1u);
  EXPECT_EQ(primary.classes[0].id, "c-cm2");

  // A post with no right at all is refused by the guard.
  EXPECT_THROW(getAttendanceSheet(viewOf(records), kSchool, kYear, {}, kDay, post({})), UserError);
}

TEST(AttendanceSheet, ShowsDraftsWithTheEffectsOfTheirKindAndSearchesWithoutLosingRows) {
  const std::vector<RecordPtr> records = smallSchool();
  AttendanceSheetQuery query{.date = kDay, .search = "edou"};
  // The drafts go through the same rules as saved entries. The presence loses its duration,
  // justification and reason, the absence loses its duration, and the lateness keeps its 20
  // minutes.
  query.drafts = {row("e-edo", "presence", 15, "pending", "Bus"),  // presence: no duration
                  row("e-aic", "absence", 10, "pending"),          // absence: no duration
                  row("e-bru", "lateness", 20, "justified")};
  const AttendanceSheet sheet =
      getAttendanceSheet(viewOf(records), kSchool, kYear, query, kDay, kTeacher);
  // "edou" finds Édouard with case and accents ignored. The other two rows are only hidden, and
  // the figures still count all three.
  EXPECT_EQ(rowsOf(sheet),
            "Aïcha BELLO(Sans matricule)=Absent/-/À vérifier hidden | "
            "Bruno DOSSOU(MAT-4)=En retard/20/Justifiée hidden | "
            "Édouard HOUNSOU(MAT-1)=Présent/-/Non requise");
  EXPECT_EQ(sheet.countText, "1 élève");
  EXPECT_EQ(sheet.figures.present, 1u);
  EXPECT_EQ(sheet.figures.absent, 1u);
  EXPECT_EQ(sheet.figures.late, 1u);
  EXPECT_EQ(sheet.figures.toComplete, 0u);
  EXPECT_TRUE(sheet.canSave);
  const AttendanceSheetRow& edouard = sheet.rows[2];
  EXPECT_FALSE(edouard.durationEditable || edouard.justificationEditable || edouard.reasonEditable);
  EXPECT_TRUE(sheet.rows[1].durationEditable);
  EXPECT_TRUE(sheet.rows[0].justificationEditable && !sheet.rows[0].durationEditable);

  query.search = "MAT-9";
  const AttendanceSheet none =
      getAttendanceSheet(viewOf(records), kSchool, kYear, query, kDay, kTeacher);
  EXPECT_EQ(none.countText, "0 élèves");
  EXPECT_EQ(none.emptyText, "Aucun élève pour ce filtre.");
  // A search that matches nobody gives a count of 0 and the empty text, but all 3 rows remain,
  // hidden.
  EXPECT_EQ(none.rows.size(), 3u);
}

TEST(AttendanceSave, RefusesTheFirstFailedRuleOverEveryRow) {
  const std::vector<RecordPtr> records = smallSchool();
  const std::string reason501(501, 'x');
  struct Case {
    const char* name;
    std::vector<AttendanceRowInput> rows;
    std::string date;
    std::optional<ActivePostContext> acting;
    std::string message;
  };
  // The cases follow the order of the checks. Each case also carries a fault that a later check
  // would catch, so the expected message shows which check runs first. For example, "no right" has
  // an invalid date and kind, and "a justification before durations" has a 0-minute lateness in
  // its first row.
  const std::vector<Case> cases = {
      {"no right",
       {row("e-edo", "dancing")},
       "x",
       kReader,
       "Cette action nécessite l’autorisation de la Direction."},
      {"the date before the rows",
       {row("e-edo", "dancing")},
       "2026-02-30",
       kTeacher,
       "La date de présence est invalide."},
      {"a kind, whatever comes after",
       {row("e-edo", "lateness", 0), row("e-aic", "dancing", std::nullopt, "maybe")},
       kDay,
       kTeacher,
       "Le statut de présence est invalide."},
      {"a justification before durations",
       {row("e-edo", "lateness", 0), row("e-aic", "absence", std::nullopt, "")},
       kDay,
       kTeacher,
       "Le statut de justification est invalide."},
      {"lateness of 0 minutes",
       {row("e-edo", "lateness", 0)},
       kDay,
       kTeacher,
       "La durée du retard doit être comprise entre 1 et 1440 minutes."},
      {"lateness of 1441 minutes",
       {row("e-edo", "lateness", 1441)},
       kDay,
       kTeacher,
       "La durée du retard doit être comprise entre 1 et 1440 minutes."},
      {"lateness of 12.5 minutes",
       {row("e-edo", "lateness", 12.5)},
       kDay,
       kTeacher,
       "La durée du retard doit être comprise entre 1 et 1440 minutes."},
      {"lateness without duration",
       {row("e-edo", "lateness")},
       kDay,
       kTeacher,
       "La durée du retard doit être comprise entre 1 et 1440 minutes."},
      {"an absence with a duration",
       {row("e-edo", "absence", 5, "pending", reason501)},
       kDay,
       kTeacher,
       "Une durée ne peut être saisie que pour un retard."},
      {"a reason of 501 characters",
       {row("e-edo", "absence", std::nullopt, "pending", "  " + reason501 + "  ")},
       kDay,
       kTeacher,
       "Le motif de présence ne peut pas dépasser 500 caractères."},
      {"a withdrawn enrollment",
       {row("e-zoe", "presence")},
       kDay,
       kTeacher,
       "Inscription introuvable."},
      {"last year's enrollment",
       {row("e-car", "presence")},
       kDay,
       kTeacher,
       "Inscription introuvable."},
      {"a class outside the post's sections",
       {row("e-bru", "presence")},
       kDay,
       post({"attendance.write"}, {{"gp-prim"}}),
       "Cette modification sort du périmètre de votre poste."},
  };
  for (const Case& c : cases) {
    try {
      // Only UserError is caught. Any other exception ends the test.
      plan(records, c.rows, c.acting, c.date);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const UserError& error) {
      EXPECT_EQ(error.what(), c.message) << c.name;
    }
  }
  // 1 and 1440 minutes, and a reason of exactly 500 characters, pass.
  EXPECT_EQ(plan(records, {row("e-edo", "lateness", 1), row("e-aic", "lateness", 1440),
                           row("e-bru", "absence", std::nullopt, "pending", std::string(500, 'y'))})
                .size(),
            3u);
}

// The stored entries, one line: "student:kind/duration/justification/reason/status".
std::string storedOf(const std::vector<RecordPtr>& records) {
  std::vector<std::string> lines;
  for (const RecordPtr& record : records) {
    if (record->entityType() != "attendance_event") continue;
    // Archived entries are read too. Their status appears only when the data has one.
    const Json data = record->parsedData();
    // dump() writes a missing value as null and a text with JSON quotes, as in "\"Malade\"".
    lines.push_back(data["studentId"].get<std::string>() + "@" +
                    data["classId"].get<std::string>() + ":" + data["kind"].get<std::string>() +
                    "/" + data["durationMinutes"].dump() + "/" +
                    data["justificationStatus"].get<std::string>() + "/" + data["reason"].dump() +
                    (data.contains("status") ? "/" + data["status"].get<std::string>() : ""));
  }
  // Sorting makes the text independent of the order in which records are stored.
  std::sort(lines.begin(), lines.end());
  return joinedWith(lines, "\n");
}

TEST(AttendanceSave, WritesOneEntryPerPupilAndArchivesTheOneSetBackToComplete) {
  std::vector<RecordPtr> records = smallSchool();
  // The pupil and class come from the enrollment, not from what the row claims.
  AttendanceRowInput claimed = row("e-edo", "absence", std::nullopt, "pending", "  Malade  ");
  claimed.studentId = "s-bru";
  claimed.classId = "c-6e";
  // The reason "  Malade  " is stored trimmed. A not_recorded row for a pupil without an entry
  // produces no change, so there are 2 changes, not 3.
  std::vector<RecordChange> changes =
      plan(records, {claimed, row("e-aic", "lateness", 20, "unjustified"),
                     row("e-bru", "not_recorded")});  // nothing stored: nothing written
  ASSERT_EQ(changes.size(), 2u);
  records = applied(records, changes);
  EXPECT_EQ(storedOf(records),
            "s-aic@c-cm2:lateness/20/unjustified/null\n"
            "s-edo@c-cm2:absence/null/pending/\"Malade\"");

  // Back to "À compléter": the entry is archived, with the time it was cleared.
  changes = plan(records, {row("e-edo", "not_recorded"), row("e-aic", "lateness", 25)});
  ASSERT_EQ(changes.size(), 2u);
  const std::string cleared = changes[0].entityId;
  EXPECT_EQ(changes[0].data["deletedAt"], kNow);
  records = applied(records, changes);
  const AttendanceSheet sheet =
      getAttendanceSheet(viewOf(records), kSchool, kYear, {.date = kDay}, kDay, kTeacher);
  // In name order, rows[2] is Édouard. After the clearing he has no entry and no id.
  EXPECT_EQ(sheet.rows[2].kind, "not_recorded");
  EXPECT_EQ(sheet.rows[2].id, "");
  EXPECT_EQ(sheet.rows[0].version, 2);  // Aïcha's entry rewritten, not doubled

  // Marked again: a new entry beside the archived one; another day is another entry.
  changes = plan(records, {row("e-edo", "presence")});
  // Marking a pupil again creates a new record instead of reviving the archived one.
  EXPECT_NE(changes[0].entityId, cleared);
  records = applied(records, changes);
  records = applied(records, plan(records, {row("e-edo", "absence")}, kTeacher, "2026-10-06"));
  // Aïcha's lateness was rewritten from a row with the default justification, so "unjustified"
  // became "not_required".
  EXPECT_EQ(storedOf(records),
            "s-aic@c-cm2:lateness/25/not_required/null\n"
            "s-edo@c-cm2:absence/null/not_required/null\n"
            "s-edo@c-cm2:absence/null/pending/\"Malade\"/archived\n"
            "s-edo@c-cm2:presence/null/not_required/null");
}

TEST(AttendanceSummary, CountsRecordedDaysIntoThePupilsYearTheClassMonthAndTheRate) {
  std::vector<RecordPtr> records = smallSchool();
  const auto mark = [&](const std::string& day, std::vector<AttendanceRowInput> rows) {
    records = applied(records, plan(records, rows, kTeacher, day));
  };
  // Édouard: present on 10-01, late on 10-02, absent on 10-05 and on 11-03. Aïcha: absent on
  // 10-01, present on 10-02.
  mark("2026-10-01", {row("e-edo", "presence"), row("e-aic", "absence", std::nullopt, "pending")});
  mark("2026-10-02", {row("e-edo", "lateness", 10, "unjustified"), row("e-aic", "presence")});
  mark("2026-10-05", {row("e-edo", "absence", std::nullopt, "justified", "Fièvre")});
  mark("2026-11-03", {row("e-edo", "absence", std::nullopt, "unjustified")});
  const ReadView view = viewOf(records);

  const std::optional<StudentLifeFile> edouard =
      getStudentLifeFile(view, kSchool, kYear, "s-edo", kTeacher);
  ASSERT_TRUE(edouard);
  EXPECT_EQ(edouard->tally.recorded(), 4u);
  // The two unjustified entries are the lateness of 10-02 and the absence of 11-03.
  EXPECT_EQ(edouard->tally.unjustified, 2u);
  EXPECT_EQ(edouard->rateText, "50\u00a0%");  // present or late on 2 of 4 recorded days
  ASSERT_EQ(edouard->entries.size(), 3u);     // presences are not listed
  // The latest entry comes first: 11-03, then 10-05, then the lateness of 10-02.
  EXPECT_EQ(edouard->entries[0].occurredOn, "2026-11-03");
  EXPECT_EQ(edouard->entries[1].reason, "Fièvre");
  EXPECT_FALSE(edouard->showsDiscipline);
  // Bruno has no entry, so he has no rate.
  EXPECT_EQ(getStudentLifeFile(view, kSchool, kYear, "s-bru", kTeacher)->rateText, "Non calculée");
  // A post limited to gp-prim does not see Bruno's class and gets no file.
  EXPECT_FALSE(
      getStudentLifeFile(view, kSchool, kYear, "s-bru", post({"attendance.read"}, {{"gp-prim"}})));

  const ClassAttendanceMonth october =
      classAttendanceMonth(view, kSchool, kYear, "c-cm2", "2026-10", kDay, kReader);
  ASSERT_EQ(october.days.size(), 31u);
  ASSERT_EQ(october.rows.size(), 2u);
  // kinds is indexed by day minus one. rows[1] is Édouard because Aïcha comes first by name.
  EXPECT_EQ(october.rows[1].kinds[1], "lateness");  // Édouard on the 2nd
  EXPECT_EQ(october.rows[1].kinds[3], "not_recorded");
  // In October Édouard was present or late on 2 of 3 days: 2/3 = 66.7, which rounds to 67.
  EXPECT_EQ(october.rows[1].rateText, "67\u00a0%");  // 2 of 3
  // For the class, Édouard's 2 plus Aïcha's 1 make 3 of 5 recorded days.
  EXPECT_EQ(october.rateText, "60\u00a0%");          // 3 of 5
  // "octobre" is not "yyyy-mm", so the month of today is used: February 2027, which has 28 days.
  EXPECT_EQ(classAttendanceMonth(view, kSchool, kYear, "c-cm2", "octobre", "2027-02-10", kReader)
                .days.size(),
            28u);
  // The 6e class has no entries in October, so it has no rate.
  EXPECT_EQ(classAttendanceMonth(view, kSchool, kYear, "c-6e", "2026-10", kDay, kReader).rateText,
            "Non disponible");
  EXPECT_THROW(classAttendanceMonth(view, kSchool, kYear, "c-old", "2026-10", kDay, kReader),
               UserError);
  // Over the year, Édouard's absence of 11-03 makes a sixth recorded day: 3 of 6.
  EXPECT_EQ(classAttendanceRate(view, kSchool, kYear, "c-cm2", kReader).text,
            "50\u00a0%");  // 3 of 6
}

}  // namespace attendance_test
}  // namespace vantrel
