/*
 * Builds the export dataset of the posts screen from a list of PostSummary values. A fixed table
 * gives seven columns as {key, label, type}, and each post becomes one row, in the order given,
 * keyed by those same column keys. Row cells come straight from the summary fields; only the
 * status goes through a local French label. Titles, school and year names and an empty filter list
 * complete the dataset.
 */
#include "posts/posts_export.h"

#include <array>
#include <initializer_list>

#include "support/text.h"

namespace vantrel {
namespace {

// Any status other than locked or archived, including an empty or unknown one, shows as "Actif".
std::string statusLabel(const std::string& status) {
  if (status == kPostLocked) return "Verrouillé";
  if (status == kPostArchived) return "Archivé";
  return "Actif";
}

}  // namespace

Json postsExportDataset(const std::vector<PostSummary>& posts, const std::string& schoolName,
                        const std::string& yearName) {
  Json columns = Json::array();
  // Each key here must match a key that the rows below fill, or that column would stay empty.
  for (const auto& [key, label, type] : std::initializer_list<std::array<const char*, 3>>{
           {"label", "Poste", "text"},
           {"holder", "Titulaire", "text"},
           {"role", "Rôle", "text"},
           {"sections", "Sections", "text"},
           {"protection", "Protection", "status"},
           {"devices", "Appareils", "number"},
           {"status", "Statut", "status"},
       }) {
    columns.push_back({{"key", key}, {"label", label}, {"type", type}});
  }
  Json rows = Json::array();
  for (const PostSummary& post : posts) {
    rows.push_back({
        {"label", post.label},
        {"holder", post.holderName ? Json(*post.holderName) : Json()},
        {"role", post.roleLabel},
        {"sections", post.sectionLabels.empty() ? "Toutes les sections"
                                                : joinedWith(post.sectionLabels, " · ")},
        {"protection", post.hasPin ? "Code activé" : "Sans code"},
        {"devices", post.assignedDeviceCount},
        {"status", statusLabel(post.status)},
    });
  }
  return Json{{"title", "Postes de l’établissement"},
              {"subtitle", "Postes & accès"},
              {"schoolName", schoolName},
              {"yearName", yearName},
              {"filters", Json::array()},
              {"columns", std::move(columns)},
              {"rows", std::move(rows)}};
}

}  // namespace vantrel
