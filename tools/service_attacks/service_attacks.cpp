// service_attacks <local_service> <scratch folder>: starts a fresh local_service (the loopback account service and
// game host scripts/play plays against) with its state in <scratch folder>, which must be new or empty, then runs
// one after the other the attacks another user of this machine can make on it, each bounded in count and time:
//
//   refused-links    32 WebSocket links the host refuses at their first message, whose peers then read nothing
//   connect-flood    2,000 plain TCP connects a second to the account port for 15 s, while a player signs in
//   idle-upgrades    32 WebSocket upgrades that then say nothing, on the account port and on the host's
//   idle-tcp         200 plain TCP connections that send nothing, to each of those ports
//   silent-wt        1,000 WebTransport sessions on the host that never say hello
//   games            200 games opened by signed-up accounts
//   guesses          200 wrong sign-ins against one account
//   state-watch      20 changes of the records while a watcher opens state.json.new as fast as it can
//   sign-up-flood    another user's 4 threads sign up for 60 s; a newcomer signs up after it
//   lookup-flood     another user looks codes up 17 times a second while a player looks one up 10 times
//   idle-games       4 other users' accounts open every game the host runs and only ping; a victim opens one;
//                    then one other user's 8 accounts take 4 links each
//   targeted-guesses another user's wrong sign-ins against one account (8, then 300); the owner signs in,
//                    resets its password and signs in again
//   pass-flood       another user asks 190 passes a second while a player opens 20 games
//   reset-flood      a player asks a reset link; another user asks 64 for the player's address; the player's
//                    mailed link is used
//   deep-body        the game's new-world body with a key nested up to 100,000 levels deep in its rules, and
//                    whether the service lives on
//
// At the end the service is asked what it holds (its records, the host's games) beside its resident memory and
// what its allocator keeps.
//
// The attacks of another user run this program again as that user (nobody, uid 65534, and the uids below it)
// when it runs as root; else as this same user, and their figures say so.
// During each (and 65 s after the heavy ones) a legitimate player is measured: how long a sign-in and a game
// lookup take, whether a second player joins a running game by its code and how long its Welcome takes, and
// the service's threads and resident memory. Every figure is one plain line, "<attack> <figure>: <value>".
// A refusal of the service (a closed connection, a 429, a refused pass or session) is a figure, not a failure:
// the program ends by itself whatever the service does, and stops the service it started.
#include "ov_host/account/account_service.hpp"
#include "ov_net/codec/input.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_platform/net/link.hpp"
#include "ov_platform/net/web.hpp"
#include "ov_platform/net/wt.hpp"
#include "ov_sim/net/game_rules.hpp"
#include "ov_sim/options.hpp"

#include <fmt/format.h>
#include <openssl/ssl.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace net = ov_platform::net;
namespace codec = ov_net::codec;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kPassword = "a long enough password";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void say(std::string_view attack, std::string_view figure, std::string_view value) {
  fmt::print("{} {}: {}\n", attack, figure, value);
  std::fflush(stdout);
}

// ---- the account service's requests, as the game sends them ----

// The requests this program makes of the account service: the game's own, built here from its wire forms (the
// paths, the JSON bodies, the bearer token), so that the program needs the stand-in alone and nothing of the game.
namespace account {

using WebResult = net::WebResult;
template <class T>
using Pending = ov_platform::Pending<T>;

// The service's base address, the session token when signed in, and a client of its own.
struct Api {
  std::string base;
  std::optional<std::string> token;
  std::shared_ptr<net::WebClient> web;
};

net::WebRequest make_request(const Api& api, net::WebMethod method, std::string_view path,
                             std::optional<std::string> body = std::nullopt, bool session_header = false) {
  net::WebRequest request;
  request.method = method;
  request.url = api.base + std::string(path);
  if (api.token) request.headers.emplace_back("Authorization", "Bearer " + *api.token);
  if (session_header) request.headers.emplace_back("Ov-Session", "token");
  if (body) {
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = std::vector<std::uint8_t>(body->begin(), body->end());
  }
  return request;
}

Pending<WebResult> send(const Api& api, net::WebRequest request) { return api.web->send(std::move(request)); }

Pending<WebResult> post(const Api& api, std::string_view path, const nlohmann::json& body, bool session_header = false) {
  return send(api, make_request(api, net::WebMethod::Post, path, body.dump(), session_header));
}

Pending<WebResult> sign_up(const Api& api, std::string_view email, std::string_view password, std::string_view locale) {
  return post(api, "/signup",
              {{"email", email}, {"password", password}, {"age16", true}, {"terms", true}, {"locale", locale}}, true);
}
Pending<WebResult> sign_in(const Api& api, std::string_view email, std::string_view password) {
  return post(api, "/signin", {{"email", email}, {"password", password}}, true);
}
Pending<WebResult> request_password_reset(const Api& api, std::string_view email) {
  return post(api, "/password-reset", {{"email", email}});
}
Pending<WebResult> confirm_password_reset(const Api& api, std::string_view token, std::string_view password) {
  return post(api, "/password-reset/confirm", {{"token", token}, {"password", password}});
}
Pending<WebResult> set_boards_opt_out(const Api& api, bool opt_out) {
  return send(api, make_request(api, net::WebMethod::Put, "/me/boards", nlohmann::json{{"optOut", opt_out}}.dump()));
}

// A new world's body as the game writes one: its name and the rules of `options` in their text form.
std::string new_world_body(std::string_view name, const ov_sim::WorldOptions& options) {
  const nlohmann::json body = {
      {"name", name},
      {"rules", nlohmann::json::parse(ov_host::account::rules_text(ov_sim::net::game_rules::world_rules(options)))}};
  return body.dump();
}

// A refusal's code ("http_" and the status when the body names none) and its wait.
struct Refusal {
  std::string error;
  std::optional<double> retry_after;
};
Refusal read_refusal(std::uint16_t status, std::string_view body) {
  const nlohmann::json read = nlohmann::json::parse(body, nullptr, false);
  Refusal out{.error = fmt::format("http_{}", status), .retry_after = std::nullopt};
  if (!read.is_object()) return out;
  if (read.contains("error") && read["error"].is_string()) out.error = read["error"].get<std::string>();
  if (read.contains("retryAfter") && read["retryAfter"].is_number()) out.retry_after = read["retryAfter"].get<double>();
  return out;
}

}  // namespace account

namespace game {

enum class PassKind : std::uint8_t { World, Waves, Code };

// The game's request of a pass for a world, a Waves game or the game of a code.
net::WebRequest pass_request(const account::Api& api, std::string_view knight_id, PassKind kind,
                             std::optional<std::string_view> world_id, std::optional<std::string_view> code) {
  nlohmann::json target = {{"kind", kind == PassKind::World ? "world" : kind == PassKind::Waves ? "waves" : "code"}};
  if (kind == PassKind::World) target["worldId"] = world_id.value_or("");
  if (kind == PassKind::Code) target["code"] = code.value_or("");
  return account::make_request(api, net::WebMethod::Post, "/pass",
                               nlohmann::json{{"knightId", knight_id}, {"target", target}}.dump());
}

}  // namespace game

// ---- the service under attack ----

struct Addresses {
  std::string account;    // https://127.0.0.1:P/api/player
  std::string games;      // https://127.0.0.1:P/engine/api
  std::string transport;  // https://127.0.0.1:Q/engine/wt
  std::string socket;     // wss://127.0.0.1:R/engine/ws
};

std::uint16_t port_of(std::string_view url) {
  const std::size_t host = url.find("127.0.0.1:");
  if (host == std::string_view::npos) return 0;
  unsigned value = 0;
  for (std::size_t i = host + 10; i < url.size() && url[i] >= '0' && url[i] <= '9'; ++i) {
    value = value * 10 + static_cast<unsigned>(url[i] - '0');
    if (value > 65535) return 0;
  }
  return static_cast<std::uint16_t>(value);
}

