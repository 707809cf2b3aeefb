// The stand-in game host keeps each member's knight's place in an account's world between games: a knight who
// walked off and left starts his next game of that world asleep where he left and wakes there; another knight,
// another account or another world starts at the realm's start; a file of places that does not read is refused
// with its reason, and its knights start at the start. Driven through the host's handling of links with the
// members' own messages (`play_scripted`), over the sample world's realm on flat chunks; the host's world is
// looked at around each tick.
#include "ov_host/game/kept_places.hpp"
#include "ov_host/game/live_host.hpp"

#include "ov_net/codec/messages.hpp"
#include "ov_net/frame/lane.hpp"
#include "ov_host/serve/test_ca.hpp"
#include "ov_host/testing/host_member.hpp"
#include "ov_host/testing/sample_host_world.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/act_events.hpp"
#include "ov_sim/save.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_host::game {
namespace {

using ov_host::account::AccountService;
using ov_host::testing::sample_host_world;

namespace codec = ov_net::codec;

std::vector<std::uint8_t> wire_of(const codec::ClientMessage& message) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(codec::lane_of(message))};
  codec::encode_message(message, bytes);
  return bytes;
}

// The host's knight of a tick: where he stood before the tick's step, whether he slept then, and whether he
// woke in it (where the waking put him down).
struct KnightLook {
  double x = 0.0;
  double z = 0.0;
  bool asleep = false;
  std::optional<std::pair<double, double>> woke{};
  double after_x = 0.0;
  double after_z = 0.0;
};

// A play of the host over the sample world whose places are kept in `file`: passes read "<account> <knight id>
// <world id>" and open that account's world; each tick's look at the one knight of the games running.
struct Places {
  std::filesystem::path file;
  std::vector<KnightLook> looks;
  std::vector<ScriptedStep> steps;
  std::map<std::size_t, std::uint32_t> ticks;  // each member's newest input tick

  explicit Places(std::filesystem::path kept) : file(std::move(kept)) {}

  static std::optional<ov_ecs::Entity> knight(const ov_sim::Simulation& sim) {
    for (const auto& [id, entity] : sim.world.resource<ov_sim::ids::Ids>().map) {
      if (sim.world.get<ov_sim::components::Player>(entity) != nullptr) return entity;
    }
    return std::nullopt;
  }

  LiveHost::Options options() {
    LiveHost::Options made;
    made.exploration = sample_host_world();
    made.kept_places = file;
    made.take_pass = [](std::string_view pass) {
      const std::size_t first = pass.find(' ');
      const std::size_t second = pass.find(' ', first + 1);
      AccountService::IssuedPass issued;
      issued.account = std::string(pass.substr(0, first));
      issued.knight = "Knight";
      issued.knight_id = std::string(pass.substr(first + 1, second - first - 1));
      issued.kind = "world";
      issued.world_id = std::string(pass.substr(second + 1));
      return std::optional(issued);
    };
    made.before_step = [this](ov_sim::Simulation& sim, std::vector<ov_sim::resources::PlayerInput>&) {
      KnightLook look;
      if (const std::optional<ov_ecs::Entity> k = knight(sim)) {
        const auto* body = sim.world.get<ov_sim::components::Body>(*k);
        look.x = body->x;
        look.z = body->z;
        look.asleep = sim.world.get<ov_sim::save::Wake>(*k) != nullptr;
      }
      looks.push_back(look);
    };
    made.after_step = [this](ov_sim::Simulation& sim, std::span<const ov_sim::events::Event> events) {
      for (const ov_sim::events::Event& e : events) {
        if (const auto* woke = e.get<ov_sim::systems::acts::PlayerWoke>()) looks.back().woke = std::pair{woke->x, woke->z};
      }
      if (const std::optional<ov_ecs::Entity> k = knight(sim)) {
        const auto* body = sim.world.get<ov_sim::components::Body>(*k);
        looks.back().after_x = body->x;
        looks.back().after_z = body->z;
      }
    };
    return made;
  }

