// This file defines the world passes' bundle and its builder: `SharedLayouts`, the layouts the frame lends
// the build; `WorldPasses`, one sub-record per pass group that draws the world; and `build_world_passes`,
// which makes them all in one fixed order of steps, off the window's thread (`world/slot.hpp` drives it).
//
// A pass not yet in this tree has no sub-record here: nothing reads what is not made. Present now:
//   step 1  cliffs: only the "cliff paint" layout, sampler and placeholder group (terrain's group 3)
//   2, 3, 5, 6  terrain: ground pictures, the three "terrain" pipelines, the shadow pipeline, the shared indices
//   1      cliff faces: the chunk layout and map (their pipelines come with the cliffs shader)
//   7      walls: the chunk map, the draw lists, the walls and glass pipelines on the renderer's kit layout
//   8      far tiles: layouts, masks, the "far" pipelines and the shared index lists
//   9      cover: layouts, sampler, wind buffers, the three "cover" pipelines; kinds, chunks, the frame's items
//   10     water: chunks, the three "water" pipelines, blocks and the reflection map
//   4, 5   solids: the three "solids" pipelines, and the terrain's "solids shadow"
//   12     hull mask: the depth-only "hull mask" pipeline; its buffers start empty
//   10     pools and falls: their blocks, groups and pipelines; no instances or meshes yet
//
// The folder `world/` sits above the pass modules (`terrain`, `pictures`, `paving`, `timing`, `shader`) and
// below the renderer record: `renderer.hpp` includes `world/record.hpp`, and the hand-over functions that
// take the whole renderer are the root's `world.hpp`.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/passes/weather/cave_haze.hpp"
#include "ov_render/passes/ground/cliffs.hpp"
#include "ov_render/passes/ground/cover.hpp"
#include "ov_render/passes/water/falls.hpp"
#include "ov_render/passes/ground/far.hpp"
#include "ov_render/passes/water/hull_mask.hpp"
#include "ov_render/core/pictures.hpp"
#include "ov_render/passes/water/pools.hpp"
#include "ov_render/passes/weather/rain_passes.hpp"
#include "ov_render/passes/weather/rays_pass.hpp"
#include "ov_render/passes/ground/solids.hpp"
#include "ov_render/passes/ground/terrain.hpp"
#include "ov_render/passes/ground/walls.hpp"
#include "ov_render/passes/ground/walls_draw.hpp"
#include "ov_render/passes/water/water_pass.hpp"

namespace ov_render::world {

// The renderer's layouts the world pipelines bind against, shared handles held for the build's length.
struct SharedLayouts {
  ov_gpu::BindGroupLayout view;         // "frame view": group 0 of every world pipeline that reads `View`
  ov_gpu::BindGroupLayout shadow_view;  // "shadow caster view": group 0 of the shadow pipelines
  ov_gpu::BindGroupLayout third;        // the water and rain-shaft steps': the sky's group layout
  ov_gpu::BindGroupLayout kit;          // "kit surfaces": group 2 of the walls and glass pipelines (the
                                        // renderer's own kit, `BuildingKit`, is bound there)
};

// The cliffs' share made so far: the "cliff paint" layout (filterable float 2D texture, filtering sampler,
// fragment stage), its sampler and the current paint group, which starts as the placeholder texel
// (128, 0, 0, 128), linear: red and alpha read 0.5, so the paint factor 2 × 0.5 is exactly 1.
struct CliffPaint {
  ov_gpu::BindGroupLayout layout;
  ov_gpu::Sampler sampler;
  ov_gpu::BindGroup group;
};

// The layout "cliff paint" and "stone maps" share (binding 0 the picture, binding 1 its sampler).
ov_gpu::BindGroupLayout picture_layout(const ov_gpu::Device& device, std::string label);

// Step 1's "cliff paint" layout, sampler and placeholder group.
CliffPaint cliff_paint(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                       terrain::GroundDetail ground = terrain::GroundDetail::Full);

struct WorldPasses;
// Replaces the "cliff paint" group with one of `picture` (all its levels), where the terrain, the far tiles
// and the cliff faces read it.
void set_cliff_paint(WorldPasses& passes, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                     const PictureLevels& picture);

struct WorldPasses {
  CliffPaint cliffs;
  terrain::TerrainPass terrain;
  rays::RaysPass rays;  // the light shafts' pipelines and buffers; their groups follow the targets
  weather::WeatherPasses weather;  // rain shafts, mist, rain and snow with the records the frame sync fills
  cliffs::CliffsPass cliff_faces;
  walls::WallsState walls;
  walls::WallsPass wall_draws;
  far::FarPass far;
  cover::CoverPass cover;
  water::WaterPass water;  // the chunks the water uploads fill, the pipelines and the frame's blocks
  cave_haze::CaveHazePass cave_haze;  // its light map and corner come from the frame sync
  solids::SolidsPass solids;  // the terrain chunks' solids; their shadow pipeline is the terrain's
  hull_mask::HullMaskPass hull_mask;  // the boats' shape and matrices come from their presenter
  pools::PoolsPass pools;  // the pools near the focus and the glow come from the frame sync
  falls::FallsPass falls;  // the falls and foam meshes and the pending block likewise
};

// The pass groups a build makes. The game makes them all; a tool or test that draws a few of them asks for
// those alone, since each pipeline costs a compile (long on a software GPU). A group left out keeps its empty
// record: no pipelines, so the frame's steps draw nothing of it. The cliffs' paint is always made (it has no
// pipeline), and the solids bring the terrain, whose chunk layout they draw on.
struct WorldParts {
  bool terrain = false;
  bool cliff_faces = false;
  bool solids = false;
  bool walls = false;
  bool far = false;
  bool rays = false;
  bool weather = false;
  bool cover = false;
  bool pools = false;
  bool falls = false;
  bool water = false;
  bool hull_mask = false;
  bool cave_haze = false;
};
inline constexpr WorldParts kAllParts{true, true, true, true, true, true, true, true, true, true, true, true, true};

// Makes the world passes of `parts` in step order, creating GPU objects on the device and writing their first
// contents through the queue. It never waits, so one call is the whole build.
// `ground` is the land's detail (the terrain's ground, the far tiles' colour, the walls' text, the pictures'
// filtering).
WorldPasses build_world_passes(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const SharedLayouts& layouts,
                               terrain::GroundDetail ground = terrain::GroundDetail::Full,
                               const WorldParts& parts = kAllParts);

}  // namespace ov_render::world
