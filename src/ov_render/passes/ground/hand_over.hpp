// This file defines what the ground's presenters are handed of the renderer, one small record per pass group
// they feed, so that none of them sees the rest of the renderer:
//
//   terrain::HandOver  the terrain pass (its chunk table and the ground pictures)
//   cliffs::HandOver   the cliff faces, the cliff paint and the stone maps
//   cover::HandOver    the cover pass (wind, kinds, chunks)
//   walls::HandOver    the walls' chunk map, their draw lists and kit, and the interiors shown this frame
//   far::HandOver      the far tiles' pass (masks, tiles)
//
// Each holds the device and queue its uploads go through, by reference: a hand-over lives for the one step
// it is made for, and the renderer outlives it. The renderer makes them (`frame/ground_hand_over.hpp`) only
// once the world passes are installed.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/core/pictures.hpp"
#include "ov_render/passes/ground/cliffs.hpp"
#include "ov_render/passes/ground/cover.hpp"
#include "ov_render/passes/ground/far.hpp"
#include "ov_render/passes/ground/terrain.hpp"
#include "ov_render/passes/ground/walls.hpp"
#include "ov_render/passes/ground/walls_draw.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace ov_render::terrain {

// The terrain step's and the ground pictures' share: chunks go in by `upload_chunk`, the pictures by
// `paving::set_cobble`, `set_snow` and `set_layers`.
struct HandOver {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  TerrainPass& pass;
};

}  // namespace ov_render::terrain

namespace ov_render::cliffs {

// The cliffs step's share: the faces by `set_chunk` and `move_chunk`, and the two pictures the faces read.
// The paint and the stone maps are also read by passes outside this group (the terrain, the far tiles, the
// cave solids), so they go in through the renderer's own calls, held here.
struct HandOver {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  CliffsPass& faces;
  // Replaces the "cliff paint" group with one of the picture (all its levels), wherever it is read.
  std::function<void(const PictureLevels& paint)> set_paint;
  // Makes the "stone maps" group of the picture and hands it to every pass that samples the stone maps.
  std::function<void(const PictureLevels& stones)> set_stone_maps;
};

}  // namespace ov_render::cliffs

namespace ov_render::cover {

// The cover step's share: the wind by `write_wind`, the kinds by `make_kind`, the chunks by `make_chunk`,
// `set_chunk` and `remove_chunk`.
struct HandOver {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  CoverPass& pass;
};

}  // namespace ov_render::cover

namespace ov_render::walls {

// The walls steps' share: the chunk map by `set_chunk` and `place_chunk` (the near chunks' walls and the far
// tiles' shells), the kit by `set_kit`, and the shown part ids by `set_shown` from the interiors the
// interiors presenter left in the world record this frame (ascending ids).
struct HandOver {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  WallsState& chunks;
  WallsPass& draws;
  const std::vector<std::uint32_t>& interiors;
};

}  // namespace ov_render::walls

namespace ov_render::far {

// The far step's share: the masks and tiles of the far pass, written through the queue.
struct HandOver {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  FarPass& pass;
};

}  // namespace ov_render::far
