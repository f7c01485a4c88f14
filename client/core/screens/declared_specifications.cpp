/*
 * Declares the generic screens of the administration area as data. For each entity (classes,
 * subjects and courses, teachers, students, years) a builder returns its list, record-tab and
 * dashboard specifications, made from small helpers for columns, filters and headers.
 * buildSpecifications joins them in that order into the vector that declaredSpecifications keeps
 * for the whole run, and findSpecification searches it by screen identifier. Each specification
 * names its data by a port key from data_ports.cpp and its buttons by identifiers from the action
 * catalog.
 */
#include "screens/declared_specifications.h"

#include <algorithm>

namespace vantrel {
namespace {

// Eyebrow shared by most headers; the subject and year detail dashboards use a longer eyebrow that
// adds their entity.
constexpr std::string_view kAdministration = "Administration scolaire";

// Left-aligned, and a text cell unless told otherwise: column("name", "Classe") is a left-aligned
// text column keyed "name".
TableColumn column(std::string_view key, std::string_view label, CellKind cell = CellKind::kText) {
  return {std::string(key), std::string(label), cell, CellAlign::kLeft};
}

// Amounts and counts, which read right-aligned.
TableColumn figure(std::string_view key, std::string_view label, CellKind cell) {
  // Unlike column, the cell kind must always be given; every figure here is a number or a money
  // amount.
  return {std::string(key), std::string(label), cell, CellAlign::kRight};
}

// A select filter whose first option, standing for all, is `allLabel`.
ScreenFilter filter(std::string_view key, std::string_view label, std::string_view allLabel,
                    std::vector<std::string> values = {}) {
  // The all option pairs allLabel with an empty string, and each listed value then fills both
  // fields of its own option. So filter("cycle", "Cycle", "Tous les cycles", {"Primaire"}) holds
  // ("Tous les cycles", "") then ("Primaire", "Primaire"). Without values the filter holds only
  // the all option, as the class and subject filters below do.
  ScreenFilter result{std::string(key), std::string(label), {{std::string(allLabel), ""}}};
  for (auto& value : values) result.options.push_back({value, value});
  return result;
}

ScreenHeader header(std::string_view eyebrow, std::string_view title,
                    std::string_view description) {
  return {std::string(eyebrow), std::string(title), std::string(description)};
}

// Class list CLA-001 and class record CLA-010. Each record tab gives, in order, its screen
// identifier, its key, a third field, its label, icon, description and the actions it offers. The
// third field is empty for the first tab and repeats the key for the others, and the first tab
// reuses the record's own identifier.
std::vector<ScreenSpecification> classScreens() {
  // The designated initialisers of each specification, layout, table and action set must follow
  // their types' member order. Leaving a member out is allowed (the class list sets no secondary
  // action); putting members in a different order does not compile.
  return {
      defineResourceList({
          .screenId = "CLA-001",
          .route = "/app/administration/classes",
          .variant = ScreenVariant::kStandardTable,
          .dataPort = "classes.list",
          // The page says "responsables de classe" instead of "capacités" when the school has
          // secondary classes, whose main teacher the table then shows.
          .header =
              header(kAdministration, "Classes", "Niveaux, effectifs et capacités des classes."),
          .layout =
              ResourceListLayout{
                  .searchPlaceholder = "Rechercher une classe…",
                  .filters = {filter("cycle", "Cycle", "Tous les cycles",
                                     {"Primaire", "Secondaire", "Premier cycle", "Second cycle"})},
                  .table = {.columns = {column("name", "Classe"), column("cycle", "Cycle"),
                                        column("teacher_name", "Professeur principal"),
                                        figure("student_count", "Élèves", CellKind::kNumber),
                                        figure("tuition_amount", "Scolarité", CellKind::kMoney),
                                        column("occupancy", "Occupation", CellKind::kProgress)}},
                  .actions = {.primary = "class.create",
                              .row = {.view = "class.open",
                                      .edit = "class.edit",
                                      .more = "class.archive"}},
              },
      }),
      defineRecordTabs({
          .screenId = "CLA-010",
          .route = "/app/administration/classes/:id",
          .shell = ScreenShell::kRecord,
          .variant = ScreenVariant::kClassRecord,
          .dataPort = "classes.workspace",
          .header = header(kAdministration, "Fiche classe",
                           "Effectif, enseignement et résultats de la classe."),
          .layout =
              RecordTabsLayout{
                  .entityLabel = "classe",
                  .navigationLabel = "Sections de la fiche classe",
                  .backLabel = "Retour aux classes",
                  .tabs = {{"CLA-010",
                            "overview",
                            "",
                            "Vue d’ensemble",
                            "eye",
                            "Présence, recouvrement, organisation et encadrement de la classe.",
                            {"class.edit"}},
                           {"CLA-011",
                            "students",
                            "students",
                            "Élèves",
                            "users",
                            "Élèves inscrits, avec leur responsable et leur statut.",
                            {"class.student.assign", "class.students.export"}},
                           {"CLA-012",
                            "courses",
                            "courses",
                            "Enseignement",
                            "book",
                            "Matières, enseignants, coefficients et volumes de la classe.",
                            {"class.course.create"}},
                           {"CLA-014",
                            "results",
                            "results",
                            "Résultats",
                            "chart",
                            "Taux de réussite et notes saisies de la classe.",
                            {"class.results.open-bulletins", "class.results.export"}}},
              },
      }),
  };
}

// Subjects, courses and teachers. The subject detail SUB-010 is a dashboard and sets no shell,
// while every record-tab screen sets ScreenShell::kRecord. In the teacher record the profile tab
// comes first, so it is the tab with the empty third field.
std::vector<ScreenSpecification> teachingScreens() {
  // subject.edit and subject.course.create appear both on the subject list and on the subject
  // dashboard. The courses list's secondary button is subject.catalog.open, one of the catalog
  // rows with a fixed target.
  return {
      defineResourceList({
          .screenId = "SUB-001",
          .route = "/app/administration/subjects",
          .variant = ScreenVariant::kStandardTable,
          .dataPort = "subjects.list",
          .header = header(kAdministration, "Matières & cours",
                           "Référentiel pédagogique de l’établissement."),
          .layout =
              ResourceListLayout{
                  .searchPlaceholder = "Rechercher une matière…",
                  .filters = {filter("cycle", "Cycle", "Tous les cycles",
                                     {"Primaire", "Secondaire", "Primaire & secondaire"})},
                  .table = {.columns = {column("name", "Matière"), column("short_name", "Abrégé"),
                                        column("cycle_scope", "Cycle"),
                                        figure("course_count", "Cours associés", CellKind::kNumber),
                                        figure("average_coefficient", "Coefficient moyen",
                                               CellKind::kNumber)}},
                  .actions = {.primary = "subject.create",
                              .secondary = "subject.course.create",
                              .row = {.view = "subject.open",
                                      .edit = "subject.edit",
                                      .more = "subject.archive"}},
              },
      }),
      defineDashboard({
          .screenId = "SUB-010",
          .route = "/app/administration/subjects/:id",
          .variant = ScreenVariant::kAssociatedCourses,
          .dataPort = "subjects.detail",
          .header = header("Administration scolaire · Matières", "Matière",
                           "Cours associés et paramètres par défaut de la matière."),
          .layout =
              DashboardLayout{
                  .entityLabel = "matière",
                  .backLabel = "Retour aux matières",
                  .actions = {.primary = "subject.edit", .secondary = "subject.course.create"},
              },
      }),
      defineResourceList({
          .screenId = "CRS-001",
          .route = "/app/administration/courses",
          .variant = ScreenVariant::kStandardTable,
          .dataPort = "courses.list",
          .header = header(kAdministration, "Cours & matières",
                           "Les affectations entre classes, matières et enseignants."),
          .layout =
              ResourceListLayout{
                  .searchPlaceholder = "Rechercher un cours…",
                  .filters = {filter("classId", "Classe", "Toutes les classes"),
                              filter("subjectId", "Matière", "Toutes les matières")},
                  .table = {.columns = {column("class_name", "Classe"),
                                        column("subject_name", "Matière"),
                                        column("teacher_name", "Enseignant", CellKind::kPerson),
                                        figure("coefficient", "Coefficient", CellKind::kNumber),
                                        column("progress", "Progression", CellKind::kProgress)}},
                  // Creating for several classes is the list's bulk creation.
                  .actions = {.primary = "course.create",
                              .secondary = "subject.catalog.open",
                              .bulk = {"course.bulk.create"},
                              .row = {.view = "course.open",
                                      .edit = "course.edit",
                                      .more = "course.archive"}},
              },
      }),
      defineRecordTabs({
          .screenId = "CRS-010",
          .route = "/app/administration/courses/:id",
          .shell = ScreenShell::kRecord,
          .variant = ScreenVariant::kCourseRecord,
          .dataPort = "courses.workspace",
          .header = header(kAdministration, "Fiche cours",
                           "Paramètres, enseignant et évaluations du cours."),
          .layout =
              RecordTabsLayout{
                  .entityLabel = "cours",
                  .navigationLabel = "Sections de la fiche cours",
                  .backLabel = "Retour aux cours",
                  .tabs = {{"CRS-010",
                            "overview",
                            "",
                            "Vue d’ensemble",
                            "eye",
                            "Paramètres du cours, enseignant responsable et élèves inscrits.",
                            {"course.edit"}},
                           {"CRS-012",
                            "assessments",
                            "assessments",
                            "Évaluations",
                            "file-text",
                            "Évaluations de la période consultée et saisie des notes.",
                            {"course.evaluation.create", "course.grades.open"}}},
              },
      }),
      defineResourceList({
          .screenId = "TEA-001",
          .route = "/app/administration/teachers",
          .variant = ScreenVariant::kStandardTable,
          .dataPort = "teachers.list",
          .header =
              header(kAdministration, "Enseignants", "L’équipe pédagogique et ses affectations."),
          .layout =
              ResourceListLayout{
                  .searchPlaceholder = "Rechercher un enseignant…",
                  .filters = {filter("subjectId", "Matière", "Toutes les matières")},
                  .table = {.personRows = true,
                            .columns = {column("full_name", "Enseignant", CellKind::kPerson),
                                        column("primary_subject_name", "Matière principale"),
                                        figure("class_count", "Classes", CellKind::kNumber),
                                        column("phone", "Téléphone"),
                                        column("employment_status", "Statut", CellKind::kStatus)}},
                  .actions = {.primary = "teacher.create",
                              .row = {.view = "teacher.open",
                                      .edit = "teacher.edit",
                                      .more = "teacher.archive"}},
              },
      }),
      defineRecordTabs(
          {
              .screenId = "TEA-010",
              .route = "/app/administration/teachers/:id",
              .shell = ScreenShell::kRecord,
              .variant = ScreenVariant::kTeacherRecord,
              .dataPort = "teachers.workspace",
              .header = header(kAdministration, "Fiche enseignant",
                               "Profil et affectations de l’enseignant."),
              .layout =
                  RecordTabsLayout{
                      .entityLabel = "enseignant",
                      .navigationLabel = "Sections de la fiche enseignant",
                      .backLabel = "Retour aux enseignants",
                      .tabs = {{"TEA-010",
                                "profile",
                                "",
                                "Profil",
                                "user",
                                "Informations personnelles, situation professionnelle et contact.",
                                {"teacher.edit"}},
                               {"TEA-011",
                                "assignments",
                                "assignments",
                                "Affectations",
                                "book",
                                "Classes et matières confiées à l’enseignant pour l’année.",
                                {"teacher.course.create"}}},
                  },
          }),
  };
}

// Student list STU-001 and student record STU-010. Only this list sets selectable. Its bulk action
// student.archive is also its rows' more action, so one catalog definition, with its danger tone
// and plural label, serves both places.
std::vector<ScreenSpecification> studentScreens() {
  // The record's six tabs run from STU-010 to STU-016 without STU-015. The finance tab offers
  // student.payment.create next to student.finance.export, whose catalog row carries the
  // "Génération…" busy label.
  return {
      defineResourceList({
          .screenId = "STU-001",
          .route = "/app/administration/students",
          .variant = ScreenVariant::kStandardTable,
          .dataPort = "students.list",
          .header = header(kAdministration, "Élèves",
                           "Le registre complet des élèves de l’établissement."),
          .layout =
              ResourceListLayout{
                  .searchPlaceholder = "Rechercher un élève, un matricule…",
                  .filters = {filter("classId", "Classe", "Toutes les classes")},
                  .table = {.selectable = true,
                            .personRows = true,
                            .columns = {column("full_name", "Élève", CellKind::kPerson),
                                        column("class_name", "Classe"), column("gender", "Sexe"),
                                        column("guardian_phone", "Téléphone parent"),
                                        column("status", "Statut", CellKind::kStatus),
                                        column("enrolled_on", "Inscrit le", CellKind::kDate)}},
                  .actions = {.primary = "student.create",
                              .secondary = "student.import",
                              .bulk = {"student.archive"},
                              .row = {.view = "student.open",
                                      .edit = "student.edit",
                                      .more = "student.archive"}},
              },
      }),
      defineRecordTabs({
          .screenId = "STU-010",
          .route = "/app/administration/students/:id",
          .shell = ScreenShell::kRecord,
          .variant = ScreenVariant::kStudentRecord,
          .dataPort = "students.workspace",
          .header = header(kAdministration, "Dossier élève",
                           "Identité, scolarité, résultats et finances de l’élève."),
          .layout =
              RecordTabsLayout{
                  .entityLabel = "élève",
                  .navigationLabel = "Sections du dossier élève",
                  .backLabel = "Retour aux élèves",
                  .tabs = {{"STU-010",
                            "overview",
                            "",
                            "Vue d’ensemble",
                            "eye",
                            "L’essentiel du dossier, du compte financier et des contacts.",
                            {"student.edit"}},
                           {"STU-011",
                            "profile",
                            "profile",
                            "Dossier",
                            "file-text",
                            "Identité, responsables et autres contacts de l’élève.",
                            {"student.profile.edit"}},
                           {"STU-012",
                            "school",
                            "school",
                            "Gestion financière",
                            "school",
                            "Inscription actuelle, état du dossier et historique scolaire.",
                            {"student.enrollment.change"}},
                           {"STU-013",
                            "results",
                            "results",
                            "Résultats",
                            "chart",
                            "Moyennes par matière de la période.",
                            {"student.results.export"}},
                           {"STU-014",
                            "bulletins",
                            "bulletins",
                            "Bulletins",
                            "file-lines",
                            "Bulletins générés pour l’élève.",
                            {"student.bulletins.open", "student.bulletin.generate"}},
                           {"STU-016",
                            "finance",
                            "finance",
                            "Finances",
                            "wallet",
                            "Montants attendus, encaissements et frais affectés.",
                            {"student.payment.create", "student.finance.export"}}},
              },
      }),
  };
}

// Year list YEAR-001, a card-list variant that still declares table columns, and year detail
// YEAR-010, a dashboard. The list sets no filters, and its rows offer only year.open.
std::vector<ScreenSpecification> yearScreens() {
  return {
      defineResourceList({
          .screenId = "YEAR-001",
          .route = "/app/administration/years",
          .variant = ScreenVariant::kCardList,
          .dataPort = "years.list",
          .header = header(kAdministration, "Années scolaires",
                           "Historique et préparation des années de l’établissement."),
          .layout =
              ResourceListLayout{
                  .searchPlaceholder = "Rechercher une année…",
                  .table = {.columns = {column("name", "Année"),
                                        column("starts_on", "Début", CellKind::kDate),
                                        column("ends_on", "Fin", CellKind::kDate),
                                        figure("student_count", "Élèves", CellKind::kNumber),
                                        figure("class_count", "Classes", CellKind::kNumber),
                                        figure("course_count", "Cours", CellKind::kNumber),
                                        figure("period_count", "Périodes", CellKind::kNumber),
                                        column("status", "Statut", CellKind::kStatus)}},
                  .actions = {.primary = "year.create", .row = {.view = "year.open"}},
              },
      }),
      defineDashboard({
          .screenId = "YEAR-010",
          .route = "/app/administration/years/:id",
          .variant = ScreenVariant::kYearDetail,
          .dataPort = "years.workspace",
          .header = header("Administration scolaire · Années", "Année scolaire",
                           "Périodes et paramètres de l’année."),
          .layout =
              DashboardLayout{
                  .entityLabel = "année scolaire",
                  .backLabel = "Retour aux années",
                  .actions = {.primary = "year.period.create"},
              },
      }),
  };
}

std::vector<ScreenSpecification> buildSpecifications() {
  std::vector<ScreenSpecification> all;
  // The loop variable is a copy of each vector, because an initializer_list's elements are const
  // and cannot be moved from; the inner moves then empty that copy. The result keeps the class,
  // teaching, student and year screens in that order.
  for (auto specifications : {classScreens(), teachingScreens(), studentScreens(), yearScreens()}) {
    for (auto& specification : specifications) all.push_back(std::move(specification));
  }
  return all;
}

}  // namespace

const std::vector<ScreenSpecification>& declaredSpecifications() {
  // Built on the first call, and only once even when first calls race. The vector never changes
  // afterwards, so pointers from findSpecification stay valid for the whole run.
  static const std::vector<ScreenSpecification> specifications = buildSpecifications();
  return specifications;
}

const ScreenSpecification* findSpecification(std::string_view screenId) {
  const auto& specifications = declaredSpecifications();
  // Only each specification's own screenId is compared, in order and case-sensitively. "CLA-010"
  // finds the class record, but a tab identifier such as "CLA-011", which exists only inside a
  // layout, gives null. The first match wins, so screen identifiers must stay unique.
  const auto found = std::find_if(
      specifications.begin(), specifications.end(),
      [&](const ScreenSpecification& specification) { return specification.screenId == screenId; });
  return found == specifications.end() ? nullptr : &*found;
}

}  // namespace vantrel
