#pragma once
// The global search of the shell (Ctrl/Cmd+K). In a holiday session it finds the session's
// pupils, classes and payments first. In every work context it then finds the school's years
// (for a post holding years.read), its posts (posts.manage) and the school itself by its name
// (settings.read): the permissions of the screens they lead to. Case and accents do not
// count. Results are grouped in sections, at most 30 in all, each leading to a screen.

#include <string>
#include <vector>

#include "records/read_view.h"
#include "shell/work_context.h"
#include "support/json.h"

namespace vantrel {

struct SearchResult {
  // "Élèves de la session", "Classes de la session", "Paiements de la session", "Années
  // scolaires", "Postes", "Établissement".
  std::string section;
  std::string label;
  std::string subtitle;
  std::string to;  // the screen the result opens
};

inline constexpr size_t kMaxSearchResults = 30;
inline constexpr size_t kMinSearchLength = 2;  // characters, after trimming

// The results for `query` in `context` for a post holding `permissions`. A query shorter than
// two characters, no context or no permission gives none. Results leading to a switched-off
// route are dropped.
std::vector<SearchResult> globalSearch(const ReadView& view, const WorkContextOption* context,
                                       const std::vector<std::string>& permissions,
                                       const std::string& query);

Json toJson(const SearchResult& result);

}  // namespace vantrel
