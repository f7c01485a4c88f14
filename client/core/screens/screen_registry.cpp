/*
 * Builds, checks and serves the catalog of screen contracts. Each contract gives a screen's route,
 * component, breadcrumb, optional data port, reads with what an empty read means, submittable
 * changes, permissions, audit, offline and sync handling, and acceptance criteria. Five group
 * functions return Entry lists written with small helpers, and contractOf turns each Entry into an
 * owning ScreenContract. buildRegistry joins the groups and runs validateScreenContracts over all
 * of them at once. screenContracts builds the list once on first use, findScreenContract searches
 * it by id, and toJson writes one contract out.
 */
#include "screens/screen_registry.h"

#include <algorithm>

#include "screens/data_ports.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

// How a screen's work stands to the service, the audit trail and the outbox.
struct ScreenHandling {
  // Whether the screen's work must leave an audit trace: kRequired on the presets that queue
  // changes or export, kNone on those that only read locally or depend on the service.
  AuditMode audit;
  // Where the screen can work: on the local copy, with its changes queued for later, or only while
  // the service can be reached.
  OfflineMode offline;
  // How changes travel to the service. Only the queuing preset uses the outbox; the three others
  // send nothing.
  SyncMode sync;
};
// Reads the local copy only.
constexpr ScreenHandling kReadsLocally{AuditMode::kNone, OfflineMode::kLocal, SyncMode::kNone};
// Writes changes that are audited and queued in the outbox.
constexpr ScreenHandling kQueuesChanges{AuditMode::kRequired, OfflineMode::kQueued,
                                        SyncMode::kOutbox};
// Exports from the local copy, leaving a trace in the audit trail.
constexpr ScreenHandling kExportsLocally{AuditMode::kRequired, OfflineMode::kLocal,
                                         SyncMode::kNone};
// Needs the service (the account's own data).
constexpr ScreenHandling kNeedsService{AuditMode::kNone, OfflineMode::kOnlineRequired,
                                       SyncMode::kNone};

// Named values for read()'s `required` argument, so each read in the group lists shows at a glance
// whether the screen cannot do without it, instead of a bare true or false.
constexpr bool kRequired = true;
constexpr bool kOptional = false;

// Builds a ContractRead that owns copies of its text, so the contract does not depend on where the
// views came from. The braces fill the members positionally in declaration order, so the values
// must stay in the order key, entity, required flag, empty meaning.
ContractRead read(std::string_view key, std::string_view entity, bool required,
                  std::string_view emptyMeaning) {
  return {std::string(key), std::string(entity), required, std::string(emptyMeaning)};
}

// Builds an ordinary mutation that needs no extra confirmation. `kind` is a free word such as
// create, update or assign. `validation` is taken as given: it mixes validator names with literal
// messages, and nothing in this file checks its content. Leaving it out gives an empty list.
ContractMutation change(std::string_view actionId, std::string_view kind, std::string_view entity,
                        std::string_view useCase, std::vector<std::string> validation = {}) {
  // Positional fill: action id, kind, entity, use case, confirmation, validation. The validation
  // vector arrived by value and is moved in rather than copied a second time.
  return {std::string(actionId), std::string(kind),           std::string(entity),
          std::string(useCase),  MutationConfirmation::kNone, std::move(validation)};
}

// Archiving asks for a reinforced confirmation (a reason, and the Direction's permission).
ContractMutation archiving(std::string_view actionId, std::string_view entity,
                           std::string_view useCase) {
  // Always of kind archive with an empty validation list. Only the confirmation level differs from
  // change(), and this is the only helper in the file that produces kReinforced, so every archive
  // action in the registry carries it.
  return {std::string(actionId),
          "archive",
          std::string(entity),
          std::string(useCase),
          MutationConfirmation::kReinforced,
          {}};
}

// The changes several screens share.
ContractMutation classCreate() {
  // Shared by the class list (CLA-001), the class record (CLA-010) and the class form (CLA-002),
  // so the three screens declare one action id, use case and validator. An edit here changes all
  // three contracts together.
  return change("class.create", "create", "class", "saveRemoteClass", {"validateClassForm"});
}
ContractMutation classEdit() {
  // Same use case and validator as classCreate; only the action id and the kind update differ.
  return change("class.edit", "update", "class", "saveRemoteClass", {"validateClassForm"});
}
// Every courseSave mutation carries the duplicate-subject message after validateCourseForm. The
// caller chooses the action id and the kind, e.g. courseSave("class.course.create", "create") on
// CLA-012. The bulk creation on CRS-001 is written with change() instead: its list starts with the
// class-selection message and lacks the duplicate message.
ContractMutation courseSave(std::string_view actionId, std::string_view kind) {
  return change(actionId, kind, "course", "saveRemoteCourse",
                {"validateCourseForm", "Cette matière est déjà affectée à la classe."});
}
// Subject creation and editing share saveRemoteSubject and validateSubjectForm. SUB-001, SUB-010
// and SUB-002 pick their action id and kind through this helper.
ContractMutation subjectSave(std::string_view actionId, std::string_view kind) {
  return change(actionId, kind, "subject", "saveRemoteSubject", {"validateSubjectForm"});
}
// Same pattern for teachers, used by TEA-001, TEA-010 and TEA-002, so a teacher edit looks the
// same whichever screen submits it.
ContractMutation teacherSave(std::string_view actionId, std::string_view kind) {
  return change(actionId, kind, "teacher", "saveRemoteTeacher", {"validateTeacherForm"});
}
// Always an update of the student through saveRemoteStudentProfile with validateStudentForm.
// STU-010 passes student.edit and STU-011 passes student.profile.edit for the same work, so both
// ids must stay known actions.
ContractMutation studentProfileSave(std::string_view actionId) {
  return change(actionId, "update", "student", "saveRemoteStudentProfile", {"validateStudentForm"});
}

// A contract as written below; `handling` sets its audit, offline and sync modes.
struct Entry {
  // The key the registry is searched by. It must not repeat across any of the five groups, since
  // validateScreenContracts reports every repeat. The views in Entry point at string literals in
  // the group functions, and contractOf copies them into strings.
  std::string_view screenId;
  // Route pattern, which several screens may share. For example, CFG-020 and CFG-021 both use
  // /app/settings/posts, and GLB-002 and GLB-005 both use /app. Lookups therefore go by screenId,
  // never by route.
  std::string_view route;
  // Component path, also shareable. STU-010, STU-011, STU-012, STU-013, STU-014 and STU-016 all
  // use StudentRecordPage.vue and differ by route, reads and mutations.
  std::string_view component;
  // Breadcrumb text with levels joined by ›. Validation only requires that it is not blank.
  std::string_view parentNavigation;
  // Left unset by most entries. When set, it must name a known data port, and toJson omits the key
  // when it is empty.
  std::string_view dataPort;
  // Needs at least one read, and each read needs non-blank key, entity and empty meaning;
  // otherwise the registry build fails.
  std::vector<ContractRead> reads;
  // May be empty. Many screens that read, export or even write declare no mutation here.
  std::vector<ContractMutation> mutations;
  // Needs at least one non-blank key. Validation does not check the keys against any list.
  std::vector<std::string> permissions;
  // One of the four presets above; contractOf spreads it into the audit, offline and sync fields.
  ScreenHandling handling;
  // Needs at least one non-blank sentence. The sentences are stored and written out as they are,
  // and nothing here evaluates them.
  std::vector<std::string> acceptanceCriteria;
};

// Takes the Entry by value so buildRegistry can move it in. Vectors are moved out and views are
// copied into strings, so the result owns all its data. C++ requires designated initializers in
// ScreenContract's member order, so reordering those members stops this from compiling.
ScreenContract contractOf(Entry entry) {
  return {
      .screenId = std::string(entry.screenId),
      .route = std::string(entry.route),
      .component = std::string(entry.component),
      .parentNavigation = std::string(entry.parentNavigation),
      .dataPort = std::string(entry.dataPort),
      .reads = std::move(entry.reads),
      .mutations = std::move(entry.mutations),
      .permissions = std::move(entry.permissions),
      .audit = entry.handling.audit,
      .offline = entry.handling.offline,
      .sync = entry.handling.sync,
      .acceptanceCriteria = std::move(entry.acceptanceCriteria),
  };
}

