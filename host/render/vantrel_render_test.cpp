// The vantrel-render program run as a user runs it: a child process with its arguments, its
// standard output, standard error and exit status read back, and the file it wrote.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vantrel {
namespace vantrel_render_test {

namespace fs = std::filesystem;

// What one child run gave back, read after it ended: `out` and `err` are the whole contents of its
// redirected standard output and error.
struct Outcome {
  int status = -1;  // the exit status; -1 when the program did not exit by itself
  std::string out;
  std::string err;
};

// Reads the file as raw bytes; a missing file yields an empty string.
std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates or truncates the file; used for datasets and for a stale output that a run must replace.
void write(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

class VantrelRender : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX in place, so each test gets a fresh folder, which TearDown removes
  // with all it holds.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vantrel-render-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs the program with `arguments`, its output streams sent to files of the folder.
  Outcome run(const std::vector<std::string>& arguments) {
    const fs::path out = folder_ / "stdout.txt";
    const fs::path err = folder_ / "stderr.txt";
    // The child opens the output files with O_TRUNC, so each run's streams start empty; argv holds
    // the program path, the arguments, then the null that execv needs.
    const pid_t pid = fork();
    if (pid == 0) {
      const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(outFd, STDOUT_FILENO);
      dup2(errFd, STDERR_FILENO);
      std::vector<char*> argv{const_cast<char*>(VANTREL_RENDER)};
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(VANTREL_RENDER, argv.data());
      // Reached only when execv fails; _exit skips the test framework's exit handlers in the
      // child, and 127 shows up as a wrong status.
      _exit(127);
    }
    int wait = 0;
    waitpid(pid, &wait, 0);
    Outcome outcome;
    // A child ended by a signal gives -1, which matches no expected status.
    outcome.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    outcome.out = contentOf(out);
    outcome.err = contentOf(err);
    return outcome;
  }

  fs::path path(const std::string& name) const { return folder_ / name; }
  std::string dataset(const std::string& name, const std::string& json) {
    write(path(name), json);
    return path(name).string();
  }

  fs::path folder_;
};

// Edge cases for the writers: quotes inside a name, a cell starting with = and holding a line
// break, a null date, a negative amount, and numbers above a thousand.
constexpr const char* kSmallDataset = R"({
  "title": "Encaissements", "schoolName": "CEG Akpakpa", "yearName": "2026 – 2027",
  "filters": ["Classe : 6e A"],
  "columns": [{"label": "Élève"}, {"label": "Date", "type": "date"},
              {"label": "Montant", "type": "money"}, {"label": "Reçus", "type": "number"}],
  "rows": [["DOSSOU \"Awa\"", "2027-03-12", 150000, 1234],
           ["=Kora\nJean", null, -2500, 2]]})";

