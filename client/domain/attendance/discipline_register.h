#pragma once
// The register of incidents ("Manquements et punitions"): the year's incidents of the pupils
// the post sees, with the pupil's name and class, searched and filtered by class; and the
// incident form, new or loaded with an incident to correct.
//
// Pure functions of the read view.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "attendance/attendance_records.h"
#include "attendance/school_life_selection.h"
#include "records/read_view.h"

namespace vantrel {

struct DisciplineRow {
  std::string id;
  int64_t version = 0;
  std::string studentId;
  std::string enrollmentId;
  std::string classId;
  std::string className;
  std::string fullName;
  std::string matricule;
  std::string occurredOn;
  std::string kind;
  std::string severity;
  std::string severityLabel;
  std::string description;
  std::string resolution;       // "" without one
  std::string resolutionLabel;  // the resolution or "—"
};

// A pupil of the form's choice: "<name> · <class>".
struct DisciplinePupilChoice {
  SchoolLifePupil pupil;
  std::string label;
};

struct DisciplineRegisterQuery {
  std::string classId;  // "" for every class
  std::string search;   // over the name, the class and the description, case and accents ignored
};

struct DisciplineRegister {
  std::vector<SchoolLifeClass> classes;  // the class filter's choices after "Toutes les classes"
  std::vector<DisciplinePupilChoice> students;
  // The incidents the search keeps, the latest day first, then by pupil in French order.
  std::vector<DisciplineRow> rows;
  std::string countText;  // "<n> incident" or "<n> incidents"
  std::string emptyText;  // "Aucun manquement enregistré." without rows, else ""
  bool canWrite = false;  // discipline.write: the form editable and the rows' edit buttons
  std::vector<SchoolLifeChoice> severityChoices;
};

// discipline.read.
DisciplineRegister getDisciplineRegister(const ReadView& view, std::string_view schoolId,
                                         std::string_view yearId,
                                         const DisciplineRegisterQuery& query,
                                         const std::optional<ActivePostContext>& acting);

// The incident as the form sends it to be saved.
struct DisciplineEventInput {
  std::string id;  // "" for a new incident
  std::string studentId;
  std::string occurredOn;
  std::string kind;
  std::string severity = std::string(kInfoSeverity);
  std::string description;
  std::string resolution;
};

// The form of a new incident ("Nouveau manquement") or of one to correct ("Modifier le
// manquement").
struct DisciplineForm {
  std::string title;
  std::string note;  // "Les informations restent visibles dans « Vie scolaire » du dossier."
  std::string
      submitLabel;  // the page's button: "Ajouter le manquement" / "Enregistrer la correction"
  bool correcting = false;  // "Annuler la correction" shown
  bool readOnly = true;     // without discipline.write
  DisciplineEventInput values;
};

// A new incident: the first pupil of the register preselected, today's date, the kind
// "Manquement" and the severity "info". With `eventId`, that incident of the register;
// "Manquement introuvable." when the post does not see it. discipline.read.
DisciplineForm disciplineForm(const ReadView& view, std::string_view schoolId,
                              std::string_view yearId, std::string_view eventId,
                              std::string_view today,
                              const std::optional<ActivePostContext>& acting);

}  // namespace vantrel
