#include "ov_app/testing/account_service.hpp"

#include "ov_base/utf8.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ov_app::testing {

using ov_platform::testing::HttpExchange;
using ov_platform::testing::HttpReply;
using Json = nlohmann::json;

// Named rather than anonymous: the store below (declared in the header) holds these.
namespace stored {

constexpr std::string_view kAccountPrefix = "/api/player";
constexpr std::string_view kGamesPrefix = "/engine/api";
constexpr std::size_t kMaxKnights = 5;
constexpr std::size_t kMaxWorlds = 3;
constexpr std::size_t kMaxResetLinks = 64;  // waiting at once, the oldest forgotten first
// Sessions one account keeps: past them a sign-in forgets the one that ends first.
constexpr std::size_t kMaxSessionsPerAccount = 10;
// The stored texts, no longer than an honest client sends them (in characters, code points): an address,
// a knight's name (3 to 20), a world's name, a look's code, and a world's rules as the game writes them (in
// bytes of JSON).
constexpr std::size_t kMaxEmail = 254;
constexpr std::size_t kMinKnightName = 3;
constexpr std::size_t kMaxKnightName = 20;
constexpr std::size_t kMaxWorldName = 32;
constexpr std::size_t kMaxLooksCode = 256;
constexpr std::size_t kMaxRulesJson = 4096;

// Characters (code points) of UTF-8 text.
std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Seconds since 1970: a session's end and a reset link's are wall-clock times, so that they hold across a
// restart of the service.
std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A session token's account and its end.
struct Session {
  std::string account;
  std::int64_t expires = 0;  // unix seconds
  std::uint64_t made = 0;    // the order sessions were made in this run (0: restored)
};

// A running game as its host lists it, and whether it is among the public games.
struct RunningGame {
  Json listing;
  bool listed = true;
};

// Lookups by code of one local user (the owner of the client's socket: every local client comes from the same
// address): at most kCodeLookups within the window, enough for players typing codes and far too few to find a
// game by trying them; one user's lookups never spend another's.
constexpr std::size_t kCodeLookups = 30;
constexpr std::chrono::seconds kCodeLookupWindow{10};
// The most public games one answer lists.
constexpr std::size_t kMaxListed = 100;

// A reset link sent and not yet used.
struct ResetLink {
  std::string hash;  // of the token
  std::string account;
  std::int64_t expires = 0;  // unix seconds
};

// The type of every plain field a request body of the account API may have.
constexpr std::pair<const char*, nlohmann::json::value_t> kFieldTypes[] = {
    {"email", nlohmann::json::value_t::string},       {"password", nlohmann::json::value_t::string},
    {"currentPassword", nlohmann::json::value_t::string}, {"token", nlohmann::json::value_t::string},
    {"name", nlohmann::json::value_t::string},        {"knightName", nlohmann::json::value_t::string},
    {"knightId", nlohmann::json::value_t::string},    {"optOut", nlohmann::json::value_t::boolean},
};

// Passwords are kept as a salted PBKDF2-HMAC-SHA-256, session tokens as their SHA-256: neither is held, nor
// written into a saved state, in clear.
std::string hex(std::span<const unsigned char> bytes) {
  std::string out;
  for (unsigned char b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

std::string random_hex(std::size_t bytes) {
  // Straight from the kernel: OpenSSL's generator would keep a state on each server thread past its end.
  std::vector<unsigned char> buffer(bytes);
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t got = getrandom(buffer.data() + filled, buffer.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw std::runtime_error("no random bytes");
    filled += static_cast<std::size_t>(got);
  }
  return hex(buffer);
}

std::string password_hash(std::string_view password, std::string_view salt, int rounds) {
  std::array<unsigned char, 32> out{};
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                    reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), rounds,
                    EVP_sha256(), static_cast<int>(out.size()), out.data());
  return hex(out);
}

std::string token_hash(std::string_view token) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int size = 0;
  EVP_Digest(token.data(), token.size(), out.data(), &size, EVP_sha256(), nullptr);
  return hex(std::span(out.data(), size));
}

// One rule's word read back into its enumeration, as `ov_net::codec::word` writes it.
template <class E>
bool read_word(const Json& rules, const char* key, E& out) {
  if (!rules.contains(key) || !rules[key].is_string()) return false;
  const std::string text = rules[key].get<std::string>();
  for (std::uint8_t v = 0;; ++v) {
    const std::string_view known = ov_net::codec::word(static_cast<E>(v));
    if (known.empty()) return false;
    if (known == text) {
      out = static_cast<E>(v);
      return true;
    }
  }
}

// The rules of a new-world body (its "rules" object, as the game writes it): every key there, or none.
std::optional<ov_net::codec::WorldRules> read_rules(const Json& rules) {
  namespace codec = ov_net::codec;
  if (!rules.is_object()) return std::nullopt;
  codec::WorldRules r;
  const auto number = [&](const char* key, std::uint32_t& out) {
    if (!rules.contains(key) || !rules[key].is_number_unsigned()) return false;
    const std::uint64_t value = rules[key].get<std::uint64_t>();
    if (value > 0xFFFFFFFFu) return false;
    out = static_cast<std::uint32_t>(value);
    return true;
  };
  const auto flag = [&](const Json& object, const char* key, std::uint32_t bit) {
    if (!object.contains(key)) return false;
    const Json& value = object[key];
    bool on = false;
    if (value.is_boolean()) {
      on = value.get<bool>();
    } else if (value.is_number_unsigned() && value.get<std::uint64_t>() <= 1) {
      on = value.get<std::uint64_t>() == 1;  // the weapons are written 0 or 1
    } else {
      return false;
    }
    if (on) r.switches |= bit;
    return true;
  };
  const bool words = read_word(rules, "type", r.type) && read_word(rules, "preset", r.preset) &&
                     read_word(rules, "waveGrowth", r.wave_growth) && read_word(rules, "density", r.density) &&
                     read_word(rules, "comeback", r.comeback) && read_word(rules, "respawn", r.respawn) &&
                     read_word(rules, "afterDefeat", r.after_defeat) && read_word(rules, "joining", r.joining) &&
                     read_word(rules, "kicks", r.kicks) && read_word(rules, "pausing", r.pausing) &&
                     read_word(rules, "timeOfDay", r.time_of_day) && read_word(rules, "dayLength", r.day_length) &&
                     read_word(rules, "weather", r.weather);
  const bool numbers = number("enemyHealth", r.enemy_health) && number("enemyDamage", r.enemy_damage) &&
                       number("maxAlive", r.max_alive) && number("firstWaveDelay", r.first_wave_delay) &&
                       number("waveBreak", r.wave_break) && number("startWave", r.start_wave) &&
                       number("endWave", r.end_wave) && number("bleedOut", r.bleed_out) &&
                       number("reviveHealth", r.revive_health) && number("respawnWait", r.respawn_wait) &&
                       number("manaRegen", r.mana_regen) && number("levelMin", r.level_min) &&
                       number("levelMax", r.level_max);
  const Json* weapons = rules.contains("weapons") && rules["weapons"].is_object() ? &rules["weapons"] : nullptr;
  const bool switches =
      flag(rules, "scaleWithPlayers", codec::kScaleWithPlayers) && flag(rules, "revives", codec::kRevives) &&
      flag(rules, "friendlyFire", codec::kFriendlyFire) && flag(rules, "healthRegen", codec::kHealthRegen) &&
      flag(rules, "horses", codec::kHorses) && flag(rules, "chat", codec::kChat) &&
      flag(rules, "funMode", codec::kFunMode) && weapons != nullptr &&
      flag(*weapons, "sword", codec::kWeaponSword) && flag(*weapons, "bow", codec::kWeaponBow) &&
      flag(*weapons, "magic", codec::kWeaponMagic);
  if (!words || !numbers || !switches) return std::nullopt;
  return r;
}