// Shell and configuration screens. Designated initializers must follow Entry's member order, and
// any field left out defaults to empty. None of these entries sets dataPort or mutations, which
// validation allows.
std::vector<Entry> shellAndConfigurationEntries() {
  // Each entry needs a non-blank component and breadcrumb, at least one complete read, one
  // permission and one criterion, or buildRegistry throws. The GLB-002 criteria cap results at 30;
  // CFG-009 refuses passwords under 6 characters; both are text here, not checks.
  return {
      {.screenId = "GLB-001",
       .route = "/app/departments",
       .component = "screens/shell/DepartmentsLauncher.vue",
       .parentNavigation = "Départements",
       .reads = {read("stats", "school_statistics", kOptional,
                      "Les figures des cartes valent 0 tant que l’école n’a pas de données."),
                 read("context", "school_year", kOptional,
                      "Sans année, le contexte affiché est « Année scolaire ».")},
       .permissions = {"students.write", "payments.write", "finance.read",
                       "holiday.enrollments.write", "holiday.payments.write"},
       .handling = kReadsLocally,
       .acceptanceCriteria =
           {"Une carte de département n’apparaît que si le poste peut ouvrir sa route et que cette "
            "route n’est pas désactivée.",
            "Les figures financières n’apparaissent qu’avec finance.read.",
            "« Nouvel élève » demande students.write, « Encaisser » payments.write (dans une "
            "session de vacances, holiday.enrollments.write et holiday.payments.write)."}},
      {.screenId = "GLB-002",
       .route = "/app",
       .component = "screens/shell/GlobalSearchDialog.vue",
       .parentNavigation = "Recherche globale",
       .reads = {read("students", "holiday_enrollment", kOptional, "Aucun résultat"),
                 read("classes", "holiday_class", kOptional, "Aucun résultat"),
                 read("payments", "holiday_payment", kOptional, "Aucun résultat")},
       .permissions = {"holiday.enrollments.write", "holiday.classes.write",
                       "holiday.payments.write"},
       .handling = kReadsLocally,
       .acceptanceCriteria =
           {"Une requête de moins de 2 caractères ne lance aucune recherche.",
            "Chaque section de résultats n’apparaît qu’avec sa permission ; au plus 30 résultats.",
            "Dans le contexte d’une année scolaire, la recherche ne renvoie aucun résultat."}},
      {.screenId = "GLB-005",
       .route = "/app",
       .component = "screens/shell/WorkContextSwitcher.vue",
       .parentNavigation = "Contexte de travail",
       .reads = {read("years", "school_year", kRequired, "Aucune année scolaire à choisir."),
                 read("sessions", "holiday_session", kOptional,
                      "Aucune session de vacances : seules les années sont proposées.")},
       .permissions = {"holiday.sessions.manage"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Le contexte enregistré est repris s’il existe encore, sinon l’année du contexte, "
            "sinon la première option.",
            "« Créer une session de vacances » n’est proposé qu’avec holiday.sessions.manage."}},

      {.screenId = "CFG-001",
       .route = "/app/settings",
       .component = "screens/settings/SettingsOverviewPage.vue",
       .parentNavigation = "Configuration",
       .reads = {read("school", "school", kOptional,
                      "Sans école, la carte affiche « Tembra School Vantrel »."),
                 read("posts", "post_account", kOptional, "La carte compte 0 poste.")},
       .permissions = {"settings.read", "posts.manage"},
       .handling = kReadsLocally,
       .acceptanceCriteria = {"Chaque carte n’apparaît qu’avec sa permission ; « Postes & accès » "
                              "demande posts.manage."}},
      {.screenId = "CFG-009",
       .route = "/app/settings/account",
       .component = "screens/settings/AccountSettingsPage.vue",
       .parentNavigation = "Configuration › Mon compte",
       .reads = {read("account", "account", kRequired,
                      "Le compte ne peut être chargé sans le service.")},
       .permissions = {"settings.read"},
       .handling = kNeedsService,
       .acceptanceCriteria =
           {"L’enregistrement exige le prénom, le nom, l’email et le mot de passe actuel.",
            "Un nouveau mot de passe de moins de 6 caractères est refusé."}},
      {.screenId = "CFG-010",
       .route = "/app/settings/school",
       .component = "screens/settings/SchoolSettingsPage.vue",
       .parentNavigation = "Configuration › Établissement",
       .reads = {read("school", "school", kOptional,
                      "Sans fiche d’école, le formulaire part des valeurs par défaut (« "
                      "Établissement Vantrel », Bénin)."),
                 read("sections", "grading_profile", kOptional,
                      "« Aucune section » : l’enregistrement demande d’en ajouter une.")},
       .permissions = {"settings.read", "settings.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Un pays laissé vide est enregistré « Bénin ».",
            "Sans section, l’enregistrement est refusé avec « Ajoutez au moins une section à "
            "l’établissement. »",
            "Seules les sections pas encore enregistrées peuvent être retirées."}},
      {.screenId = "CFG-020",
       .route = "/app/settings/posts",
       .component = "screens/settings/PostsListPage.vue",
       .parentNavigation = "Configuration › Postes & accès",
       .reads = {read("posts", "post_account", kRequired,
                      "Aucun poste : la Direction doit en créer un."),
                 read("roles", "role_permissions", kOptional,
                      "Les rôles système s’appliquent avec leurs accès par défaut.")},
       .permissions = {"posts.manage"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"« Libérer les appareils » n’apparaît que pour un poste auquel des appareils sont "
            "affectés.",
            "Libérer le poste de cet appareil efface le poste actif et ramène à /poste."}},
      {.screenId = "CFG-022",
       .route = "/app/settings/access",
       .component = "screens/settings/AccessMatrixPage.vue",
       .parentNavigation = "Configuration › Postes & accès › Matrice des permissions",
       .reads = {read("matrix", "role_permissions", kRequired,
                      "Sans enregistrement, chaque rôle système garde ses accès par défaut.")},
       .permissions = {"posts.manage"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Les cases de la Direction et celles des permissions réservées sont désactivées.",
            "Un rôle créé depuis la Direction ne reçoit ni archives.execute, ni posts.manage, ni "
            "payments.cancel."}},
      {.screenId = "CFG-050",
       .route = "/app/settings/grading",
       .component = "screens/settings/GradingSettingsPage.vue",
       .parentNavigation = "Configuration › Notes & périodes",
       .reads = {read("sections", "grading_profile", kRequired,
                      "Sans section, le formulaire modifie le profil par défaut."),
                 read("periods", "period", kOptional,
                      "Aucune période n’est encore configurée pour cette section.")},
       .permissions = {"settings.read", "settings.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Un seuil de réussite au-dessus du barème est refusé avec « La "
                              "moyenne minimale doit être comprise dans le barème. »",
                              "« Précision affichée » « Aucune » est relue avec 0 décimale."}},
      {.screenId = "CFG-051",
       .route = "/app/settings/evaluations",
       .component = "screens/settings/EvaluationSettingsPage.vue",
       .parentNavigation = "Configuration › Notes & périodes › Types d’évaluations",
       .reads = {read("types", "evaluation_type", kOptional,
                      "Aucun type : « Nouveau type » crée le premier."),
                 read("usage", "evaluation", kOptional,
                      "Le type n’est utilisé par aucune évaluation de l’année.")},
       .permissions = {"settings.read", "settings.write", "archives.execute"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Un code saisi en minuscules entre des blancs est enregistré sans "
                              "blancs et en majuscules.",
                              "Archiver un type demande archives.execute."}},
      {.screenId = "CFG-080",
       .route = "/app/settings/about",
       .component = "screens/settings/ApplicationAboutPage.vue",
       .parentNavigation = "Configuration › À propos",
       .reads = {read("manifest", "version_manifest", kOptional,
                      "« Disponible après connexion » quand le manifeste ne peut être lu.")},
       .permissions = {"settings.read"},
       .handling = kReadsLocally,
       .acceptanceCriteria = {"Dans la copie embarquée, « Vérifier la version » invite à se "
                              "reconnecter puis à relancer Vantrel.",
                              "Une version publiée égale à celle du client est annoncée à jour."}},
      {.screenId = "CFG-021",
       .route = "/app/settings/posts",
       .component = "screens/settings/PostEditDialog.vue",
       .parentNavigation = "Configuration › Postes & accès › Modifier le poste",
       .reads = {read("post", "post_account", kOptional,
                      "Un nouveau poste part du rôle secrétariat."),
                 read("sections", "grading_profile", kOptional,
                      "Aucune section configurée : le poste verra toutes les classes.")},
       .permissions = {"posts.manage", "archives.execute"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Le statut « Archivé » n’est proposé qu’au poste actif qui détient la permission "
            "d’archiver.",
            "Les sections sont désactivées pour la Direction, qui garde l’accès complet."}},
  };
}

