#include "ov_app/testing/account_service.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>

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

struct StoredAccount {
  std::string id;
  std::string email;
  std::string password;
  bool boards_opt_out = false;
  std::string pending_email{};  // empty: none
  Json knights = Json::array();
  Json worlds = Json::array();
};

struct Script {
  std::string path;
  HttpReply reply;
  int left;
};

HttpReply json_reply(unsigned status, const Json& body) { return HttpReply::with(body.dump()).with_status(status); }

}  // namespace stored

using stored::json_reply;
using stored::kAccountPrefix;
using stored::kGamesPrefix;
using stored::kMaxKnights;
using stored::kMaxWorlds;
using stored::Script;
using stored::StoredAccount;

struct AccountService::Store {
  mutable std::mutex mutex;
  // guarded by mutex:
  std::deque<Script> scripts;
  std::vector<StoredAccount> accounts;
  std::map<std::string, std::string> tokens;  // token -> account id
  std::map<std::string, Json> games;          // code -> public game
  std::map<std::string, Json> members;        // world id -> members array
  std::size_t requests = 0;
  std::uint64_t next_id = 1;

  std::string fresh(std::string_view prefix) { return fmt::format("{}{}", prefix, next_id++); }

  StoredAccount* by_token(const HttpExchange& request) {
    const auto values = request.header("authorization");
    if (values.size() != 1 || !values[0].starts_with("Bearer ")) return nullptr;
    const auto found = tokens.find(values[0].substr(7));
    if (found == tokens.end()) return nullptr;
    for (StoredAccount& account : accounts) {
      if (account.id == found->second) return &account;
    }
    return nullptr;
  }

  static Json record(const StoredAccount& account) {
    return {{"id", account.id},          {"email", account.email},        {"confirmed", true},
            {"confirmBy", nullptr},      {"createdAt", "2026-01-01T00:00:00Z"},
            {"boardsOptOut", account.boards_opt_out},
            {"pendingEmail", account.pending_email.empty() ? Json(nullptr) : Json(account.pending_email)}, {"ban", nullptr}, {"last", nullptr}};
  }

  HttpReply signed_in(StoredAccount& account, unsigned status) {
    const std::string token = fresh("token-");
    tokens[token] = account.id;
    Json body = record(account);
    body["sessionToken"] = token;
    return json_reply(status, body);
  }

