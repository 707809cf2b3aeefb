// Two players in two processes play one online game of the sample town on the local stand-in's game host, as two
// copies of the game on one machine would: the first hosts the world over WebTransport from this process, the
// second is this test program again (started with the shared folder in `OV_SAMPLE_PEER`), joining by the game's
// code over the WebSocket. Each builds its replica on the sample town's realm and chunks, as the play feed
// does, and each must see the other's knight standing on that ground where the other's own game has it; the
// second then walks, and the first sees it go.
#include "ov_app/game/game_state.hpp"
#include "ov_app/present/figures/bubbles.hpp"
#include "ov_app/online/inputs.hpp"
#include "ov_app/game/online_frame.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_host/account/account_service.hpp"
#include "ov_host/game/live_host.hpp"
#include "ov_app/testing/sample_town_host.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/ground.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ov_app::online::game::sample_processes {
namespace {

using ov_host::game::HostWorld;

// Where the second process finds the stand-in.
struct Addresses {
  std::string service;
  std::string games;
  std::string socket;
  std::string transport;
  std::string code;
};

void write_lines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  std::ofstream out(file.string() + ".new");
  for (const std::string& l : lines) out << l << '\n';
  out.close();
  std::filesystem::rename(file.string() + ".new", file);
}

std::vector<std::string> read_lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::string root_pem_of(const std::filesystem::path& dir) {
  std::stringstream pem;
  pem << std::ifstream(dir / "root.pem").rdbuf();
  return pem.str();
}

enum class Over : std::uint8_t { WebTransport, WebSocket };

// One player's game: signed up with the stand-in's service, its replica built on the sample town once the
// Welcome came.
struct Knight {
  std::unique_ptr<GameState> game = std::make_unique<GameState>();
  HostWorld world = ov_app::testing::sample_town_host_world();
  std::optional<std::chrono::steady_clock::time_point> last_frame;

  Knight(const Addresses& at, const std::string& root_pem, const std::string& email, Over over) {
    ov_ecs::World& w = game->play_world;
    w.insert_resource(play::sim_host::host_around(ov_sim::new_simulation({.seed = 11, .options = {}}), 0));
    w.insert_resource(party::Party{});
    w.insert_resource(bubbles::Bubbles{});
    play::feed::FeedState feed(ov_platform::assets::Assets::start(std::filesystem::temp_directory_path().string()));
    feed.exploration_hash = world.version;  // the Welcome's version is checked against the realm read
    w.insert_resource(std::move(feed));
    OnlineSlot& slot = game->online;
    ov_platform::net::WebSettings web;
    web.tls.extra_roots_pem = root_pem;
    web.request_time = std::chrono::milliseconds(10'000);
    slot.api = account::Api{at.service, std::nullopt,
                            std::make_shared<ov_platform::net::WebClient>(ov_platform::net::WebClient::start(web))};
    account::Pending<account::WebResult> pending = account::sign_up(slot.api, email, "a long password", "en");
    std::optional<account::WebResult> result;
    ov_platform::testing::eventually([&] { return (result = pending.take()).has_value(); });
    if (result) {
      if (auto response = account::take_response(std::move(*result))) {
        if (auto signed_in = account::decode_signed_in(*response)) slot.api.token = signed_in->token;
      }
    }
    slot.servers = stand_in_servers(at.socket, at.games,
                                    over == Over::WebTransport ? std::optional<std::string_view>(at.transport) : std::nullopt);
    ov_platform::net::TlsSettings tls;
    tls.extra_roots_pem = root_pem;
    slot.open_link = platform_links(tls);
  }
  ~Knight() {
    if (game->online.state) leave_online(*game);
    game.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  Knight(const Knight&) = delete;
  Knight& operator=(const Knight&) = delete;

  play::sim_host::SimHost& sim() { return game->play_world.resource_mut<play::sim_host::SimHost>(); }
  party::Party& party() { return game->play_world.resource_mut<party::Party>(); }
  OnlineState* online() { return game->online.state.get(); }
  std::uint32_t own_id() { return online() && online()->welcome ? online()->welcome->player : 0; }
  int link_kind() { return online() && online()->session.link ? online()->session.link->kind() : 2; }

  // The replica on the sample town once the Welcome asked for it, its chunks fed as streaming would.
  void feed() {
    auto& feed = game->play_world.resource_mut<play::feed::FeedState>();
    if (feed.built || feed.member_id == 0) return;
    play::sim_host::SimHost host = play::feed::feed_online_game(world.realm, feed.options, feed.member_id);
    for (const auto& chunk : world.chunks) ov_sim::add_chunk(host.sim.world, chunk);
    sim() = std::move(host);
    feed.built = true;
    feed.new_game = false;
  }

  // One frame on the wall clock's time step, with the stick as `walk` holds it.
  void frame(bool walk) {
    const auto now = std::chrono::steady_clock::now();
    const double dt = last_frame ? std::chrono::duration<double>(now - *last_frame).count() : 1.0 / 30.0;
    last_frame = now;
    join_game(*game, dt);
    feed();
    if (online() && online()->welcome) {
      ov_sim::resources::PlayerInput input;
      input.player = own_id();
      if (walk) input.move_y = 1.0;
      send_input(online()->session, input);
    }
  }

  std::optional<std::array<double, 3>> seen(std::uint32_t id) {
    for (const ov_sim::view::EntityView& v : sim().current.entities) {
      if (v.id == id) return v.pos;
    }
    return std::nullopt;
  }
  // The sample town's ground under (x, z) in this player's replica.
  double ground_at(double x, double z) {
    const auto& ground = sim().sim.world.resource<ov_sim::ground::Ground>();
    return ground->floor_height(x, z, std::numeric_limits<double>::infinity());
  }
};

// Runs frames paced to the wall clock (never ahead of it) for `seconds` of them.
void run_for(Knight& k, double seconds, bool walk = false) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < static_cast<int>(seconds * 30.0); ++i) {
    k.frame(walk);
    std::this_thread::sleep_until(start + std::chrono::duration<double>((i + 1) / 30.0));
  }
}

