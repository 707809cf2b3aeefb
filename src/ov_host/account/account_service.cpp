#include "ov_host/account/account_service.hpp"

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
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ov_host::account {

using ov_host::serve::HttpExchange;
using ov_host::serve::HttpReply;
using Json = nlohmann::json;

// Named rather than anonymous: the store below (declared in the header) holds these.
namespace stored {

constexpr std::string_view kAccountPrefix = "/api/player";
constexpr std::string_view kGamesPrefix = "/engine/api";
constexpr std::size_t kMaxKnights = 5;
constexpr std::size_t kMaxWorlds = 3;
// Reset links: the newest kResetLinksPerAccount of an account are kept (an older one is forgotten when a newer
// is made); the total waiting at once is `AccountService::Settings::max_reset_links`. Requests are budgeted by
// the local user who sends them (kResetsPerUser within kResetWindow, whatever they ask for) and by the address
// they name (kResetsPerAddress within it, of the requests that make a link): enough for a player who asks
// again, and too few to flood the terminal the mail goes to.
constexpr std::size_t kResetLinksPerAccount = 3;
constexpr std::size_t kResetsPerUser = 10;
constexpr std::size_t kResetsPerAddress = 5;
constexpr std::int64_t kResetWindow = 3600;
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
// A saved state holds a world's rules four levels below the state (its accounts, an account, its worlds, a
// world), where a new-world body holds them at its first: the state is read with the body's bound that much
// deeper, so that rules a body may carry read back and deeper ones of an older state are dropped unread.
constexpr int kMaxStateDepth = AccountService::kMaxBodyDepth + 4;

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

// A pass given and not yet taken: the local user (`user_key`) and the account that asked for it, its end (the
// store's clock, unix seconds) and the order passes were given in.
struct WaitingPass {
  AccountService::IssuedPass issued;
  std::int64_t user = -1;
  std::int64_t expires = 0;
  std::uint64_t order = 0;
};
// Unused passes one local user, and one account, holds: past either a new pass forgets that user's (or
// account's) oldest. A player asks one a join; a machine's players, their retries and renewals fit.
constexpr std::size_t kPassesPerUser = 16;
constexpr std::size_t kPassesPerAccount = 8;

// Times within a sliding window (seconds of the store's clock), the oldest first.
using Window = std::deque<std::int64_t>;
// Drops the times of `window` at or before `now - span`; whether it is then empty.
bool age_window(Window& window, std::int64_t now, std::int64_t span) {
  while (!window.empty() && window.front() <= now - span) window.pop_front();
  return window.empty();
}

// `text` as JSON, each object or array opened `levels` deep or deeper dropped unread (the parser walks
// without recursing; the writer and every reader of the value would recurse once a level), and whether
// any was. A text that is not JSON is a discarded value.
struct BoundedJson {
  Json value;
  bool too_deep = false;
};
BoundedJson parse_bounded(std::string_view text, int levels) {
  BoundedJson out;
  out.value = Json::parse(
      text,
      [&](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (!opens || depth < levels) return true;
        out.too_deep = true;
        return false;
      },
      false);
  return out;
}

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

// Rules as a world keeps them: every key `read_rules` reads, in the game's words, so that what is stored and
// shown again is what the stand-in plays by, however the body that made them was written.
Json rules_json(const ov_net::codec::WorldRules& r) {
  namespace codec = ov_net::codec;
  const auto on = [&](std::uint32_t bit) { return (r.switches & bit) != 0; };
  const auto weapon = [&](std::uint32_t bit) { return std::uint32_t{on(bit) ? 1u : 0u}; };
  return Json{
      {"type", codec::word(r.type)},
      {"preset", codec::word(r.preset)},
      {"enemyHealth", r.enemy_health},
      {"enemyDamage", r.enemy_damage},
      {"maxAlive", r.max_alive},
      {"firstWaveDelay", r.first_wave_delay},
      {"waveBreak", r.wave_break},
      {"startWave", r.start_wave},
      {"endWave", r.end_wave},
      {"bleedOut", r.bleed_out},
      {"reviveHealth", r.revive_health},
      {"respawnWait", r.respawn_wait},
      {"manaRegen", r.mana_regen},
      {"levelMin", r.level_min},
      {"levelMax", r.level_max},
      {"scaleWithPlayers", on(codec::kScaleWithPlayers)},
      {"revives", on(codec::kRevives)},
      {"friendlyFire", on(codec::kFriendlyFire)},
      {"healthRegen", on(codec::kHealthRegen)},
      {"horses", on(codec::kHorses)},
      {"chat", on(codec::kChat)},
      {"funMode", on(codec::kFunMode)},
      {"waveGrowth", codec::word(r.wave_growth)},
      {"density", codec::word(r.density)},
      {"comeback", codec::word(r.comeback)},
      {"respawn", codec::word(r.respawn)},
      {"afterDefeat", codec::word(r.after_defeat)},
      {"joining", codec::word(r.joining)},
      {"kicks", codec::word(r.kicks)},
      {"pausing", codec::word(r.pausing)},
      {"timeOfDay", codec::word(r.time_of_day)},
      {"dayLength", codec::word(r.day_length)},
      {"weather", codec::word(r.weather)},
      {"weapons", {{"sword", weapon(codec::kWeaponSword)}, {"bow", weapon(codec::kWeaponBow)},
                   {"magic", weapon(codec::kWeaponMagic)}}},
  };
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

// A knight's place on the waves board: the highest wave it cleared in a ranked run, and that run's party.
struct WavesBest {
  std::uint32_t wave = 0;
  std::uint32_t party = 0;
};
// The rows of a board's top, and how many ranks on either side of the asker's knight its own rows reach.
constexpr std::size_t kBoardTop = 100;
constexpr std::size_t kBoardAround = 2;

// `text` with its percent escapes read, as the client's `encode_component` writes a query value; none when an
// escape is cut off or not hexadecimal.
std::optional<std::string> percent_decoded(std::string_view text) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = digit(text[i + 1]);
    const int low = digit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

// The value of `key` in a query ("period=all&knight=k"), percent-decoded; empty when absent or unreadable.
std::string query_value(std::string_view query, std::string_view key) {
  for (std::string_view rest = query; !rest.empty();) {
    const std::string_view pair = rest.substr(0, rest.find('&'));
    rest = pair.size() < rest.size() ? rest.substr(pair.size() + 1) : std::string_view();
    if (pair.size() > key.size() && pair.starts_with(key) && pair[key.size()] == '=') {
      return percent_decoded(pair.substr(key.size() + 1)).value_or("");
    }
  }
  return "";
}

// Unix seconds as the service writes its times: "2026-03-05T10:15:00Z".
std::string time_text(std::int64_t seconds) {
  const std::chrono::sys_seconds at{std::chrono::seconds(seconds)};
  const std::chrono::sys_days day = std::chrono::floor<std::chrono::days>(at);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{at - day};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                     time.minutes().count(), time.seconds().count());
}

// The number a made id ends with ("knight-12": 12): the service's ids count up, so it orders the knights by
// when they were made.
std::uint64_t made_order(std::string_view id) {
  const std::size_t dash = id.rfind('-');
  const std::string_view digits = dash == std::string_view::npos ? id : id.substr(dash + 1);
  std::uint64_t value = 0;
  if (digits.empty() || digits.size() > 18) return std::numeric_limits<std::uint64_t>::max();
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::numeric_limits<std::uint64_t>::max();
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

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
  // pass -> what it was asked for and by whom, until a game host takes it or it ends
  std::map<std::string, stored::WaitingPass> passes;
  std::uint64_t passes_given = 0;
  std::size_t max_passes = AccountService::Settings{}.max_passes;
  // Reset links sent and not yet used, oldest first, and the reset requests within their window: by the local
  // user who sent them, and (those that made a link) by the address they named.
  std::deque<ResetLink> resets;
  std::size_t max_reset_links = AccountService::Settings{}.max_reset_links;
  std::map<std::int64_t, stored::Window> reset_asks;
  std::map<std::string, stored::Window> reset_mails;
  // The local user the stand-in runs as: whose terminal its mail is.
  std::int64_t own_user = static_cast<std::int64_t>(::getuid());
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
  std::function<std::int64_t()> clock = stored::unix_now;  // of sign-ups, requests, sessions and reset links
  std::atomic<std::uint64_t> hashes{0};              // password hashes taken, outside the lock
  int rounds = 1;             // of the password hash of new accounts
  std::uint64_t next_id = 1;
  // The waves board: by knight id, the knight's best ranked run; and the runs of the accounts' knights
  // recorded, ranked or not.
  std::map<std::string, stored::WavesBest> waves_best;
  std::uint64_t runs_recorded = 0;

  std::string fresh(std::string_view prefix) { return fmt::format("{}{}", prefix, next_id++); }

  StoredAccount* by_token(const HttpExchange& request) {
    const auto values = request.header("authorization");
    if (values.size() != 1 || !values[0].starts_with("Bearer ")) return nullptr;
    const auto found = tokens.find(token_hash(values[0].substr(7)));
    if (found == tokens.end()) return nullptr;
    if (found->second.expires <= clock()) {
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
    tokens[token_hash(token)] = {account.id, clock() + session_lifetime.count(), ++sessions_made};
    ++changes;
    Json body = record(account);
    body["sessionToken"] = token;
    return json_reply(status, body);
  }

  HttpReply serve_account(const HttpExchange& request, std::string_view path, const stored::Hashed& hashed) {
    const stored::BoundedJson parsed = stored::parse_bounded(request.body, AccountService::kMaxBodyDepth);
    // Nested past anything the game sends: refused whole, before any route walks it.
    if (parsed.too_deep) return json_reply(400, {{"error", "invalid_body"}, {"issues", {{{"path", Json::array()}}}}});
    const Json& body = parsed.value;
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
      if (stored::characters(text("email")) > stored::kMaxEmail || !plain_text(text("email"))) return invalid("email");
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
    if (method == "POST" && path == "/password-reset") return ask_reset(text("email"), stored::user_key(request));
    if (method == "POST" && path == "/password-reset/confirm") {
      if (!stored::password_fits(text("password"))) return invalid("password");
      const std::string hash = token_hash(text("token"));
      const auto link = std::ranges::find_if(resets, [&](const ResetLink& r) {
        return r.hash.size() == hash.size() && CRYPTO_memcmp(r.hash.data(), hash.data(), hash.size()) == 0;
      });
      if (link == resets.end()) return json_reply(400, {{"error", "invalid_token"}});
      const std::string id = link->account;
      const bool expired = link->expires <= clock();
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
    // The boards are for anyone: signed in, the answer also holds the asker's own part.
    if (method == "GET" && path.starts_with("/boards/")) return serve_board(request, path.substr(8));
    StoredAccount* account = by_token(request);
    if (account == nullptr) return json_reply(401, {{"error", "unauthenticated"}});
    const bool password_given = password_matches(*account, text("password"), hashed);
    if (method == "POST" && path == "/email") {
      if (!password_given) return json_reply(403, {{"error", "invalid_credentials"}});
      if (stored::characters(text("email")) > stored::kMaxEmail || !plain_text(text("email"))) return invalid("email");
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
          if (code.size() > stored::kMaxLooksCode || !plain_text(code)) return invalid("looks");
        }
      }
      const std::string name = text("name");
      const std::size_t length = stored::characters(name);
      if (length < stored::kMinKnightName || length > stored::kMaxKnightName) return invalid("name");
      // The game's own rule takes letters, numbers, spaces, ' and - alone; a name that would move the text
      // around it where others see it (the roster, the boards, a log) is refused here too, whatever sent it.
      if (!plain_text(name)) return json_reply(400, {{"error", "invalid_name"}, {"reason", "characters"}});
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
      // The game's world-name rule refuses controls, "<" and ">"; the members and the public games list show
      // the name, so it holds here as well, with the overrides that reorder what is drawn after them.
      if (!plain_text(text("name")) || text("name").find_first_of("<>") != std::string::npos) {
        return json_reply(400, {{"error", "invalid_name"}});
      }
      // The rules stay with the world, for the game host to play it by (the world's readers skip the key), as
      // the stand-in reads them: rules it cannot read are refused rather than kept in whatever form they came.
      std::optional<ov_net::codec::WorldRules> rules;
      if (body.is_object() && body.contains("rules")) {
        rules = stored::read_rules(body["rules"]);
        if (!rules) return invalid("rules");
      }
      Json world = {{"id", fresh("world-")}, {"name", text("name")}, {"code", "ABCDEF"}, {"map", "m"},
                    {"role", "owner"},       {"open", false},        {"savedAt", nullptr}, {"createdAt", "t"},
                    {"ownerKnight", nullptr}, {"memberCount", 0}};
      if (rules) world["rules"] = stored::rules_json(*rules);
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
    if (method == "POST" && path == "/pass") return issue_pass(*account, body, stored::user_key(request));
    return json_reply(404, {{"error", "not_found"}});
  }

  // A reset request of local user `user` for `email`: every address is told a link went (204), whether or
  // not it has an account, unless the user's budget or the address's is spent (429). A link, a fresh random
  // token used once which only the mail (`AccountService::set_reset_mail`) and `last_reset_token` see, is made
  // only where its mail reaches the account's owner: for an account the stand-in's own user made, asked by
  // that user, since the mail is that user's terminal. Another user's request makes none, so that it can
  // neither read a link nor crowd one out; an account's newest links are kept, and a full service refuses
  // the asker.
  HttpReply ask_reset(const std::string& email, std::int64_t user) {
    const std::int64_t now = clock();
    const auto age = [&](auto& windows) {
      for (auto it = windows.begin(); it != windows.end();) {
        it = stored::age_window(it->second, now, stored::kResetWindow) ? windows.erase(it) : std::next(it);
      }
    };
    age(reset_asks);
    age(reset_mails);
    const auto wait_for = [&](const stored::Window& window) {
      return rate_limited(std::max<std::int64_t>(window.front() + stored::kResetWindow - now, 1));
    };
    stored::Window& asks = reset_asks[user];
    if (asks.size() >= stored::kResetsPerUser) return wait_for(asks);
    asks.push_back(now);
    const HttpReply sent = HttpReply::with("").with_status(204);
    const StoredAccount* asked = account_by_email(email);
    if (asked == nullptr || user != own_user || asked->made_by != own_user) return sent;
    if (const auto mails = reset_mails.find(email); mails != reset_mails.end() && mails->second.size() >= stored::kResetsPerAddress) {
      return wait_for(mails->second);
    }
    const std::int64_t wall = clock();
    std::erase_if(resets, [&](const ResetLink& r) { return r.expires <= wall; });
    const auto own_oldest = std::ranges::find_if(resets, [&](const ResetLink& r) { return r.account == asked->id; });
    const bool own_full = std::ranges::count_if(resets, [&](const ResetLink& r) { return r.account == asked->id; }) >=
                          static_cast<std::ptrdiff_t>(stored::kResetLinksPerAccount);
    if (resets.size() - (own_full ? 1 : 0) >= max_reset_links) {
      return rate_limited(std::max<std::int64_t>(resets.front().expires - wall, 1));
    }
    if (own_full) resets.erase(own_oldest);
    const std::string token = "reset-" + random_hex(24);
    resets.push_back({token_hash(token), asked->id, wall + reset_lifetime.count()});
    reset_mails[email].push_back(now);
    last_reset_token = token;
    if (reset_mail) reset_mail(asked->email, token);
    return sent;
  }

  // One ranked knight of the waves board: its record in its account's list (valid while the lock is held), its
  // best wave and when it was made.
  struct Ranked {
    const Json* knight = nullptr;
    std::uint32_t wave = 0;
    std::uint64_t made = 0;
  };

  // The knights of the waves board in rank order: the higher wave first, of two equal the knight made first.
  // A knight without a ranked run, and every knight of an account that left the boards, is not on it.
  std::vector<Ranked> waves_ranking() const {
    std::vector<Ranked> out;
    for (const StoredAccount& account : accounts) {
      if (account.boards_opt_out) continue;
      for (const Json& knight : account.knights) {
        if (!knight.contains("id") || !knight.at("id").is_string()) continue;
        const auto found = waves_best.find(knight.at("id").get<std::string>());
        if (found == waves_best.end() || found->second.wave == 0) continue;
        out.push_back({&knight, found->second.wave, stored::made_order(found->first)});
      }
    }
    std::ranges::stable_sort(out, [](const Ranked& a, const Ranked& b) {
      return a.wave != b.wave ? a.wave > b.wave : a.made < b.made;
    });
    return out;
  }

  // A row of a board's answer.
  static Json board_row(const Ranked& ranked, std::size_t rank) {
    const Json& k = *ranked.knight;
    const auto text = [&](const char* key) {
      return k.contains(key) && k.at(key).is_string() ? k.at(key).get<std::string>() : std::string();
    };
    const Json* looks = k.contains("looks") && k.at("looks").is_object() ? &k.at("looks") : nullptr;
    const bool coded = looks != nullptr && looks->contains("code") && looks->at("code").is_string() &&
                       !looks->at("code").get<std::string>().empty();
    const std::int64_t level =
        k.contains("level") && k.at("level").is_number_integer() ? std::max<std::int64_t>(k.at("level").get<std::int64_t>(), 0) : 0;
    return {{"knightId", text("id")}, {"name", text("name")}, {"title", text("title")},
            {"looks", {{"code", coded ? looks->at("code") : Json(nullptr)}}}, {"value", ranked.wave},
            {"rank", rank}, {"level", level}};
  }

  // The asker's own part of the waves board: about the knight asked for when it is one of the account's, else
  // about the account's best-ranked knight; its rows are the ranks around that knight, none while it is not
  // ranked. Null when the account asks for no knight of its own and has none ranked.
  static Json own_part(const StoredAccount& asker, const std::string& asked, const std::vector<Ranked>& ranked) {
    const auto theirs = [&](const Json& id) {
      return std::ranges::any_of(asker.knights, [&](const Json& k) { return k.contains("id") && k.at("id") == id; });
    };
    std::string about = !asked.empty() && theirs(Json(asked)) ? asked : std::string();
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < ranked.size() && !at; ++i) {
      const Json& id = ranked[i].knight->at("id");
      if (about.empty() ? theirs(id) : id == about) {
        at = i;
        about = id.get<std::string>();
      }
    }
    if (about.empty()) return nullptr;
    Json rows = Json::array();
    if (at) {
      const std::size_t from = *at > stored::kBoardAround ? *at - stored::kBoardAround : 0;
      for (std::size_t i = from; i < ranked.size() && i <= *at + stored::kBoardAround; ++i) {
        rows.push_back(board_row(ranked[i], i + 1));
      }
    }
    return {{"knightId", about}, {"rows", rows}};
  }

  // A board's answer, for anyone; a signed-in account on the boards also gets its own part ("&knight=" names
  // the knight it is about). Only the waves board ranks anyone: the stand-in's knights stay at level 0, which
  // the level board leaves out. The service counts its boards as it answers, so each answer is worked out now.
  HttpReply serve_board(const HttpExchange& request, std::string_view board) {
    const std::string_view target = request.target;
    const std::size_t mark = target.find('?');
    const std::string knight = mark == std::string_view::npos ? "" : stored::query_value(target.substr(mark + 1), "knight");
    const StoredAccount* asker = by_token(request);
    Json top = Json::array();
    Json mine = nullptr;
    if (board == "waves") {
      const std::vector<Ranked> ranked = waves_ranking();
      for (std::size_t i = 0; i < ranked.size() && i < stored::kBoardTop; ++i) top.push_back(board_row(ranked[i], i + 1));
      if (asker != nullptr && !asker->boards_opt_out) mine = own_part(*asker, knight, ranked);
    }
    return json_reply(200, {{"board", std::string(board)}, {"period", "all"}, {"top", top},
                            {"computedAt", stored::time_text(clock())}, {"mine", mine}});
  }

  // A finished Waves run of a knight of `run.account`'s, told by a game host (under mutex).
  void record_run(const FinishedRun& run) {
    const auto account = std::ranges::find(accounts, run.account, &StoredAccount::id);
    if (account == accounts.end()) return;
    const auto knight = std::ranges::find_if(account->knights, [&](const Json& k) {
      return k.contains("name") && k.at("name") == run.knight && k.contains("id") && k.at("id").is_string();
    });
    if (knight == account->knights.end()) return;
    ++runs_recorded;
    if (!run.standard_rules || !run.from_first_wave || run.wave == 0) return;
    const std::string id = knight->at("id").get<std::string>();
    if (!waves_best.contains(id)) {
      // The best runs of knights since deleted leave with them: the board stays as bounded as the knights.
      std::erase_if(waves_best, [&](const auto& entry) {
        return std::ranges::none_of(accounts, [&](const StoredAccount& a) {
          return std::ranges::any_of(a.knights, [&](const Json& k) { return k.contains("id") && k.at("id") == entry.first; });
        });
      });
    }
    stored::WavesBest& best = waves_best[id];
    if (run.wave <= best.wave) return;
    best = {run.wave, run.party};
    ++changes;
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

  // A pass for one join, asked by local user `user`: random, so that no one guesses another's, kept until a
  // game host takes it or its life is over. The user's and the account's oldest make room for their newest;
  // past the total the asker is refused, and no one else's pass is dropped.
  HttpReply issue_pass(const StoredAccount& account, const Json& body, std::int64_t user) {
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
    const std::int64_t now = clock();
    std::erase_if(passes, [&](const auto& entry) { return entry.second.expires <= now; });
    // The oldest of one holder (a user or an account) once it holds `bound`, or none.
    const auto oldest_past = [&](std::size_t bound, auto holds) {
      auto oldest = passes.end();
      std::size_t held = 0;
      for (auto it = passes.begin(); it != passes.end(); ++it) {
        if (!holds(it->second)) continue;
        ++held;
        if (oldest == passes.end() || it->second.order < oldest->second.order) oldest = it;
      }
      return held >= bound ? oldest : passes.end();
    };
    const auto user_oldest = oldest_past(stored::kPassesPerUser, [&](const stored::WaitingPass& p) { return p.user == user; });
    if (user_oldest != passes.end()) passes.erase(user_oldest);
    const auto account_oldest =
        oldest_past(stored::kPassesPerAccount, [&](const stored::WaitingPass& p) { return p.issued.account == account.id; });
    if (account_oldest != passes.end()) passes.erase(account_oldest);
    if (passes.size() >= max_passes) {
      const auto first_end = std::ranges::min_element(passes, {}, [](const auto& entry) { return entry.second.expires; });
      return rate_limited(std::max<std::int64_t>(first_end->second.expires - now, 1));
    }
    const std::string pass = "pass-" + random_hex(24);
    const std::string mode = issued_mode(issued.kind);
    passes[pass] = {std::move(issued), user, now + AccountService::kPassLife, ++passes_given};
    return json_reply(200, {{"pass", pass}, {"mode", mode}, {"code", nullptr}});
  }

  // The pass's record, once: none for a pass never given, taken already or past its life.
  std::optional<IssuedPass> take_pass(std::string_view pass) {
    const auto found = passes.find(std::string(pass));
    if (found == passes.end()) return std::nullopt;
    const bool alive = found->second.expires > clock();
    IssuedPass issued = std::move(found->second.issued);
    passes.erase(found);
    if (!alive) return std::nullopt;
    return issued;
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
    const stored::BoundedJson parsed = stored::parse_bounded(request.body, AccountService::kMaxBodyDepth);
    const Json& body = parsed.value;
    if (parsed.too_deep || !body.is_object()) return {};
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

AccountService::AccountService(const ov_host::serve::TestCa& ca, Settings settings)
    : store_(std::make_shared<Store>()), ca_(ca) {
  store_->session_lifetime = settings.session_lifetime;
  store_->reset_lifetime = settings.reset_link_lifetime;
  store_->max_accounts = settings.max_accounts;
  store_->max_passes = settings.max_passes;
  store_->max_reset_links = settings.max_reset_links;
  if (settings.own_user) store_->own_user = *settings.own_user;
  if (settings.clock) store_->clock = std::move(settings.clock);
  std::weak_ptr<Store> store = store_;
  auto options = ov_host::serve::TestServer::Options::https([store](const HttpExchange& request) {
    auto held = store.lock();
    if (!held) return HttpReply::with("").with_status(503);
    return answer_account_request(*held, request);
  });
  options.keep_exchanges = settings.keep_exchanges;
  options.upgrades = false;  // no route of the service is a WebSocket: an upgrade would only hold a slot
  if (settings.peer_owner) options.peer_owner = std::move(settings.peer_owner);
  server_ = std::make_unique<ov_host::serve::TestServer>(ca.localhost(), std::move(options));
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
  return store_->take_pass(pass);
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

void AccountService::record_run(const FinishedRun& run) {
  std::lock_guard lock(store_->mutex);
  store_->record_run(run);
}

std::uint64_t AccountService::recorded_runs() const {
  std::lock_guard lock(store_->mutex);
  return store_->runs_recorded;
}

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

namespace {

// The waves board's best runs as the saved state holds them: by knight id, the wave and the party (under the
// store's mutex).
Json saved_board(const AccountService::Store& store) {
  Json board = Json::object();
  for (const auto& [knight, best] : store.waves_best) board[knight] = {{"wave", best.wave}, {"party", best.party}};
  return board;
}

bool restore_board(const Json& board, AccountService::Store& store) {
  if (!board.is_object()) return false;
  for (const auto& [knight, best] : board.items()) {
    store.waves_best[knight] = {best.at("wave").get<std::uint32_t>(), best.at("party").get<std::uint32_t>()};
  }
  return true;
}

}  // namespace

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
  const std::int64_t now = store_->clock();
  for (const auto& [hash, session] : store_->tokens) {
    if (session.expires > now) sessions[hash] = {{"account", session.account}, {"expires", session.expires}};
  }
  Json saved{{"nextId", store_->next_id}, {"accounts", accounts}, {"members", members}, {"sessions", sessions}};
  saved["wavesBoard"] = saved_board(*store_);
  return saved.dump(1);
}

bool AccountService::restore_state(std::string_view text) {
  // Under the bound of the bodies that made it: an older service kept rules of any depth, which are dropped
  // here unread (and the world kept without them) rather than walked.
  const Json state = stored::parse_bounded(text, stored::kMaxStateDepth).value;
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
      // A world keeps its rules as the stand-in reads them; an older service kept any, which are dropped.
      for (Json& world : made.worlds) {
        if (!world.is_object() || !world.contains("rules")) continue;
        if (const auto rules = stored::read_rules(world["rules"])) {
          world["rules"] = stored::rules_json(*rules);
        } else {
          world.erase("rules");
        }
      }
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
    const std::int64_t now = store_->clock();
    for (const auto& [hash, session] : state.at("sessions").items()) {
      // A state of an older service names the account alone: its sessions start their lifetime now.
      if (session.is_string()) {
        store->tokens[hash] = {session.get<std::string>(), now + store_->session_lifetime.count(), 0};
      } else {
        store->tokens[hash] = {session.at("account").get<std::string>(), session.at("expires").get<std::int64_t>(), 0};
      }
    }
    // A state of an older service kept no board.
    if (state.contains("wavesBoard") && !restore_board(state.at("wavesBoard"), *store)) return false;
  } catch (const Json::exception&) {
    return false;
  }
  std::lock_guard lock(store_->mutex);
  store_->waves_best = std::move(store->waves_best);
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

std::string rules_text(const ov_net::codec::WorldRules& rules) { return stored::rules_json(rules).dump(); }

bool plain_text(std::string_view text) {
  for (std::string_view rest = text; !rest.empty();) {
    const auto c = ov_base::decode_utf8_char(rest);
    if (!c) return false;
    const char32_t p = c->code_point;
    const bool control = p < 0x20 || (p >= 0x7F && p <= 0x9F);
    const bool bidi = p == 0x061C || p == 0x200E || p == 0x200F || (p >= 0x202A && p <= 0x202E) ||
                      (p >= 0x2066 && p <= 0x2069);
    const bool breaks = p == 0x2028 || p == 0x2029;
    if (control || bidi || breaks) return false;
    rest.remove_prefix(c->length);
  }
  return true;
}

std::string service_line(std::string_view text) {
  return fmt::format("local_service: {}\n", ov_base::escape_controls(text));
}

std::string reset_mail_line(std::string_view email, std::string_view token) {
  return service_line(fmt::format("reset link for {}: {}", email, token));
}

std::string AccountService::last_reset_token() const {
  std::lock_guard lock(store_->mutex);
  return store_->last_reset_token;
}

void AccountService::set_reset_mail(std::function<void(const std::string& email, const std::string& token)> mail) {
  std::lock_guard lock(store_->mutex);
  store_->reset_mail = std::move(mail);
}

std::string AccountService::held() const {
  std::lock_guard lock(store_->mutex);
  const Store& s = *store_;
  std::size_t windows = 0;
  for (const auto& [user, times] : s.code_lookups) windows += times.size();
  for (const auto& [user, times] : s.reset_asks) windows += times.size();
  for (const auto& [email, times] : s.reset_mails) windows += times.size();
  return fmt::format("accounts {}, sessions {}, worlds' member lists {}, passes {}, reset links {}, failing sign-ins {}, "
                     "budgeted requests {}, listed games {}",
                     s.accounts.size(), s.tokens.size(), s.members.size(), s.passes.size(), s.resets.size(),
                     s.failures.size(), windows, s.games.size());
}

std::size_t AccountService::sessions() const {
  std::lock_guard lock(store_->mutex);
  const std::int64_t now = store_->clock();
  return static_cast<std::size_t>(
      std::ranges::count_if(store_->tokens, [&](const auto& entry) { return entry.second.expires > now; }));
}

}  // namespace ov_host::account
