/*
 * Writes a texture job to bytes and reads a reply back, both field by field in a fixed order with
 * no names or padding, so each side must keep the same order. A failed read leaves the function at
 * once through OV_TRY with the reader's error text.
 */
#include "ov_app/textures/texture_codec.hpp"

#include "ov_base/try.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"

#include <fmt/format.h>

namespace ov_app::textures {
namespace {

using ov_platform::wire::Reader;

std::expected<TexturePicture, std::string> read_picture(Reader& in) {
  TexturePicture picture;
  OV_TRY(picture.format, in.read_u8());
  // Checked before the later fields are read, so a bad format is reported even when the rest is
  // cut short.
  if (picture.format > kLastTextureFormat) return std::unexpected(fmt::format("Format {}?", picture.format));
  OV_TRY(picture.flag, in.read_bool());
  OV_TRY(picture.width, in.read_u32());
  OV_TRY(picture.height, in.read_u32());
  OV_TRY(const std::uint64_t levels, in.read_len());
  // Each level takes at least its 8-byte length, so the count checked against the bytes left bounds this.
  picture.levels.reserve(static_cast<std::size_t>(levels / 8));
  for (std::uint64_t i = 0; i < levels; ++i) {
    OV_TRY(const std::uint64_t size, in.read_len());
    OV_TRY(std::vector<std::uint8_t> level, in.read_bytes(size));
    picture.levels.push_back(std::move(level));
  }
  return picture;
}

}  // namespace

ov_platform::LaneMessage encode_texture_job(const TextureJob& job) {
  ov_platform::wire::Writer out;
  out.write_bytes(job.data);
  out.write_u8(job.target);
  out.write_u8(job.option);
  return {out.take(), {}};
}

std::expected<TextureReply, std::string> decode_texture_reply(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  TextureReply reply;
  OV_TRY(const std::uint8_t tag, in.read_u8());
  // Tag 0 announces a picture; any other value is taken as an error text.
  if (tag != 0) {
    OV_TRY(reply, in.read_string());
  } else {
    OV_TRY(reply, read_picture(in));
  }
  // Leftover bytes mean the two sides disagree about the layout, so the whole reply is refused.
  if (!in.at_end()) return std::unexpected(fmt::format("{} bytes left over", in.remaining()));
  return reply;
}

}  // namespace ov_app::textures
