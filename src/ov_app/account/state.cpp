/*
 * Runs the signed-in state of one Account, frame by frame and without waiting. Requests are sent
 * through track into in_flight; account_frame polls them, apply_success writes decoded bodies into
 * the account, and poll_account queues an answer that a page collects with take_answer. Follow-ups
 * change the local lists once their request has succeeded. File and keychain work runs the same
 * way, as pending reads and writes looked at each frame. The handlers may send new requests while
 * in_flight is being walked, so entries must be reached by index and never through a held
 * reference.
 */
#include "ov_app/account/state.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace ov_app::account {
namespace {

using ov_platform::net::WebResponse;

// The target of the kept rules' warnings.
constexpr std::string_view kLogTarget = "ov_app::account";

// What the poll keeps of a finished entry.
struct Finished {
  InFlightKind variant;
  RequestKind kind;
  std::string world_id;
  std::optional<ov_sim::WorldOptions> rules;
};

// Both parts must match before the session is forgotten; a 401 with another error name does not
// clear the token.
bool unauthenticated(const ApiError& error) { return error.status == 401 && error.error == "unauthenticated"; }

// Keeps the token as the choice says, when a credential store is there.
void keep_token(Account& account) {
  // With the choice off this erases the stored session, so one kept by an earlier sign-in does not
  // outlive the change.
  if (!account.keychain || !account.api.token) return;
  account.pending_writes.push_back(account.stay_signed_in
                                       ? ov_platform::keychain::store_session(*account.keychain, *account.api.token)
                                       : ov_platform::keychain::forget_session(*account.keychain));
}

// Takes the oldest follow-up of the kind. It is called on success and on failure alike, so the
// follow-up of a failed request cannot be applied by a later request of the same kind.
std::optional<Followup> take_followup(Account& account, RequestKind kind) {
  const auto found = std::find_if(account.followups.begin(), account.followups.end(),
                                  [kind](const auto& entry) { return entry.first == kind; });
  if (found == account.followups.end()) return std::nullopt;
  Followup followup = std::move(found->second);
  account.followups.erase(found);
  return followup;
}

// The list requests count as well, because they are sent after a sign-in or a finished check.
bool check_or_lists_in_flight(const Account& account) {
  return std::any_of(account.in_flight.begin(), account.in_flight.end(), [](const InFlight& entry) {
    return (entry.variant == InFlightKind::ForAccount && entry.kind == RequestKind::Check) ||
           entry.variant == InFlightKind::ForKnights || entry.variant == InFlightKind::ForWorlds;
  });
}

// Moves the start-up restore on by at most one step per call: Reading waits for the keychain,
// Check asks the service about the token found, and Done stays put. A token that is read becomes
// usable in one frame and is checked in the next.
void advance_restore(Account& account) {
  switch (account.restore_step) {
    case RestoreStep::Reading: {
      if (!account.restore_read) {
        account.phase = AccountPhase::SignedOut;
        account.restore_step = RestoreStep::Done;
        return;
      }
      auto read = account.restore_read->take();
      // Still reading: the step stays as it is and the next frame asks again.
      if (!read) return;
      account.restore_read.reset();
      // The outer value says that the read worked, the inner one that a session was stored. A
      // failed read and an empty store both end signed out.
      if (read->has_value() && read->value().has_value()) {
        const std::vector<std::uint8_t>& bytes = *read->value();
        account.api.token = std::string(bytes.begin(), bytes.end());
        account.restore_step = RestoreStep::Check;
      } else {
        account.phase = AccountPhase::SignedOut;
        account.restore_step = RestoreStep::Done;
      }
      return;
    }
    case RestoreStep::Check:
      // Skipped when a check or a list request is already under way, so the restore does not send
      // a second one.
      if (!check_or_lists_in_flight(account)) check(account);
      account.restore_step = RestoreStep::Done;
      return;
    case RestoreStep::Done: return;
  }
  ov_base::fatal("account: restore step out of range");
}

// Loads the ids written by mark_offered, one per line. A failed read or a missing file leaves the
// list as it is.
void take_offered(Account& account) {
  if (!account.offered_read) return;
  auto read = account.offered_read->take();
  if (!read) return;
  account.offered_read.reset();
  if (!read->has_value() || !read->value().has_value()) return;
  const std::string text = ov_base::from_utf8_lossy(*read->value());
  account.offered.clear();
  for (const std::string_view line : ov_base::split_lines(text)) {
    if (!line.empty()) account.offered.emplace_back(line);
  }
}

// Writes the kept rules, unless their start-up read is still out (which writes them once it has answered).
void write_kept_rules(Account& account) {
  if (!account.storage) return;
  // Writing now would replace the file with this run's rules alone and lose the entries not yet
  // read. The flag makes take_kept_rules write the merged set.
  if (account.kept_rules_read) {
    account.kept_rules_changed = true;
    return;
  }
  const std::string text = kept_rules_text(account.kept_rules);
  account.pending_writes.push_back(account.storage->write(kKeptRulesFile, {text.begin(), text.end()}));
}

// Keeps the rules a world of the signed-in account was made with, under ids the file can hold.
void keep_rules(Account& account, const std::string& world_id, const ov_sim::WorldOptions& rules) {
  // The key pairs account and world, so the rules of several accounts can share one file.
  if (!account.account || !keepable_id(account.account->id) || !keepable_id(world_id)) return;
  account.kept_rules.insert_or_assign({account.account->id, world_id}, rules);
  write_kept_rules(account);
}

// Takes the kept rules' start-up read: what this run kept meanwhile stays over what the file says.
void take_kept_rules(Account& account) {
  if (!account.kept_rules_read) return;
  auto read = account.kept_rules_read->take();
  if (!read) return;
  // Must be cleared before the write at the end, since write_kept_rules only sets the flag again
  // while a read is present.
  account.kept_rules_read.reset();
  if (!read->has_value()) {
    ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "reading {}: {}", kKeptRulesFile,
                 ov_platform::to_string(read->error()));
  } else if (read->value().has_value()) {
    // A missing file arrives as a successful read without a value and is passed over without a
    // warning.
    const std::vector<std::uint8_t>& bytes = *read->value();
    KeptRulesRead file = parse_kept_rules(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    for (const std::string& fault : file.faults) {
      ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "{}: {}", kKeptRulesFile, fault);
    }
    // try_emplace leaves an existing key alone, which is what lets this run's rules win over the
    // file's.
    for (auto& [key, rules] : file.rules) account.kept_rules.try_emplace(key, rules);
  }
  // Resets the flag while testing it, so rules kept during the read are written once.
  if (std::exchange(account.kept_rules_changed, false)) write_kept_rules(account);
}

