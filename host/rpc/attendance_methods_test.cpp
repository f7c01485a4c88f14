// The school-life methods as the interface speaks to them: a day's sheet marked, refused,
// corrected and cleared, an incident recorded and listed, the pupil's year and the rates of
// the pupil's and class's files, through the real binder over a real application talking to
// the real service on loopback.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rpc/rpc_test_fixture.h"
#include "shell/work_context_store.h"
#include "sync/workspace_store.h"

namespace vantrel {
namespace attendance_methods_test {

class AttendanceMethodsTest : public RpcApplicationTest {
 protected:
  // A class "CM1 A" of the founded school with Koffi and Afi enrolled; answers the class id.
  std::string classWithTwoPupils() {
    // The form options supply a real grading profile id, taken from the first cycle choice, so
    // that classes.save accepts the new class.
    const Json options = call("classes.formOptions", Json::object());
    const std::string classId =
        call("classes.save",
             {{"form",
               {{"name", "CM1 A"},
                {"cycle", "Primaire"},
                {"level", "CM1"},
                {"gradingProfileId", options["cycleChoices"][0]["gradingProfileId"]}}}})["classId"];
    // Pupils and enrollments are written straight into the workspace with ids s-1/e-1 for Koffi
    // and s-2/e-2 for Afi. The test refers to these ids later.
    std::vector<RecordChange> changes;
    for (const auto& [id, first] : {std::pair{"1", "Koffi"}, std::pair{"2", "Afi"}}) {
      const std::string student = std::string("s-") + id;
      changes.push_back({"student",
                         student,
                         "upsert",
                         {{"id", student}, {"firstName", first}, {"lastName", "AGOSSOU"}}});
      changes.push_back({"student_enrollment",
                         std::string("e-") + id,
                         "upsert",
                         {{"id", std::string("e-") + id},
                          {"schoolYearId", yearId()},
                          {"studentId", student},
                          {"classId", classId},
                          {"status", "active"}}});
    }
    application_->workspace().mutate(changes);
    return classId;
  }

