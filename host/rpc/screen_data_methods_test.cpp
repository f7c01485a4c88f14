// The screen-data methods as the interface speaks to them: requests sent to the real binder over
// a real application on a fresh data folder, talking to the real service on loopback.

#include "rpc/screen_data_methods.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "rpc/rpc_test_fixture.h"

namespace vantrel {
namespace screen_data_methods_test {

namespace fs = std::filesystem;

// Refused calls pass the expected status as a third argument to `call`: 400 for bad parameters and
// 422 for refused work, whose body carries a `code` or a `message`.
class ScreenDataMethodsTest : public RpcApplicationTest {
 protected:
  // A school opened on this device with no post chosen yet.
  void openSchool() {
    // An account is registered, with a confirmation matching the password, before a school can be
    // created. The new school is then opened by the id that schools.create returned.
    call("session.register", {{"firstName", "Aïcha"},
                              {"lastName", "HOUNKPÈ"},
                              {"email", "listes@ecole.bj"},
                              {"password", "motdepasse-sûr"},
                              {"confirmation", "motdepasse-sûr"}});
    const Json created = call("schools.create",
                              {{"name", "EPP Akpakpa"}, {"city", "Cotonou"}, {"country", "Bénin"}});
    call("schools.open", {{"schoolId", created["schoolId"]}});
  }

