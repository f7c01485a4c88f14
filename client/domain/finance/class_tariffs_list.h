#pragma once
// The tariffs list ("Tarifs et échéances"): one row per class of the year that is not archived,
// in class order, with what the class charges — registration, re-registration, tuition and its
// instalments, its extras — and whether it is configured; the figures above the table, the
// warning about plans that name no class, the search, the state filter and the pages; and the
// list's export dataset.
//
// Pure functions of the read view, which is already narrowed to the acting post's sections.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "support/json.h"

namespace vantrel {

inline constexpr int64_t kTariffsPageSize = 15;

struct TariffListRow {
  std::string classId;
  std::string className;
  // The most pupils any of the row's plans counts (the fee plans list's figure).
  int64_t studentCount = 0;
  std::string studentsText;  // "{n} élève(s)"
  // Each kind's representative plan among the class's plans that are not archived: an active
  // one before a draft, the newest first. None without plan.
  std::optional<int64_t> registrationAmount;
  std::optional<int64_t> reRegistrationAmount;
  std::optional<int64_t> tuitionAmount;
  int64_t installmentCount = 0;  // the tuition's
  std::string installmentsText;  // "{n} échéance(s)", "Paiement libre" for none
  // The class's extras that are not archived: automatic ones summed, optional ones apart.
  int64_t automaticExtrasAmount = 0;
  int64_t automaticExtrasCount = 0;
  std::string automaticExtrasText;  // "{n} frais"
  int64_t optionalExtrasAmount = 0;
  int64_t optionalExtrasCount = 0;
  std::string optionalExtrasText;  // "+ {n} optionnel(s) · {amount} hors attendu", "" for none
  bool configured = false;         // one of those plans is active
  std::string stateLabel;          // "Configurée", "À configurer"
};

// The figures above the table, over every class of the year whatever the search and filter.
struct TariffListFigures {
  int64_t classCount = 0;
  int64_t configuredCount = 0;       // "Classes configurées": configured / all
  int64_t unconfiguredCount = 0;     // "Classes à configurer" ("Sans tarif actif")
  int64_t installmentCount = 0;      // "Échéances définies": the rows' instalments
  int64_t automaticExtrasCount = 0;  // "Frais connexes"
  // Plans of the year that name no class: "{n} ancien(s) tarif(s) sans classe", "" for none.
  int64_t classlessPlanCount = 0;
  std::string classlessWarning;
};

struct TariffListQuery {
  std::string search;  // over class names, in French lower case
  std::string state;   // "" every class, "configured", "unconfigured"
  int64_t page = 1;
};

struct TariffListPage {
  std::vector<TariffListRow> rows;  // the page's
  TariffListFigures figures;
  int64_t total = 0;  // the rows the search and filter keep
  int64_t page = 1;   // the page asked, brought within 1 … pageCount
  int64_t pageCount = 1;
  std::string pageText;  // "Page {p} sur {n}"
  // "Créez d’abord une classe pour définir ses tarifs." without classes, "Aucune classe ne
  // correspond aux filtres." when the search and filter keep none, else "".
  std::string emptyText;
};

// Every row of the year, in class order.
std::vector<TariffListRow> listClassTariffRows(const ReadView& view, std::string_view schoolId,
                                               std::string_view yearId);

TariffListPage queryClassTariffs(const ReadView& view, std::string_view schoolId,
                                 std::string_view yearId, const TariffListQuery& query);

// The export dataset "Tarifs et échéances par classe" of every row the search and the filter
// keep: {title, subtitle, schoolName, yearName, filters ("Recherche : …", "État : …"),
// columns: [{key, label, type, width}], rows}.
Json classTariffsExportDataset(const ReadView& view, std::string_view schoolId,
                               std::string_view yearId, const TariffListQuery& query,
                               const std::string& schoolName, const std::string& yearName);

Json toJson(const TariffListRow& row);
Json toJson(const TariffListPage& page);

}  // namespace vantrel
