/*
 * Turns the request and the answer of the "png" lane into bytes and back through the wire writer
 * and reader. One leading byte of an answer picks the picture or the failure, and the two encoders
 * that take the parts are the ones that write it. Both decoders read the fields in the order they
 * were written, pass on the first reader error and refuse input that goes on after the last field.
 */
#include "ov_app/files/png_lane.hpp"

#include "ov_base/try.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"

#include <fmt/format.h>

#include <utility>

namespace ov_app::files::png_lane {

std::vector<std::uint8_t> encode_png_request(std::span<const std::uint8_t> file) {
  ov_platform::wire::Writer out;
  out.write_bytes(file);
  return out.take();
}

std::expected<std::vector<std::uint8_t>, std::string> decode_png_request(std::span<const std::uint8_t> bytes) {
  ov_platform::wire::Reader in(bytes);
  OV_TRY(const std::uint64_t length, in.read_len());
  OV_TRY(std::vector<std::uint8_t> file, in.read_bytes(length));
  // Without this check a request with trailing bytes would pass as a whole file; three extra bytes
  // give "3 bytes left over".
  if (!in.at_end()) return std::unexpected(fmt::format("{} bytes left over", in.remaining()));
  return file;
}

std::vector<std::uint8_t> encode_png_picture(std::int32_t width, std::int32_t height,
                                             std::span<const std::uint8_t> pixels) {
  ov_platform::wire::Writer out;
  out.write_u8(0);
  out.write_i32(width);
  out.write_i32(height);
  out.write_bytes(pixels);
  return out.take();
}

std::vector<std::uint8_t> encode_png_failure(std::string_view message) {
  ov_platform::wire::Writer out;
  out.write_u8(1);
  out.write_string(message);
  return out.take();
}

// Adds no layout of its own, so an answer encodes to the same bytes whether it comes as a variant
// or as its parts.
std::vector<std::uint8_t> encode_png_answer(const PngAnswer& answer) {
  if (const auto* picture = std::get_if<PngPicture>(&answer)) {
    return encode_png_picture(picture->width, picture->height, picture->pixels);
  }
  return encode_png_failure(std::get<PngFailed>(answer).message);
}

std::expected<PngAnswer, std::string> decode_png_answer(std::span<const std::uint8_t> bytes) {
  ov_platform::wire::Reader in(bytes);
  PngAnswer answer;
  OV_TRY(const std::uint8_t tag, in.read_u8());
  if (tag == 0) {
    PngPicture picture;
    OV_TRY(picture.width, in.read_i32());
    OV_TRY(picture.height, in.read_i32());
    OV_TRY(const std::uint64_t length, in.read_len());
    OV_TRY(picture.pixels, in.read_bytes(length));
    answer = std::move(picture);
  } else {
    OV_TRY(std::string message, in.read_string());
    answer = PngFailed{std::move(message)};
  }
  if (!in.at_end()) return std::unexpected(fmt::format("{} bytes left over", in.remaining()));
  return answer;
}

}  // namespace ov_app::files::png_lane
