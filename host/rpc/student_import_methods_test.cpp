// The pupils' import as the interface speaks to it: files sent to the real binder over a real
// application on a fresh data folder, the real reader, the real store and the real service on
// loopback. The workbooks are written with libxlsxwriter, as a spreadsheet program would.

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "rpc/rpc_test_fixture.h"
#include "support/crypto.h"
#include "sync/workspace_store.h"

namespace vantrel {
namespace student_import_methods_test {

namespace fs = std::filesystem;

using Cell = std::variant<std::monostate, std::string, double, lxw_datetime>;
using Sheet = std::pair<std::string, std::vector<std::vector<Cell>>>;

// A workbook of the given sheets; a date cell is formatted dd/mm/yyyy.
void writeWorkbook(const fs::path& path, const std::vector<Sheet>& sheets) {
  // Builds the workbook in memory, then writes it out on close. A std::monostate cell matches none
  // of the branches below, so its cell stays blank.
  lxw_workbook* workbook = workbook_new(path.c_str());
  lxw_format* date = workbook_add_format(workbook);
  format_set_num_format(date, "dd/mm/yyyy");
  for (const auto& [name, rows] : sheets) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t c = 0; c < rows[r].size(); ++c) {
        const Cell& cell = rows[r][c];
        const auto row = static_cast<lxw_row_t>(r);
        const auto col = static_cast<lxw_col_t>(c);
        if (const auto* text = std::get_if<std::string>(&cell)) {
          worksheet_write_string(sheet, row, col, text->c_str(), nullptr);
        } else if (const auto* number = std::get_if<double>(&cell)) {
          worksheet_write_number(sheet, row, col, *number, nullptr);
        } else if (const auto* day = std::get_if<lxw_datetime>(&cell)) {
          // worksheet_write_datetime takes a non-const pointer, and the cell is const, so the date
          // is copied first.
          lxw_datetime copy = *day;
          worksheet_write_datetime(sheet, row, col, &copy, date);
        }
      }
    }
  }
  // An ASSERT in a void helper returns only from the helper. A failed close is reported, but the
  // calling test goes on.
  ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
}