// Administration screens: overview, students, classes, school schedule, teachers, subjects,
// courses and years, then the form and status dialogs. Most list and record pages set a dataPort.
// The overview, import, creation, schedule and dialog entries leave it empty.
std::vector<Entry> administrationEntries() {
  // One action can be declared on several screens. course.create appears on CRS-001 and on the
  // CRS-002 form, and class.edit on CLA-001, CLA-010 and CLA-002. That is why those mutations come
  // from the shared helpers, and a change to a helper reaches every one of these screens.
  return {
      {.screenId = "ADM-001",
       .route = "/app/administration",
       .component = "screens/administration/AdministrationOverviewPage.vue",
       .parentNavigation = "Administration scolaire",
       .reads = {read("activeStudents", "student_enrollment", kOptional,
                      "Aucun élève actif pour l’année : les figures valent 0."),
                 read("openClasses", "class", kOptional, "Aucune classe ouverte."),
                 read("teachers", "teacher", kOptional, "Aucun enseignant.")},
       .permissions = {"students.read", "classes.read", "teachers.read", "subjects.read",
                       "years.read", "students.write"},
       .handling = kReadsLocally,
       .acceptanceCriteria = {"Un enseignant dont le seul cours est dans une classe archivée "
                              "compte comme sans cours affecté.",
                              "« Nouvel élève » n’apparaît qu’avec students.write."}},
      {.screenId = "STU-001",
       .route = "/app/administration/students",
       .component = "screens/administration/StudentsListPage.vue",
       .parentNavigation = "Administration scolaire › Élèves",
       .dataPort = "students.list",
       .reads = {read("rows", "student", kRequired, "Aucune donnée à afficher."),
                 read("classes", "class", kOptional,
                      "Le filtre ne propose que « Toutes les classes ».")},
       .mutations = {archiving("student.archive", "student", "archiveRemoteStudents")},
       .permissions = {"students.read", "students.write", "archives.execute"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Un élève dont la seule inscription de l’année est retirée "
                              "n’apparaît pas au registre de cette année.",
                              "Archiver un élève le retire du registre ; son inscription, ses "
                              "paiements et son dossier restent.",
                              "Le bouton « Archiver » de la sélection n’apparaît qu’avec "
                              "students.write et archives.execute."}},
      {.screenId = "STU-003",
       .route = "/app/administration/students/import",
       .component = "screens/administration/StudentImportPage.vue",
       .parentNavigation = "Administration scolaire › Élèves › Importer des élèves",
       .reads =
           {read(
                "classes", "class", kRequired,
                "Sans classe active, le canevas avertit qu’aucune ligne ne pourra être rattachée."),
            read("students", "student", kOptional, "Aucun matricule existant à comparer.")},
       .mutations = {change("student.import", "create", "student", "importStudents",
                            {"validateStudentForm"})},
       .permissions = {"students.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Deux lignes de même matricule : la seconde est signalée « Matricule "
                              "<m> déjà utilisé. » et seule la première est importée.",
                              "Après un import où deux lignes sur dix ont échoué, l’aperçu ne "
                              "montre que ces deux lignes."}},
      {.screenId = "STU-002",
       .route = "/app/administration/students/new",
       .component = "screens/administration/StudentNewPage.vue",
       .parentNavigation = "Administration scolaire › Élèves › Créer un dossier élève",
       .reads = {read("classes", "class", kRequired, "« La classe est obligatoire. »"),
                 read("feePlans", "fee_plan", kOptional,
                      "Aucun frais n’est affecté à la création.")},
       .mutations = {change("student.create", "create", "student", "createStudent",
                            {"validateStudentForm"})},
       .permissions = {"students.read", "students.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Un matricule laissé vide devient « MAT- », l’année, « - » et six caractères "
            "hexadécimaux en majuscules.",
            "Une réinscription ignore les plans « registration » et prend les plans « "
            "re_registration » ; un plan facultatif n’est jamais affecté."}},
      {.screenId = "STU-010",
       .route = "/app/administration/students/:id",
       .component = "screens/administration/StudentRecordPage.vue",
       .parentNavigation = "Administration scolaire › Élèves › Dossier élève",
       .dataPort = "students.workspace",
       .reads = {read("record", "student", kRequired,
                      "Cet élève n’existe pas dans l’école active.")},
       .mutations = {studentProfileSave("student.edit")},
       .permissions = {"students.read", "students.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Un dossier complet affiche « Dossier administratif complet », sinon "
                              "« Dossier administratif à compléter ».",
                              "Un solde nul ou négatif affiche « Compte financier à jour »."}},
      {.screenId = "STU-011",
       .route = "/app/administration/students/:id/profile",
       .component = "screens/administration/StudentRecordPage.vue",
       .parentNavigation = "Administration scolaire › Élèves › Dossier élève › Dossier",
       .dataPort = "students.workspace",
       .reads = {read("record", "student", kRequired, "Le dossier à modifier est introuvable.")},
       .mutations = {studentProfileSave("student.profile.edit")},
       .permissions = {"students.read", "students.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Un lien du deuxième responsable sans son nom empêche l’enregistrement.",
            "Un sexe « other » s’affiche « Non renseigné »."}},
      {.screenId = "STU-012",
       .route = "/app/administration/students/:id/school",
       .component = "screens/administration/StudentRecordPage.vue",
       .parentNavigation = "Administration scolaire › Élèves › Dossier élève › Gestion financière",
       .dataPort = "students.workspace",
       .reads = {read("enrollments", "student_enrollment", kOptional,
                      "« Dernier mouvement » affiche « Aucun ».")},
       .mutations = {change(
           "student.enrollment.change", "update", "student_enrollment",
           "assignRemoteStudentToClass",
           {"Sélectionnez la nouvelle classe.", "La date du changement est obligatoire."})},
       .permissions = {"students.read", "students.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Le changement de classe réécrit l’inscription active avec la "
                              "nouvelle classe et la date choisie.",
                              "« Modifier le type » n’est proposé qu’à la Direction."}},
      {.screenId = "STU-013",
       .route = "/app/administration/students/:id/results",
       .component = "screens/administration/StudentRecordPage.vue",
       .parentNavigation = "Administration scolaire › Élèves › Dossier élève › Résultats",
       .dataPort = "students.workspace",
       .reads = {read("results", "grade_entry", kOptional, "Aucune moyenne calculée")},
       .permissions = {"students.read", "reports.read"},
       .handling = kExportsLocally,
       .acceptanceCriteria =
           {"« Évolution » affiche la différence signée, ou « — » sans moyenne précédente."}},
      {.screenId = "STU-014",
       .route = "/app/administration/students/:id/bulletins",
       .component = "screens/administration/StudentRecordPage.vue",
       .parentNavigation = "Administration scolaire › Élèves › Dossier élève › Bulletins",
       .dataPort = "students.workspace",
       .reads = {read("bulletins", "bulletin_run", kOptional,
                      "Aucun bulletin généré pour l’élève.")},
       .permissions = {"students.read", "results.read", "bulletins.manage"},
       .handling = kReadsLocally,
       .acceptanceCriteria =
           {"« Générer le bulletin » ouvre la préparation des bulletins de la classe de l’élève."}},
      {.screenId = "STU-016",
       .route = "/app/administration/students/:id/finance",
       .component = "screens/administration/StudentRecordPage.vue",
       .parentNavigation = "Administration scolaire › Élèves › Dossier élève › Finances",
       .dataPort = "students.workspace",
       .reads = {read("payments", "payment", kOptional, "Aucun paiement pour l’année.")},
       .permissions = {"students.read", "finance.read", "payments.write", "reports.read"},
       .handling = kReadsLocally,
       .acceptanceCriteria =
           {"Sans finance.read, l’onglet affiche « Accès financier requis ».",
            "« Nouveau paiement » ouvre le formulaire de paiement avec l’élève et sa classe."}},

      {.screenId = "CLA-001",
       .route = "/app/administration/classes",
       .component = "screens/administration/ClassesListPage.vue",
       .parentNavigation = "Administration scolaire › Classes",
       .dataPort = "classes.list",
       .reads = {read("rows", "class", kRequired,
                      "Aucune classe pour cette année. Créez la première classe.")},
       .mutations = {classCreate(), classEdit(),
                     archiving("class.archive", "class", "archiveRemoteClass")},
       .permissions = {"classes.read", "classes.write", "archives.execute"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Les classes CM2 B, 6e A, CI, Tle D et Seconde C sont listées CI, CM2 B, 6e A, Seconde "
            "C, Tle D.",
            "Une classe archivée disparaît de la liste mais sa fiche reste accessible."}},
      {.screenId = "ADM-013",
       .route = "/app/administration/schedule",
       .component = "screens/administration/SchoolSchedulePage.vue",
       .parentNavigation = "Administration scolaire › Emploi du temps de l’école",
       .reads = {read("sessions", "timetable_session", kOptional,
                      "Aucune séance planifiée pour ce filtre.")},
       .permissions = {"classes.read"},
       .handling = kReadsLocally,
       .acceptanceCriteria = {"Les séances sont triées par jour, heure de début puis nom de "
                              "classe, limitées aux classes visibles du poste."}},
      {.screenId = "CLA-010",
       .route = "/app/administration/classes/:id",
       .component = "screens/administration/ClassRecordPage.vue",
       .parentNavigation = "Administration scolaire › Classes › Fiche classe",
       .dataPort = "classes.workspace",
       .reads = {read("record", "class", kRequired,
                      "Cette classe n’existe pas dans l’année scolaire active.")},
       .mutations = {classEdit()},
       .permissions = {"classes.read", "classes.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"« Recouvrement » vaut encaissé ÷ attendu en pourcentage, plafonné à 100."}},
      {.screenId = "CLA-011",
       .route = "/app/administration/classes/:id/students",
       .component = "screens/administration/ClassRecordPage.vue",
       .parentNavigation = "Administration scolaire › Classes › Fiche classe › Élèves",
       .dataPort = "classes.workspace",
       .reads = {read("students", "student_enrollment", kOptional,
                      "Aucun élève inscrit dans la classe.")},
       .mutations = {change(
           "class.student.assign", "assign", "student_enrollment", "assignRemoteStudentToClass",
           {"Sélectionnez un élève à affecter.", "La date d’affectation est invalide."})},
       .permissions = {"classes.read", "enrollments.write", "reports.read"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Retirer un élève demande un motif et une date, et garde paiements et historique.",
            "L’export télécharge « <classe>-students.csv » en UTF-8 avec BOM, valeurs entre "
            "guillemets séparées par « ; »."}},
      {.screenId = "CLA-012",
       .route = "/app/administration/classes/:id/courses",
       .component = "screens/administration/ClassRecordPage.vue",
       .parentNavigation = "Administration scolaire › Classes › Fiche classe › Enseignement",
       .dataPort = "classes.workspace",
       .reads = {read("courses", "course", kOptional, "Aucun cours pour cette classe.")},
       .mutations = {courseSave("class.course.create", "create")},
       .permissions = {"classes.read", "courses.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Le formulaire de cours ouvert depuis la classe a la classe déjà choisie."}},
      {.screenId = "CLA-014",
       .route = "/app/administration/classes/:id/results",
       .component = "screens/administration/ClassRecordPage.vue",
       .parentNavigation = "Administration scolaire › Classes › Fiche classe › Résultats",
       .dataPort = "classes.workspace",
       .reads = {read("results", "class_result", kOptional,
                      "La fiche ne fournit pas de résultats : « Non disponible ».")},
       .permissions = {"classes.read", "results.read", "reports.read"},
       .handling = kExportsLocally,
       .acceptanceCriteria =
           {"« Ouvrir les bulletins » mène à la préparation des bulletins de la classe."}},

      {.screenId = "TEA-001",
       .route = "/app/administration/teachers",
       .component = "screens/administration/TeachersListPage.vue",
       .parentNavigation = "Administration scolaire › Enseignants",
       .dataPort = "teachers.list",
       .reads = {read("rows", "teacher", kRequired, "Aucune donnée à afficher.")},
       .mutations = {teacherSave("teacher.create", "create"), teacherSave("teacher.edit", "update"),
                     archiving("teacher.archive", "teacher", "archiveRemoteTeacher")},
       .permissions = {"teachers.read", "teachers.write", "archives.execute"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Un enseignant archivé quitte la liste ; ses cours gardent leur enseignant.",
            "Le filtre de matière garde les enseignants dont c’est la matière principale ou qui "
            "l’enseignent cette année."}},
      {.screenId = "TEA-010",
       .route = "/app/administration/teachers/:id",
       .component = "screens/administration/TeacherRecordPage.vue",
       .parentNavigation = "Administration scolaire › Enseignants › Fiche enseignant",
       .dataPort = "teachers.workspace",
       .reads = {read("record", "teacher", kRequired,
                      "Cet enseignant n’existe pas dans l’école active.")},
       .mutations = {teacherSave("teacher.edit", "update")},
       .permissions = {"teachers.read", "teachers.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Un enseignant arrivé en 2019 affiche 7 ans d’ancienneté en 2026."}},
      {.screenId = "TEA-011",
       .route = "/app/administration/teachers/:id/assignments",
       .component = "screens/administration/TeacherRecordPage.vue",
       .parentNavigation =
           "Administration scolaire › Enseignants › Fiche enseignant › Affectations",
       .dataPort = "teachers.workspace",
       .reads = {read("assignments", "course", kOptional, "Aucune affectation pour l’année.")},
       .mutations = {courseSave("teacher.course.create", "create")},
       .permissions = {"teachers.read", "courses.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"« Nouvelle affectation » ouvre le formulaire de cours avec "
                              "l’enseignant déjà choisi."}},

      {.screenId = "SUB-001",
       .route = "/app/administration/subjects",
       .component = "screens/administration/SubjectsListPage.vue",
       .parentNavigation = "Administration scolaire › Matières & cours",
       .dataPort = "subjects.list",
       .reads = {read("rows", "subject", kRequired,
                      "Aucune matière. Créez la première matière du référentiel.")},
       .mutations = {subjectSave("subject.create", "create"), subjectSave("subject.edit", "update"),
                     archiving("subject.archive", "subject", "archiveRemoteSubject"),
                     courseSave("subject.course.create", "create")},
       .permissions = {"subjects.read", "subjects.write", "courses.write", "archives.execute"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Une matière archivée disparaît du référentiel et des choix de cours."}},
      {.screenId = "SUB-010",
       .route = "/app/administration/subjects/:id",
       .component = "screens/administration/SubjectOverviewPage.vue",
       .parentNavigation = "Administration scolaire › Matières & cours › Matière",
       .dataPort = "subjects.detail",
       .reads = {read("record", "subject", kRequired, "Matière introuvable."),
                 read("courses", "course", kOptional, "Aucun cours associé cette année.")},
       .mutations = {subjectSave("subject.edit", "update"),
                     courseSave("subject.course.create", "create")},
       .permissions = {"subjects.read", "subjects.write", "courses.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"« Progression moyenne » affiche « Non disponible » sans progression connue."}},
      {.screenId = "CRS-001",
       .route = "/app/administration/courses",
       .component = "screens/administration/CoursesListPage.vue",
       .parentNavigation = "Administration scolaire › Cours & matières",
       .dataPort = "courses.list",
       .reads = {read("rows", "course", kRequired,
                      "Aucun cours pour cette année. Créez le premier cours.")},
       .mutations = {courseSave("course.create", "create"),
                     change("course.bulk.create", "create", "course", "saveRemoteCourse",
                            {"Sélectionnez au moins une classe.", "validateCourseForm"}),
                     courseSave("course.edit", "update"),
                     archiving("course.archive", "course", "archiveRemoteCourse")},
       .permissions = {"subjects.read", "courses.write", "archives.execute"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Une création pour plusieurs classes dont une a déjà la matière ne crée aucun cours.",
            "Archiver un cours archive ses séances d’emploi du temps dans le même lot."}},
      {.screenId = "CRS-010",
       .route = "/app/administration/courses/:id",
       .component = "screens/administration/CourseRecordPage.vue",
       .parentNavigation = "Administration scolaire › Cours & matières › Fiche cours",
       .dataPort = "courses.workspace",
       .reads = {read("record", "course", kRequired, "Ce cours n’existe pas dans l’année active.")},
       .mutations = {courseSave("course.edit", "update")},
       .permissions = {"subjects.read", "courses.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Un cours de quatre chapitres dont un terminé et un non traité affiche 25 %."}},
      {.screenId = "CRS-012",
       .route = "/app/administration/courses/:id/assessments",
       .component = "screens/administration/CourseRecordPage.vue",
       .parentNavigation = "Administration scolaire › Cours & matières › Fiche cours › Évaluations",
       .dataPort = "courses.workspace",
       .reads = {read("evaluations", "evaluation", kOptional,
                      "Aucune évaluation pour la période consultée.")},
       .mutations = {change("course.evaluation.create", "create", "evaluation",
                            "saveRemoteEvaluation", {"validateEvaluationInput"})},
       .permissions = {"subjects.read", "grades.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Modifier une évaluation ni brouillon ni ouverte est refusé avec « Cette évaluation "
            "doit être rouverte depuis le contrôle des notes. »"}},

      {.screenId = "YEAR-001",
       .route = "/app/administration/years",
       .component = "screens/administration/YearsListPage.vue",
       .parentNavigation = "Administration scolaire › Années scolaires",
       .dataPort = "years.list",
       .reads = {read("rows", "school_year", kRequired,
                      "Aucune année scolaire. Créez un premier brouillon.")},
       .mutations = {change("year.create", "create", "school_year", "createRemoteSchoolYear",
                            {"validateSchoolYear"})},
       .permissions = {"years.read", "years.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Une première période finissant le 20 décembre et une seconde "
                              "commençant le 20 décembre se chevauchent et bloquent la création.",
                              "Sans aucune année, le formulaire propose l’année civile suivante, "
                              "du 1er septembre au 30 juin."}},
      {.screenId = "YEAR-010",
       .route = "/app/administration/years/:id",
       .component = "screens/administration/YearOverviewPage.vue",
       .parentNavigation = "Administration scolaire › Années scolaires › Année",
       .dataPort = "years.workspace",
       .reads = {read("record", "school_year", kRequired,
                      "Cette année scolaire n’existe pas dans l’école active."),
                 read("periods", "period", kOptional,
                      "Aucune période — Ajoutez une période avant activation.")},
       .mutations = {change("year.period.create", "create", "period", "saveRemotePeriod",
                            {"validatePeriod"})},
       .permissions = {"years.read", "years.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Une période qui finit après l’année est refusée avec « La période "
                              "doit rester dans les dates de l’année scolaire. »"}},

      {.screenId = "CLA-002",
       .route = "/app/administration/classes",
       .component = "screens/administration/ClassFormModal.vue",
       .parentNavigation = "Administration scolaire › Classes › Formulaire de classe",
       .reads = {read("options", "grading_profile", kRequired,
                      "Configurez un type d’enseignement actif avant de créer une classe."),
                 read("teachers", "teacher", kOptional,
                      "« Professeur principal » : « Non affecté » seulement.")},
       .mutations = {classCreate(), classEdit()},
       .permissions = {"classes.read", "classes.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Une vague sans programme ni dates ne peut être enregistrée.",
                              "Passer une classe du secondaire à une section primaire efface son "
                              "professeur principal."}},
      {.screenId = "TEA-002",
       .route = "/app/administration/teachers",
       .component = "screens/administration/TeacherFormModal.vue",
       .parentNavigation = "Administration scolaire › Enseignants › Formulaire d’enseignant",
       .reads = {read("subjects", "subject", kOptional,
                      "« Matière principale » : « Non affectée » seulement.")},
       .mutations = {teacherSave("teacher.create", "create"),
                     teacherSave("teacher.edit", "update")},
       .permissions = {"teachers.read", "teachers.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Une date de départ antérieure à la date d’arrivée est refusée."}},
      {.screenId = "SUB-002",
       .route = "/app/administration/subjects",
       .component = "screens/administration/SubjectFormModal.vue",
       .parentNavigation = "Administration scolaire › Matières & cours › Formulaire de matière",
       .reads = {read("subject", "subject", kOptional,
                      "Une nouvelle matière part du barème 20 et du coefficient 1.")},
       .mutations = {subjectSave("subject.create", "create"),
                     subjectSave("subject.edit", "update")},
       .permissions = {"subjects.read", "subjects.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Un barème ou un coefficient par défaut nul est refusé."}},
      {.screenId = "CRS-002",
       .route = "/app/administration/courses",
       .component = "screens/administration/CourseFormModal.vue",
       .parentNavigation = "Administration scolaire › Cours & matières › Formulaire de cours",
       .reads = {read("subjects", "subject", kRequired,
                      "Aucune matière disponible — Créez une matière avant d’affecter un cours à "
                      "cette classe."),
                 read("teachers", "teacher", kOptional,
                      "« Enseignant » : « Non affecté » seulement.")},
       .mutations = {courseSave("course.create", "create"), courseSave("course.edit", "update"),
                     courseSave("class.course.create", "create"),
                     courseSave("subject.course.create", "create"),
                     courseSave("teacher.course.create", "create")},
       .permissions = {"subjects.read", "courses.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Un second cours actif pour la même classe et la même matière est "
                              "refusé ; après archivage du premier, il est accepté."}},
      {.screenId = "YEAR-022",
       .route = "/app/administration/years/:id",
       .component = "screens/administration/YearStatusDialog.vue",
       .parentNavigation = "Administration scolaire › Années scolaires › Clôturer l’année",
       .reads = {read("year", "school_year", kRequired, "Année scolaire introuvable.")},
       .permissions = {"years.read", "years.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Clôturer fait passer une année active au statut « closed » après la "
                              "confirmation « Clôturer cette année ? »."}},
  };
}

std::vector<Entry> pedagogyEntries() {
  // RES-001 and RES-002 share ResultsWorkspacePage.vue and the same read, and GRA-001, GRA-002 and
  // GRA-003 share /app/pedagogy/grades; each still needs a distinct screenId. Criteria are plain
  // text: for RES-001, averages 15, 14, 14, 12 give competition ranks 1, 2, 2, 4, since the 12
  // comes after three pupils.
  return {
      {.screenId = "PED-001",
       .route = "/app/pedagogy",
       .component = "screens/pedagogy/PedagogyOverviewPage.vue",
       .parentNavigation = "Pédagogie",
       .reads = {read("classes", "class", kOptional, "Aucune classe active."),
                 read("grades", "grade_entry", kOptional, "Aucune note saisie pour la période.")},
       .permissions = {"results.read", "grades.write", "bulletins.manage"},
       .handling = kReadsLocally,
       .acceptanceCriteria =
           {"« Saisir des notes » et « Ouvrir la saisie » n’apparaissent qu’avec grades.write."}},
      {.screenId = "GRA-002",
       .route = "/app/pedagogy/grades",
       .component = "screens/pedagogy/GradesEntryPage.vue",
       .parentNavigation = "Pédagogie › Saisie des notes",
       .reads =
           {read("courses", "course", kRequired,
                 "Aucun cours actif. Créez d’abord les cours de la classe dans Administration."),
            read("evaluations", "evaluation", kOptional,
                 "Aucune évaluation pour cette matière et cette période."),
            read("cells", "grade_entry", kOptional, "Chaque élève sans note est « missing ».")},
       .permissions = {"grades.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Une note de 21 sur 20 est signalée « Note hors barème » et "
                              "l’enregistrement est refusé.",
                              "Un verrou de classe sur la période bloque l’enregistrement avec « "
                              "Cette saisie est verrouillée. »"}},
      {.screenId = "GRA-004",
       .route = "/app/pedagogy/grades/review",
       .component = "screens/pedagogy/GradesReviewPage.vue",
       .parentNavigation = "Pédagogie › Saisie des notes › Vérification de la saisie",
       .reads = {read("evaluations", "evaluation", kOptional, "Aucune évaluation."),
                 read("events", "evaluation", kOptional, "Aucun contrôle enregistré."),
                 read("lock", "period_lock", kOptional, "Le cours n’est pas verrouillé.")},
       .permissions = {"grades.write", "grades.review"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Rouvrir avec le motif « ok » est refusé ; un motif de cinq caractères est accepté.",
            "Le déverrouillage est refusé une fois la période verrouillée ou clôturée."}},
      {.screenId = "LIF-001",
       .route = "/app/pedagogy/attendance",
       .component = "screens/pedagogy/AttendancePage.vue",
       .parentNavigation = "Pédagogie › Présence et absence",
       .reads = {read("rows", "student_enrollment", kOptional, "Aucun élève pour ce filtre."),
                 read("events", "attendance_event", kOptional,
                      "Chaque élève est « À compléter ».")},
       .permissions = {"attendance.read", "attendance.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Remettre une absence à « À compléter » archive l’événement.",
            "Un retard de 0 ou de 1441 minutes est refusé, comme une absence avec durée."}},
      {.screenId = "LIF-002",
       .route = "/app/pedagogy/discipline",
       .component = "screens/pedagogy/DisciplinePage.vue",
       .parentNavigation = "Pédagogie › Manquements et punitions",
       .reads = {read("events", "discipline_event", kOptional, "Aucun manquement enregistré.")},
       .permissions = {"discipline.read", "discipline.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Un manquement sans type est enregistré avec le type « Manquement »."}},
      {.screenId = "RES-001",
       .route = "/app/pedagogy/results",
       .component = "screens/pedagogy/ResultsWorkspacePage.vue",
       .parentNavigation = "Pédagogie › Résultats",
       .reads = {read("rows", "grade_entry", kOptional,
                      "Aucune moyenne calculable pour cette période.")},
       .permissions = {"results.read"},
       .handling = kReadsLocally,
       .acceptanceCriteria = {"Des moyennes 15, 14, 14 et 12 donnent les rangs 1, 2, 2, 4 en mode "
                              "compétition et 1, 2, 2, 3 en mode dense."}},
      {.screenId = "RES-004",
       .route = "/app/pedagogy/synoptic",
       .component = "screens/pedagogy/SynopticReportPage.vue",
       .parentNavigation = "Pédagogie › Tableau synoptique",
       .reads = {read("lines", "grade_entry", kOptional, "Aucun résultat pour la période active.")},
       .permissions = {"results.read", "reports.read"},
       .handling = kExportsLocally,
       .acceptanceCriteria = {"Sur 20, les intervalles s’intitulent « [0 ; 6[ » à « [16 ; 20] »."}},
      {.screenId = "RES-003",
       .route = "/app/pedagogy/results/analysis",
       .component = "screens/pedagogy/ResultsAnalysisPage.vue",
       .parentNavigation = "Pédagogie › Résultats › Analyse des performances",
       .reads = {read("subjects", "grade_entry", kOptional,
                      "« Matière forte » et « Matière à suivre » affichent « — ».")},
       .permissions = {"results.read"},
       .handling = kReadsLocally,
       .acceptanceCriteria =
           {"À moyenne égale, la matière forte est la première dans l’ordre des noms."}},
      {.screenId = "RES-002",
       .route = "/app/pedagogy/results/classes/:id",
       .component = "screens/pedagogy/ResultsWorkspacePage.vue",
       .parentNavigation = "Pédagogie › Résultats › Classe",
       .reads = {read("rows", "grade_entry", kOptional,
                      "Aucune moyenne calculable pour cette période.")},
       .permissions = {"results.read"},
       .handling = kReadsLocally,
       .acceptanceCriteria = {"Une classe à la période de position 1 affiche « Sans comparaison » "
                              "pour chaque élève."}},
      {.screenId = "BUL-001",
       .route = "/app/pedagogy/bulletins",
       .component = "screens/pedagogy/BulletinsListPage.vue",
       .parentNavigation = "Pédagogie › Bulletins",
       .reads = {read("classes", "class", kOptional, "Aucun groupe actif."),
                 read("runs", "bulletin_run", kOptional, "Aucun aperçu groupé à ouvrir.")},
       .permissions = {"bulletins.manage", "reports.read", "exports.run"},
       .handling = kExportsLocally,
       .acceptanceCriteria = {"L’export n’est proposé qu’avec reports.read ou exports.run."}},
      {.screenId = "BUL-005",
       .route = "/app/pedagogy/bulletins/history",
       .component = "screens/pedagogy/BulletinHistoryPage.vue",
       .parentNavigation = "Pédagogie › Bulletins › Historique des générations",
       .reads = {read("runs", "bulletin_run", kOptional, "Aucun lot généré.")},
       .permissions = {"bulletins.manage", "reports.read", "exports.run"},
       .handling = kExportsLocally,
       .acceptanceCriteria =
           {"Deux générations pour la même classe et la même période donnent deux lots."}},
      {.screenId = "BUL-002",
       .route = "/app/pedagogy/bulletins/classes/:id",
       .component = "screens/pedagogy/BulletinPreparePage.vue",
       .parentNavigation = "Pédagogie › Bulletins › Préparer les documents",
       .reads = {read("students", "student_enrollment", kOptional,
                      "Aucun élève actif dans cette classe.")},
       .permissions = {"bulletins.manage"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Une appréciation manquante refuse la génération avec « 1 bulletin(s) restent "
            "incomplets : notes ou appréciations à vérifier. »",
            "Une note « absent » ou « exempt » compte comme saisie."}},
      {.screenId = "BUL-004",
       .route = "/app/pedagogy/bulletins/classes/:id/print",
       .component = "screens/pedagogy/BulletinBatchPage.vue",
       .parentNavigation = "Pédagogie › Bulletins › Aperçu groupé",
       .reads = {read("run", "bulletin_run", kOptional,
                      "Aucun lot de bulletins généré pour cette classe et cette période.")},
       .permissions = {"bulletins.manage"},
       .handling = kReadsLocally,
       .acceptanceCriteria =
           {"Sans lot indiqué, le dernier lot de la classe et de la période est affiché."}},
      {.screenId = "BUL-003",
       .route = "/app/pedagogy/bulletins/classes/:classId/students/:id",
       .component = "screens/pedagogy/BulletinStudentPreviewPage.vue",
       .parentNavigation = "Pédagogie › Bulletins › Aperçu du document",
       .reads = {read("snapshot", "bulletin_run", kOptional,
                      "Aperçu non figé — Générez le lot pour figer ce document.")},
       .permissions = {"bulletins.manage"},
       .handling = kReadsLocally,
       .acceptanceCriteria =
           {"Une appréciation modifiée après la génération ne change pas le snapshot officiel."}},
      {.screenId = "GRA-001",
       .route = "/app/pedagogy/grades",
       .component = "screens/pedagogy/GradeEntrySelection.vue",
       .parentNavigation = "Pédagogie › Saisie des notes › Choix du cours",
       .reads = {read("classes", "class", kRequired, "Aucune classe active."),
                 read("periods", "period", kOptional, "Aucune période pour la classe.")},
       .permissions = {"grades.write"},
       .handling = kReadsLocally,
       .acceptanceCriteria = {"Changer de classe efface le cours et la période ; changer de cours "
                              "garde la période."}},
      {.screenId = "GRA-003",
       .route = "/app/pedagogy/grades",
       .component = "screens/pedagogy/EvaluationFormModal.vue",
       .parentNavigation = "Pédagogie › Saisie des notes › Évaluation",
       .reads = {read("types", "evaluation_type", kRequired,
                      "« Enregistrer » reste désactivé sans type."),
                 read("periods", "period", kRequired,
                      "« Enregistrer » reste désactivé sans période.")},
       .mutations = {change("course.evaluation.create", "create", "evaluation",
                            "saveRemoteEvaluation", {"validateEvaluationInput"})},
       .permissions = {"grades.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Ramener un barème de 20 à 15 quand un 16 est saisi est refusé avec « Le barème ne "
            "peut pas être inférieur à une note déjà saisie (16). »",
            "Une évaluation datée hors des dates de sa période est refusée."}},
  };
}

// Finance screens: overview, enrollments, payments, student accounts, fee plans, arrears, recovery
// and expenses, plus the payment-cancel dialog and the account panel. No entry here sets a data
// port or a mutation. As a check of the FIN-001 criterion, 115 000 ÷ 160 000 = 0.71875, shown
// rounded as 71,9 %.
std::vector<Entry> financeEntries() {
  // Presets vary within the group. Read-only lists use kReadsLocally. ENR-001 and FIN-005 export
  // and use kExportsLocally. Pages that create, correct, cancel or archive use kQueuesChanges,
  // including FIN-006, which exports but also writes expenses.
  return {
      {.screenId = "FIN-001",
       .route = "/app/finance",
       .component = "screens/finance/FinanceOverviewPage.vue",
       .parentNavigation = "Gestion financière",
       .reads = {read("accounts", "student_fee_assignment", kOptional,
                      "Rien n’est facturé : le taux de recouvrement vaut 0."),
                 read("payments", "payment", kOptional, "Aucun encaissement.")},
       .permissions = {"finance.read"},
       .handling = kReadsLocally,
       .acceptanceCriteria = {"115 000 F encaissés sur 160 000 F de scolarité donnent un taux de "
                              "recouvrement de 71,9 %."}},
      {.screenId = "ENR-001",
       .route = "/app/finance/enrollments",
       .component = "screens/finance/EnrollmentsListPage.vue",
       .parentNavigation = "Gestion financière › Inscriptions et réinscriptions",
       .reads = {read("rows", "student_enrollment", kOptional,
                      "Aucune inscription active pour l’année.")},
       .permissions = {"finance.read", "payments.write", "reports.read", "exports.run"},
       .handling = kExportsLocally,
       .acceptanceCriteria = {"« Enregistrer un paiement » n’apparaît qu’avec payments.write."}},
      {.screenId = "PAY-001",
       .route = "/app/finance/payments",
       .component = "screens/finance/PaymentsListPage.vue",
       .parentNavigation = "Gestion financière › Encaissements",
       .reads = {read("rows", "payment", kOptional, "Aucun paiement pour l’année active.")},
       .permissions = {"finance.read"},
       .handling = kReadsLocally,
       .acceptanceCriteria =
           {"Tout changement de filtre ramène à la page 1 ; 25 lignes par page."}},
      {.screenId = "PAY-002",
       .route = "/app/finance/payments/new",
       .component = "screens/finance/PaymentNewPage.vue",
       .parentNavigation = "Gestion financière › Encaissements › Nouveau paiement",
       .reads = {read(
           "targets", "student_fee_assignment", kRequired,
           "Aucun frais restant à payer pour cet élève. Vérifiez la configuration tarifaire.")},
       .permissions = {"finance.read", "payments.write", "fees.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Les paramètres classId et studentId présélectionnent la classe et "
                              "l’élève quand ils figurent dans les listes."}},
      {.screenId = "PAY-003",
       .route = "/app/finance/payments/:id",
       .component = "screens/finance/PaymentDetailPage.vue",
       .parentNavigation = "Gestion financière › Encaissements › Reçu",
       .reads = {read("payment", "payment", kRequired, "Le paiement est introuvable pour l’année."),
                 read("prints", "receipt_print", kOptional,
                      "Aucune impression : la limite du poste est entière.")},
       .permissions = {"finance.read", "receipts.download", "payments.cancel"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Un poste limité à une impression imprime ou télécharge le reçu une fois, puis les "
            "deux boutons restent désactivés ; la Direction peut encore l’imprimer."}},
      {.screenId = "PAY-004",
       .route = "/app/finance/payments/:id/edit",
       .component = "screens/finance/PaymentEditPage.vue",
       .parentNavigation = "Gestion financière › Encaissements › Correction du reçu",
       .reads = {read("payment", "payment", kRequired,
                      "Le paiement est introuvable pour l’année.")},
       .permissions = {"finance.read", "payments.cancel"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"La correction n’est ouverte qu’aux postes qui détiennent payments.cancel."}},
      {.screenId = "ACC-001",
       .route = "/app/finance/students",
       .component = "screens/finance/StudentAccountsPage.vue",
       .parentNavigation = "Gestion financière › Suivi des élèves",
       .reads = {read("rows", "student_enrollment", kOptional, "Aucun compte pour l’année.")},
       .permissions = {"finance.read"},
       .handling = kReadsLocally,
       .acceptanceCriteria =
           {"Un solde positif sans échéance passée affiche « Solde ouvert » et non un retard."}},
      {.screenId = "FEE-001",
       .route = "/app/finance/fees",
       .component = "screens/finance/TariffsListPage.vue",
       .parentNavigation = "Gestion financière › Tarifs & échéances",
       .reads = {read("classes", "class", kOptional, "Aucune classe pour l’année."),
                 read("plans", "fee_plan", kOptional, "Aucun tarif défini pour la classe.")},
       .permissions = {"finance.read", "fees.write"},
       .handling = kReadsLocally,
       .acceptanceCriteria = {"Pour chaque type de frais, le plan représentatif est l’actif avant "
                              "le brouillon, le plus récent d’abord."}},
      {.screenId = "FEE-006",
       .route = "/app/finance/fees/class/:classId",
       .component = "screens/finance/ClassTariffConfigurationPage.vue",
       .parentNavigation = "Gestion financière › Tarifs & échéances › Configuration des tarifs",
       .reads = {read("plans", "fee_plan", kOptional,
                      "Chaque type de frais part d’une ligne vide.")},
       .permissions = {"finance.read", "fees.write", "archives.execute"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Deux frais connexes de même nom sont refusés avec « Deux frais "
                              "connexes ne peuvent pas avoir le même nom. »"}},
      {.screenId = "FEE-004",
       .route = "/app/finance/fees/new",
       .component = "screens/finance/FeeNewPage.vue",
       .parentNavigation = "Gestion financière › Tarifs & échéances › Nouveau plan de frais",
       .reads = {read("classes", "class", kOptional, "Aucune classe à rattacher au plan.")},
       .permissions = {"finance.read", "fees.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Un nouveau plan part du type scolarité, au statut brouillon, avec "
                              "une ligne « Scolarité » de 0."}},
      {.screenId = "FEE-002",
       .route = "/app/finance/fees/:id",
       .component = "screens/finance/FeeDetailPage.vue",
       .parentNavigation = "Gestion financière › Tarifs & échéances › Plan de frais",
       .reads = {read("plan", "fee_plan", kRequired,
                      "Plan de frais introuvable pour cette année.")},
       .permissions = {"finance.read", "fees.write"},
       .handling = kReadsLocally,
       .acceptanceCriteria =
           {"« Modifier » n’apparaît qu’avec fees.write, sans affectation et hors plan archivé."}},
      {.screenId = "FEE-003",
       .route = "/app/finance/fees/:id/edit",
       .component = "screens/finance/FeeEditPage.vue",
       .parentNavigation = "Gestion financière › Tarifs & échéances › Configurer le plan",
       .reads = {read("plan", "fee_plan", kRequired, "Plan de frais introuvable.")},
       .permissions = {"finance.read", "fees.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Un plan déjà affecté ne peut plus être modifié : ses champs sont désactivés."}},
      {.screenId = "ARR-001",
       .route = "/app/finance/arrears",
       .component = "screens/finance/ArrearsListPage.vue",
       .parentNavigation = "Gestion financière › Impayés",
       .reads = {read("rows", "student_enrollment", kOptional, "Aucun impayé pour l’année.")},
       .permissions = {"finance.read"},
       .handling = kReadsLocally,
       .acceptanceCriteria = {"Un élève en crédit (solde −5 000) affiche « Crédit » et n’apparaît "
                              "pas parmi les impayés."}},
      {.screenId = "FIN-005",
       .route = "/app/finance/recovery",
       .component = "screens/finance/RecoveryReportPage.vue",
       .parentNavigation = "Gestion financière › Suivi du recouvrement",
       .reads = {read("rows", "class", kOptional,
                      "Aucune donnée de recouvrement pour le périmètre actif.")},
       .permissions = {"finance.read", "reports.read"},
       .handling = kExportsLocally,
       .acceptanceCriteria = {"Une classe dont les remises dépassent le montant brut affiche une "
                              "remise égale au brut, un net de 0 et un taux de 0."}},
      {.screenId = "FIN-006",
       .route = "/app/finance/expenses",
       .component = "screens/finance/ExpensesPage.vue",
       .parentNavigation = "Gestion financière › Dépenses",
       .reads = {read("rows", "expense", kOptional, "Aucune dépense pour ce filtre.")},
       .permissions = {"finance.read", "expenses.write", "archives.execute", "reports.read",
                       "exports.run"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Du 2026-03-01 au 2026-03-31, une dépense du 31 mars est gardée, une "
                              "du 1er avril écartée.",
                              "Archiver avec le motif « ok » est refusé."}},
      {.screenId = "PAY-005",
       .route = "/app/finance/payments/:id",
       .component = "screens/finance/PaymentCancelDialog.vue",
       .parentNavigation = "Gestion financière › Encaissements › Annuler le paiement",
       .reads = {read("payment", "payment", kRequired,
                      "Le paiement est introuvable pour l’année.")},
       .permissions = {"finance.read", "payments.cancel"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Un paiement annulé reste listé pour l’historique mais ne compte plus nulle part."}},
      {.screenId = "ACC-010",
       .route = "/app/finance/students",
       .component = "screens/finance/StudentAccountPanel.vue",
       .parentNavigation = "Gestion financière › Suivi des élèves › Compte de l’élève",
       .reads = {read("assignments", "student_fee_assignment", kOptional,
                      "Rien n’est facturé à l’élève pour l’année."),
                 read("payments", "payment", kOptional, "Aucun paiement de l’élève.")},
       .permissions = {"finance.read"},
       .handling = kReadsLocally,
       .acceptanceCriteria = {"Le solde vaut facturé − payé − remises ; une échéance due "
                              "aujourd’hui n’est pas en retard."}},
  };
}

// Holiday-course screens. Every permission list here starts with holiday.read. HOL-019 and HOL-020
// reuse the finance recovery and expense components under holiday routes. As a check of the
// HOL-010 criterion, (12 × 2 + 15 × 1) ÷ 3 = 13.
std::vector<Entry> holidayEntries() {
  // One empty-meaning sentence shared by HOL-011, HOL-003, HOL-006, HOL-017 and HOL-005. It views
  // a literal with static storage, and read() copies it anyway, so the contracts keep it after
  // this function returns.
  constexpr std::string_view kReadsSession = "Sans session de vacances, l’écran ne montre rien.";
  // No holiday entry sets a data port or a mutation. HOL-003 and HOL-006 share
  // HolidayEnrollmentsPage.vue, and HOL-008, HOL-010 and HOL-009 share
  // HolidayStudentDetailPage.vue.
  return {
      {.screenId = "HOL-001",
       .route = "/app/holiday",
       .component = "screens/holiday/HolidayOverviewPage.vue",
       .parentNavigation = "Cours de vacances",
       .reads = {read("session", "holiday_session", kOptional,
                      "Créez votre première session de cours de vacances")},
       .permissions = {"holiday.read", "holiday.sessions.manage"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"« Clôturer » et « Rouvrir » n’apparaissent qu’avec holiday.sessions.manage.",
            "Une session clôturée cache toutes les commandes d’écriture ; les listes restent "
            "lisibles."}},
      {.screenId = "HOL-011",
       .route = "/app/holiday/administration",
       .component = "screens/holiday/HolidayAdministrationOverviewPage.vue",
       .parentNavigation = "Cours de vacances › Administration",
       .reads = {read("enrollments", "holiday_enrollment", kOptional, kReadsSession)},
       .permissions = {"holiday.read", "holiday.enrollments.write"},
       .handling = kReadsLocally,
       .acceptanceCriteria = {"« Dossiers complets » compte les inscriptions qui ont le genre et "
                              "le téléphone du parent."}},
      {.screenId = "HOL-002",
       .route = "/app/holiday/classes",
       .component = "screens/holiday/HolidayClassesPage.vue",
       .parentNavigation = "Cours de vacances › Classes",
       .reads = {read("rows", "holiday_class", kOptional, "Aucune classe configurée.")},
       .permissions = {"holiday.read", "holiday.classes.write", "archives.execute"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"« Archiver la classe » demande la Direction avec archives.execute, "
                              "une session ouverte et une classe vide."}},
      {.screenId = "HOL-007",
       .route = "/app/holiday/classes/:id",
       .component = "screens/holiday/HolidayClassDetailPage.vue",
       .parentNavigation = "Cours de vacances › Classes › Classe",
       .reads = {read("class", "holiday_class", kRequired, "Classe introuvable dans la session.")},
       .permissions = {"holiday.read", "holiday.classes.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Le même nom d’élève est refusé deux fois dans une classe, accepté "
                              "dans une autre classe de la session."}},
      {.screenId = "HOL-003",
       .route = "/app/holiday/students",
       .component = "screens/holiday/HolidayEnrollmentsPage.vue",
       .parentNavigation = "Cours de vacances › Élèves",
       .reads = {read("rows", "holiday_enrollment", kOptional, kReadsSession)},
       .permissions = {"holiday.read", "holiday.enrollments.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Un poste sans holiday.payments.write qui saisit un paiement initial reçoit « Votre "
            "poste ne peut pas enregistrer le paiement initial. » et rien n’est créé."}},
      {.screenId = "HOL-008",
       .route = "/app/holiday/students/:id",
       .component = "screens/holiday/HolidayStudentDetailPage.vue",
       .parentNavigation = "Cours de vacances › Élèves › Dossier élève",
       .reads = {read("enrollment", "holiday_enrollment", kRequired,
                      "Inscription introuvable dans la session.")},
       .permissions = {"holiday.read", "holiday.enrollments.write", "archives.execute"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Avec 20 000 déjà payés, ramener le montant dû à 15 000 est refusé."}},
      {.screenId = "HOL-010",
       .route = "/app/holiday/students/:id/results",
       .component = "screens/holiday/HolidayStudentDetailPage.vue",
       .parentNavigation = "Cours de vacances › Élèves › Dossier élève › Résultats",
       .reads = {read("grades", "holiday_grade", kOptional, "Saisie en cours")},
       .permissions = {"holiday.read", "holiday.enrollments.write"},
       .handling = kReadsLocally,
       .acceptanceCriteria =
           {"Des notes de 12 (coefficient 2) et 15 (coefficient 1) donnent une moyenne de 13."}},
      {.screenId = "HOL-009",
       .route = "/app/holiday/students/:id/payments",
       .component = "screens/holiday/HolidayStudentDetailPage.vue",
       .parentNavigation = "Cours de vacances › Élèves › Dossier élève › Paiements",
       .reads = {read("payments", "holiday_payment", kOptional, "Aucun paiement enregistré.")},
       .permissions = {"holiday.read", "holiday.payments.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Un paiement égal au solde est accepté et laisse un solde de 0 ; un "
                              "franc de plus est refusé."}},
      {.screenId = "HOL-015",
       .route = "/app/holiday/finance",
       .component = "screens/holiday/HolidayFinanceOverviewPage.vue",
       .parentNavigation = "Cours de vacances › Gestion financière",
       .reads = {read("classes", "holiday_class", kOptional, "Aucune classe configurée."),
                 read("payments", "holiday_payment", kOptional, "Aucun encaissement enregistré.")},
       .permissions = {"holiday.read", "holiday.payments.write"},
       .handling = kReadsLocally,
       .acceptanceCriteria = {"« Priorités » liste les quatre plus grands soldes positifs, du plus "
                              "grand au plus petit."}},
      {.screenId = "HOL-006",
       .route = "/app/holiday/payments",
       .component = "screens/holiday/HolidayEnrollmentsPage.vue",
       .parentNavigation = "Cours de vacances › Encaissements",
       .reads = {read("rows", "holiday_enrollment", kOptional, kReadsSession)},
       .permissions = {"holiday.read", "holiday.payments.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Une session clôturée refuse tout encaissement."}},
      {.screenId = "HOL-016",
       .route = "/app/holiday/payments/:id",
       .component = "screens/holiday/HolidayPaymentDetailPage.vue",
       .parentNavigation = "Cours de vacances › Encaissements › Reçu",
       .reads = {read("payment", "holiday_payment", kRequired,
                      "Paiement introuvable dans la session.")},
       .permissions = {"holiday.read", "holiday.payments.write"},
       .handling = kReadsLocally,
       .acceptanceCriteria = {"Le reçu indique le solde restant après l’opération, en FCFA avec le "
                              "groupement français."}},
      {.screenId = "HOL-017",
       .route = "/app/holiday/accounts",
       .component = "screens/holiday/HolidayAccountsPage.vue",
       .parentNavigation = "Cours de vacances › Comptes des élèves",
       .reads = {read("rows", "holiday_enrollment", kOptional, kReadsSession)},
       .permissions = {"holiday.read", "holiday.payments.write"},
       .handling = kReadsLocally,
       .acceptanceCriteria =
           {"Toute recherche ou tout filtre ramène à la page 1 ; 20 lignes par page."}},
      {.screenId = "HOL-018",
       .route = "/app/holiday/tariffs",
       .component = "screens/holiday/HolidayTariffsPage.vue",
       .parentNavigation = "Cours de vacances › Tarifs des classes",
       .reads = {read("rows", "holiday_class", kOptional, "Aucune classe configurée.")},
       .permissions = {"holiday.read", "holiday.payments.write"},
       .handling = kReadsLocally,
       .acceptanceCriteria = {"Chaque classe de la session apparaît avec son montant."}},
      {.screenId = "HOL-019",
       .route = "/app/holiday/recovery",
       .component = "screens/finance/RecoveryReportPage.vue",
       .parentNavigation = "Cours de vacances › Suivi du recouvrement",
       .reads = {read("rows", "holiday_class", kOptional,
                      "Aucune donnée de recouvrement pour le périmètre actif.")},
       .permissions = {"holiday.read", "holiday.reports.read"},
       .handling = kExportsLocally,
       .acceptanceCriteria = {"« Télécharger le PDF » demande reports.read ou holiday.reports.read "
                              "et au moins une ligne affichée."}},
      {.screenId = "HOL-020",
       .route = "/app/holiday/expenses",
       .component = "screens/finance/ExpensesPage.vue",
       .parentNavigation = "Cours de vacances › Dépenses",
       .reads = {read("rows", "expense", kOptional, "Sans session choisie, la liste est vide.")},
       .permissions = {"holiday.read", "expenses.write", "holiday.reports.read"},
       .handling = kQueuesChanges,
       .acceptanceCriteria =
           {"Une dépense liée à la fois à une année et à une session est refusée."}},
      {.screenId = "HOL-012",
       .route = "/app/holiday/pedagogy",
       .component = "screens/holiday/HolidayPedagogyOverviewPage.vue",
       .parentNavigation = "Cours de vacances › Pédagogie",
       .reads = {read("subjects", "holiday_subject", kOptional,
                      "Toutes les classes sont configurées")},
       .permissions = {"holiday.read", "holiday.grades.write"},
       .handling = kReadsLocally,
       .acceptanceCriteria = {"« Notes saisies » vaut les notes saisies sur les notes attendues, "
                              "arrondi au pour cent."}},
      {.screenId = "HOL-013",
       .route = "/app/holiday/subjects",
       .component = "screens/holiday/HolidaySubjectsPage.vue",
       .parentNavigation = "Cours de vacances › Matières",
       .reads = {read("rows", "holiday_subject", kOptional, "Aucune matière pour la classe.")},
       .permissions = {"holiday.read", "holiday.grades.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Une session clôturée refuse toute modification de matière."}},
      {.screenId = "HOL-004",
       .route = "/app/holiday/evaluations",
       .component = "screens/holiday/HolidayEvaluationsPage.vue",
       .parentNavigation = "Cours de vacances › Saisie des notes",
       .reads = {read("grades", "holiday_grade", kOptional, "Aucune note saisie.")},
       .permissions = {"holiday.read", "holiday.grades.write"},
       .handling = kQueuesChanges,
       .acceptanceCriteria = {"Une note de 20,5 sur un barème de 20 est refusée ; une session au "
                              "barème de 10 refuse 11."}},
      {.screenId = "HOL-014",
       .route = "/app/holiday/results",
       .component = "screens/holiday/HolidayResultsReviewPage.vue",
       .parentNavigation = "Cours de vacances › Contrôle des résultats",
       .reads = {read("rows", "holiday_grade", kOptional, "Aucun résultat à contrôler.")},
       .permissions = {"holiday.read", "holiday.grades.write", "holiday.reports.read"},
       .handling = kReadsLocally,
       .acceptanceCriteria =
           {"Une matière sans note est écartée de la moyenne et rend la ligne incomplète."}},
      {.screenId = "HOL-005",
       .route = "/app/holiday/reports",
       .component = "screens/holiday/HolidayReportsPage.vue",
       .parentNavigation = "Cours de vacances › Relevés de notes",
       .reads = {read("rows", "holiday_enrollment", kOptional, kReadsSession)},
       .permissions = {"holiday.read", "holiday.reports.read"},
       .handling = kReadsLocally,
       .acceptanceCriteria = {"Un élève complet à exactement la moitié du barème est « Admis » ; "
                              "une note manquante donne « Incomplet ».",
                              "Une ligne ouvre /app/holiday/reports/<inscription>/preview."}},
  };
}

// Screen ids kept apart from the registry. None of them has an entry in the five groups, so
// findScreenContract returns nullptr for each. The array has static storage, which lets
// screensWithoutPermissionKey return a span over it without copying.
constexpr std::string_view kScreensWithoutPermissionKey[] = {
    "SYS-001",  "SYS-002", "SYS-003", "AUTH-WEB-001", "ONB-001", "AUTH-001",
    "AUTH-002", "GLB-003", "GLB-006", "GLB-004",      "DIR-001",
};

// Joins the five groups in a fixed order (shell and configuration, administration, pedagogy,
// finance, holiday), which becomes the registry order and the order problems are reported in.
// Validation runs once over the joined list, so a screenId repeated across two groups is caught
// too.
std::vector<ScreenContract> buildRegistry() {
  std::vector<ScreenContract> contracts;
  // Each group function runs once. The loop variable is a by-value copy of that group's vector,
  // which is what lets the inner loop move each Entry out.
  for (auto entries : {shellAndConfigurationEntries(), administrationEntries(), pedagogyEntries(),
                       financeEntries(), holidayEntries()}) {
    // contractOf takes over the Entry's vectors; the moved-from Entry is not read again.
    for (Entry& entry : entries) contracts.push_back(contractOf(std::move(entry)));
  }
  // Any problem aborts the build, but only the first message goes into the error, e.g. "Contrat
  // STU-001 invalide: Composant vide". Fixing one contract can therefore reveal the next on the
  // following run.
  if (const auto problems = validateScreenContracts(contracts); !problems.empty()) {
    // The error carries the message and the code invalid_screen_contract. It reaches whoever first
    // asked screenContracts or findScreenContract for the registry.
    throw UserError(problems.front(), "invalid_screen_contract");
  }
  return contracts;
}

// A text counts as blank when trimmed() leaves nothing. The function is used directly and as the
// predicate of std::all_of; std::string arguments convert to the view.
bool blank(std::string_view text) {
  return trimmed(text).empty();
}

// How a problem names an element of a list: its own name, else its position from 1.
std::string nameOr(const std::string& name, size_t index) {
  // For example, a read with a blank key at index 0 is named #1, and one keyed record is named
  // record.
  return blank(name) ? "#" + std::to_string(index + 1) : name;
}

// Only kReinforced has its own wire name; every other confirmation value is written as none.
std::string_view wireName(MutationConfirmation confirmation) {
  return confirmation == MutationConfirmation::kReinforced ? "reinforced" : "none";
}

}  // namespace

// Collects every problem of one contract in a fixed order. The order is: data port, component,
// breadcrumb, reads present, permissions, criteria, then each read, each mutation, and finally the
// unknown actions on one line. It does not inspect screenId, route, handling, required flags or
// validation lists. An empty result means the contract passed.
std::vector<std::string> contractProblems(const ScreenContract& contract) {
  std::vector<std::string> problems;
  // An empty data port is allowed; only a non-empty one must pass isKnownDataPort.
  if (!contract.dataPort.empty() && !isKnownDataPort(contract.dataPort)) {
    problems.push_back("Port de données inconnu: " + contract.dataPort);
  }
  // Component and breadcrumb only need text; their format is not checked.
  if (blank(contract.component)) problems.emplace_back("Composant vide");
  if (blank(contract.parentNavigation)) problems.emplace_back("Fil d’Ariane vide");
  // A screen with no read at all is refused, even one that mainly writes.
  if (contract.reads.empty()) problems.emplace_back("Aucune lecture");
  // std::all_of is true on an empty range, so an empty permission list and a list of only blank
  // keys both give this problem. One non-blank key clears it.
  if (std::all_of(contract.permissions.begin(), contract.permissions.end(), blank)) {
    problems.emplace_back("Aucune permission");
  }
  // Same rule as for permissions: no criteria, or only blank ones, fails.
  if (std::all_of(contract.acceptanceCriteria.begin(), contract.acceptanceCriteria.end(), blank)) {
    problems.emplace_back("Aucun critère d’acceptation");
  }
  // Each read is checked on its own. The required flag is not checked, because either value is
  // valid.
  for (size_t i = 0; i < contract.reads.size(); ++i) {
    const ContractRead& r = contract.reads[i];
    // Key, entity and empty meaning must all carry text. One message is added per incomplete read.
    if (blank(r.key) || blank(r.entity) || blank(r.emptyMeaning)) {
      // The read is named by its key, or by its position from 1 when the key itself is blank.
      problems.push_back("Lecture incomplète: " + nameOr(r.key, i));
    }
  }
  // Unknown action ids, gathered so they are reported once, together, after all the per-mutation
  // messages.
  std::vector<std::string> unknownActions;
  for (size_t i = 0; i < contract.mutations.size(); ++i) {
    const ContractMutation& m = contract.mutations[i];
    // A mutation missing any of its four text fields is reported by id, or by position when the id
    // is blank. Confirmation and validation are not checked.
    if (blank(m.actionId) || blank(m.kind) || blank(m.entity) || blank(m.useCase)) {
      problems.push_back("Mutation incomplète: " + nameOr(m.actionId, i));
    }
    // Keeps repeats out of the report: two mutations with the same unknown id give a single entry.
    // The list holds only ids already found unknown, so the search stays short.
    const bool listed =
        std::find(unknownActions.begin(), unknownActions.end(), m.actionId) != unknownActions.end();
    // A blank id is skipped here, since it was already reported as incomplete just above.
    if (!blank(m.actionId) && !isKnownAction(m.actionId) && !listed) {
      unknownActions.push_back(m.actionId);
    }
  }
  if (!unknownActions.empty()) {
    // All unknown ids in first-seen order, joined by comma and space, e.g. "Actions inconnues:
    // a.b, c.d".
    problems.push_back("Actions inconnues: " + joinedWith(unknownActions, ", "));
  }
  return problems;
}

// Checks a list of contracts and returns one line per problem found, in list order; an empty
// result means all passed. Each contract can give at most two lines: one for a repeated id and one
// with all its other problems joined by semicolons.
std::vector<std::string> validateScreenContracts(std::span<const ScreenContract> contracts) {
  std::vector<std::string> problems;
  // Views into the contracts' own screenId strings. They stay valid for this call because the
  // span's contracts outlive it.
  std::vector<std::string_view> seen;
  for (const ScreenContract& contract : contracts) {
    // Every line for this contract starts with its id, so each message names its screen even after
    // all lines are gathered into one list.
    const std::string prefix = "Contrat " + contract.screenId + " invalide: ";
    // The first occurrence of an id passes and each later one is flagged, so three contracts
    // sharing one id give two duplicate lines.
    if (std::find(seen.begin(), seen.end(), contract.screenId) != seen.end()) {
      problems.push_back(prefix + "déclaré plusieurs fois");
    }
    // Pushed even for a repeat. The match is already there, so this only lengthens the list and
    // changes no result.
    seen.push_back(contract.screenId);
    // All of a contract's reasons share one line, e.g. "Contrat CFG-001 invalide: Composant vide;
    // Aucune lecture".
    if (const auto reasons = contractProblems(contract); !reasons.empty()) {
      problems.push_back(prefix + joinedWith(reasons, "; "));
    }
  }
  return problems;
}

// Returns the one registry of the program; the reference stays valid for the rest of the run. The
// first call builds and checks the registry, and C++ makes concurrent first callers wait for that
// single initialisation.
const std::vector<ScreenContract>& screenContracts() {
  // An initialisation that raises is tried again at the next call, which raises again.
  static const std::vector<ScreenContract> contracts = buildRegistry();
  return contracts;
}

// Linear search by exact screenId. It returns a pointer into the static registry, or nullptr for
// an unknown id, including every id in kScreensWithoutPermissionKey. It builds the registry when
// needed, so it can throw just as screenContracts does.
const ScreenContract* findScreenContract(std::string_view screenId) {
  const auto& contracts = screenContracts();
  const auto found =
      std::find_if(contracts.begin(), contracts.end(),
                   [&](const ScreenContract& contract) { return contract.screenId == screenId; });
  // Ids are checked for repeats at build time, so the first match is the only one.
  return found == contracts.end() ? nullptr : &*found;
}

// The span views the static array, so it outlives any caller. It lists the eleven ids in their
// declared order.
std::span<const std::string_view> screensWithoutPermissionKey() {
  return kScreensWithoutPermissionKey;
}

// Writes one contract as a JSON object whose keys match the C++ field names. Enum fields go
// through wireName.
Json toJson(const ScreenContract& contract) {
  Json json = {{"screenId", contract.screenId},
               {"route", contract.route},
               {"component", contract.component},
               {"parentNavigation", contract.parentNavigation}};
  // dataPort appears only when set, so a reader must take a missing key as no data port.
  if (!contract.dataPort.empty()) json["dataPort"] = contract.dataPort;
  // Set to an empty array before the loop, so the reads key is present even when no read is
  // pushed.
  json["reads"] = Json::array();
  for (const ContractRead& r : contract.reads) {
    // Each read keeps its key, entity, required flag and empty meaning under the same names as the
    // fields.
    json["reads"].push_back({{"key", r.key},
                             {"entity", r.entity},
                             {"required", r.required},
                             {"emptyMeaning", r.emptyMeaning}});
  }
  // Same for mutations, which are often empty; the key is still written as an empty array.
  json["mutations"] = Json::array();
  for (const ContractMutation& m : contract.mutations) {
    // The confirmation is written as reinforced or none by the wireName above. The validation list
    // is written as the strings it holds, in order.
    json["mutations"].push_back({{"actionId", m.actionId},
                                 {"kind", m.kind},
                                 {"entity", m.entity},
                                 {"useCase", m.useCase},
                                 {"confirmation", wireName(m.confirmation)},
                                 {"validation", m.validation}});
  }
  // Permissions and, below, acceptance criteria are written as plain string arrays in their
  // declared order.
  json["permissions"] = contract.permissions;
  // audit, offline and sync are written through wireName overloads for their own enum types.
  json["audit"] = wireName(contract.audit);
  json["offline"] = wireName(contract.offline);
  json["sync"] = wireName(contract.sync);
  json["acceptanceCriteria"] = contract.acceptanceCriteria;
  return json;
}

}  // namespace vantrel