// Runs frames paced to the wall clock until `done`; false when it never comes. A frame takes as long as the
// machine needs, so the wait is for the condition, not for a count of frames.
bool run(Knight& k, const std::function<bool()>& done, bool walk = false,
         std::chrono::seconds limit = ov_platform::testing::kWaitLimit) {
  const auto start = std::chrono::steady_clock::now();
  int frames = 0;
  return ov_platform::testing::eventually([&] {
    k.frame(walk);
    if (done()) return true;
    frames += 1;
    std::this_thread::sleep_until(start + std::chrono::duration<double>(frames / 30.0));
    return false;
  }, limit);
}

std::string place_text(const std::array<double, 3>& p) {
  std::ostringstream out;
  out.precision(17);
  out << p[0] << ' ' << p[1] << ' ' << p[2];
  return out.str();
}

std::array<double, 3> place_of(const std::string& text) {
  std::array<double, 3> p{};
  std::istringstream(text) >> p[0] >> p[1] >> p[2];
  return p;
}

// The second process: joins by the code, finds the first knight, writes where it sees it and where its own
// knight stands, walks while the first watches, and leaves once told.
void play_peer(const std::filesystem::path& dir) {
  const std::vector<std::string> lines = read_lines(dir / "setup.txt");
  ASSERT_EQ(lines.size(), 6U);
  const Addresses at{lines[0], lines[1], lines[2], lines[3], lines[4]};
  const auto host_id = static_cast<std::uint32_t>(std::stoul(lines[5]));
  Knight bertrand(at, root_pem_of(dir), "bertrand@example.test", Over::WebSocket);
  start_join(*bertrand.game, "knight-b", target::Code{at.code});
  ASSERT_TRUE(run(bertrand, [&] { return bertrand.own_id() != 0 && bertrand.seen(host_id) && bertrand.seen(bertrand.own_id()); }))
      << bertrand.game->online.notice.value_or("not joined");
  // The replica's play-out settles on the host's newest places.
  run_for(bertrand, 1.0);
  const std::array<double, 3> aude = *bertrand.seen(host_id);
  write_lines(dir / "peer_in.txt", {std::to_string(bertrand.own_id()), std::to_string(bertrand.link_kind()),
                                   place_text(aude), std::to_string(bertrand.ground_at(aude[0], aude[2])),
                                   place_text(*bertrand.seen(bertrand.own_id()))});
  // Walks until the first process has seen it go, then stands and leaves.
  run(bertrand, [&] { return std::filesystem::exists(dir / "seen_walk.txt"); }, true);
  run_for(bertrand, 0.3);
}

std::optional<pid_t> spawn_peer(const std::filesystem::path& dir) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("GTEST_")) env.emplace_back(*e);
  }
  env.push_back("OV_SAMPLE_PEER=" + dir.string());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=SampleWorldProcesses.*";
  std::vector<char*> argv{self.data(), filter.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return std::nullopt;
  return pid;
}

