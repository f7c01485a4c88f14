// What separates one workstation post from another on the service: every post of a school
// signs in with the same account, so the post, its PIN and its sections are the only
// boundary. PIN hashes never leave the service; a post limited to sections writes within
// them only and learns nothing of the others, not even through conflicts or revocations.

#include <set>

#include "access/pin_hash.h"
#include "service_test_fixture.h"
#include "storage/database.h"

namespace vantrel::service {
namespace post_isolation_test {

// Fixture for the isolation tests. Its helpers wrap the fixture's post and call so that each test
// reads as requests from several sessions of one account, each of which can hold its own active
// post.
class PostIsolationTest : public ServiceTest {
 protected:
  // A second sign-in of the same account: another workstation of the school.
  std::string otherSession() {
    // Signs in again as the school's account and returns the new session's access token. A post
    // activated on it is separate from the caller's, because activation is kept per session and
    // school. An empty token comes back if the login fails, after the expectation has recorded it.
    Reply login =
        post("/auth/login", {{"identifier", "direction@ecole.bj"}, {"password", "motdepasse-sûr"}});
    EXPECT_EQ(login.status, 200) << login.body.dump();
    return login.body.value("accessToken", "");
  }
  // Puts the post on the session of `token` for that school. An empty pin is accepted only when
  // the service holds no hash for the post, since activatePost compares an empty typed PIN with an
  // empty hash.
  Reply activate(const std::string& token, const std::string& school, const std::string& postId,
                 const std::string& pin) {
    return post("/schools/" + school + "/posts/" + postId + "/activate", {{"pin", pin}}, token,
                true);
  }
  // Asks for the changes after cursor `after`. With 0, the first test below shows the reply covers
  // everything the session's post may see, with no revocations.
  Reply pullFrom(const std::string& token, const std::string& school, int64_t after) {
    return call("GET", "/sync/pull?schoolId=" + school + "&after=" + std::to_string(after), "",
                token);
  }
  // Collects the entityId of each item into a set, so comparisons ignore order and repeats. For
  // example, two acknowledgements of s3 give the single entry "s3".
  static std::set<std::string> ids(const Json& items) {
    std::set<std::string> found;
    for (const auto& item : items) found.insert(item["entityId"].get<std::string>());
    return found;
  }
  // Flattens the rejected entries of a push answer to "mutationId:code", for example
  // "w1:permission_denied". One comparison then checks both which mutations failed and why;
  // acknowledged and conflicts are not read here.
  static std::set<std::string> codes(const Json& answer) {
    std::set<std::string> found;
    for (const auto& item : answer["rejected"]) {
      found.insert(item["mutationId"].get<std::string>() + ":" + item["code"].get<std::string>());
    }
    return found;
  }

