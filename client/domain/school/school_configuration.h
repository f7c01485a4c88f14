#pragma once
// The school configuration screen: the school's identity, governance and contacts, and its
// sections with their types and heads. Reading gives the form; saving checks it, derives the
// school's kind and sector from its sections, seeds what a new section needs, and writes
// everything in one batch.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "access/effective_permissions.h"
#include "records/read_view.h"
#include "support/json.h"
#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

// The form of a school that has no record yet: every field blank (null) but the defaults, the
// name "Établissement Vantrel", the country "Bénin", the kind and sector "mixed"; version 0.
Json blankSchoolForm(const std::string& schoolId);

// What "Ajouter une section" adds after the `sectionCount` sections being edited: "Nouvelle
// section", general sector, of the primary type, placed last; unsaved (id "", version 0), its
// heads blank.
Json newSectionDraft(const std::string& schoolId, int64_t sectionCount);

// The form of the school (snake_case fields, blanks as null, with the defaults of
// blankSchoolForm), or null when the school has no record yet.
Json readSchoolSettings(const ReadView& view, const std::string& schoolId);

// The school's sections (non-archived grading profiles), by position.
std::vector<Json> listSections(const ReadView& view, const std::string& schoolId);

// The first problem of the form and its sections, in the screen's order, or nothing.
std::optional<std::string> schoolConfigurationError(const Json& form,
                                                    const std::vector<Json>& sections);

// The batch that saves the form and the full edited list of sections. Checks `settings.write`
// first, then the form; raises UserError with the first problem and writes nothing.
std::vector<RecordChange> planSchoolConfiguration(const ReadView& view, const std::string& schoolId,
                                                  const Json& form,
                                                  const std::vector<Json>& sections,
                                                  const std::optional<ActivePostContext>& post,
                                                  RandomSource& random);

void saveSchoolConfiguration(WorkspaceStore& store, const std::optional<ActivePostContext>& post,
                             const Json& form, const std::vector<Json>& sections,
                             RandomSource& random);

}  // namespace vantrel
