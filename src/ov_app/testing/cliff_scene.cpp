/*
 * Builds one small stretch of cliff country and draws it in a single frame. The sample chunk and
 * its near mesh are each built once per process and then shared, while a single ground function
 * supplies the heights for the terrain pass, the far rock tile and the default camera, so rock and
 * ground agree. Drawing fills the terrain first, then puts the requested rock into a temporary ECS
 * world, hands that world to the renderer, adds the bush model and its groups if asked, and
 * finally renders. The temporary world is dropped when the call ends.
 */
#include "ov_app/testing/cliff_scene.hpp"

#include "ov_app/present/ground/cliff_ledges.hpp"
#include "ov_app/present/ground/cliffs_hand_over.hpp"
#include "ov_app/present/ground/cliffs_near.hpp"
#include "ov_app/present/ground/middle_cliffs.hpp"
#include "ov_app/present/models/gpu.hpp"
#include "ov_app/testing/town_scene.hpp"
#include "ov_assets/paths.hpp"
#include "ov_base/fatal.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/far_rock.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/sample/cliff_chunk.hpp"
#include "ov_world/streaming.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace ov_app::testing {
namespace {

// The 1056 m span has 264 steps of 4 m and so 265 samples, both ends included: the first lies at
// -16, the last at -16 + 4 * 264 = 1040.
constexpr std::uint32_t kRockSide = 265;  // 1024 m and a 16 m margin each side, 4 m apart

const ov_world::chunk_data::ChunkData& cliff_chunk() {
  static const ov_world::chunk_data::ChunkData chunk = ov_world::sample::cliff_chunk_data();
  return chunk;
}

// Kinds cannot be blended as heights are, so the nearest sample is taken: 12.6 m into the chunk
// reads column 13. Positions outside are clamped to the rim, which keeps the index inside the 65 x
// 65 grid.
std::uint8_t cliff_scene_kind(double x, double z) {
  const ov_world::chunk_data::ChunkData& c = cliff_chunk();
  const auto col = static_cast<std::size_t>(std::clamp(std::round(x - c.coord.origin_x()), 0.0, 64.0));
  const auto row = static_cast<std::size_t>(std::clamp(std::round(z - c.coord.origin_z()), 0.0, 64.0));
  return c.ground_a[row * 65 + col];
}

// Far rock tile (0, 0) of the scene's ground.
ov_world::far_rock::FarRockTile scene_tile() {
  ov_world::far_rock::FarRockTile t;
  t.side = kRockSide;
  t.origin = {-16, -16};
  t.heights.resize(std::size_t{kRockSide} * kRockSide);
  t.kinds.resize(t.heights.size());
  for (std::uint32_t r = 0; r < kRockSide; ++r) {
    for (std::uint32_t c = 0; c < kRockSide; ++c) {
      const double x = t.origin[0] + 4.0 * c, z = t.origin[1] + 4.0 * r;
      t.heights[c + std::size_t{kRockSide} * r] = cliff_scene_ground(x, z);
      // From 8 m before the escarpment line (z 492) on, the kind is 0; south of that the tile
      // repeats the chunk's kinds.
      t.kinds[c + std::size_t{kRockSide} * r] = z >= kEscarpmentZ - 8 ? 0 : cliff_scene_kind(x, z);
    }
  }
  t.build_steep_mask();
  return t;
}

// The near presenter's result for the cliff chunk.
const cliffs::NearCliffs& near_cliffs() {
  // The lambda runs on the first call; later calls return the same object, so references into its
  // mesh and ledges stay valid until the process exits.
  static const cliffs::NearCliffs built = [] {
    cliffs::CliffJob job;
    // Slot 4 alone is filled, with the scene's own chunk; the other slots keep the job's defaults.
    // The fall list below is present but empty.
    job.neighbours[4] = ov_world::chunk_data::ChunkContent::make(cliff_chunk()).attachment;
    job.falls = ov_platform::LaneAttachment::make(std::make_shared<const falls::FallList>());
    job.half_world = 2048;
    job.level = cliffs::kNearLevel;
    cliffs::NearCliffResult near = cliffs::build_cliff_mesh(job);
    if (!near) ov_base::fatal("the cliff chunk has no cliffs");
    return std::move(*near);
  }();
  return built;
}

}  // namespace

