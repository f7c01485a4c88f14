/*
 * Builds the per-class tariff table of one school year and serves it as a paged, filtered list and
 * as an export dataset. listClassTariffRows groups the year's non-archived fee plans under every
 * class they name, then rowOf picks one representative plan per fee kind and totals the extras of
 * each class. queryClassTariffs computes the figures over all rows, then lets kept apply the
 * search and state filter, and only then cuts out a page. The export reuses the same rows and
 * filter but ignores the page. The toJson overloads write rows with snake_case keys and the page
 * envelope with camelCase keys.
 */
#include "finance/class_tariffs_list.h"

#include <algorithm>
#include <unordered_map>

#include "classes/class_order.h"
#include "classes/class_records.h"
#include "finance/fee_kinds.h"
#include "finance/fee_plans.h"
#include "support/french_text.h"
#include "support/money.h"
#include "support/text.h"

namespace vantrel {
namespace {

// An active plan before a draft, then the newest.
bool representsBetter(const FeePlanRow& a, const FeePlanRow& b) {
  // Any status other than "active" ranks below active, so an old active plan beats a newer
  // non-active one; between two of the same standing, the greater createdAt wins.
  const bool aActive = a.status == "active";
  const bool bActive = b.status == "active";
  if (aActive != bActive) return aActive;
  return a.createdAt > b.createdAt;
}

// Number, space, then the words as given: counted(3, "frais") gives "3 frais". No plural agreement
// is made, which is why callers pass "(s)" forms.
std::string counted(int64_t count, std::string_view words) {
  return std::to_string(count) + " " + std::string(words);
}

TariffListRow rowOf(const ClassRecord& record, const std::vector<const FeePlanRow*>& plans) {
  TariffListRow row{.classId = record.id, .className = record.name};
  // Indexed by feeKindOrder. Slots 0, 1 and 2 are written to the registration, re-registration and
  // tuition amounts, following the order of `amounts` below.
  const FeePlanRow* chosen[3] = {nullptr, nullptr, nullptr};
  // Holds only the extras and the winning plan of each slot, so the student count ignores plans
  // that lost to a representative.
  std::vector<const FeePlanRow*> shown;
  for (const FeePlanRow* plan : plans) {
    // Extras do not compete for a slot: every one is summed. Example: automatic extras of 5000 and
    // 3000 plus an optional one of 2000 give automaticExtrasAmount 8000 with count 2, and
    // optionalExtrasAmount 2000 with count 1.
    if (plan->kind == kExtraFee) {
      shown.push_back(plan);
      row.configured = row.configured || plan->status == "active";
      if (plan->automatic) {
        row.automaticExtrasAmount += plan->totalAmount;
        ++row.automaticExtrasCount;
      } else {
        row.optionalExtrasAmount += plan->totalAmount;
        ++row.optionalExtrasCount;
      }
      continue;
    }
    const int slot = feeKindOrder(plan->kind);
    // Kinds ordered after tuition have no column in the row and are dropped.
    if (slot > 2) continue;
    // The first plan of a slot is taken as is; a later one replaces it only if it ranks better.
    if (!chosen[slot] || representsBetter(*plan, *chosen[slot])) chosen[slot] = plan;
  }
  std::optional<int64_t>* amounts[3] = {&row.registrationAmount, &row.reRegistrationAmount,
                                        &row.tuitionAmount};
  for (int slot = 0; slot < 3; ++slot) {
    // A kind with no plan leaves its amount empty, which the JSON writes as null rather than 0.
    if (!chosen[slot]) continue;
    *amounts[slot] = chosen[slot]->totalAmount;
    shown.push_back(chosen[slot]);
    // Since the comparator prefers active plans, an active plan of a kind is always the one
    // chosen, so this test sees it.
    row.configured = row.configured || chosen[slot]->status == "active";
  }
  for (const FeePlanRow* plan : shown) {
    row.studentCount = std::max(row.studentCount, plan->studentCount);
  }
  row.studentsText = counted(row.studentCount, "élève(s)");
  // Instalments come from the tuition plan only; without a tuition plan the row reads "Paiement
  // libre".
  row.installmentCount = chosen[2] ? chosen[2]->installmentCount : 0;
  row.installmentsText =
      row.installmentCount == 0 ? "Paiement libre" : counted(row.installmentCount, "échéance(s)");
  row.automaticExtrasText = counted(row.automaticExtrasCount, "frais");
  // Stays empty when there are no optional extras.
  if (row.optionalExtrasCount > 0) {
    row.optionalExtrasText = "+ " + counted(row.optionalExtrasCount, "optionnel(s)") + " · " +
                             formatMoney(row.optionalExtrasAmount) + " hors attendu";
  }
  row.stateLabel = row.configured ? "Configurée" : "À configurer";
  return row;
}

bool keeps(const TariffListRow& row, const std::string& search, const std::string& state) {
  // Any other state value filters nothing.
  if (state == "configured" && !row.configured) return false;
  if (state == "unconfigured" && row.configured) return false;
  // `search` must already be trimmed and passed through lowerFrench, as kept does, so both sides
  // use the same case folding.
  return search.empty() || lowerFrench(row.className).find(search) != std::string::npos;
}

// Returns pointers into `rows`, which must outlive the result.
std::vector<const TariffListRow*> kept(const std::vector<TariffListRow>& rows,
                                       const TariffListQuery& query) {
  const std::string search = lowerFrench(trimmed(query.search));
  std::vector<const TariffListRow*> matching;
  for (const TariffListRow& row : rows) {
    if (keeps(row, search, query.state)) matching.push_back(&row);
  }
  return matching;
}

// Keeps "no plan of this kind" (null) apart from a plan whose amount is 0.
Json nullable(const std::optional<int64_t>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

std::vector<TariffListRow> listClassTariffRows(const ReadView& view, std::string_view schoolId,
                                               std::string_view yearId) {
  const std::vector<FeePlanRow> plans = listFeePlans(view, yearId);
  std::unordered_map<std::string, std::vector<const FeePlanRow*>> byClass;
  for (const FeePlanRow& plan : plans) {
    // Archived plans give no amounts and cannot make a class configured.
    if (plan.status == "archived") continue;
    // A plan naming several classes is listed under each of them; a plan whose classes are not
    // among the year's classes never reaches a row.
    for (const std::string& classId : plan.classIds) byClass[classId].push_back(&plan);
  }
  std::vector<ClassRecord> classes = yearClasses(view, schoolId, yearId);
  sortClasses(
      classes, [](const ClassRecord& c) -> const std::string& { return c.name; },
      [](const ClassRecord& c) -> const std::string& { return c.level; });
  std::vector<TariffListRow> rows;
  rows.reserve(classes.size());
  // operator[] gives a class without plans an empty list, which yields a row with no amounts that
  // is not configured. The pointers in byClass point into `plans`, which lives until the return;
  // rowOf copies what it needs.
  for (const ClassRecord& record : classes) rows.push_back(rowOf(record, byClass[record.id]));
  return rows;
}

TariffListPage queryClassTariffs(const ReadView& view, std::string_view schoolId,
                                 std::string_view yearId, const TariffListQuery& query) {
  const std::vector<TariffListRow> rows = listClassTariffRows(view, schoolId, yearId);
  TariffListPage page;
  TariffListFigures& figures = page.figures;
  // The figures cover every class, before the search, the state filter or paging.
  figures.classCount = static_cast<int64_t>(rows.size());
  for (const TariffListRow& row : rows) {
    figures.configuredCount += row.configured ? 1 : 0;
    figures.installmentCount += row.installmentCount;
    figures.automaticExtrasCount += row.automaticExtrasCount;
  }
  figures.unconfiguredCount = figures.classCount - figures.configuredCount;
  // Counted from the year's plan records with no status check, unlike the rows, which skip
  // archived plans.
  for (const FeePlanRecord& plan : yearFeePlans(view, yearId)) {
    if (plan.classIds.empty()) ++figures.classlessPlanCount;
  }
  if (figures.classlessPlanCount > 0) {
    figures.classlessWarning =
        counted(figures.classlessPlanCount, "ancien(s) tarif(s) sans classe");
  }

  const std::vector<const TariffListRow*> matching = kept(rows, query);
  page.total = static_cast<int64_t>(matching.size());
  // Ceiling division with a floor of 1: 31 matches give (31 + 14) / 15 = 3 pages, and 0 matches
  // still give 1 page, so "Page 1 sur 1" is shown.
  page.pageCount = std::max<int64_t>(1, (page.total + kTariffsPageSize - 1) / kTariffsPageSize);
  // Out-of-range pages are clamped rather than rejected: page 0 becomes 1, and page 9 of 3 becomes
  // 3.
  page.page = std::clamp<int64_t>(query.page, 1, page.pageCount);
  const size_t first = static_cast<size_t>((page.page - 1) * kTariffsPageSize);
  // Page 3 of 31 matches starts at index 30 and holds that single row.
  for (size_t at = first; at < matching.size() && at < first + kTariffsPageSize; ++at) {
    page.rows.push_back(*matching[at]);
  }
  page.pageText = "Page " + std::to_string(page.page) + " sur " + std::to_string(page.pageCount);
  // Checked on all rows first, so a year without classes gets the "create a class" message even
  // when a filter is set.
  if (rows.empty()) {
    page.emptyText = "Créez d’abord une classe pour définir ses tarifs.";
  } else if (matching.empty()) {
    page.emptyText = "Aucune classe ne correspond aux filtres.";
  }
  return page;
}

Json classTariffsExportDataset(const ReadView& view, std::string_view schoolId,
                               std::string_view yearId, const TariffListQuery& query,
                               const std::string& schoolName, const std::string& yearName) {
  struct Column {
    const char* key;
    const char* label;
    const char* type;
    int width;
  };
  // This order is the export's column order; each key must match a key written into the cells
  // below.
  static constexpr Column kColumns[] = {
      {"class_name", "Classe", "text", 28},
      {"registration_amount", "Inscription", "money", 18},
      {"re_registration_amount", "Réinscription", "money", 18},
      {"tuition_amount", "Scolarité", "money", 18},
      {"installment_count", "Échéances", "number", 14},
      {"automatic_extras_amount", "Frais connexes", "money", 20},
      {"optional_extras_amount", "Connexes optionnels", "money", 20},
      {"state", "État", "status", 16},
  };
  Json columns = Json::array();
  for (const Column& column : kColumns) {
    columns.push_back({{"key", column.key},
                       {"label", column.label},
                       {"type", column.type},
                       {"width", column.width}});
  }
  Json filters = Json::array();
  const std::string search = trimmed(query.search);
  // Shows the search trimmed but not lowered; the no-break space before the colon follows French
  // typography.
  if (!search.empty()) filters.push_back("Recherche\u00a0: " + search);
  if (query.state == "configured") filters.push_back("État\u00a0: Configurées");
  if (query.state == "unconfigured") filters.push_back("État\u00a0: À configurer");

  // Rebuilt from the view with the page number ignored, so every row the search and state keep is
  // exported.
  const std::vector<TariffListRow> rows = listClassTariffRows(view, schoolId, yearId);
  Json cells = Json::array();
  for (const TariffListRow* row : kept(rows, query)) {
    cells.push_back({{"class_name", row->className},
                     {"registration_amount", nullable(row->registrationAmount)},
                     {"re_registration_amount", nullable(row->reRegistrationAmount)},
                     {"tuition_amount", nullable(row->tuitionAmount)},
                     {"installment_count", row->installmentCount},
                     {"automatic_extras_amount", row->automaticExtrasAmount},
                     {"optional_extras_amount", row->optionalExtrasAmount},
                     {"state", row->stateLabel}});
  }
  return Json{{"title", "Tarifs et échéances par classe"},
              {"subtitle", "Montants configurés pour l’année scolaire sélectionnée"},
              {"schoolName", schoolName},
              {"yearName", yearName},
              {"filters", std::move(filters)},
              {"columns", std::move(columns)},
              {"rows", std::move(cells)}};
}

// Uses snake_case keys, while the page envelope below uses camelCase.
Json toJson(const TariffListRow& row) {
  return Json{{"class_id", row.classId},
              {"class_name", row.className},
              {"student_count", row.studentCount},
              {"students_text", row.studentsText},
              {"registration_amount", nullable(row.registrationAmount)},
              {"re_registration_amount", nullable(row.reRegistrationAmount)},
              {"tuition_amount", nullable(row.tuitionAmount)},
              {"installment_count", row.installmentCount},
              {"installments_text", row.installmentsText},
              {"automatic_extras_amount", row.automaticExtrasAmount},
              {"automatic_extras_count", row.automaticExtrasCount},
              {"automatic_extras_text", row.automaticExtrasText},
              {"optional_extras_amount", row.optionalExtrasAmount},
              {"optional_extras_count", row.optionalExtrasCount},
              {"optional_extras_text", row.optionalExtrasText},
              {"configured", row.configured},
              {"state_label", row.stateLabel}};
}

Json toJson(const TariffListPage& page) {
  Json rows = Json::array();
  for (const TariffListRow& row : page.rows) rows.push_back(toJson(row));
  const TariffListFigures& figures = page.figures;
  return Json{{"rows", std::move(rows)},
              {"total", page.total},
              {"page", page.page},
              {"pageCount", page.pageCount},
              {"pageText", page.pageText},
              {"emptyText", page.emptyText},
              {"figures",
               {{"classCount", figures.classCount},
                {"configuredCount", figures.configuredCount},
                {"unconfiguredCount", figures.unconfiguredCount},
                {"installmentCount", figures.installmentCount},
                {"automaticExtrasCount", figures.automaticExtrasCount},
                {"classlessPlanCount", figures.classlessPlanCount},
                {"classlessWarning", figures.classlessWarning}}}};
}

}  // namespace vantrel