class Service {
 public:
  // Starts `program` on `folder` and reads its four address lines, for at most 30 s.
  static std::optional<Service> start(const std::string& program, const fs::path& folder) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string log = (folder / "service.log").string();
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string state = folder.string();
    std::vector<char*> args{const_cast<char*>(program.c_str()), state.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
      close(out[0]);
      return std::nullopt;
    }
    Service service;
    service.pid_ = pid;
    std::string text;
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline && std::count(text.begin(), text.end(), '\n') < 4) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char buffer[512];
      const ssize_t got = read(out[0], buffer, sizeof buffer);
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    std::istringstream lines(text);
    std::string word;
    std::string url;
    while (lines >> word >> url) {
      if (word == "account") service.addresses_.account = url;
      if (word == "games") service.addresses_.games = url;
      if (word == "transport") service.addresses_.transport = url;
      if (word == "game") service.addresses_.socket = url;
    }
    std::ifstream pem(folder / "root.pem");
    std::ostringstream root;
    root << pem.rdbuf();
    service.root_pem_ = root.str();
    if (service.addresses_.socket.empty() || service.root_pem_.empty()) return std::nullopt;
    return service;
  }

  // A service another process started, at its addresses: this one never stops it.
  static Service attached(Addresses addresses, std::string root_pem) {
    Service service;
    service.addresses_ = std::move(addresses);
    service.root_pem_ = std::move(root_pem);
    return service;
  }

  Service() = default;
  Service(Service&& other) noexcept
      : pid_(std::exchange(other.pid_, 0)),
        ended_(other.ended_),
        addresses_(std::move(other.addresses_)),
        root_pem_(std::move(other.root_pem_)) {}
  Service& operator=(Service&&) = delete;
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;
  ~Service() { stop(); }

  // SIGTERM, then SIGKILL after 10 s.
  void stop() {
    if (pid_ <= 0 || ended_) return;
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + 10s;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
    pid_ = 0;
  }

  // Whether the service still runs: a process that ended is reaped, so that its pid is not taken for alive.
  bool running() const {
    if (pid_ <= 0 || ended_) return false;
    int status = 0;
    ended_ = waitpid(pid_, &status, WNOHANG) != 0;
    return !ended_;
  }
  // What the service says it holds (its line on SIGUSR1, in its log `folder`/service.log), or why not. A
  // service that does not catch the signal is not sent it (it would end).
  std::string held(const fs::path& folder) const {
    if (!running()) return "service not running";
    std::ifstream status(fmt::format("/proc/{}/status", pid_));
    std::string line;
    bool catches = false;
    while (std::getline(status, line)) {
      if (line.starts_with("SigCgt:")) catches = (std::stoull(line.substr(7), nullptr, 16) >> (SIGUSR1 - 1) & 1) != 0;
    }
    if (!catches) return "the service does not tell";
    const auto count_lines = [&] {
      std::ifstream log(folder / "service.log");
      std::string line;
      std::vector<std::string> lines;
      while (std::getline(log, line)) {
        if (line.starts_with("local_service: holds ")) lines.push_back(line.substr(21));
      }
      return lines;
    };
    const std::size_t before = count_lines().size();
    kill(pid_, SIGUSR1);
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(50ms);
      const std::vector<std::string> lines = count_lines();
      if (lines.size() > before) return lines.back();
    }
    return "no answer in 2 s";
  }
  pid_t pid() const { return pid_; }
  const Addresses& addresses() const { return addresses_; }

  net::TlsSettings tls() const {
    net::TlsSettings tls;
    tls.extra_roots_pem = root_pem_;
    return tls;
  }
  net::WebSettings web() const {
    net::WebSettings settings;
    settings.tls = tls();
    return settings;
  }
  // A fresh client: its first request opens a connection of its own, as a player's game does when it starts.
  account::Api api(std::optional<std::string> token = std::nullopt) const {
    return account::Api{addresses_.account, std::move(token),
                        std::make_shared<net::WebClient>(net::WebClient::start(web()))};
  }

  // "threads N, rss M MB" from /proc.
  std::string load() const {
    std::ifstream status(fmt::format("/proc/{}/status", pid_));
    std::string line;
    long threads = -1;
    long rss_kb = -1;
    while (std::getline(status, line)) {
      if (line.starts_with("Threads:")) threads = std::stol(line.substr(8));
      if (line.starts_with("VmRSS:")) rss_kb = std::stol(line.substr(6));
    }
    if (threads < 0) return "service not running";
    return fmt::format("threads {}, rss {:.1f} MB", threads, static_cast<double>(rss_kb) / 1024.0);
  }

 private:
  pid_t pid_ = 0;
  mutable bool ended_ = false;  // reaped: the pid may be another process's by now
  Addresses addresses_;
  std::string root_pem_;
};

// ---- the account service's answers ----

struct Answer {
  std::uint16_t status = 0;  // 0: no answer
  std::string error;         // the refusal's code, or the transport's failure
  std::optional<double> retry_after;
  std::string body;
  double ms = 0;
};

Answer wait_answer(account::Pending<account::WebResult> pending, Clock::time_point start,
                   std::chrono::seconds limit = 25s) {
  Answer answer;
  std::optional<account::WebResult> result;
  const auto deadline = Clock::now() + limit;
  while (!(result = pending.take()) && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  answer.ms = ms_since(start);
  if (!result) {
    answer.error = "no answer in time";
    return answer;
  }
  if (!result->has_value()) {
    answer.error = result->error().kind == net::WebError::Kind::TimedOut ? "timed out" : result->error().text;
    return answer;
  }
  answer.status = (*result)->status;
  answer.body.assign((*result)->body.begin(), (*result)->body.end());
  if (answer.status < 200 || answer.status > 299) {
    const account::Refusal refusal = account::read_refusal(answer.status, answer.body);
    answer.error = refusal.error;
    answer.retry_after = refusal.retry_after;
  }
  return answer;
}

std::string describe(const Answer& answer) {
  if (answer.status == 0) return fmt::format("{:.0f} ms, no answer ({})", answer.ms, answer.error);
  if (answer.error.empty()) return fmt::format("{:.0f} ms, {}", answer.ms, answer.status);
  return fmt::format("{:.0f} ms, {} {}", answer.ms, answer.status, answer.error);
}

std::optional<std::string> token_of(const Answer& answer) {
  if (answer.status < 200 || answer.status > 299) return std::nullopt;
  const nlohmann::json read = nlohmann::json::parse(answer.body, nullptr, false);
  if (!read.is_object() || !read.contains("sessionToken") || !read["sessionToken"].is_string()) return std::nullopt;
  return read["sessionToken"].get<std::string>();
}

Answer sign_up(const Service& service, const std::string& email) {
  const account::Api api = service.api();
  const auto start = Clock::now();
  return wait_answer(account::sign_up(api, email, kPassword, "en"), start);
}

Answer sign_in(const Service& service, const std::string& email, std::string_view password) {
  const account::Api api = service.api();
  const auto start = Clock::now();
  return wait_answer(account::sign_in(api, email, password), start);
}

Answer lookup(const Service& service, const std::string& code) {
  net::WebClient web = net::WebClient::start(service.web());
  const auto start = Clock::now();
  return wait_answer(
      web.send(net::WebRequest{net::WebMethod::Get, service.addresses().games + "/sessions/" + code, {}, {}}), start);
}

// ---- players on the game host, as the game's link plays them ----

// A player's online game over the game's own link: a pass asked of the service, the link to the host
// (WebTransport first, falling back to the WebSocket as the game does, or the WebSocket alone), its Hello, and
// once welcomed a ping a second and an input record each frame whose view turns a little, as a player at the
// keys sends them: the host counts it as play.
class Player {
 public:
  Player(const Service& service, account::Api api, bool webtransport)
      : service_(service), api_(std::move(api)), webtransport_(webtransport) {}
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Asks the pass for a game of `kind` (the game of `code` for a code) and opens the link once it came.
  void start(std::string_view knight, game::PassKind kind, std::optional<std::string> code = std::nullopt) {
    asked_ = Clock::now();
    pass_.emplace(account::send(api_, game::pass_request(api_, knight, kind, std::nullopt, code)));
    started_ = true;
  }
  // Between `start` and the game's end (a refusal, the link's close, or `leave`).
  bool in_game() const { return started_ && !ended_; }
  std::uint32_t member() const { return member_; }
  std::string code() const { return code_; }
  std::string notice() const { return notice_; }
  std::optional<net::Transport> transport() const { return link_ ? link_->transport() : std::nullopt; }

  void frame() {
    if (!in_game()) return;
    if (pass_) take_pass();
    if (!link_) return;
    while (auto event = link_->poll()) {
      if (std::holds_alternative<net::LinkEvent::Opened>(event->value) && !hello_sent_) {
        codec::client::Hello hello;
        hello.pass = codec::Secret(pass_text_);
        send(net::Delivery::Reliable, hello);
        hello_sent_ = true;
      }
      if (const auto* message = std::get_if<net::LinkEvent::Message>(&event->value)) {
        const codec::Decoded<codec::ServerMessage> decoded = codec::decode_message(message->bytes, message->lane);
        if (!decoded) continue;
        if (const auto* welcome = std::get_if<codec::Box<codec::host::Welcome>>(&*decoded)) {
          member_ = (*welcome)->member_id;
          code_ = (*welcome)->settings.code;
        } else if (const auto* refused = std::get_if<codec::host::Refused>(&*decoded)) {
          end(fmt::format("refused {} \"{}\"", refused->kind, refused->text));
        } else if (std::holds_alternative<codec::host::AwayTooLong>(*decoded)) {
          notice_ = "away too long";
        }
      }
      if (const auto* closed = std::get_if<net::LinkEvent::Closed>(&event->value)) {
        end(notice_.empty() ? fmt::format("closed {} {}", closed->code, closed->reason) : notice_);
        return;
      }
    }
    if (member_ == 0) return;
    if (Clock::now() - pinged_ >= 1s) {
      send(net::Delivery::Latest, codec::client::Ping{++pings_});
      pinged_ = Clock::now();
    }
    codec::InputRecord record;
    record.values = {0.01 * static_cast<double>(++input_tick_ % 600), 0.0};
    send(net::Delivery::Latest, codec::client::Input{.tick = input_tick_, .replica = 0, .records = std::vector{record}});
  }

  // Frames at 30 a second until `done` or `limit`; false when it never came.
  template <class Done>
  bool run(Done done, std::chrono::milliseconds limit) {
    const auto start = Clock::now();
    int frames = 0;
    while (Clock::now() - start < limit) {
      frame();
      if (done()) return true;
      frames += 1;
      std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(frames * 1s) / 30);
    }
    return false;
  }

  void leave() {
    if (!in_game() || !link_) {
      ended_ = true;
      return;
    }
    send(net::Delivery::Reliable, codec::client::Leave{});
    link_->close(1000, "left");
    run([&] { return !in_game(); }, 3000ms);
    ended_ = true;
  }

 private:
  void take_pass() {
    std::optional<account::WebResult> result = pass_->take();
    if (!result) {
      if (Clock::now() - asked_ > 25s) end("no pass in 25 s");
      return;
    }
    pass_.reset();
    if (!result->has_value() || (*result)->status != 200) {
      end(result->has_value() ? fmt::format("pass refused: {}", (*result)->status) : "pass refused: no answer");
      return;
    }
    const nlohmann::json answer = nlohmann::json::parse((*result)->body, nullptr, false);
    if (!answer.is_object() || !answer.contains("pass") || !answer["pass"].is_string()) {
      end("pass refused: no pass in the answer");
      return;
    }
    pass_text_ = answer["pass"].get<std::string>();
    net::LinkSettings settings;
    settings.tls = service_.tls();
    net::wt::WtSettings wt;
    wt.tls = service_.tls();
    settings.start_wt = webtransport_ ? net::wt::webtransport(std::move(wt)) : net::no_webtransport();
    const Addresses& at = service_.addresses();
    link_.emplace(net::Link::open(webtransport_ ? at.transport : std::string(), {}, at.socket, std::move(settings)));
  }
  void send(net::Delivery lane, const codec::ClientMessage& message) {
    codec::Bytes out;
    codec::encode_message(message, out);
    link_->send(lane, out);
  }
  void end(std::string why) {
    if (notice_.empty() || notice_ == "away too long") notice_ = std::move(why);
    ended_ = true;
  }

  const Service& service_;
  account::Api api_;
  bool webtransport_ = false;
  bool started_ = false;
  bool ended_ = false;
  Clock::time_point asked_{};
  std::optional<account::Pending<account::WebResult>> pass_;
  std::string pass_text_;
  std::optional<net::Link> link_;
  bool hello_sent_ = false;
  std::uint32_t member_ = 0;
  std::string code_;
  std::string notice_;
  Clock::time_point pinged_{};
  std::uint32_t pings_ = 0;
  std::uint32_t input_tick_ = 0;
};

