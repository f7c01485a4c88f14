// Incidents: the save's checks in their order and what it stores, corrections, the register
// (which pupils' incidents, in which order, searched) and the form, on the small school of
// school_life_for_test.h.

#include <gtest/gtest.h>

#include "attendance/discipline_register.h"
#include "attendance/discipline_save.h"
#include "attendance/school_life_for_test.h"
#include "support/random.h"
#include "support/user_error.h"

namespace vantrel {
namespace discipline_test {

using namespace school_life_for_test;

// Holds both discipline rights and no section list, so it sees every class of the small school.
const auto kEducator = post({"discipline.read", "discipline.write"});

DisciplineEventInput incident(const std::string& studentId, const std::string& description,
                              const std::string& day = "2026-10-05") {
  return {.studentId = studentId, .occurredOn = day, .description = description};
}

// Each call builds its own random source seeded with 3, so the planned id for a new incident does
// not depend on earlier calls.
DisciplineChange plan(const std::vector<RecordPtr>& records, const DisciplineEventInput& input,
                      const std::optional<ActivePostContext>& acting = kEducator) {
  SeededRandomForTest random(3);
  return planDisciplineEventSave(viewOf(records), kSchool, kYear, input, acting, random);
}

// Every case changes one valid base form. A case that breaks two rules shows which rule the
// planner checks first.
TEST(DisciplineSave, RefusesTheFirstFailedRule) {
  const std::vector<RecordPtr> records = smallSchool();
  const auto with = [](auto change) {
    DisciplineEventInput input = incident("s-edo", "Bavardage");
    change(input);
    return input;
  };
  struct Case {
    const char* name;
    DisciplineEventInput input;
    std::optional<ActivePostContext> acting;
    std::string message;
  };
  // The empty date in the first case proves the right is checked before the form.
  const std::vector<Case> cases = {
      {"no right", with([](auto& i) { i.occurredOn = ""; }), post({"discipline.read"}),
       "Cette action nécessite l’autorisation de la Direction."},
      {"the date first", with([](auto& i) {
         // Both the date and the severity are invalid here; the date's message is expected, so the
         // date is checked first.
         i.occurredOn = "05/10/2026";
         i.severity = "grave";
       }),
       kEducator, "La date du manquement est invalide."},
      {"a severity before the description", with([](auto& i) {
         // A blank description together with a bad severity shows the severity is checked before
         // the description.
         i.severity = "grave";
         i.description = " ";
       }),
       kEducator, "La gravité du manquement est invalide."},
      {"a blank description", with([](auto& i) { i.description = "  \n "; }), kEducator,
       "La description du manquement est obligatoire."},
      {"a description of 2001 characters",
       with([](auto& i) { i.description = std::string(2001, 'd'); }), kEducator,
       "La description du manquement ne peut pas dépasser 2000 caractères."},
      {"a kind of 101 characters", with([](auto& i) { i.kind = std::string(101, 'k'); }), kEducator,
       "Le type de manquement ne peut pas dépasser 100 caractères."},
      {"a resolution of 2001 characters",
       with([](auto& i) { i.resolution = std::string(2001, 'r'); }), kEducator,
       "La résolution ne peut pas dépasser 2000 caractères."},
      {"no pupil", with([](auto& i) { i.studentId = ""; }), kEducator, "Sélectionnez un élève."},
      {"a withdrawn pupil", with([](auto& i) { i.studentId = "s-zoe"; }), kEducator,
       "Élève introuvable."},
      {"a pupil outside the sections", with([](auto& i) { i.studentId = "s-bru"; }),
       post({"discipline.write"}, {{"gp-prim"}}), "Élève introuvable."},
      {"an id that names no incident", with([](auto& i) { i.id = "d-invented"; }), kEducator,
       "Manquement introuvable."},
  };
  // Only a UserError is caught. Any other exception escapes and fails the test, and a form that is
  // accepted is reported by name.
  for (const Case& c : cases) {
    try {
      plan(records, c.input, c.acting);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const UserError& error) {
      EXPECT_EQ(error.what(), c.message) << c.name;
    }
  }
}

// The pupil s-edo is enrolled in c-cm2 through e-edo. Those ids are taken from the selection and
// stored as the incident's enrollment and class.
TEST(DisciplineSave, StoresTrimmedTextsAndCorrectsAnIncidentKeepingItsOtherFields) {
  std::vector<RecordPtr> records = smallSchool();
  DisciplineEventInput input = incident("s-edo", "  Bavardage en classe  ");
  input.kind = "   ";
  input.resolution = "  ";
  DisciplineChange created = plan(records, input);
  EXPECT_EQ(created.change.data["kind"], "Manquement");
  EXPECT_EQ(created.change.data["description"], "Bavardage en classe");
  EXPECT_TRUE(created.change.data["resolution"].is_null());
  EXPECT_EQ(created.change.data["enrollmentId"], "e-edo");
  EXPECT_EQ(created.change.data["classId"], "c-cm2");
  // incident() never sets a severity, so this checks the severity the input carries by default.
  EXPECT_EQ(created.change.data["severity"], "info");
  // The field is added to the change before it is applied, as if it were already in the stored
  // record.
  created.change.data["followUp"] = "Parents convoqués";  // a field another device wrote
  records = applied(records, {created.change});

  const DisciplineForm form =
      disciplineForm(viewOf(records), kSchool, kYear, created.id, "2026-10-09", kEducator);
  EXPECT_EQ(form.title, "Modifier le manquement");
  EXPECT_EQ(form.submitLabel, "Enregistrer la correction");
  EXPECT_TRUE(form.correcting);
  // The form's values carry the incident's id, so planning them takes the correction path and
  // keeps created.id.
  DisciplineEventInput correction = form.values;
  correction.severity = "serious";
  correction.resolution = " Retenue mercredi ";
  const DisciplineChange corrected = plan(records, correction);
  EXPECT_EQ(corrected.id, created.id);
  EXPECT_EQ(corrected.change.data["resolution"], "Retenue mercredi");
  EXPECT_EQ(corrected.change.data["severity"], "serious");
  // Survives because the correction starts from the stored data.
  EXPECT_EQ(corrected.change.data["followUp"], "Parents convoqués");
}

TEST(DisciplineRegisterTest, ListsTheYearsIncidentsOfTheSelectedPupilsLatestFirst) {
  std::vector<RecordPtr> records = smallSchool();
  for (const DisciplineEventInput& input : {incident("s-edo", "Bavardage", "2026-10-01"),
                                            incident("s-aic", "Retard répété", "2026-10-07"),
                                            incident("s-bru", "Bagarre", "2026-10-03"),
                                            incident("s-edo", "Oubli du cahier", "2026-10-07")}) {
    // The seed is the record count: the small school has 15 records and each applied save adds
    // one. The four saves therefore use seeds 15, 16, 17 and 18.
    SeededRandomForTest random(records.size());
    records = applied(
        records, {planDisciplineEventSave(viewOf(records), kSchool, kYear, input, kEducator, random)
                      .change});
  }
  // An archived incident and one of a withdrawn pupil are not listed.
  records.push_back(make("discipline_event", "d-arch",
                         {{"studentId", "s-edo"},
                          {"schoolYearId", kYear},
                          {"status", "archived"},
                          {"description", "Effacé"}}));
  // Zoé's enrollment is withdrawn, so her incident's pupil is not among the selected pupils.
  records.push_back(
      make("discipline_event", "d-zoe",
           {{"studentId", "s-zoe"}, {"schoolYearId", kYear}, {"description", "Parti"}}));
  const ReadView view = viewOf(records);
  const auto descriptions = [](const DisciplineRegister& r) {
    std::string text;
    for (const DisciplineRow& row : r.rows) text += row.occurredOn + " " + row.description + "; ";
    return text;
  };
  // Of six incident records, the archived one and Zoé's are dropped, which leaves the four saved
  // above in date order, latest first.
  const DisciplineRegister all = getDisciplineRegister(view, kSchool, kYear, {}, kEducator);
  EXPECT_EQ(descriptions(all),
            "2026-10-07 Retard répété; 2026-10-07 Oubli du cahier; 2026-10-03 Bagarre; "
            "2026-10-01 Bavardage; ");
  EXPECT_EQ(all.countText, "4 incidents");
  EXPECT_EQ(all.rows[0].severityLabel, "Information");
  EXPECT_EQ(all.rows[0].resolutionLabel, "—");
  // Aïcha sorts before Édouard and Bruno by full name, which puts her first in the pupil list.
  EXPECT_EQ(all.students[0].label, "Aïcha BELLO · CM2");

  // This post has only the read right, so the register reports canWrite as false.
  const DisciplineRegister searched = getDisciplineRegister(
      view, kSchool, kYear, {.classId = "c-cm2", .search = "cahier"}, post({"discipline.read"}));
  EXPECT_EQ(descriptions(searched), "2026-10-07 Oubli du cahier; ");
  EXPECT_EQ(searched.countText, "1 incident");
  EXPECT_FALSE(searched.canWrite);
  // "6E" matches the class "6e" even though its case differs. The only incident in that class is
  // Bruno's.
  EXPECT_EQ(getDisciplineRegister(view, kSchool, kYear, {.search = "6E"}, kEducator).rows.size(),
            1u);  // the class name is searched too
  EXPECT_EQ(getDisciplineRegister(view, kSchool, kYear, {.search = "rien"}, kEducator).emptyText,
            "Aucun manquement enregistré.");

  // With no id, the form is blank. It is read-only because this post lacks discipline.write.
  const DisciplineForm blank =
      disciplineForm(view, kSchool, kYear, "", "2026-10-09", post({"discipline.read"}));
  EXPECT_EQ(blank.title, "Nouveau manquement");
  // Aïcha BELLO is first because the pupils are ordered by full name.
  EXPECT_EQ(blank.values.studentId, "s-aic");  // the first pupil of the list
  EXPECT_EQ(blank.values.kind, "Manquement");
  EXPECT_EQ(blank.values.occurredOn, "2026-10-09");
  EXPECT_TRUE(blank.readOnly);
  // Zoé is not an active pupil of the year, so her incident cannot be opened.
  EXPECT_THROW(disciplineForm(view, kSchool, kYear, "d-zoe", "2026-10-09", kEducator), UserError);
}

}  // namespace discipline_test
}  // namespace vantrel
