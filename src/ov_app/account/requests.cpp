/*
 * Turns the arguments of each account action into a `WebRequest`, sends it, and reads what comes
 * back. On the way out a builder writes its JSON with `BodyWriter`, `make_request` adds address
 * and headers, and `send` passes the request to the handle's sender. On the way back
 * `take_response` comes first: it parts refusals from 2xx answers, and only such an answer goes on
 * to `decode_signed_in` or `decode_worlds`. The builders keep no state and take address, token and
 * sender from the `Api` of the call.
 */
#include "ov_app/account/requests.hpp"

#include "ov_app/account/body.hpp"
#include "ov_app/account/helpers.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <array>

namespace ov_app::account {
namespace {

using ov_platform::net::WebMethod;
using ov_platform::net::WebRequest;

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Uses the option's numeric value as the index into its table: 2 in `kPresets` gives "hard". A
// negative value would become a huge index in the cast, so the one comparison covers both ends.
template <std::size_t N>
std::string_view word(const std::array<std::string_view, N>& words, auto code) {
  const auto index = static_cast<std::size_t>(code);
  if (index >= N) ov_base::fatal("account: a world option code out of range");
  return words[index];
}

// The position of a word in these tables is the value of its option. Inserting or reordering words
// without the same change to the enum would send a wrong word, and `word` would not notice, as it
// checks the range alone.
constexpr std::array<std::string_view, 5> kPresets = {"easy", "normal", "hard", "brutal", "custom"};
constexpr std::array<std::string_view, 3> kWaveGrowth = {"gentle", "normal", "steep"};
constexpr std::array<std::string_view, 3> kDensity = {"sparse", "normal", "dense"};
constexpr std::array<std::string_view, 4> kComeback = {"slow", "normal", "fast", "never"};
constexpr std::array<std::string_view, 3> kJoining = {"anytime", "between_waves", "locked"};
constexpr std::array<std::string_view, 3> kPausing = {"anyone", "host", "none"};
constexpr std::array<std::string_view, 3> kTimeOfDay = {"cycle", "day", "night"};
constexpr std::array<std::string_view, 3> kDayLength = {"short", "normal", "long"};
constexpr std::array<std::string_view, 3> kWeather = {"dynamic", "clear", "rainy"};

}  // namespace

// Joins `path` to the base address as it is, so it must start with "/" and have its ids encoded
// already. Nothing is sent here.
WebRequest make_request(const Api& api, WebMethod method, std::string_view path, std::optional<std::string> body,
                        bool session_header) {
  WebRequest request;
  request.method = method;
  request.url = api.base + std::string(path);
  // The token is copied into the request now; a later change of `api.token` does not reach a
  // request already built.
  if (api.token) request.headers.emplace_back("Authorization", "Bearer " + *api.token);
  if (session_header) request.headers.emplace_back("Ov-Session", "token");
  // No body means no "Content-Type" either, whereas an empty text would still set both.
  if (body) {
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = bytes_of(*body);
  }
  return request;
}

// Needs `api.sender` to be set; it is used without a check.
Pending<WebResult> send(const Api& api, WebRequest request) { return api.sender->send(std::move(request)); }

std::string email_password_body(std::string_view email, std::string_view password) {
  BodyWriter body;
  // Only the address is trimmed: spaces in a password belong to it, and cutting them would send
  // another password.
  body.text("email", ov_base::trim(email)).text("password", password);
  // `finish` is called on the moved writer, so `body` is not to be used after it.
  return std::move(body).finish();
}

Pending<WebResult> sign_in(const Api& api, std::string_view email, std::string_view password) {
  return send(api, make_request(api, WebMethod::Post, "/signin", email_password_body(email, password), true));
}

// "age16" and "terms" go out as true on every call, with no argument for them, so the user's
// consent to both has to be settled before this is called.
Pending<WebResult> sign_up(const Api& api, std::string_view email, std::string_view password, std::string_view locale) {
  BodyWriter body;
  body.text("email", ov_base::trim(email)).text("password", password).flag("age16", true).flag("terms", true);
  body.text("locale", locale);
  return send(api, make_request(api, WebMethod::Post, "/signup", std::move(body).finish(), true));
}

Pending<WebResult> request_password_reset(const Api& api, std::string_view email) {
  BodyWriter body;
  body.text("email", ov_base::trim(email));
  return send(api, make_request(api, WebMethod::Post, "/password-reset", std::move(body).finish()));
}

// `token` goes out untrimmed, and an empty token or password is sent like any other: nothing is
// checked here.
Pending<WebResult> confirm_password_reset(const Api& api, std::string_view token, std::string_view password) {
  BodyWriter body;
  body.text("token", token).text("password", password);
  return send(api, make_request(api, WebMethod::Post, "/password-reset/confirm", std::move(body).finish()));
}

Pending<WebResult> confirm_account(const Api& api, std::string_view token) {
  BodyWriter body;
  body.text("token", token);
  return send(api, make_request(api, WebMethod::Post, "/confirm", std::move(body).finish()));
}

// The body has the same shape as that of `confirm_account`; the path alone tells the service which
// of the two is confirmed.
Pending<WebResult> confirm_new_email(const Api& api, std::string_view token) {
  BodyWriter body;
  body.text("token", token);
  return send(api, make_request(api, WebMethod::Post, "/email/confirm", std::move(body).finish()));
}

Pending<WebResult> change_password(const Api& api, std::string_view current, std::string_view password) {
  BodyWriter body;
  body.text("currentPassword", current).text("password", password);
  return send(api, make_request(api, WebMethod::Post, "/password", std::move(body).finish()));
}

// `email` is the new address. The body is that of sign-in, but the request goes without the
// "Ov-Session" header.
Pending<WebResult> change_email(const Api& api, std::string_view email, std::string_view password) {
  return send(api, make_request(api, WebMethod::Post, "/email", email_password_body(email, password)));
}

Pending<WebResult> delete_account(const Api& api, std::string_view password) {
  BodyWriter body;
  body.text("password", password);
  return send(api, make_request(api, WebMethod::Delete, "/me", std::move(body).finish()));
}

Pending<WebResult> set_boards_opt_out(const Api& api, bool opt_out) {
  BodyWriter body;
  body.flag("optOut", opt_out);
  return send(api, make_request(api, WebMethod::Put, "/me/boards", std::move(body).finish()));
}

// Without a token this still goes out, just with no "Authorization" header; whether one is held is
// for the caller to look at.
Pending<WebResult> check_account(const Api& api) {
  return send(api, make_request(api, WebMethod::Get, "/me", std::nullopt));
}

Pending<WebResult> create_knight(const Api& api, std::string_view name, std::string_view looks_code) {
  BodyWriter body;
  // `open` and `close` must pair up: the code lands inside "looks", as in
  // {"name":"Kay","looks":{"code":"c1"}}.
  body.text("name", ov_base::trim(name)).open("looks").text("code", looks_code).close();
  return send(api, make_request(api, WebMethod::Post, "/knights", std::move(body).finish()));
}

Pending<WebResult> set_knight_looks(const Api& api, std::string_view knight_id, std::string_view looks_code) {
  BodyWriter body;
  // The code stands at the top level here, not inside "looks" as in `create_knight`.
  body.text("code", looks_code);
  // Encoding keeps the id within one path segment: "a/b c" becomes "a%2Fb%20c", where a bare slash
  // would change the address.
  const std::string path = fmt::format("/knights/{}/looks", encode_component(knight_id));
  return send(api, make_request(api, WebMethod::Put, path, std::move(body).finish()));
}

Pending<WebResult> delete_knight(const Api& api, std::string_view knight_id, std::string_view name) {
  BodyWriter body;
  // Unlike in `create_knight`, the name is not trimmed: " Kay " is sent with its spaces.
  body.text("name", name);
  const std::string path = fmt::format("/knights/{}", encode_component(knight_id));
  return send(api, make_request(api, WebMethod::Delete, path, std::move(body).finish()));
}

// The keys come out in the order of the calls below, and the tests compare the text exactly, so
// moving a call changes the result. Numbers are written as they are, without a range check.
std::string new_world_body(std::string_view name, const ov_sim::WorldOptions& o) {
  using ov_rules::options::AfterDefeat;
  using ov_rules::options::Respawn;
  BodyWriter body;
  body.text("name", ov_base::trim(name)).open("rules");
  // The choices of two words are made by comparison, so a value other than the one named takes the
  // second word; a value added to such an enum would pass silently, where `word` would stop.
  body.text("type", o.type == ov_sim::GameType::Exploration ? "exploration" : "waves");
  body.text("preset", word(kPresets, o.preset));
  body.number("enemyHealth", o.enemyHealth).number("enemyDamage", o.enemyDamage).number("maxAlive", o.maxAlive);
  body.number("firstWaveDelay", o.firstWaveDelay).number("waveBreak", o.waveBreak).number("startWave", o.startWave);
  body.number("endWave", o.endWave).number("bleedOut", o.bleedOut).number("reviveHealth", o.reviveHealth);
  body.number("respawnWait", o.respawnWait).number("manaRegen", o.manaRegen).number("levelMin", o.levelMin);
  body.number("levelMax", o.levelMax);
  body.flag("scaleWithPlayers", o.scaleWithPlayers).flag("revives", o.revives).flag("friendlyFire", o.friendlyFire);
  body.flag("healthRegen", o.healthRegen).flag("horses", o.horses).flag("chat", o.chat).flag("funMode", o.funMode);
  body.text("waveGrowth", word(kWaveGrowth, o.waveGrowth)).text("density", word(kDensity, o.density));
  body.text("comeback", word(kComeback, o.comeback));
  body.text("respawn", o.respawn == Respawn::Never ? "never" : "yes");
  body.text("afterDefeat", o.afterDefeat == AfterDefeat::End ? "end" : "restart");
  body.text("joining", word(kJoining, o.joining));
  body.text("kicks", o.kicks == ov_sim::Kicks::Vote ? "vote" : "host");
  body.text("pausing", word(kPausing, o.pausing)).text("timeOfDay", word(kTimeOfDay, o.timeOfDay));
  body.text("dayLength", word(kDayLength, o.dayLength)).text("weather", word(kWeather, o.weather));
  // The weapons are sent as the numbers 1 and 0, not as true and false like the flags above.
  body.open("weapons").number("sword", o.sword ? 1 : 0).number("bow", o.bow ? 1 : 0).number("magic", o.magic ? 1 : 0);
  // The first `close` ends "weapons", the second "rules"; the outermost object is left to
  // `finish`.
  body.close().close();
  return std::move(body).finish();
}

Pending<WebResult> request_create_world(const Api& api, std::string_view name, const ov_sim::WorldOptions& options) {
  return send(api, make_request(api, WebMethod::Post, "/worlds", new_world_body(name, options)));
}

Decoded<ov_platform::net::WebResponse> take_response(WebResult result) {
  if (!result) {
    // Only `BadRequest` blames the address; a time-out or any other failure counts as unreachable.
    // Status 0 marks that no answer came.
    const bool bad_url = result.error().kind == ov_platform::net::WebError::Kind::BadRequest;
    return std::unexpected(ApiError::code_only(bad_url ? "bad_url" : "unreachable", 0));
  }
  // The whole 2xx range succeeds, so a 204 without a body passes; any other status, a 3xx
  // included, is a refusal.
  if (result->status >= 200 && result->status <= 299) return std::move(*result);
  return std::unexpected(read_api_error(result->status, ov_base::from_utf8_lossy(result->body)));
}

// Reads the same body twice, first as an account, then for the token alone. Both must read, and
// when both are broken the account's refusal is the one returned.
Decoded<SignInAnswer> decode_signed_in(const ov_platform::net::WebResponse& response) {
  auto account = decode_me(response);
  if (!account) return std::unexpected(account.error());
  auto token = decode_with(response, [](json::Value value) -> Read<std::optional<std::string>> {
    if (value.kind() != json::Kind::Object) return std::unexpected(ReadError{});
    // Stays empty when the key is missing, which is no failure: the caller has to handle an answer
    // without a token.
    std::optional<std::string> token;
    for (const json::Member member : value.members()) {
      // The loop does not stop at the first match, so "a" followed by "b" gives "b", and a token
      // of a wrong kind fails the answer even if a good one follows.
      if (member.key != "sessionToken") continue;
      if (!read_nullable_text(member.value, token)) return std::unexpected(ReadError{});
    }
    return token;
  });
  if (!token) return std::unexpected(token.error());
  return SignInAnswer{std::move(*account), std::move(*token)};
}

Decoded<WorldLists> decode_worlds(const ov_platform::net::WebResponse& response) {
  return decode_with(response, [](json::Value value) -> Read<WorldLists> {
    if (value.kind() != json::Kind::Object) return std::unexpected(ReadError{});
    WorldLists lists;
    for (const json::Member member : value.members()) {
      // Picks the list that the key fills; an unknown key gives null and is passed over without
      // looking at its value.
      std::vector<WorldRecord>* list = member.key == "owned"    ? &lists.owned
                                       : member.key == "member" ? &lists.member
                                                                : nullptr;
      if (list == nullptr) continue;
      // The array is read in full before it replaces the list. Nothing is appended, so a repeated
      // "owned" leaves only its last worlds.
      auto worlds = read_world_array(member.value);
      if (!worlds) return std::unexpected(worlds.error());
      *list = std::move(*worlds);
    }
    return lists;
  });
}

}  // namespace ov_app::account