  void hello(std::size_t member, std::string pass) {
    codec::client::Hello h;
    h.pass = codec::Secret(std::move(pass));
    steps.push_back({.member = member, .message = wire_of(h)});
  }
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) steps.push_back({});
  }
  // `n` ticks of the member walking forward.
  void walk(std::size_t member, int n) {
    codec::InputRecord forward;
    forward.sticks = {0.0, 1.0};
    for (int i = 0; i < n; ++i) {
      steps.push_back({.member = member,
                       .message = wire_of(codec::client::Input{.tick = ++ticks[member], .replica = 0,
                                                                .records = std::vector{forward}})});
      tick();
    }
  }
  void leave(std::size_t member) { steps.push_back({.member = member, .message = wire_of(codec::client::Leave{})}); }
  // Plays the steps written since the last play, and gives the looks of their ticks.
  std::vector<KnightLook> play() {
    looks.clear();
    play_scripted(options(), steps);
    steps.clear();
    return looks;
  }
};

double start_distance(const KnightLook& look) {
  const auto& start = sample_host_world().realm->header.player_start;
  return std::hypot(look.x - start.x, look.z - start.z);
}

// Ann walks off from the start and leaves; her next game of the world starts her asleep where she left, and
// she wakes there. Her knight's place stays kept for the next run of the host.
TEST(LiveHostPlaces, AKnightWhoLeftStartsHisNextGameOfTheWorldAsleepWhereHeLeftAndWakesThere) {
  ov_platform::testing::ScratchDir dir;
  Places play(dir.path() / kKeptPlacesFile);
  play.hello(0, "ann k1 w1");
  play.tick();
  play.walk(0, 90);
  play.leave(0);
  play.tick();
  // Ann comes back in the same run of the host, on a new link.
  play.hello(1, "ann k1 w1");
  play.tick(3);
  const std::vector<KnightLook> first = play.play();
  ASSERT_EQ(first.size(), 1u + 90u + 3u) << "one game at a time";
  EXPECT_LT(start_distance(first.front()), 4.0) << "a knight with no place kept starts at the start";
  EXPECT_FALSE(first.front().asleep);
  const KnightLook& left = first[90];
  const double walked = std::hypot(left.after_x - first.front().x, left.after_z - first.front().z);
  ASSERT_GT(walked, 5.0) << "she walked off";
  const KnightLook& back = first[91];
  EXPECT_TRUE(back.asleep) << "she starts asleep";
  EXPECT_DOUBLE_EQ(back.x, left.after_x);
  EXPECT_DOUBLE_EQ(back.z, left.after_z);
  ASSERT_TRUE(back.woke) << "the ground about her is in: she wakes in her first tick";
  EXPECT_DOUBLE_EQ(back.woke->first, left.after_x);
  EXPECT_DOUBLE_EQ(back.woke->second, left.after_z);
  EXPECT_NEAR(back.after_x, left.after_x, 0.05);
  EXPECT_NEAR(back.after_z, left.after_z, 0.05);
  EXPECT_FALSE(first[92].asleep);
  EXPECT_FALSE(first[92].woke) << "she wakes once";

  const std::optional<std::string> text = ov_platform::testing::read_text(play.file);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("ombrevel knight places 1\nann w1 k1 " + sample_host_world().version + " ")) << *text;
  EXPECT_FALSE(std::filesystem::exists(play.file.string() + ".new")) << "the temporary was renamed into place";

  // The host stops with her game running (she walked on, then her link ended without a word): the next run of
  // the host has her where she stood when it stopped.
  play.hello(0, "ann k1 w1");
  play.tick();
  play.walk(0, 30);
  const std::vector<KnightLook> second = play.play();
  ASSERT_TRUE(second.front().asleep);
  const KnightLook stopped = second.back();
  play.hello(0, "ann k1 w1");
  play.tick();
  const std::vector<KnightLook> third = play.play();
  ASSERT_EQ(third.size(), 1u);
  EXPECT_TRUE(third.front().asleep);
  EXPECT_DOUBLE_EQ(third.front().x, stopped.after_x);
  EXPECT_DOUBLE_EQ(third.front().z, stopped.after_z);
}

