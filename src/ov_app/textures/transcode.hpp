// This file defines `transcode_texture`, the texture loaders' job that turns a KTX2 texture file into a
// picture in the GPU format the renderer chose. It reads the file's header and level index and passes the
// levels of uncompressed RGBA8 and RG8 files through as they are, and those of BC1, BC5 and BC7 files when
// the device takes BC textures. Files holding a Basis Universal payload (ETC1S or UASTC) are refused with
// "Basis Universal payload: no transcoder on this platform": the platform has no transcoder, so a model's
// picture slot stays empty (drawn with the default texture) and the model is still shown.
//
// Every length and offset of the file is checked before it is read. Pure; any thread.
#pragma once

#include "ov_app/textures/texture_codec.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace ov_app::textures {

// Picture format numbers of `TexturePicture::format`.
inline constexpr std::uint8_t kFormatBc1 = 0;
inline constexpr std::uint8_t kFormatBc5 = 1;
inline constexpr std::uint8_t kFormatBc7 = 2;
inline constexpr std::uint8_t kFormatRgba8 = 7;
inline constexpr std::uint8_t kFormatRg8 = 8;

// The texture mode of a device that takes BC textures (the renderer's compression family `Bc`).
inline constexpr std::uint8_t kModeBc = 0;
// The widest and tallest picture read, pixels.
inline constexpr std::uint32_t kMostSide = 16384;

// The picture of a KTX2 file for a device of texture mode `mode` (the renderer's compression family), or
// the reason there is none. `kind` 0 asks for a colour picture, which sets the picture's flag; any other
// kind (1 for normal maps) leaves it clear.
std::expected<TexturePicture, std::string> transcode_ktx2(std::span<const std::uint8_t> file, std::uint8_t kind,
                                                          std::uint8_t mode);

// The texture lane's job: `transcode_ktx2` of the job's data, kind (`target`) and mode (`option`).
TextureReply transcode_texture(const TextureJob& job);

}  // namespace ov_app::textures
