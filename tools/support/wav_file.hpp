// This file defines the WAV writer of the sound tools: interleaved stereo floats as a 16-bit PCM file, each
// sample converted as the platform's audio output converts it. Header-only: the tools that include it link
// the platform library already.
#pragma once

#include "ov_devices/audio.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

namespace ov_tools {

// Writes `stereo` (left, right, left, ...) at `rate` frames a second; false when the file could not be written.
inline bool write_wav(const std::filesystem::path& path, std::span<const float> stereo, std::uint32_t rate) {
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto u16 = [&](std::uint16_t v) {
    out.put(static_cast<char>(v & 0xFF));
    out.put(static_cast<char>(v >> 8));
  };
  const auto data = static_cast<std::uint32_t>(stereo.size() * 2);
  out.write("RIFF", 4);
  u32(36 + data);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(2);
  u32(rate);
  u32(rate * 4);
  u16(4);
  u16(16);
  out.write("data", 4);
  u32(data);
  for (const float v : stereo) u16(static_cast<std::uint16_t>(ov_platform::audio::convert_sample<std::int16_t>(v)));
  return static_cast<bool>(out);
}

}  // namespace ov_tools