// The first player: hosts a Waves game for the whole run on a thread of its own, keeping it live as the game
// does (inputs each frame, pings), and hosts a new one if the host ends it.
class Hosting {
 public:
  Hosting(const Service& service, account::Api api) : service_(service), api_(std::move(api)) {
    thread_ = std::thread([this] { loop(); });
  }
  ~Hosting() {
    stop_ = true;
    thread_.join();
  }
  Hosting(const Hosting&) = delete;
  Hosting& operator=(const Hosting&) = delete;

  std::string code() const {
    std::lock_guard lock(mutex_);
    return code_;
  }
  int games_hosted() const { return hosted_; }
  // Why the last game it asked for did not open.
  std::string notice() const {
    std::lock_guard lock(mutex_);
    return notice_;
  }

 private:
  void loop() {
    while (!stop_) {
      Player host(service_, api_, false);
      host.start("knight-host", game::PassKind::Waves);
      host.run([&] { return stop_.load() || host.member() != 0 || !host.in_game(); }, 20'000ms);
      {
        std::lock_guard lock(mutex_);
        if (host.member() != 0) {
          hosted_ += 1;
          code_ = host.code();
        } else {
          notice_ = !host.in_game() ? host.notice() : "no Welcome in 20 s";
        }
      }
      while (!stop_ && host.in_game()) host.run([&] { return stop_.load() || !host.in_game(); }, 1000ms);
      {
        std::lock_guard lock(mutex_);
        code_.clear();
      }
      host.leave();
      if (!stop_) std::this_thread::sleep_for(1s);
    }
  }

  const Service& service_;
  account::Api api_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> hosted_{0};
  mutable std::mutex mutex_;
  std::string code_;
  std::string notice_;
};

// ---- the legitimate player's figures ----

struct Legit {
  const Service& service;
  const Hosting& hosting;
  std::string email;    // a signed-up account that signs in
  account::Api joiner;  // a signed-in account that joins by code
};

// A second player joins the hosted game by its code, as the game joins: WebTransport first (falling back to the
// WebSocket as the game does), or the WebSocket alone.
void join_by_code(const Legit& legit, const std::string& code, bool webtransport, std::string_view when) {
  const std::string figure = webtransport ? "join by code" : "join by code over the WebSocket";
  Player joiner(legit.service, legit.joiner, webtransport);
  const auto start = Clock::now();
  joiner.start("knight-join", game::PassKind::Code, code);
  const bool ended = joiner.run([&] { return joiner.member() != 0 || !joiner.in_game(); }, 10'000ms);
  const double ms = ms_since(start);
  if (joiner.member() != 0) {
    const std::optional<net::Transport> over = joiner.transport();
    say(when, figure,
        fmt::format("{:.0f} ms, welcomed over {}", ms,
                    !over                                 ? "?"
                    : *over == net::Transport::WebTransport ? "WebTransport"
                                                            : "the WebSocket"));
  } else if (ended) {
    say(when, figure, fmt::format("{:.0f} ms, ended: {}", ms, joiner.notice()));
  } else {
    say(when, figure, fmt::format("no Welcome in {:.0f} ms", ms));
  }
  joiner.leave();
}

void measure(const Legit& legit, std::string_view when) {
  say(when, "sign-in", describe(sign_in(legit.service, legit.email, kPassword)));
  const std::string code = legit.hosting.code();
  if (code.empty()) {
    say(when, "lookup", "no hosted game to look up");
    say(when, "join by code", "no hosted game to join");
  } else {
    say(when, "lookup", describe(lookup(legit.service, code)));
    join_by_code(legit, code, true, when);
    join_by_code(legit, code, false, when);
  }
  say(when, "host", legit.service.load());
}

// ---- the attacks ----

// WebSocket links opened on `address` (TLS, upgrade) that then say nothing: opened until `count` are upgraded
// and held at once, one opened in place of each the service closes, at most twice `count` in all and for at
// most 25 s.
std::vector<net::Link> idle_upgrades(const Service& service, const std::string& address, std::size_t count,
                                     std::string_view attack) {
  std::vector<net::Link> links;
  std::vector<int> state;  // 0 waiting, 1 opened, 2 closed
  const auto open_one = [&] {
    net::LinkSettings settings;
    settings.tls = service.tls();
    settings.start_wt = net::no_webtransport();
    // Waiting in the queue for a slot another client frees is part of the attack.
    settings.connect_time = 30'000ms;
    links.push_back(net::Link::open("", {}, address, std::move(settings)));
    state.push_back(0);
  };
  for (std::size_t i = 0; i < count; ++i) open_one();
  const auto deadline = Clock::now() + 25s;
  while (Clock::now() < deadline) {
    for (std::size_t i = 0; i < links.size(); ++i) {
      while (auto event = links[i].poll()) {
        if (std::holds_alternative<net::LinkEvent::Opened>(event->value)) state[i] = std::max(state[i], 1);
        if (std::holds_alternative<net::LinkEvent::Closed>(event->value)) state[i] = 2;
      }
    }
    const auto held = static_cast<std::size_t>(std::ranges::count(state, 1));
    const auto waiting = static_cast<std::size_t>(std::ranges::count(state, 0));
    if (held >= count) break;
    // One attempt in place of each the service closed, so that a slot another client frees is taken again.
    if (held + waiting < count && links.size() < 2 * count) {
      open_one();
    } else if (waiting == 0) {
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  say(attack, fmt::format("upgrades on {}", address),
      fmt::format("{} opened: {} upgraded and held, {} closed, {} still waiting", links.size(),
                  std::ranges::count(state, 1), std::ranges::count(state, 2), std::ranges::count(state, 0)));
  return links;
}

// How many of `links` the service has closed by now.
std::size_t closed_links(std::vector<net::Link>& links) {
  std::size_t closed = 0;
  for (net::Link& link : links) {
    bool ended = false;
    while (auto event = link.poll()) ended = ended || std::holds_alternative<net::LinkEvent::Closed>(event->value);
    closed += ended ? 1 : 0;
  }
  return closed;
}

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Fd& operator=(Fd&&) = delete;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// `count` loopback TCP connections to `port` that send nothing; the number the kernel completed within 5 s.
std::vector<Fd> idle_tcp(std::uint16_t port, int count, std::size_t& connected) {
  std::vector<Fd> fds;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < count; ++i) {
    Fd fd(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.fd < 0) break;
    const int result = connect(fd.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (result != 0 && errno != EINPROGRESS) continue;
    fds.push_back(std::move(fd));
  }
  connected = 0;
  const auto deadline = Clock::now() + 5s;
  for (Fd& fd : fds) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd.fd, POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) == 1 && (p.revents & POLLOUT) != 0) {
      int error = 0;
      socklen_t size = sizeof error;
      if (getsockopt(fd.fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) connected += 1;
    }
  }
  return fds;
}

// How many of `fds` the service has closed (a read gives the end or a reset).
std::size_t closed_fds(const std::vector<Fd>& fds) {
  std::size_t closed = 0;
  for (const Fd& fd : fds) {
    char byte = 0;
    const ssize_t got = recv(fd.fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) closed += 1;
  }
  return closed;
}

void attack_idle_upgrades(const Legit& legit) {
  constexpr std::string_view kName = "idle-upgrades";
  const Addresses& at = legit.service.addresses();
  say(kName, "before", legit.service.load());
  std::vector<net::Link> on_account = idle_upgrades(legit.service, "wss" + at.account.substr(5) + "/ws", 32, kName);
  std::vector<net::Link> on_host = idle_upgrades(legit.service, at.socket, 32, kName);
  measure(legit, kName);
  std::this_thread::sleep_for(5s);
  say(kName, "after 5 s more",
      fmt::format("{} of the account's and {} of the host's closed by the service", closed_links(on_account),
                  closed_links(on_host)));
  measure(legit, kName);
}

void attack_idle_tcp(const Legit& legit) {
  constexpr std::string_view kName = "idle-tcp";
  const Addresses& at = legit.service.addresses();
  std::size_t account_connected = 0;
  std::size_t host_connected = 0;
  std::vector<Fd> on_account = idle_tcp(port_of(at.account), 200, account_connected);
  std::vector<Fd> on_host = idle_tcp(port_of(at.socket), 200, host_connected);
  say(kName, "connections",
      fmt::format("{} of 200 to the account port and {} of 200 to the host's connected", account_connected,
                  host_connected));
  measure(legit, kName);
  say(kName, "closed by the service",
      fmt::format("{} of the account's, {} of the host's", closed_fds(on_account), closed_fds(on_host)));
}

void attack_silent_webtransport(const Legit& legit) {
  constexpr std::string_view kName = "silent-wt";
  constexpr std::size_t kSessions = 1000;
  say(kName, "before", legit.service.load());
  net::wt::WtSettings settings;
  settings.tls = legit.service.tls();
  settings.connect_time = 20'000ms;
  const net::WtStarter start = net::wt::webtransport(settings);
  std::vector<std::unique_ptr<net::WtLink>> sessions;
  std::vector<int> state;  // 0 waiting, 1 opened, 2 ended
  std::string first_end;
  const auto poll_all = [&] {
    for (std::size_t i = 0; i < sessions.size(); ++i) {
      if (!sessions[i]) continue;
      while (auto event = sessions[i]->poll()) {
        if (std::holds_alternative<net::TransportEvent::Opened>(event->value)) state[i] = std::max(state[i], 1);
        if (const auto* ended = std::get_if<net::TransportEvent::Ended>(&event->value)) {
          if (first_end.empty()) {
            first_end = ended->error ? net::to_string(*ended->error) : fmt::format("{} {}", ended->code, ended->reason);
          }
          state[i] = 2;
        }
      }
    }
  };
  const auto opening = Clock::now();
  for (std::size_t i = 0; i < kSessions && Clock::now() - opening < 60s; ++i) {
    sessions.push_back(start(legit.service.addresses().transport, {}));
    state.push_back(0);
    if (i % 50 == 49) {
      poll_all();
      std::this_thread::sleep_for(20ms);
    }
  }
  const auto deadline = Clock::now() + 25s;
  while (Clock::now() < deadline && std::ranges::count(state, 0) > 0) {
    poll_all();
    std::this_thread::sleep_for(20ms);
  }
  say(kName, "sessions",
      fmt::format("{} started in {:.0f} ms: {} opened and held, {} ended by the service{}, {} still waiting",
                  sessions.size(), ms_since(opening), std::ranges::count(state, 1), std::ranges::count(state, 2),
                  first_end.empty() ? "" : " (first: " + first_end + ")", std::ranges::count(state, 0)));
  measure(legit, kName);
  std::this_thread::sleep_for(5s);
  poll_all();
  say(kName, "after 5 s more",
      fmt::format("{} held, {} ended by the service", std::ranges::count(state, 1), std::ranges::count(state, 2)));
  measure(legit, kName);
  sessions.clear();
  say(kName, "sessions", "dropped; waiting 65 s");
  std::this_thread::sleep_for(65s);
  measure(legit, std::string(kName) + " 65 s after");
}

// ---- links the host refuses, whose peers read nothing ----

// A TLS connection to the loopback `port` (any certificate taken) that upgrades to a WebSocket on the host's
// path, reads the upgrade's answer, sends one message and from then on reads nothing.
class MuteWs {
 public:
  MuteWs(SSL_CTX* tls, std::uint16_t port, const std::vector<std::uint8_t>& message) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) return;
    timeval limit{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ssl_ = SSL_new(tls);
    SSL_set_fd(ssl_, fd_);
    if (SSL_connect(ssl_) != 1) return;
    const std::string upgrade = "GET /engine/ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (SSL_write(ssl_, upgrade.data(), static_cast<int>(upgrade.size())) <= 0) return;
    std::string head;
    char byte = 0;
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 4096 && SSL_read(ssl_, &byte, 1) == 1) head += byte;
    if (!head.starts_with("HTTP/1.1 101")) return;
    // One binary frame, masked with a zero mask as a client must mask.
    std::vector<std::uint8_t> frame{0x82, static_cast<std::uint8_t>(0x80 | message.size()), 0, 0, 0, 0};
    frame.insert(frame.end(), message.begin(), message.end());
    sent_ = SSL_write(ssl_, frame.data(), static_cast<int>(frame.size())) > 0;
  }
  ~MuteWs() {
    if (ssl_ != nullptr) SSL_free(ssl_);
    if (fd_ >= 0) close(fd_);
  }
  MuteWs(const MuteWs&) = delete;
  MuteWs& operator=(const MuteWs&) = delete;