struct StoredAccount {
  std::string id;
  std::string email;
  std::string salt;
  int rounds = 1;
  std::string hash;  // of the password
  bool boards_opt_out = false;
  std::string pending_email{};  // empty: none
  Json knights = Json::array();
  Json worlds = Json::array();
  // The local user who signed it up (`user_key`; none for an account of an older state) and when, and the
  // latest request on any of its sessions (unix seconds).
  std::optional<std::int64_t> made_by{};
  std::int64_t made_at = 0;
  std::int64_t seen_at = 0;
};

// Sign-ups, by the local user who sends them: at most kSignUpsPerUser within any kSignUpWindow, and at most
// kAccountsPerUser of the user's accounts kept at once. An account with no knight on which no session made a
// request for kIdleAccount ends, and leaves room. Enough for the players of a machine and their tests, and no
// user's flood fills the service's bound for the others.
constexpr std::size_t kSignUpsPerUser = 30;
constexpr std::int64_t kSignUpWindow = 24 * 3600;
constexpr std::size_t kAccountsPerUser = 100;
constexpr std::int64_t kIdleAccount = 24 * 3600;
// The latest request of an account is written to the state only when it moved by this much (else every
// request would rewrite the state file).
constexpr std::int64_t kSeenStep = 3600;

// The local user behind a request as a key: its uid, or -1 when it could not be told.
std::int64_t user_key(const HttpExchange& request) {
  return request.peer_user ? static_cast<std::int64_t>(*request.peer_user) : -1;
}

// The rule of a new password, as the client holds it: 10 to 1024 characters (code points).
bool password_fits(std::string_view password) {
  const std::size_t count = characters(password);
  return count >= 10 && count <= 1024;
}

// The password work of one request, done before the service's lock is taken (the hash is slow on purpose,
// and would stall every other client behind it): each given password hashed with the salt and rounds of the
// account it is checked against, and the new password hashed with a fresh salt.
struct Hashed {
  struct Check {
    std::string salt;
    int rounds = 1;
    std::string password;
    std::string hash;
  };
  std::vector<Check> checks;
  std::optional<Check> fresh;  // `password` is the new password
  bool sign_up_refused = false;  // a sign-up past its user's bounds: no hash was made
};

// Whether `password` is the account's, by the work done before the lock. The account's salt and rounds are
// read again under it: a password changed in between no longer matches the hash taken with the old salt.
bool password_matches(const StoredAccount& account, std::string_view password, const Hashed& hashed) {
  for (const Hashed::Check& check : hashed.checks) {
    if (check.salt != account.salt || check.rounds != account.rounds || check.password != password) continue;
    return check.hash.size() == account.hash.size() &&
           CRYPTO_memcmp(check.hash.data(), account.hash.data(), check.hash.size()) == 0;
  }
  return false;
}

// The salt an address without an account is hashed with, so that its sign-in takes the same work as one of an
// account: the answer's time tells no one which addresses have one.
constexpr std::string_view kNoAccountSalt = "00000000000000000000000000000000";

// Failed sign-ins of one address by one sender (a local user, or a client holding a valid session of the
// account): past kFreeFailures each further one doubles that sender's wait before its next try (up to
// kLongestWait); the sender's success forgets its own, a completed reset of the account all of them.
struct Failures {
  int count = 0;
  std::chrono::steady_clock::time_point until{};
};
constexpr int kFreeFailures = 5;
constexpr std::chrono::seconds kLongestWait{300};
constexpr std::size_t kMaxFailing = 4096;  // addresses tracked at once, the one whose wait ends first forgotten

struct Script {
  std::string path;
  HttpReply reply;
  int left;
};

HttpReply json_reply(unsigned status, const Json& body) { return HttpReply::with(body.dump()).with_status(status); }

// A refusal to try again in `seconds`.
HttpReply rate_limited(std::int64_t seconds) {
  return json_reply(429, {{"error", "rate_limited"}, {"retryAfter", seconds}});
}
// One whose end no one can tell: "retryAfter" null.
HttpReply rate_limited(std::optional<std::int64_t> seconds) {
  if (seconds) return rate_limited(*seconds);
  return json_reply(429, {{"error", "rate_limited"}, {"retryAfter", nullptr}});
}

}  // namespace stored

using stored::json_reply;
using stored::rate_limited;
using stored::password_hash;
using stored::password_matches;
using stored::random_hex;
using stored::token_hash;
using stored::kAccountPrefix;
using stored::kGamesPrefix;
using stored::kMaxKnights;
using stored::kFieldTypes;
using stored::kMaxResetLinks;
using stored::kMaxWorlds;
using stored::ResetLink;
using stored::Script;
using stored::Session;
using stored::StoredAccount;

struct AccountService::Store {
  mutable std::mutex mutex;
  // guarded by mutex:
  std::deque<Script> scripts;
  std::vector<StoredAccount> accounts;
  std::map<std::string, Session> tokens;     // token's hash -> its account and end
  std::map<std::string, stored::RunningGame> games;  // by code
  // By local user (`user_key`), the latest within kCodeLookupWindow.
  std::map<std::int64_t, std::deque<std::chrono::steady_clock::time_point>> code_lookups;
  std::map<std::string, Json> members;        // world id -> members array
  std::map<std::string, IssuedPass> passes;   // pass -> what it was asked for, until a game host takes it
  // Reset links sent and not yet used, oldest first.
  std::deque<ResetLink> resets;
  std::chrono::seconds session_lifetime{AccountService::Settings{}.session_lifetime};
  std::chrono::seconds reset_lifetime{AccountService::Settings{}.reset_link_lifetime};
  std::string last_reset_token;
  std::function<void(const std::string& email, const std::string& token)> reset_mail;
  std::size_t requests = 0;
  std::size_t max_requests = kMaxRequests;
  std::uint64_t changes = 0;  // requests that changed what is stored
  std::size_t max_accounts = AccountService::Settings{}.max_accounts;
  std::uint64_t sessions_made = 0;
  // By address signed into and sender (`sender_key`).
  std::map<std::pair<std::string, std::string>, stored::Failures> failures;
  std::function<std::int64_t()> clock = stored::unix_now;  // of accounts' sign-ups and requests
  std::atomic<std::uint64_t> hashes{0};              // password hashes taken, outside the lock
  int rounds = 1;             // of the password hash of new accounts
  std::uint64_t next_id = 1;