  // A school with a primary and a secondary section, a class and a pupil in each, the
  // Direction and a secretariat and a grade-entry post limited to the primary section.
  std::string foundTwoSections(const std::string& token) {
    const std::string school = createSchool(token);
    // The thirteen records go in one push, with profiles before the classes that name them and
    // pupils before their enrollments. The tests below rely on these exact ids.
    Reply founding = push(
        token, school,
        Json::array(
            {upsertOf("f1", "grading_profile", "primaire", {{"name", "Primaire"}}),
             upsertOf("f2", "grading_profile", "secondaire", {{"name", "Secondaire"}}),
             upsertOf("f3", "class", "cm1", {{"name", "CM1"}, {"gradingProfileId", "primaire"}}),
             upsertOf("f4", "class", "6e", {{"name", "6e"}, {"gradingProfileId", "secondaire"}}),
             upsertOf("f5", "student", "s1", {{"fullName", "DOSSOU Koffi"}}),
             upsertOf("f6", "student_enrollment", "en1", {{"studentId", "s1"}, {"classId", "cm1"}}),
             upsertOf("f7", "student", "s2", {{"fullName", "AHO Mariam"}}),
             upsertOf("f8", "student_enrollment", "en2", {{"studentId", "s2"}, {"classId", "6e"}}),
             upsertOf("f9", "course", "math-6e", {{"classId", "6e"}, {"subjectId", "maths"}}),
             upsertOf("f10", "evaluation", "ev-6e", {{"courseId", "math-6e"}}),
             upsertOf("f11", "post_account", "post-direction",
                      postData("Direction", "direction", nullptr)),
             upsertOf("f12", "post_account", "post-primaire",
                      postData("Secrétariat primaire", "administration", nullptr, {"primaire"})),
             upsertOf("f13", "post_account", "post-notes",
                      postData("Notes primaire", "grades", nullptr, {"primaire"}))}));
    // EXPECT_EQ and not ASSERT_EQ: a gtest fatal assertion returns void, so it cannot appear in a
    // function that returns a string.
    EXPECT_EQ(founding.body["acknowledged"].size(), 13u) << founding.body.dump();
    return school;
  }
};

// Each test runs once for each backend in kServiceBackends. GetParam() then yields that backend's
// name, which the SQLite-only test compares with "sqlite".
INSTANTIATE_TEST_SUITE_P(Backends, PostIsolationTest, kServiceBackends, backendName);

TEST_P(PostIsolationTest, PinHashesNeverLeaveTheService) {
  const std::string token = registerAccount("direction@ecole.bj");
  const std::string school = createSchool(token);
  // A fixed seed makes the random bytes used for the PIN hashes the same on every run.
  SeededRandomForTest random(7);
  Reply founding = push(
      token, school,
      Json::array(
          {upsertOf("f1", "post_account", "post-direction",
                    postData("Direction", "direction", hashPin("2468", random, 1000))),
           upsertOf("f2", "post_account", "post-secretariat",
                    postData("Secrétariat", "administration", hashPin("4821", random, 1000)))}));
  ASSERT_EQ(founding.body["acknowledged"].size(), 2u) << founding.body.dump();
  // Puts the token's session on the Direction post, so the pushes and reads below are made as that
  // post.
  ASSERT_EQ(activate(token, school, "post-direction", "2468").status, 200);

  // Whatever the service sends, it says whether a post has a PIN, never what it hashes to.
  const auto noHash = [](const char* what, const Reply& reply) {
    EXPECT_EQ(reply.body.dump().find("pbkdf2"), std::string::npos) << what << reply.body.dump();
    EXPECT_EQ(reply.body.dump().find("pinHash"), std::string::npos) << what;
  };
  noHash("founding answer", founding);
  Reply all = call("GET", "/sync/bootstrap?schoolId=" + school, "", token);
  ASSERT_EQ(all.status, 200);
  noHash("bootstrap", all);
  // Both posts hold a PIN, so the first record reports hasPin true whichever post comes first.
  EXPECT_EQ(all.body["records"][0]["data"]["hasPin"], true);
  noHash("pull", pullFrom(token, school, 0));
  // This upsert omits the version the record has reached, and the reply is a conflict. That
  // conflict echoes the stored record back in `server`, so noHash checks that path too.
  Reply conflict = push(token, school,
                        Json::array({upsertOf("c1", "post_account", "post-secretariat",
                                              postData("Secrétariat", "administration", nullptr))}),
                        2);
  ASSERT_EQ(conflict.body["conflicts"].size(), 1u) << conflict.body.dump();
  EXPECT_TRUE(conflict.body["conflicts"][0].contains("server"));
  noHash("conflict", conflict);

  // An edit that carries no PIN keeps the one held; null removes it. The sender's own
  // `hasPin` is not believed.
  Json renamed = postData("Secrétariat principal", "administration", nullptr);
  renamed.erase("pinHash");
  renamed["hasPin"] = false;
  Reply kept =
      push(token, school,
           Json::array({upsertOf("e1", "post_account", "post-secretariat", renamed, 1)}), 2);
  ASSERT_EQ(kept.body["acknowledged"].size(), 1u) << kept.body.dump();
  noHash("acknowledgement", kept);
  // The acknowledgement reports the PIN the service still holds, not the false hasPin the sender
  // put in.
  EXPECT_EQ(kept.body["acknowledged"][0]["records"][0]["data"]["hasPin"], true);
  const std::string other = otherSession();
  // A fresh session refuses the empty PIN and accepts 4821. This shows the PIN survived the rename
  // in storage, not only in the reported flag.
  EXPECT_EQ(activate(other, school, "post-secretariat", "").status, 403);
  EXPECT_EQ(activate(other, school, "post-secretariat", "4821").status, 200);

  Reply removed =
      push(token, school,
           Json::array({upsertOf("e2", "post_account", "post-secretariat",
                                 postData("Secrétariat", "administration", nullptr), 2)}),
           3);
  ASSERT_EQ(removed.body["acknowledged"].size(), 1u) << removed.body.dump();
  EXPECT_EQ(removed.body["acknowledged"][0]["records"][0]["data"]["hasPin"], false);
  // An empty PIN is now enough, because activatePost accepts an empty typed PIN exactly when no
  // hash is held.
  EXPECT_EQ(activate(otherSession(), school, "post-secretariat", "").status, 200);
  Reply posts = call("GET", "/schools/" + school + "/posts", "", token, true);
  // These checks go by position: they rely on the Direction post being listed first and the
  // secretariat second.
  EXPECT_EQ(posts.body["posts"][0]["has_pin"], 1);
  EXPECT_EQ(posts.body["posts"][1]["has_pin"], 0);
}

TEST_P(PostIsolationTest, PinHashesKeptInRecordsByAnOlderServiceAreMovedOut) {
  // The test writes to the SQLite file directly, so it runs on that backend only.
  if (GetParam() != "sqlite") GTEST_SKIP() << "one backend shows the rewrite";
  // The service is stopped so that only this test writes to the file before the service reads it
  // on start.
  stopService();
  SeededRandomForTest random(9);
  const std::string hash = hashPin("1357", random, 1000);
  const std::string data = Json{{"label", "Direction"}, {"pinHash", hash}}.dump();
  {
    auto database = Database::openSqlite(folder_ / "vantrel-server.sqlite");
    database->with([&](SqlConnection& sql) {
      // Emptying service_migrations leaves the service no record of work already done. The start
      // below then rewrites the record that still carries pinHash.
      sql.run("DELETE FROM service_migrations");
      sql.run(
          "INSERT INTO records (school_id, entity_type, entity_id, version, data, "
          "client_updated_at) VALUES ('school-1', 'post_account', 'post-1', 1, $1, 'x')",
          {data});
      // The same data goes into the change log, because pulls send changes and a rewrite of
      // records alone would still let the hash out.
      sql.run(
          "INSERT INTO changes (school_id, cursor, entity_type, entity_id, operation, version, "
          "data, client_updated_at) VALUES ('school-1', 1, 'post_account', 'post-1', 'upsert', 1, "
          "$1, 'x')",
          {data});
    });
  }
  startService();
  auto database = Database::openSqlite(folder_ / "vantrel-server.sqlite");
  database->with([&](SqlConnection& sql) {
    // The expected text shows pinHash replaced in place by hasPin true, in both tables. The hash
    // itself moves to post_pins under the post's id.
    EXPECT_EQ(sql.textOf("SELECT data FROM records WHERE entity_id = 'post-1'"),
              R"({"label":"Direction","hasPin":true})");
    EXPECT_EQ(sql.textOf("SELECT data FROM changes WHERE entity_id = 'post-1'"),
              R"({"label":"Direction","hasPin":true})");
    EXPECT_EQ(sql.textOf("SELECT pin_hash FROM post_pins WHERE post_id = 'post-1'"), hash);
  });
}

TEST_P(PostIsolationTest, APostLimitedToSectionsWritesWithinThemOnly) {
  const std::string token = registerAccount("direction@ecole.bj");
  const std::string school = foundTwoSections(token);
  // post-primaire has no PIN and is limited to the primaire section, so an empty PIN activates it.
  ASSERT_EQ(activate(token, school, "post-primaire", "").status, 200);

  Json moved =
      upsertOf("w4", "class", "cm1", {{"name", "CM1"}, {"gradingProfileId", "secondaire"}}, 1);
  Json deleteOther = upsertOf("w6", "student", "s2", Json::object(), 1);
  deleteOther["operation"] = "delete";
  // Each of the six mutations crosses the section line. w1 edits s2, w2 enrolls s1 in 6e, w3
  // creates a secondary class, w4 moves cm1 out, w5 sends a stale edit of s2 and w6 deletes s2.
  // Each is refused alone, so none is acknowledged and none is turned into a conflict.
  Reply refused = push(
      token, school,
      Json::array(
          {upsertOf("w1", "student", "s2", {{"fullName", "AHO Mariam Épouse"}}, 1),
           upsertOf("w2", "student_enrollment", "en9", {{"studentId", "s1"}, {"classId", "6e"}}),
           upsertOf("w3", "class", "5e", {{"name", "5e"}, {"gradingProfileId", "secondaire"}}),
           moved,
           // A stale version of another section's record is refused, not a conflict that
           // would hand the record over.
           upsertOf("w5", "student", "s2", {{"fullName", "AHO"}}, 0), deleteOther}),
      2);
  ASSERT_EQ(refused.status, 200) << refused.body.dump();
  EXPECT_TRUE(refused.body["acknowledged"].empty()) << refused.body.dump();
  EXPECT_TRUE(refused.body["conflicts"].empty()) << refused.body.dump();
  EXPECT_EQ(codes(refused.body),
            (std::set<std::string>{"w1:permission_denied", "w2:permission_denied",
                                   "w3:permission_denied", "w4:permission_denied",
                                   "w5:permission_denied", "w6:permission_denied"}));

  // Within the section: a new class and its pupils in one push, a new pupil before his
  // enrollment, and a conflict on its own record that shows that record.
  Reply accepted = push(
      token, school,
      Json::array(
          {upsertOf("a1", "class", "cm2", {{"name", "CM2"}, {"gradingProfileId", "primaire"}}),
           upsertOf("a2", "student", "s3", {{"fullName", "ZINSOU Ange"}}),
           upsertOf("a3", "student_enrollment", "en3", {{"studentId", "s3"}, {"classId", "cm2"}}),
           upsertOf("a4", "student", "s3", {{"fullName", "ZINSOU Ange-Marie"}}, 1),
           upsertOf("a5", "student", "s1", {{"fullName", "DOSSOU K."}}, 0)}),
      2);
  ASSERT_EQ(accepted.status, 200) << accepted.body.dump();
  EXPECT_EQ(ids(accepted.body["acknowledged"]), (std::set<std::string>{"cm2", "s3", "en3"}))
      << accepted.body.dump();
  ASSERT_EQ(accepted.body["conflicts"].size(), 1u);
  EXPECT_EQ(accepted.body["conflicts"][0]["server"]["entityId"], "s1");

  // Grades follow the pupil and the evaluation.
  const std::string notes = otherSession();
  ASSERT_EQ(activate(notes, school, "post-notes", "").status, 200);
  // A grade is refused if either its pupil or its evaluation lies outside the post's sections. g1
  // names the secondary pupil s2, g2 names the primary pupil s1 on the secondary evaluation ev-6e,
  // and g3 creates an evaluation on the secondary course.
  Reply grades = push(
      notes, school,
      Json::array(
          {upsertOf("g1", "grade_entry", "g-s2", {{"studentId", "s2"}, {"evaluationId", "ev-6e"}}),
           upsertOf("g2", "grade_entry", "g-s1", {{"studentId", "s1"}, {"evaluationId", "ev-6e"}}),
           upsertOf("g3", "evaluation", "ev-cm2", {{"courseId", "math-6e"}})}),
      2);
  EXPECT_EQ(codes(grades.body),
            (std::set<std::string>{"g1:permission_denied", "g2:permission_denied",
                                   "g3:permission_denied"}))
      << grades.body.dump();
}

// A command is held to the same rule: each record it wrote, as it was and as it is.
TEST_P(PostIsolationTest, ACommandOfAPostLimitedToSectionsWritesWithinThemOnly) {
  // The command needs enrollments.write. It reads the stored enrollment if there is one, sets
  // studentId to s1 and classId from the payload, and writes the record back through command.put.
  service_->commands().add("enrollment.place",
                           {{"enrollments.write"}, [](CommandContext& command) -> Json {
                              const std::string id = command.payload().value("enrollmentId", "");
                              const auto stored = command.record("student_enrollment", id);
                              Json data = stored ? (*stored)["data"] : Json::object();
                              data["studentId"] = "s1";
                              data["classId"] = command.payload().value("classId", "");
                              command.put("student_enrollment", id, data);
                              return Json::object();
                            }});
  const std::string token = registerAccount("direction@ecole.bj");
  const std::string school = foundTwoSections(token);
  ASSERT_EQ(activate(token, school, "post-primaire", "").status, 200);
  const auto place = [](const char* mutationId, const char* enrollmentId, const char* classId) {
    return Json{{"mutationId", mutationId},
                {"commandType", "enrollment.place"},
                {"aggregateId", enrollmentId},
                {"payload", {{"enrollmentId", enrollmentId}, {"classId", classId}}}};
  };
  // k1 moves en1 from cm1 into 6e, so the record as it would be lies outside the section. k2 moves
  // en2 from 6e into cm1, so the record as it was lies outside. k3 creates en5 in cm1, which lies
  // inside both before and after.
  Reply answer = push(
      token, school,
      Json::array({place("k1", "en1", "6e"), place("k2", "en2", "cm1"), place("k3", "en5", "cm1")}),
      2);
  ASSERT_EQ(answer.status, 200) << answer.body.dump();
  EXPECT_EQ(codes(answer.body),
            (std::set<std::string>{"k1:permission_denied", "k2:permission_denied"}));
  ASSERT_EQ(answer.body["acknowledged"].size(), 1u) << answer.body.dump();
  EXPECT_EQ(answer.body["acknowledged"][0]["aggregateId"], "en5");
  // The refused commands left nothing behind.
  const std::string direction = otherSession();
  // The Direction post carries no section list, since postsOfSchool drops sections for that role.
  // Its bootstrap therefore shows every enrollment.
  ASSERT_EQ(activate(direction, school, "post-direction", "").status, 200);
  const Reply all = call("GET", "/sync/bootstrap?schoolId=" + school, "", direction);
  ASSERT_EQ(all.status, 200) << all.body.dump();
  std::set<std::string> placed;
  for (const auto& r : all.body["records"]) {
    if (r["entityType"] == "student_enrollment") {
      placed.insert(r["entityId"].get<std::string>() + "@" +
                    r["data"]["classId"].get<std::string>());
    }
  }
  // en1 and en2 keep their classes from the founding push; only en5 was written.
  EXPECT_EQ(placed, (std::set<std::string>{"en1@cm1", "en2@6e", "en5@cm1"}));
}

TEST_P(PostIsolationTest, RevocationsNameOnlyWhatThePostCouldHold) {
  const std::string token = registerAccount("direction@ecole.bj");
  const std::string school = foundTwoSections(token);
  ASSERT_EQ(activate(token, school, "post-primaire", "").status, 200);

  // A first pull receives its sections and revokes nothing: it held nothing.
  Reply first = pullFrom(token, school, 0);
  ASSERT_EQ(first.status, 200) << first.body.dump();
  // The primary post receives its profile, class, pupil and enrollment, and all three posts, but
  // nothing of the secondary section.
  EXPECT_EQ(ids(first.body["changes"]),
            (std::set<std::string>{"primaire", "cm1", "s1", "en1", "post-direction",
                                   "post-primaire", "post-notes"}));
  EXPECT_TRUE(first.body["revocations"].empty()) << first.body["revocations"].dump();
  // The cursor marks what this post holds, so the next pull can tell what it has lost.
  const int64_t seen = first.body["cursor"];

  // The Direction moves CM1 to the secondary section and creates a secondary pupil: the
  // primary post loses CM1 with its pupil and his enrollment, and hears nothing of the rest.
  const std::string direction = otherSession();
  ASSERT_EQ(activate(direction, school, "post-direction", "").status, 200);
  Reply moved = push(
      direction, school,
      Json::array(
          {upsertOf("d1", "class", "cm1", {{"name", "CM1"}, {"gradingProfileId", "secondaire"}}, 1),
           upsertOf("d2", "student", "s4", {{"fullName", "KPOSSOU Éli"}}),
           upsertOf("d3", "student_enrollment", "en4", {{"studentId", "s4"}, {"classId", "6e"}})}),
      2);
  ASSERT_EQ(moved.body["acknowledged"].size(), 3u) << moved.body.dump();
  const std::set<std::string> expected{"cm1", "s1", "en1"};
  // After the move, cm1, s1 and en1 come back only as revocations, not as changes. s4 and en4 are
  // never named, because this post never held them.
  Reply next = pullFrom(token, school, seen);
  EXPECT_TRUE(next.body["changes"].empty()) << next.body.dump();
  EXPECT_EQ(ids(next.body["revocations"]), expected);

  // The same from a service that has kept nothing in memory.
  restartService();
  EXPECT_EQ(ids(pullFrom(token, school, seen).body["revocations"]), expected);
  // A pull from 0 held nothing before, so it has nothing to revoke.
  EXPECT_TRUE(pullFrom(token, school, 0).body["revocations"].empty());
}

}  // namespace post_isolation_test
}  // namespace vantrel::service
