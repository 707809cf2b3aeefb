// This file defines the wire forms of every "texture" lane, which turns compressed texture files into GPU
// pictures on the job pool: the job (the file's bytes, the kind of picture asked for and the requester's
// option), its encoder, and the decoder of a reply (the picture, or the transcoding job's error text).
#pragma once

#include "ov_platform/lane_attachment.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ov_app::textures {

// The lanes' name; each texture loader has a lane of its own by this name.
inline constexpr std::string_view kTextureLane = "texture";

// A texture job.
struct TextureJob {
  std::vector<std::uint8_t> data;  // the texture file as read from the assets
  std::uint8_t target = 0;         // the kind of picture asked for (the transcoder tells 1, 2, 3 and others)
  std::uint8_t option = 0;         // the requester's second choice, passed through to the transcoder
};

// The highest GPU pixel format number of a picture (the texture loader's list runs from 0).
inline constexpr std::uint8_t kLastTextureFormat = 8;

// A transcoded picture.
struct TexturePicture {
  std::vector<std::vector<std::uint8_t>> levels;  // each in `format`
  std::uint32_t width = 0;                        // pixels
  std::uint32_t height = 0;
  std::uint8_t format = 0;  // 0 .. kLastTextureFormat
  bool flag = false;        // a property the transcoder sets, carried as it is
  friend bool operator==(const TexturePicture&, const TexturePicture&) = default;
};

// A reply: the picture, or the transcoding job's error text.
using TextureReply = std::variant<TexturePicture, std::string>;

// The data's u64 length, the data, then target and option (data + 10 bytes), with no attachments.
ov_platform::LaneMessage encode_texture_job(const TextureJob& job);

// A reply from its bytes, or a decode error: the reader's texts, "Format {}?" for a format past the list,
// "{} bytes left over".
std::expected<TextureReply, std::string> decode_texture_reply(std::span<const std::uint8_t> bytes);

}  // namespace ov_app::textures