  std::string fresh(std::string_view prefix) { return fmt::format("{}{}", prefix, next_id++); }

  StoredAccount* by_token(const HttpExchange& request) {
    const auto values = request.header("authorization");
    if (values.size() != 1 || !values[0].starts_with("Bearer ")) return nullptr;
    const auto found = tokens.find(token_hash(values[0].substr(7)));
    if (found == tokens.end()) return nullptr;
    if (found->second.expires <= stored::unix_now()) {
      tokens.erase(found);
      return nullptr;
    }
    for (StoredAccount& account : accounts) {
      if (account.id == found->second.account) {
        seen(account);
        return &account;
      }
    }
    return nullptr;
  }

  // A request on one of the account's sessions (or a sign-in): it is in use.
  void seen(StoredAccount& account) {
    const std::int64_t now = clock();
    if (now - account.seen_at >= stored::kSeenStep) ++changes;
    account.seen_at = std::max(account.seen_at, now);
  }

  // When `account` ends for being idle, or none while it has a knight.
  static std::optional<std::int64_t> idle_end(const StoredAccount& account) {
    if (!account.knights.empty()) return std::nullopt;
    return account.seen_at + stored::kIdleAccount;
  }

  // Ends the accounts idle for too long, with their sessions, reset links and worlds.
  void end_idle_accounts() {
    const std::int64_t now = clock();
    std::vector<std::string> ended;
    for (const StoredAccount& account : accounts) {
      if (const auto end = idle_end(account); end && *end <= now) ended.push_back(account.id);
    }
    if (ended.empty()) return;
    const auto is_ended = [&](const std::string& id) { return std::ranges::find(ended, id) != ended.end(); };
    for (const StoredAccount& account : accounts) {
      if (!is_ended(account.id)) continue;
      for (const Json& world : account.worlds) {
        if (world.contains("id") && world["id"].is_string()) members.erase(world["id"].get<std::string>());
      }
    }
    std::erase_if(tokens, [&](const auto& entry) { return is_ended(entry.second.account); });
    std::erase_if(resets, [&](const ResetLink& r) { return is_ended(r.account); });
    std::erase_if(accounts, [&](const StoredAccount& a) { return is_ended(a.id); });
    ++changes;
  }

  // The wait before a sign-up of `user` can be taken, when one is needed now: none inside the bounds; a
  // refusal's seconds, or none inside it when no one can tell (every account in the way has a knight).
  std::optional<std::optional<std::int64_t>> sign_up_wait(std::int64_t user) const {
    const std::int64_t now = clock();
    std::optional<std::int64_t> until = now;  // when every bound in the way gives room; none: unknown
    bool refused = false;
    const auto wait_for = [&](std::optional<std::int64_t> end) {
      refused = true;
      if (!end) until.reset();
      if (until && end) until = std::max(*until, *end);
    };
    // Of the user's sign-ups within the window, the oldest leaves it first.
    std::vector<std::int64_t> recent;
    std::optional<std::int64_t> first_own_end;
    std::size_t own = 0;
    std::optional<std::int64_t> first_end;
    for (const StoredAccount& account : accounts) {
      const std::optional<std::int64_t> end = idle_end(account);
      if (end) first_end = first_end ? std::min(*first_end, *end) : *end;
      if (account.made_by != user) continue;
      ++own;
      if (end) first_own_end = first_own_end ? std::min(*first_own_end, *end) : *end;
      if (account.made_at > now - stored::kSignUpWindow) recent.push_back(account.made_at);
    }
    if (recent.size() >= stored::kSignUpsPerUser) {
      std::ranges::sort(recent);
      wait_for(recent[recent.size() - stored::kSignUpsPerUser] + stored::kSignUpWindow);
    }
    if (own >= stored::kAccountsPerUser) wait_for(first_own_end);
    if (accounts.size() >= max_accounts) wait_for(first_end);
    if (!refused) return std::nullopt;
    if (!until) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(std::max<std::int64_t>(*until - now, 1));
  }

  // Who sends a sign-in, for its failures: a client holding a valid session of the account it names, or else
  // the local user behind it (under mutex).
  std::string sender_key(const HttpExchange& request, const std::string& email) {
    const StoredAccount* holder = by_token(request);
    const StoredAccount* named = account_by_email(email);
    if (holder != nullptr && holder == named) return "session " + token_hash(request.header("authorization")[0].substr(7));
    return fmt::format("user {}", stored::user_key(request));
  }

  static Json record(const StoredAccount& account) {
    return {{"id", account.id},          {"email", account.email},        {"confirmed", true},
            {"confirmBy", nullptr},      {"createdAt", "2026-01-01T00:00:00Z"},
            {"boardsOptOut", account.boards_opt_out},
            {"pendingEmail", account.pending_email.empty() ? Json(nullptr) : Json(account.pending_email)}, {"ban", nullptr}, {"last", nullptr}};
  }

  HttpReply signed_in(StoredAccount& account, unsigned status) {
    const std::string token = "token-" + random_hex(24);
    // An account's sessions are bounded: the one that ends first makes room, and signing in never fails.
    std::vector<std::map<std::string, Session>::iterator> own;
    for (auto it = tokens.begin(); it != tokens.end(); ++it) {
      if (it->second.account == account.id) own.push_back(it);
    }
    if (own.size() >= stored::kMaxSessionsPerAccount) {
      tokens.erase(*std::ranges::min_element(
          own, {}, [](const auto& it) { return std::pair(it->second.expires, it->second.made); }));
    }
    tokens[token_hash(token)] = {account.id, stored::unix_now() + session_lifetime.count(), ++sessions_made};
    ++changes;
    Json body = record(account);
    body["sessionToken"] = token;
    return json_reply(status, body);
  }