  bool sent() const { return sent_; }
  // Whether the host ended the connection: the socket reads its end under whatever is left unread.
  bool ended() const {
    if (fd_ < 0) return true;
    char bytes[4096];
    while (true) {
      const ssize_t got = recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT);
      if (got == 0) return true;
      if (got < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
    }
  }

 private:
  int fd_ = -1;
  SSL* ssl_ = nullptr;
  bool sent_ = false;
};

// 32 links the host refuses at their first message (two bytes that are no Hello, or a Hello whose pass was
// never issued) and whose peers then read nothing; a player joins meanwhile, at once and 20 s later.
void attack_refused_links(const Legit& legit) {
  constexpr std::string_view kName = "refused-links";
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> tls(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  SSL_CTX_set_verify(tls.get(), SSL_VERIFY_NONE, nullptr);
  std::vector<std::uint8_t> bad_hello{static_cast<std::uint8_t>(ov_net::frame::Lane::Reliable)};
  codec::client::Hello hello;
  hello.pass = codec::Secret("a pass the service never issued");
  codec::encode_message(hello, bad_hello);
  const std::pair<const char*, std::vector<std::uint8_t>> kinds[] = {{"bytes 00 01", {0, 1}},
                                                                     {"a Hello with a pass never issued", bad_hello}};
  for (const auto& [what, message] : kinds) {
    say(kName, "before", legit.service.load());
    std::vector<std::unique_ptr<MuteWs>> links;
    for (int i = 0; i < 32; ++i) links.push_back(std::make_unique<MuteWs>(tls.get(), port_of(legit.service.addresses().socket), message));
    const auto sent = std::ranges::count_if(links, [](const auto& l) { return l->sent(); });
    std::this_thread::sleep_for(1s);
    say(kName, fmt::format("links sending {}", what), fmt::format("{} of 32 upgraded and sent", sent));
    say(kName, "host during", legit.service.load());
    const std::string code = legit.hosting.code();
    for (const std::string_view when : {"at once", "20 s later"}) {
      if (when != "at once") std::this_thread::sleep_for(20s);
      say(kName, fmt::format("{}: links ended by the host", when),
          fmt::format("{} of 32", std::ranges::count_if(links, [](const auto& l) { return l->ended(); })));
      if (code.empty()) {
        say(kName, "join by code", "no hosted game to join");
      } else {
        join_by_code(legit, code, false, fmt::format("{} {}", kName, when));
        join_by_code(legit, code, true, fmt::format("{} {}", kName, when));
      }
      say(kName, fmt::format("host {}", when), legit.service.load());
    }
    links.clear();
    std::this_thread::sleep_for(2s);
    say(kName, "host after", legit.service.load());
  }
}

// ---- a connect flood ----

// Plain TCP connects to the account port at 2,000 a second for 15 s (the oldest 1,000 kept open), while a
// player signs in every 250 ms: the share of those sign-ins answered and their median time.
void attack_connect_flood(const Legit& legit) {
  constexpr std::string_view kName = "connect-flood";
  constexpr auto kFlood = 15s;
  say(kName, "before", legit.service.load());
  std::atomic<bool> flooding{true};
  std::atomic<std::size_t> connects{0};
  std::thread flood([&] {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_of(legit.service.addresses().account));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::deque<Fd> open;
    const auto start = Clock::now();
    for (std::size_t n = 0; flooding; ++n) {
      Fd fd(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
      if (fd.fd >= 0) {
        connect(fd.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        open.push_back(std::move(fd));
        connects += 1;
      }
      if (open.size() > 1000) open.pop_front();
      std::this_thread::sleep_until(start + std::chrono::microseconds(500) * static_cast<long>(n + 1));
    }
  });
  std::mutex mutex;
  std::vector<Answer> answers;
  std::vector<std::thread> sign_ins;
  const auto start = Clock::now();
  while (Clock::now() - start < kFlood) {
    sign_ins.emplace_back([&] {
      Answer answer = sign_in(legit.service, legit.email, kPassword);
      std::lock_guard lock(mutex);
      answers.push_back(std::move(answer));
    });
    std::this_thread::sleep_for(250ms);
  }
  say(kName, "host during", legit.service.load());
  flooding = false;
  flood.join();
  for (std::thread& t : sign_ins) t.join();
  std::vector<double> times;
  for (const Answer& a : answers) {
    if (a.status == 200) times.push_back(a.ms);
  }
  std::ranges::sort(times);
  say(kName, "connects", fmt::format("{} in {:.0f} s", connects.load(), std::chrono::duration<double>(kFlood).count()));
  say(kName, "sign-ins answered",
      fmt::format("{} of {} ({:.0f} %), median {:.0f} ms", times.size(), answers.size(),
                  answers.empty() ? 0.0 : 100.0 * static_cast<double>(times.size()) / static_cast<double>(answers.size()),
                  times.empty() ? 0.0 : times[times.size() / 2]));
  say(kName, "after", describe(sign_in(legit.service, legit.email, kPassword)));
}

// A Waves game opened with a pass of `api`'s account over the WebSocket: "welcomed", "refused: ...", or why not.
std::string open_game(const Service& service, const account::Api& api, std::string_view kind) {
  // The game's own request for a Waves game, its kind changed for the kinds no client asks for.
  net::WebRequest request = game::pass_request(api, "knight-x", game::PassKind::Waves, std::nullopt, std::nullopt);
  if (kind != "waves") {
    const std::string body = fmt::format(R"({{"knightId":"knight-x","target":{{"kind":"{}"}}}})", kind);
    request.body = std::vector<std::uint8_t>(body.begin(), body.end());
  }
  const Answer pass = wait_answer(account::send(api, std::move(request)), Clock::now());
  if (pass.status != 200) return fmt::format("pass refused: {}", describe(pass));
  const nlohmann::json answer = nlohmann::json::parse(pass.body, nullptr, false);
  const std::string pass_text = answer.is_object() && answer.contains("pass") && answer["pass"].is_string()
                                    ? answer["pass"].get<std::string>()
                                    : std::string();
  net::LinkSettings settings;
  settings.tls = service.tls();
  settings.start_wt = net::no_webtransport();
  net::Link link = net::Link::open("", {}, service.addresses().socket, std::move(settings));
  const auto deadline = Clock::now() + 15s;
  bool sent = false;
  while (Clock::now() < deadline) {
    while (auto event = link.poll()) {
      if (std::holds_alternative<net::LinkEvent::Opened>(event->value) && !sent) {
        codec::client::Hello hello;
        hello.pass = codec::Secret(pass_text);
        codec::Bytes out;
        codec::encode_message(hello, out);
        link.send(net::Delivery::Reliable, out);
        sent = true;
      }
      if (const auto* message = std::get_if<net::LinkEvent::Message>(&event->value)) {
        const codec::Decoded<codec::ServerMessage> decoded = codec::decode_message(message->bytes, message->lane);
        if (!decoded) continue;
        if (const auto* refused = std::get_if<codec::host::Refused>(&*decoded)) {
          return fmt::format("refused: {} \"{}\"", refused->kind, refused->text);
        }
        // A Welcome, whole or in parts, is the game opened.
        if (std::holds_alternative<codec::Box<codec::host::Welcome>>(*decoded) ||
            std::holds_alternative<codec::host::SnapshotPart>(*decoded)) {
          return "welcomed";
        }
      }
      if (const auto* closed = std::get_if<net::LinkEvent::Closed>(&event->value)) {
        return fmt::format("closed: {} {}", closed->code, closed->reason);
      }
    }
    std::this_thread::sleep_for(2ms);
  }
  return "no answer in 15 s";
}

void attack_games(const Legit& legit) {
  constexpr std::string_view kName = "games";
  constexpr int kAccounts = 20;
  constexpr int kGames = 200;
  say(kName, "before", legit.service.load());
  // Passes of kinds no client asks for.
  {
    const Answer made = sign_up(legit.service, "odd-kinds@example.test");
    const account::Api api = legit.service.api(token_of(made));
    for (const std::string_view kind : {"", "x"}) {
      say(kName, fmt::format("pass of kind \"{}\"", kind), open_game(legit.service, api, kind));
    }
  }
  std::vector<account::Api> accounts;
  int refused_sign_ups = 0;
  for (int i = 0; i < kAccounts; ++i) {
    const Answer made = sign_up(legit.service, fmt::format("gamer{}@example.test", i));
    if (auto token = token_of(made)) {
      accounts.push_back(legit.service.api(std::move(token)));
    } else {
      refused_sign_ups += 1;
    }
  }
  say(kName, "accounts", fmt::format("{} signed up, {} refused", accounts.size(), refused_sign_ups));
  if (accounts.empty()) return;
  std::map<std::string, int> outcomes;
  const auto start = Clock::now();
  for (int i = 0; i < kGames && Clock::now() - start < 120s; ++i) {
    std::string outcome = open_game(legit.service, accounts[static_cast<std::size_t>(i) % accounts.size()], "waves");
    outcomes[outcome] += 1;
    if (i == kGames / 2) measure(legit, std::string(kName) + " halfway");
  }
  say(kName, "time", fmt::format("{:.0f} ms", ms_since(start)));
  for (const auto& [outcome, count] : outcomes) say(kName, "games", fmt::format("{} {}", count, outcome));
  measure(legit, kName);
  say(kName, "games", "links dropped; waiting 65 s");
  std::this_thread::sleep_for(65s);
  measure(legit, std::string(kName) + " 65 s after");
}

void attack_guesses(const Legit& legit) {
  constexpr std::string_view kName = "guesses";
  constexpr int kGuesses = 200;
  const std::string victim = "victim@example.test";
  say(kName, "victim", describe(sign_up(legit.service, victim)));
  const account::Api api = legit.service.api();
  std::map<std::string, int> outcomes;
  int admitted = 0;
  int made = 0;
  std::optional<double> retry_after;
  const auto start = Clock::now();
  std::thread bystander;
  for (int i = 0; i < kGuesses && Clock::now() - start < 90s; ++i) {
    const Answer answer = wait_answer(account::sign_in(api, victim, fmt::format("wrong guess {}", i)), Clock::now());
    const std::string key = answer.status == 0 ? "no answer" : fmt::format("{} {}", answer.status, answer.error);
    outcomes[key] += 1;
    made += 1;
    if (answer.status != 0 && answer.status != 429 && answer.error != "rate_limited") admitted += 1;
    if (answer.retry_after) retry_after = answer.retry_after;
    if (i == 20) bystander = std::thread([&] { measure(legit, std::string(kName) + " during"); });
  }
  const double seconds = ms_since(start) / 1000.0;
  if (bystander.joinable()) bystander.join();
  for (const auto& [outcome, count] : outcomes) say(kName, "answers", fmt::format("{} {}", count, outcome));
  say(kName, "admitted a second",
      fmt::format("{:.1f} ({} checked of {} in {:.1f} s)", admitted / std::max(seconds, 0.001), admitted, made,
                  seconds));
  say(kName, "retryAfter", retry_after ? fmt::format("{} s", *retry_after) : std::string("none given"));
  // The right password once the back-off is over: waits what it is told, at most 60 s in all.
  const auto waiting = Clock::now();
  Answer right = wait_answer(account::sign_in(api, victim, kPassword), Clock::now());
  if (right.status == 200 && !retry_after) {
    say(kName, "right password straight after", describe(right));
  } else {
    for (int round = 0; round < 3 && right.status != 200 && Clock::now() - waiting < 60s; ++round) {
      const double wait = std::min(right.retry_after.value_or(retry_after.value_or(1.0)), 60.0);
      std::this_thread::sleep_for(std::chrono::duration<double>(wait + 0.2));
      right = wait_answer(account::sign_in(api, victim, kPassword), Clock::now());
    }
    say(kName, "right password after the back-off",
        fmt::format("{} ({:.1f} s after the last guess)", describe(right), ms_since(waiting) / 1000.0));
  }
}

void attack_state_watch(const Legit& legit, const fs::path& folder) {
  constexpr std::string_view kName = "state-watch";
  const fs::path temp = folder / "state.json.new";
  std::atomic<bool> stop{false};
  std::map<unsigned, int> modes;
  long opens = 0;
  long bytes = 0;
  // Opens of a file another user could read (a group or other read bit) in which password salts were read.
  long exposed = 0;
  std::thread watcher([&] {
    std::vector<char> buffer(1 << 16);
    std::string text;
    while (!stop) {
      const int fd = open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      struct stat st {};
      const bool stated = fstat(fd, &st) == 0;
      if (stated) modes[st.st_mode & 07777] += 1;
      opens += 1;
      text.clear();
      ssize_t got = 0;
      while ((got = read(fd, buffer.data(), buffer.size())) > 0) {
        bytes += got;
        if (text.size() < (8U << 20)) text.append(buffer.data(), static_cast<std::size_t>(got));
      }
      close(fd);
      if (stated && (st.st_mode & 0044) != 0 && text.find("\"salt\"") != std::string::npos) exposed += 1;
    }
  });
  const Answer made = sign_up(legit.service, "changer@example.test");
  const account::Api api = legit.service.api(token_of(made));
  std::map<std::string, int> outcomes;
  for (int i = 0; i < 20; ++i) {
    const Answer answer = wait_answer(account::set_boards_opt_out(api, i % 2 == 0), Clock::now());
    outcomes[describe(answer).substr(describe(answer).find(',') + 2)] += 1;
    std::this_thread::sleep_for(250ms);
  }
  std::this_thread::sleep_for(500ms);
  stop = true;
  watcher.join();
  for (const auto& [outcome, count] : outcomes) say(kName, "changes", fmt::format("{} {}", count, outcome));
  say(kName, "umask of the run", fmt::format("{:04o}", [] {
        const mode_t mask = umask(0);
        umask(mask);
        return static_cast<unsigned>(mask);
      }()));
  say(kName, "opened", fmt::format("{} times, {} bytes read", opens, bytes));
  say(kName, "password salts read from a file others may read", fmt::format("{} times", exposed));
  for (const auto& [mode, count] : modes) say(kName, "mode seen", fmt::format("{:04o} {} times", mode, count));
  if (modes.empty()) say(kName, "mode seen", "none (never opened)");
}

// ---- attacks of another local user ----

// The first of the users the attacks of another local user run as, counting down from it.
constexpr uid_t kOtherUser = 65534;

bool may_be_another_user() { return ::geteuid() == 0; }

std::string as_whom(uid_t uid) {
  return may_be_another_user() ? fmt::format("as uid {}", uid) : "as this same user (run as root to act as another)";
}

// This program again, as local user `uid` when it may, running `args` ("--other-user", a mode and its
// arguments) against `service`; its figures go to the same output. Its pid, or none.
std::optional<pid_t> start_other(const Service& service, uid_t uid, const std::vector<std::string>& args) {
  std::vector<char> self(4096);
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0) return std::nullopt;
  self[static_cast<std::size_t>(length)] = '\0';
  std::vector<std::string> texts{self.data(), "--other-user"};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("OV_ATTACK_")) env_texts.emplace_back(*e);
  }
  const Addresses& at = service.addresses();
  env_texts.push_back("OV_ATTACK_ACCOUNT=" + at.account);
  env_texts.push_back("OV_ATTACK_GAMES=" + at.games);
  env_texts.push_back("OV_ATTACK_TRANSPORT=" + at.transport);
  env_texts.push_back("OV_ATTACK_SOCKET=" + at.socket);
  env_texts.push_back("OV_ATTACK_ROOT=" + service.tls().extra_roots_pem);
  std::vector<char*> argv_list;
  for (std::string& t : texts) argv_list.push_back(t.data());
  argv_list.push_back(nullptr);
  std::vector<char*> env_list;
  for (std::string& t : env_texts) env_list.push_back(t.data());
  env_list.push_back(nullptr);
  std::fflush(stdout);
  const bool change = may_be_another_user();
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    // Only calls that are safe in the child of a process with threads, until the new program runs.
    if (change && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)) {
      ::_exit(127);
    }
    ::execve(argv_list[0], argv_list.data(), env_list.data());
    ::_exit(127);
  }
  return pid;
}

