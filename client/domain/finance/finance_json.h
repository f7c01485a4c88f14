#pragma once
// The finance rows on the wire, as the fee screens read them: snake_case fields, money as
// whole FCFA numbers, blank texts as null. And the fee plan draft the form sends.

#include "finance/enrollment_register.h"
#include "finance/fee_plans.h"
#include "finance/optional_fees.h"
#include "support/json.h"

namespace vantrel {

// {id, name, kind, status, version, total_amount, class_ids, class_count, installment_count,
// assignment_count, student_count, paid_amount, created_at, automatic, locked}.
Json toJson(const FeePlanRow& row);
// The row's fields with `can_edit`, `classes` [{id, name}] and `items` [{id, label, amount,
// position, installments: [{id, label, amount, due_on, position}]}].
Json toJson(const FeePlanDetail& detail);
// The draft as feePlanDraftFromJson reads it, with `assignment_count`, `locked` and
// `lock_message` (null when not locked).
Json toJson(const FeePlanForm& form);
// {id, name, level}.
Json toJson(const FeePlanClassChoice& choice);
// {id, label, amount}.
Json toJson(const OptionalFee& fee);
// {id, student_id, full_name, matricule, class_id, class_name, enrolled_on, enrollment_type,
// fee_amount, paid_amount, balance, situation, situation_label}.
Json toJson(const EnrollmentFinanceRow& row);

// The draft as the form sends it: {id?, name, kind, status, classIds, items: [{label, amount,
// installments: [{label, amount, dueOn}]}]}. An amount that is not a number (blank, text)
// reads as NaN so that the form's checks refuse it; missing texts read as "".
FeePlanDraft feePlanDraftFromJson(const Json& json);

}  // namespace vantrel
