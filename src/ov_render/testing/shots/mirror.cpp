#include "ov_render/testing/shots/mirror.hpp"

#include "ov_render/frame/details/frame.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/passes/ground/terrain.hpp"
#include "ov_render/passes/water/water.hpp"
#include "ov_render/testing/shots/terrain.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace ov_render::shots {

namespace {

constexpr float kBed = -2.0f;

// The solids vertex (`solids::kVertexBytes`): position, snorm8 normal, sRGB colour, open-air share.
struct BoxVertex {
  Vec3 pos;
  std::array<std::int8_t, 4> normal;
  std::array<std::uint8_t, 4> colour;
  std::array<std::uint8_t, 4> cave;
};
static_assert(sizeof(BoxVertex) == 24);

// The box's four sides and its top relative to the chunk's origin `at`, each two triangles wound
// counter-clockwise seen from outside.
std::vector<BoxVertex> box_faces(const Vec3& at) {
  const Vec3 lo{kMirrorBoxLo[0] - at[0], kMirrorBoxLo[1] - at[1], kMirrorBoxLo[2] - at[2]};
  const Vec3 hi{kMirrorBoxHi[0] - at[0], kMirrorBoxHi[1] - at[1], kMirrorBoxHi[2] - at[2]};
  std::vector<BoxVertex> out;
  const auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d, std::array<std::int8_t, 4> n) {
    for (const Vec3& p : {a, b, c, a, c, d}) out.push_back({p, n, {205, 62, 48, 0}, {255, 0, 0, 0}});
  };
  quad({lo[0], lo[1], hi[2]}, {hi[0], lo[1], hi[2]}, {hi[0], hi[1], hi[2]}, {lo[0], hi[1], hi[2]}, {0, 0, 127, 0});
  quad({hi[0], lo[1], lo[2]}, {lo[0], lo[1], lo[2]}, {lo[0], hi[1], lo[2]}, {hi[0], hi[1], lo[2]}, {0, 0, -127, 0});
  quad({hi[0], lo[1], hi[2]}, {hi[0], lo[1], lo[2]}, {hi[0], hi[1], lo[2]}, {hi[0], hi[1], hi[2]}, {127, 0, 0, 0});
  quad({lo[0], lo[1], lo[2]}, {lo[0], lo[1], hi[2]}, {lo[0], hi[1], hi[2]}, {lo[0], hi[1], lo[2]}, {-127, 0, 0, 0});
  quad({lo[0], hi[1], hi[2]}, {hi[0], hi[1], hi[2]}, {hi[0], hi[1], lo[2]}, {lo[0], hi[1], lo[2]}, {0, 127, 0, 0});
  return out;
}

// A still sheet at level 0 over the bed: 65 × 65 points a metre apart.
water::WaterMesh pond() {
  water::WaterGridInput in;
  in.side = 65;
  in.step = 1.0f;
  in.surface.assign(in.side * in.side, 0.0f);
  in.ground.assign(in.side * in.side, kBed);
  in.filled = water::fill_holes(in.side, in.step, in.surface);
  in.slopes = water::slopes(in.side, in.step, in.surface, in.filled);
  return *water::build_grid(in);
}

}  // namespace

void add_mirror_scene(Renderer& renderer) {
  ensure_world(renderer);
  world::WorldPasses& w = renderer.world.passes();
  // Two chunks side by side over x −64 .. 64, z −64 .. 0, all of it bed.
  add_ground(renderer, -64.0f, -64.0f, 2, 1, [](float, float) {
    GroundSample s;
    s.height = kBed;
    return s;
  });
  // The box's solids ride with the right-hand chunk (x 0 .. 64), whose box is raised to the box's top so that
  // the culls keep it.
  auto under = std::find_if(w.terrain.chunks.begin(), w.terrain.chunks.end(),
                            [](const auto& entry) { return entry.second.offset[0] == 0.0f; });
  terrain::TerrainChunk& chunk = under->second;
  const std::vector<BoxVertex> faces = box_faces(chunk.offset);
  const std::uint64_t bytes = faces.size() * sizeof(BoxVertex);
  chunk.solids = renderer.device.create_buffer({"solids chunk", bytes, ov_gpu::BufferUsage::Vertex, true});
  std::memcpy(chunk.solids.mapped_range(0, bytes).data(), faces.data(), bytes);
  chunk.solids.unmap();
  chunk.solids_count = static_cast<std::uint32_t>(faces.size());
  chunk.height_max = std::max(chunk.height_max, kMirrorBoxHi[1] - chunk.offset[1]);
  w.terrain.version += 1;
  const water::WaterMesh mesh = pond();
  water::set_chunk(w.water.state, renderer.device, 1, 1, &mesh, {-32.0f, 0.0f, -60.0f}, 64.0f, false);
}

FrameInput mirror_input(std::uint32_t width, std::uint32_t height) {
  return ground_input(width, height, kMirrorEye, {0.0f, 1.0f, kMirrorBoxHi[2]}, {0.4f, 0.8f, 0.45f});
}

void draw_mirror_scene(Renderer& renderer) {
  add_mirror_scene(renderer);
  const auto [w, h] = renderer.render_size;
  frame(renderer, mirror_input(w, h));
}

}  // namespace ov_render::shots
