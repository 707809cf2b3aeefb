// This file defines the boats presenter, which once a frame, inside the frame sync's "sync water", brings the
// simulation's boats to the screen: wooden rowboats with two oars each, the person at the oars rowing in time
// with them, the hull mask the renderer draws ahead of the water, and the water's wave block.
//
//   sync_boats(play_world, water, models, player, mode)
//     1 the wave block (below)
//     2 `BoatsView` worked on where it lies, its `boats` already blended by the water step
//     3 ready models uploaded as figure sheets under their tags (`kBoatModels`), textured from the pictures
//       their loading transcoded: the hull (and its mask shape), the oar and the plain man (the crew figure's)
//     4 mode 2: no boats this frame; mode 1: the renderer's figure lists emptied first
//     5 until the hull, oar and man are all uploaded, no boats (a model that failed to load leaves them out
//       for the game: "no boats drawn")
//     6 for every boat of the host's interpolated list: the hull and its two oars as unskinned figures without
//       a look (part mask 1 << (id mod 3), seeds id × 0x9e3779b1 and one more), its hull list entry, and its
//       rower through the figure pass (rowers.hpp), the own id's without his head; no figure while the figures
//       presenter holds the figure lists (last frame's boats and rowers stand in them)
//
// The looks of one boat (frame, variant, oars, mask shape) are look.hpp; loading the three models is
// models.hpp, run by the play world's system `load_boat_models`.
//
// The wave step: the simulation's water waves (`ov_sim::boating::WaterWaves`) become the water shader's
// 608-byte "water waves" block (`ov_render::water::WavesBlock`), with everything that depends on world position
// or time folded in so that the shader works relative to the render origin: each of the four trains'
// direction, wave number and phase at the origin (in [0, 2π)), their shares, the open-water amplitude, and the
// 16 lakes nearest the origin (by squared distance from the origin to their rectangle, equal distances in list
// order) with their rectangle and level relative to the origin and their wave height.
//
// Main thread only.
#pragma once

#include "ov_app/present/boats/look.hpp"
#include "ov_app/present/boats/models.hpp"
#include "ov_app/present/boats/rowers.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/figures.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/face/water.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/records/entity_view.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/settle.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ov_app::boats {

inline constexpr std::size_t kMostLakes = 16;

// The block for `waves` at render origin `origin`, `alpha` of a tick after the current snapshot: the wave
// time is the waves' stamp less (1 − alpha) / 30 s.
ov_render::water::WavesBlock wave_block(const ov_sim::boating::WaterWaves& waves, const std::array<double, 3>& origin,
                                        double alpha);

// What the block last handed to the water pass was made from (the parts of the waves `wave_block` reads, the origin and
// alpha, all by their bits) and the number the pass holds that block under: a frame with the same inputs whose pass
// still holds those bytes (a paused or loading world: nearly every such frame) builds and compares no block. A play
// world resource of `sync_wave_block`.
struct WaveBlockInputs {
  bool held = false;
  std::array<std::uint64_t, 8> scalars{};            // stamp, alpha, strength, direction x and z, origin x, y and z
  std::vector<std::array<std::uint64_t, 5>> bodies;  // min x, min z, max x, max z, level of each body
  std::vector<std::uint64_t> heights;
  std::uint64_t serial = 0;  // the hand-over's `waves_number` when the block was handed in
};

// The first step of `sync_boats` alone: hands this frame's block into the water's hand-over, for the water pass.
// Nothing in a world without a simulation host (the menus'), nor before the world passes are in, nor when the
// inputs are those of the last block handed and the pass still holds it (`WaveBlockInputs`). A host whose
// simulation has no `WaterWaves` stops the program with the framework's message.
void sync_wave_block(ov_ecs::World& play_world, std::optional<ov_render::water::HandOver>& water);

// One figure of this frame's boats for the figure pass: a hull or an oar (no bones, no look) or a rower.
struct BoatFigure {
  std::uint32_t sheet = 0;
  std::uint64_t parts = 0;
  ov_render::figures::Columns transform{};
  std::size_t bones_start = 0;  // into `BoatDraws::bones`
  std::size_t bone_count = 0;
  std::size_t tints_start = 0;  // into `BoatDraws::tints`
  std::size_t tint_count = 0;   // 0: no look
  std::uint32_t seed = 0;       // its motion key: the hull's or the oars' seed, the rower's id
};

// What one frame of boats hands the renderer; cleared, not freed, every frame.
struct BoatDraws {
  std::vector<BoatFigure> pieces;      // per boat its hull, then its two oars
  std::vector<ov_render::Mat4> hulls;  // the hull list: one model matrix a boat
  std::vector<BoatFigure> rowers;
  std::vector<ov_render::figures::Matrix> bones;
  std::vector<ov_render::figures::Rgb> tints;
  ov_render::figures::FigureLook look;  // scratch of the hand-over
  void clear();
};

