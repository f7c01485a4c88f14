/*
 * Classifies sync failures and words them for the user. isRetryable and backoffDelayMillis decide
 * whether and when to retry. The two message functions map service codes to French text through a
 * table built once, falling back to the raw code.
 */
#include "sync/sync_errors.h"

#include <algorithm>
#include <map>

#include "api/transport.h"
#include "support/user_error.h"

namespace vantrel {

bool isRetryable(const std::exception& error, bool offline) {
  // Offline makes every failure retryable, whatever its type.
  if (offline) return true;
  if (dynamic_cast<const NetworkError*>(&error)) return true;
  auto user = dynamic_cast<const UserError*>(&error);
  // Any other exception type is not retried. A UserError raised by the program itself has status
  // 0, so it is not retried either.
  if (!user) return false;
  const int status = user->status();
  return status == 408 || status == 429 || status >= 500;
}

int64_t backoffDelayMillis(int retryAttempt) {
  // Negative counts act as 0 and the exponent stops at 7: attempt 0 waits 2000 ms, attempt 3 waits
  // 16000 ms, and attempt 7 and above wait 256000 ms.
  const int exponent = std::clamp(retryAttempt, 0, 7);
  return std::min<int64_t>(300000, int64_t{2000} << exponent);
}

namespace {

const std::map<std::string, std::string, std::less<>>& commandMessages() {
  // A function-local static, built on the first call and shared afterwards.
  static const std::map<std::string, std::string, std::less<>> messages = {
      {"cash_session_required", "Ouvrez la caisse de ce poste avant un encaissement en espèces."},
      {"cash_session_already_open", "Une caisse est déjà ouverte sur ce poste."},
      {"cash_session_closed", "Cette caisse est déjà clôturée."},
      {"cash_opening_amount_invalid", "Le fond de caisse doit être un entier FCFA positif ou nul."},
      {"cash_count_invalid", "Le montant compté doit être un entier FCFA positif ou nul."},
      {"cash_difference_note_required", "Une différence de caisse exige une note explicite."},
      {"payment_overpay_not_allowed", "Le paiement dépasse le solde restant de l’élève."},
      {"payment_allocation_invalid",
       "Le frais sélectionné n’est plus disponible. Rechargez la liste."},
      {"payment_duplicate_reference", "Ce paiement ou cette référence a déjà été enregistré."},
      {"payment_date_invalid", "La date du paiement ne peut pas être dans le futur."},
      {"operation_in_progress",
       "Une autre opération financière est en cours. Réessayez dans un instant."},
      {"permission_denied", "Votre poste n’est pas autorisé à effectuer cette opération."},
      {"scope_changed", "Vos droits ont changé. Rechargez l’établissement avant de continuer."},
      {"archived_immutable", kArchivedImmutableMessage},
  };
  return messages;
}

}  // namespace

std::string commandRejectionMessage(const std::string& code) {
  auto it = commandMessages().find(code);
  return it != commandMessages().end() ? it->second : "Opération refusée : " + code;
}

std::string failuresMessage(const std::vector<Failure>& failures) {
  std::vector<std::string> codes;
  for (const auto& failure : failures) {
    // Duplicates are dropped and first-seen order is kept: codes x, archived_immutable, x give the
    // rule message for x, then the archived message.
    if (std::find(codes.begin(), codes.end(), failure.code) == codes.end())
      codes.push_back(failure.code);
  }
  // No failures give an empty message.
  std::string message;
  for (const auto& code : codes) {
    if (!message.empty()) message += ' ';
    message += code == "archived_immutable" ? std::string(kArchivedImmutableMessage)
                                            : "Modification refusée : " + code;
  }
  return message;
}

}  // namespace vantrel