  HttpReply serve_account(const HttpExchange& request, std::string_view path, const stored::Hashed& hashed) {
    const Json body = Json::parse(request.body, nullptr, false);
    const auto text = [&](const char* key) {
      return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : "";
    };
    const auto invalid = [](const char* key) {
      return json_reply(400, {{"error", "invalid_body"}, {"issues", {{{"path", {key}}}}}});
    };
    // A field present with another type than its own is refused, as the service's schema does, whatever the
    // route.
    if (body.is_object()) {
      for (const auto& [key, type] : kFieldTypes) {
        if (body.contains(key) && body[key].type() != type) return invalid(key);
      }
    }
    const std::string& method = request.method;
    if (method == "POST" && path == "/signup") {
      if (!stored::password_fits(text("password"))) return invalid("password");
      if (stored::characters(text("email")) > stored::kMaxEmail) return invalid("email");
      if (account_by_email(text("email"))) return json_reply(409, {{"error", "cannot_sign_up"}});
      end_idle_accounts();
      const std::int64_t user = stored::user_key(request);
      if (const auto wait = sign_up_wait(user)) return rate_limited(*wait);
      // Refused before its hash, and room made since: the client tries again at once.
      if (hashed.sign_up_refused) return rate_limited(std::int64_t{1});
      if (!hashed.fresh || hashed.fresh->password != text("password")) return json_reply(500, {{"error", "internal"}});
      StoredAccount made{fresh("account-"), text("email"), hashed.fresh->salt, hashed.fresh->rounds, hashed.fresh->hash};
      made.made_by = user;
      made.made_at = made.seen_at = clock();
      accounts.push_back(std::move(made));
      return signed_in(accounts.back(), 201);
    }
    if (method == "POST" && path == "/signin") {
      const std::string email = text("email");
      const auto now = std::chrono::steady_clock::now();
      const std::string sender = sender_key(request, email);
      if (const auto wait = backed_off(email, sender, now)) return rate_limited(*wait);
      StoredAccount* account = account_by_email(email);
      if (account == nullptr || !password_matches(*account, text("password"), hashed)) {
        failed_sign_in(email, sender, now);
        return json_reply(401, {{"error", "invalid_credentials"}});
      }
      failures.erase({email, sender});
      seen(*account);
      return signed_in(*account, 200);
    }
    // Reset links: any address is told a link went; an address of an account gets a fresh random token, used
    // once, which only the mail (`AccountService::set_reset_mail`) and `last_reset_token` see.
    if (method == "POST" && path == "/password-reset") {
      if (const StoredAccount* asked = account_by_email(text("email"))) {
        const std::string token = "reset-" + random_hex(24);
        const std::int64_t now = stored::unix_now();
        std::erase_if(resets, [&](const ResetLink& r) { return r.expires <= now; });
        if (resets.size() >= kMaxResetLinks) resets.pop_front();
        resets.push_back({token_hash(token), asked->id, now + reset_lifetime.count()});
        last_reset_token = token;
        if (reset_mail) reset_mail(asked->email, token);
      }
      return HttpReply::with("").with_status(204);
    }
    if (method == "POST" && path == "/password-reset/confirm") {
      if (!stored::password_fits(text("password"))) return invalid("password");
      const std::string hash = token_hash(text("token"));
      const auto link = std::ranges::find_if(resets, [&](const ResetLink& r) {
        return r.hash.size() == hash.size() && CRYPTO_memcmp(r.hash.data(), hash.data(), hash.size()) == 0;
      });
      if (link == resets.end()) return json_reply(400, {{"error", "invalid_token"}});
      const std::string id = link->account;
      const bool expired = link->expires <= stored::unix_now();
      resets.erase(link);
      if (expired) return json_reply(400, {{"error", "invalid_token"}});
      const auto reset = std::ranges::find_if(accounts, [&](const StoredAccount& a) { return a.id == id; });
      if (reset == accounts.end()) return json_reply(400, {{"error", "invalid_token"}});
      if (!hashed.fresh || hashed.fresh->password != text("password")) return json_reply(500, {{"error", "internal"}});
      reset->salt = hashed.fresh->salt;
      reset->rounds = hashed.fresh->rounds;
      reset->hash = hashed.fresh->hash;
      ++changes;
      // The owner proved the address: no one's failed guesses hold the new password back.
      forget_failures(reset->email);
      // Whoever knew the old password is signed out everywhere, the device that asked for the link included.
      std::erase_if(tokens, [&](const auto& entry) { return entry.second.account == id; });
      return HttpReply::with("").with_status(204);
    }
    StoredAccount* account = by_token(request);
    if (account == nullptr) return json_reply(401, {{"error", "unauthenticated"}});
    const bool password_given = password_matches(*account, text("password"), hashed);
    if (method == "POST" && path == "/email") {
      if (!password_given) return json_reply(403, {{"error", "invalid_credentials"}});
      if (stored::characters(text("email")) > stored::kMaxEmail) return invalid("email");
      account->pending_email = text("email");
      return HttpReply::with("").with_status(204);
    }
    if (method == "POST" && path == "/password") {
      if (!stored::password_fits(text("password"))) return invalid("password");
      if (!password_matches(*account, text("currentPassword"), hashed)) {
        return json_reply(403, {{"error", "invalid_credentials"}});
      }
      if (!hashed.fresh || hashed.fresh->password != text("password")) return json_reply(500, {{"error", "internal"}});
      account->salt = hashed.fresh->salt;
      account->rounds = hashed.fresh->rounds;
      account->hash = hashed.fresh->hash;
      ++changes;
      // The other devices are signed out; the one that made the change stays.
      const std::string kept = token_hash(request.header("authorization")[0].substr(7));
      std::erase_if(tokens, [&](const auto& entry) { return entry.second.account == account->id && entry.first != kept; });
      return HttpReply::with("").with_status(204);
    }
    if (method == "DELETE" && path == "/me") {
      if (!password_given) return json_reply(403, {{"error", "invalid_credentials"}});
      const std::string id = account->id;
      std::erase_if(tokens, [&](const auto& entry) { return entry.second.account == id; });
      std::erase_if(accounts, [&](const StoredAccount& a) { return a.id == id; });
      ++changes;
      return HttpReply::with("").with_status(204);
    }
    if (method == "GET" && path == "/me") return json_reply(200, record(*account));
    if (method == "PUT" && path == "/me/boards") {
      const bool opt_out = body.is_object() && body.contains("optOut") && body["optOut"].get<bool>();
      if (opt_out != account->boards_opt_out) ++changes;
      account->boards_opt_out = opt_out;
      return json_reply(200, record(*account));
    }
    if (method == "POST" && (path == "/signout" || path == "/signout-all")) {
      const std::size_t ended = std::erase_if(tokens, [&](const auto& entry) {
        return entry.second.account == account->id &&
               (path == "/signout-all" || entry.first == token_hash(request.header("authorization")[0].substr(7)));
      });
      if (ended > 0) ++changes;
      return HttpReply::with("").with_status(204);
    }
    if (method == "GET" && path == "/knights") return json_reply(200, account->knights);
    if (method == "POST" && path == "/knights") {
      if (account->knights.size() >= kMaxKnights) return json_reply(409, {{"error", "too_many"}});
      std::string code;
      if (body.is_object() && body.contains("looks")) {
        const Json& looks = body["looks"];
        if (!looks.is_object()) return invalid("looks");
        if (looks.contains("code")) {
          if (!looks["code"].is_string()) return invalid("looks");
          code = looks["code"].get<std::string>();
          if (code.size() > stored::kMaxLooksCode) return invalid("looks");
        }
      }
      const std::string name = text("name");
      const std::size_t length = stored::characters(name);
      if (length < stored::kMinKnightName || length > stored::kMaxKnightName) return invalid("name");
      for (const StoredAccount& other : accounts) {
        for (const Json& knight : other.knights) {
          if (knight["name"] == name) return json_reply(409, {{"error", "name_taken"}});
        }
      }
      Json knight = {{"id", fresh("knight-")}, {"name", name}, {"title", ""}, {"level", 0},
                     {"looks", {{"code", code}}},
                     {"createdAt", "2026-01-01T00:00:00Z"}, {"playedAt", nullptr}, {"busy", nullptr}};
      account->knights.push_back(knight);
      ++changes;
      return json_reply(201, knight);
    }
    if (method == "DELETE" && path.starts_with("/knights/")) {
      const std::string id(path.substr(9));
      const auto before = account->knights.size();
      Json kept = Json::array();
      for (const Json& knight : account->knights) {
        if (knight["id"] != id) kept.push_back(knight);
      }
      if (before != kept.size()) ++changes;
      account->knights = kept;
      return before == kept.size() ? json_reply(404, {{"error", "not_found"}}) : HttpReply::with("").with_status(204);
    }
    if (method == "GET" && path == "/worlds") return json_reply(200, {{"owned", account->worlds}, {"member", Json::array()}});
    if (method == "POST" && path == "/worlds") {
      if (account->worlds.size() >= kMaxWorlds) return json_reply(409, {{"error", "too_many"}});
      if (stored::characters(text("name")) > stored::kMaxWorldName) return invalid("name");
      if (body.is_object() && body.contains("rules") && body["rules"].dump().size() > stored::kMaxRulesJson) {
        return invalid("rules");
      }
      Json world = {{"id", fresh("world-")}, {"name", text("name")}, {"code", "ABCDEF"}, {"map", "m"},
                    {"role", "owner"},       {"open", false},        {"savedAt", nullptr}, {"createdAt", "t"},
                    {"ownerKnight", nullptr}, {"memberCount", 0}};
      // The rules stay with the world, for the game host to play it by (the world's readers skip the key).
      if (body.is_object() && body.contains("rules")) world["rules"] = body["rules"];
      account->worlds.push_back(world);
      members[world["id"]] = Json::array();
      ++changes;
      return json_reply(201, world);
    }
    // The owner adds a member by one of the member's knights' names and removes one by the member's id.
    const auto owned_world = [&](std::string_view id) -> Json* {
      for (Json& world : account->worlds) {
        if (world["id"] == id) return &world;
      }
      return nullptr;
    };
    if (method == "POST" && path.starts_with("/worlds/") && path.ends_with("/members")) {
      const std::string id(path.substr(8, path.size() - 8 - 8));
      Json* world = owned_world(id);
      if (world == nullptr) return json_reply(404, {{"error", "not_found"}});
      Json& list = members[id];
      if (list.size() >= 16) return json_reply(409, {{"error", "too_many"}});
      const std::string name = text("knightName");
      for (const StoredAccount& other : accounts) {
        const bool theirs = std::ranges::any_of(other.knights, [&](const Json& k) { return k["name"] == name; });
        if (!theirs || other.id == account->id) continue;
        if (std::ranges::any_of(list, [&](const Json& m) { return m["id"] == other.id; })) {
          return json_reply(409, {{"error", "already_member"}});
        }
        Json names = Json::array();
        for (const Json& k : other.knights) names.push_back(k["name"]);
        Json member = {{"id", other.id}, {"knights", names}, {"addedAt", "2026-12-06T10:00:00Z"}};
        list.push_back(member);
        (*world)["memberCount"] = list.size();
        ++changes;
        return json_reply(201, member);
      }
      return json_reply(404, {{"error", "not_found"}});
    }
    if (method == "DELETE" && path.starts_with("/worlds/") && path.find("/members/") != std::string_view::npos) {
      const std::size_t at = path.find("/members/");
      const std::string id(path.substr(8, at - 8));
      const std::string member(path.substr(at + 9));
      Json* world = owned_world(id);
      if (world == nullptr) return json_reply(404, {{"error", "not_found"}});
      Json& list = members[id];
      Json kept = Json::array();
      for (const Json& m : list) {
        if (m["id"] != member) kept.push_back(m);
      }
      const bool removed = kept.size() != list.size();
      if (removed) ++changes;
      list = kept;
      (*world)["memberCount"] = list.size();
      return removed ? HttpReply::with("").with_status(204) : json_reply(404, {{"error", "not_found"}});
    }
    if (method == "GET" && path.starts_with("/worlds/") && path.ends_with("/members")) {
      const std::string id(path.substr(8, path.size() - 8 - 8));
      const auto found = members.find(id);
      // Only the owner and the members read the list; to anyone else the world does not exist.
      const bool member = found != members.end() && std::ranges::any_of(found->second, [&](const Json& m) {
        return m.is_object() && m.contains("id") && m["id"] == account->id;
      });
      if (found == members.end() || (owned_world(id) == nullptr && !member)) {
        return json_reply(404, {{"error", "not_found"}});
      }
      return json_reply(200, found->second);
    }
    if (method == "GET" && path.starts_with("/boards/")) {
      return json_reply(200, {{"board", std::string(path.substr(8))}, {"period", "all"}, {"top", Json::array()},
                              {"computedAt", nullptr}, {"mine", nullptr}});
    }
    if (method == "POST" && path == "/pass") return issue_pass(*account, body);
    return json_reply(404, {{"error", "not_found"}});
  }

