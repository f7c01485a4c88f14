/*
 * Reads, checks, compares, splits, summarizes and converts a class's tariff configuration.
 * classTariffConfigurationOf takes the year's active fee plans that list the class, newest first,
 * and counts active assignments per plan. It turns the plans into lines with tariffLineOfPlan: the
 * first plan of each fixed kind fills its slot, and every extra plan is appended, then sorted by
 * label. validateClassTariffConfiguration and classTariffSummary walk the lines in tariffLines'
 * order. The Json functions convert between the screen's wire form and the structs, reading
 * amounts through tariffAmount so that unreadable text becomes NaN and fails the checks.
 */
#include "finance/class_tariffs.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "classes/class_records.h"
#include "finance/fee_kinds.h"
#include "finance/fee_plan_records.h"
#include "records/accessors.h"
#include "support/calendar_date.h"
#include "support/french_text.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

// isfinite rejects NaN and infinities before the floor test. For example, 1500.5 fails because its
// floor differs, and -1 fails a minimum of 0.
bool isWholeAtLeast(double value, double minimum) {
  return std::isfinite(value) && std::floor(value) == value && value >= minimum;
}

// An amount as the screen sends it: a number, or text that reads wholly as one; NaN for
// anything else, 0 when absent or null.
double tariffAmount(const Json& json, std::string_view key) {
  const Json* value = storedValue(json, key);
  if (!value || value->is_null()) return 0;
  if (value->is_number()) return value->get<double>();
  if (!value->is_string()) return std::nan("");
  const std::string text = trimmed(value->get<std::string>());
  // A blank string gives NaN, unlike an absent or null amount, which gives 0. An emptied field
  // therefore fails the whole-amount check instead of reading as 0.
  if (text.empty()) return std::nan("");
  // stod reads a leading number, so used must reach the end of the text. "12abc" gives NaN, while
  // "1e3" reads as 1000. Text stod cannot read throws, and the throw is caught as NaN.
  size_t used = 0;
  try {
    const double number = std::stod(text, &used);
    return used == text.size() ? number : std::nan("");
  } catch (const std::exception&) {
    return std::nan("");
  }
}

// Rounds to the nearest integer for message text, with no digit grouping. A non-finite amount
// prints as "0".
std::string amountText(double amount) {
  return std::isfinite(amount) ? std::to_string(std::llround(amount)) : "0";
}

// A whole amount as an integer, another number as it is, NaN as null.
Json tariffAmountJson(double value) {
  // For example, 1500.0 is sent as the integer 1500, 1500.5 stays a double, and NaN becomes null.
  if (!std::isfinite(value)) return nullptr;
  if (std::floor(value) == value) return static_cast<int64_t>(value);
  return value;
}

std::string lineLabelOr(const std::string& label, std::string_view fallback) {
  const std::string text = trimmed(label);
  return text.empty() ? std::string(fallback) : text;
}

// An unfilled fixed line: no id, amount 0, automatic by the struct default, and labelled from
// feeKindLabel.
TariffLine emptyLine(std::string_view kind) {
  return TariffLine{.kind = std::string(kind), .label = feeKindLabel(kind)};
}

}  // namespace

TariffLine tariffLineOfPlan(const FeePlanRecord& plan, int64_t assignments) {
  TariffLine line;
  line.id = plan.id;
  line.kind = plan.kind;
  // Only the first item counts: its label and instalments are used and any later items are
  // ignored. A plan with no items gets its name and no instalments.
  line.label = plan.items.empty() ? plan.name : plan.items.front().label;
  line.amount = static_cast<double>(plan.amount);
  line.automatic = plan.automatic;
  if (!plan.items.empty()) {
    for (const FeeInstallment& due : plan.items.front().installments) {
      line.installments.push_back({due.label, static_cast<double>(due.amount), due.dueOn});
    }
  }
  line.assignmentCount = assignments;
  return line;
}

std::vector<const TariffLine*> tariffLines(const ClassTariffConfiguration& configuration) {
  // The pointers point into the configuration, so they stay valid only while it lives and its
  // extras are not resized.
  std::vector<const TariffLine*> lines = {&configuration.registration,
                                          &configuration.reRegistration, &configuration.tuition};
  for (const TariffLine& extra : configuration.extras) lines.push_back(&extra);
  return lines;
}

