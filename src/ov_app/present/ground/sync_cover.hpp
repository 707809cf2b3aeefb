// This file defines the frame sync's cover step, "sync cover": the wind both cover blocks read, the cover
// kinds' GPU data and each chunk's drawn plants (`upload_cover_kind`, `build_cover_chunk`, run by
// `update_render_data`), filled into one record of its own
// (`ov_render::cover::CoverRecord`, kept in the play world) that the cover's prepare step
// (`ov_render::prepare_cover`) takes in right after the step, in the order below.
//
//   wind     this frame's gusts at the stream focus (the render origin without one) into "cover wind", and
//            the last frame's block with this frame's origin into "cover wind before" (on the first frame
//            the same wind), each with the renderer's treaders as the last frame left them (the frame's
//            prepare then picks this frame's from the figures pushed and shifts them into both blocks)
//   kinds    released kinds' slots freed; every wanted kind whose model is `Ready` uploaded once (its
//            geometry, block and colour picture, white without one), one whose model failed marked so
//   chunks   each chunk with grown cover packed when its plants or its clearings changed (never while one of
//            its kinds is still to be uploaded), only re-placed when the render origin moved, dropped once
//            gone; a chunk with nothing to draw keeps its mark and no record
//
// `sync_cover_stones` then draws the stones of the same chunks as rock models. Main thread only.
#pragma once

#include "ov_app/present/ground/cover_grow.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_world/cover/clearing.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/wind_gusts.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace ov_app::cover {

// The wind block of gusts `g` at game time `t` (seconds), over the render origin, with the treaders.
ov_render::cover::Wind cover_wind(const ov_world::wind::Gusts& g, double t, const std::array<double, 3>& origin,
                                  const std::array<ov_render::Vec4, 8>& treaders);
// The block before: `last` (this frame's on the first) with this frame's origin and the treaders before.
ov_render::cover::Wind cover_wind_before(const ov_render::cover::Wind& last, const std::array<double, 3>& origin,
                                         const std::array<ov_render::Vec4, 8>& treaders_before);

// Kind `kind` from its loaded model into `record`, which the prepare step loads into the cover pass's kind
// slot (freeing an earlier one): its block, geometry and colour picture (white without one).
void upload_cover_kind(ov_render::cover::CoverRecord& record, std::uint16_t kind, const KindModel& model);

// The chunk of coordinate `coord` made anew in `out` from its grown plants: the plants of uploaded kinds that
// no clearing hides, packed in runs of one kind (none taken: the chunk's record is removed).
void build_cover_chunk(ov_render::cover::ChunkRecord& out, const CoverChunk& grown,
                       std::span<const std::uint8_t> kind_states,
                       std::span<const ov_world::cover::clearing::ClearSpot> clears, ov_world::ChunkCoord coord);

// The kinds and chunks of the step, after its wind: released kinds' slots freed, the wanted kinds whose
// models are in uploaded (or marked failed), then each chunk with grown cover built, re-placed or held, and
// the marks of chunks gone forgotten.
void update_render_data(ov_render::cover::CoverRecord& record, ov_ecs::World& play_world, CoverState& state,
                        const ov_world::origin::RenderOrigin& origin,
                        const ov_world::cover::clearing::CoverClears& clears);

// The step, on a frame whose world passes exist (its hand-over exists only then): the wind, then
// `update_render_data`, into the record for the prepare step. Needs the play world's render origin and
// clock; takes `CoverState` when the world holds one (else only the wind is written).
const ov_render::cover::CoverRecord& sync_cover(ov_ecs::World& play_world,
                                               const ov_render::cover::HandOver& cover_hand);

}  // namespace ov_app::cover
