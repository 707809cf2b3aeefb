/*
 * Writes a ground-mesh job as ids plus attachments and reads a job's answer back into a mesh. Both
 * directions depend on a fixed field order without tags, so a change in the order of writes or
 * reads has to be made on the other side of the lane too.
 */
#include "ov_app/present/ground/ground_codec.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/try.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"

#include <fmt/format.h>

#include <limits>

namespace ov_app::terrain {
namespace {

using ov_platform::wire::Reader;

// A present object takes five bytes, flag 1 and its id; a null one takes the single byte 0. Two
// such fields make a request 10 to 18 bytes long.
void write_optional(ov_platform::wire::Writer& out, ov_platform::LaneMessage& message,
                    const std::shared_ptr<const ov_platform::LaneAttachment>& object) {
  out.write_u8(object ? 1 : 0);
  if (object) out.write_u32(message.attach(object));
}

std::expected<GroundMesh, std::string> read_mesh(Reader& in) {
  GroundMesh mesh;
  OV_TRY(const std::uint64_t vertices, in.read_len());
  OV_TRY(mesh.vertices, in.read_records<GroundVertex>(vertices));
  OV_TRY(mesh.min_height, in.read_f32());
  OV_TRY(mesh.max_height, in.read_f32());
  // The flag keeps "no indices" apart from an empty list: 0 leaves the optional unset, while a
  // count of 0 sets it to an empty array.
  OV_TRY(const std::uint8_t has_indices, in.read_u8());
  if (has_indices != 0) {
    OV_TRY(const std::uint64_t count, in.read_len());
    OV_TRY(mesh.indices, in.read_u16_array(count));
  }
  OV_TRY(const std::uint8_t has_solids, in.read_u8());
  // A mesh without solids has the empty bounds.
  mesh.solids_low = std::numeric_limits<float>::infinity();
  mesh.solids_high = -std::numeric_limits<float>::infinity();
  if (has_solids != 0) {
    OV_TRY(const std::uint64_t count, in.read_len());
    OV_TRY(mesh.solids, in.read_records<SolidVertex>(count));
    OV_TRY(mesh.solids_low, in.read_f32());
    OV_TRY(mesh.solids_high, in.read_f32());
  }
  return mesh;
}

}  // namespace

ov_platform::LaneMessage encode_ground_job(const GroundJob& job) {
  // Checked before anything is attached, since both ids are written without a presence flag.
  if (!job.content || !job.falls) ov_base::fatal("ground-mesh job without its chunk content or falls");
  ov_platform::LaneMessage message;
  ov_platform::wire::Writer out;
  // Ids go out in the order content, regions, falls, paving; so are the attachments listed.
  out.write_u32(message.attach(job.content));
  write_optional(out, message, job.regions);
  out.write_u32(message.attach(job.falls));
  write_optional(out, message, job.paving);
  message.bytes = out.take();
  return message;
}

std::expected<GroundAnswer, std::string> decode_ground_answer(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  GroundAnswer answer;
  OV_TRY(const std::uint8_t present, in.read_u8());
  if (present != 0) {
    OV_TRY(answer, read_mesh(in));
  }
  // A reader that stops early would hide a mismatch in the format: the bytes {0, 0} decode as no
  // mesh with one byte over, which is an error.
  if (!in.at_end()) return std::unexpected(fmt::format("{} bytes left over", in.remaining()));
  return answer;
}

}  // namespace ov_app::terrain