void drop_finished_writes(Account& account) {
  // A write leaves the list when it has an outcome, whether it succeeded or failed; the outcome
  // itself is not looked at.
  std::erase_if(account.pending_writes, [](auto& write) { return write.take().has_value(); });
}

template <class T>
void put_by_id(std::vector<T>& list, T item) {
  // A record with a known id is replaced where it stands, so the list keeps its order; a new one
  // goes to the end.
  const auto same = std::find_if(list.begin(), list.end(), [&](const T& other) { return other.id == item.id; });
  if (same != list.end()) {
    *same = std::move(item);
  } else {
    list.push_back(std::move(item));
  }
}

// Applies the successful answer of `entry`; false when its body did not decode (the error is in `failure`).
bool apply_success(Account& account, const Finished& entry, const WebResponse& response,
                   std::optional<ApiError>& failure) {
  // The decoders run before any assignment, so a body that fails to decode leaves the account as
  // it was.
  const auto fail = [&](ApiError error) {
    failure = std::move(error);
    return false;
  };
  switch (entry.variant) {
    case InFlightKind::ForAccount: {
      auto record = decode_me(response);
      if (!record) return fail(record.error());
      // The lists are not requested here; poll_account does that for the kind Check.
      account.account = std::move(*record);
      account.phase = AccountPhase::SignedIn;
      return true;
    }
    case InFlightKind::ForSession: {
      auto answer = decode_signed_in(response);
      if (!answer) return fail(answer.error());
      account.account = std::move(answer->account);
      account.signed_in_this_run = true;
      account.phase = AccountPhase::SignedIn;
      // The new token has to be in account.api before fetch_lists builds its requests from it.
      if (answer->token) {
        account.api.token = std::move(answer->token);
        keep_token(account);
      }
      fetch_lists(account);
      return true;
    }
    case InFlightKind::ForNothing: return true;
    case InFlightKind::ForKnights: {
      auto knights = decode_knights(response);
      if (!knights) return fail(knights.error());
      account.knights = std::move(*knights);
      return true;
    }
    case InFlightKind::ForKnight: {
      auto knight = decode_knight(response);
      if (!knight) return fail(knight.error());
      // A new knight can arrive before the list has; it then starts a list of one, which a later
      // list answer replaces.
      if (!account.knights) account.knights.emplace();
      put_by_id(*account.knights, std::move(*knight));
      return true;
    }
    case InFlightKind::ForWorlds: {
      auto worlds = decode_worlds(response);
      if (!worlds) return fail(worlds.error());
      account.worlds = std::move(*worlds);
      return true;
    }
    case InFlightKind::ForWorld: {
      auto world = decode_world(response);
      if (!world) return fail(world.error());
      if (!account.worlds) account.worlds.emplace();
      // The rules come from the request's own entry, not from the answer, and are filed under the
      // id the service gave the new world.
      if (entry.rules) {
        account.world_rules.insert_or_assign(world->id, *entry.rules);
        keep_rules(account, world->id, *entry.rules);
      }
      put_by_id(account.worlds->owned, std::move(*world));
      return true;
    }
    case InFlightKind::ForMembers: {
      auto members = decode_members(response);
      if (!members) return fail(members.error());
      account.members = MembersView{entry.world_id, std::move(*members)};
      return true;
    }
    case InFlightKind::ForMember: {
      auto member = decode_member(response);
      if (!member) return fail(member.error());
      // The view may have moved to another world since the request was sent; its members are then
      // left alone.
      if (account.members && account.members->world_id == entry.world_id) {
        account.members->members.push_back(std::move(*member));
      }
      if (account.worlds) {
        for (WorldRecord& world : account.worlds->owned) {
          // At the top of its range the count stays put instead of wrapping to 0.
          if (world.id == entry.world_id && world.memberCount < UINT32_MAX) ++world.memberCount;
        }
      }
      return true;
    }
  }
  ov_base::fatal("account: in-flight variant out of range");
}

