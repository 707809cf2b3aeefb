// This file defines the frame-generation mode bytes the renderer and the settings share: 0..2 the own generation
// ("Ombrevel 2x", "3x", "4x"), 3..7 the vendor's ("DLSS 2x" .. "DLSS Dynamic"), `kModeOff`, and `kNoRequest` in
// the pending slot when nothing was asked. The modes themselves are `state.hpp`'s.
#pragma once

#include <cstdint>

namespace ov_render::framegen {

inline constexpr std::uint8_t kModeOff = 255;
inline constexpr std::uint8_t kNoRequest = 254;

}  // namespace ov_render::framegen
