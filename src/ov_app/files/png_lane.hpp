// This file defines the byte forms of the picture-decoding lane "png": its request (the picture file's bytes as
// one length-prefixed byte string) and its answer (the decoded picture, or why decoding failed). Every decode
// the game runs goes through them (image_decode.hpp): the job reads its request and writes its answer as bytes,
// and the drain decodes the answer with `decode_png_answer`, the same decoder the fuzz target runs.
// `ov_app::neighbours` names these records and functions for the frame sync's readers.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ov_app::files::png_lane {

// A decoded "png" answer: the picture, or why it failed.
struct PngPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;
  friend bool operator==(const PngPicture&, const PngPicture&) = default;
};
struct PngFailed {
  std::string message;
  friend bool operator==(const PngFailed&, const PngFailed&) = default;
};
using PngAnswer = std::variant<PngPicture, PngFailed>;

// The "png" lane's request: the file's bytes as one length-prefixed byte string.
std::vector<std::uint8_t> encode_png_request(std::span<const std::uint8_t> file);
// The file's bytes of a request; bytes left over fail with "N bytes left over", short input with the reader's
// error.
std::expected<std::vector<std::uint8_t>, std::string> decode_png_request(std::span<const std::uint8_t> bytes);

// An answer's bytes: tag 0, width, height (i32) and the pixels (u64 length, bytes); or tag 1 and the message.
std::vector<std::uint8_t> encode_png_answer(const PngAnswer& answer);
// The bytes of a decoded answer and of a failed one, written straight from their parts.
std::vector<std::uint8_t> encode_png_picture(std::int32_t width, std::int32_t height,
                                             std::span<const std::uint8_t> pixels);
std::vector<std::uint8_t> encode_png_failure(std::string_view message);
// A "png" answer from its bytes: tag 0, width, height (i32) and the pixels (u64 length, bytes); any other tag
// and a UTF-8 message. Bytes left over fail with "N bytes left over"; short input with the reader's error.
std::expected<PngAnswer, std::string> decode_png_answer(std::span<const std::uint8_t> bytes);

}  // namespace ov_app::files::png_lane
