// This file defines `AccountService`, the stand-in's account service and the game service's web API, which
// `tools/local_service` runs for `scripts/play` and the account client's tests run against: HTTPS on a
// loopback address (`TestServer` with a `TestCa` leaf), with accounts, up to 5 knights and 3 worlds per
// account, world members, a leaderboard, passes and the public games of "/engine/api/sessions" kept in memory. The waves board ranks the runs game hosts report (`record_run`).
//
//   ov_host::serve::TestCa ca;
//   AccountService service(ca);
//   Api api{service.base(), std::nullopt, std::make_shared<WebClient>(WebClient::start(service.client_settings()))};
//   service.script("/me", AccountService::html(503));            // the next GET of "/me" gets this reply
//   service.script("", AccountService::silent(), 3);             // the next three requests, whatever the path
//
// Passwords are held as salted PBKDF2-HMAC-SHA-256 hashes and session tokens ("token-" and 48 random hex
// digits) as their SHA-256, so a saved state holds neither in clear. A session lasts a while (saved with the
// state); a change of password signs out the account's other sessions, and a reset every one of them. A reset link's token is random too, made
// for the address asked and good once: a test reads it from `last_reset_token`, `tools/local_service` shows it
// as its mail. The mail reaches the terminal of the user the stand-in runs as, so a link is made only for an
// account that user made, asked by that user: another user's request is answered the same and makes none. A
// pass lives until a game host takes it or `kPassLife` is over.
//
// Every local user reaches the service on its loopback port: a field of the wrong type is a 400, a path that
// is not UTF-8 a 404, and an unexpected exception a 500 for that request alone. What it stores is bounded
// (accounts, an account's sessions, the length of every stored text), and the slow password hash runs outside
// the service's lock, only where a password is given. What one local user may spend is bounded by user (the
// owner of the client's socket, `ov_host::serve::PeerOwnerLookup`), so that no user's flood holds back
// another: sign-ups (30 a day, 100 accounts kept; an account with no knight and no request on any of its
// sessions for a day ends), lookups by code, passes waiting for their Hello (16 a user and 8 an account, the
// oldest of theirs going first), reset requests (10 an hour a user, 5 an address; 3 links kept an account),
// and the back-off of failed sign-ins of an address, which holds back only the user who failed (and never a
// client holding a valid session of the account) and ends with a completed reset. Whatever bounds the total
// refuses the asker and drops nothing of anyone else's. A body nested deeper than `kMaxBodyDepth` is refused
// before anything walks it, and a world's rules are kept only as the stand-in reads them.
//
// Scripts take precedence over the stored behaviour, each for a bounded number of requests; past
// `kMaxRequests` requests in all every answer is a 503, so that a client caught in a loop ends. Silent replies
// last until the server is destroyed: a test of one gives its client `client_settings(kQuickRequestTime)`, and
// the others the default, long enough for a TLS handshake on a loaded machine under the sanitizers.
#pragma once

#include "ov_net/codec/world_rules.hpp"
#include "ov_platform/net/web.hpp"
#include "ov_host/serve/test_ca.hpp"
#include "ov_host/serve/test_server.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_host::account {