  // The pass's knight: the account's knight of `knight_id`, his name and his looks code as the account keeps
  // them; "Knight" with no looks for an id the account has no knight of.
  static void name_knight(IssuedPass& issued, const StoredAccount& account, const std::string& knight_id) {
    issued.knight = "Knight";
    for (const Json& knight : account.knights) {
      const bool named = knight.contains("name") && knight["name"].is_string();
      if (!knight.contains("id") || knight["id"] != knight_id || !named) continue;
      issued.knight = knight["name"].get<std::string>();
      issued.knight_id = knight_id;
      const Json* looks = knight.contains("looks") ? &knight["looks"] : nullptr;
      if (looks != nullptr && looks->is_object() && looks->contains("code") && (*looks)["code"].is_string()) {
        issued.looks = (*looks)["code"].get<std::string>();
      }
    }
  }

  // A pass for one join: random, so that no one guesses another's, kept until a game host takes it (at most
  // 256 waiting, the oldest forgotten first).
  HttpReply issue_pass(const StoredAccount& account, const Json& body) {
    IssuedPass issued;
    issued.account = account.id;
    const Json* target = body.is_object() && body.contains("target") ? &body["target"] : nullptr;
    const auto field = [](const Json* object, const char* key) {
      return object != nullptr && object->is_object() && object->contains(key) && (*object)[key].is_string()
                 ? (*object)[key].get<std::string>()
                 : std::string();
    };
    issued.kind = field(target, "kind");
    // Only what the game asks for: each other kind would open a game of its own on the host.
    if (issued.kind != "world" && issued.kind != "waves" && issued.kind != "code") {
      return json_reply(400, {{"error", "invalid_body"}, {"issues", {{{"path", {"target", "kind"}}}}}});
    }
    issued.world_id = field(target, "worldId");
    issued.code = field(target, "code");
    name_knight(issued, account, field(&body, "knightId"));
    for (const Json& world : account.worlds) {
      if (world.contains("id") && world["id"] == issued.world_id && world.contains("name") && world["name"].is_string()) {
        issued.world_name = world["name"].get<std::string>();
        if (world.contains("rules")) issued.rules = stored::read_rules(world["rules"]);
      }
    }
    const std::string pass = "pass-" + random_hex(24);
    if (passes.size() >= 256) passes.erase(passes.begin());
    passes[pass] = std::move(issued);
    return json_reply(200, {{"pass", pass}, {"mode", issued_mode(passes[pass].kind)}, {"code", nullptr}});
  }