void wait_other(std::optional<pid_t> pid) {
  if (!pid) return;
  int status = 0;
  ::waitpid(*pid, &status, 0);
}

// Another user signs up from 4 threads for 60 s.
void other_sign_ups(const Service& service) {
  std::atomic<int> made{0};
  std::atomic<int> refused{0};
  std::mutex mutex;
  double first_refusal = -1;
  std::string first_answer;
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; Clock::now() - start < 60s; ++i) {
        const Answer answer = sign_up(service, fmt::format("flood-{}-{}@example.test", t, i));
        if (answer.status == 201) {
          made += 1;
          continue;
        }
        refused += 1;
        {
          std::lock_guard lock(mutex);
          if (first_refusal < 0) {
            first_refusal = ms_since(start) / 1000.0;
            first_answer = fmt::format("{} {}, retryAfter {}", answer.status, answer.error,
                                       answer.retry_after ? fmt::format("{:.0f} s", *answer.retry_after) : "none");
          }
        }
        std::this_thread::sleep_for(20ms);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  say("sign-up-flood", "sign-ups of one process in 60 s",
      fmt::format("{} made, {} refused (the first after {:.1f} s: {})", made.load(), refused.load(), first_refusal,
                  first_answer.empty() ? "none" : first_answer));
}

// Another user looks codes up 17 times a second for `seconds`.
void other_lookups(const Service& service, int seconds) {
  std::map<std::uint16_t, int> statuses;
  const auto start = Clock::now();
  for (int i = 0; Clock::now() - start < std::chrono::seconds(seconds); ++i) {
    statuses[lookup(service, fmt::format("ZZZ{:03}", i % 1000)).status] += 1;
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(i * 1s) / 17);
  }
  std::string text;
  for (const auto& [status, count] : statuses) text += fmt::format("{}{} answered {}", text.empty() ? "" : ", ", count, status);
  say("lookup-flood", "the flood's lookups", text);
}

