// The stand-in game host's scripted play (the fuzz target's way in): several members on links of their own,
// open together, their messages and the ticks in the order given; the simulations a target keeps between
// games; and the warning of a member's snapshot too large to send.
#include "ov_host/game/live_host.hpp"

#include "ov_net/codec/messages.hpp"
#include "ov_net/frame/lane.hpp"
#include "ov_sim/builder.hpp"
#include "ov_host/testing/restart_world.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/world_data.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_host::game {
namespace {

using ov_host::account::AccountService;

namespace codec = ov_net::codec;

std::vector<std::uint8_t> bytes_of(const codec::ClientMessage& message) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(codec::lane_of(message))};
  codec::encode_message(message, bytes);
  return bytes;
}

ScriptedStep said(std::size_t member, const codec::ClientMessage& message) {
  return {.member = member, .message = bytes_of(message)};
}

ScriptedStep hello(std::size_t member, std::string pass) {
  codec::client::Hello h;
  h.pass = codec::Secret(std::move(pass));
  return said(member, h);
}

const ScriptedStep kTick{};

// A host whose passes "<account> world" open a world and "<account> join" join the first game opened, by its
// code; it counts the players of the first game's listings.
struct Play {
  std::string code;
  std::size_t most_players = 0;
  LiveHost::Options options;

  Play() {
    options.plain_reach = 1;
    options.take_pass = [this](std::string_view pass) {
      AccountService::IssuedPass issued;
      issued.account = std::string(pass.substr(0, pass.find(' ')));
      issued.knight = "Knight";
      issued.kind = pass.ends_with(" join") ? "code" : "world";
      if (issued.kind == "code") issued.code = code;
      return std::optional(issued);
    };
    options.listed = [this](const std::string& listed, const std::string& listing) {
      if (code.empty()) code = listed;
      if (listed == code) {
        most_players = std::max(most_players, nlohmann::json::parse(listing)["players"].get<std::size_t>());
      }
    };
  }
};

// What each member hears is counted in frames: a member's chat goes to every member, its voice to the others
// still there, whatever order the members' messages come in; a member that left hears nothing more.
TEST(LiveHostScript, MembersJoinTheFirstGameByItsCodeAndHearEachOthersChatAndVoice) {
  const std::vector<ScriptedStep> joined = {hello(0, "ann world"), hello(1, "bea join"), hello(2, "cy join"), kTick};
  const auto frames_with = [&](const std::vector<ScriptedStep>& before, const std::vector<ScriptedStep>& after) {
    Play play;
    std::vector<ScriptedStep> steps = joined;
    steps.insert(steps.end(), before.begin(), before.end());
    steps.insert(steps.end(), after.begin(), after.end());
    const std::size_t frames = play_scripted(play.options, steps);
    EXPECT_EQ(play.most_players, 3u);
    return frames;
  };
  const codec::ClientMessage chat = codec::client::Say{.text = "Well met."};
  const codec::ClientMessage voice = codec::client::Speak{.sequence = 1, .frame = codec::Bytes(40, 7)};
  const ScriptedStep third_leaves = said(2, codec::client::Leave{});
  struct Case {
    std::string what;
    std::vector<ScriptedStep> before;
    std::vector<ScriptedStep> steps;
    std::size_t more;  // the frames the steps add to what the members hear
  };
  const std::vector<Case> cases = {
      {"a chat line of the second member", {}, {said(1, chat)}, 3},
      {"a chat line of the first, then of the third", {}, {said(0, chat), said(2, chat)}, 6},
      {"a voice frame of the second member", {}, {said(1, voice)}, 2},
      {"voice of the third and the first", {}, {said(2, voice), said(0, voice)}, 4},
      {"a voice frame after the third member left", {third_leaves, kTick}, {said(1, voice)}, 1},
      {"an empty voice frame", {}, {said(1, codec::client::Speak{.sequence = 2, .frame = {}})}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(frames_with(c.before, c.steps), frames_with(c.before, {}) + c.more);
  }
}

// A crowd of beings about the knights (a grid 2 m apart round the middle of the plain ground), spawned between
// ticks as a game would never hold them: every member's snapshot of that world is far more than a replica takes.
void spawn_crowd(ov_sim::Simulation& sim, int side) {
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      ov_sim::BeingParts parts{};
      parts.id.value = ov_sim::ids::next_id(sim.world.resource_mut<ov_sim::ids::Ids>());
      parts.kind.code = ov_sim::components::kKindPerson;
      parts.body = {.x = 2.0 * (i - side / 2), .y = 0.0, .z = 2.0 * (j - side / 2), .radius = 0.4};
      parts.health = {.current = 10.0, .maximum = 10.0};
      const std::uint32_t id = parts.id.value;
      const ov_ecs::Entity entity = ov_sim::spawn_being(sim.world, parts);
      sim.world.resource_mut<ov_sim::ids::Ids>().map.emplace(id, entity);
    }
  }
}

