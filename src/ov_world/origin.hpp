// This file defines the render origin: positions handed to the renderer are relative to
// `RenderOrigin::origin`, which `move_origin` keeps near the stream focus. The origin jumps to the low corner
// of the focus's chunk once the focus is more than 1024 m from it on the ground; it never follows gradually.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/streaming.hpp"

#include <array>
#include <cstdint>

namespace ov_world::origin {

// Metres on the ground the focus may stray from the origin before it moves.
inline constexpr double kMoveDistance = 1024.0;

// Resource: the render origin. `origin` changes only together with `moves`, so a reader that remembers
// either can tell that it moved.
struct RenderOrigin {
  std::array<double, 3> origin{};  // x, y, z; y always 0, x and z whole multiples of 64 after a move
  std::uint32_t moves = 0;         // wraps after 4294967295
  friend bool operator==(const RenderOrigin&, const RenderOrigin&) = default;
};

// The first system of the world's chain.
void move_origin(ov_ecs::ResMut<RenderOrigin> origin,
                 ov_ecs::Query<const WorldPos&, ov_ecs::With<streaming::StreamFocus>> focus);

}  // namespace ov_world::origin