// Resource of the play world: the boats' models, mask shape, crew figure and rower records, and the frame's
// scratch. Made by the play world builder (`init_boats`) with the record of the default looks.
struct BoatsView {
  BoatModels models;
  std::vector<std::array<float, 3>> hull_mask;  // six vertices a quad, hull space
  std::optional<CrewFigure> crew;
  std::vector<RowerRecord> rowers;
  std::optional<std::size_t> player_rower;  // the local player's record, once seen at the oars
  // The figure sheets of the knight kit and of the two dressed bodies (man, woman), once their models are in:
  // wanted models keep their slots for the game, so they are looked up (a path built each time) only until
  // found.
  std::optional<std::uint32_t> kit_sheet;
  std::array<std::optional<std::uint32_t>, 2> body_sheets;
  std::vector<ov_sim::view::BoatView> boats;  // this frame's, blended
  BoatDraws draws;
};

// The local player's eye while rowing `boat`, and a point to look at (rowers.hpp), on the player's rower
// record; before the player was ever seen at the oars, on the record made at start-up (the default looks).
std::pair<ov_sim::view::Point3, ov_sim::view::Point3> eye_point(const ov_sim::view::BoatView& boat,
                                                                const BoatsView& view);

// The index of the local player's rower record for his `looks` (the first record of their body key, made
// when there is none), remembered as the player's. The boats presenter does this when it finds him at the
// oars; the camera does it too, so that his eye rides his own body from the first frame at the oars, also
// while the boat models are not in.
std::size_t take_player_rower(BoatsView& view, const LooksBytes& looks);

// A fresh resource over `reader` (none: no files are read) holding the one rower record of the default looks.
BoatsView new_boats_view(std::optional<ov_platform::assets::Assets> reader);

// Whether every model slot is taken (its sheet uploaded), so that boats may be drawn.
bool models_in(const BoatsView& view);

// The looks record of the simulation's being `id` as bytes (the helmet flag, then the 17 fields); none
// without an id table, such a being or a looks record.
std::optional<LooksBytes> looks_of(const ov_ecs::World& sim, std::uint32_t id);

// The looks of a being by simulation id, none without a looks record.
using RowerLooks = std::function<std::optional<LooksBytes>(std::uint32_t)>;

// What one frame's boats are laid out from.
struct BoatFrameInput {
  std::span<const ov_sim::view::BoatView> boats;
  std::span<const ov_sim::view::EntityView> views;  // sorted by id
  std::array<double, 3> origin{};
  std::uint32_t player = 0;
  RowerLooks looks;  // empty: everyone wears the default looks
  const models::ModelRegistry* registry = nullptr;  // none: no figure model is loaded
  // The figures presenter holds the figure lists as last frame left them (its rowers among them): the boats go
  // over, their rowers are not pushed again.
  bool figures_held = false;
};

// Lays out the frame's boats into `view.draws`: the hull and oar figures, the hull list and the rowers' figures.
void lay_out_boats(BoatsView& view, const BoatFrameInput& in);

// Steps 2 to 6 of the frame step over plain inputs (the boats of `in` already blended): uploads, then the
// boats laid out and handed to the renderer, or none (hull count 0) in mode 2 or while models are missing.
// The renderer's world passes must be in: `water` holds their hand-over ("a pass of the world's read before it
// was made (Renderer::world_ready)" otherwise).
void present_boats(BoatsView& view, const std::optional<ov_render::water::HandOver>& water,
                   ov_render::models::MovingHandOver& models, std::uint8_t mode, const BoatFrameInput& in);

// The frame sync's step (see the top). `player` is the own id (`game::own_id`: 0 in the third-person view),
// whose rower is drawn without his head. `mode` 0 draws, 1 empties the figure lists first, 2 draws no boats;
// while the figures presenter holds the figure lists, the rowers are left out of them.
// A world without `BoatsView` stops the program with the ECS framework's message.
// `BoatsView::boats` holds the frame's boats already blended (the host's snapshots at its alpha): the water step
// blends them once for the wakes and the boats.
void sync_boats(ov_ecs::World& play_world, std::optional<ov_render::water::HandOver>& water,
                ov_render::models::MovingHandOver& models, std::uint32_t player, std::uint8_t mode);

// The play world's system that loads the three boat models, holding the loading counter up meanwhile.
// Names: also called `load_boats` and `update_boats`; its decode boxes stand where a "texture" lane was once
// planned (models.hpp).
void load_boat_models(ov_ecs::ResMut<BoatsView> view, ov_ecs::Res<ov_world::settle::Pending> pending,
                      ov_ecs::Res<ov_world::MenusOnly> menus);

// The play world builder's step: `BoatsView` over `reader`, and `load_boat_models` added to the schedule with
// no ordering against any other system.
void init_boats(ov_ecs::World& play_world, ov_ecs::Schedule& schedule, ov_platform::assets::Assets reader);

}  // namespace ov_app::boats
