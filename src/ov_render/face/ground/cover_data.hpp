// This file defines the ground cover's plain records, the bytes its shaders read, apart from the pass
// (`cover.hpp`) so that what fills them needs none of the GPU side:
//
//   Kind  a kind's 80-byte block          Inst  one plant, 28 bytes        Run   one kind's run of a chunk
//   Wind  the 240-byte wind block         Vert  a kind vertex, 48 bytes
#pragma once

#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstdint>

namespace ov_render::cover {

// A kind's block (five vec4), as the cover shaders read it.
struct Kind {
  Vec4 size{};   // own width and height, vertices per variant, alpha cut-out
  Vec4 band0{};  // fade in from x to y (when y > 0), fade out from z to w
  Vec4 band1{};  // x to y: the kept share moves toward z; w: lying mode
  Vec4 look{};   // variant count, wind amplitude, sheen, shading mode
  Vec4 keep{};   // x: share of instances kept
  friend bool operator==(const Kind&, const Kind&) = default;
};
static_assert(sizeof(Kind) == 80);

// One plant as the cover shader's instance step reads it (28 bytes, little-endian).
struct Inst {
  std::array<float, 3> pos{};           // relative to the chunk corner
  std::array<std::uint16_t, 2> size{};  // unorm16: width and height over 8 m
  std::array<std::uint8_t, 4> look{};   // unorm8: yaw as a share of a turn, variant, light, warm
  std::array<std::int16_t, 2> lean{};   // snorm16
  std::array<std::uint8_t, 4> under{};  // unorm8: x the wood shade
  friend bool operator==(const Inst&, const Inst&) = default;
};
static_assert(sizeof(Inst) == 28);

// One run of a chunk's instances: one kind's [first, end).
struct Run {
  std::uint32_t first = 0;
  std::uint16_t kind = 0;
  std::uint32_t end = 0;
};

// The wind block (fifteen vec4, 240 bytes) both wind buffers hold.
struct Wind {
  Vec4 dir_base{};                // xy direction (unit), z base strength, w travel phase of the gust front
  std::array<Vec4, 5> gusts{};    // x front position, y half width, z strength
  Vec4 misc{};                    // x travel scale (m a phase unit), y sway time (s), zw render to world-fixed xz
  std::array<Vec4, 8> treaders{};  // xy render-space xz, z radius, w strength (0 or below: empty)
  friend bool operator==(const Wind&, const Wind&) = default;
};
static_assert(sizeof(Wind) == 240);
inline constexpr std::uint64_t kTreadersOffset = 112;

// A kind vertex (three vec4), as the cover shaders fetch it from "cover kind vertices".
struct Vert {
  Vec4 pos{};     // xyz; w not read
  Vec4 normal{};  // xyz; w the shade factor (1 when below 0.01)
  Vec4 uv{};      // xy picture coordinates, z the place along the blade
};
static_assert(sizeof(Vert) == 48);

}  // namespace ov_render::cover