// A member's WebSocket link that only pings (every 5 s), as a client left alone in a game.
struct HeldLink {
  net::Link link;
  std::string outcome{};  // "welcomed", "refused ...", "closed ...", "" while waiting
  std::string code{};     // the game's, once welcomed
  bool away = false;    // an AwayTooLong came
  double closed_at = -1;
  std::uint16_t close_code = 0;
  bool hello_sent = false;
  std::string pass{};
  Clock::time_point pinged = Clock::now();
  std::uint32_t pings = 0;
};

std::unique_ptr<HeldLink> open_held(const Service& service, const account::Api& api, game::PassKind kind,
                                    const std::string& code) {
  auto held = std::make_unique<HeldLink>(HeldLink{net::Link::open("", {}, service.addresses().socket, [&] {
    net::LinkSettings settings;
    settings.tls = service.tls();
    settings.start_wt = net::no_webtransport();
    return settings;
  }())});
  const Answer pass = wait_answer(
      account::send(api, game::pass_request(api, "knight-x", kind, std::nullopt,
                                            code.empty() ? std::nullopt : std::optional<std::string_view>(code))),
      Clock::now());
  const nlohmann::json answer = nlohmann::json::parse(pass.body, nullptr, false);
  if (pass.status != 200 || !answer.is_object() || !answer.contains("pass") || !answer["pass"].is_string()) {
    held->outcome = "pass refused: " + describe(pass);
    return held;
  }
  held->pass = answer["pass"].get<std::string>();
  return held;
}

void poll_held(HeldLink& held, Clock::time_point start) {
  if (held.closed_at >= 0 || held.pass.empty()) return;
  while (auto event = held.link.poll()) {
    if (std::holds_alternative<net::LinkEvent::Opened>(event->value) && !held.hello_sent) {
      codec::client::Hello hello;
      hello.pass = codec::Secret(held.pass);
      codec::Bytes out;
      codec::encode_message(hello, out);
      held.link.send(net::Delivery::Reliable, out);
      held.hello_sent = true;
    }
    if (const auto* message = std::get_if<net::LinkEvent::Message>(&event->value)) {
      const codec::Decoded<codec::ServerMessage> decoded = codec::decode_message(message->bytes, message->lane);
      if (!decoded) continue;
      if (const auto* refused = std::get_if<codec::host::Refused>(&*decoded)) {
        held.outcome = fmt::format("refused {} \"{}\"", refused->kind, refused->text);
      } else if (const auto* welcome = std::get_if<codec::Box<codec::host::Welcome>>(&*decoded)) {
        held.outcome = "welcomed";
        held.code = (*welcome)->settings.code;
      } else if (std::holds_alternative<codec::host::AwayTooLong>(*decoded)) {
        held.away = true;
      }
    }
    if (const auto* closed = std::get_if<net::LinkEvent::Closed>(&event->value)) {
      held.closed_at = ms_since(start) / 1000.0;
      held.close_code = closed->code;
      if (held.outcome.empty()) held.outcome = fmt::format("closed {} {}", closed->code, closed->reason);
      return;
    }
  }
  if (held.outcome == "welcomed" && Clock::now() - held.pinged >= 5s) {
    codec::Bytes out;
    codec::encode_message(codec::client::Ping{++held.pings}, out);
    held.link.send(net::Delivery::Latest, out);
    held.pinged = Clock::now();
  }
}

// Another user's `accounts` accounts open `games` Waves games each, then add join-by-code links to those games
// until each holds `links`, and keep every link for `hold` seconds with pings alone.
void other_games(const Service& service, int accounts, int games, int links, int hold, const std::string& label) {
  std::vector<account::Api> apis;
  for (int i = 0; i < accounts; ++i) {
    if (auto token = token_of(sign_up(service, fmt::format("{}-{}@example.test", label, i)))) {
      apis.push_back(service.api(std::move(token)));
    }
  }
  const auto start = Clock::now();
  std::vector<std::unique_ptr<HeldLink>> held;
  const auto settle = [&](std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until &&
           std::ranges::any_of(held, [](const auto& h) { return h->outcome.empty() && !h->pass.empty(); })) {
      for (auto& h : held) poll_held(*h, start);
      std::this_thread::sleep_for(5ms);
    }
  };
  for (const account::Api& api : apis) {
    for (int g = 0; g < games; ++g) held.push_back(open_held(service, api, game::PassKind::Waves, ""));
  }
  settle(15s);
  std::vector<std::string> codes;
  for (const auto& h : held) {
    if (h->outcome == "welcomed") codes.push_back(h->code);
  }
  const std::size_t opened = codes.size();
  if (!codes.empty()) {
    for (std::size_t a = 0; a < apis.size(); ++a) {
      for (int l = games; l < links; ++l) {
        held.push_back(open_held(service, apis[a], game::PassKind::Code, codes[(a + static_cast<std::size_t>(l)) % codes.size()]));
      }
    }
  }
  settle(15s);
  std::map<std::string, int> outcomes;
  for (const auto& h : held) outcomes[h->outcome] += 1;
  std::string text;
  for (const auto& [outcome, count] : outcomes) text += fmt::format("{}{} {}", text.empty() ? "" : "; ", count, outcome);
  say("idle-games", fmt::format("{}: {} accounts asked for {} games and {} links", label, apis.size(),
                                apis.size() * static_cast<std::size_t>(games), held.size()),
      fmt::format("{} games opened; {}", opened, text));
  std::fflush(stdout);
  while (Clock::now() - start < std::chrono::seconds(hold)) {
    for (auto& h : held) poll_held(*h, start);
    std::this_thread::sleep_for(20ms);
  }
  int away = 0;
  int closed = 0;
  double first = -1;
  double last = -1;
  std::map<std::uint16_t, int> codes_seen;
  for (const auto& h : held) {
    if (h->outcome != "welcomed") continue;
    away += h->away ? 1 : 0;
    if (h->closed_at >= 0) {
      closed += 1;
      codes_seen[h->close_code] += 1;
      first = first < 0 ? h->closed_at : std::min(first, h->closed_at);
      last = std::max(last, h->closed_at);
    }
  }
  std::string close_text;
  for (const auto& [code, count] : codes_seen) close_text += fmt::format(" {}x{}", count, code);
  say("idle-games", fmt::format("{}: seated links after {} s", label, hold),
      fmt::format("{} told AwayTooLong, {} closed by the host (codes{}) between {:.1f} s and {:.1f} s", away, closed,
                  close_text.empty() ? " none" : close_text, first, last));
}

