/*
 * Builds a one-chunk test scene and draws it by the game's own path. One sloped plane gives the
 * heights of the chunk's grid, the cave floor and the corners of both solids, so the hand-built
 * meshes line up with the terrain. The chunk goes through the ground mesh job into a short-lived
 * ECS world, the terrain sync step carries it to the renderer, and whole frames are then drawn.
 * The cave opening is there with or without the solids, so a caller can compare the two pictures.
 */
#include "ov_app/testing/solids_scene.hpp"

#include "ov_app/game/sync_ground.hpp"
#include "ov_app/present/ground/terrain.hpp"
#include "ov_app/present/ground/terrain_hand_over.hpp"
#include "ov_app/testing/sample_scene.hpp"
#include "ov_base/fatal.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_render/passes/ground/terrain.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/ground_mesh.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/streaming.hpp"

#include <cstddef>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace ov_app::testing {
namespace {

namespace cd = ov_world::chunk_data;
using MeshPoint = std::array<float, 3>;

MeshPoint ground_point(float x, float z, float below = 0.0f) { return {x, solids_scene_ground(x, z) - below, z}; }

// Adds the quad a, b, c, d (in order round its edge) as two triangles wound so that their face normal points
// along `outward`.
void add_quad(cd::ChunkMesh& mesh, MeshPoint a, MeshPoint b, MeshPoint c, MeshPoint d, MeshPoint outward) {
  const MeshPoint e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const MeshPoint n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  // Swapping b and d walks the same edge the other way round and keeps the diagonal from a to c,
  // so the normal flips. Only the sign of the dot product counts, so `outward` need not have unit
  // length.
  if (n[0] * outward[0] + n[1] * outward[1] + n[2] * outward[2] < 0.0f) std::swap(b, d);
  for (const MeshPoint& p : {a, b, c, a, c, d}) mesh.positions.push_back(p);
}

cd::ChunkMesh outcrop_mesh() {
  const Outcrop& o = kOutcrop;
  // The top is level although the ground slopes: 12 at the centre (40, 20) plus a rise of 5 puts
  // its four corners at 17.
  const float top_y = solids_scene_ground(o.x, o.z) + o.rise;
  const auto foot = [&](float sx, float sz) { return ground_point(o.x + sx * o.foot, o.z + sz * o.foot, 0.5f); };
  const auto top = [&](float sx, float sz) { return MeshPoint{o.x + sx * o.top, top_y, o.z + sz * o.top}; };
  cd::ChunkMesh m;
  // The four sides, each from its two foot corners up to its two top corners, then the top.
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int k = 0; k < 4; ++k) {
    const auto [ax, az] = corners[k];
    const auto [bx, bz] = corners[(k + 1) % 4];
    // The midpoint of two neighbouring corner signs points out of that side: (-1, -1) and (1, -1)
    // give (0, 0, -1).
    add_quad(m, foot(ax, az), foot(bx, bz), top(bx, bz), top(ax, az), {(ax + bx) * 0.5f, 0.0f, (az + bz) * 0.5f});
  }
  add_quad(m, top(-1, -1), top(1, -1), top(1, 1), top(-1, 1), {0, 1, 0});
  return m;
}

