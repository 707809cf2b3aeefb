// This file defines `props_chunk`, a flat chunk at height 0 holding props placed at world points, as the chunk
// reader makes it from a written chunk file, and `span_deck`, a bridge's deck to place in it:
//
//   add_chunk(world, ov_sim::testing::props_chunk({1, -2}, {{.kind = 1, .id = 7, .x = 120.0, .z = -110.0,
//                                                             .payload = door.take()}}));
//
// Header only: it needs the world's test library, which only the test programs link.
#pragma once

#include "ov_base/fatal.hpp"
#include "ov_sim/ground.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ov_sim::testing {

// A prop on the ground at a world point.
struct PropAt {
  std::uint8_t kind = 0;
  std::uint32_t id = 0;
  double x = 0.0;  // world metres, inside the chunk
  double z = 0.0;
  std::vector<std::uint8_t> payload;  // the kind's record, as the chunk file stores it
};

// A level span deck along world x centred at (x, z), `half_length` long each way and `width` wide, its top
// at `top`: what bridges are made of.
inline PropAt span_deck(std::uint32_t id, double x, double z, double half_length, double width, double top) {
  const auto metres = [](double m) { return static_cast<std::int32_t>(m * 256); };  // 1/256 m
  ov_world::sample::ChunkBytes b;
  b.u8(2).varint(static_cast<std::uint64_t>(metres(half_length))).varint(static_cast<std::uint64_t>(metres(width)));
  b.zigzag(metres(top)).zigzag(metres(top)).zigzag(0);
  return {.kind = 2, .id = id, .x = x, .z = z, .payload = b.take()};
}

// Chunk `coord`, flat at height 0, with `props` in its props section. Stops the program when the written
// chunk does not read back.
inline ground::SharedChunk props_chunk(ov_world::ChunkCoord coord, std::vector<PropAt> props) {
  std::vector<ov_world::sample::FileProp> stored;
  for (PropAt& prop : props) {
    stored.push_back({.kind = prop.kind,
                      .id = prop.id,
                      .x = static_cast<std::int32_t>((prop.x - coord.origin_x()) * 256),  // 1/256 m
                      .z = static_cast<std::int32_t>((prop.z - coord.origin_z()) * 256),
                      .payload = std::move(prop.payload)});
  }
  ov_world::sample::ChunkFile f;
  f.coord = coord;
  f.heights = std::vector<std::int32_t>(ov_world::chunk_data::kGridCells, 0);
  f.sections.push_back({9, ov_world::sample::props_section(stored)});
  ov_world::chunk_data::ChunkRead read =
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), coord);
  if (read.problem) ov_base::fatal("the props chunk doesn't read: {}", *read.problem);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

}  // namespace ov_sim::testing