// A member's snapshot too large for the parts a replica takes is not sent, and the host warns of it: once for
// each member, naming the member and the sizes, however many ticks it stays too large. Before the crowd comes
// the snapshots fit and nothing is said.
TEST(LiveHostScript, ASnapshotTooLargeToSplitIsWarnedOfOnceForEachMember) {
  const ov_platform::testing::CapturingLogger log(ov_base::LogLevelFilter::Warn);
  Play play;
  play.options.take_pass = [base = play.options.take_pass](std::string_view pass) {
    std::optional<AccountService::IssuedPass> issued = base(pass);
    if (issued) issued->knight = issued->account;  // each member's knight by its account's name
    return issued;
  };
  int ticks = 0;
  play.options.after_step = [&](ov_sim::Simulation& sim, std::span<const ov_sim::events::Event>) {
    if (++ticks == 2) spawn_crowd(sim, 60);
  };
  const std::vector<ScriptedStep> steps = {hello(0, "ann world"), hello(1, "bea join"), kTick, kTick, kTick, kTick};
  play_scripted(play.options, steps);
  ASSERT_EQ(ticks, 4);

  const std::regex warning("WARN ov_host::game::live_host: game " + play.code +
                           R"(: the snapshot for (\w+) \(member ([0-9]+)\) is ([0-9]+) bytes, ([0-9]+) parts of 1000 )"
                           R"(where a snapshot may have 32: not sent; the member's later snapshots that do not fit )"
                           R"(are dropped without a word)");
  std::vector<std::string> named;
  std::set<std::string> ids;
  for (const std::string& record : log.records()) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(record, match, warning)) << record;
    named.push_back(match[1]);
    ids.insert(match[2]);
    EXPECT_GT(std::stoul(match[3]), 32u * 1000u) << record;
    EXPECT_GT(std::stoul(match[4]), 32u) << record;
  }
  std::ranges::sort(named);
  EXPECT_EQ(named, (std::vector<std::string>{"ann", "bea"}));
  EXPECT_EQ(ids.size(), 2u);
}

// A game's simulation comes from the host's keeper with the record a new one would be built from, and goes back
// to it once the game is over, whether it ended in play or with the host; one the keeper gives is built on, its
// ground kept.
TEST(LiveHostScript, AGamesSimulationComesFromAndGoesBackToTheKeeper) {
  std::optional<ov_sim::Simulation> held;
  std::size_t built_on = 0;
  for (const bool leaves : {false, true, false}) {
    SCOPED_TRACE(leaves ? "its member leaves" : "the host ends");
    Play play;
    std::vector<ov_sim::OptionsRecord> asked;
    std::size_t back = 0;
    play.options.kept_simulation = [&](const HostWorld* world, const ov_sim::OptionsRecord& record) {
      EXPECT_EQ(world, nullptr);
      asked.push_back(record);
      std::optional<ov_sim::Simulation> given = std::move(held);
      held.reset();
      if (given) {
        ++built_on;
        ov_host::testing::restart_simulation(*given, record, true);
      }
      return given;
    };
    play.options.ended_simulation = [&](const HostWorld* world, ov_sim::Simulation sim) {
      EXPECT_EQ(world, nullptr);
      EXPECT_GT(sim.world.resource<ov_sim::world_data::Props>().props.size(), 0u);
      held = std::move(sim);
      ++back;
    };
    std::vector<ScriptedStep> steps = {hello(0, "ann world"), kTick, said(0, codec::client::Say{.text = "Hi."}), kTick};
    if (leaves) steps.insert(steps.end(), {said(0, codec::client::Leave{}), kTick});
    EXPECT_GT(play_scripted(play.options, steps), 0u);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].seed, 11u);
    EXPECT_EQ(asked[0].options.type, ov_sim::GameType::Exploration);
    EXPECT_EQ(back, 1u);
  }
  EXPECT_EQ(built_on, 2u);
}

}  // namespace
}  // namespace ov_host::game
