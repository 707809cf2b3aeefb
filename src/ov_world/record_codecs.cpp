/*
 * Turns far tiles, chunk contents, building groups, cliff records and cover records into wire
 * bytes, and reads all of them but chunk contents back. Writers append fields to a Writer with no
 * tags or padding, so the order of calls is the format, and each reader here must name the same
 * fields in the same order and widths. Readers chain their FieldReader calls with &&, which stops
 * at the first field that fails, and then return that reader's error text in place of the record.
 * The attachment makers pair a shared record with one of the encoders, so a change to an encoder
 * also changes the attachment's body.
 */
#include "ov_world/record_codecs.hpp"

#include "ov_world/chunk_wire.hpp"
#include "ov_world/internal/wire_fields.hpp"

#include <bit>
#include <utility>

namespace ov_world::record_codecs {
namespace {

using internal::FieldReader;
using ov_platform::wire::Writer;

// Shared by the single-tile and list encoders, so both give a tile the same bytes. The fixed
// fields take 36 bytes (five of 4, two of 8), and the five lists add an 8-byte count each, so a
// tile with empty lists takes 76. Each list's length comes from its own count, not from columns
// and rows.
void write_far_tile(const far::FarTerrain& tile, Writer& out) {
  out.write_i32(tile.origin[0]);
  out.write_i32(tile.origin[1]);
  out.write_u32(tile.spacing);
  out.write_u64(tile.columns);
  out.write_u64(tile.rows);
  out.write_i32(tile.fine_origin[0]);
  out.write_i32(tile.fine_origin[1]);
  out.write_counted_records(std::span(tile.heights));
  out.write_counted_records(std::span(tile.colours));
  out.write_counted_records(std::span(tile.quarter_values));
  out.write_counted_records(std::span(tile.water));
  out.write_counted_records(std::span(tile.snow_line));
}

}  // namespace

std::vector<std::uint8_t> encode_far_tile_attachment(const far::FarTerrain& tile) {
  Writer out;
  write_far_tile(tile, out);
  return out.take();
}

std::vector<std::uint8_t> encode_far_tiles_attachment(std::span<const far::FarTerrain> tiles) {
  Writer out;
  out.write_len(tiles.size());
  // Tiles follow one another without separators; the counts inside a tile tell a reader where the
  // next one starts.
  for (const far::FarTerrain& tile : tiles) write_far_tile(tile, out);
  return out.take();
}

std::vector<std::uint8_t> encode_chunk_data_attachment(const chunk_data::ChunkData& data) {
  Writer out;
  chunk_wire::write_chunk_data(data, out);
  return out.take();
}

namespace {

// Gives make_written an encoder whose parameter is the vector that far_tiles_attachment shares,
// since the encoder it forwards to takes a span.
std::vector<std::uint8_t> encode_far_tile_list(const std::vector<far::FarTerrain>& tiles) {
  return encode_far_tiles_attachment(tiles);
}

}  // namespace

std::shared_ptr<const ov_platform::LaneAttachment> far_tile_attachment(std::shared_ptr<const far::FarTerrain> tile) {
  return ov_platform::LaneAttachment::make_written<&encode_far_tile_attachment>(std::move(tile));
}

std::shared_ptr<const ov_platform::LaneAttachment> far_tiles_attachment(
    std::shared_ptr<const std::vector<far::FarTerrain>> tiles) {
  return ov_platform::LaneAttachment::make_written<&encode_far_tile_list>(std::move(tiles));
}

std::shared_ptr<const ov_platform::LaneAttachment> chunk_data_attachment(
    std::shared_ptr<const chunk_data::ChunkData> data) {
  return ov_platform::LaneAttachment::make_written<&encode_chunk_data_attachment>(std::move(data));
}

std::expected<far::FarTerrain, std::string> read_far_tile(ov_platform::wire::Reader& in) {
  FieldReader f(in);
  far::FarTerrain t;
  // The && chain fixes the reading order, which must stay that of write_far_tile. After a failure
  // the partly filled tile is dropped.
  if (!(f.i32(t.origin[0]) && f.i32(t.origin[1]) && f.u32(t.spacing) && f.u64(t.columns) && f.u64(t.rows) &&
        f.i32(t.fine_origin[0]) && f.i32(t.fine_origin[1]) && f.list(t.heights) && f.list(t.colours) &&
        f.list(t.quarter_values) && f.list(t.water) && f.list(t.snow_line))) {
    return std::unexpected(f.take_error());
  }
  return t;
}

void write_far_building_group(const far_buildings::FarBuildingTile& group, Writer& out) {
  out.write_i32(group.x);
  out.write_i32(group.z);
  out.write_len(group.chunks.size());
  for (const far_buildings::FarBuildingChunk& item : group.chunks) {
    out.write_i32(item.i);
    out.write_i32(item.j);
    out.write_i32(item.base);
    out.write_counted_records(std::span(item.coords));
    // The colours get an 8-byte count too, so an item with both lists empty takes 12 + 8 + 8 = 28
    // bytes.
    out.write_bytes(item.colours);
  }
}

std::expected<far_buildings::FarBuildingTile, std::string> read_far_building_group(ov_platform::wire::Reader& in) {
  FieldReader f(in);
  far_buildings::FarBuildingTile group;
  const bool ok =
      f.i32(group.x) && f.i32(group.z) && f.records(group.chunks, [&f](far_buildings::FarBuildingChunk& item) {
        return f.i32(item.i) && f.i32(item.j) && f.i32(item.base) && f.list(item.coords) && f.list(item.colours);
      });
  if (!ok) return std::unexpected(f.take_error());
  return group;
}

void write_cliff_record(const CliffRecord& record, Writer& out) {
  out.write_f64x3(record.triple);
  out.write_f64(record.value);
  out.write_u64(record.a);
  out.write_u64(record.b);
}

std::expected<CliffRecord, std::string> read_cliff_record(ov_platform::wire::Reader& in) {
  FieldReader f(in);
  CliffRecord r;
  if (!(f.f64s(r.triple) && f.f64(r.value) && f.u64(r.a) && f.u64(r.b))) return std::unexpected(f.take_error());
  return r;
}

void write_cover_record(const CoverRecord& record, Writer& out) {
  out.write_u16(record.kind);
  out.write_u8(record.variant);
  for (std::uint32_t v : record.triple) out.write_u32(v);
  // The braces set the wire order of these five words; read_cover_record has to name them in the
  // same order.
  for (std::uint32_t v : {record.word, record.a, record.b, record.c, record.d}) out.write_u32(v);
  for (std::uint32_t v : record.pair) out.write_u32(v);
  out.write_u32(record.e);
}

std::expected<CoverRecord, std::string> read_cover_record(ov_platform::wire::Reader& in) {
  FieldReader f(in);
  CoverRecord r;
  const bool ok = f.u16(r.kind) && f.u8(r.variant) && f.u32(r.triple[0]) && f.u32(r.triple[1]) &&
                  f.u32(r.triple[2]) && f.u32(r.word) && f.u32(r.a) && f.u32(r.b) && f.u32(r.c) &&
                  f.u32(r.d) && f.u32(r.pair[0]) && f.u32(r.pair[1]) && f.u32(r.e);
  if (!ok) return std::unexpected(f.take_error());
  return r;
}

}  // namespace ov_world::record_codecs