ClassTariffConfiguration classTariffConfigurationOf(const ReadView& view, std::string_view schoolId,
                                                    std::string_view yearId,
                                                    std::string_view classId,
                                                    std::string_view className) {
  ClassTariffConfiguration configuration{.schoolId = std::string(schoolId),
                                         .yearId = std::string(yearId),
                                         .classId = std::string(classId),
                                         .className = std::string(className),
                                         .registration = emptyLine(kRegistrationFee),
                                         .reRegistration = emptyLine(kReRegistrationFee),
                                         .tuition = emptyLine(kTuitionFee)};
  std::vector<FeePlanRecord> plans;
  for (FeePlanRecord& plan : yearFeePlans(view, yearId)) {
    // Plans are moved out of the vector returned by yearFeePlans, which is not used again.
    if (plan.active() && plan.listsClass(classId)) plans.push_back(std::move(plan));
  }
  std::stable_sort(plans.begin(), plans.end(), [](const FeePlanRecord& a, const FeePlanRecord& b) {
    return a.createdAt > b.createdAt;
  });
  std::unordered_map<std::string, int64_t> assigned;
  // Every active assignment of the year is counted once per plan id. countOf then looks each plan
  // up, giving 0 when it has none.
  const auto yearAssignments = yearFeeAssignments(view, yearId);  // held while it is read
  for (const FeeAssignmentRecord& assignment : *yearAssignments) {
    if (assignment.active()) ++assigned[assignment.feePlanId];
  }
  const auto countOf = [&assigned](const std::string& planId) {
    const auto found = assigned.find(planId);
    return found == assigned.end() ? int64_t{0} : found->second;
  };
  // Because plans run newest first, the newest plan of each fixed kind takes its slot and older
  // plans of that kind are dropped.
  bool filled[3] = {false, false, false};
  TariffLine* slots[3] = {&configuration.registration, &configuration.reRegistration,
                          &configuration.tuition};
  for (const FeePlanRecord& plan : plans) {
    if (plan.kind == kExtraFee) {
      configuration.extras.push_back(tariffLineOfPlan(plan, countOf(plan.id)));
      continue;
    }
    const int slot = feeKindOrder(plan.kind);
    // A kind whose order is above 2 is skipped. Only the three fixed slots can be filled.
    if (slot > 2 || filled[slot]) continue;
    filled[slot] = true;
    *slots[slot] = tariffLineOfPlan(plan, countOf(plan.id));
  }
  // Sorted by French collation. Equal labels keep the newest-first order, since the sort is
  // stable.
  std::stable_sort(
      configuration.extras.begin(), configuration.extras.end(),
      [](const TariffLine& a, const TariffLine& b) { return compareFrench(a.label, b.label) < 0; });
  return configuration;
}

ClassTariffConfiguration getRemoteClassTariffConfiguration(const ReadView& view,
                                                           std::string_view schoolId,
                                                           std::string_view yearId,
                                                           std::string_view classId) {
  // The trimmed id must match a class id from yearClasses exactly. The first match supplies the
  // class name.
  const std::string wanted = trimmed(classId);
  for (const ClassRecord& record : yearClasses(view, schoolId, yearId)) {
    if (record.id == wanted) {
      return classTariffConfigurationOf(view, schoolId, yearId, record.id, record.name);
    }
  }
  throw UserError(std::string(kClassUnavailableForYear), "not_found");
}

std::vector<std::string> validateClassTariffConfiguration(
    const ClassTariffConfiguration& configuration) {
  std::vector<std::string> messages;
  // Each distinct message is kept once, in order of first appearance. For example, two short
  // labels both trigger "Chaque frais…" but it is listed once.
  const auto add = [&messages](std::string message) {
    if (std::find(messages.begin(), messages.end(), message) == messages.end()) {
      messages.push_back(std::move(message));
    }
  };
  if (trimmed(configuration.classId).empty()) add("La classe est obligatoire.");
  for (const TariffLine* line : tariffLines(configuration)) {
    const std::string label = lineLabelOr(line->label, "Frais");
    // A NaN amount fails here. An amount of 0 passes.
    if (!isWholeAtLeast(line->amount, 0)) {
      add("Le montant de « " + label + " » doit être un entier FCFA positif ou nul.");
    }
    // A zero or NaN amount is never above 0, so a blank label is accepted on an uncharged line.
    if (line->amount > 0 && characterCount(trimmed(line->label)) < 3) {
      add("Chaque frais doit avoir un libellé explicite.");
    }
    // NaN instalment amounts are added too, and a NaN sum never equals the amount, so the total
    // message also appears. For example, amount 30000 with instalments 10000 and 15000 sums to
    // 25000 and gives "…exactement 30000 F.".
    double sum = 0;
    for (size_t k = 0; k < line->installments.size(); ++k) {
      const TariffInstallment& due = line->installments[k];
      // Positions in messages start at 1.
      const std::string position = std::to_string(k + 1);
      if (trimmed(due.label).empty()) {
        add("Le libellé de l’échéance " + position + " est obligatoire.");
      }
      if (!isWholeAtLeast(due.amount, 1)) {
        add("Le montant de l’échéance " + position + " doit être positif.");
      }
      const std::string dueOn = trimmed(due.dueOn);
      // A blank due date is allowed. Only a given date must pass isIsoDate.
      if (!dueOn.empty() && !isIsoDate(dueOn)) {
        add("La date de l’échéance " + position + " est invalide.");
      }
      sum += due.amount;
    }
    // A line without instalments skips the total check.
    if (!line->installments.empty() && sum != line->amount) {
      add("Les échéances de « " + label + " » doivent totaliser exactement " +
          amountText(line->amount) + " F.");
    }
  }
  std::unordered_set<std::string> names;
  for (const TariffLine& extra : configuration.extras) {
    // Extras of 0 or NaN are left out of the name check. Labels are trimmed and lower-cased, so
    // "Frais" and " frais " collide, and three equal labels still give one message.
    if (!(extra.amount > 0)) continue;
    if (!names.insert(lowerFrench(trimmed(extra.label))).second) {
      add("Deux frais connexes ne peuvent pas avoir le même nom.");
    }
  }
  return messages;
}