TEST(SampleWorldProcesses, TwoGamesInTwoProcessesPlayTheSampleTownAndEachSeesTheOthersKnight) {
  if (const char* peer = std::getenv("OV_SAMPLE_PEER")) {
    play_peer(peer);
    return;
  }
  ov_platform::testing::ScratchDir dir;
  const ov_host::serve::TestCa ca;
  ov_host::account::AccountService service{ca};
  ov_host::game::LiveHost live{ca.localhost(),
                                 {.exploration = ov_app::testing::sample_town_host_world(), .waves = {},
                                  .take_pass = [&](std::string_view pass) { return service.take_pass(pass); },
                                  .listed = [&](const std::string& code, const std::string& listing) {
                                    service.add_game(code, listing);
                                  },
                                  .unlisted = [&](const std::string& code) { service.remove_game(code); }}};
  Addresses setup{service.base(), service.games_base(), live.ws_url(), live.wt_url(), ""};
  std::ofstream(dir.path() / "root.pem") << ca.root_pem();

  Knight aude(setup, ca.root_pem(), "aude@example.test", Over::WebTransport);
  start_join(*aude.game, "knight-a", target::World{.id = "w1", .name = "Home"});
  ASSERT_TRUE(run(aude, [&] { return aude.own_id() != 0 && aude.seen(aude.own_id()); }))
      << aude.game->online.notice.value_or("no welcome");
  EXPECT_EQ(aude.link_kind(), 0) << "the first game fell back to the WebSocket";
  write_lines(dir.path() / "setup.txt", {setup.service, setup.games, setup.socket, setup.transport,
                                         aude.online()->welcome->game, std::to_string(aude.own_id())});

  const std::optional<pid_t> child = spawn_peer(dir.path());
  ASSERT_TRUE(child);
  int status = 0;
  const auto child_ended = [&] { return ::waitpid(*child, &status, WNOHANG) == *child; };
  bool ended = false;
  // The second process starts, signs up and joins within its own wait, which this one outlasts.
  ASSERT_TRUE(run(aude, [&] { return (ended = child_ended()) || std::filesystem::exists(dir.path() / "peer_in.txt"); },
                  false, 2 * ov_platform::testing::kWaitLimit))
      << "the second game never joined";
  ASSERT_FALSE(ended) << "the second game's process ended early: " << status;
  const std::vector<std::string> peer = read_lines(dir.path() / "peer_in.txt");
  ASSERT_EQ(peer.size(), 5U);
  const auto bertrand_id = static_cast<std::uint32_t>(std::stoul(peer[0]));
  EXPECT_NE(bertrand_id, aude.own_id());
  EXPECT_EQ(peer[1], "1") << "the second game's link is the WebSocket";

  // The second game sees the first knight where the first game has it, standing on the sample town's ground.
  const std::array<double, 3> aude_own = *aude.seen(aude.own_id());
  const std::array<double, 3> aude_there = place_of(peer[2]);
  RecordProperty("first_knight", place_text(aude_own));
  RecordProperty("first_knight_seen", peer[2]);
  EXPECT_NEAR(aude_there[0], aude_own[0], 0.05);
  EXPECT_NEAR(aude_there[1], aude_own[1], 0.05);
  EXPECT_NEAR(aude_there[2], aude_own[2], 0.05);
  EXPECT_NEAR(aude_there[1], std::stod(peer[3]), 0.1) << "the first knight does not stand on the ground";
  EXPECT_NEAR(aude_own[1], aude.ground_at(aude_own[0], aude_own[2]), 0.1);

  // And the first game sees the second knight, then sees it walk off across the town.
  std::optional<std::array<double, 3>> bertrand_from;
  const bool walked = run(aude, [&] {
    const auto now = aude.seen(bertrand_id);
    if (!now) return false;
    if (!bertrand_from) bertrand_from = now;
    return std::hypot((*now)[0] - (*bertrand_from)[0], (*now)[2] - (*bertrand_from)[2]) > 2.0;
  });
  EXPECT_TRUE(bertrand_from.has_value()) << "the first game never saw the second knight";
  EXPECT_TRUE(walked) << "the second knight did not walk on the first game's screen";
  if (const auto now = aude.seen(bertrand_id)) {
    EXPECT_NEAR((*now)[1], aude.ground_at((*now)[0], (*now)[2]), 0.15) << "the second knight left the ground";
  }
  write_lines(dir.path() / "seen_walk.txt", {"seen"});

  if (!run(aude, [&] { return (ended = ended || child_ended()); })) {
    ::kill(*child, SIGKILL);
    ::waitpid(*child, &status, 0);
  }
  ASSERT_TRUE(ended) << "the second game's process did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second game's process failed: " << status;
  // The host learns of the departure from the link's close, which a machine under load can take seconds to carry
  // through the host's and this game's threads: the wait ends as soon as the roster shows it.
  EXPECT_TRUE(run(aude, [&] { return aude.party().members.size() == 1; }))
      << "the second knight is still in the roster";
}

}  // namespace
}  // namespace ov_app::online::game::sample_processes