std::vector<cliffs::LedgeBush> cliff_scene_ledges() { return near_cliffs().ledges; }

// The emptiness check must come first, since the search over an empty list would give an iterator
// that may not be dereferenced. Among bushes of equal largest scale the first wins. The eye stands
// 2.5 m off in both x and z and 6 m above the foot, aimed 0.4 m above it.
CliffView cliff_scene_ledge_view() {
  const std::vector<cliffs::LedgeBush>& ledges = near_cliffs().ledges;
  if (ledges.empty()) ov_base::fatal("the cliff chunk has no ledge bushes");
  const cliffs::LedgeBush& big = *std::max_element(
      ledges.begin(), ledges.end(), [](const cliffs::LedgeBush& a, const cliffs::LedgeBush& b) { return a.scale < b.scale; });
  const ov_render::Vec3 foot{static_cast<float>(big.x), static_cast<float>(big.y), static_cast<float>(big.z)};
  return {{foot[0] + 2.5f, foot[1] + 6.0f, foot[2] + 2.5f}, {foot[0], foot[1] + 0.4f, foot[2]}};
}

// Blends the four surrounding samples, first along x on two rows, then along z between them. The
// position is clamped to the chunk, so ground outside continues the rim's height.
float cliff_scene_ground(double x, double z) {
  const ov_world::chunk_data::ChunkData& c = cliff_chunk();
  const double lx = std::clamp(x - c.coord.origin_x(), 0.0, 64.0), lz = std::clamp(z - c.coord.origin_z(), 0.0, 64.0);
  // The cell index stops at 63 because the blend also reads the next sample. On the far rim, 64 m
  // in, the cell is 63 with a fraction of 1, which gives exactly sample 64.
  const auto col = static_cast<std::size_t>(std::min(std::floor(lx), 63.0));
  const auto row = static_cast<std::size_t>(std::min(std::floor(lz), 63.0));
  const double fx = lx - col, fz = lz - row;
  const auto h = [&](std::size_t cc, std::size_t rr) { return static_cast<double>(c.heights[rr * 65 + cc]); };
  const double top = h(col, row) + (h(col + 1, row) - h(col, row)) * fx;
  const double bottom = h(col, row + 1) + (h(col + 1, row + 1) - h(col, row + 1)) * fx;
  // This uses the unclamped z, as the escarpment lies outside the chunk. The rise is a ramp over
  // the last 8 m before the line: at z 496 it is 30 * 4 / 8 = 15 m.
  const double escarpment = z >= kEscarpmentZ ? 30.0 : z > kEscarpmentZ - 8 ? 30.0 * (z - (kEscarpmentZ - 8)) / 8 : 0.0;
  return static_cast<float>(top + (bottom - top) * fz + escarpment);
}

