// This file defines the frame sync's waterfall meshes: `falls_mesh` builds one mesh holding every waterfall
// of the world at two levels of detail, and `sync_falls`, the first work of the water step on the full path,
// hands the falls' wind in every frame and rebuilds the mesh for the renderer to upload when the list has
// loaded and the render origin moved since the last build (or nothing was built yet).
//
// One fall, with h = top − bottom, the top width 0.78 × width, the bottom width width × (1.05 + 0.012 h) and
// the throw 0.9 √h + 1.2, gives in this order:
//
//   near (pos.w 0)  the sheet, 17 rows × 7 columns falling along a parabola      119 vertices, 576 indices
//                   three billow rings of 5 × 5 at its foot, at most 18 m high    75 vertices, 288 indices
//   far (pos.w 1)   a ribbon of 9 rows of two                                      18 vertices, 48 indices
//                   a puff of four around the foot                                  4 vertices,  6 indices
//
// Every vertex carries the fall's middle point; positions are taken relative to the render origin. Main
// thread only; the builder is pure.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_render/face/water.hpp"
#include "ov_world/falls.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ov_app::falls {

// Vertices and indices each fall adds, near then far.
inline constexpr std::uint32_t kNearVertices = 194;
inline constexpr std::uint32_t kNearIndices = 864;
inline constexpr std::uint32_t kFarVertices = 22;
inline constexpr std::uint32_t kFarIndices = 54;

struct FallsMesh {
  std::vector<ov_render::falls::FallVertex> vertices;
  std::vector<std::uint32_t> indices;
};

// The mesh of `falls` in list order, relative to `origin`.
FallsMesh falls_mesh(std::span<const ov_world::Fall> falls, const std::array<double, 3>& origin);

// Every frame of the full path: the wind (the gusts' direction and steady strength at the focus, or at the
// render origin without one; storminess 0 without weather) and the far constants into the falls' record;
// then, once the list is loaded and the origin's move count differs from the last build's, the mesh (an
// empty list empties the falls' slot), handed into the water's hand-over. Missing `Clock`,
// `RegionMapSet` or `Falls` stops the program.
void sync_falls(ov_ecs::World& play_world, ov_render::water::HandOver& water);

}  // namespace ov_app::falls
