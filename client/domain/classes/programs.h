#pragma once
// Programs ("Programmes & filières"): the stable offer that waves and promotions belong to,
// one `program` record each, attached to a section. The program manager lists them with the
// number of active groups of the year, saves and archives them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "classes/record_writes.h"
#include "records/read_view.h"
#include "support/json.h"
#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

inline constexpr std::string_view kProgramNotFound = "Programme introuvable.";

struct ProgramRow {
  std::string id;
  std::optional<std::string> gradingProfileId;
  std::optional<std::string> profileName;  // the section's name when it is known
  std::string name;
  std::string shortName;
  std::string status;  // "active" when blank
  // Classes of the year with this program and status "active".
  int64_t activeGroupCount = 0;
};

// The school's programs, archived ones included, in record order.
std::vector<ProgramRow> listRemotePrograms(const ReadView& view, std::string_view schoolId,
                                           std::string_view yearId);

struct ProgramForm {
  std::string id;  // "" for a new program
  std::string gradingProfileId;
  std::string name;
  std::string shortName;
};

// A program save (classes.write): "Le nom du programme est obligatoire." for a blank name,
// kProgramNotFound for an id the school does not have; the stored data with `id`, `schoolId`,
// `gradingProfileId` (the form's, else the first section), trimmed `name` and `shortName`
// and `status` "active" written over it.
ClassAreaChanges planProgramSave(const ReadView& view, std::string_view schoolId,
                                 const ProgramForm& form,
                                 const std::optional<ActivePostContext>& acting,
                                 RandomSource& random);

// Archiving a program (archives.execute): kProgramNotFound for an unknown one, else the
// program with `status` "archived". The reason the dialog asks for is not kept. Whether a
// wave of the program is still active is the screen's to weigh (activeGroupCount).
ClassAreaChanges planProgramArchive(const ReadView& view, std::string_view schoolId,
                                    std::string_view programId,
                                    const std::optional<ActivePostContext>& acting);

// Returns the program's identifier.
std::string saveRemoteProgram(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                              const ProgramForm& form, RandomSource& random);
void archiveRemoteProgram(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                          std::string_view programId);

// {id, grading_profile_id, profile_name, name, short_name, status, active_group_count}.
Json toJson(const ProgramRow& row);

}  // namespace vantrel