ov_render::FrameInput draw_cliff_scene(ov_render::Renderer& renderer, bool near_rock, bool middle_rock, bool bushes,
                                       std::optional<CliffView> view) {
  // Only the ground and the cliffs: the picture draws nothing else.
  ov_render::shots::ensure_world(renderer, {.terrain = true, .cliff_faces = true});
  ov_render::world::WorldPasses& passes = renderer.world.passes();
  // Ground from an earlier draw on the same renderer is removed before this scene's ground is
  // added.
  passes.terrain.chunks.clear();
  ov_render::shots::add_ground(renderer, 0.0f, 0.0f, 6, 10, [](float x, float z) {
    ov_render::shots::GroundSample s = ov_render::shots::plain_grass();
    s.height = cliff_scene_ground(x, z);
    return s;
  });

  ov_ecs::World world;
  world.insert_resource(ov_world::origin::RenderOrigin{});
  if (near_rock) {
    // The near mesh of the cliff chunk, as the near presenter's job builds it, with or without its bushes.
    world.spawn(ov_world::streaming::Chunk{.file = {}, .coord = cliff_chunk().coord},
                cliffs::CliffMeshes{std::make_shared<const cliffs::CliffMesh>(near_cliffs().mesh),
                                    std::make_shared<const std::vector<cliffs::LedgeBush>>(
                                        bushes ? near_cliffs().ledges : std::vector<cliffs::LedgeBush>{}),
                                    1, cliffs::kNearLevel});
  }
  if (middle_rock) {
    // The escarpment's middle meshes, one per chunk along it.
    middle_cliffs::MiddleCliffState middle;
    // One tile is made and shared by the twelve jobs below, rather than sampled anew for each.
    const auto tile = ov_platform::LaneAttachment::make(std::make_shared<const ov_world::far_rock::FarRockTile>(scene_tile()));
    // The ramp starts at z 492, and 492 / 64 rounds down to row 7. Rows 7 and 8 cover z 448 to
    // 576, so the pair holds the whole ramp, which crosses no further row.
    const auto row = static_cast<std::int32_t>(std::floor((kEscarpmentZ - 8) / 64));
    for (std::int32_t x = 0; x < 6; ++x) {
      for (const std::int32_t z : {row, row + 1}) {
        middle_cliffs::MiddleCliffJob m;
        m.tile = tile;
        m.x = x;
        m.z = z;
        m.flags = 1;
        m.half_world = 2048;
        middle.built[{x, z}] = {std::make_shared<const cliffs::CliffMesh>(middle_cliffs::build_middle_cliff_mesh(m)),
                                1, 1};
      }
    }
    world.insert_resource(std::move(middle));
  }
  // Must follow both branches above, because it reads the rock they put into the world.
  ov_render::prepare_cliffs(renderer, cliffs::hand_over_cliff_chunks(world));
  if (bushes) {
    // The bush model uploaded into a fresh model record, then the ledge groups as the frame sync sends them.
    models::ModelRegistry registry = models::new_registry(std::nullopt);
    // The model has to be ready in the registry before the upload step below collects it.
    ready_sample_model(registry, ov_assets::baked_model_path(cliffs::kBushModel).path);
    ov_render::models::Models& models = ov_render::renderer_models(renderer);
    models.state = ov_render::models::model_state();
    ov_render::models::HandOver target;
    models::upload_ready(registry, target);
    ov_render::prepare_models(renderer, target);
    // The registry moves into the world only after the upload has used it. It and the ledge groups
    // are both in place before the sync that fills the edits.
    world.insert_resource(std::move(registry));
    world.insert_resource(cliffs::LedgeGroups{});
    ov_render::models::GroupEdits edits;
    cliffs::sync_cliffs(world, &edits);
    ov_render::prepare_model_groups(renderer, edits);
  } else if (renderer.models) {
    // Without bushes the model state is still renewed, so that a renderer which drew them before
    // does not carry that state into this picture.
    renderer.models->state = ov_render::models::model_state();
  }

  const auto [width, height] = renderer.display_size();
  // The default eye is 6 m above the ground at z 70. The target stands at z 200, but its height is
  // taken from the ground at z 160, plus 14 m.
  const CliffView seen = view.value_or(CliffView{{160.0f, cliff_scene_ground(160, 70) + 6.0f, 70.0f},
                                                {160.0f, cliff_scene_ground(160, 160) + 14.0f, 200.0f}});
  const ov_render::FrameInput input = ov_render::shots::ground_input(width, height, seen.eye, seen.at, {0.45f, 0.75f, -0.5f});
  ov_render::frame(renderer, input);
  // Waits for the GPU to finish, so the picture is complete when the caller gets the input back.
  renderer.device.poll(ov_gpu::PollType::Wait);
  return input;
}

}  // namespace ov_app::testing