// The phase after a failed account check.
void on_check_failed(Account& account, const ApiError& error) {
  // Sorts a failed check into three outcomes. A 401 signs out, and a 503 or an error named
  // "unreachable" marks the service as unreachable. Anything else, such as a 404, signs out only
  // while the phase is Checking, so an account already signed in stays so.
  if (error.status == 401) {
    account.phase = AccountPhase::SignedOut;
  } else if (error.status >= 500 || error.error == "unreachable") {
    account.phase = AccountPhase::Unreachable;
  } else if (account.phase == AccountPhase::Checking) {
    account.phase = AccountPhase::SignedOut;
  }
}

}  // namespace

// Starts the reads but waits for none of them; account_frame collects the results. The stores are
// moved into the account first because the reads are started through its members.
Account start_account(std::optional<ov_platform::storage::Storage> storage,
                      std::optional<ov_platform::keychain::Keychain> keychain, Api api) {
  Account account;
  account.storage = std::move(storage);
  account.keychain = std::move(keychain);
  account.api = std::move(api);
  // A token passed in with the api is dropped: one is set only by the keychain restore or by a
  // sign-in answer.
  account.api.token.reset();
  if (account.keychain) account.restore_read = ov_platform::keychain::read_session(*account.keychain);
  if (account.storage) {
    account.offered_read = account.storage->read(kOfferedFile);
    account.kept_rules_read = account.storage->read(kKeptRulesFile);
  }
  return account;
}

// Call once per frame. The restore runs first, so a check it sends can already be polled in the
// same call.
void account_frame(Account& account) {
  advance_restore(account);
  take_offered(account);
  take_kept_rules(account);
  drop_finished_writes(account);
  // Every entry is polled once, in order, those appended meanwhile included; the waiting ones close up in
  // their order (`kept` of them so far), as if each finished one were removed in place.
  std::size_t kept = 0;
  // The size is read anew on each pass because polling can append. With A finished and B and C
  // waiting, B moves to slot 0 and C to slot 1, kept ends at 2, and the erase drops the rest.
  for (std::size_t index = 0; index < account.in_flight.size(); ++index) {
    PollResult result = poll_account(account, index);
    if (result.waiting) {
      // The test avoids moving an entry onto itself when nothing before it has finished.
      if (kept != index) account.in_flight[kept] = std::move(account.in_flight[index]);
      ++kept;
      continue;
    }
    if (result.followup) apply_followup(account, *result.followup);
  }
  account.in_flight.erase(account.in_flight.begin() + static_cast<std::ptrdiff_t>(kept), account.in_flight.end());
}

