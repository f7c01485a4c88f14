// Marks typed on two devices against the real service on loopback: the marks of two
// evaluations of one course, each typed on its own device while both were cut off, merge;
// one mark retyped on both is a sync conflict the second device keeps for the user to settle,
// never a mark silently overwritten.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pedagogy/evaluation_forms.h"
#include "pedagogy/evaluation_records.h"
#include "pedagogy/grade_entries.h"
#include "pedagogy/grade_sheet.h"
#include "support/user_error.h"
#include "testing/device_for_test.h"

namespace vantrel {
namespace grades_two_devices_test {

namespace fs = std::filesystem;

struct Device : DeviceForTest {
  Device(const std::string& baseUrl, const std::string& name)
      : DeviceForTest(baseUrl, freshFolder(name), /*removeFolder=*/true) {}
  static fs::path freshFolder(const std::string& name) {
    const fs::path folder =
        fs::temp_directory_path() / ("vantrel-grades-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(folder);
    return folder;
  }

  GradeWorkspace sheet(const std::string& schoolId) const {
    return getRemoteGradeWorkspace(store.readView(), schoolId,
                                   {.courseId = "maths", .periodId = "t1"}, session.activePost());
  }
  // The sheet's cells of one evaluation as the screen sends them back, each typed `score`.
  std::vector<GradeCellInput> typed(const std::string& schoolId, const std::string& evaluationId,
                                    const std::vector<double>& scores) const {
    std::vector<GradeCellInput> cells;
    for (const GradeSheetStudent& row : sheet(schoolId).students) {
      for (const GradeSheetCell& cell : row.cells) {
        if (cell.evaluationId != evaluationId) continue;
        cells.push_back({.id = cell.id.value_or(""),
                         .evaluationId = cell.evaluationId,
                         .studentId = cell.studentId,
                         .enrollmentId = cell.enrollmentId,
                         .entryStatus = "scored",
                         .score = scores.at(cells.size()),
                         .version = cell.version});
      }
    }
    return cells;
  }
  // Saves, then waits for the flush the save starts, so that the test alone chooses when and
  // in which order the devices send once they are back online.
  void save(const std::vector<GradeCellInput>& cells) {
    saveRemoteGradeEntries(store, session.activePost(), "t1", "maths", cells);
    store.waitForBackgroundSync();
  }
  // Every stored mark: "<evaluation>/<pupil>=<score>; " in record order of evaluations.
  std::string marks(const std::string& schoolId) const {
    std::string text;
    for (const GradeSheetStudent& row : sheet(schoolId).students) {
      for (const GradeSheetCell& cell : row.cells) {
        text += cell.evaluationId + "/" + cell.studentId + "=" +
                (cell.score ? plainNumber(*cell.score) : cell.entryStatus) + "; ";
      }
    }
    return text;
  }
  static std::string plainNumber(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
  }
};

TEST(GradesOnTwoDevices, MarksOfTwoEvaluationsMergeAndTheSameCellTypedTwiceIsAConflict) {
  LoopbackServiceForTest service;
  const std::string password = "motdepasse-sûr";
  Device office(service.baseUrl(), "office");
  office.account.registerWeb({"Aïcha", "HOUNKPÈ", "direction@ecole.bj", password});
  const std::string schoolId =
      office.schools.createSchool("Complexe scolaire Les Palmiers", "Cotonou", "Bénin");
  office.schools.openRemoteSchool(office.choiceOf(schoolId));
  const std::string direction = office.postId("Direction initiale");
  office.posts.selectPostRole("direction", direction, "");
  office.posts.savePost({.id = direction,
                         .label = "Direction initiale",
                         .holderName = "Aïcha HOUNKPÈ",
                         .roleId = "role-direction",
                         .pin = "2580"});
  const auto data = [&](Json fields) {
    fields["schoolId"] = schoolId;
    return fields;
  };
  const auto enrollment = [&](const char* studentId) {
    return data({{"schoolYearId", "y1"},
                 {"classId", "cm2"},
                 {"studentId", studentId},
                 {"status", "active"}});
  };
  office.store.mutate({
      {"grading_profile", "primaire", "upsert", data({{"name", "Primaire"}})},
      {"school_year", "y1", "upsert", data({{"name", "2026 – 2027"}, {"status", "active"}})},
      {"class", "cm2", "upsert",
       data({{"name", "CM2"}, {"schoolYearId", "y1"}, {"gradingProfileId", "primaire"}})},
      {"course", "maths", "upsert", data({{"schoolYearId", "y1"}, {"classId", "cm2"}})},
      {"period", "t1", "upsert",
       data({{"schoolYearId", "y1"}, {"name", "Trimestre 1"}, {"status", "open"}})},
      {"evaluation_type", "devoir", "upsert",
       data({{"name", "Devoir"}, {"gradingProfileId", "primaire"}})},
      {"student", "s1", "upsert", data({{"lastName", "BELLO"}, {"firstName", "Aïcha"}})},
      {"student", "s2", "upsert", data({{"lastName", "DOSSOU"}, {"firstName", "Koffi"}})},
      {"student_enrollment", "en-s1", "upsert", enrollment("s1")},
      {"student_enrollment", "en-s2", "upsert", enrollment("s2")},
  });
  const auto evaluation = [&](const std::string& id, const std::string& title, double position) {
    saveRemoteEvaluation(office.store, office.session.activePost(),
                         {.id = "",
                          .schoolId = schoolId,
                          .yearId = "y1",
                          .courseId = "maths",
                          .periodId = "t1",
                          .evaluationTypeId = "devoir",
                          .title = title,
                          .occurredOn = "2026-10-0" + id.substr(1),
                          .position = position,
                          .status = "open"},
                         office.random);
    for (const RecordPtr& record : office.store.records(kEvaluationRecord)) {
      if (readEvaluation(*record).title == title) return std::string(record->entityId());
    }
    return std::string();
  };
  const std::string first = evaluation("d1", "Devoir 1", 1);
  const std::string other = evaluation("d2", "Devoir 2", 2);
  const std::string third = evaluation("d3", "Devoir 3", 3);
  office.store.flushPending();

  Device desk(service.baseUrl(), "desk");
  desk.account.loginWeb("direction@ecole.bj", password);
  desk.schools.openRemoteSchool(desk.choiceOf(schoolId));
  desk.posts.refreshPostChoices();
  desk.posts.selectPostRole("direction", direction, "2580");
  desk.store.flushPending();
  ASSERT_EQ(desk.sheet(schoolId).evaluations.size(), 3u);

  // Cut off, the office marks the first evaluation and the desk the second.
  office.transport.offline = true;
  desk.transport.offline = true;
  office.save(office.typed(schoolId, first, {12, 14}));
  desk.save(desk.typed(schoolId, other, {9.5, 16}));
  office.transport.offline = false;
  desk.transport.offline = false;
  office.store.flushPending();
  desk.store.flushPending();
  office.store.flushPending();
  const std::string merged = first + "/s1=12; " + other + "/s1=9.5; " + third + "/s1=missing; " +
                             first + "/s2=14; " + other + "/s2=16; " + third + "/s2=missing; ";
  for (Device* device : {&office, &desk}) {
    EXPECT_EQ(device->marks(schoolId), merged);
    EXPECT_EQ(device->store.counters().conflicts, 0);
    EXPECT_EQ(device->store.counters().failures, 0);
  }

  // Cut off again, both retype Aïcha's mark of the first evaluation, loaded at the same
  // version. The office sends first and its 13 is the service's; the desk's 11 comes back as a
  // conflict over that entry, kept with both marks until someone chooses.
  office.transport.offline = true;
  desk.transport.offline = true;
  std::vector<GradeCellInput> fromOffice = office.typed(schoolId, first, {13, 14});
  std::vector<GradeCellInput> fromDesk = desk.typed(schoolId, first, {11, 14});
  ASSERT_EQ(fromOffice[0].id, fromDesk[0].id);
  const std::string entryId = fromOffice[0].id;
  office.save({fromOffice[0]});
  desk.save({fromDesk[0]});
  office.transport.offline = false;
  desk.transport.offline = false;
  office.store.flushPending();
  // The desk's flush stops on the conflict it meets, as a flush does until someone chooses.
  EXPECT_THROW(desk.store.flushPending(), UserError);

  EXPECT_EQ(office.store.counters().conflicts, 0);
  ASSERT_EQ(desk.store.conflicts().size(), 1u);
  const Conflict conflict = desk.store.conflicts()[0];
  EXPECT_EQ(conflict.entityType, kGradeEntryRecord);
  EXPECT_EQ(conflict.entityId, entryId);
  EXPECT_EQ(conflict.localPayload["score"], 11);
  EXPECT_EQ(conflict.serverPayload["score"], 13);
  EXPECT_EQ(desk.store.counters().conflicts, 1);

  // Keeping the service's mark, both devices show the office's 13.
  desk.store.resolveConflict(conflict.id, "keep_server");
  desk.store.flushPending();
  EXPECT_EQ(desk.marks(schoolId), office.marks(schoolId));
  EXPECT_EQ(desk.data(std::string(kGradeEntryRecord), entryId)["score"], 13);

  // Cut off once more, both type the third evaluation, never marked before: Aïcha gets 15 at
  // the office and 8 at the desk, Koffi 10 on both. Both posts make the same entries, so
  // Koffi's identical mark is one record and Aïcha's two marks a conflict, not two entries.
  office.transport.offline = true;
  desk.transport.offline = true;
  const std::vector<GradeCellInput> newAtOffice = office.typed(schoolId, third, {15, 10});
  const std::vector<GradeCellInput> newAtDesk = desk.typed(schoolId, third, {8, 10});
  ASSERT_TRUE(newAtOffice[0].id.empty());
  office.save(newAtOffice);
  desk.save(newAtDesk);
  office.transport.offline = false;
  desk.transport.offline = false;
  office.store.flushPending();
  EXPECT_THROW(desk.store.flushPending(), UserError);
  office.store.flushPending();

  ASSERT_EQ(desk.store.conflicts().size(), 1u);
  const Conflict firstMark = desk.store.conflicts()[0];
  EXPECT_EQ(firstMark.entityId, gradeEntryId(schoolId, third, "s1"));
  EXPECT_EQ(firstMark.localPayload["score"], 8);
  EXPECT_EQ(firstMark.serverPayload["score"], 15);
  size_t thirdEntries = 0;
  for (const RecordPtr& record : office.store.records(kGradeEntryRecord)) {
    if (readGradeEntry(*record).evaluationId == third) ++thirdEntries;
  }
  EXPECT_EQ(thirdEntries, 2u);
  EXPECT_NE(office.marks(schoolId).find(third + "/s2=10; "), std::string::npos);
}

}  // namespace grades_two_devices_test
}  // namespace vantrel