bool tariffLineChanged(const TariffLine& existing, const TariffLine& submitted) {
  // Amounts are compared with !=, so a NaN amount always counts as changed. Id, kind and
  // assignmentCount are not compared.
  if (trimmed(existing.label) != trimmed(submitted.label) || existing.amount != submitted.amount ||
      existing.automatic != submitted.automatic ||
      existing.installments.size() != submitted.installments.size()) {
    return true;
  }
  // Instalments are compared by position, so reordering them counts as a change.
  for (size_t k = 0; k < existing.installments.size(); ++k) {
    const TariffInstallment& before = existing.installments[k];
    const TariffInstallment& after = submitted.installments[k];
    if (trimmed(before.label) != trimmed(after.label) || before.amount != after.amount ||
        trimmed(before.dueOn) != trimmed(after.dueOn)) {
      return true;
    }
  }
  return false;
}

std::vector<TariffInstallment> splitTariffInstallments(const TariffLine& line, int64_t count) {
  if (count <= 0) return {};
  // For example, a count of 20 becomes 12.
  const int64_t n = std::clamp<int64_t>(count, 1, 12);
  // The cast truncates, so 1000.9 is split as 1000. NaN, 0 and negative amounts are split as 0.
  const int64_t amount =
      std::isfinite(line.amount) && line.amount > 0 ? static_cast<int64_t>(line.amount) : 0;
  // For example, 10000 in 3 instalments gives a share of 3333: the first two get 3333 and the last
  // gets 10000 − 6666 = 3334, so the total is kept.
  const int64_t share = amount / n;
  std::vector<TariffInstallment> split;
  for (int64_t k = 0; k < n; ++k) {
    const size_t position = static_cast<size_t>(k);
    split.push_back(
        {.label = n == 1 ? trimmed(line.label) : "Tranche " + std::to_string(k + 1),
         .amount = static_cast<double>(k + 1 == n ? amount - share * (n - 1) : share),
         .dueOn = position < line.installments.size() ? line.installments[position].dueOn : ""});
  }
  return split;
}

ClassTariffSummary classTariffSummary(const ClassTariffConfiguration& configuration) {
  // Rounds to the nearest whole number, so 1500.6 counts as 1501. Non-finite values count as 0.
  const auto whole = [](double amount) {
    return std::isfinite(amount) ? std::llround(amount) : int64_t{0};
  };
  ClassTariffSummary summary;
  summary.tuition = whole(configuration.tuition.amount);
  for (const TariffLine& extra : configuration.extras) {
    summary.extrasTotal += whole(extra.amount);
    // extrasTotal includes optional extras, but only automatic ones enter the per-pupil totals.
    if (extra.automatic) summary.automaticExtrasTotal += whole(extra.amount);
  }
  summary.newStudentTotal =
      whole(configuration.registration.amount) + summary.tuition + summary.automaticExtrasTotal;
  summary.returningStudentTotal =
      whole(configuration.reRegistration.amount) + summary.tuition + summary.automaticExtrasTotal;
  // Instalments and assignments are counted over all lines, the three fixed ones included.
  for (const TariffLine* line : tariffLines(configuration)) {
    summary.installmentCount += static_cast<int64_t>(line->installments.size());
    summary.protectedAssignmentCount += line->assignmentCount;
  }
  if (summary.protectedAssignmentCount > 0) {
    summary.protectedText =
        std::to_string(summary.protectedAssignmentCount) + " affectation(s) protégée(s)";
  }
  return summary;
}