class AccountService {
 public:
  // Requests past this many get a 503.
  static constexpr std::size_t kMaxRequests = 400;
  // How deep a request body may nest (objects and arrays): the game's deepest, a new world's, ends in three
  // closing braces. A deeper one is refused 400 "invalid_body" unread (the JSON library's writer recurses
  // once a level).
  static constexpr int kMaxBodyDepth = 6;
  // How long a pass waits for the Hello it was asked for (seconds): the game's way from its pass to its
  // Hello, every retry of its link included, takes well under a minute.
  static constexpr std::int64_t kPassLife = 300;
  // The longest pause a slow reply may take.
  static constexpr std::chrono::milliseconds kMaxPause{3'000};

  struct Settings {
    // Whether `exchanges` records requests: a service that outlives one test keeps none of their tokens and
    // passwords.
    bool keep_exchanges = true;
    // How long a session token signs in, and a reset link works (an hour, as the reset page tells the
    // player). An expired token is answered as a revoked one, 401 "unauthenticated"; an expired link as a
    // used one, 400 "invalid_token".
    std::chrono::seconds session_lifetime{std::chrono::hours(24 * 30)};
    std::chrono::seconds reset_link_lifetime{std::chrono::hours(1)};
    // Accounts the service keeps; past them a sign-up is refused "rate_limited".
    std::size_t max_accounts = 1000;
    // Passes waiting for their Hello and reset links waiting for their use, of every user together: past
    // either bound the asker is refused "rate_limited", and nobody else's pass or link is dropped for it.
    std::size_t max_passes = 256;
    std::size_t max_reset_links = 64;
    // The local user the stand-in runs as (none: this process's). Its mail (`set_reset_mail`) is that user's
    // terminal, so a reset link is made and mailed only for an account this user made, asked by it.
    std::optional<std::uint32_t> own_user = std::nullopt;
    // The wall clock of sign-ups, of the accounts' latest requests and of the ends of sessions and reset links
    // (unix seconds), and the look-up of the local user behind a connection (by default the kernel's): a test
    // sets its own.
    std::function<std::int64_t()> clock = nullptr;
    ov_host::serve::PeerOwnerLookup peer_owner = nullptr;
  };
  explicit AccountService(const ov_host::serve::TestCa& ca) : AccountService(ca, Settings{}) {}
  AccountService(const ov_host::serve::TestCa& ca, Settings settings);
  ~AccountService();
  AccountService(const AccountService&) = delete;
  AccountService& operator=(const AccountService&) = delete;

  // "https://127.0.0.1:{port}/api/player".
  std::string base() const;
  // "https://127.0.0.1:{port}/engine/api".
  std::string games_base() const;
  // Worker settings that trust the service's root and give up on a silent reply after `request_time`.
  static constexpr std::chrono::milliseconds kQuickRequestTime{1'500};
  ov_platform::net::WebSettings client_settings(std::chrono::milliseconds request_time = std::chrono::seconds{8}) const;

  // The next `count` requests whose path (below the base, query left out, e.g. "/me", or "/engine/api/...")
  // is `path` (empty: any path) get `reply`.
  void script(std::string path, ov_host::serve::HttpReply reply, int count = 1);

  // Script replies.
  static ov_host::serve::HttpReply error(unsigned status, std::string code, std::string extra = "");
  static ov_host::serve::HttpReply html(unsigned status);
  static ov_host::serve::HttpReply slow(ov_host::serve::HttpReply reply, std::chrono::milliseconds pause);
  static ov_host::serve::HttpReply silent();
  // Hostile bodies with a success status.
  static ov_host::serve::HttpReply deep_nesting(std::size_t depth);
  static ov_host::serve::HttpReply huge_number();
  static ov_host::serve::HttpReply wrong_types();
  static ov_host::serve::HttpReply oversized();  // 16 MiB of a valid array

  // Adds a running public game (a JSON object with at least "code" and "name"), or replaces the one of `code`;
  // `remove_game` takes it off the list. A game whose object says `"listed": false` runs without being
  // listed: "/sessions/<code>" answers for it (a friend joins by code), "/sessions" leaves it out. Lookups
  // by code are bounded in rate (429 "rate_limited" past it).
  void add_game(std::string code, std::string game_json);
  void remove_game(const std::string& code);

  // What a pass was asked for: the account, the knight's name ("Knight" for a knight the account does not
  // have), the target's kind ("world", "waves" or "code"), the world's id and name, the code, and the rules
  // the world was made with (none for a world the account does not have, or whose rules do not read). The
  // knight's id and looks code are the account's record of him, empty for a knight it does not have: the game
  // host dresses the member's knight in them.
  struct IssuedPass {
    std::string account;
    std::string knight;
    std::string knight_id;
    std::string looks;
    std::string kind;
    std::string world_id;
    std::string world_name;
    std::string code;
    std::optional<ov_net::codec::WorldRules> rules;
  };
  // The record of a pass the service gave and no game host has taken yet, within its life; a pass is taken
  // once.
  std::optional<IssuedPass> take_pass(std::string_view pass);
  // A pass of the form "account/kind/code" read as the record it stands for (the knight "Knight"), for a game
  // host a test runs without the service; none for a text of another form.
  static std::optional<IssuedPass> plain_pass(std::string_view pass);
  // A Waves run that a game host saw end for one member: the run won or lost, an attempt lost and started
  // again, or the member leaving it (or the game ending) while it ran. The account and the knight's name its
  // pass gave, the highest wave the party cleared in it, the most members the game held while it ran, whether
  // the game's rules were a difficulty's own (`ui::screens::front_end::standard_waves_options`) and whether the
  // member was in the game when the run's first wave began.
  struct FinishedRun {
    std::string account;
    std::string knight;
    std::uint32_t wave = 0;
    std::uint32_t party = 0;
    bool standard_rules = false;
    bool from_first_wave = false;
  };
  // Records a finished run of one of the account's knights (a knight the account does not have: nothing). The
  // waves board ("/boards/waves") ranks each knight by the highest wave it cleared in a run on standard rules
  // that it was in from the first wave, at any party size, ties to the knight made first, and leaves out the
  // knights of accounts that left the boards.
  void record_run(const FinishedRun& run);
  // The runs recorded so far, ranked or not.
  std::uint64_t recorded_runs() const;

  // The last requests read (`TestServer::kKeptExchanges`), none without `Settings::keep_exchanges`.
  std::vector<ov_host::serve::HttpExchange> exchanges() const;
  // The token of the last reset link sent ("reset-" and 48 random hex digits, good for one reset of the
  // account it was asked for), or empty: what a test reads from the mail.
  std::string last_reset_token() const;
  // Called with the address and the token of each reset link sent, under the service's lock: the stand-in's
  // mail (`tools/local_service` shows it on its own output).
  void set_reset_mail(std::function<void(const std::string& email, const std::string& token)> mail);
  // The stored account id of `email`, or empty.
  std::string account_id(const std::string& email) const;
  // Valid session tokens at the moment.
  std::size_t sessions() const;
  // What the service itself holds, as one line ("accounts 3, sessions 4, passes 0, ..."). Each of these is
  // bounded: what a process of the service holds beyond them is its allocator's and its threads'.
  std::string held() const;

  // For a service that outlives one test: the request limit, the work of the password hash of new accounts
  // (PBKDF2 rounds; tests keep 1), and the count of requests that changed what is stored (a refused one
  // changed nothing).
  void set_request_limit(std::size_t limit);
  void set_password_rounds(int rounds);
  std::uint64_t changes() const;
  // Password hashes taken so far (every sign-in takes one, of an address with an account or without).
  std::uint64_t password_hashes() const;
  // What is stored (accounts with their password hashes, knights, worlds, members, the hashes of the valid
  // session tokens) as JSON, and the stored records taken back from such a text; false, changing nothing,
  // for a text that does not read. Scripts and public games are not part of it.
  std::string saved_state() const;
  bool restore_state(std::string_view text);

  struct Store;

 private:
  std::shared_ptr<Store> store_;
  std::unique_ptr<ov_host::serve::TestServer> server_;
  const ov_host::serve::TestCa& ca_;
};

// The service's answer to one request, with no socket: what the server's threads call (and a fuzz target). An
// unexpected exception is a 500, so that no request ends the service. `new_account_store` makes an empty store
// for it, with the limits a new service has.
std::shared_ptr<AccountService::Store> new_account_store();
ov_host::serve::HttpReply answer_account_request(AccountService::Store& store,
                                                       const ov_host::serve::HttpExchange& request);

// Replaces the file at `path` with `text`, as a file of the user's alone: a new temporary beside it, created
// mode 0600 whatever the umask (so that no other user opens it while the records, password hashes among them,
// are being written), then renamed into place. Whatever stood at the temporary's name, a planted link too, is
// removed rather than written through. False when any step failed.
bool write_private_file(const std::filesystem::path& path, std::string_view text);

// A world's rules in their text form, every key the service reads, as the service keeps them (the new-world
// body's "rules" object): for a program that makes the game's requests without the game.
std::string rules_text(const ov_net::codec::WorldRules& rules);

// Whether `text` may be stored as a name or text that other players see: valid UTF-8 without a control
// character (C0, DEL, C1), a bidirectional formatting character (U+061C, U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069) or a line or paragraph separator, any of which would let it move or reorder the text drawn
// or logged around it. The service refuses every other name (knights', worlds') and address; the game host
// holds the texts its members send to the same.
bool plain_text(std::string_view text);

// One line of the stand-in's standard error ("local_service: " and `text`): every note, warning and mail it
// writes there goes through here. The texts carry names and addresses from outside, and the stand-in's
// standard error is the player's terminal under scripts/play: their control characters are escaped
// (`ov_base::escape_controls`) rather than left to move the cursor, set the title or forge a line.
std::string service_line(std::string_view text);

// The stand-in's mail of a reset link as one line of its terminal (a `service_line`).
std::string reset_mail_line(std::string_view email, std::string_view token);

}  // namespace ov_host::account
