/*
 * Checks the shell's domain helpers against small record sets held in memory: the work-context
 * options and how one is resolved, the global search, the department figures and money formatting.
 * Each test builds a RecordSet from records made by `make` and wraps it in a ReadView whose second
 * argument is left empty. It then calls the function under test directly, so no store, sync or
 * device state takes part. holidaySchool supplies one session with classes, enrollments and
 * payments, which the first search test queries in several ways. Expected amounts use U+202F, the
 * narrow no-break space, as the thousands separator.
 */
#include <gtest/gtest.h>

#include "records/json_reading.h"
#include "records/record.h"
#include "records/record_for_test.h"
#include "records/record_set.h"
#include "shell/department_figures.h"
#include "shell/global_search.h"
#include "shell/work_context.h"
#include "support/money.h"

namespace vantrel {
namespace shell_test {

// Builds a test record of the given type and id from `data`. `deleted` marks it deleted, which the
// tests use to check that deleted years appear neither among the options nor among the results.
RecordPtr make(const std::string& type, const std::string& id, Json data, bool deleted = false) {
  return recordForTest(type, id, data, {.deleted = deleted});
}

// Keeps only the option ids, in their order, so a whole ordering can be checked in one assertion.
std::vector<std::string> ids(const std::vector<WorkContextOption>& options) {
  std::vector<std::string> list;
  for (const WorkContextOption& option : options) list.push_back(option.id);
  return list;
}

// Years come in list order, the closed one included, and the deleted y-gone is absent. Sessions
// follow newest first by start date. The archived session does not appear among the expected ids.
TEST(WorkContext, OptionsAreTheYearsThenTheSessionsNewestFirst) {
  const RecordSet records = RecordSet::from({
      make("school_year", "y-old", {{"name", "2024 – 2025"}, {"status", "closed"}}),
      make("school_year", "y-now", {{"name", "2025 – 2026"}, {"status", "active"}}),
      make("school_year", "y-next", {{"name", "2026 – 2027"}, {"status", "draft"}}),
      make("school_year", "y-gone", {{"name", "2019"}}, true),
      make("holiday_session", "s-2025",
           {{"name", "Vacances 2025"}, {"startsOn", "2025-07-01"}, {"status", "closed"}}),
      make("holiday_session", "s-2026", {{"name", ""}, {"startsOn", "2026-07-01"}}),
      make("holiday_session", "s-old",
           {{"name", "Archivée"}, {"startsOn", "2024-07-01"}, {"status", "archived"}}),
  });
  const ReadView view(records, {});
  // y-old is given as the year the screens show, so the closed year reads as open for consultation
  // rather than just available.
  const auto options = workContextOptions(view, std::string("y-old"));
  EXPECT_EQ(ids(options),
            (std::vector<std::string>{"y-old", "y-now", "y-next", "s-2026", "s-2025"}));

  // Status "closed" makes the year read-only. Because it is the context year, yearDescription
  // takes the wording for a shown year.
  EXPECT_EQ(options[0].description, "Année ouverte · consultation");
  EXPECT_FALSE(options[0].writable);
  EXPECT_EQ(options[1].description, "Année active par défaut");
  EXPECT_EQ(options[2].description, "Année en préparation");
  // With y-now as the context year, the closed y-old is no longer the shown year and falls to the
  // "disponible" wording.
  EXPECT_EQ(workContextOptions(view, std::string("y-now"))[0].description,
            "Année disponible · consultation");
  // A session without a name or status reads as a writable draft named "Cours de vacances".
  EXPECT_EQ(options[3].label, "Cours de vacances");
  EXPECT_EQ(options[3].status, "draft");
  EXPECT_TRUE(options[3].writable);
  // The closed session stays in the list but is not writable.
  EXPECT_FALSE(options[4].writable);
}

TEST(WorkContext, ContextYearAndTheOptionInForce) {
  const RecordSet records = RecordSet::from({
      make("school_year", "y-a", {{"status", "closed"}}),
      make("school_year", "y-b", {{"status", "active"}}),
      make("school_year", "y-c", {{"status", "active"}}),
      make("holiday_session", "s-1", {{"startsOn", "2026-07-01"}}),
  });
  const ReadView view(records, {});
  // A year that exists is kept as the context year, whatever its status.
  EXPECT_EQ(contextYearId(view, std::string("y-a")), "y-a");
  // y-b and y-c are both active; the one listed first wins.
  EXPECT_EQ(contextYearId(view, std::string("unknown")), "y-b");  // the first active year
  EXPECT_EQ(contextYearId(view, std::nullopt), "y-b");
  // A lone year with no status is still chosen when no year is active.
  EXPECT_EQ(
      contextYearId(ReadView(RecordSet::from({make("school_year", "only", {})}), {}), std::nullopt),
      "only");
  // With no year at all there is no context year.
  EXPECT_EQ(contextYearId(ReadView(RecordSet(), {}), std::nullopt), std::nullopt);

  // The options are built with y-b as the context year, so the cases below resolve among three
  // years and one session.
  const auto options = workContextOptions(view, std::string("y-b"));
  struct Case {
    const char* label;
    std::optional<Json> stored;
    std::optional<std::string> contextYear;
    std::string expected;
  };
  // Each case traces resolveWorkContext. A stored {kind, id} wins only when both fields match one
  // option. An id that exists under another kind, a stored session that is gone, or a value with
  // non-text fields all fall through to the context year y-b. With nothing stored and no context
  // year, the first option, y-a, is returned.
  const std::vector<Case> cases = {
      {"stored session", Json{{"kind", "holiday_session"}, {"id", "s-1"}}, "y-b", "s-1"},
      {"stored year", Json{{"kind", "school_year"}, {"id", "y-c"}}, "y-b", "y-c"},
      {"stored option gone", Json{{"kind", "holiday_session"}, {"id", "s-9"}}, "y-b", "y-b"},
      {"kind must match", Json{{"kind", "holiday_session"}, {"id", "y-c"}}, "y-b", "y-b"},
      {"malformed stored value", Json{{"kind", 3}, {"id", nullptr}}, "y-b", "y-b"},
      {"nothing stored, no context year", std::nullopt, std::nullopt, "y-a"},
  };
  for (const Case& test : cases) {
    const auto resolved = resolveWorkContext(options, test.stored, test.contextYear);
    ASSERT_TRUE(resolved) << test.label;
    EXPECT_EQ(resolved->id, test.expected) << test.label;
  }
  // With no options at all nothing resolves, whatever is stored.
  EXPECT_FALSE(resolveWorkContext({}, std::nullopt, std::nullopt));
}

// A holiday session with two classes, three pupils (one cancelled) and payments.
RecordSet holidaySchool() {
  // s-2 and its class c-other check that records of another session are not found. e-1 uses split
  // name fields and e-2 a single studentName. e-3 is cancelled. p-2 is a payment of that cancelled
  // pupil, and p-3 is itself cancelled.
  return RecordSet::from({
      make("holiday_session", "s-1",
           {{"name", "Vacances 2026"}, {"startsOn", "2026-07-01"}, {"status", "open"}}),
      make("holiday_session", "s-2", {{"name", "Autre"}, {"startsOn", "2025-07-01"}}),
      make("holiday_class", "c-cm2",
           {{"sessionId", "s-1"}, {"name", "CM2 Renforcement"}, {"amount", 15000}}),
      make("holiday_class", "c-3e",
           {{"sessionId", "s-1"}, {"name", "3e Maths"}, {"amount", 20000}}),
      make("holiday_class", "c-other",
           {{"sessionId", "s-2"}, {"name", "CM2 ancien"}, {"amount", 1}}),
      make("holiday_enrollment", "e-1",
           {{"sessionId", "s-1"},
            {"classId", "c-cm2"},
            {"lastName", "HOUNKPÈ"},
            {"firstNames", "Éric"},
            {"parentPhone", "97 00 11 22"},
            {"amountDue", 15000}}),
      make("holiday_enrollment", "e-2",
           {{"sessionId", "s-1"},
            {"classId", "c-3e"},
            {"studentName", "AGBO Rita"},
            {"amountDue", 20000}}),
      make("holiday_enrollment", "e-3",
           {{"sessionId", "s-1"},
            {"classId", "c-cm2"},
            {"lastName", "ZINSOU"},
            {"firstName", "Marc"},
            {"status", "cancelled"}}),
      make("holiday_payment", "p-1",
           {{"sessionId", "s-1"},
            {"enrollmentId", "e-1"},
            {"amount", 5000},
            {"receiptNumber", "RV-0001"},
            {"paidOn", "2026-07-02"}}),
      make("holiday_payment", "p-2",
           {{"sessionId", "s-1"},
            {"enrollmentId", "e-3"},
            {"amount", 2500},
            {"reference", "MM-778"},
            {"paidOn", "2026-07-03"}}),
      make("holiday_payment", "p-3",
           {{"sessionId", "s-1"},
            {"enrollmentId", "e-1"},
            {"amount", 1000},
            {"status", "cancelled"},
            {"receiptNumber", "RV-0002"}}),
  });
}

TEST(GlobalSearch, FindsTheSessionsPupilsClassesAndPaymentsWithinThePostsRights) {
  const RecordSet records = holidaySchool();
  const ReadView view(records, {});
  WorkContextOption session;
  session.kind = WorkContextKind::HolidaySession;
  session.id = "s-1";
  // These three write permissions together open the pupil, class and payment sections.
  const std::vector<std::string> all = {"holiday.enrollments.write", "holiday.classes.write",
                                        "holiday.payments.write"};

  // The spaces around the query are trimmed before it is matched.
  const auto cm2 = globalSearch(view, &session, all, "  cm2 ");
  ASSERT_EQ(cm2.size(), 2u);  // the pupil in CM2 (not the cancelled one), then the class
  EXPECT_EQ(cm2[0].section, "Élèves de la session");
  EXPECT_EQ(cm2[0].label, "HOUNKPÈ Éric");
  // The pupil subtitle joins the class name and the parent phone with a middle dot.
  EXPECT_EQ(cm2[0].subtitle, "CM2 Renforcement · 97 00 11 22");
  EXPECT_EQ(cm2[0].to, "/app/holiday/students/e-1");
  EXPECT_EQ(cm2[1].section, "Classes de la session");
  // One pupil is counted because the cancelled e-3 is left out. The class amount 15000 is grouped
  // with the narrow no-break space.
  EXPECT_EQ(cm2[1].subtitle, "1 inscrit · 15\u202f000 F");
  EXPECT_EQ(cm2[1].to, "/app/holiday/classes/c-cm2");

  // French lower-casing: "hounkpè" matches "HOUNKPÈ"; the payment of that pupil by name too.
  const auto byName = globalSearch(view, &session, all, "hounkpè");
  // There are two results: the pupil, then the payment p-1, found through its pupil's name. The
  // cancelled p-3 of the same pupil is not among them.
  ASSERT_EQ(byName.size(), 2u);
  EXPECT_EQ(byName[1].section, "Paiements de la session");
  EXPECT_EQ(byName[1].label, "RV-0001");
  EXPECT_EQ(byName[1].subtitle, "HOUNKPÈ Éric · 5\u202f000 F");
  // A payment opens the payments screen of its pupil, not a screen of its own.
  EXPECT_EQ(byName[1].to, "/app/holiday/students/e-1/payments");

  // A payment of a cancelled pupil is found by reference, labelled "Paiement".
  const auto byReference = globalSearch(view, &session, all, "mm-7");
  ASSERT_EQ(byReference.size(), 1u);
  EXPECT_EQ(byReference[0].label, "Paiement");
  // p-2 belongs to the cancelled e-3, so the subtitle names an archived pupil instead of a name.
  EXPECT_EQ(byReference[0].subtitle, "Élève archivé · 2\u202f500 F");

  // e-2 has no parent phone, so its subtitle falls back to "Sans téléphone". Its name comes from
  // studentName.
  EXPECT_EQ(globalSearch(view, &session, all, "agbo")[0].subtitle, "3e Maths · Sans téléphone");
  EXPECT_TRUE(globalSearch(view, &session, all, "RV-0002").empty());  // cancelled payment
  // The payments permission alone does not open the pupil or class sections, where "cm2" is found,
  // so nothing comes back.
  EXPECT_TRUE(globalSearch(view, &session, {"holiday.payments.write"}, "cm2").empty());
  // One character is below kMinSearchLength.
  EXPECT_TRUE(globalSearch(view, &session, all, "c").empty());   // one character
  EXPECT_TRUE(globalSearch(view, &session, {}, "cm2").empty());  // no permission
  EXPECT_TRUE(globalSearch(view, nullptr, all, "cm2").empty());  // no context

  // kind is left at its default, SchoolYear, so no session results are searched. The holiday
  // permissions open none of the other sections either.
  WorkContextOption year;
  year.id = "y-1";
  EXPECT_TRUE(globalSearch(view, &year, all, "cm2").empty());
}

// In any work context the search finds the school's years, posts and name, each for the
// posts that may open its screen; case and accents do not count.
TEST(GlobalSearch, FindsTheYearsThePostsAndTheSchoolWithinThePostsRights) {
  const RecordSet records = RecordSet::from({
      make("school", "school-1", {{"name", "Lycée Béhanzin"}, {"city", "Porto-Novo"}}),
      make("school_year", "y-1", {{"name", "2026 – 2027"}, {"status", "active"}}),
      make("school_year", "y-2", {{"name", "2027 – 2028"}}),
      make("school_year", "y-gone", {{"name", "2027 – 2028 bis"}}, true),
      make("post_account", "p-dir",
           {{"label", "Direction Béhanzin"}, {"roleKey", "direction"}, {"status", "active"}}),
      make("post_account", "p-sec",
           {{"label", "Accueil"},
            {"holderName", "Koffi ADJOVI"},
            {"roleKey", "administration"},
            {"status", "locked"}}),
  });
  const ReadView view(records, {});
  WorkContextOption year;
  year.id = "y-1";
  // Each of these permissions opens one of the three sections found outside holiday sessions.
  const std::vector<std::string> all = {"years.read", "posts.manage", "settings.read"};
  // Renders each result as one "section | label | subtitle | to" line, so whole result lists
  // compare as one string.
  auto found = [&](const std::vector<std::string>& permissions, const std::string& query,
                   const WorkContextOption& context) {
    std::string text;
    for (const SearchResult& r : globalSearch(view, &context, permissions, query)) {
      text += r.section + " | " + r.label + " | " + r.subtitle + " | " + r.to + "\n";
    }
    return text;
  };
  // "2027" is in both year names. The deleted y-gone is not found. Status "active" reads "En
  // cours" and a missing status reads "Brouillon".
  EXPECT_EQ(found(all, "2027", year),
            "Années scolaires | 2026 – 2027 | En cours | /app/administration/years/y-1\n"
            "Années scolaires | 2027 – 2028 | Brouillon | /app/administration/years/y-2\n");
  // The unaccented query matches the accented post label and the school name. The post section
  // comes before the school section.
  EXPECT_EQ(found(all, "behanzin", year),
            "Postes | Direction Béhanzin | Direction | /app/settings/posts\n"
            "Établissement | Lycée Béhanzin | Porto-Novo | /app/settings/school\n");
  // The locked post is still found, here by its holder's name. The subtitle joins the holder and
  // the role, with role key "administration" shown as "Secrétariat".
  EXPECT_EQ(found(all, "adjovi", year),
            "Postes | Accueil | Koffi ADJOVI · Secrétariat | /app/settings/posts\n");
  // Without the screen's permission, nothing of it is found.
  EXPECT_EQ(found({"settings.read"}, "behanzin", year),
            "Établissement | Lycée Béhanzin | Porto-Novo | /app/settings/school\n");
  // A permission that opens none of these screens finds nothing.
  EXPECT_EQ(found({"students.read"}, "2027", year), "");
  // A holiday session finds them too, after its own results.
  WorkContextOption session;
  // This record set has no holiday records, so with only years.read the year is the whole result
  // in a session context.
  session.kind = WorkContextKind::HolidaySession;
  session.id = "s-1";
  EXPECT_EQ(found({"years.read"}, "2026", session),
            "Années scolaires | 2026 – 2027 | En cours | /app/administration/years/y-1\n");
}

// Forty pupils match "koffi", and the search stops at kMaxSearchResults.
TEST(GlobalSearch, StopsAtThirtyResults) {
  std::vector<RecordPtr> records = {
      make("holiday_session", "s-1", {{"startsOn", "2026-07-01"}}),
      make("holiday_class", "c-1", {{"sessionId", "s-1"}, {"name", "Groupe"}})};
  for (int i = 0; i < 40; ++i) {
    records.push_back(make("holiday_enrollment", "e-" + std::to_string(i),
                           {{"sessionId", "s-1"},
                            {"classId", "c-1"},
                            {"lastName", "KOFFI"},
                            {"firstNames", "Ami " + std::to_string(i)}}));
  }
  const RecordSet set = RecordSet::from(records);
  WorkContextOption session;
  session.kind = WorkContextKind::HolidaySession;
  session.id = "s-1";
  EXPECT_EQ(
      globalSearch(ReadView(set, {}), &session, {"holiday.enrollments.write"}, "koffi").size(),
      30u);
}

// The figures are keyed by department. The finance entry appears only for a post holding
// finance.read. For such a post, the direction entry's second figure is the collected amount
// instead of the teacher count.
TEST(DepartmentFigures, WordedFromTheStatisticsWithFinanceOnlyForFinancePosts) {
  SchoolStats stats;
  stats.students = 1250;
  stats.classes = 1;
  stats.teachers = 2;
  stats.paid = 150000;
  stats.remaining = 0;
  // 1250 is grouped as "1 250". A count of 1 takes the singular "classe".
  const auto secretariat = departmentFigures(stats, {"students.read"});
  EXPECT_EQ(secretariat.at("direction"),
            (std::vector<std::string>{"1\u202f250 élèves", "2 enseignants"}));
  EXPECT_EQ(secretariat.at("administration"),
            (std::vector<std::string>{"1 classe", "2 enseignants"}));
  EXPECT_FALSE(secretariat.count("finance"));
  const auto accounting = departmentFigures(stats, {"finance.read"});
  EXPECT_EQ(accounting.at("finance"),
            (std::vector<std::string>{"150\u202f000 F encaissés", "0 F à recouvrer"}));
  EXPECT_EQ(accounting.at("direction")[1], "150\u202f000 F encaissés");
}

// Grouped amounts carry the franc sign after a space, and a minus sign comes before the digits.
TEST(Money, FrenchGroupingAndTheFrancSign) {
  EXPECT_EQ(formatMoney(0), "0 F");
  EXPECT_EQ(formatMoney(999), "999 F");
  EXPECT_EQ(formatMoney(1234567), "1\u202f234\u202f567 F");
  EXPECT_EQ(formatMoney(-15000), "-15\u202f000 F");
  // The magnitude of INT64_MIN does not fit in int64_t; the test checks that it is still grouped
  // in full.
  EXPECT_EQ(formatGrouped(INT64_MIN), "-9\u202f223\u202f372\u202f036\u202f854\u202f775\u202f808");
}

}  // namespace shell_test
}  // namespace vantrel