  static std::string issued_mode(const std::string& kind) { return kind == "waves" ? "waves" : "exploration"; }

  HttpReply serve_games(std::string_view path, std::string_view query, std::int64_t user) {
    if (path == "/sessions") {
      // The client asks "?offset=0&limit=20".
      std::size_t offset = 0;
      std::size_t limit = stored::kMaxListed;
      for (std::string_view rest = query; !rest.empty();) {
        const std::string_view pair = rest.substr(0, rest.find('&'));
        rest = pair.size() < rest.size() ? rest.substr(pair.size() + 1) : std::string_view();
        std::size_t value = 0;
        const std::string_view digits = pair.substr(std::min(pair.find('=') + 1, pair.size()));
        if (digits.empty() || digits.size() > 6 || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
          continue;
        }
        for (const char c : digits) value = value * 10 + static_cast<std::size_t>(c - '0');
        if (pair.starts_with("offset=")) offset = value;
        if (pair.starts_with("limit=")) limit = std::min(value, stored::kMaxListed);
      }
      Json list = Json::array();
      std::size_t index = 0;
      for (const auto& [code, game] : games) {
        if (!game.listed) continue;
        if (index++ < offset) continue;
        if (list.size() >= limit) break;
        list.push_back(game.listing);
      }
      return json_reply(200, {{"sessions", list}});
    }
    if (path.starts_with("/sessions/")) {
      const auto now = std::chrono::steady_clock::now();
      for (auto it = code_lookups.begin(); it != code_lookups.end();) {
        auto& times = it->second;
        while (!times.empty() && now - times.front() >= stored::kCodeLookupWindow) times.pop_front();
        it = times.empty() ? code_lookups.erase(it) : std::next(it);
      }
      auto& own = code_lookups[user];
      if (own.size() >= stored::kCodeLookups) {
        const auto wait = std::chrono::ceil<std::chrono::seconds>(own.front() + stored::kCodeLookupWindow - now);
        return rate_limited(std::max<std::int64_t>(wait.count(), 1));
      }
      own.push_back(now);
      // A friend joins by code: every running game answers, listed or not.
      const auto found = games.find(std::string(path.substr(10)));
      if (found == games.end()) return json_reply(404, {{"error", "not_found"}});
      return json_reply(200, found->second.listing);
    }
    return json_reply(404, {{"error", "not_found"}});
  }

  StoredAccount* account_by_email(const std::string& email) {
    for (StoredAccount& account : accounts) {
      if (account.email == email) return &account;
    }
    return nullptr;
  }

  // The seconds `sender` must wait before its next sign-in to `email`, or none (under mutex).
  std::optional<std::int64_t> backed_off(const std::string& email, const std::string& sender,
                                         std::chrono::steady_clock::time_point now) const {
    const auto found = failures.find({email, sender});
    if (found == failures.end() || found->second.until <= now) return std::nullopt;
    return std::max<std::int64_t>(std::chrono::ceil<std::chrono::seconds>(found->second.until - now).count(), 1);
  }
  void failed_sign_in(const std::string& email, const std::string& sender, std::chrono::steady_clock::time_point now) {
    const std::pair<std::string, std::string> key{email, sender};
    if (!failures.contains(key) && failures.size() >= stored::kMaxFailing) {
      failures.erase(std::ranges::min_element(failures, {}, [](const auto& entry) { return entry.second.until; }));
    }
    stored::Failures& failed = failures[key];
    failed.count += 1;
    if (failed.count < stored::kFreeFailures) return;
    const int doublings = std::min(failed.count - stored::kFreeFailures, 9);
    failed.until = now + std::min<std::chrono::seconds>(std::chrono::seconds(std::int64_t{1} << doublings), stored::kLongestWait);
  }
  // Every sender's failures of `email`.
  void forget_failures(const std::string& email) {
    failures.erase(failures.lower_bound({email, ""}), failures.lower_bound({email + '\0', ""}));
  }

  // The path of an account route, query left out, as `serve` routes it: below the account prefix, or whole
  // when it has neither prefix; none for the games API.
  static std::optional<std::string_view> account_route(std::string_view target) {
    target = target.substr(0, target.find('?'));
    if (target.starts_with(kAccountPrefix)) return target.substr(kAccountPrefix.size());
    if (target.starts_with(kGamesPrefix)) return std::nullopt;
    return target;
  }

