#pragma once
// The registry of screen contracts: for each screen identifier ("STU-010"), what the screen
// is bound to — its route and component, its breadcrumb, the data it reads and what an empty
// read means, the changes it makes through catalog actions (action_catalog.h) and the use
// cases behind them, the permission keys it depends on, how it stands to the service, the
// audit trail and the outbox, and what it must do to be accepted.
//
// The registry is checked when it is first used: an unsound contract makes loading fail.
// Every function here may be called from any thread.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screens/action_catalog.h"
#include "support/json.h"

namespace vantrel {

// One piece of data the screen reads.
struct ContractRead {
  std::string key;           // where the screen finds it ("rows", "record", "periods" …)
  std::string entity;        // the record type or read model it comes from
  bool required = false;     // the screen cannot be drawn without it
  std::string emptyMeaning;  // what the screen shows or means when it is empty
};

enum class MutationConfirmation { kNone, kReinforced };

// One change the screen makes, through an action of the catalog.
struct ContractMutation {
  std::string actionId;
  std::string kind;     // "create", "update", "archive", "assign"
  std::string entity;   // the record type written
  std::string useCase;  // the operation that writes it ("saveRemoteClass")
  MutationConfirmation confirmation = MutationConfirmation::kNone;
  // The checks run before anything is written: a validation operation or a message.
  std::vector<std::string> validation;
};

struct ScreenContract {
  std::string screenId;
  std::string route;             // the route pattern the screen answers, or that holds the dialog
  std::string component;         // source path of the screen, below client/ui/src
  std::string parentNavigation;  // breadcrumb text
  std::string dataPort;  // a key of the data-port registry (data_ports.h); "" when it has none
  std::vector<ContractRead> reads;
  std::vector<ContractMutation> mutations;
  // The permission keys the screen depends on: those its route needs (combined as the route
  // access rules say, route_access.h), then those of the buttons it offers.
  std::vector<std::string> permissions;
  AuditMode audit = AuditMode::kNone;
  OfflineMode offline = OfflineMode::kLocal;
  SyncMode sync = SyncMode::kNone;
  std::vector<std::string> acceptanceCriteria;
};

// Why a contract is unsound, in this order; empty when it is sound: "Port de données inconnu:
// " + the port (a port is optional, a named one must be registered); "Composant vide"; "Fil
// d’Ariane vide"; "Aucune lecture"; "Aucune permission"; "Aucun critère d’acceptation";
// "Lecture incomplète: " + its key (or its position, from 1, when it has none) for each read
// without key, entity or empty meaning; "Mutation incomplète: " + its action (or position)
// for each mutation without action, kind, entity or use case; "Actions inconnues: " + the
// distinct action identifiers of its mutations that the catalog does not have. Blank texts
// count as empty.
std::vector<std::string> contractProblems(const ScreenContract& contract);

// Every problem of a list of contracts, in list order: "Contrat " + identifier + " invalide: "
// + the contract's problems joined with "; " for each unsound contract, and "Contrat " +
// identifier + " invalide: déclaré plusieurs fois" at the second contract of an identifier.
// Empty when every contract is sound.
std::vector<std::string> validateScreenContracts(std::span<const ScreenContract> contracts);

// The registry: one contract per screen identifier of the screen catalog, except the screens
// whose use no permission key governs (screensWithoutPermissionKey). Grouped by area (shell
// panels, configuration, administration, pedagogy, finance, holiday sessions), each area's
// dialogs after its route screens. A dialog's route is the route of the screen that opens it,
// and a screen identifier carried by two routes has the contract of the first. Checked on first
// use; when unsound, raises UserError(the first problem of validateScreenContracts,
// "invalid_screen_contract"), and again at every later call.
const std::vector<ScreenContract>& screenContracts();
// The contract of `screenId`, or null.
const ScreenContract* findScreenContract(std::string_view screenId);

// The screens that have no contract because no permission key governs their use, which a
// contract must name: the entry screens used before a post is active (sign-in, school choice,
// start, onboarding, post choice and its PIN entry), the shell panels every post reaches
// (sync status, post switcher) and the screens that the Direction role alone opens (its
// dashboard, the help centre).
std::span<const std::string_view> screensWithoutPermissionKey();

// {screenId, route, component, parentNavigation, dataPort?, reads: [{key, entity, required,
// emptyMeaning}], mutations: [{actionId, kind, entity, useCase, confirmation, validation}],
// permissions, audit, offline, sync, acceptanceCriteria}; dataPort is left out when the
// screen has none; confirmation is "none" or "reinforced".
Json toJson(const ScreenContract& contract);

}  // namespace vantrel