std::string contentOf(const fs::path& path) {
  // The file is read in binary mode so the xlsx bytes reach base64 unaltered.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The twelve headers follow the order of kRowTexts. The second one is in capitals, and the preview
// still fills firstName from that column.
const std::vector<Cell> kHeaders = {"Nom",
                                    "PRÉNOMS",
                                    "Sexe (M/F)",
                                    "Date de naissance (JJ/MM/AAAA)",
                                    "Lieu de naissance",
                                    "Matricule",
                                    "Classe",
                                    "Type (Nouveau/Ancien)",
                                    "Nom du responsable",
                                    "Prénom du responsable",
                                    "Lien (Père/Mère/Tuteur)",
                                    "Téléphone"};

class StudentImportTest : public RpcApplicationTest {
 protected:
  // A founded school with its first year, the Direction's post chosen; classes CM1 and CM2
  // charged a tuition, a registration and a re-registration fee; one pupil in CM1 whose
  // matricule is MAT-OLD-1.
  void foundChargedSchool() {
    direction_ = foundSchool("import@ecole.bj");
    // Both classes use the grading profile of the first cycle choice.
    const std::string primary =
        call("classes.formOptions", Json::object())["cycleChoices"][0]["gradingProfileId"];
    std::vector<std::string> classIds;
    // classIds[0] is CM1, the class of the pupil created below.
    for (const char* name : {"CM1", "CM2"}) {
      const Json form = {
          {"name", name}, {"cycle", "Primaire"}, {"level", name}, {"gradingProfileId", primary}};
      classIds.push_back(call("classes.save", {{"form", form}})["classId"]);
    }
    // Each of the three plans covers both classes with one installment equal to its amount. The
    // dump later shows which plans an imported pupil was given.
    for (const auto& [name, kind, amount] : std::vector<std::tuple<std::string, std::string, int>>{
             {"Scolarité", "tuition", 100000},
             {"Inscription", "registration", 10000},
             {"Réinscription", "re_registration", 5000}}) {
      call("feePlans.save",
           {{"draft",
             {{"name", name},
              {"kind", kind},
              {"status", "active"},
              {"classIds", classIds},
              {"items",
               {{{"label", name},
                 {"amount", amount},
                 {"installments", {{{"label", "T1"}, {"amount", amount}, {"dueOn", ""}}}}}}}}}});
    }
    // This pupil holds MAT-OLD-1, so an imported row reusing it is flagged. Its creation also
    // raises the first of the two students data-changed events counted later.
    call("students.create", {{"form",
                              {{"firstName", "Rachidi"},
                               {"lastName", "ALAO"},
                               {"matricule", "MAT-OLD-1"},
                               {"enrollment", {{"classId", classIds[0]}}}}}});
  }

  // A post of the accounting role (no students.write), chosen.
  void chooseAccounting() {
    // The calls run in this order: the post is saved, a sync is run, the session is locked, and
    // then the new post is selected with its PIN. Later calls then run as accounting, which the
    // test expects to be refused.
    const std::string post = call("posts.save", {{"label", "Caisse"},
                                                 {"holderName", "Koffi ADJOVI"},
                                                 {"roleId", "role-accounting"},
                                                 {"pin", "2468"}})["postId"];
    call("sync.synchronize", Json::object());
    call("posts.lock", Json::object());
    call("posts.select", {{"roleKey", "accounting"}, {"postId", post}, {"pin", "2468"}});
  }

  // The bytes are always sent as eleves.xlsx. Pass 422 or 400 as status to expect a refusal.
  Json read(const std::string& bytes, int status = 200) {
    return call("studentImport.read",
                {{"fileName", "eleves.xlsx"}, {"content", base64Encode(bytes)}}, status);
  }

  // Every pupil of the school, by last name: "LAST First · matricule · class · type ·
  // plan amount, …" (a generated matricule as MAT-<year>-*).
  std::string registerDump() {
    // The dump reads the store directly, so it shows exactly what was written, whatever the RPC
    // answers say.
    WorkspaceStore& store = application_->workspace();
    std::map<std::string, std::string> classNames;
    std::map<std::string, std::string> planNames;
    for (const RecordPtr& record : store.records("class")) {
      classNames[std::string(record->entityId())] = record->parsedData().value("name", "");
    }
    for (const RecordPtr& record : store.records("fee_plan")) {
      planNames[std::string(record->entityId())] = record->parsedData().value("name", "");
    }
    std::vector<std::string> lines;
    for (const RecordPtr& student : store.records("student")) {
      const Json data = student->parsedData();
      const std::string id(student->entityId());
      std::string matricule = data.value("matricule", "");
      // A matricule starting "MAT-20" and 15 characters long is replaced, so the expected text
      // does not depend on the year or on the generated part.
      if (matricule.rfind("MAT-20", 0) == 0 && matricule.size() == 15) matricule = "MAT-<year>-*";
      std::string line =
          data.value("lastName", "") + " " + data.value("firstName", "") + " · " + matricule;
      // Each of the pupil's enrollments adds its class name, type and status. A pupil without an
      // enrollment gets no such segment.
      for (const RecordPtr& enrollment : store.records("student_enrollment")) {
        const Json e = enrollment->parsedData();
        if (e.value("studentId", "") != id) continue;
        line += " · " + classNames[e.value("classId", "")] + " " + e.value("enrollmentType", "") +
                " " + e.value("status", "");
      }
      std::vector<std::string> fees;
      for (const RecordPtr& assignment : store.records("student_fee_assignment")) {
        const Json a = assignment->parsedData();
        if (a.value("studentId", "") != id) continue;
        // The amount is dumped as JSON, so 10000 prints as 10000. The fees are sorted, and so are
        // the lines, so the store's record order never changes the dump.
        fees.push_back(planNames[a.value("feePlanId", "")] + " " + a["assignedAmount"].dump());
      }
      std::sort(fees.begin(), fees.end());
      for (const std::string& fee : fees) line += " · " + fee;
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string dump;
    for (const std::string& line : lines) dump += line + "\n";
    return dump;
  }

  // Counts the import's progress events. If `last` is given, it receives the data of the last such
  // event.
  size_t importProgressEvents(Json* last = nullptr) {
    size_t count = 0;
    for (const Json& event : events()) {
      if (event["event"] != "vantrel:student-import-progress") continue;
      ++count;
      if (last) *last = event["data"];
    }
    return count;
  }

  std::string direction_;
};

// The rows' issues of a preview, one line per row: "<line> <lastName>: issue | issue".
std::string issuesOf(const Json& preview) {
  // Produces one line per row, and a row without issues ends at its colon, as in "2 DOSSOU:".
  std::string text;
  for (const Json& row : preview["rows"]) {
    text += std::to_string(row["line"].get<int>()) + " " + row["lastName"].get<std::string>() + ":";
    for (const Json& issue : row["issues"]) text += " " + issue.get<std::string>() + " |";
    text += "\n";
  }
  return text;
}

TEST_F(StudentImportTest, AWorkbookIsPreviewedThenItsReadyRowsBecomePupils) {
  foundChargedSchool();
  const fs::path path = folder_ / "eleves.xlsx";
  writeWorkbook(path,
                {{"Consignes", {{"Remplissez la feuille Élèves."}}},
                 {"Élèves",
                  {kHeaders,
                   {"DOSSOU", "Jean", "M", lxw_datetime{2014, 5, 3, 0, 0, 0}, "Cotonou", "", "cm2",
                    "Nouveau", "DOSSOU", "Paul", "Père", 97123456.0},
                   {"AHO", "Mireille", "F", "5/9/2013", "Porto-Novo", "MAT-OLD-1", "CM1", "Ancien"},
                   {"KPADE", "Luc", "M", 41000.0, "", "IMP-004", "CM1", "Ancien", "KPADE", "Rose",
                    "Mère", "96000000"},
                   {"ZINSOU", "Eric", "M", "", "", "", "CM3"},
                   // A guardian's phone without his name passes the file's checks but not the
                   // pupil's creation.
                   {"HOUNSOU", "Awa", "F", "", "", "", "CM2", "", "", "", "", "95000000"}}}});

  const Json preview = read(contentOf(path));
  // "cm2" in lowercase raises no issue. AHO reuses an existing matricule, ZINSOU names a class
  // that is not there, and HOUNSOU passes the file's checks.
  EXPECT_EQ(issuesOf(preview),
            "2 DOSSOU:\n"
            "3 AHO: Matricule MAT-OLD-1 déjà utilisé. |\n"
            "4 KPADE:\n"
            "5 ZINSOU: Classe «\u00a0CM3\u00a0» introuvable dans l’année en cours. |\n"
            "6 HOUNSOU:\n");
  // Five rows are detected: DOSSOU, KPADE and HOUNSOU are ready, while AHO and ZINSOU are to
  // correct.
  EXPECT_EQ(preview["detected"], 5);
  EXPECT_EQ(preview["ready"], 3);
  EXPECT_EQ(preview["toCorrect"], 2);
  // Cells as the sheet shows them: a date cell, a serial number, a phone typed as a number.
  const Json& dossou = preview["rows"][0];
  // These are the cells after conversion: "M" becomes male, "Nouveau" becomes registration, the
  // date cell becomes ISO text, and the phone typed as 97123456.0 becomes "97123456".
  EXPECT_EQ(dossou, Json::parse(R"({"line": 2, "lastName": "DOSSOU", "firstName": "Jean",
      "gender": "male", "birthDate": "2014-05-03", "birthPlace": "Cotonou", "matricule": "",
      "className": "cm2", "enrollmentType": "registration", "guardianLastName": "DOSSOU",
      "guardianFirstName": "Paul", "guardianRelationship": "Père", "guardianPhone": "97123456",
      "issues": []})"));
  // The text "5/9/2013" is read as day/month, giving September 5. The serial number 41000.0 gives
  // 2012-04-01.
  EXPECT_EQ(preview["rows"][1]["birthDate"], "2013-09-05");
  EXPECT_EQ(preview["rows"][2]["birthDate"], "2012-04-01");
  const std::string before = registerDump();

  // All five rows are sent, including the two with issues. Only DOSSOU and KPADE are created; AHO
  // and ZINSOU are neither created nor listed among the failures.
  const Json outcome = call("studentImport.run", {{"rows", preview["rows"]}});
  EXPECT_EQ(outcome["created"], 2);
  EXPECT_EQ(outcome["notice"], "2 élèves importés.");
  EXPECT_EQ(outcome["failures"],
            Json::array({"Ligne 6 · HOUNSOU Awa\u00a0: Le nom du responsable est obligatoire."}));
  EXPECT_EQ(outcome["done"], false);
  // Left on screen: the rows to correct and the refused one, checked again.
  EXPECT_EQ(issuesOf(outcome["preview"]),
            "3 AHO: Matricule MAT-OLD-1 déjà utilisé. |\n"
            "5 ZINSOU: Classe «\u00a0CM3\u00a0» introuvable dans l’année en cours. |\n"
            "6 HOUNSOU:\n");
  // DOSSOU ("Nouveau") gets the registration plan and KPADE ("Ancien") the re-registration plan;
  // both get tuition. Each plan charges its full amount.
  EXPECT_EQ(registerDump(),
            "ALAO Rachidi · MAT-OLD-1 · CM1 registration active · Inscription 10000 · "
            "Scolarité 100000\n"
            "DOSSOU Jean · MAT-<year>-* · CM2 registration active · Inscription 10000 · "
            "Scolarité 100000\n"
            "KPADE Luc · IMP-004 · CM1 re_registration active · Réinscription 5000 · "
            "Scolarité 100000\n")
      << "before:\n"
      << before;
  // The search is lowercase but still finds DOSSOU, and the stored phone and birth date read back
  // as the preview gave them.
  const Json pupil = call("lists.page", {{"port", "students.list"}, {"search", "dossou"}});
  EXPECT_EQ(pupil["rows"][0]["guardian_phone"], "97123456");
  EXPECT_EQ(pupil["rows"][0]["birth_date"], "2014-05-03");

  Json last;
  EXPECT_GE(importProgressEvents(&last), 1u);
  // The total is 3, the number of ready rows, not the 5 rows sent.
  EXPECT_EQ(last, Json::parse(R"({"done": 3, "total": 3})"));
  const Json all = events();
  // The whole import raises one students data-changed event, not one per pupil. The other event
  // comes from the students.create in the setup.
  EXPECT_EQ(std::count(all.begin(), all.end(),
                       Json{{"event", "vantrel:data-changed"}, {"data", {{"scope", "students"}}}}),
            2)  // the first pupil's creation, then the import once
      << all.dump();

  // Imported again, the same rows are all refused now: nothing is created twice.
  const Json again = call("studentImport.validate", {{"rows", preview["rows"]}});
  // Row index 2 is KPADE, whose matricule IMP-004 now belongs to an imported pupil.
  EXPECT_EQ(again["rows"][2]["issues"], Json::array({"Matricule IMP-004 déjà utilisé."}));
}

TEST_F(StudentImportTest, RefusesWhatCannotBeImportedAndWritesNothing) {
  foundChargedSchool();
  const std::string before = registerDump();

  struct Case {
    std::string what;
    std::string bytes;
    std::string message;
  };
  const fs::path empty = folder_ / "vide.xlsx";
  // The empty workbook has a header row that does not match the template's and one blank line.
  writeWorkbook(empty, {{"Feuil1", {{"Élève", "Classe"}, {"", ""}}}});
  // The first case is a PNG signature followed by 64 zero bytes: content the reader cannot open as
  // a workbook.
  const std::vector<Case> cases = {
      {"a picture renamed", "\x89PNG\r\n\x1a\n" + std::string(64, '\0'),
       "Ce fichier n’est pas un classeur lisible\u00a0: choisissez un fichier .xlsx, .xls ou "
       ".csv."},
      {"a workbook without pupils", contentOf(empty),
       "Aucune ligne élève exploitable\u00a0: vérifiez que la première ligne contient les en-têtes "
       "du "
       "canevas (Nom, Prénom(s), Classe…)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Content the reader refuses answers 422, while content that is not base64 answers 400 at the
    // params stage.
    const Json error = read(c.bytes, 422);
    EXPECT_EQ(error["message"], c.message);
  }
  EXPECT_EQ(
      call("studentImport.read", {{"fileName", "a.xlsx"}, {"content", "%%%"}}, 400)["message"],
      "Paramètre « content » invalide.");
  EXPECT_EQ(registerDump(), before);
  // No refused read writes a pupil or raises a progress event.
  EXPECT_EQ(importProgressEvents(), 0u);

  // A post without students.write may open nothing of the import.
  chooseAccounting();
  const Json options = call("studentImport.options", Json::object());
  EXPECT_EQ(options["canImport"], false);
  EXPECT_EQ(options["classes"], Json::array());
  const Json row = {
      {"line", 2}, {"lastName", "DOSSOU"}, {"firstName", "Jean"}, {"className", "CM2"}};
  // Every method is refused with the same message, even the template and a well-formed CSV, so the
  // permission check does not depend on what is sent.
  for (const auto& [method, params] : std::vector<std::pair<std::string, Json>>{
           {"studentImport.template", Json::object()},
           {"studentImport.read",
            {{"fileName", "e.csv"}, {"content", base64Encode("Nom;Prénom\n")}}},
           {"studentImport.validate", {{"rows", {row}}}},
           {"studentImport.run", {{"rows", {row}}}}}) {
    EXPECT_EQ(call(method, params, 422)["message"],
              "Cette action nécessite l’autorisation de la Direction.")
        << method;
  }
  EXPECT_EQ(registerDump(), before);
}

// The wire shapes the import screen reads, from the template it downloads to a run.
TEST_F(StudentImportTest, SpeaksTheScreensShapes) {
  foundChargedSchool();
  // maxFileBytes is 20 × 1024 × 1024 = 20971520, the "20 Mo" of the message.
  EXPECT_EQ(call("studentImport.options", Json::object()),
            Json::parse(R"({"canImport": true, "classes": ["CM1", "CM2"],
                "maxFileBytes": 20971520, "fileTooLargeMessage":
                "Le fichier dépasse 20 Mo\u00a0: enregistrez-le sans images ni mise en forme superflue."})"));

  // The template, downloaded as a list export is, read back as it is: its two example rows
  // name classes this school does not have.
  const Json file = call("studentImport.template", Json::object())["file"];
  EXPECT_EQ(file["name"], "Canevas_import_eleves.xlsx");
  EXPECT_EQ(file["contentType"],
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(file["url"], "/local/files/" + file["id"].get<std::string>());
  // The registry resolves the id to a path on disk, and the template is read back from that path
  // like any uploaded file.
  const std::optional<RegisteredFile> registered = files_.find(file["id"]);
  ASSERT_TRUE(registered);
  const Json example = read(contentOf(registered->path));
  // Both example rows are detected and both are to correct, since they name classes this school
  // lacks.
  EXPECT_EQ(example["detected"], 2);
  EXPECT_EQ(example["toCorrect"], 2);

  // A CSV file; a row sent back with absent or null fields reads them as "".
  const Json preview =
      read("Nom;Prénom(s);Classe;Type\nBELLO;Aïcha;CM2;Ancien\nBELLO;Aïcha;CM2;\n");
  EXPECT_EQ(issuesOf(preview), "2 BELLO:\n3 BELLO: Ligne en double dans le fichier. |\n");
  // A null firstName and the absent fields all come back as "". Only the missing first name and
  // class are reported.
  EXPECT_EQ(call("studentImport.validate",
                 {{"rows", {{{"line", 7}, {"lastName", "BELLO"}, {"firstName", nullptr}}}}}),
            Json::parse(R"({"rows": [{"line": 7, "lastName": "BELLO", "firstName": "",
                "gender": "", "birthDate": "", "birthPlace": "", "matricule": "",
                "className": "", "enrollmentType": "", "guardianLastName": "",
                "guardianFirstName": "", "guardianRelationship": "", "guardianPhone": "",
                "issues": ["Prénom manquant.", "Classe manquante."]}],
                "detected": 1, "ready": 0, "toCorrect": 1})"));
  // `line` is the one required field of a row; without it the call is refused with 400.
  EXPECT_EQ(call("studentImport.validate", {{"rows", {{{"lastName", "BELLO"}}}}}, 400)["message"],
            "Paramètre « line » manquant.");

  // A single ready row is created: the notice turns singular, nothing is left in the preview, and
  // done is true.
  const Json outcome = call("studentImport.run", {{"rows", {preview["rows"][0]}}});
  EXPECT_EQ(outcome, Json::parse(R"({"created": 1, "notice": "1 élève importé.",
      "failures": [], "preview": {"rows": [], "detected": 0, "ready": 0, "toCorrect": 0},
      "done": true})"));
  // Running with no rows gives an empty notice.
  EXPECT_EQ(call("studentImport.run", {{"rows", Json::array()}})["notice"], "");
}

}  // namespace student_import_methods_test
}  // namespace vantrel