  // The password hashes `request` needs, taken without the lock: the salts and rounds are read under it, the
  // hashes made after it is let go.
  stored::Hashed hash_passwords(const HttpExchange& request) {
    const std::optional<std::string_view> path = account_route(request.target);
    if (request.method == "GET" || !path) return {};
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object()) return {};
    const auto text = [&](const char* key) {
      return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string();
    };
    stored::Hashed hashed;
    std::optional<int> fresh_rounds;  // a new password is hashed with these rounds
    {
      std::lock_guard lock(mutex);
      const auto check = [&](const StoredAccount& account, const char* key) {
        hashed.checks.push_back({account.salt, account.rounds, text(key), ""});
      };
      if (request.method == "POST" && *path == "/signin") {
        if (backed_off(text("email"), sender_key(request, text("email")), std::chrono::steady_clock::now())) return {};
        if (const StoredAccount* account = account_by_email(text("email"))) {
          check(*account, "password");
        } else {
          hashed.checks.push_back({std::string(stored::kNoAccountSalt), rounds, text("password"), ""});
        }
      } else if (request.method == "POST" && *path == "/signup") {
        // A sign-up refused for its user's bounds costs no hash.
        end_idle_accounts();
        if (sign_up_wait(stored::user_key(request))) {
          hashed.sign_up_refused = true;
          return hashed;
        }
        fresh_rounds = rounds;
      } else if (request.method == "POST" && *path == "/password-reset/confirm") {
        // Only for a link that opens: a made-up token costs no hash.
        const std::string link = token_hash(text("token"));
        const auto found = std::ranges::find_if(resets, [&](const ResetLink& r) { return r.hash == link; });
        const auto owner = found == resets.end() ? accounts.end() : std::ranges::find_if(accounts, [&](const StoredAccount& a) {
          return a.id == found->account;
        });
        if (owner != accounts.end()) fresh_rounds = owner->rounds;
      } else if (const StoredAccount* account = by_token(request)) {
        if (request.method == "POST" && *path == "/password") {
          check(*account, "currentPassword");
          fresh_rounds = account->rounds;
        } else if ((request.method == "POST" && *path == "/email") || (request.method == "DELETE" && *path == "/me")) {
          check(*account, "password");
        }
      }
    }
    for (stored::Hashed::Check& c : hashed.checks) {
      c.hash = password_hash(c.password, c.salt, c.rounds);
      ++hashes;
    }
    if (fresh_rounds && stored::password_fits(text("password"))) {
      stored::Hashed::Check made{random_hex(16), *fresh_rounds, text("password"), ""};
      made.hash = password_hash(made.password, made.salt, made.rounds);
      ++hashes;
      hashed.fresh = std::move(made);
    }
    return hashed;
  }

  HttpReply serve(const HttpExchange& request) {
    const stored::Hashed hashed = hash_passwords(request);
    std::lock_guard lock(mutex);
    if (++requests > max_requests) return HttpReply::with("too many requests in this test").with_status(503);
    // No route has such a path, and the answers that repeat a path (a board's name) must stay JSON.
    if (!ov_base::is_valid_utf8(request.target)) return json_reply(404, {{"error", "not_found"}});
    std::string_view path = request.target;
    const std::size_t mark = path.find('?');
    const std::string_view query = mark == std::string_view::npos ? std::string_view() : path.substr(mark + 1);
    path = path.substr(0, mark);
    std::string_view below = path;
    bool games_api = false;
    if (below.starts_with(kAccountPrefix)) {
      below.remove_prefix(kAccountPrefix.size());
    } else if (below.starts_with(kGamesPrefix)) {
      games_api = true;
    }
    for (auto script = scripts.begin(); script != scripts.end(); ++script) {
      if (!script->path.empty() && script->path != below) continue;
      HttpReply reply = script->reply;
      if (--script->left <= 0) scripts.erase(script);
      return reply;
    }
    if (games_api) return serve_games(below.substr(kGamesPrefix.size()), query, stored::user_key(request));
    return serve_account(request, below, hashed);
  }
};

std::shared_ptr<AccountService::Store> new_account_store() { return std::make_shared<AccountService::Store>(); }

HttpReply answer_account_request(AccountService::Store& store, const HttpExchange& request) {
  try {
    return store.serve(request);
  } catch (const std::exception&) {
    // Whatever went wrong, one request never ends the service that every other client is using.
    return HttpReply::with(R"({"error":"internal"})").with_status(500);
  }
}

AccountService::AccountService(const ov_platform::testing::TestCa& ca, Settings settings)
    : store_(std::make_shared<Store>()), ca_(ca) {
  store_->session_lifetime = settings.session_lifetime;
  store_->reset_lifetime = settings.reset_link_lifetime;
  store_->max_accounts = settings.max_accounts;
  if (settings.clock) store_->clock = std::move(settings.clock);
  std::weak_ptr<Store> store = store_;
  auto options = ov_platform::testing::TestServer::Options::https([store](const HttpExchange& request) {
    auto held = store.lock();
    if (!held) return HttpReply::with("").with_status(503);
    return answer_account_request(*held, request);
  });
  options.keep_exchanges = settings.keep_exchanges;
  options.upgrades = false;  // no route of the service is a WebSocket: an upgrade would only hold a slot
  if (settings.peer_owner) options.peer_owner = std::move(settings.peer_owner);
  server_ = std::make_unique<ov_platform::testing::TestServer>(ca.localhost(), std::move(options));
}

AccountService::~AccountService() = default;

std::string AccountService::base() const { return server_->url(kAccountPrefix); }
std::string AccountService::games_base() const { return server_->url(kGamesPrefix); }

ov_platform::net::WebSettings AccountService::client_settings(std::chrono::milliseconds request_time) const {
  ov_platform::net::WebSettings settings;
  settings.tls.extra_roots_pem = ca_.root_pem();
  settings.request_time = request_time;
  return settings;
}

void AccountService::script(std::string path, HttpReply reply, int count) {
  if (reply.before_head > kMaxPause) reply.before_head = kMaxPause;
  if (reply.body_pause > kMaxPause) reply.body_pause = kMaxPause;
  std::lock_guard lock(store_->mutex);
  store_->scripts.push_back({std::move(path), std::move(reply), std::max(count, 1)});
}

HttpReply AccountService::error(unsigned status, std::string code, std::string extra) {
  return HttpReply::with(fmt::format(R"({{"error":"{}"{}{}}})", code, extra.empty() ? "" : ",", extra))
      .with_status(status);
}

HttpReply AccountService::html(unsigned status) {
  return HttpReply::with("<!doctype html><html><body><h1>Bad gateway</h1></body></html>").with_status(status);
}

HttpReply AccountService::slow(HttpReply reply, std::chrono::milliseconds pause) {
  reply.before_head = std::min(pause, kMaxPause);
  return reply;
}

HttpReply AccountService::silent() { return HttpReply::never(); }

HttpReply AccountService::deep_nesting(std::size_t depth) {
  return HttpReply::with(std::string(depth, '[') + std::string(depth, ']'));
}

HttpReply AccountService::huge_number() {
  return HttpReply::with(R"({"id":"u","email":"a@b.c","confirmed":true,"n":1e999999,"memberCount":)" +
                         std::string(400, '9') + "}");
}

HttpReply AccountService::wrong_types() {
  return HttpReply::with(R"({"id":1,"email":["a"],"confirmed":"yes","ban":"forever"})");
}

HttpReply AccountService::oversized() {
  std::string body = "[";
  const std::string element = R"({"id":"x","name":"y"},)";
  while (body.size() + element.size() < (16u << 20) - 2) body += element;
  body.back() = ']';
  return HttpReply::with(std::move(body));
}

