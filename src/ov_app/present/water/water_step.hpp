// This file defines the frame sync's water step, "sync water", in two calls around the stream stones (which
// the frame sync runs between them, `game/sync_frame.cpp`):
//
//   hand_over_falls   the waterfalls' wind and mesh (`falls::sync_falls`), on a frame whose world passes are ready
//   hand_over_water   the chunk water surfaces (`water::sync_water`) on such a frame; then on every frame of a
//                     play world the wake window and its splats (`wakes::sync_wakes`, lean on a software GPU);
//                     then, again with the world passes, the boats with the water's wave block
//                     (`boats::sync_boats`, with the own id and the view mode the frame sync gives) in a world
//                     with a simulation host; the menus' world, which has none, gets its water alone
//
// Each record goes into the water's hand-over (`ov_render::water::HandOver`), whose prepare step the frame sync
// runs right after each call. The wave block follows the water surfaces rather than going before them: the
// water pass's blocks are read by the frame's draws, after every step, and the surfaces' hand-in reads none of
// them, so the order has no effect to see.
//
// Main thread only.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/face/water.hpp"

#include <cstdint>
#include <optional>

namespace ov_app::water {

// What the frame sync gives the boats: the simulation id of the player's own body, whose rower is drawn
// without his head (0 for none: in the third-person view), and the view mode (0 draws the boats, 1 empties the
// figure lists first, 2 draws none).
struct BoatsFrame {
  std::uint32_t own_id = 0;
  std::uint8_t view_mode = 0;
};

// The waterfalls, on a frame whose world passes are ready (`passes` their hand-over). A play world without
// the falls presenter's resource is left alone.
void hand_over_falls(ov_ecs::World& play_world, ov_render::water::HandOver& passes);

// The rest of the step; `passes` holds the world passes' hand-over on a frame whose world passes are ready
// (`Renderer::world_ready`), none before. A play world without the water presenter's resources is left alone.
// With the world passes, a world with a simulation host needs `boats::BoatsView` and the simulation's
// `ov_sim::boating::WaterWaves` (the program stops with the framework's message otherwise).
void hand_over_water(ov_ecs::World& play_world, ov_render::wakes::HandOver& every_frame,
                     std::optional<ov_render::water::HandOver>& passes,
                     ov_render::models::MovingHandOver& models, BoatsFrame boats = {});

}  // namespace ov_app::water
