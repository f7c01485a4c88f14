/*
 * Checks the review planners on records held in memory, then the three store operations against a
 * loopback service. markedCourse builds one class, course and period with every expected mark
 * present; applied folds a planned batch back into the records the way the store does, raising
 * each version, so steps chain; dump renders both evaluations, their review events and the
 * period's locks as one string, so each step is checked in one assertion; raised turns a UserError
 * into its message. The refusal table fixes the order in which the planners check their rules.
 */
#include "pedagogy/grade_review.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "access/guards.h"
#include "grading/period_locks.h"
#include "pedagogy/evaluation_records.h"
#include "pedagogy/grade_entries.h"
#include "records/accessors.h"
#include "records/record_for_test.h"
#include "support/user_error.h"
#include "testing/device_for_test.h"

namespace vantrel {
namespace grade_review_test {

const std::string kSchool = "school-1";
// One fixed time for every change, so a lock's lockedAt can be compared with it exactly.
const std::string kNow = "2026-03-10T09:00:00.000Z";

// Every record starts at version 1 in kSchool; applied counts versions on from there.
RecordPtr make(const std::string& type, const std::string& id, Json data) {
  return recordForTest(type, id, data, {.schoolId = kSchool, .version = 1});
}

// Every evaluation is of year y1, course maths-A and period p1, so an upsert of
// evaluation("locked") changes only the status.
Json evaluation(const char* status) {
  return {{"schoolYearId", "y1"}, {"courseId", "maths-A"}, {"periodId", "p1"},
          {"title", "Devoir"},    {"scale", 20},           {"status", status}};
}

// The score stays null for the statuses that carry none, such as "absent", "exempt" or "missing".
Json entry(const char* evaluationId, const char* studentId, const char* status,
           Json score = nullptr) {
  return {{"evaluationId", evaluationId},
          {"studentId", studentId},
          {"entryStatus", status},
          {"score", score}};
}

// Every enrollment is in class A of y1; only the status varies, and a "withdrawn" pupil is not
// expected to have a mark.
Json enrollment(const char* studentId, const char* status) {
  return {{"schoolYearId", "y1"}, {"studentId", studentId}, {"classId", "A"}, {"status", status}};
}

// Class A (section "sec-1") of year y1 with its maths course; pupils s1 and s2 in the class,
// s3 withdrawn; two evaluations of period p1, every present pupil marked.
std::vector<RecordPtr> markedCourse() {
  // Periods p-locked and p-closed hold no evaluation, so "p-closed" serves as the period with
  // nothing to submit or lock. The class's gradingProfileId "sec-1" is what the post limited to
  // "sec-2" is kept out by, and post-notes gives kGradeEntry its label.
  return {
      make("class", "A", {{"schoolYearId", "y1"}, {"gradingProfileId", "sec-1"}}),
      make("course", "maths-A", {{"schoolYearId", "y1"}, {"classId", "A"}}),
      make("period", "p1", {{"schoolYearId", "y1"}, {"status", "open"}}),
      make("period", "p-locked", {{"schoolYearId", "y1"}, {"status", "locked"}}),
      make("period", "p-closed", {{"schoolYearId", "y1"}, {"status", "closed"}}),
      make("student_enrollment", "en1", enrollment("s1", "active")),
      make("student_enrollment", "en2", enrollment("s2", "active")),
      make("student_enrollment", "en3", enrollment("s3", "withdrawn")),
      make("evaluation", "e1", evaluation("open")),
      make("evaluation", "e2", evaluation("draft")),
      make("grade_entry", "g1", entry("e1", "s1", "scored", 12)),
      make("grade_entry", "g2", entry("e1", "s2", "absent")),
      make("grade_entry", "g3", entry("e2", "s1", "exempt")),
      make("grade_entry", "g4", entry("e2", "s2", "scored", 8)),
      make("post_account", "post-notes", {{"label", "Saisie 6e A"}, {"roleKey", "grades"}}),
  };
}

// The last member, later set as sectionIds, is left empty, so such a post passes the section
// check.
ActivePostContext post(std::string postId, std::string roleKey,
                       std::vector<std::string> permissions) {
  return ActivePostContext{
      kSchool, std::move(postId), std::move(roleKey), std::move(permissions), {}};
}

// kDirection holds both rights and is labelled "Direction"; kGradeEntry may only submit, and is
// refused locking and unlocking with kDirectionAuthorizationMessage.
const std::optional<ActivePostContext> kDirection =
    post("post-direction", "direction", {"grades.write", "grades.review"});
const std::optional<ActivePostContext> kGradeEntry = post("post-notes", "grades", {"grades.write"});

// The records after a batch, each changed record one version further, as the store keeps them.
std::vector<RecordPtr> applied(const std::vector<RecordPtr>& records,
                               const std::vector<RecordChange>& changes) {
  // Each change is looked up before it is put, so a changed record goes one version further and a
  // new one starts at 1: e1 is at 2 after submission and at 3 after locking.
  RecordSet::Editor editor(RecordSet::from(records));
  for (const RecordChange& change : changes) {
    const RecordPtr before = editor.find(change.entityType, change.entityId);
    editor.put(recordForTest(change.entityType, change.entityId, change.data,
                             {.schoolId = kSchool, .version = before ? before->version() + 1 : 1}));
  }
  return editor.finish().all();
}

ReadView viewOf(const std::vector<RecordPtr>& records) {
  return ReadView(RecordSet::from(records), {});
}

// "e1:status[action/reason/actor,…] e2:… lock:active|lifted(reason)|none".
std::string dump(const std::vector<RecordPtr>& records) {
  // Only e1, e2 and the locks of p1 are shown; a missing reason prints as "-".
  const ReadView view = viewOf(records);
  std::string out;
  for (const char* id : {"e1", "e2"}) {
    const EvaluationRecord read = readEvaluation(*view.record("evaluation", id));
    out += std::string(id) + ":" + read.status + "[";
    for (const ReviewEvent& event : read.reviewEvents) {
      // Comparing addresses with the first event puts a comma between events but none before the
      // first.
      if (&event != &read.reviewEvents.front()) out += ",";
      out += event.action + "/" + event.reason.value_or("-") + "/" + event.actorLabel;
    }
    out += "] ";
  }
  std::string locks;
  // Lifted locks are listed too, so a lift shows as lifted(reason), and a period with no lock at
  // all as "none".
  for (const PeriodLock& lock : periodLocks(view, "p1")) {
    locks += lock.active() ? "active" : "lifted(" + lock.unlockReason + ")";
  }
  return out + "lock:" + (locks.empty() ? "none" : locks);
}

// The message a call raises, or "" when it returns.
template <typename Call>
std::string raised(Call&& call) {
  // Only UserError is caught: any other exception still fails the test, and a planner that returns
  // an empty batch also gives "".
  try {
    call();
  } catch (const UserError& error) {
    return error.what();
  }
  return "";
}

TEST(GradeReview, ACourseSentToControlLockedThenUnlockedWithAReason) {
  SeededRandomForTest random(21);
  std::vector<RecordPtr> records = markedCourse();

  // grades.write is enough to submit, and the events carry the post_account label of post-notes.
  records = applied(
      records, planReviewSubmission(viewOf(records), "p1", "maths-A", kGradeEntry, kNow, random));
  EXPECT_EQ(dump(records),
            "e1:reviewed[submitted/-/Saisie 6e A] e2:reviewed[submitted/-/Saisie 6e A] lock:none");
  // A post that enters marks does not lock them.
  EXPECT_EQ(raised([&] {
              planCourseLock(viewOf(records), kSchool, "p1", "maths-A", kGradeEntry, kNow, random);
            }),
            kDirectionAuthorizationMessage);

  // The same reviewed state is locked by Direction, which adds a "locked" event after "submitted".
  records = applied(
      records, planCourseLock(viewOf(records), kSchool, "p1", "maths-A", kDirection, kNow, random));
  EXPECT_EQ(dump(records),
            "e1:locked[submitted/-/Saisie 6e A,locked/-/Direction] "
            "e2:locked[submitted/-/Saisie 6e A,locked/-/Direction] lock:active");
  // Marks can no longer change, not even one entered again with its version.
  const GradeCellInput cell{"g1", "e1", "s1", "en1", "scored", 14, "", 1};
  // g1 was never changed, so the cell's version 1 still matches; the refusal comes from the lock,
  // not from a stale version.
  EXPECT_EQ(raised([&] {
              planGradeEntriesSave(viewOf(records), kSchool, "p1", "maths-A", {cell}, kDirection);
            }),
            "Cette saisie est verrouillée.");
  const std::optional<PeriodLock> lock = activeCourseLock(viewOf(records), "p1", "maths-A");
  ASSERT_TRUE(lock);
  // The lock is taken at the planned time and is a course lock, not one of the whole period.
  EXPECT_EQ(lock->lockedAt, kNow);
  EXPECT_EQ(lock->scope, "course");

  // Locking again is harmless: nothing to write.
  EXPECT_TRUE(
      planCourseLock(viewOf(records), kSchool, "p1", "maths-A", kDirection, kNow, random).empty());

  // The reason is trimmed: "  Erreur de saisie " is stored as "Erreur de saisie" in both events
  // and in the lifted lock.
  records = applied(records, planCourseUnlock(viewOf(records), "p1", "maths-A",
                                              "  Erreur de saisie ", kDirection, kNow, random));
  EXPECT_EQ(dump(records),
            "e1:open[submitted/-/Saisie 6e A,locked/-/Direction,unlocked/Erreur de saisie/"
            "Direction] e2:open[submitted/-/Saisie 6e A,locked/-/Direction,unlocked/Erreur de "
            "saisie/Direction] lock:lifted(Erreur de saisie)");
  // With the lock lifted and the evaluations open, the same cell is accepted as one change.
  EXPECT_EQ(
      planGradeEntriesSave(viewOf(records), kSchool, "p1", "maths-A", {cell}, kDirection).size(),
      1u);
}

// Without a course lock, unlocking reopens the "reviewed" evaluations instead.
TEST(GradeReview, ReopeningWithoutALockNeedsAnExplicitReason) {
  SeededRandomForTest random(5);
  std::vector<RecordPtr> records = markedCourse();
  records = applied(
      records, planReviewSubmission(viewOf(records), "p1", "maths-A", kDirection, kNow, random));
  const ReadView view = viewOf(records);
  // Characters count, not bytes: "Écart" is 5 letters but 6 bytes, "ok" too short.
  EXPECT_EQ(
      raised([&] { planCourseUnlock(view, "p1", "maths-A", "  ok   ", kDirection, kNow, random); }),
      kUnlockReasonTooShort);
  // "Écar" has 4 characters but 5 bytes, so a byte count would pass it; "  ok   " trims to 2.
  EXPECT_EQ(
      raised([&] { planCourseUnlock(view, "p1", "maths-A", "Écar", kDirection, kNow, random); }),
      kUnlockReasonTooShort);
  // The refusals wrote nothing, so the same view is planned against again; "Écart" meets the
  // minimum of 5.
  records =
      applied(records, planCourseUnlock(view, "p1", "maths-A", "Écart", kDirection, kNow, random));
  // No lock was ever taken, so the reopening shows only as events, with lock:none.
  EXPECT_EQ(dump(records),
            "e1:open[submitted/-/Direction,unlocked/Écart/Direction] "
            "e2:open[submitted/-/Direction,unlocked/Écart/Direction] lock:none");
  // Nothing is left in control to reopen.
  EXPECT_EQ(raised([&] {
              // The reason now passes, but no evaluation is left "reviewed".
              planCourseUnlock(viewOf(records), "p1", "maths-A", "Écart", kDirection, kNow, random);
            }),
            kNothingToReopen);
}

// Expected marks come from the class's active pupils only.
TEST(GradeReview, MissingMarksCountOnlyThePupilsOfTheClass) {
  SeededRandomForTest random(3);
  std::vector<RecordPtr> records = markedCourse();
  // s2's mark on e1 is emptied; the withdrawn s3 keeps a scored mark on e1, which must not
  // stand in for it.
  records = applied(records,
                    {RecordChange{"grade_entry", "g2", "upsert", entry("e1", "s2", "missing")},
                     RecordChange{"grade_entry", "g5", "upsert", entry("e1", "s3", "scored", 15)}});
  const ReadView view = viewOf(records);
  // e1 expects s1 (scored) and s2 (missing), e2 has both marked, and s3 is withdrawn: 1 missing in
  // all.
  EXPECT_EQ(courseReviewState(view, "p1", "maths-A").missingMarks(), 1);
  EXPECT_EQ(raised([&] { planReviewSubmission(view, "p1", "maths-A", kDirection, kNow, random); }),
            "1 note(s) manquante(s) empêchent l’envoi au contrôle.");

  // Marking the pupil absent clears the obstacle.
  records =
      applied(records, {RecordChange{"grade_entry", "g2", "upsert", entry("e1", "s2", "absent")}});
  // "absent" counts as a mark; both evaluations are still "open" or "draft", so each gets one
  // change.
  EXPECT_EQ(planReviewSubmission(viewOf(records), "p1", "maths-A", kDirection, kNow, random).size(),
            2u);
}

TEST(GradeReview, RefusalsWriteNothingAndComeInOrder) {
  SeededRandomForTest random(8);
  // Fixtures: unmarked lacks s2's mark on e2, lockedEvaluation has e2 "locked", reviewed is the
  // submitted course, reviewedUnmarked loses that mark after submission, and locked is reviewed
  // then locked.
  const std::vector<RecordPtr> marked = markedCourse();
  const std::vector<RecordPtr> unmarked =
      applied(marked, {RecordChange{"grade_entry", "g4", "upsert", entry("e2", "s2", "missing")}});
  const std::vector<RecordPtr> lockedEvaluation =
      applied(marked, {RecordChange{"evaluation", "e2", "upsert", evaluation("locked")}});
  const std::vector<RecordPtr> reviewed = applied(
      marked, planReviewSubmission(viewOf(marked), "p1", "maths-A", kDirection, kNow, random));
  const std::vector<RecordPtr> reviewedUnmarked = applied(
      reviewed, {RecordChange{"grade_entry", "g4", "upsert", entry("e2", "s2", "missing")}});
  const std::vector<RecordPtr> locked =
      applied(reviewed,
              planCourseLock(viewOf(reviewed), kSchool, "p1", "maths-A", kDirection, kNow, random));

  // The post holds both rights, but only for section "sec-2", while class A is in "sec-1".
  auto limited = post("post-sec2", "grades", {"grades.write", "grades.review"});
  limited.sectionIds = std::vector<std::string>{"sec-2"};
  const std::optional<ActivePostContext> otherSection = limited;
  // No acting post at all; it is refused on the right before any rule is checked.
  const std::optional<ActivePostContext> none;

  enum class Op { kSubmit, kLock, kUnlock };
  // The cases hold references to the fixtures above, which outlive the loop. "no post" shows the
  // right comes first, and "lock missing before review" shows complete marks are checked before
  // the reviewed state.
  const struct {
    const char* name;
    Op op;
    const std::vector<RecordPtr>& records;
    const char* period;
    const char* course;
    const std::optional<ActivePostContext>& acting;
    std::string expected;
  } cases[] = {
      {"no post", Op::kSubmit, marked, "p1", "maths-A", none,
       std::string(kDirectionAuthorizationMessage)},
      {"another section", Op::kSubmit, marked, "p1", "maths-A", otherSection,
       std::string(kOutsideSections)},
      {"no evaluation", Op::kSubmit, marked, "p-closed", "maths-A", kDirection,
       std::string(kNothingToSubmit)},
      {"unknown course", Op::kSubmit, marked, "p1", "french-A", kDirection,
       std::string(kNothingToSubmit)},
      {"missing before state", Op::kSubmit, unmarked, "p1", "maths-A", kDirection,
       "1 note(s) manquante(s) empêchent l’envoi au contrôle."},
      {"already locked", Op::kSubmit, lockedEvaluation, "p1", "maths-A", kDirection,
       std::string(kAlreadyLockedOrArchived)},
      {"lock without review right", Op::kLock, reviewed, "p1", "maths-A", kGradeEntry,
       std::string(kDirectionAuthorizationMessage)},
      {"lock nothing", Op::kLock, marked, "p-closed", "maths-A", kDirection,
       std::string(kNothingToLock)},
      {"lock missing before review", Op::kLock, unmarked, "p1", "maths-A", kDirection,
       std::string(kMarksIncompleteForLock)},
      {"lock missing after review", Op::kLock, reviewedUnmarked, "p1", "maths-A", kDirection,
       std::string(kMarksIncompleteForLock)},
      {"lock unreviewed", Op::kLock, marked, "p1", "maths-A", kDirection,
       std::string(kNotAllReviewed)},
      {"unlock without review right", Op::kUnlock, locked, "p1", "maths-A", kGradeEntry,
       std::string(kDirectionAuthorizationMessage)},
      {"unlock unknown period", Op::kUnlock, locked, "p-none", "maths-A", kDirection,
       std::string(kPeriodCannotReopen)},
  };
  // Each case plans against a fresh view of its own records. Unlock cases pass a valid reason so
  // the reason rule never answers first, and the case name labels a failure.
  for (const auto& c : cases) {
    const ReadView view = viewOf(c.records);
    EXPECT_EQ(raised([&] {
                switch (c.op) {
                  case Op::kSubmit:
                    planReviewSubmission(view, c.period, c.course, c.acting, kNow, random);
                    break;
                  case Op::kLock:
                    planCourseLock(view, kSchool, c.period, c.course, c.acting, kNow, random);
                    break;
                  case Op::kUnlock:
                    planCourseUnlock(view, c.period, c.course, "Erreur de saisie", c.acting, kNow,
                                     random);
                    break;
                }
              }),
              c.expected)
        << c.name;
  }
}

// An active course lock is not enough: the period's own status decides.
TEST(GradeReview, UnlockingIsRefusedOnceThePeriodIsLockedOrClosed) {
  SeededRandomForTest random(13);
  std::vector<RecordPtr> records = markedCourse();
  records = applied(
      records, planReviewSubmission(viewOf(records), "p1", "maths-A", kDirection, kNow, random));
  records = applied(
      records, planCourseLock(viewOf(records), kSchool, "p1", "maths-A", kDirection, kNow, random));
  // Only p1's status changes; the evaluations stay "locked" with an active lock, so the refusal
  // must come from the period rule.
  for (const char* status : {"locked", "closed"}) {
    const std::vector<RecordPtr> closed = applied(
        records,
        {RecordChange{"period", "p1", "upsert", {{"schoolYearId", "y1"}, {"status", status}}}});
    EXPECT_EQ(raised([&] {
                planCourseUnlock(viewOf(closed), "p1", "maths-A", "Erreur de saisie", kDirection,
                                 kNow, random);
              }),
              kPeriodCannotReopen)
        << status;
  }
}

TEST(GradeReview, TheActorIsTheActingPost) {
  const ReadView view = viewOf(markedCourse());
  EXPECT_EQ(reviewActorLabel(view, kDirection), "Direction");
  EXPECT_EQ(reviewActorLabel(view, kGradeEntry), "Saisie 6e A");
  // A post whose record is not seen is named by its role.
  EXPECT_EQ(reviewActorLabel(view, post("post-other", "grades", {"grades.write"})),
            "Saisie des notes");
  // Without a post the label is empty.
  EXPECT_EQ(reviewActorLabel(view, std::nullopt), "");
}

// ---------------------------------------------------------------------------------------
// Through the workspace store of a device, against the real service on loopback

struct Device : DeviceForTest {
  // The folder is removed after the device is done with it.
  explicit Device(const std::string& baseUrl)
      : DeviceForTest(baseUrl, freshFolder(), /*removeFolder=*/true) {}
  static std::filesystem::path freshFolder() {
    // The folder is named by process id and emptied first, so a leftover from an earlier run with
    // the same id cannot carry over.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("vantrel-grade-review-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    return folder;
  }
};

TEST(GradeReviewThroughTheStore, TheServiceTakesEachStepAndASecondLockSendsNothing) {
  LoopbackServiceForTest service;
  Device office(service.baseUrl());
  office.account.registerWeb({"Aïcha", "HOUNKPÈ", "direction@ecole.bj", "motdepasse-sûr"});
  const std::string schoolId =
      office.schools.createSchool("Complexe scolaire Les Palmiers", "Cotonou", "Bénin");
  office.schools.openRemoteSchool(office.choiceOf(schoolId));
  office.posts.selectPostRole("direction", office.postId("Direction initiale"), "");
  // Adds the school's id to each record's fields before it is written.
  const auto data = [&](Json fields) {
    fields["schoolId"] = schoolId;
    return fields;
  };
  // A minimal course: one active pupil marked absent, so submission and locking both pass their
  // mark checks.
  office.store.mutate({
      {"grading_profile", "sec-1", "upsert", data({{"name", "Primaire"}})},
      {"school_year", "y1", "upsert", data({{"name", "2026 – 2027"}, {"status", "active"}})},
      {"class", "A", "upsert", data({{"schoolYearId", "y1"}, {"gradingProfileId", "sec-1"}})},
      {"course", "maths-A", "upsert", data({{"schoolYearId", "y1"}, {"classId", "A"}})},
      {"period", "p1", "upsert", data({{"schoolYearId", "y1"}, {"status", "open"}})},
      {"student", "s1", "upsert", data({{"lastName", "Bello"}, {"firstName", "Aïcha"}})},
      {"student_enrollment", "en1", "upsert", data(enrollment("s1", "active"))},
      {"evaluation", "e1", "upsert", data(evaluation("open"))},
      {"grade_entry", "g1", "upsert", data(entry("e1", "s1", "absent"))},
  });
  // Sends the setup first, so the operations below plan against records the service already holds.
  office.store.flushPending();
  // The post chosen above is a Direction post, so events carry "Direction".
  const std::optional<ActivePostContext> acting = office.session.activePost();
  // Sends whatever is pending, then reports what is still pending, failed or in conflict.
  const auto sent = [&] {
    office.store.flushPending();
    const SyncCounters counters = office.store.counters();
    return std::to_string(counters.pending) + " pending, " + std::to_string(counters.failures) +
           " failed, " + std::to_string(counters.conflicts) + " in conflict";
  };

  submitRemoteCoursePeriodForReview(office.store, acting, "p1", "maths-A", kNow, office.random);
  lockRemoteCoursePeriod(office.store, acting, "p1", "maths-A", kNow, office.random);
  // Submission and locking were both accepted by the service.
  EXPECT_EQ(sent(), "0 pending, 0 failed, 0 in conflict");
  lockRemoteCoursePeriod(office.store, acting, "p1", "maths-A", kNow, office.random);
  // The second lock plans an empty batch, which is never sent, so nothing is pending even without
  // a flush.
  EXPECT_EQ(office.store.counters().pending, 0);

  unlockRemoteCoursePeriod(office.store, acting, "p1", "maths-A", "Erreur de saisie", kNow,
                           office.random);
  EXPECT_EQ(sent(), "0 pending, 0 failed, 0 in conflict");
  const EvaluationRecord reopened = readEvaluation(*office.store.record("evaluation", "e1"));
  EXPECT_EQ(reopened.status, "open");
  // Three events: submitted, locked, then unlocked.
  ASSERT_EQ(reopened.reviewEvents.size(), 3u);
  EXPECT_EQ(reopened.reviewEvents.back().actorLabel, "Direction");
  EXPECT_EQ(reopened.reviewEvents.back().reason, "Erreur de saisie");
  // The lift reached the store's own view, leaving no active course lock.
  EXPECT_FALSE(activeCourseLock(office.store.readView(), "p1", "maths-A"));
}

}  // namespace grade_review_test
}  // namespace vantrel
