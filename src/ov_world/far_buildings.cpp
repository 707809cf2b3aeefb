#include "ov_world/far_buildings.hpp"

#include "ov_base/bytes.hpp"
#include "ov_base/try.hpp"
#include "ov_platform/inflate.hpp"
#include "ov_world/chunk_coord.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace ov_world::far_buildings {
namespace {

constexpr std::size_t kBuildingsHeaderBytes = 6;
// The most room reserved up front whatever the counts claim; the lists grow past it as entries arrive.
constexpr std::uint64_t kReservedTiles = 65536;
constexpr std::uint64_t kReservedChunks = 1024;
// The fewest bytes a tile (x, z, chunk count) and a chunk (i, j, base, triangle count) take: nothing is
// reserved for entries the rest of the body could not hold.
constexpr std::uint64_t kTileBytes = 12;
constexpr std::uint64_t kChunkBytes = 16;
// Per triangle: nine u16 coordinates and nine colour bytes.
constexpr std::uint64_t kTriangleBytes = 27;

// The 1024 m tile of a chunk coordinate: the floor of a sixteenth (an arithmetic shift floors).
std::int32_t tile_of(std::int32_t chunk) { return chunk >> 4; }

std::expected<FarBuildingChunk, std::string> read_chunk(ov_base::ByteCursor& in, std::int32_t tile_x,
                                                        std::int32_t tile_z) {
  FarBuildingChunk chunk;
  OV_TRY(chunk.i, in.read<std::int32_t>());
  OV_TRY(chunk.j, in.read<std::int32_t>());
  if (tile_of(chunk.i) != tile_x || tile_of(chunk.j) != tile_z) {
    return std::unexpected(
        fmt::format("chunk {} filed under tile ({}, {})", ChunkCoord{chunk.i, chunk.j}, tile_x, tile_z));
  }
  OV_TRY(chunk.base, in.read<std::int32_t>());
  OV_TRY(const std::uint32_t triangles, in.read<std::uint32_t>());
  if (kTriangleBytes * triangles > in.remaining()) return std::unexpected("far buildings file cut short");
  const std::uint64_t values = 9 * static_cast<std::uint64_t>(triangles);
  OV_TRY(const auto coords, in.take(2 * values));
  OV_TRY(const auto colours, in.take(values));
  chunk.coords.resize(values);
  if constexpr (std::endian::native == std::endian::little) {
    if (values != 0) std::memcpy(chunk.coords.data(), coords.data(), coords.size());  // null for none
  } else {
    for (std::uint64_t k = 0; k < values; ++k) chunk.coords[k] = ov_base::load_u16le(coords.data() + 2 * k);
  }
  chunk.colours.assign(colours.begin(), colours.end());
  return chunk;
}

std::expected<FarBuildings, std::string> read_body(std::span<const std::uint8_t> body) {
  ov_base::ByteCursor in(body, "far buildings file cut short");
  OV_TRY(const std::uint32_t tile_count, in.read<std::uint32_t>());
  FarBuildings tiles;
  tiles.reserve(std::min({std::uint64_t{tile_count}, kReservedTiles, in.remaining() / kTileBytes}));
  for (std::uint32_t t = 0; t < tile_count; ++t) {
    FarBuildingTile& tile = tiles.emplace_back();
    OV_TRY(tile.x, in.read<std::int32_t>());
    OV_TRY(tile.z, in.read<std::int32_t>());
    OV_TRY(const std::uint32_t chunk_count, in.read<std::uint32_t>());
    tile.chunks.reserve(std::min({std::uint64_t{chunk_count}, kReservedChunks, in.remaining() / kChunkBytes}));
    for (std::uint32_t c = 0; c < chunk_count; ++c) {
      OV_TRY(auto chunk, read_chunk(in, tile.x, tile.z));
      tile.chunks.push_back(std::move(chunk));
    }
  }
  if (in.remaining() != 0) return std::unexpected(fmt::format("{} bytes left over", in.remaining()));
  return tiles;
}

}  // namespace

std::expected<FarBuildings, std::string> read_far_buildings(std::span<const std::uint8_t> file) {
  if (file.size() < kBuildingsHeaderBytes || file[0] != 'O' || file[1] != 'V' || file[2] != 'F' || file[3] != 'B') {
    return std::unexpected("not a far buildings file (no OVFB)");
  }
  if (const std::uint16_t version = ov_base::load_u16le(file.data() + 4); version != 1) {
    return std::unexpected(fmt::format("far buildings version {}; this engine reads 1", version));
  }
  auto body = ov_platform::inflate::inflate_raw(file.subspan(kBuildingsHeaderBytes), kMaxFarBuildingsBody);
  if (!body) return std::unexpected("inflating: " + body.error());
  return read_body(*body);
}

}  // namespace ov_world::far_buildings
