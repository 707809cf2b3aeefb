// This file defines `SampleFeed`, a scripted feed over the sample realm for tests: the sample town's game
// (`sample_town_start`: the real sample realm over the program's sample chunks) in a play world with the
// presenters of the town's beings, stepped frame by frame as the game steps them. The script: the knight
// stands on the pond's west shore beside the realm's moored rowboat from the first tick (put there as a
// journey would put him), presses the use key at `kBoardFrame` and so takes the oars, and from `kRowFrame` on
// rows with the stick forward. Every frame is one tick of 1/30 s, then the frame's presenters: the people
// presenter (`game::present_townsfolk`), the animals (`animals::sync_animals`), the carts
// (`carts::sync_carts`) and the boats' layout (`boats::lay_out_boats` over the host's blended boat views), the
// render origin at the world's zero and the stream focus on the knight.
//
//   ov_platform::testing::ScopedJobWorkers pool(8);   // the simulation's and the crowd's jobs
//   ov_app::testing::SampleFeed feed;
//   for (int f = 0; f < 90; ++f) feed.frame();
//   const auto& boat = feed.host().current.boats[0];   // rowed by the knight
//
// The feed uses whatever job pool is in place when it is made; keep it for the feed's life.
#pragma once

#include "ov_app/boats.hpp"
#include "ov_app/play/sim_host.hpp"
#include "ov_ecs/ecs.hpp"

#include <array>
#include <cstdint>

namespace ov_app::testing {

// Where the knight stands: on the pond's west shore, 1.2 m from the mooring, facing the boat (+x).
inline constexpr double kShoreX = 42.4;
// The frame whose tick carries the use key's press, and the first that rows.
inline constexpr int kBoardFrame = 20;
inline constexpr int kRowFrame = 24;

class SampleFeed {
 public:
  SampleFeed();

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
  int frames_ = 0;
};

// The knight's (the player's) input in frame `frame` of the script.
ov_sim::resources::PlayerInput scripted_input(std::uint32_t player, int frame);

}  // namespace ov_app::testing