TEST_F(VantrelRender, RefusesBadInputWithAFrenchSentence) {
  const std::string good = dataset("jeu.json", kSmallDataset);
  const std::string csv = path("sortie.csv").string();
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  } cases[] = {
      {{},
       2,
       "vantrel-render attend deux arguments, le jeu de données JSON et le fichier à écrire "
       "(vantrel-render --help).\n"},
      {{good, csv, "en-trop"},
       2,
       "vantrel-render attend deux arguments, le jeu de données JSON et le fichier à écrire "
       "(vantrel-render --help).\n"},
      {{good, path("sortie.txt").string()},
       2,
       "L’extension «\u00a0.txt\u00a0» n’est pas prise en charge\u00a0: choisissez .xlsx, .pdf "
       "ou .csv.\n"},
      {{good, path("sortie").string()},
       2,
       "Le fichier à écrire «\u00a0" + path("sortie").string() +
           "\u00a0» n’a pas d’extension\u00a0: choisissez .xlsx, .pdf ou .csv.\n"},
      {{path("absent.json").string(), csv},
       1,
       "Le jeu de données «\u00a0" + path("absent.json").string() + "\u00a0» est introuvable.\n"},
      {{folder_.string(), csv},
       1,
       "Le jeu de données «\u00a0" + folder_.string() +
           "\u00a0» est un dossier, pas un fichier.\n"},
      {{dataset("texte.json", "title: Encaissements"), csv},
       1,
       "Le jeu de données «\u00a0" + path("texte.json").string() +
           "\u00a0» n’est pas un document JSON valide.\n"},
      {{dataset("profond.json", std::string(200, '[') + std::string(200, ']')), csv},
       1,
       "Le jeu de données «\u00a0" + path("profond.json").string() +
           "\u00a0» n’est pas un document JSON valide.\n"},
      {{dataset("sans-lignes.json", R"({"title": "T", "columns": [{"label": "A"}]})"), csv},
       1,
       "Le jeu de données d’export est mal formé\u00a0: le champ «\u00a0rows\u00a0» doit être "
       "une liste de lignes.\n"},
      {{dataset("vide.json", R"({"title": "T", "columns": [], "rows": []})"), csv},
       1,
       "L’export ne contient aucune colonne.\n"},
      {{dataset("court.json",
                R"({"title": "T", "columns": [{"label": "A"}, {"label": "B"}], "rows": [["x"]]})"),
        path("court.xlsx").string()},
       1,
       "L’export est incohérent\u00a0: 2 colonne(s) attendue(s), 1 valeur(s) reçue(s).\n"},
      {{good, (folder_ / "absent" / "sortie.csv").string()},
       1,
       "Impossible d’écrire le fichier «\u00a0" + (folder_ / "absent" / "sortie.csv").string() +
           "\u00a0».\n"},
  };
  // Every case reuses the same folder and the same `csv` path, so the checks after the loop cover
  // all cases at once.
  for (const auto& test : cases) {
    const Outcome outcome = run(test.arguments);
    EXPECT_EQ(outcome.status, test.status) << test.err;
    EXPECT_EQ(outcome.err, test.err);
    EXPECT_EQ(outcome.out, "");
  }
  // No file is left behind by a refused run.
  EXPECT_FALSE(fs::exists(csv));
  // court.xlsx has a supported extension but fails validation, which render() runs before any
  // writer.
  EXPECT_FALSE(fs::exists(path("court.xlsx")));
}

TEST_F(VantrelRender, HelpPrintsTheUsageInFrench) {
  const Outcome outcome = run({"--help"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // rfind(…, 0) == 0 checks only that the output begins with the usage line.
  EXPECT_EQ(
      outcome.out.rfind(
          "Utilisation\u00a0: vantrel-render JEU.json SORTIE.xlsx|SORTIE.pdf|SORTIE.csv\n", 0),
      0u)
      << outcome.out;
}

TEST_F(VantrelRender, WritesTheCsvOfADatasetFile) {
  // The upper-case .CSV checks that the extension is matched in any case; the longer stale content
  // checks that the file is truncated rather than partly overwritten.
  const std::string csv = path("Encaissements.CSV").string();
  write(csv, "un ancien fichier plus long que le nouveau, qui doit disparaître en entier");
  const Outcome outcome = run({dataset("jeu.json", kSmallDataset), csv});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  // Expected: a UTF-8 byte-order mark, semicolons, every field quoted with inner quotes doubled, a
  // French date, amounts grouped with dots and ending in F, a dash for null, the line break as a
  // space, an apostrophe before the leading =, and no final newline.
  EXPECT_EQ(contentOf(csv),
            "\xEF\xBB\xBF\"Élève\";\"Date\";\"Montant\";\"Reçus\"\n"
            "\"DOSSOU \"\"Awa\"\"\";\"12 mars 2027\";\"150.000 F\";\"1.234\"\n"
            "\"'=Kora Jean\";\"—\";\"-2.500 F\";\"2\"");
}

// The extension chooses the writer, in any case.
TEST_F(VantrelRender, WritesTheWorkbookAndThePdfByTheExtension) {
  const std::string json = dataset("jeu.json", kSmallDataset);
  const struct {
    std::string name;
    std::string start;
  } cases[] = {{"liste.xlsx", "PK\x03\x04"}, {"liste.PDF", "%PDF-"}};
  for (const auto& test : cases) {
    const Outcome outcome = run({json, path(test.name).string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(contentOf(path(test.name)).rfind(test.start, 0), 0u) << test.name;
  }
}

}  // namespace vantrel_render_test
}  // namespace vantrel