Json toJson(const ClassTariffSummary& summary) {
  return Json{{"newStudentTotal", summary.newStudentTotal},
              {"returningStudentTotal", summary.returningStudentTotal},
              {"tuition", summary.tuition},
              {"extrasTotal", summary.extrasTotal},
              {"automaticExtrasTotal", summary.automaticExtrasTotal},
              {"installmentCount", summary.installmentCount},
              {"protectedAssignmentCount", summary.protectedAssignmentCount},
              {"protectedText", summary.protectedText}};
}

Json toJson(const TariffLine& line) {
  Json installments = Json::array();
  for (const TariffInstallment& due : line.installments) {
    installments.push_back(
        {{"label", due.label}, {"amount", tariffAmountJson(due.amount)}, {"dueOn", due.dueOn}});
  }
  return Json{{"id", line.id.empty() ? Json() : Json(line.id)},
              {"kind", line.kind},
              {"label", line.label},
              {"amount", tariffAmountJson(line.amount)},
              {"automatic", line.automatic},
              {"installments", std::move(installments)},
              {"assignmentCount", line.assignmentCount}};
}

Json toJson(const ClassTariffConfiguration& configuration) {
  Json extras = Json::array();
  for (const TariffLine& extra : configuration.extras) extras.push_back(toJson(extra));
  return Json{{"schoolId", configuration.schoolId},
              {"yearId", configuration.yearId},
              {"classId", configuration.classId},
              {"className", configuration.className},
              {"registration", toJson(configuration.registration)},
              {"reRegistration", toJson(configuration.reRegistration)},
              {"tuition", toJson(configuration.tuition)},
              {"extras", std::move(extras)}};
}

TariffLine tariffLineFromJson(const Json& json, std::string_view kind) {
  TariffLine line;
  line.kind = std::string(kind);
  // A non-object value returns a fresh empty line of the kind, discarding the kind set just above
  // along with anything else.
  if (!json.is_object()) return emptyLine(kind);
  line.id = fieldText(json, {"id"});
  line.label = fieldText(json, {"label"});
  line.amount = tariffAmount(json, "amount");
  const Json* automatic = storedValue(json, "automatic");
  // automatic is true unless the value is a boolean false. An absent or null value, or the string
  // "false", reads as true.
  line.automatic = !(automatic && automatic->is_boolean() && !automatic->get<bool>());
  if (const std::optional<Json> list = dataValue(json, {"installments"});
      list && list->is_array()) {
    for (const Json& due : *list) {
      if (!due.is_object()) continue;
      // An absent or null instalment amount gives NaN, where a line amount would give 0, so it
      // fails "doit être positif".
      const Json* given = storedValue(due, "amount");
      line.installments.push_back(
          {fieldText(due, {"label"}),
           given && !given->is_null() ? tariffAmount(due, "amount") : std::nan(""),
           fieldText(due, {"dueOn"})});
    }
  }
  line.assignmentCount = wholeAmount(dataValue(json, {"assignmentCount"}).value_or(Json()));
  return line;
}

ClassTariffConfiguration classTariffConfigurationFromJson(const Json& json) {
  ClassTariffConfiguration configuration;
  configuration.schoolId = fieldText(json, {"schoolId"});
  // fieldText is given both yearId and schoolYearId as keys for the year.
  configuration.yearId = fieldText(json, {"yearId", "schoolYearId"});
  configuration.classId = fieldText(json, {"classId"});
  configuration.className = fieldText(json, {"className"});
  const auto line = [&json](const char* key, std::string_view kind) {
    const Json* value = storedValue(json, key);
    // A missing fixed line becomes its empty line.
    return value ? tariffLineFromJson(*value, kind) : emptyLine(kind);
  };
  configuration.registration = line("registration", kRegistrationFee);
  configuration.reRegistration = line("reRegistration", kReRegistrationFee);
  configuration.tuition = line("tuition", kTuitionFee);
  // A non-array extras value is ignored. Non-object entries become empty extra lines of 0, which
  // pass the checks and are skipped by the name check.
  if (const std::optional<Json> extras = dataValue(json, {"extras"});
      extras && extras->is_array()) {
    for (const Json& extra : *extras) {
      configuration.extras.push_back(tariffLineFromJson(extra, kExtraFee));
    }
  }
  return configuration;
}

}  // namespace vantrel