std::optional<AccountService::IssuedPass> AccountService::plain_pass(std::string_view pass) {
  const std::size_t first = pass.find('/');
  const std::size_t second = pass.find('/', first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
  IssuedPass issued;
  issued.account = std::string(pass.substr(0, first));
  issued.knight = "Knight";
  issued.kind = std::string(pass.substr(first + 1, second - first - 1));
  issued.code = std::string(pass.substr(second + 1));
  return issued;
}

std::optional<AccountService::IssuedPass> AccountService::take_pass(std::string_view pass) {
  std::lock_guard lock(store_->mutex);
  const auto found = store_->passes.find(std::string(pass));
  if (found == store_->passes.end()) return std::nullopt;
  IssuedPass issued = std::move(found->second);
  store_->passes.erase(found);
  return issued;
}

void AccountService::remove_game(const std::string& code) {
  std::lock_guard lock(store_->mutex);
  store_->games.erase(code);
}

void AccountService::add_game(std::string code, std::string game_json) {
  stored::RunningGame game{Json::parse(game_json), true};
  // The game host says of each running game whether its host listed it.
  if (game.listing.is_object() && game.listing.contains("listed")) {
    game.listed = game.listing["listed"] == true;
    game.listing.erase("listed");
  }
  std::lock_guard lock(store_->mutex);
  store_->games[std::move(code)] = std::move(game);
}

std::vector<HttpExchange> AccountService::exchanges() const { return server_->exchanges(); }

std::string AccountService::account_id(const std::string& email) const {
  std::lock_guard lock(store_->mutex);
  const StoredAccount* account = store_->account_by_email(email);
  return account ? account->id : "";
}

void AccountService::set_request_limit(std::size_t limit) {
  std::lock_guard lock(store_->mutex);
  store_->max_requests = limit;
}

void AccountService::set_password_rounds(int rounds) {
  std::lock_guard lock(store_->mutex);
  store_->rounds = std::max(rounds, 1);
}

std::uint64_t AccountService::changes() const {
  std::lock_guard lock(store_->mutex);
  return store_->changes;
}

std::uint64_t AccountService::password_hashes() const { return store_->hashes; }

std::string AccountService::saved_state() const {
  std::lock_guard lock(store_->mutex);
  Json accounts = Json::array();
  for (const StoredAccount& a : store_->accounts) {
    Json saved = {{"id", a.id}, {"email", a.email}, {"salt", a.salt}, {"rounds", a.rounds}, {"hash", a.hash},
                  {"boardsOptOut", a.boards_opt_out}, {"knights", a.knights}, {"worlds", a.worlds},
                  {"madeAt", a.made_at}, {"seenAt", a.seen_at}};
    if (a.made_by) saved["madeBy"] = *a.made_by;
    accounts.push_back(std::move(saved));
  }
  Json members = Json::object();
  for (const auto& [world, list] : store_->members) members[world] = list;
  Json sessions = Json::object();
  const std::int64_t now = stored::unix_now();
  for (const auto& [hash, session] : store_->tokens) {
    if (session.expires > now) sessions[hash] = {{"account", session.account}, {"expires", session.expires}};
  }
  return Json{{"nextId", store_->next_id}, {"accounts", accounts}, {"members", members}, {"sessions", sessions}}
      .dump(1);
}

bool AccountService::restore_state(std::string_view text) {
  const Json state = Json::parse(text, nullptr, false);
  if (!state.is_object()) return false;
  auto store = std::make_shared<Store>();
  try {
    store->next_id = state.at("nextId").get<std::uint64_t>();
    for (const Json& a : state.at("accounts")) {
      StoredAccount made{a.at("id").get<std::string>(), a.at("email").get<std::string>(),
                         a.at("salt").get<std::string>(), a.at("rounds").get<int>(), a.at("hash").get<std::string>()};
      made.boards_opt_out = a.at("boardsOptOut").get<bool>();
      made.knights = a.at("knights");
      made.worlds = a.at("worlds");
      // A state of an older service has no sign-up records: its accounts count for no one's sign-ups, and
      // are in use as of now.
      if (a.contains("madeBy")) made.made_by = a.at("madeBy").get<std::int64_t>();
      made.made_at = a.contains("madeAt") ? a.at("madeAt").get<std::int64_t>() : 0;
      made.seen_at = a.contains("seenAt") ? a.at("seenAt").get<std::int64_t>() : store_->clock();
      if (!made.knights.is_array() || !made.worlds.is_array() || made.rounds < 1) return false;
      store->accounts.push_back(std::move(made));
    }
    for (const auto& [world, list] : state.at("members").items()) {
      if (!list.is_array()) return false;
      store->members[world] = list;
    }
    const std::int64_t now = stored::unix_now();
    for (const auto& [hash, session] : state.at("sessions").items()) {
      // A state of an older service names the account alone: its sessions start their lifetime now.
      if (session.is_string()) {
        store->tokens[hash] = {session.get<std::string>(), now + store_->session_lifetime.count(), 0};
      } else {
        store->tokens[hash] = {session.at("account").get<std::string>(), session.at("expires").get<std::int64_t>(), 0};
      }
    }
  } catch (const Json::exception&) {
    return false;
  }
  std::lock_guard lock(store_->mutex);
  store_->next_id = store->next_id;
  store_->accounts = std::move(store->accounts);
  store_->members = std::move(store->members);
  store_->tokens = std::move(store->tokens);
  return true;
}

bool write_private_file(const std::filesystem::path& path, std::string_view text) {
  const std::string temporary = path.string() + ".new";
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return false;
  // A file that appears at the name between the removal and the creation fails the write.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool written = true;
  for (std::size_t done = 0; written && done < text.size();) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    written = wrote > 0;
    if (written) done += static_cast<std::size_t>(wrote);
  }
  written = written && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written) {
    ::unlink(temporary.c_str());
    return false;
  }
  return ::rename(temporary.c_str(), path.c_str()) == 0;
}

std::string reset_mail_line(std::string_view email, std::string_view token) {
  return fmt::format("local_service: reset link for {}: {}\n", ov_base::escape_controls(email), token);
}

std::string AccountService::last_reset_token() const {
  std::lock_guard lock(store_->mutex);
  return store_->last_reset_token;
}

void AccountService::set_reset_mail(std::function<void(const std::string& email, const std::string& token)> mail) {
  std::lock_guard lock(store_->mutex);
  store_->reset_mail = std::move(mail);
}

std::size_t AccountService::sessions() const {
  std::lock_guard lock(store_->mutex);
  const std::int64_t now = stored::unix_now();
  return static_cast<std::size_t>(
      std::ranges::count_if(store_->tokens, [&](const auto& entry) { return entry.second.expires > now; }));
}

}  // namespace ov_app::testing