// A kept place is the knight's in his account's world: another knight of the account, the same knight id in
// another account, or the knight in another world of the account starts awake at the realm's start.
TEST(LiveHostPlaces, AnotherKnightAccountOrWorldStartsAtTheStart) {
  ov_platform::testing::ScratchDir dir;
  Places play(dir.path() / kKeptPlacesFile);
  play.hello(0, "ann k1 w1");
  play.tick();
  play.walk(0, 90);
  play.leave(0);
  play.tick();
  const std::vector<KnightLook> walked = play.play();
  ASSERT_GT(start_distance(walked.back()), 5.0);
  for (const char* pass : {"ann k2 w1", "bea k1 w1", "ann k1 w2"}) {
    SCOPED_TRACE(pass);
    play.hello(0, pass);
    play.tick();
    const std::vector<KnightLook> looks = play.play();
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_FALSE(looks.front().asleep);
    EXPECT_FALSE(looks.front().woke);
    EXPECT_LT(start_distance(looks.front()), 4.0);
  }
}

// A file of places that is not one (no header: another program's, or cut short at its start) is refused with
// its reason, set aside, and its knight starts at the start; his place is kept anew as he leaves.
TEST(LiveHostPlaces, AFileOfPlacesThatDoesNotReadIsRefusedWithItsReasonAndTheKnightStartsAtTheStart) {
  ov_platform::testing::ScratchDir dir;
  Places play(dir.path() / kKeptPlacesFile);
  const std::string corrupt = "ombrevel knight pl\nann w1 k1 00c0ffee12345678 1 2 3 0\n";
  ov_platform::testing::write_text(play.file, corrupt);
  play.hello(0, "ann k1 w1");
  play.tick();
  play.walk(0, 30);
  play.leave(0);
  play.tick();
  std::vector<std::string> logged;
  std::vector<KnightLook> looks;
  {
    ov_platform::testing::CapturingLogger logger;
    looks = play.play();
    logged = logger.records();
  }
  const std::string expected = "WARN ov_host::game::kept_places: " + play.file.string() +
                               ": refused, no header: none of the knights' places read: moved to "
                               "knight-places.txt.bad, and the knights' places are kept anew";
  EXPECT_NE(std::ranges::find(logged, expected), logged.end()) << ::testing::PrintToString(logged);
  ASSERT_FALSE(looks.empty());
  EXPECT_FALSE(looks.front().asleep);
  EXPECT_LT(start_distance(looks.front()), 4.0);
  EXPECT_EQ(ov_platform::testing::read_text(play.file.string() + ".bad"), corrupt);
  const std::optional<std::string> text = ov_platform::testing::read_text(play.file);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("ombrevel knight places 1\nann w1 k1 ")) << *text;
}

// Over the host's WebSocket: Ann's game crashes as she walks (her link drops without a word, and her seat is
// kept for a Hello that resumes it); she opens her world again instead, and wakes where she stood.
TEST(LiveHostPlaces, AKnightWhoseLinkDroppedAndWhoOpensHisWorldAgainWakesWhereHeStood) {
  static const ov_host::serve::TestCa ca;
  ov_platform::testing::ScratchDir dir;
  Places play(dir.path() / kKeptPlacesFile);
  LiveHost::Options options = play.options();
  options.stepped = true;
  LiveHost host(ca.localhost(), std::move(options));
  const std::uint16_t port = ov_host::testing::port_of(host.ws_url());
  auto ann = std::make_unique<ov_host::testing::HostMember>(port, "ann k1 w1");
  ASSERT_TRUE(ann->welcome());
  codec::InputRecord forward;
  forward.sticks = {0.0, 1.0};
  for (int i = 0; i < 90; ++i) {
    ann->input({forward});
    ann->read_for(std::chrono::milliseconds(3));
    host.step();
  }
  ASSERT_FALSE(play.looks.empty());
  const KnightLook stood = play.looks.back();
  ASSERT_GT(start_distance({.x = stood.after_x, .z = stood.after_z}), 3.0) << "she walked off";
  ann.reset();
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return host.members() == 0; }));
  play.looks.clear();
  ov_host::testing::HostMember again(port, "ann k1 w1");
  ASSERT_TRUE(again.welcome());
  host.step();
  ASSERT_EQ(play.looks.size(), 1u) << "her old game ended as she opened the world again";
  EXPECT_TRUE(play.looks.front().asleep);
  EXPECT_DOUBLE_EQ(play.looks.front().x, stood.after_x);
  EXPECT_DOUBLE_EQ(play.looks.front().z, stood.after_z);
  EXPECT_TRUE(play.looks.front().woke);
}

}  // namespace
}  // namespace ov_host::game