// Takes one entry's result if it is there, applies it and queues the answer. It does not remove
// the entry; a result with waiting false tells the caller to drop it, and a follow-up is handed
// back for the caller to apply.
PollResult poll_account(Account& account, std::size_t index) {
  auto taken = account.in_flight[index].pending.take();
  if (!taken) return {true, std::nullopt};
  // What the handlers need of the entry, taken out: they may append to `in_flight`, which moves its entries,
  // and the finished entry is removed by the caller anyway.
  const Finished entry{account.in_flight[index].variant, account.in_flight[index].kind,
                       std::move(account.in_flight[index].world_id), account.in_flight[index].rules};
  std::optional<ApiError> failure;
  WebResult& result = *taken;
  if (result && result->status >= 200 && result->status <= 299) {
    // The return value is not needed: a body that did not decode has filled failure, which is
    // tested below.
    apply_success(account, entry, *result, failure);
  } else {
    // Reached for a transport error and for a status outside 200 to 299, so take_response is
    // expected to hold an error here.
    failure = std::move(take_response(std::move(result)).error());
  }

  // List requests are tracked under the kind Check but queue no answer, so a page waiting for the
  // check is not answered by a list. A failed list keeps the old one, unless the session has
  // ended.
  if (entry.variant == InFlightKind::ForKnights || entry.variant == InFlightKind::ForWorlds) {
    if (failure && unauthenticated(*failure)) forget(account);
    return {};
  }

  const RequestKind kind = entry.kind;
  if (!failure) {
    std::optional<Followup> followup = take_followup(account, kind);
    switch (kind) {
      case RequestKind::ConfirmAccount:
      case RequestKind::ConfirmNewEmail:
      case RequestKind::ChangeEmail:
      case RequestKind::CancelEmailChange:
        // Reads the account record again after a change to it. The new entry lands at the end of
        // in_flight and is polled in this same frame.
        if (account.phase == AccountPhase::SignedIn) check(account);
        break;
      case RequestKind::DeleteAccount:
      case RequestKind::SignOut:
      case RequestKind::SignOutEverywhere: forget(account); break;
      case RequestKind::Check: fetch_lists(account); break;
      default: break;
    }
    account.answers.push_back({kind, std::nullopt});
    // The follow-up is applied after the answer has been queued, but within the same account_frame
    // call.
    return {false, std::move(followup)};
  }

  (void)take_followup(account, kind);
  // Before forget on purpose of order: whatever phase the check leaves, an ended session finishes
  // as SignedOut.
  if (entry.variant == InFlightKind::ForAccount && kind == RequestKind::Check) on_check_failed(account, *failure);
  if (unauthenticated(*failure)) forget(account);
  // A sign-out refused with 401 is answered as a success, without an error to show.
  if (failure->status == 401 && kind == RequestKind::SignOut) {
    account.answers.push_back({kind, std::nullopt});
    return {};
  }
  account.answers.push_back({kind, std::move(failure)});
  return {};
}

// Mirrors a successful removal in the local lists without fetching them again. Lists that have not
// arrived are skipped, and an id that is not found changes nothing.
void apply_followup(Account& account, const Followup& followup) {
  switch (followup.form) {
    case Followup::Form::RemoveKnight:
      if (account.knights) std::erase_if(*account.knights, [&](const auto& k) { return k.id == followup.id; });
      return;
    case Followup::Form::RemoveWorld:
      if (account.worlds) {
        std::erase_if(account.worlds->owned, [&](const auto& w) { return w.id == followup.id; });
        std::erase_if(account.worlds->member, [&](const auto& w) { return w.id == followup.id; });
      }
      account.world_rules.erase(followup.id);
      // The file is rewritten only if an entry was really erased. The key needs the account's id,
      // so nothing is erased once the account has been forgotten.
      if (account.account && account.kept_rules.erase({account.account->id, followup.id}) != 0) {
        write_kept_rules(account);
      }
      return;
    case Followup::Form::RemoveMember:
      if (account.members && account.members->world_id == followup.world_id) {
        std::erase_if(account.members->members, [&](const auto& m) { return m.id == followup.id; });
      }
      if (account.worlds) {
        for (WorldRecord& world : account.worlds->owned) {
          // Stops at 0, where an unsigned count would otherwise wrap to its largest value.
          if (world.id == followup.world_id && world.memberCount > 0) --world.memberCount;
        }
      }
      return;
  }
  ov_base::fatal("account: follow-up form out of range");
}

