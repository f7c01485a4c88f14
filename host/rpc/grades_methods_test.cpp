// The marks' methods as the interface speaks to them: an evaluation planned through its
// dialog, the sheet marked (a mark out of scale refused), sent to control, locked, a save
// refused on the lock, and unlocked with a reason, through the real binder over a real
// application talking to the real service on loopback.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rpc/rpc_test_fixture.h"
#include "shell/work_context_store.h"
#include "sync/workspace_store.h"

namespace vantrel {
namespace grades_methods_test {

class GradesMethodsTest : public RpcApplicationTest {
 protected:
  // A class "CM1 A" of the founded school with Koffi and Afi enrolled and its maths course.
  // Answers the course.
  std::string mathsCourse() {
    const Json options = call("classes.formOptions", Json::object());
    // The class takes the grading profile of the first cycle choice offered by the form options,
    // so the course inherits that section's evaluation types and periods.
    const std::string section = options["cycleChoices"][0]["gradingProfileId"];
    const std::string classId =
        call("classes.save", {{"form",
                               {{"name", "CM1 A"},
                                {"cycle", "Primaire"},
                                {"level", "CM1"},
                                {"gradingProfileId", section}}}})["classId"];
    // The current year is read from the application's work context so the course and enrollments
    // belong to the year the grade methods look at.
    const std::string year = application_->workContext().schoolContext().year->id;
    std::vector<RecordChange> changes = {
        {"subject", "maths", "upsert", {{"id", "maths"}, {"name", "Mathématiques"}}},
        {"course",
         "maths-cm1",
         "upsert",
         {{"id", "maths-cm1"},
          {"schoolYearId", year},
          {"classId", classId},
          {"subjectId", "maths"},
          {"status", "active"}}},
    };
    // Each pass adds one student and their active enrollment in the class, with ids s-1/e-1 for
    // Koffi and s-2/e-2 for Afi.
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
                          {"schoolYearId", year},
                          {"studentId", student},
                          {"classId", classId},
                          {"status", "active"}}});
    }
    // The subject, course, students and enrollments are written straight into the workspace in one
    // mutation, as no RPC method shown here creates them.
    application_->workspace().mutate(changes);
    return "maths-cm1";
  }

  // Every cell of the sheet as the screen sends it back, Afi's typed `afi` and Koffi absent.
  static Json typedCells(const Json& sheet, const Json& afi) {
    Json cells = Json::array();
    for (const Json& student : sheet["students"]) {
      // Each cell is taken by value, so the sheet passed in is left unchanged and each call can
      // build a different set of marks from the same sheet.
      for (Json cell : student["cells"]) {
        const bool isAfi = student["full_name"] == "AGOSSOU Afi";
        // Afi's cells are scored with the given value and Koffi's marked absent with a null score,
        // so every cell has an entry and nothing stays missing.
        cell["entry_status"] = isAfi ? "scored" : "absent";
        cell["score"] = isAfi ? afi : Json(nullptr);
        cells.push_back(cell);
      }
    }
    return cells;
  }
};