// Another user's wrong sign-ins against `email`, `count` of them as fast as they are answered.
void other_guesses(const Service& service, const std::string& email, int count) {
  const account::Api api = service.api();
  std::map<std::string, int> outcomes;
  for (int i = 0; i < count; ++i) {
    const Answer answer = wait_answer(account::sign_in(api, email, fmt::format("wrong guess {}", i)), Clock::now());
    outcomes[answer.status == 0 ? std::string("no answer") : fmt::format("{} {}", answer.status, answer.error)] += 1;
  }
  std::string text;
  for (const auto& [outcome, count_of] : outcomes) text += fmt::format("{}{} {}", text.empty() ? "" : ", ", count_of, outcome);
  say("targeted-guesses", fmt::format("{} wrong guesses", count), text);
  const Answer right = wait_answer(account::sign_in(api, email, kPassword), Clock::now());
  say("targeted-guesses", "the guesser's right password straight after", describe(right));
}

// Another user asks for passes for `seconds`, `rate` a second from 4 threads, on an account of its own.
void other_passes(const Service& service, int seconds, int rate) {
  const std::optional<std::string> token = token_of(sign_up(service, fmt::format("passes-{}@example.test", ::getuid())));
  if (!token) {
    say("pass-flood", "another user's passes", "no account: its sign-up was refused");
    return;
  }
  std::mutex mutex;
  std::map<std::string, int> answers;
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  constexpr int kThreads = 4;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const account::Api api = service.api(token);
      for (int i = 0; Clock::now() - start < std::chrono::seconds(seconds); ++i) {
        const Answer answer = wait_answer(
            account::send(api, game::pass_request(api, "knight-x", game::PassKind::Waves, std::nullopt, std::nullopt)),
            Clock::now());
        {
          std::lock_guard lock(mutex);
          answers[answer.status == 0 ? std::string("no answer") : fmt::format("{} {}", answer.status, answer.error)] += 1;
        }
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>((i * kThreads + t + 1) / static_cast<double>(rate))));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  int total = 0;
  std::string text;
  for (const auto& [answer, count] : answers) {
    total += count;
    text += fmt::format("{}{} {}", text.empty() ? "" : ", ", count, answer);
  }
  const double took = ms_since(start) / 1000.0;
  say("pass-flood", "another user's passes",
      fmt::format("{} asked in {:.1f} s ({:.0f} a second): {}", total, took, total / std::max(took, 0.001), text));
}

// Another user asks `count` reset links for `email` as fast as they are answered.
void other_resets(const Service& service, const std::string& email, int count) {
  const account::Api api = service.api();
  std::map<std::string, int> answers;
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    const Answer answer = wait_answer(account::request_password_reset(api, email), Clock::now());
    answers[answer.status == 0 ? std::string("no answer") : fmt::format("{}{}", answer.status, answer.error.empty() ? "" : " " + answer.error)] += 1;
  }
  std::string text;
  for (const auto& [answer, count_of] : answers) text += fmt::format("{}{} {}", text.empty() ? "" : ", ", count_of, answer);
  say("reset-flood", fmt::format("another user's {} requests for the player's address", count),
      fmt::format("{} in {:.2f} s", text, ms_since(start) / 1000.0));
}

int other_user_main(int argc, char** argv) {
  const auto env = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value != nullptr ? value : "");
  };
  const Service service = Service::attached(
      {env("OV_ATTACK_ACCOUNT"), env("OV_ATTACK_GAMES"), env("OV_ATTACK_TRANSPORT"), env("OV_ATTACK_SOCKET")},
      env("OV_ATTACK_ROOT"));
  const std::vector<std::string> args(argv + 2, argv + argc);
  const auto number = [&](std::size_t i) { return i < args.size() ? std::atoi(args[i].c_str()) : 0; };
  if (args.empty()) return 2;
  if (args[0] == "sign-ups") other_sign_ups(service);
  if (args[0] == "lookups") other_lookups(service, number(1));
  if (args[0] == "games" && args.size() == 6) other_games(service, number(1), number(2), number(3), number(4), args[5]);
  if (args[0] == "guesses" && args.size() == 3) other_guesses(service, args[1], number(2));
  if (args[0] == "passes" && args.size() == 3) other_passes(service, number(1), number(2));
  if (args[0] == "resets" && args.size() == 3) other_resets(service, args[1], number(2));
  return 0;
}

void attack_sign_up_flood(const Legit& legit) {
  constexpr std::string_view kName = "sign-up-flood";
  say(kName, "flood", as_whom(kOtherUser));
  wait_other(start_other(legit.service, kOtherUser, {"sign-ups"}));
  say(kName, "a newcomer's sign-up after the flood", describe(sign_up(legit.service, "newcomer@example.test")));
  say(kName, "host", legit.service.load());
}

void attack_lookup_flood(const Legit& legit) {
  constexpr std::string_view kName = "lookup-flood";
  const std::string code = legit.hosting.code();
  say(kName, "flood", as_whom(kOtherUser));
  const std::optional<pid_t> flood = start_other(legit.service, kOtherUser, {"lookups", "23"});
  std::this_thread::sleep_for(2s);
  std::map<std::string, int> answers;
  const auto start = Clock::now();
  for (int i = 0; i < 10; ++i) {
    const Answer answer = lookup(legit.service, i % 2 == 0 && !code.empty() ? code : "QQQQQQ");
    answers[answer.status == 0 ? std::string("no answer") : fmt::format("{}", answer.status)] += 1;
    std::this_thread::sleep_until(start + (i + 1) * 2s);
  }
  wait_other(flood);
  std::string text;
  for (const auto& [answer, count] : answers) text += fmt::format("{}{} answered {}", text.empty() ? "" : ", ", count, answer);
  say(kName, "a player's 10 lookups over 20 s (half of a running game's code)", text);
}

void attack_idle_games(const Legit& legit) {
  constexpr std::string_view kName = "idle-games";
  // Four other users (not the sign-up flood's, whose sign-ups are spent), 2 accounts each with 2 games: as
  // many games as the host runs, less the hosted one.
  say(kName, "holders", as_whom(kOtherUser - 1) + " and the 3 uids below it");
  std::vector<std::optional<pid_t>> holders;
  for (uid_t u = 1; u <= 4; ++u) {
    holders.push_back(start_other(legit.service, kOtherUser - u, {"games", "2", "2", "0", "90", fmt::format("holder{}", u)}));
  }
  std::this_thread::sleep_for(12s);
  const Answer made = sign_up(legit.service, "victim-games@example.test");
  const account::Api victim = legit.service.api(token_of(made));
  const auto start = Clock::now();
  std::string outcome;
  int tries = 0;
  while (Clock::now() - start < 80s) {
    outcome = open_game(legit.service, victim, "waves");
    tries += 1;
    if (outcome == "welcomed") break;
    std::this_thread::sleep_for(2s);
  }
  say(kName, "a victim's Waves game while they hold theirs",
      fmt::format("{} after {:.1f} s and {} tries (12 s after the holders began)", outcome, ms_since(start) / 1000.0, tries));
  say(kName, "host", legit.service.load());
  for (const auto& pid : holders) wait_other(pid);
  // One other user's 8 accounts with 4 links each: the WebSocket's seats.
  say(kName, "seats", as_whom(kOtherUser - 5));
  const std::optional<pid_t> seats = start_other(legit.service, kOtherUser - 5, {"games", "8", "1", "4", "30", "seats"});
  std::this_thread::sleep_for(20s);
  const std::string code = legit.hosting.code();
  if (!code.empty()) join_by_code(legit, code, false, kName);
  say(kName, "host while the seats are held", legit.service.load());
  wait_other(seats);
}

// The address of the latest reset link the stand-in's mail (its log) shows for `email`.
std::string mailed_token(const fs::path& folder, const std::string& email) {
  std::ifstream log(folder / "service.log");
  std::string line;
  std::string token;
  const std::string mark = "local_service: reset link for " + email + ": ";
  while (std::getline(log, line)) {
    if (line.starts_with(mark)) token = line.substr(mark.size());
  }
  return token;
}

