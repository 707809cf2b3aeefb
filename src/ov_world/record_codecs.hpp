// This file defines the world library's codecs for records that the presenters' and the simulation's job
// lanes exchange with their jobs in the fixed-width wire form:
// - attachment encoders, each turning one shared record into an attachment body: a far tile (lanes
//   "land-shadow", "middle-water", "far-mesh", "middle-cliffs"), a list of far tiles ("far-mesh") and a
//   chunk's decoded content ("water", "reflection-map", "cover-grow", "walls", "ground-mesh",
//   "climb-edges");
// - record readers that a lane's result decoder calls once per element of a list whose length it has read:
//   far building groups ("far-buildings-decode"), cliff records ("cliffs") and cover records
//   ("cover-grow"), with the matching writers for the jobs that produce them.
// The lanes themselves, their job functions and the rest of their messages belong to their owners. The
// attachment makers (`far_tile_attachment` and the others) share a record under a fresh id with its encoder
// as the attachment's body: every lane that attaches one of these records makes it with them.
#pragma once

#include "ov_platform/lane_attachment.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_world/chunk_data.hpp"
#include "ov_world/far.hpp"
#include "ov_world/far_buildings.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ov_world::record_codecs {

// A cliff record of the "cliffs" lane (48 bytes); its meaning belongs to the cliffs presenter.
struct CliffRecord {
  std::array<double, 3> triple{};
  double value = 0;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  friend bool operator==(const CliffRecord&, const CliffRecord&) = default;
};

// A cover record of the "cover-grow" lane (47 bytes). Four-byte values are kept as their 32 bits; the
// cover presenter decides whether each is an integer or a float.
struct CoverRecord {
  std::uint16_t kind = 0;
  std::uint8_t variant = 0;
  std::array<std::uint32_t, 3> triple{};
  std::uint32_t word = 0;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t c = 0;
  std::uint32_t d = 0;
  std::array<std::uint32_t, 2> pair{};
  std::uint32_t e = 0;
  friend bool operator==(const CoverRecord&, const CoverRecord&) = default;
};

// The attachment body of one far tile: origin x and z (i32), spacing (u32), columns and rows (u64), the
// fine grid's origin x and z (i32), then the five planes as counted lists. Cannot fail.
std::vector<std::uint8_t> encode_far_tile_attachment(const far::FarTerrain& tile);
// The attachment body of a list of far tiles: the count (u64), then each tile as above. Cannot fail.
std::vector<std::uint8_t> encode_far_tiles_attachment(std::span<const far::FarTerrain> tiles);
// The attachment body of a chunk's content: its wire form (chunk_wire.hpp). Cannot fail.
std::vector<std::uint8_t> encode_chunk_data_attachment(const chunk_data::ChunkData& data);

// `tile` shared under a fresh attachment id, its body `encode_far_tile_attachment`.
std::shared_ptr<const ov_platform::LaneAttachment> far_tile_attachment(std::shared_ptr<const far::FarTerrain> tile);
// `tiles` shared under a fresh attachment id, its body `encode_far_tiles_attachment`.
std::shared_ptr<const ov_platform::LaneAttachment> far_tiles_attachment(
    std::shared_ptr<const std::vector<far::FarTerrain>> tiles);
// `data` shared under a fresh attachment id, its body `encode_chunk_data_attachment`.
std::shared_ptr<const ov_platform::LaneAttachment> chunk_data_attachment(
    std::shared_ptr<const chunk_data::ChunkData> data);

// Reads a far tile back from its attachment body form (the counterpart of the encoder, for the jobs that
// receive it).
std::expected<far::FarTerrain, std::string> read_far_tile(ov_platform::wire::Reader& in);

// A far building group: the tile's x and z (u32 each), then its chunks as a counted list of items; an item
// is the chunk's i, j and base (u32 each), its coordinates (counted u16 list) and its colours (byte list).
void write_far_building_group(const far_buildings::FarBuildingTile& group, ov_platform::wire::Writer& out);
std::expected<far_buildings::FarBuildingTile, std::string> read_far_building_group(ov_platform::wire::Reader& in);

// A cliff record: triple (3 × f64), value (f64), a and b (u64).
void write_cliff_record(const CliffRecord& record, ov_platform::wire::Writer& out);
std::expected<CliffRecord, std::string> read_cliff_record(ov_platform::wire::Reader& in);

// A cover record: kind (u16), variant (u8), triple (3 × 4 bytes), word, a, b, c, d, pair (2 × 4 bytes), e.
void write_cover_record(const CoverRecord& record, ov_platform::wire::Writer& out);
std::expected<CoverRecord, std::string> read_cover_record(ov_platform::wire::Reader& in);

}  // namespace ov_world::record_codecs