std::optional<Answer> take_answer(Account& account, RequestKind kind) {
  // Answers are appended, so searching from the back finds the newest one.
  const auto newest = std::find_if(account.answers.rbegin(), account.answers.rend(),
                                   [kind](const Answer& answer) { return answer.kind == kind; });
  if (newest == account.answers.rend()) return std::nullopt;
  // Moved out before the erase, which invalidates the iterator.
  Answer answer = std::move(*newest);
  // Older answers of the kind are stale: a page shows only what its last request brought.
  std::erase_if(account.answers, [kind](const Answer& a) { return a.kind == kind; });
  return answer;
}

// Entries start without world rules; a caller that has some must set them on the entry afterwards.
void track(Account& account, InFlightKind variant, RequestKind kind, Pending<WebResult> pending,
           std::string world_id) {
  account.in_flight.push_back({variant, kind, std::move(pending), std::move(world_id), std::nullopt});
}

// Sends both requests at once, and their answers may come in either order. Each fills its own
// list.
void fetch_lists(Account& account) {
  const Api& api = account.api;
  track(account, InFlightKind::ForKnights, RequestKind::Check,
        send(api, make_request(api, ov_platform::net::WebMethod::Get, "/knights", std::nullopt)));
  track(account, InFlightKind::ForWorlds, RequestKind::Check,
        send(api, make_request(api, ov_platform::net::WebMethod::Get, "/worlds", std::nullopt)));
}

void check(Account& account) {
  // Leaving Unreachable lets a failed check settle the phase anew. A signed-in account keeps its
  // phase while the check runs.
  if (account.phase == AccountPhase::Unreachable) account.phase = AccountPhase::Checking;
  track(account, InFlightKind::ForAccount, RequestKind::Check, check_account(account.api));
}

void resend_confirmation(Account& account) {
  const Api& api = account.api;
  // ForNothing means that the body of a successful answer is ignored; any effect comes from the
  // request's kind in poll_account.
  track(account, InFlightKind::ForNothing, RequestKind::ResendConfirmation,
        send(api, make_request(api, ov_platform::net::WebMethod::Post, "/confirm/resend", std::nullopt)));
}

void cancel_email_change(Account& account) {
  const Api& api = account.api;
  track(account, InFlightKind::ForNothing, RequestKind::CancelEmailChange,
        send(api, make_request(api, ov_platform::net::WebMethod::Delete, "/email", std::nullopt)));
}

// The account stays signed in locally until the answer arrives; poll_account then calls forget. A
// failure other than 401 leaves the session in place.
void sign_out(Account& account) {
  const Api& api = account.api;
  track(account, InFlightKind::ForNothing, RequestKind::SignOut,
        send(api, make_request(api, ov_platform::net::WebMethod::Post, "/signout", std::nullopt)));
}

void sign_out_everywhere(Account& account) {
  const Api& api = account.api;
  track(account, InFlightKind::ForNothing, RequestKind::SignOutEverywhere,
        send(api, make_request(api, ov_platform::net::WebMethod::Post, "/signout-all", std::nullopt)));
}

// Clears what belongs to the session, both in memory and in the keychain. The kept rules and the
// offered ids stay, as they are filed by account id and hold for the next sign-in.
void forget(Account& account) {
  account.account.reset();
  account.knights.reset();
  account.worlds.reset();
  account.world_rules.clear();
  account.members.reset();
  account.signed_in_this_run = false;
  account.phase = AccountPhase::SignedOut;
  account.api.token.reset();
  if (account.keychain) account.pending_writes.push_back(ov_platform::keychain::forget_session(*account.keychain));
}

void set_stay_signed_in(Account& account, bool stay) {
  account.stay_signed_in = stay;
  // When signed out only the choice is stored, and keep_token follows it at the next sign-in that
  // brings a token.
  if (account.phase == AccountPhase::SignedIn) keep_token(account);
}

void mark_offered(Account& account) {
  if (!account.account) return;
  const std::string& id = account.account->id;
  // An id already listed returns before the write, so repeated calls neither grow the file nor
  // rewrite it.
  if (std::find(account.offered.begin(), account.offered.end(), id) != account.offered.end()) return;
  account.offered.push_back(id);
  // Without storage the id is still remembered for the rest of this run.
  if (!account.storage) return;
  std::string text;
  // The whole list is written each time, with line breaks between the ids and none at the end: "a"
  // and "b" give "a\nb", which take_offered splits again.
  for (std::size_t i = 0; i < account.offered.size(); ++i) {
    if (i > 0) text.push_back('\n');
    text += account.offered[i];
  }
  account.pending_writes.push_back(account.storage->write(kOfferedFile, {text.begin(), text.end()}));
}

}  // namespace ov_app::account