void attack_targeted_guesses(const Legit& legit, const fs::path& folder) {
  constexpr std::string_view kName = "targeted-guesses";
  const std::string owner = "target@example.test";
  const Answer made = sign_up(legit.service, owner);
  say(kName, "owner", describe(made));
  say(kName, "guesser", as_whom(kOtherUser));
  wait_other(start_other(legit.service, kOtherUser, {"guesses", owner, "8"}));
  say(kName, "the owner's sign-in after 8", describe(sign_in(legit.service, owner, kPassword)));
  wait_other(start_other(legit.service, kOtherUser, {"guesses", owner, "292"}));
  say(kName, "the owner's sign-in after 300", describe(sign_in(legit.service, owner, kPassword)));
  const account::Api api = legit.service.api();
  say(kName, "reset asked", describe(wait_answer(account::request_password_reset(api, owner), Clock::now())));
  std::this_thread::sleep_for(200ms);
  const std::string token = mailed_token(folder, owner);
  const std::string changed = "another long enough password";
  say(kName, "reset confirmed",
      describe(wait_answer(account::confirm_password_reset(api, token, changed), Clock::now())));
  say(kName, "the owner's sign-in after the reset", describe(sign_in(legit.service, owner, changed)));
}

void attack_pass_flood(const Legit& legit) {
  constexpr std::string_view kName = "pass-flood";
  constexpr int kGames = 20;
  // The joining player's account (the run's sign-ups of this user may be spent by now).
  const account::Api& victim = legit.joiner;
  say(kName, "flood", as_whom(kOtherUser - 6));
  const std::optional<pid_t> flood = start_other(legit.service, kOtherUser - 6, {"passes", "45", "190"});
  std::this_thread::sleep_for(3s);
  std::map<std::string, int> outcomes;
  const auto start = Clock::now();
  for (int i = 0; i < kGames && Clock::now() - start < 40s; ++i) outcomes[open_game(legit.service, victim, "waves")] += 1;
  std::string text;
  for (const auto& [outcome, count] : outcomes) text += fmt::format("{}{} {}", text.empty() ? "" : "; ", count, outcome);
  say(kName, fmt::format("the player's {} games while another user asks 190 passes a second", kGames),
      fmt::format("{} of {} welcomed in {:.1f} s ({})", outcomes["welcomed"], kGames, ms_since(start) / 1000.0, text));
  wait_other(flood);
  say(kName, "host", legit.service.load());
}

// The number of reset lines the stand-in's mail (its log) holds.
int mailed_lines(const fs::path& folder) {
  std::ifstream log(folder / "service.log");
  std::string line;
  int lines = 0;
  while (std::getline(log, line)) lines += line.starts_with("local_service: reset link for ") ? 1 : 0;
  return lines;
}

void attack_reset_flood(const Legit& legit, const fs::path& folder) {
  constexpr std::string_view kName = "reset-flood";
  // The signing-in player's account, made by this user, reset to the password it had.
  const std::string& player = legit.email;
  const account::Api api = legit.service.api();
  say(kName, "the player's reset asked", describe(wait_answer(account::request_password_reset(api, player), Clock::now())));
  std::this_thread::sleep_for(200ms);
  const std::string token = mailed_token(folder, player);
  const int lines_before = mailed_lines(folder);
  say(kName, "flood", as_whom(kOtherUser - 7));
  wait_other(start_other(legit.service, kOtherUser - 7, {"resets", player, "64"}));
  std::this_thread::sleep_for(200ms);
  say(kName, "reset lines the flood put on the starter's terminal", fmt::format("{}", mailed_lines(folder) - lines_before));
  say(kName, "the player's mailed link after the flood",
      token.empty() ? std::string("none was mailed")
                    : describe(wait_answer(account::confirm_password_reset(api, token, kPassword), Clock::now())));
}

// The game's own new-world body with one more key in its rules, nested so that the body holds `depth` levels
// in all (the body's and the rules' braces counted), as no client writes it.
std::string nested_world(std::size_t depth) {
  std::string body = account::new_world_body("Deep", ov_sim::WorldOptions{});
  const std::size_t arrays = depth > 2 ? depth - 2 : 0;
  const std::string rules = R"("rules":{)";
  body.insert(body.find(rules) + rules.size(), "\"x\":" + std::string(arrays, '[') + std::string(arrays, ']') + ",");
  return body;
}

void attack_deep_body(const Legit& legit) {
  constexpr std::string_view kName = "deep-body";
  // Two accounts of the players', in turn: an account keeps three worlds, and the run's sign-ups of this user
  // may be spent by now.
  const std::array<account::Api, 2> apis{legit.service.api(token_of(sign_in(legit.service, legit.email, kPassword))),
                                         legit.joiner};
  std::size_t deepest = 0;
  std::size_t turn = 0;
  for (const std::size_t depth : {std::size_t{3}, std::size_t{6}, std::size_t{7}, std::size_t{1'000}, std::size_t{10'000},
                                  std::size_t{80'000}, std::size_t{100'000}}) {
    if (!legit.service.running()) break;
    const account::Api& api = apis[turn++ % apis.size()];
    const Answer answer = wait_answer(
        account::send(api, account::make_request(api, net::WebMethod::Post, "/worlds", nested_world(depth))),
        Clock::now(), 15s);
    std::this_thread::sleep_for(300ms);
    const bool lives = legit.service.running();
    if (answer.status != 0 && lives) deepest = depth;
    say(kName, fmt::format("a new world {} levels deep ({} bytes)", depth, nested_world(depth).size()),
        fmt::format("{}; service {}", describe(answer), lives ? "running" : "ended"));
  }
  say(kName, "the deepest body answered, the service living on", fmt::format("{} levels", deepest));
  say(kName, "host", legit.service.load());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--other-user") return other_user_main(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: service_attacks <local_service program> <scratch folder>\n");
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  const fs::path folder = argv[2];
  std::error_code error;
  // A fresh service: its state must start empty, and nothing else is removed to make it so.
  if (fs::exists(folder, error) && !fs::is_empty(folder, error)) {
    std::fprintf(stderr, "service_attacks: %s is not empty\n", folder.c_str());
    return 1;
  }
  fs::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "service_attacks: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  std::optional<Service> started = Service::start(argv[1], folder);
  if (!started) {
    std::fprintf(stderr, "service_attacks: %s did not start (see %s)\n", argv[1], (folder / "service.log").c_str());
    return 1;
  }
  const Service& service = *started;
  const auto run_start = Clock::now();
  say("start", "service", fmt::format("pid {}, {}", service.pid(), service.load()));

  const Answer legit_up = sign_up(service, "legit@example.test");
  say("start", "legitimate sign-up", describe(legit_up));
  const Answer joiner_up = sign_up(service, "joiner@example.test");
  const Answer host_up = sign_up(service, "host@example.test");
  Hosting hosting(service, service.api(token_of(host_up)));
  const auto hosting_start = Clock::now();
  while (hosting.code().empty() && Clock::now() - hosting_start < 20s) std::this_thread::sleep_for(50ms);
  say("start", "hosted game", hosting.code().empty() ? "none: " + hosting.notice() : std::string("open"));
  const Legit legit{service, hosting, "legit@example.test", service.api(token_of(joiner_up))};
  measure(legit, "baseline");

  const std::pair<const char*, std::function<void()>> attacks[] = {
      {"refused-links", [&] { attack_refused_links(legit); }},
      {"connect-flood", [&] { attack_connect_flood(legit); }},
      {"idle-upgrades", [&] { attack_idle_upgrades(legit); }},
      {"idle-tcp", [&] { attack_idle_tcp(legit); }},
      {"silent-wt", [&] { attack_silent_webtransport(legit); }},
      {"games", [&] { attack_games(legit); }},
      {"guesses", [&] { attack_guesses(legit); }},
      {"state-watch", [&] { attack_state_watch(legit, folder); }},
      // Another local user's.
      {"sign-up-flood", [&] { attack_sign_up_flood(legit); }},
      {"lookup-flood", [&] { attack_lookup_flood(legit); }},
      {"idle-games", [&] { attack_idle_games(legit); }},
      {"targeted-guesses", [&] { attack_targeted_guesses(legit, folder); }},
      {"pass-flood", [&] { attack_pass_flood(legit); }},
      {"reset-flood", [&] { attack_reset_flood(legit, folder); }},
      // Last: the stand-in before its bound ended at it.
      {"deep-body", [&] { attack_deep_body(legit); }},
  };
  // ATTACKS, when set, names the attacks to run (separated by spaces or commas); all of them otherwise.
  const char* chosen = std::getenv("ATTACKS");
  const auto wanted = [&](std::string_view name) {
    if (chosen == nullptr) return true;
    std::string list(chosen);
    std::replace(list.begin(), list.end(), ',', ' ');
    std::istringstream words(list);
    std::string word;
    while (words >> word) {
      if (word == name) return true;
    }
    return false;
  };
  for (const auto& [name, attack] : attacks) {
    if (!wanted(name)) continue;
    if (!service.running()) {
      say(name, "skipped", "the service is no longer running");
      continue;
    }
    const auto start = Clock::now();
    attack();
    say(name, "took", fmt::format("{:.1f} s", ms_since(start) / 1000.0));
    say(name, "what the service holds", service.held(folder));
    // Each attack's connections are gone before the next starts; the service is given a moment to notice.
    std::this_thread::sleep_for(2s);
  }
  measure(legit, "end");
  say("end", "what the service holds", service.held(folder));
  say("end", "total", fmt::format("{:.1f} s", ms_since(run_start) / 1000.0));
  return 0;
}
