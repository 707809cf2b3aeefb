/*
 * Pins the wording of the link and vote lines, the offline frame and the reading of the camps'
 * counts from a bare world.
 */
#include "ov_app/play/hud/status.hpp"

#include "ov_sim/records/camps.hpp"

#include <gtest/gtest.h>

namespace ov_app::play::hud::status {
namespace {

TEST(OnlineStatusTest, TheLinkLine) {
  // The rows cover the rounding (12.5 ms gives 13, 12.4 gives 12), the delay left out while the
  // state is not 1, and the order of the tests: phase 3 reads as reconnecting even when connected,
  // while phase 5 passes on to the connecting line.
  const std::vector<std::pair<SessionView, std::string>> rows = {
      {{.state = 1, .round_trip = 0.0125, .link_phase = 2, .joined = 1, .link_kind = 1}, "WebSocket \u00b7 13 ms"},
      {{.state = 1, .round_trip = 0.0124, .link_phase = 2, .joined = 1, .link_kind = 0}, "WebTransport \u00b7 12 ms"},
      {{.state = 0, .round_trip = 0.0124, .link_phase = 2, .joined = 0, .link_kind = 0}, "WebTransport"},
      {{.state = 1, .round_trip = 0.05, .link_phase = 3, .joined = 1, .link_kind = 0}, "Reconnecting\u2026"},
      {{.state = 0, .round_trip = 0.0, .link_phase = 5, .joined = 1, .link_kind = 2}, "Connecting\u2026"},
  };
  for (const auto& [session, line] : rows) EXPECT_EQ(status_line(session), line);
  EXPECT_EQ(vote_line(Vote{.name = "Bo", .yes = 2, .voters = 3, .seconds = 14}),
            "Vote to remove Bo: 2 of 3 yes \u00b7 14 s (the pause screen to vote)");
}

TEST(OnlineStatusTest, OfflineTheLinesStayEmptyAndTheClockMoves) {
  // Both lines start filled, so the test shows that they are cleared and not just left alone.
  OnlineLines lines{.status = "old", .vote = "old", .local_clock = 1.0};
  update_online_glue(lines, nullptr, 0.5);
  EXPECT_EQ(lines.status, "");
  EXPECT_EQ(lines.vote, "");
  EXPECT_EQ(lines.local_clock, 1.5);
}

TEST(StatusValuesTest, CampsAreCountedWhileTheRealmHasCamps) {
  ov_ecs::World sim;
  StatusValues v;
  read_status(v, sim, 1, {1.0, 2.0, 3.0});
  EXPECT_EQ(v.camps_present, 0u);
  EXPECT_FALSE(v.law);
  EXPECT_EQ(v.position[2], 3.0);
  ov_sim::systems::foes::camps::Camps camps;
  // One default camp is enough to make camps present. The counts come from their own fields, not
  // from the list, so 2 cleared beside one camp is copied as it stands.
  camps.camps.emplace_back();
  camps.cleared = 2;
  camps.killed = 9;
  sim.insert_resource(std::move(camps));
  read_status(v, sim, 1, {});
  EXPECT_EQ(v.camps_present, 1u);
  EXPECT_EQ(v.camps_cleared, 2u);
  EXPECT_EQ(v.enemies_killed, 9u);
}

}  // namespace
}  // namespace ov_app::play::hud::status
