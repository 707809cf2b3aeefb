// The host's probe commands: `put` stands a member's knight where a scripted step starts, the snapshots after
// it carrying him there, and refuses as the game's own `put` does; the command file's whole lines are run once
// each. A build without the commands runs none of them.
#include "ov_host/game/probe_commands.hpp"

#include "ov_host/game/live_host.hpp"
#include "ov_host/serve/test_ca.hpp"
#include "ov_host/testing/host_member.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/riding.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ov_host::game::probe {
namespace {

using ov_host::account::AccountService;
using ov_host::testing::HostMember;

const ov_host::serve::TestCa& probe_ca() {
  static const ov_host::serve::TestCa made;
  return made;
}

// Passes "account/kind/code", each account's knight "knight-" and the account's name.
std::optional<AccountService::IssuedPass> probe_pass(std::string_view pass) {
  std::optional<AccountService::IssuedPass> issued = AccountService::plain_pass(pass);
  if (issued) issued->knight_id = "knight-" + issued->account;
  return issued;
}

// What the test has the host's world do to a knight after a tick: mount him on a horse, put him aboard a boat.
struct Setups {
  std::atomic<std::uint32_t> rider{0};
  std::atomic<std::uint32_t> aboard{0};
  std::atomic<std::uint32_t> on_foot{0};
};

LiveHost::Options probe_options(Setups& setups) {
  LiveHost::Options options;
  options.take_pass = probe_pass;
  options.first_message_time = std::chrono::seconds(5);
  options.after_step = [&setups](ov_sim::Simulation& sim, std::span<const ov_sim::events::Event>) {
    if (const std::uint32_t id = setups.rider.exchange(0)) {
      if (auto knight = ov_sim::find_entity_mut(sim.world, id)) knight->insert(ov_sim::riding::Rider{.horse = 77});
    }
    if (const std::uint32_t id = setups.aboard.exchange(0)) {
      if (auto knight = ov_sim::find_entity_mut(sim.world, id)) knight->insert(ov_sim::boating::Aboard{.boat = 78, .aboard = 1});
    }
    if (const std::uint32_t id = setups.on_foot.exchange(0)) {
      if (auto knight = ov_sim::find_entity_mut(sim.world, id)) {
        knight->insert(ov_sim::riding::Rider{}, ov_sim::boating::Aboard{});
      }
    }
  };
  return options;
}

std::uint16_t ws_port(const LiveHost& host) { return ov_host::testing::port_of(host.ws_url()); }

// The member's knight as its replica holds him, none before a snapshot brought him.
std::optional<ov_sim::components::Body> replica_body(HostMember& member) {
  if (!member.has_replica()) return std::nullopt;
  const auto knight = ov_sim::find_entity(member.replica().world, member.id());
  if (!knight) return std::nullopt;
  const auto* body = knight->get<ov_sim::components::Body>();
  return body != nullptr ? std::optional(*body) : std::nullopt;
}

// Reads the host (pinging it with empty inputs) until the member's replica has him within 5 cm of (x, z).
bool shown_at(HostMember& member, double x, double z) {
  return member.read_until(
      [&] {
        member.input({});
        const auto body = replica_body(member);
        return body && std::hypot(body->x - x, body->z - z) < 0.05;
      },
      std::chrono::seconds(10));
}

TEST(HostProbeCommands, PutStandsAMembersKnightWhereTheNextSnapshotsShowHimAndRefusesAsTheGamesPutDoes) {
  if (!built()) GTEST_SKIP() << "a build without the probe's commands";
  Setups setups;
  LiveHost host(probe_ca().localhost(), probe_options(setups));
  HostMember ann(ws_port(host), "ann/world/");
  ASSERT_TRUE(ann.welcome());
  HostMember bea(ws_port(host), "bea/code/" + ann.code());
  ASSERT_TRUE(bea.welcome());
  ASSERT_TRUE(ann.read_until([&] { return ann.input({}) && replica_body(ann).has_value(); }, std::chrono::seconds(10)));

  // By the account, then by the knight, each a knight of his own.
  EXPECT_EQ(run_command(host, "put ann 20.5 -15 1.25"), "done");
  ASSERT_TRUE(shown_at(ann, 20.5, -15.0)) << "Ann's replica never showed him at the spot";
  EXPECT_NEAR(replica_body(ann)->heading, 1.25, 1e-6);
  EXPECT_EQ(run_command(host, "put knight-bea -30 12"), "done");
  ASSERT_TRUE(shown_at(bea, -30.0, 12.0));
  ASSERT_TRUE(shown_at(ann, 20.5, -15.0)) << "Bea's put moved Ann";

  struct Case {
    const char* line;
    const char* answer;
  };
  const Case refusals[] = {
      {"put cat 1 1", "refused: no member of that account or knight"},
      {"put ann 5000 5000", "refused: the ground there is not loaded"},
      {"put ann x 1", "refused: put MEMBER X Z [FACING] takes numbers"},
      {"put ann 1 1 north", "refused: put MEMBER X Z [FACING] takes numbers"},
      {"put 1 1", "unknown command"},
      {"jump ann", "unknown command"},
  };
  for (const Case& c : refusals) EXPECT_EQ(run_command(host, c.line), c.answer) << c.line;

  // A rider, and a rower aboard, are left where they are.
  const auto refused_while = [&](std::atomic<std::uint32_t>& setup) {
    setup = ann.id();
    ann.read_until([&] { return ann.input({}) && setup == 0; }, std::chrono::seconds(5));
    std::string answer = run_command(host, "put ann 0 0");
    setups.on_foot = ann.id();
    ann.read_until([&] { return ann.input({}) && setups.on_foot == 0; }, std::chrono::seconds(5));
    return answer;
  };
  EXPECT_EQ(refused_while(setups.rider), "refused: riding");
  EXPECT_EQ(refused_while(setups.aboard), "refused: aboard");
  ASSERT_TRUE(shown_at(ann, 20.5, -15.0)) << "a refused put moved him";

  // A member whose link is gone is no member to stand.
  ASSERT_TRUE(bea.send(ov_net::codec::client::Leave{}));
  ASSERT_TRUE(ann.read_until([&] { return ann.input({}) && host.members() == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(run_command(host, "put bea 0 0"), "refused: no member of that account or knight");
}

TEST(HostProbeCommands, TheCommandFilesWholeLinesAreRunOnceEachInOrder) {
  if (!built()) GTEST_SKIP() << "a build without the probe's commands";
  Setups setups;
  LiveHost host(probe_ca().localhost(), probe_options(setups));
  HostMember ann(ws_port(host), "ann/world/");
  ASSERT_TRUE(ann.welcome());
  ov_platform::testing::ScratchDir dir;
  CommandFile file{.path = dir.path() / "commands", .read = 0};
  using Answers = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(read_commands(host, file), Answers{}) << "no file yet";
  std::ofstream(*file.path, std::ios::app) << "put ann 3 4\n\nput cat 1 1\nput ann 6";
  EXPECT_EQ(read_commands(host, file),
            (Answers{{"put ann 3 4", "done"}, {"put cat 1 1", "refused: no member of that account or knight"}}));
  EXPECT_EQ(read_commands(host, file), Answers{}) << "a line is run once, a part line not before its end";
  std::ofstream(*file.path, std::ios::app) << " 7\n";
  EXPECT_EQ(read_commands(host, file), (Answers{{"put ann 6 7", "done"}}));
  ASSERT_TRUE(shown_at(ann, 6.0, 7.0));
}

TEST(HostProbeCommands, ABuildWithoutThemIgnoresTheCommandFileAndRefusesEveryLine) {
  if (built()) GTEST_SKIP() << "a build with the probe's commands";
  Setups setups;
  LiveHost host(probe_ca().localhost(), probe_options(setups));
  HostMember ann(ws_port(host), "ann/world/");
  ASSERT_TRUE(ann.welcome());
  ASSERT_TRUE(ann.read_until([&] { return ann.input({}) && replica_body(ann).has_value(); }, std::chrono::seconds(10)));
  const ov_sim::components::Body start = *replica_body(ann);
  ov_platform::testing::ScratchDir dir;
  const std::filesystem::path path = dir.path() / "commands";
  std::ofstream(path) << "put ann 20 20\n";
  ::setenv(kCommandsVariable, path.c_str(), 1);
  CommandFile file = command_file_from_environment();
  ::unsetenv(kCommandsVariable);
  EXPECT_FALSE(file.path.has_value());
  EXPECT_TRUE(read_commands(host, file).empty());
  EXPECT_EQ(run_command(host, "put ann 20 20"), "refused: this build runs no probe commands");
  EXPECT_EQ(host.put_knight("ann", 20.0, 20.0, std::nullopt), "refused: this build runs no probe commands");
  ann.read_for(std::chrono::milliseconds(300));
  EXPECT_NEAR(replica_body(ann)->x, start.x, 0.05);
}

}  // namespace
}  // namespace ov_host::game::probe
