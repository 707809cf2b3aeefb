// This file defines `Account`, what the game knows of the player's account: the session's phase, the account
// record, its knights and worlds, the requests to the service still in flight and the answers waiting for
// the pages; and the operations that drive it once a frame (`account_frame`, which runs the start-up restore,
// takes the offered-list read, drops finished writes and polls every request through `poll_account`).
//
// The session token lives in `api.token` and, only while "stay signed in" holds, in the credential store's
// entry "session"; nowhere else. Any answer 401 "unauthenticated" signs the player out (`forget`).
//
// The rules of the worlds made on this device are kept in the storage file `kKeptRulesFile` (kept_rules.hpp),
// by account and world: read at start-up, written whenever a world is made or removed while signed in, and
// left as they are by signing out, so that a game of such a world played here later plays by its rules.
//
// Everything here runs on the main thread; the workers only complete `Pending`s, which are looked at once a
// frame and never waited for.
#pragma once

#include "ov_app/account/errors.hpp"
#include "ov_app/account/kept_rules.hpp"
#include "ov_app/account/knights.hpp"
#include "ov_app/account/records.hpp"
#include "ov_app/account/requests.hpp"
#include "ov_devices/keychain.hpp"
#include "ov_platform/storage/native.hpp"
#include "ov_sim/options.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::account {

// The storage file of the accounts already offered the import of this device's knights and worlds.
inline constexpr std::string_view kOfferedFile = "account-offered";

// Where the session stands.
enum class AccountPhase : std::uint8_t {
  Checking = 0,     // not yet known
  SignedOut = 1,
  SignedIn = 2,
  Unreachable = 3,  // the check got no answer or a 5xx
};

// The start-up restore of the session.
enum class RestoreStep : std::uint8_t {
  Reading = 0,  // the stored token is being read
  Check = 2,    // a token was found: the account is to be checked
  Done = 3,
};

// The members of one world as last fetched.
struct MembersView {
  std::string world_id;
  std::vector<MemberRecord> members;
};

// What a request in flight answers with, and so how its answer is read and applied.
enum class InFlightKind : std::uint8_t {
  ForAccount,  // an account record ("/me", "/me/boards")
  ForSession,  // sign-in or sign-up
  ForNothing,  // no data
  ForKnights,  // the knights list
  ForKnight,   // one knight
  ForWorlds,   // the worlds lists
  ForWorld,    // one world of the account's own
  ForMembers,  // the members of `world_id`
  ForMember,   // one new member of `world_id`
};

// One request in flight.
struct InFlight {
  InFlightKind variant;
  RequestKind kind;  // unused by the two lists
  Pending<WebResult> pending;
  std::string world_id;  // ForMembers and ForMember only
  std::optional<ov_sim::WorldOptions> rules;  // ForWorld: the rules the world is being made with
};

// A finished request for the pages: success (its data is in `Account` already) or the refusal.
struct Answer {
  RequestKind kind;
  std::optional<ApiError> error;  // empty: success
};

// A local change that a request's success makes true, applied by the caller of `poll_account`.
struct Followup {
  enum class Form : std::uint8_t { RemoveKnight, RemoveWorld, RemoveMember };
  Form form;
  std::string id;        // the knight, world or member
  std::string world_id;  // RemoveMember only
  friend bool operator==(const Followup&, const Followup&) = default;
};

// What `poll_account` found.
struct PollResult {
  bool waiting = false;               // nothing changed; the entry stays
  std::optional<Followup> followup;   // when finished: the change to apply, if any
};

struct Account {
  std::optional<ov_platform::storage::Storage> storage;  // none: the offered list is never written
  RestoreStep restore_step = RestoreStep::Reading;
  std::optional<Pending<ov_platform::DataResult>> restore_read;
  std::optional<ov_platform::keychain::Keychain> keychain;  // none: tokens are kept for this run only
  Api api;
  std::vector<std::string> offered;
  std::vector<InFlight> in_flight;  // oldest first
  std::vector<Answer> answers;      // oldest first
  std::vector<std::pair<RequestKind, Followup>> followups;
  std::vector<Pending<ov_platform::DoneResult>> pending_writes;  // results never read
  std::optional<AccountRecord> account;
  std::optional<std::vector<KnightRecord>> knights;
  std::optional<WorldLists> worlds;
  // The rules of the worlds made from this device in this run, by world id: the world lists do not carry
  // them, and a local game of one of these worlds plays by them.
  std::map<std::string, ov_sim::WorldOptions> world_rules;
  // The rules of every world made on this device, by account and world id, as the storage file keeps them
  // (those of this run included); signing out leaves them.
  KeptRules kept_rules;
  std::optional<Pending<ov_platform::DataResult>> kept_rules_read;  // the start-up read, until it answers
  bool kept_rules_changed = false;  // changed while the read was out: written once it has answered
  std::optional<MembersView> members;
  std::optional<Pending<ov_platform::DataResult>> offered_read;
  bool stay_signed_in = true;
  bool signed_in_this_run = false;
  AccountPhase phase = AccountPhase::Checking;
};

// The record as the application builds it at start-up: the read of the stored token, of the offered list and
// of the kept rules are sent at once.
Account start_account(std::optional<ov_platform::storage::Storage> storage,
                      std::optional<ov_platform::keychain::Keychain> keychain, Api api);

// The per-frame step: the restore, the offered read, the kept rules' read, finished writes, then every
// request in flight polled once, each finished entry removed and its `Followup` applied.
void account_frame(Account& account);

// Looks at the request in flight at `index` (which must exist) and applies its answer when it is there. The
// caller removes the entry unless the result is waiting.
PollResult poll_account(Account& account, std::size_t index);

// Applies a `Followup` to the lists.
void apply_followup(Account& account, const Followup& followup);

// The newest answer of `kind`, taken out of the list with every older answer of the kind (dropped).
std::optional<Answer> take_answer(Account& account, RequestKind kind);

// Tracks a request with its kind of answer.
void track(Account& account, InFlightKind variant, RequestKind kind, Pending<WebResult> pending,
           std::string world_id = {});

// GET "/knights" then GET "/worlds", both tracked.
void fetch_lists(Account& account);
// GET "/me" tracked as the account check (kind 24).
void check(Account& account);
// The requests that track themselves.
void resend_confirmation(Account& account);
void cancel_email_change(Account& account);
void sign_out(Account& account);
void sign_out_everywhere(Account& account);

// Forgets the session: records and lists gone (the kept rules stay), token dropped, the stored entry deleted.
void forget(Account& account);
// Records the "stay signed in" choice and, when signed in with a token, stores or deletes the entry.
void set_stay_signed_in(Account& account, bool stay);
// Records that the signed-in account was offered the import, and writes the offered list.
void mark_offered(Account& account);

}  // namespace ov_app::account
