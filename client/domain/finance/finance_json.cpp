/*
 * Turns the finance domain's rows, plan detail and plan form into the JSON the fee screens read,
 * and reads the form's plan draft back. Four local helpers handle the edge cases: blank texts go
 * out as null, missing or mistyped keys come in as "", NaN or an empty array, and whole form
 * amounts go out as integers. toJson(FeePlanForm) and feePlanDraftFromJson use the same camelCase
 * draft keys (classIds, dueOn), while the other writers use snake_case. A draft written by the one
 * and read by the other comes back with the same texts, amounts and blanks. Nothing here checks
 * values: that is left to validateFeePlanDraft.
 */
#include "finance/finance_json.h"

#include <cmath>
#include <limits>

namespace vantrel {
namespace {

// Only the empty string becomes null. For example, a row with no createdAt writes "created_at":
// null, and any other text is written as it is.
Json textOrNullJson(const std::string& text) {
  return text.empty() ? Json(nullptr) : Json(text);
}

// Falls back to "" when json is not an object, the key is absent, or its value is not a string; a
// number such as 12 under "name" reads as "". The object check comes first, so an array or null
// never reaches find.
std::string textOf(const Json& json, const char* key) {
  if (!json.is_object()) return "";
  const auto found = json.find(key);
  return found != json.end() && found->is_string() ? found->get<std::string>() : "";
}

// NaN, not 0, stands for a missing amount or one that is not a number; the text "15000" also reads
// as NaN and is not converted. amountJson writes NaN back as null, so a blank field stays blank
// through the form instead of becoming 0.
double amountOf(const Json& json, const char* key) {
  if (!json.is_object()) return std::numeric_limits<double>::quiet_NaN();
  const auto found = json.find(key);
  if (found == json.end() || !found->is_number()) return std::numeric_limits<double>::quiet_NaN();
  return found->get<double>();
}

// A form amount: a whole number as an integer, NaN (a blank input) as null.
Json amountJson(double amount) {
  // NaN is tested first so a blank input becomes null. 160000.0 goes out as the integer 160000,
  // and 1500.5 stays a double.
  if (std::isnan(amount)) return Json(nullptr);
  // The isfinite guard keeps an infinite value away from llround; such a value falls through and
  // is written as a double.
  if (std::isfinite(amount) && std::floor(amount) == amount) return Json(std::llround(amount));
  return Json(amount);
}

// Returns a reference, so the fallback is a function-local static that outlives every call.
// Callers only iterate over the result, and a missing key and a non-array both give zero passes.
const Json& arrayOf(const Json& json, const char* key) {
  static const Json kEmpty = Json::array();
  if (!json.is_object()) return kEmpty;
  const auto found = json.find(key);
  return found != json.end() && found->is_array() ? *found : kEmpty;
}

}  // namespace

// `locked` is not stored on the row: it is computed from assignmentCount each time, so it is true
// exactly when assignmentCount > 0.
Json toJson(const FeePlanRow& row) {
  return Json{{"id", row.id},
              {"name", row.name},
              {"kind", row.kind},
              {"status", row.status},
              {"version", row.version},
              {"total_amount", row.totalAmount},
              {"class_ids", row.classIds},
              {"class_count", row.classCount},
              {"installment_count", row.installmentCount},
              {"assignment_count", row.assignmentCount},
              {"student_count", row.studentCount},
              {"paid_amount", row.paidAmount},
              {"created_at", textOrNullJson(row.createdAt)},
              {"automatic", row.automatic},
              {"locked", row.locked()}};
}

// Builds on the row's JSON, so the detail carries every list field plus the three keys added
// below. An instalment's empty dueOn goes out as due_on null.
Json toJson(const FeePlanDetail& detail) {
  Json json = toJson(detail.row);
  Json classes = Json::array();
  for (const FeePlanClass& cls : detail.classes) {
    classes.push_back({{"id", cls.id}, {"name", cls.name}});
  }
  Json items = Json::array();
  for (const FeePlanItem& item : detail.items) {
    Json installments = Json::array();
    for (const FeeInstallment& due : item.installments) {
      installments.push_back({{"id", due.id},
                              {"label", due.label},
                              {"amount", due.amount},
                              {"due_on", textOrNullJson(due.dueOn)},
                              {"position", due.position}});
    }
    items.push_back({{"id", item.id},
                     {"label", item.label},
                     {"amount", item.amount},
                     {"position", item.position},
                     {"installments", std::move(installments)}});
  }
  json["can_edit"] = detail.canEdit;
  json["classes"] = std::move(classes);
  json["items"] = std::move(items);
  return json;
}

// The draft keeps the form's camelCase keys and writes dueOn as plain text ("" stays ""), unlike
// the detail's due_on. This is what feePlanDraftFromJson reads back.
Json toJson(const FeePlanForm& form) {
  Json items = Json::array();
  for (const FeePlanDraftItem& item : form.draft.items) {
    Json installments = Json::array();
    for (const FeePlanDraftInstallment& due : item.installments) {
      installments.push_back(
          {{"label", due.label}, {"amount", amountJson(due.amount)}, {"dueOn", due.dueOn}});
    }
    items.push_back({{"label", item.label},
                     {"amount", amountJson(item.amount)},
                     {"installments", std::move(installments)}});
  }
  // With assignmentCount 3, `locked` is true and lock_message is feePlanLockMessage(3); with 0,
  // `locked` is false and lock_message is null.
  return Json{{"id", form.draft.id},
              {"name", form.draft.name},
              {"kind", form.draft.kind},
              {"status", form.draft.status},
              {"classIds", form.draft.classIds},
              {"items", std::move(items)},
              {"assignment_count", form.assignmentCount},
              {"locked", form.locked()},
              {"lock_message",
               form.locked() ? Json(feePlanLockMessage(form.assignmentCount)) : Json(nullptr)}};
}

Json toJson(const FeePlanClassChoice& choice) {
  return Json{{"id", choice.id}, {"name", choice.name}, {"level", choice.level}};
}

Json toJson(const OptionalFee& fee) {
  return Json{{"id", fee.id}, {"label", fee.label}, {"amount", fee.amount}};
}

Json toJson(const EnrollmentFinanceRow& row) {
  // The situation is computed once and used for both the code and its label, so the two always
  // agree.
  const std::string_view situation = enrollmentSituation(row);
  return Json{{"id", row.id},
              {"student_id", row.studentId},
              {"full_name", row.fullName},
              {"matricule", textOrNullJson(row.matricule)},
              {"class_id", textOrNullJson(row.classId)},
              {"class_name", row.className},
              {"enrolled_on", textOrNullJson(row.enrolledOn)},
              {"enrollment_type", row.enrollmentType},
              {"fee_amount", row.feeAmount},
              {"paid_amount", row.paidAmount},
              {"balance", row.balance},
              {"situation", situation},
              {"situation_label", enrollmentSituationLabel(situation)}};
}

// Each field falls back on its own. A missing "kind" or "status" overwrites the struct defaults
// with "", so validation sees "" rather than "tuition" or "draft". Class ids that are not strings
// are dropped, while duplicates are kept for validateFeePlanDraft to report. Lines and instalments
// keep their input order.
FeePlanDraft feePlanDraftFromJson(const Json& json) {
  FeePlanDraft draft;
  draft.id = textOf(json, "id");
  draft.name = textOf(json, "name");
  draft.kind = textOf(json, "kind");
  draft.status = textOf(json, "status");
  for (const Json& id : arrayOf(json, "classIds")) {
    if (id.is_string()) draft.classIds.push_back(id.get<std::string>());
  }
  for (const Json& line : arrayOf(json, "items")) {
    FeePlanDraftItem item{.label = textOf(line, "label"), .amount = amountOf(line, "amount")};
    for (const Json& due : arrayOf(line, "installments")) {
      item.installments.push_back({.label = textOf(due, "label"),
                                   .amount = amountOf(due, "amount"),
                                   .dueOn = textOf(due, "dueOn")});
    }
    draft.items.push_back(std::move(item));
  }
  return draft;
}

}  // namespace vantrel
