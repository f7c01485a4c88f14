// The class tariffs' methods as the interface speaks to them, and the class form's tuition
// going through the same save: requests sent to the real binder over a real application on a
// fresh data folder, talking to the real service on loopback.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rpc/rpc_test_fixture.h"
#include "sync/workspace_store.h"

namespace vantrel {
namespace tariffs_methods_test {

// The fixture runs the real application behind the binder; this class only adds a way to seed
// charged pupils.
class TariffsMethodsTest : public RpcApplicationTest {
 protected:
  // Two pupils enrolled in the class, each charged the plan.
  void enrollTwoPupils(const Json& configuration, const std::string& planId) {
    // Each pass of the loop adds three upserts for one pupil: a student, an enrollment and a fee
    // assignment. Pupil "1" gives s-1, e-1 and a-1. All six changes are written in a single mutate
    // call.
    std::vector<RecordChange> changes;
    // School and year are taken from the loaded configuration, so the pupils land in the same
    // school year as the class's plan.
    const std::string school = configuration["schoolId"];
    const std::string year = configuration["yearId"];
    for (const char* pupil : {"1", "2"}) {
      const std::string student = std::string("s-") + pupil;
      const std::string enrollment = std::string("e-") + pupil;
      changes.push_back({"student",
                         student,
                         "upsert",
                         {{"id", student},
                          {"schoolId", school},
                          {"firstName", "Élève"},
                          {"lastName", pupil},
                          {"status", "active"}}});
      changes.push_back({"student_enrollment",
                         enrollment,
                         "upsert",
                         {{"id", enrollment},
                          {"schoolId", school},
                          {"schoolYearId", year},
                          {"studentId", student},
                          {"classId", configuration["classId"]},
                          {"status", "active"}}});
      // The assignment ties the student and the enrollment to the plan passed in. Its amount of
      // 90000 matches the class tuition set by the form.
      changes.push_back({"student_fee_assignment",
                         std::string("a-") + pupil,
                         "upsert",
                         {{"id", std::string("a-") + pupil},
                          {"schoolId", school},
                          {"schoolYearId", year},
                          {"studentId", student},
                          {"enrollmentId", enrollment},
                          {"feePlanId", planId},
                          {"assignedAmount", 90000},
                          {"status", "active"}}});
    }
    // The records go straight to the workspace, not through RPC methods, so only the tariff
    // behaviour is under test.
    application_->workspace().mutate(changes);
  }
};

TEST_F(TariffsMethodsTest, TheClassFormAndTheTariffScreenShareOneSave) {
  foundSchool("tarifs@ecole.bj");
  // The grading profile comes from the first cycle choice the form offers.
  const Json options = call("classes.formOptions", Json::object());
  // The second installment's amount is sent as text and the first as a number. The list then
  // counts 2 installments, so both forms reach the plan.
  const Json form = {{"name", "CM1 A"},
                     {"cycle", "Primaire"},
                     {"level", "CM1"},
                     {"capacity", 40},
                     {"gradingProfileId", options["cycleChoices"][0]["gradingProfileId"]},
                     {"tuitionAmount", 90000},
                     {"installments",
                      {{{"label", "Tranche 1"}, {"amount", 45000}, {"dueOn", "2026-10-05"}},
                       {{"label", "Tranche 2"}, {"amount", "45000"}, {"dueOn", "2027-01-05"}}}}};
  // A new class with a tuition: the class and its tuition plan in one save.
  const std::string classId = call("classes.save", {{"form", form}})["classId"];
  Json list = call("tariffs.list", Json::object());
  // The class form's tuition shows up on the tariff screen as one configured class on a single
  // page.
  EXPECT_EQ(list["total"], 1);
  EXPECT_EQ(list["rows"][0]["tuition_amount"], 90000);
  EXPECT_EQ(list["rows"][0]["installments_text"], "2 échéance(s)");
  EXPECT_EQ(list["rows"][0]["state_label"], "Configurée");
  EXPECT_EQ(list["figures"]["configuredCount"], 1);
  EXPECT_EQ(list["pageText"], "Page 1 sur 1");

  Json loaded = call("tariffs.classConfiguration", {{"classId", classId}});
  const Json first = loaded["configuration"];
  EXPECT_EQ(first["tuition"]["label"], "Scolarité");
  // No registration fee exists yet, so the new-pupil total of 90000 is the tuition alone.
  EXPECT_EQ(first["registration"]["id"], nullptr);
  EXPECT_EQ(loaded["summary"]["newStudentTotal"], 90000);
  // The pupils are charged the tuition plan loaded just above, which makes any later tuition
  // change affect existing assignments.
  enrollTwoPupils(first, first["tuition"]["id"]);

  // The form's tuition changes for pupils already charged: asked first, nothing written.
  Json edited = call("classes.formData", {{"classId", classId}});
  // Only a due date changes, yet this alone makes the save ask first, because 2 pupils are already
  // charged.
  edited["installments"][1]["dueOn"] = "2027-02-05";
  const Json asked = call("classes.save", {{"form", edited}});
  EXPECT_EQ(asked["classId"], nullptr);
  EXPECT_EQ(asked["confirmation"]["assignedStudentCount"], 2);
  EXPECT_EQ(asked["confirmation"]["confirmLabel"], "Appliquer à tous les élèves");
  // The tuition's id is unchanged after the question, which shows the refused save wrote nothing.
  EXPECT_EQ(
      call("tariffs.classConfiguration", {{"classId", classId}})["configuration"]["tuition"]["id"],
      first["tuition"]["id"]);
  // With the flag set, the save goes through. The tuition gets a new id, carries the new due date
  // and keeps both assignments. The summary counts 2 protected assignments.
  const Json applied =
      call("classes.save", {{"form", edited}, {"applyTuitionChangeToStudents", true}});
  EXPECT_EQ(applied["classId"], classId);
  EXPECT_EQ(applied["confirmation"], nullptr);
  loaded = call("tariffs.classConfiguration", {{"classId", classId}});
  Json configuration = loaded["configuration"];
  EXPECT_NE(configuration["tuition"]["id"], first["tuition"]["id"]);
  EXPECT_EQ(configuration["tuition"]["installments"][1]["dueOn"], "2027-02-05");
  EXPECT_EQ(configuration["tuition"]["assignmentCount"], 2);
  EXPECT_EQ(loaded["summary"]["protectedText"], "2 affectation(s) protégée(s)");

  // The tariff screen: the split, a refused line, then a registration fee for new pupils.
  const Json split =
      call("tariffs.split", {{"line", {{"label", "Scolarité"}, {"amount", 100000}}}, {"count", 3}});
  EXPECT_EQ(split["installments"][2],
            Json({{"label", "Tranche 3"}, {"amount", 33334}, {"dueOn", ""}}));
  // An amount with a space, as in "15 000", is refused with 422 and a message naming the line.
  configuration["registration"]["amount"] = "15 000";
  EXPECT_EQ(call("tariffs.save", {{"configuration", configuration}}, 422)["message"],
            "Le montant de « Inscription » doit être un entier FCFA positif ou nul.");
  configuration["registration"]["amount"] = 15000;
  // The same configuration with 15000 saves. The registration then counts both enrolled pupils,
  // and the new-pupil total is 90000 + 15000 = 105000.
  const Json saved = call("tariffs.save", {{"configuration", configuration}});
  EXPECT_EQ(saved["saved"], true);
  EXPECT_EQ(saved["message"], "Les tarifs de la classe ont été enregistrés.");
  loaded = call("tariffs.classConfiguration", {{"classId", classId}});
  EXPECT_EQ(loaded["configuration"]["registration"]["assignmentCount"], 2);
  EXPECT_EQ(loaded["summary"]["newStudentTotal"], 105000);

  // The list's export, through the list ports.
  EXPECT_EQ(call("lists.exportOptions", {{"port", "tariffs.list"}})["allowed"], true);
  // Lower-case "cm1" still finds the class named "CM1 A". The filter text uses a no-break space
  // before the colon.
  const Json dataset = call("lists.export", {{"port", "tariffs.list"},
                                             {"search", "cm1"},
                                             {"filters", {{"state", "configured"}}}})["dataset"];
  EXPECT_EQ(dataset["title"], "Tarifs et échéances par classe");
  EXPECT_EQ(dataset["rows"][0]["registration_amount"], 15000);
  EXPECT_EQ(dataset["filters"][1], "État\u00a0: Configurées");
  // An unknown state fails while reading parameters, with 400. An unknown class fails in the
  // facade, with 422.
  EXPECT_EQ(call("tariffs.list", {{"state", "toutes"}}, 400)["message"],
            "Paramètre « state » invalide.");
  EXPECT_EQ(call("tariffs.classConfiguration", {{"classId", "inconnue"}}, 422)["message"],
            "Cette classe n’est pas disponible pour l’année sélectionnée.");
}

}  // namespace tariffs_methods_test
}  // namespace vantrel