cd::ChunkMesh shaft_mesh() {
  const Shaft& s = kShaft;
  const auto x0 = static_cast<float>(s.x0), z0 = static_cast<float>(s.z0);
  const auto x1 = x0 + static_cast<float>(s.cells), z1 = z0 + static_cast<float>(s.cells);
  const float cx = (x0 + x1) * 0.5f, cz = (z0 + z1) * 0.5f;
  const auto up = [](float x, float z) { return ground_point(x, z); };
  const auto down = [&](float x, float z) { return ground_point(x, z, s.depth); };
  cd::ChunkMesh m;
  // Walls seen from inside the shaft, then its floor seen from above.
  const float corners[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
  for (int k = 0; k < 4; ++k) {
    const auto [ax, az] = corners[k];
    const auto [bx, bz] = corners[(k + 1) % 4];
    // Outward here means towards the shaft's centre: the wall at z = 34 has its middle at (18, 34)
    // and the centre is (18, 38), so the direction is (0, 0, 4).
    add_quad(m, up(ax, az), up(bx, bz), down(bx, bz), down(ax, az),
             {cx - (ax + bx) * 0.5f, 0.0f, cz - (az + bz) * 0.5f});
  }
  add_quad(m, down(x0, z0), down(x1, z0), down(x1, z1), down(x0, z1), {0, 1, 0});
  // Material 2 (a cave surface), full shade.
  m.triangle_bytes.assign(m.positions.size() / 3, 2);
  // Values go one to a vertex and bytes one to a triangle: five quads make 30 positions, hence 30
  // values and 10 bytes.
  m.vertex_values.assign(m.positions.size(), 1.0f);
  return m;
}

}  // namespace

float solids_scene_ground(float x, float z) { return 10.0f + 0.04f * x + 0.02f * z; }

cd::ChunkData solids_scene_chunk(bool solids) {
  cd::ChunkData d = *typical_content({0, 0}).data();
  for (std::size_t r = 0; r < cd::kGridSide; ++r) {
    for (std::size_t c = 0; c < cd::kGridSide; ++c) {
      d.heights[r * cd::kGridSide + c] = solids_scene_ground(static_cast<float>(c), static_cast<float>(r));
    }
  }
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  cd::CaveLayer cave{std::vector<float>(cd::kGridCells, kNaN), std::vector<float>(cd::kGridCells, kNaN)};
  const Shaft& s = kShaft;
  // The bounds are inclusive because 8 cells have 9 vertices a side: columns 14 to 22 and rows 34
  // to 42, ending at the corners the shaft's mesh uses.
  for (int r = s.z0; r <= s.z0 + s.cells; ++r) {
    for (int c = s.x0; c <= s.x0 + s.cells; ++c) {
      cave.floor[static_cast<std::size_t>(r) * cd::kGridSide + static_cast<std::size_t>(c)] =
          solids_scene_ground(static_cast<float>(c), static_cast<float>(r)) - s.depth;
    }
  }
  d.cave = std::move(cave);
  // Solids that came with the typical chunk must go, or the picture without solids would not be
  // bare.
  d.mesh_a.reset();
  d.mesh_b.reset();
  if (solids) {
    d.mesh_a = shaft_mesh();
    d.mesh_b = outcrop_mesh();
  }
  return d;
}

ov_render::FrameInput draw_solids_scene(ov_render::Renderer& renderer, bool solids) {
  // Only the ground and its solids: the picture draws nothing else.
  ov_render::shots::ensure_world(renderer, {.terrain = true, .solids = true});
  // Without this, the chunk of an earlier draw on the same renderer could stay in the picture.
  renderer.world.passes().terrain.chunks.clear();

  const auto chunk = std::make_shared<const cd::ChunkData>(solids_scene_chunk(solids));
  std::optional<ov_world::ground::GroundMesh> mesh = ov_world::ground::build_ground_mesh(
      chunk, nullptr, {}, nullptr, &ov_render::terrain::pack_vertex, ov_render::terrain::grid_indices());
  if (!mesh) ov_base::fatal("the solids scene's chunk makes no ground mesh");

  ov_ecs::World world;
  world.insert_resource(ov_world::origin::RenderOrigin{});
  world.spawn(ov_world::streaming::Chunk{.file = {}, .coord = chunk->coord},
              terrain::TerrainMesh{std::make_shared<const ov_world::ground::GroundMesh>(std::move(*mesh)), 1});
  game::sync_terrain_step(world, renderer);

  const ov_render::FrameInput input = daylight_view(renderer, kSolidsEye, kSolidsAt, 1.0f);
  draw_twice(renderer, input);
  return input;
}

}  // namespace ov_app::testing
