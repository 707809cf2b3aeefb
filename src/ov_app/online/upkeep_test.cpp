/*
 * Checks name colours against knights spawned in a simulation, and feeds the statistics hand-made
 * frames. `knight` gives each spawned player two chosen colours, and the expected name colours are
 * passed through `lighten` as `party_colours` does. The frames are timed so that the figures in
 * the logged line can be worked out by hand.
 */
#include "ov_app/online/upkeep.hpp"

#include "ov_rules/looks.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/spawn.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_app::online::game {
namespace {

// Positions in the arms palette; the tests need them to differ, whatever colours they hold.
constexpr std::uint8_t kRed = 2;
constexpr std::uint8_t kBlue = 3;
constexpr std::uint8_t kGreen = 4;

double luminance(std::uint32_t argb) {
  const double r = ((argb >> 16) & 0xff) / 255.0, g = ((argb >> 8) & 0xff) / 255.0, b = (argb & 0xff) / 255.0;
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

std::uint32_t knight(ov_sim::Simulation& sim, std::uint8_t first, std::uint8_t second) {
  const std::uint32_t id = ov_sim::spawn_player(sim.world, 0.0, 0.0, 0.0, 0.0);
  ov_rules::looks::Looks looks = *ov_sim::looks_of(sim.world, id);
  looks.fields[ov_rules::looks::kMainColour] = first;
  looks.fields[ov_rules::looks::kSecondColour] = second;
  EXPECT_NE(ov_sim::set_looks(sim.world, id, looks), nullptr);
  return id;
}

TEST(OnlineUpkeep, ColoursGoToTheLowerIdFirstAndAreLightened) {
  // Black is raised to a grey near the luminance limit; white only gains its alpha byte.
  const std::uint32_t black = lighten(0x1c1c22);
  // Each channel is rounded to a whole step of 1/255, so the result lands near 0.42 rather than
  // exactly on it.
  EXPECT_NEAR(luminance(black), 0.42, 0.01);
  EXPECT_EQ(black >> 24, 0xffU);
  EXPECT_EQ(lighten(0xeeeeea), 0xffeeeeeaU);
  EXPECT_EQ(fallback_colour(9), 0xc8402cU);

  ov_sim::Simulation sim = ov_sim::new_simulation({});
  const std::uint32_t a = knight(sim, kRed, kBlue);
  const std::uint32_t b = knight(sim, kRed, kGreen);
  const std::uint32_t c = knight(sim, kRed, kGreen);
  const auto palette = ov_rules::looks::arms_palette();
  party::Party party;
  // Listed highest id first: the order of colouring is by id all the same.
  party.members = {{.name = "C", .sim_id = c}, {.name = "B", .sim_id = b}, {.name = "A", .sim_id = a}, {.name = "Ghost", .sim_id = 9}};
  // A takes kRed, B finds it taken and gets kGreen, and C finds both gone. This needs the spawned
  // ids to rise from A to C and none of them to be 9.
  party_colours(party, sim.world);
  EXPECT_EQ(party.members[2].name_colour, lighten(palette[kRed].rgb));
  EXPECT_EQ(party.members[1].name_colour, lighten(palette[kGreen].rgb));
  EXPECT_EQ(party.members[0].name_colour, lighten(fallback_colour(c))) << "both choices taken";
  EXPECT_EQ(party.members[3].name_colour, lighten(0xc8402c)) << "no knight in the world yet";

  // The 17th member gets its fallback colour even with palette colours free.
  party::Party big;
  // These ids have no knight in the world, so no palette colour is used up; the last member misses
  // out by its place in the list, not by its id.
  for (std::uint32_t i = 0; i < 16; ++i) big.members.push_back({.name = "x", .sim_id = 100 + i});
  big.members.push_back({.name = "last", .sim_id = a});
  party_colours(big, sim.world);
  EXPECT_EQ(big.members[16].name_colour, lighten(fallback_colour(a)));
}

TEST(OnlineUpkeep, CooldownsRoundUpAndTheStatisticsLineWaitsTenSeconds) {
  EXPECT_EQ(cooldown_seconds(12.2, 10.0), 3U);
  EXPECT_EQ(cooldown_seconds(10.0, 12.0), 0U);
  EXPECT_EQ(cooldown_seconds(1e12, 0.0), 4294967295U);

  NetStats stats;
  std::optional<std::string> line;
  double clock = 0.0;
  std::uint32_t counter = 0;
  // Frames 0 to 299 end just below 10 s. The counter rises every third frame, giving 100 snapshots
  // 100 ms apart; the call after the loop adds the 101st. Frames 30 to 35 hold: 6 / 30 s = 200 ms.
  for (int frame = 0; frame < 300; ++frame) {
    clock = frame / 30.0;
    if (frame % 3 == 0) counter += 1;
    line = update_stats(stats, {.clock = clock, .dt = 1.0 / 30.0, .counter = counter, .correction = {},
                                .holds = frame >= 30 && frame < 36, .host_held = false});
    ASSERT_FALSE(line) << "before ten seconds, frame " << frame;
  }
  // The correction counts only because the counter is new; its length is sqrt(0.09 + 0.16) = 0.5.
  line = update_stats(stats, {.clock = 10.0, .dt = 1.0 / 30.0, .counter = counter + 1, .correction = {0.0, 0.3, 0.4},
                              .holds = false, .host_held = false});
  ASSERT_TRUE(line);
  EXPECT_EQ(*line,
            "online: 10 s: 101 snapshots, the longest gap 100 ms; the others held 200 ms (at most 200 ms at once); "
            "1 corrections, mean 0.500 m, largest 0.500 m");
  EXPECT_EQ(stats.snapshots, 0U);
  EXPECT_DOUBLE_EQ(stats.start, 10.0);

  NetStats quiet;
  (void)update_stats(quiet, {.clock = 0.0});
  const auto empty = update_stats(quiet, {.clock = 10.0});
  ASSERT_TRUE(empty);
  EXPECT_NE(empty->find("0 corrections, mean 0.000 m"), std::string::npos);
}

}  // namespace
}  // namespace ov_app::online::game