TEST_F(GradesMethodsTest, AnEvaluationMarkedSentToControlLockedAndUnlocked) {
  foundSchool("notes@ecole.bj");
  const std::string course = mathsCourse();

  // The founded school's first trimester and its section's first evaluation type.
  const Json options = call("evaluations.options", {{"courseId", course}});
  EXPECT_EQ(options["types"][0]["label"], "Évaluation continue");
  EXPECT_EQ(options["periods"][0]["label"], "Premier trimestre");
  EXPECT_EQ(options["periods"][0]["meta"], "open");
  const std::string period = options["periods"][0]["id"];
  const Json coursePeriod = {{"periodId", period}, {"courseId", course}};
  Json form = {{"courseId", course},
               {"periodId", period},
               {"evaluationTypeId", options["types"][0]["id"]},
               {"title", "  "},
               {"occurredOn", "2026-10-12"},
               {"scale", "20"},
               {"position", 1},
               {"status", "open"}};
  // A title of only spaces counts as empty: validate lists the message, and save refuses with the
  // same text as a 422.
  EXPECT_EQ(call("evaluations.validate", {{"form", form}})["messages"],
            Json({"Le titre de l’évaluation est obligatoire."}));
  EXPECT_EQ(call("evaluations.save", {{"form", form}}, 422)["message"],
            "Le titre de l’évaluation est obligatoire.");
  form["title"] = " Devoir 1 ";
  const std::string evaluationId = call("evaluations.save", {{"form", form}})["evaluationId"];
  const Json saved = call("evaluations.formData", {{"evaluationId", evaluationId}});
  // The saved title comes back trimmed, and the text scale "20" comes back as the number 20.
  EXPECT_EQ(saved["title"], "Devoir 1");
  EXPECT_EQ(saved["scale"], 20);
  EXPECT_TRUE(call("evaluations.formData", {{"evaluationId", "inconnue"}}).is_null());

  Json sheet = call("grades.workspace", {{"courseId", course}});
  EXPECT_EQ(sheet["courseName"], "Mathématiques");
  EXPECT_EQ(sheet["periodId"], period);
  EXPECT_EQ(sheet["abilities"], Json({{"canWrite", true}, {"canReview", true}}));
  ASSERT_EQ(sheet["evaluations"].size(), 1u);
  EXPECT_EQ(sheet["evaluations"][0]["missing_count"], 2);
  ASSERT_EQ(sheet["students"].size(), 2u);
  // Students are ordered by full name, so "AGOSSOU Afi" comes before "AGOSSOU Koffi". No mark
  // exists yet, so the first cell is "missing" and has no id.
  EXPECT_EQ(sheet["students"][0]["cells"][0]["entry_status"], "missing");
  EXPECT_TRUE(sheet["students"][0]["cells"][0]["id"].is_null());

  Json submit = coursePeriod;
  // Submission is refused while marks are missing; here both students lack the one evaluation's
  // mark, so the message counts 2.
  EXPECT_EQ(call("grades.submit", submit, 422)["message"],
            "2 note(s) manquante(s) empêchent l’envoi au contrôle.");
  // A mark above the scale is the save's refusal; a status that is no text, a bad parameter.
  EXPECT_EQ(call("grades.save",
                 {{"periodId", period}, {"courseId", course}, {"cells", typedCells(sheet, "21")}},
                 422)["message"],
            "La note doit être comprise entre 0 et 20.");
  Json malformed = typedCells(sheet, 12);
  // A numeric entry_status fails textParam while the parameters are read, so the call fails with
  // 400 invalid_params before any save is attempted.
  malformed[0]["entry_status"] = 3;
  EXPECT_EQ(call("grades.save", {{"periodId", period}, {"courseId", course}, {"cells", malformed}},
                 400)["code"],
            "invalid_params");
  call("grades.save",
       {{"periodId", period}, {"courseId", course}, {"cells", typedCells(sheet, 15.5)}});
  sheet = call("grades.workspace", {{"courseId", course}});
  // Koffi's absence counts as entered, so both cells count and submission can now pass.
  EXPECT_EQ(sheet["evaluations"][0]["entered_count"], 2);
  // Afi is students[0] by name order, and her single mark of 15.5 is her whole average.
  EXPECT_EQ(sheet["students"][0]["average"], 15.5);
  EXPECT_EQ(sheet["students"][1]["cells"][0]["entry_status"], "absent");

  call("grades.submit", submit);
  Json review = call("grades.review", {{"courseId", course}});
  EXPECT_EQ(review["courseStatus"], "En contrôle");
  EXPECT_EQ(review["badge"], "Prêt");
  EXPECT_EQ(review["lines"][0]["check"], "À valider");
  EXPECT_EQ(review["actions"][0]["key"], "lock");
  EXPECT_TRUE(review["actions"][0]["enabled"]);
  EXPECT_EQ(review["events"][0]["action"], "submitted");
  EXPECT_EQ(review["events"][0]["actor_label"], "Direction");

  // Locking is done after submission. Once locked, a save is refused even though the cells are
  // otherwise valid.
  call("grades.lock", coursePeriod);
  review = call("grades.review", {{"courseId", course}});
  EXPECT_EQ(review["badge"], "Verrouillé");
  EXPECT_TRUE(review["activeLockId"].is_string());
  EXPECT_EQ(review["actions"][0]["key"], "unlock");
  EXPECT_TRUE(review["locked"]);
  EXPECT_EQ(call("grades.save",
                 {{"periodId", period}, {"courseId", course}, {"cells", typedCells(sheet, 18)}},
                 422)["message"],
            "Cette saisie est verrouillée.");

  Json unlock = coursePeriod;
  unlock["reason"] = "ok";
  // An unlock reason as short as "ok" is refused as not explicit, so the lock stays in place until
  // a real reason is given.
  EXPECT_EQ(call("grades.unlock", unlock, 422)["message"],
            "Le motif de déverrouillage doit être explicite.");
  unlock["reason"] = "Erreur de report";
  call("grades.unlock", unlock);
  review = call("grades.review", {{"courseId", course}});
  EXPECT_TRUE(review["activeLockId"].is_null());
  EXPECT_FALSE(review["locked"]);
  EXPECT_EQ(review["evaluations"][0]["status"], "open");
  EXPECT_EQ(review["events"][0]["action"], "unlocked");
  EXPECT_EQ(review["events"][0]["reason"], "Erreur de report");
  // The three events are submitted, locked and unlocked, with the newest first, as events[0] is
  // "unlocked".
  EXPECT_EQ(review["eventCountText"], "3 événement(s)");

  bool announced = false;
  // Any one event with scope "grades" is enough; the loop only checks that the grade changes were
  // announced, not how many times.
  for (const Json& event : events()) {
    announced = announced || event["data"].value("scope", "") == "grades";
  }
  EXPECT_TRUE(announced);
}

}  // namespace grades_methods_test
}  // namespace vantrel
