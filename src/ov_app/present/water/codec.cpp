/*
 * Turns water jobs, mesh results and the river list into bytes, and reads mesh results back. Each
 * encoder fills a Writer and takes its buffer; the decoder runs a Reader over the input and hands
 * the first error up through OV_TRY. The bytes carry no field names or tags, so both sides must
 * keep the same order and widths.
 */
#include "ov_app/present/water/codec.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/try.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"

#include <fmt/format.h>

#include <utility>

namespace ov_app::water {
namespace {

using ov_platform::wire::Reader;
using ov_render::water::WaterMesh;

// A u64 count, then that many records as one block; "too long" when their bytes overflow 64 bits.
template <class T>
std::expected<std::vector<T>, std::string> read_list(Reader& in) {
  OV_TRY(const std::uint64_t count, in.read_u64());
  return in.read_records<T>(count);
}

// Follows the order in which encode_water_mesh writes after its presence byte. A field moved on
// one side alone would make the later reads take the wrong bytes.
std::expected<WaterMesh, std::string> read_mesh(Reader& in) {
  WaterMesh mesh;
  OV_TRY(mesh.vertices, read_list<ov_render::water::WaterVertex>(in));
  OV_TRY(mesh.indices, read_list<std::uint16_t>(in));
  OV_TRY(mesh.lowest, in.read_f32());
  OV_TRY(mesh.highest, in.read_f32());
  OV_TRY(mesh.block_centres, read_list<ov_render::Vec3>(in));
  OV_TRY(mesh.block_size, in.read_f32());
  OV_TRY(mesh.spray, read_list<ov_render::water::SprayPoint>(in));
  return mesh;
}

}  // namespace

ov_platform::LaneMessage encode_water_job(const WaterJob& job) {
  if (!job.slots[4]) ov_base::fatal("the chunk itself");
  if (!job.rivers) ov_base::fatal("water job without its river list");
  ov_platform::LaneMessage message;
  ov_platform::wire::Writer out;
  // An empty slot still writes its flag, so the position tells which slot an id belongs to. With
  // slot 4 alone filled: 9 flags and two u32 ids, 17 bytes.
  for (const auto& slot : job.slots) {
    out.write_u8(slot ? 1 : 0);
    if (slot) out.write_u32(message.attach(slot));
  }
  out.write_u32(message.attach(job.rivers));
  message.bytes = out.take();
  return message;
}

std::vector<std::uint8_t> encode_water_mesh(const std::optional<WaterMesh>& mesh) {
  ov_platform::wire::Writer out;
  out.write_u8(mesh ? 1 : 0);
  if (mesh) {
    out.write_counted_records(std::span(mesh->vertices));
    out.write_counted_records(std::span(mesh->indices));
    out.write_f32(mesh->lowest);
    out.write_f32(mesh->highest);
    out.write_counted_records(std::span(mesh->block_centres));
    out.write_f32(mesh->block_size);
    out.write_counted_records(std::span(mesh->spray));
  }
  return out.take();
}

std::expected<std::optional<WaterMesh>, std::string> decode_water_mesh(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  std::optional<WaterMesh> mesh;
  OV_TRY(const std::uint8_t present, in.read_u8());
  if (present != 0) {
    OV_TRY(mesh, read_mesh(in));
  }
  // Catches a zero presence byte with data behind it as well as a mesh with a tail.
  if (!in.at_end()) return std::unexpected(fmt::format("{} bytes left over", in.remaining()));
  return mesh;
}

std::vector<std::uint8_t> write_river_list(const RiverList& rivers) {
  ov_platform::wire::Writer out;
  out.write_u64(rivers.size());
  for (const River& river : rivers) {
    // Pointers, because a braced list of the vectors themselves would copy each one.
    for (const std::vector<double>* list : {&river.x, &river.z, &river.distance, &river.half_width}) {
      out.write_counted_records(std::span(*list));
    }
  }
  return out.take();
}

}  // namespace ov_app::water