  HttpReply serve_account(const HttpExchange& request, std::string_view path) {
    const Json body = Json::parse(request.body, nullptr, false);
    const auto text = [&](const char* key) {
      return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : "";
    };
    const std::string& method = request.method;
    if (method == "POST" && path == "/signup") {
      if (text("password").size() < 10) {
        return json_reply(400, {{"error", "invalid_body"}, {"issues", {{{"path", {"password"}}}}}});
      }
      if (account_by_email(text("email"))) return json_reply(409, {{"error", "cannot_sign_up"}});
      accounts.push_back({fresh("account-"), text("email"), text("password")});
      return signed_in(accounts.back(), 201);
    }
    if (method == "POST" && path == "/signin") {
      StoredAccount* account = account_by_email(text("email"));
      if (account == nullptr || account->password != text("password")) {
        return json_reply(401, {{"error", "invalid_credentials"}});
      }
      return signed_in(*account, 200);
    }
    // Reset links: any address is told a link went; the token "reset-ok" is the one a mail would carry.
    if (method == "POST" && path == "/password-reset") return HttpReply::with("").with_status(204);
    if (method == "POST" && path == "/password-reset/confirm") {
      if (text("token") != "reset-ok" || accounts.empty()) return json_reply(400, {{"error", "invalid_token"}});
      accounts.front().password = text("password");
      return HttpReply::with("").with_status(204);
    }
    StoredAccount* account = by_token(request);
    if (account == nullptr) return json_reply(401, {{"error", "unauthenticated"}});
    const bool password_matches = text("password") == account->password;
    if (method == "POST" && path == "/email") {
      if (!password_matches) return json_reply(403, {{"error", "invalid_credentials"}});
      account->pending_email = text("email");
      return HttpReply::with("").with_status(204);
    }
    if (method == "POST" && path == "/password") {
      if (text("currentPassword") != account->password) return json_reply(403, {{"error", "invalid_credentials"}});
      account->password = text("password");
      return HttpReply::with("").with_status(204);
    }
    if (method == "DELETE" && path == "/me") {
      if (!password_matches) return json_reply(403, {{"error", "invalid_credentials"}});
      const std::string id = account->id;
      std::erase_if(tokens, [&](const auto& entry) { return entry.second == id; });
      std::erase_if(accounts, [&](const StoredAccount& a) { return a.id == id; });
      return HttpReply::with("").with_status(204);
    }
    if (method == "GET" && path == "/me") return json_reply(200, record(*account));
    if (method == "PUT" && path == "/me/boards") {
      account->boards_opt_out = body.is_object() && body.value("optOut", false);
      return json_reply(200, record(*account));
    }
    if (method == "POST" && (path == "/signout" || path == "/signout-all")) {
      std::erase_if(tokens, [&](const auto& entry) {
        return entry.second == account->id && (path == "/signout-all" || "Bearer " + entry.first ==
                                                                              request.header("authorization")[0]);
      });
      return HttpReply::with("").with_status(204);
    }
    if (method == "GET" && path == "/knights") return json_reply(200, account->knights);
    if (method == "POST" && path == "/knights") {
      if (account->knights.size() >= kMaxKnights) return json_reply(409, {{"error", "too_many"}});
      const std::string name = text("name");
      for (const StoredAccount& other : accounts) {
        for (const Json& knight : other.knights) {
          if (knight["name"] == name) return json_reply(409, {{"error", "name_taken"}});
        }
      }
      Json knight = {{"id", fresh("knight-")}, {"name", name}, {"title", ""}, {"level", 1},
                     {"looks", {{"code", body.is_object() ? body.value("/looks/code"_json_pointer, "") : ""}}},
                     {"createdAt", "2026-01-01T00:00:00Z"}, {"playedAt", nullptr}, {"busy", nullptr}};
      account->knights.push_back(knight);
      return json_reply(201, knight);
    }
    if (method == "DELETE" && path.starts_with("/knights/")) {
      const std::string id(path.substr(9));
      const auto before = account->knights.size();
      Json kept = Json::array();
      for (const Json& knight : account->knights) {
        if (knight["id"] != id) kept.push_back(knight);
      }
      account->knights = kept;
      return before == kept.size() ? json_reply(404, {{"error", "not_found"}}) : HttpReply::with("").with_status(204);
    }
    if (method == "GET" && path == "/worlds") return json_reply(200, {{"owned", account->worlds}, {"member", Json::array()}});
    if (method == "POST" && path == "/worlds") {
      if (account->worlds.size() >= kMaxWorlds) return json_reply(409, {{"error", "too_many"}});
      Json world = {{"id", fresh("world-")}, {"name", text("name")}, {"code", "ABCDEF"}, {"map", "m"},
                    {"role", "owner"},       {"open", false},        {"savedAt", nullptr}, {"createdAt", "t"},
                    {"ownerKnight", nullptr}, {"memberCount", 0}};
      account->worlds.push_back(world);
      members[world["id"]] = Json::array();
      return json_reply(201, world);
    }
    if (method == "GET" && path.starts_with("/worlds/") && path.ends_with("/members")) {
      const std::string id(path.substr(8, path.size() - 8 - 8));
      const auto found = members.find(id);
      if (found == members.end()) return json_reply(404, {{"error", "not_found"}});
      return json_reply(200, found->second);
    }
    if (method == "GET" && path.starts_with("/boards/")) {
      return json_reply(200, {{"board", std::string(path.substr(8))}, {"period", "all"}, {"top", Json::array()},
                              {"computedAt", nullptr}, {"mine", nullptr}});
    }
    if (method == "POST" && path == "/pass") return json_reply(200, {{"pass", fresh("pass-")}});
    return json_reply(404, {{"error", "not_found"}});
  }

  HttpReply serve_games(std::string_view path) {
    if (path == "/sessions") {
      Json list = Json::array();
      for (const auto& [code, game] : games) list.push_back(game);
      return json_reply(200, {{"sessions", list}});
    }
    if (path.starts_with("/sessions/")) {
      const auto found = games.find(std::string(path.substr(10)));
      if (found == games.end()) return json_reply(404, {{"error", "not_found"}});
      return json_reply(200, found->second);
    }
    return json_reply(404, {{"error", "not_found"}});
  }

  StoredAccount* account_by_email(const std::string& email) {
    for (StoredAccount& account : accounts) {
      if (account.email == email) return &account;
    }
    return nullptr;
  }

  HttpReply serve(const HttpExchange& request) {
    std::lock_guard lock(mutex);
    if (++requests > kMaxRequests) return HttpReply::with("too many requests in this test").with_status(503);
    std::string_view path = request.target;
    path = path.substr(0, path.find('?'));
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
    if (games_api) return serve_games(below.substr(kGamesPrefix.size()));
    return serve_account(request, below);
  }
};

AccountService::AccountService(const ov_platform::testing::TestCa& ca) : store_(std::make_shared<Store>()), ca_(ca) {
  std::weak_ptr<Store> store = store_;
  server_ = std::make_unique<ov_platform::testing::TestServer>(
      ca.localhost(), ov_platform::testing::TestServer::Options::https([store](const HttpExchange& request) {
        auto held = store.lock();
        if (!held) return HttpReply::with("").with_status(503);
        return held->serve(request);
      }));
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

void AccountService::add_game(std::string code, std::string game_json) {
  std::lock_guard lock(store_->mutex);
  store_->games[std::move(code)] = Json::parse(game_json);
}

std::vector<HttpExchange> AccountService::exchanges() const { return server_->exchanges(); }

std::string AccountService::account_id(const std::string& email) const {
  std::lock_guard lock(store_->mutex);
  const StoredAccount* account = store_->account_by_email(email);
  return account ? account->id : "";
}

std::size_t AccountService::sessions() const {
  std::lock_guard lock(store_->mutex);
  return store_->tokens.size();
}

}  // namespace ov_app::testing