  // This dereferences the context's year, so a school must already be founded, as foundSchool does
  // in the test, before classWithTwoPupils is called.
  std::string yearId() { return application_->workContext().schoolContext().year->id; }
};

TEST_F(AttendanceMethodsTest, ADaySheetMarkedRefusedAndClearedThenAnIncidentInThePupilsYear) {
  foundSchool("vie-scolaire@ecole.bj");
  classWithTwoPupils();

  // Empty params select the default date, which the test keeps as today. Row 0 is Afi even though
  // Koffi was enrolled first, so rows do not follow insertion order.
  Json sheet = call("attendance.sheet", Json::object());
  const std::string today = sheet["date"];
  ASSERT_EQ(sheet["rows"].size(), 2u);
  EXPECT_EQ(sheet["rows"][0]["fullName"], "Afi AGOSSOU");
  EXPECT_EQ(sheet["rows"][0]["kindLabel"], "À compléter");
  EXPECT_EQ(sheet["rows"][0]["matriculeLabel"], "Sans matricule");
  EXPECT_EQ(sheet["countText"], "2 élèves");
  EXPECT_TRUE(sheet["canSave"]);

  const Json afiLate = {{"enrollmentId", "e-2"}, {"kind", "lateness"}, {"durationMinutes", 12.5}};
  const Json koffiAbsent = {{"enrollmentId", "e-1"},
                            {"kind", "absence"},
                            {"reason", " Malade "},
                            {"justificationStatus", "pending"}};
  // A duration of 12.5 decodes as a number but is refused by the save's check with 422. A text
  // duration fails earlier, at decoding, with 400.
  Json error =
      call("attendance.saveSheet", {{"date", today}, {"rows", {koffiAbsent, afiLate}}}, 422);
  EXPECT_EQ(error["message"], "La durée du retard doit être comprise entre 1 et 1440 minutes.");
  error = call(
      "attendance.saveSheet",
      {{"date", today}, {"rows", {{{"enrollmentId", "e-1"}, {"durationMinutes", "douze"}}}}}, 400);
  EXPECT_EQ(error["code"], "invalid_params");

  Json afiOnTime = afiLate;
  afiOnTime["durationMinutes"] = 15;
  call("attendance.saveSheet", {{"date", today}, {"rows", {koffiAbsent, afiOnTime}}});
  // The search "koffi" matches despite its case. The count text counts only the match, but both
  // rows stay in the list and the figures cover both pupils.
  sheet = call("attendance.sheet", {{"date", today}, {"search", "koffi"}});
  EXPECT_EQ(sheet["figures"],
            Json({{"present", 0}, {"absent", 1}, {"late", 1}, {"toComplete", 0}}));
  EXPECT_EQ(sheet["countText"], "1 élève");
  // The reason sent as " Malade " comes back trimmed.
  EXPECT_EQ(sheet["rows"][1]["reason"], "Malade");
  EXPECT_EQ(sheet["rows"][0]["durationMinutes"], 15);
  // At least one event with scope "attendance" must have been sent after the save.
  bool announced = false;
  for (const Json& event : events()) {
    announced = announced || event["data"].value("scope", "") == "attendance";
  }
  EXPECT_TRUE(announced);

  // Koffi back to "À compléter": his entry is archived and the row reads so again.
  call("attendance.saveSheet",
       {{"date", today}, {"rows", {{{"enrollmentId", "e-1"}, {"kind", "not_recorded"}}}}});
  sheet = call("attendance.sheet", {{"date", today}});
  EXPECT_EQ(sheet["rows"][1]["kind"], "not_recorded");
  // The cleared row has an empty entry id, which is encoded as null.
  EXPECT_TRUE(sheet["rows"][1]["id"].is_null());

  // A description of 2001 characters is refused with 422, one over the 2000-character limit.
  error = call(
      "discipline.save",
      {{"row",
        {{"studentId", "s-1"}, {"occurredOn", today}, {"description", std::string(2001, 'x')}}}},
      422);
  EXPECT_EQ(error["message"], "La description du manquement ne peut pas dépasser 2000 caractères.");
  const Json form = call("discipline.form", Json::object());
  EXPECT_EQ(form["title"], "Nouveau manquement");
  Json incident = form["values"];
  incident["studentId"] = "s-1";
  // A blank kind is accepted, and the register shows it as "Manquement". With no resolution, the
  // register shows "—" as its label.
  incident["kind"] = "";
  incident["description"] = "Bavardage pendant la dictée";
  const std::string incidentId = call("discipline.save", {{"row", incident}})["id"];
  const Json incidents = call("discipline.register", {{"search", "dictée"}});
  ASSERT_EQ(incidents["rows"].size(), 1u);
  EXPECT_EQ(incidents["rows"][0]["id"], incidentId);
  EXPECT_EQ(incidents["rows"][0]["kind"], "Manquement");
  EXPECT_EQ(incidents["rows"][0]["resolutionLabel"], "—");
  EXPECT_EQ(incidents["countText"], "1 incident");
  // Pupil choices are labelled "name · class". Koffi comes second here.
  EXPECT_EQ(incidents["students"][1]["label"], "Koffi AGOSSOU · CM1 A");

  // Afi's only entry is a lateness, which still yields 100 %. Koffi's absence was cleared earlier,
  // and his file reads "Non calculée".
  const Json afi = call("attendance.studentFile", {{"studentId", "s-2"}});
  EXPECT_EQ(afi["rateText"], "100\u00a0%");
  EXPECT_EQ(afi["entries"][0]["kindLabel"], "En retard");
  const Json koffi = call("attendance.studentFile", {{"studentId", "s-1"}});
  EXPECT_EQ(koffi["rateText"], "Non calculée");
  EXPECT_EQ(koffi["incidentCountText"], "1 incident");
  EXPECT_EQ(call("attendance.classRate", {{"classId", sheet["classes"][0]["id"]}})["rateText"],
            "100\u00a0%");

  // The pupil's and the class's files show the same rates.
  const auto rateOf = [](const Json& record) {
    // Each value is dumped to JSON text, so a null percent reads as null and the rate text keeps
    // its quotes.
    return record["attendance_rate"].dump() + " " + record["attendance_rate_text"].dump();
  };
  EXPECT_EQ(rateOf(call("students.workspace", {{"studentId", "s-2"}})["record"]),
            "100 \"100\u00a0%\"");
  // Koffi's record carries a rate with a null percent but a text, the case setAttendanceRate
  // encodes as null and "Non calculée".
  EXPECT_EQ(rateOf(call("students.workspace", {{"studentId", "s-1"}})["record"]),
            "null \"Non calculée\"");
  EXPECT_EQ(rateOf(call("classes.workspace", {{"classId", sheet["classes"][0]["id"]}})["record"]),
            "100 \"100\u00a0%\"");
}

}  // namespace attendance_methods_test
}  // namespace vantrel
