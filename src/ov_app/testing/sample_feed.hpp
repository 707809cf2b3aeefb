// This file defines `SampleFeed`, a scripted feed over the sample realm for tests: the sample town's game
// (`sample_town_start`: the real sample realm over the program's sample chunks) in a play world with the
// presenters of the town's beings, stepped frame by frame as the game steps them. The script: the knight
// stands on the pond's west shore beside the realm's moored rowboat from the first tick (put there as a
// journey would put him), presses the use key at `kBoardFrame` and so takes the oars, and from `kRowFrame` on
// rows with the stick forward. Every frame is one tick of 1/30 s, then the frame's presenters: the people
// presenter (`people::present_townsfolk`), the animals (`animals::sync_animals`), the carts
// (`carts::sync_carts`) and the boats' layout (`boats::lay_out_boats` over the host's blended boat views), the
// render origin at the world's zero and the stream focus on the knight.
//
//   ov_platform::testing::ScopedJobWorkers pool(8);   // the simulation's and the crowd's jobs
//   ov_app::testing::SampleFeed feed;
//   for (int f = 0; f < 90; ++f) feed.frame();
//   const auto& boat = feed.host().current.boats[0];   // rowed by the knight
//
// The feed uses whatever job pool is in place when it is made; keep it for the feed's life.
//
// A `FeedSetting` plays the same frames otherwise: at another time of day, with rain in the play world's
// weather (the record the weather step keeps there), or with the knight standing still elsewhere (beside the
// travelling trader's stall, in a house) instead of rowing:
//
//   ov_app::testing::SampleFeed night({.time = ov_sim::TimeOfDay::Night, .knight = in_the_houses});
#pragma once

#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/present/boats/boats.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_sim/options.hpp"

#include <array>
#include <cstdint>
#include <functional>

namespace ov_app::testing {

// Where the knight stands: on the pond's west shore, 1.2 m from the mooring, facing the boat (+x).
inline constexpr double kShoreX = 42.4;
// The frame whose tick carries the use key's press, and the first that rows.
inline constexpr int kBoardFrame = 20;
inline constexpr int kRowFrame = 24;

// How a feed differs from the rowing script.
struct FeedSetting {
  ov_sim::TimeOfDay time = ov_sim::TimeOfDay::Day;  // noon: the town about its business
  float rain = 0.0f;                                // the weather's rain, 0..1
  // Where the knight stands (world x, z) in the started game, facing −Z, with no input at all; none: on the
  // shore by the boat, as the script has him.
  std::function<std::array<double, 2>(const play::sim_host::SimHost&)> knight;
  int ahead = 0;  // frames the game runs on before the feed's first, their ticks only (nothing presented)
};

class SampleFeed {
 public:
  SampleFeed() : SampleFeed(FeedSetting{}) {}
  explicit SampleFeed(FeedSetting setting);

  // One frame: its tick with the script's input, the snapshots blended, then the presenters.
  void frame();

  int frames() const { return frames_; }
  play::sim_host::SimHost& host();
  // The boats presenter's record; its hull and oar stand in model slots 0 and 1 as if uploaded (the feed
  // draws nothing), so that the layout places both.
  const boats::BoatsView& boats() const { return boats_; }

  ov_ecs::World world;  // the play world: the host, the render origin, the focus and the presenters' records
  ov_ecs::Entity focus;

 private:
  boats::BoatsView boats_;
  // The frame's ticks with the script's input.
  void run_ticks();

  bool scripted_ = true;  // the rowing script's input; else none
  int frames_ = 0;
};

// The knight's (the player's) input in frame `frame` of the script.
ov_sim::resources::PlayerInput scripted_input(std::uint32_t player, int frame);

}  // namespace ov_app::testing