  void chooseDirection() {
    const Json choices = call("posts.choices", Json::object());
    // The first post offered is taken under the role "direction" with an empty PIN. The later
    // tests rely on this post holding every ability.
    call("posts.select",
         {{"roleKey", "direction"}, {"postId", choices["posts"][0]["id"]}, {"pin", ""}});
  }
};

std::string contentOf(const fs::path& path) {
  // The file is read whole in binary mode, so the exported bytes are compared exactly as written.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(ScreenDataMethodsTest, AnswersWhatTheActivePostMayOpenAndDo) {
  openSchool();
  // Before a post is chosen, nothing is allowed and no list is read.
  const Json before = call("screens.settingsCards", Json::object());
  for (const Json& card : before["cards"]) {
    EXPECT_FALSE(card["allowed"].get<bool>()) << card.dump();
  }
  EXPECT_EQ(call("screens.abilities", Json::object())["abilities"]["changeYears"], false);
  // Before a post is chosen, reading a list is refused with access_denied rather than answered
  // with an empty page.
  EXPECT_EQ(call("lists.page", {{"port", "years.list"}}, 422)["code"], "access_denied");

  chooseDirection();
  const Json cards = call("screens.settingsCards", Json::object())["cards"];
  ASSERT_EQ(cards.size(), 6u);
  EXPECT_EQ(cards[1]["key"], "sync");
  EXPECT_EQ(cards[1]["route"], "/app/status");
  for (const Json& card : cards) EXPECT_TRUE(card["allowed"].get<bool>()) << card.dump();
  EXPECT_EQ(call("screens.abilities", Json::object())["abilities"],
            Json::parse(R"({"changeYears": true, "changeSchoolSettings": true,
                            "archivePosts": true, "manageHolidaySessions": true,
                            "exportLists": true, "readFinance": true,
                            "assignOptionalFees": true, "correctEnrollmentTypes": true,
                            "deleteStudents": true})"));
}

TEST_F(ScreenDataMethodsTest, ServesTheYearsListAPageAtATime) {
  openSchool();
  chooseDirection();
  // Three years are created, each from a fresh draft given by years.newForm.
  for (int count = 0; count < 3; ++count) {
    call("years.create", {{"form", call("years.newForm", Json::object())}});
  }

  // With three rows and a page size of 2, there are two pages, and the first page shows rows 1 to
  // 2 of 3.
  const Json first = call("lists.page", {{"port", "years.list"}, {"pageSize", 2}});
  EXPECT_EQ(first["rows"].size(), 2u);
  EXPECT_EQ(first["total"], 3);
  EXPECT_EQ(first["pageCount"], 2);
  EXPECT_EQ(first["rangeText"], "Affichage de 1 à 2 sur 3");
  EXPECT_EQ(first["rows"][0]["status_label"], "Brouillon");

  // The screen's page size when none is asked; a page past the end answers the last one.
  const Json whole = call("lists.page", {{"port", "years.list"}, {"page", 4}});
  EXPECT_EQ(whole["pageSize"], 20);
  EXPECT_EQ(whole["page"], 1);
  EXPECT_EQ(whole["rows"].size(), 3u);

  const std::string second = whole["rows"][1]["name"];
  // The search uses the first four characters of the second row's name.
  const Json found = call("lists.page", {{"port", "years.list"}, {"search", second.substr(0, 4)}});
  EXPECT_EQ(found["total"], 2);  // "2027 – 2028" and "2026 – 2027" both hold "2027"
  EXPECT_EQ(call("lists.page",
                 {{"port", "years.list"}, {"filters", {{"status", "active"}}}})["rangeText"],
            "Affichage de 0 à 0 sur 0");

  const Json dataset = call("lists.export", {{"port", "years.list"}})["dataset"];
  EXPECT_EQ(dataset["title"], "Années scolaires");
  // The school and year the screens work in, as the shell shows them.
  const Json context = call("school.context", Json::object());
  EXPECT_EQ(dataset["schoolName"], context["school"]["name"]);
  EXPECT_EQ(dataset["yearName"], context["year"].is_null() ? Json("") : context["year"]["name"]);
  EXPECT_EQ(dataset["rows"].size(), 3u);
  EXPECT_EQ(dataset["rows"][0]["status"], "Brouillon");

  // Refusals: a port no list reads, filters of the wrong shape. Every declared list is served.
  EXPECT_EQ(call("lists.page", {{"port", "years.all"}}, 400)["message"],
            "Paramètre « port » invalide.");
  // students.list is a declared port, so it answers an empty page rather than a refusal.
  EXPECT_EQ(call("lists.page", {{"port", "students.list"}})["total"], 0);
  EXPECT_EQ(
      call("lists.page", {{"port", "years.list"}, {"filters", {{"status", 1}}}}, 400)["message"],
      "Paramètre « filters » invalide.");
}

TEST_F(ScreenDataMethodsTest, WritesAListAsAFileOfferedForDownload) {
  openSchool();
  // With no post chosen, both flags come back false and writing the file is refused.
  const Json refused = call("lists.exportOptions", {{"port", "years.list"}});
  EXPECT_EQ(refused, Json::parse(R"({"allowed": false, "detailed": false})"));
  EXPECT_EQ(call("lists.exportFile", {{"port", "years.list"}, {"format", "csv"}}, 422)["code"],
            "access_denied");

  chooseDirection();
  call("years.create", {{"form", call("years.newForm", Json::object())}});
  for (const char* port : {"years.list", "posts.list", "classes.list"}) {
    EXPECT_EQ(call("lists.exportOptions", {{"port", port}})["allowed"], true) << port;
  }

  // Each format: the file is written, named after the list and the day, and registered.
  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases = {
      {"years.list", "csv", "annees-scolaires", "\xEF\xBB\xBF\"Année\""},
      {"years.list", "xlsx", "annees-scolaires", "PK"},
      {"years.list", "pdf", "annees-scolaires", "%PDF"},
      {"posts.list", "csv", "postes-de-l-etablissement", "\xEF\xBB\xBF\"Poste\""},
  };
  for (const auto& [port, format, base, start] : cases) {
    const Json file = call("lists.exportFile", {{"port", port}, {"format", format}})["file"];
    // The name must be the list's base, then a date in the form YYYY-MM-DD, then the format as the
    // extension.
    EXPECT_TRUE(std::regex_match(file["name"].get<std::string>(),
                                 std::regex(base + "-\\d{4}-\\d{2}-\\d{2}\\." + format)))
        << file.dump();
    EXPECT_EQ(file["url"], "/local/files/" + file["id"].get<std::string>());
    // The returned id must be found in the fixture's registry `files_`, with the same download
    // name and content type that the answer gave.
    const std::optional<RegisteredFile> registered = files_.find(file["id"]);
    ASSERT_TRUE(registered) << file.dump();
    EXPECT_EQ(registered->downloadName, file["name"]);
    EXPECT_EQ(registered->contentType, file["contentType"]);
    EXPECT_EQ(contentOf(registered->path).substr(0, start.size()), start) << port << " " << format;
  }
  // The posts CSV must contain "Direction", the role of the post chosen earlier.
  EXPECT_NE(contentOf(files_
                          .find(call("lists.exportFile",
                                     {{"port", "posts.list"}, {"format", "csv"}})["file"]["id"])
                          ->path)
                .find("Direction"),
            std::string::npos);

  EXPECT_EQ(call("lists.exportFile", {{"port", "years.list"}, {"format", "docx"}}, 400)["message"],
            "Paramètre « format » invalide.");
  // years.list has no "Données complètes" dataset, so asking for one is refused with 422.
  EXPECT_EQ(call("lists.exportFile",
                 {{"port", "years.list"}, {"format", "pdf"}, {"detailed", true}}, 422)["message"],
            "Cette liste n’a pas de données complètes.");
  EXPECT_EQ(call("lists.exportFile", {{"port", "students.list"}, {"format", "pdf"}})["file"]["name"]
                .get<std::string>()
                .substr(0, 7),
            "eleves-");
}

TEST_F(ScreenDataMethodsTest, WordsTheYearChangesAndDraftsTheSchoolForm) {
  openSchool();
  chooseDirection();
  const Json wording = call("years.statusChanges", Json::object());
  EXPECT_EQ(wording["changes"][1]["status"], "closed");
  EXPECT_EQ(wording["changes"][1]["message"],
            "Toutes les périodes doivent être verrouillées ou clôturées.");
  EXPECT_EQ(wording["periodStatuses"][0], Json::parse(R"({"value": "draft", "label": "À venir"})"));

  const Json school = call("settings.blankSchool", Json::object())["school"];
  EXPECT_EQ(school["name"], "Établissement Vantrel");
  // The blank school carries the id of the active school, as given in the workstation part of
  // app.state.
  EXPECT_EQ(school["id"], call("app.state", Json::object())["workstation"]["activeSchoolId"]);
  const Json section = call("settings.newSection", {{"sectionCount", 2}})["section"];
  EXPECT_EQ(section["name"], "Nouvelle section");
  // The two existing sections are followed by the new one, which takes position 3 and belongs to
  // the same school.
  EXPECT_EQ(section["position"], 3);
  EXPECT_EQ(section["school_id"], school["id"]);
}

}  // namespace screen_data_methods_test
}  // namespace vantrel
