// This file defines the rain and snow block: the 20560-byte storage record the rain shader reads (drops
// and flakes are made in the vertex shader from hashes of their index, so the block holds only amounts,
// colours, the ground and roof heights around the eye and the lightning), the pass's counts, and `update`,
// which turns the frame's weather record into them. The shader's two integer helpers have C++ twins here.
//
//   rain::RainState rain;                    // heights "none", counts 0, density scale 1
//   rain::update(rain, &weather);            // or nullptr: nothing falls
//   rain::set_bolts(rain, vertices);         // up to 64 segments of two vertices
#pragma once

#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace ov_render::rain {

inline constexpr std::uint32_t kMaxDrops = 5000;
inline constexpr std::uint32_t kMaxFlakes = 9000;
inline constexpr std::uint32_t kGrid = 48;
inline constexpr std::size_t kHeights = std::size_t{kGrid} * kGrid;  // 2304
inline constexpr std::uint32_t kBoltVertices = 128;
inline constexpr float kNoHeight = -1.0e9f;

struct RainBlock {
  Vec4 eye{};    // eye (render space); w time mod 1600
  Vec4 wrap{};   // world x, z of the eye; amount min(strength, 1); sheet strength
  Vec4 slant{};  // xy wind lean; zw render-space position of heights cell (0, 0)
  Vec4 color{};  // rain colour; w drops
  Vec4 flake{};  // snow colour; w flakes
  std::array<std::array<float, 2>, kHeights> heights{};  // (ground, roof), rows by z then x
  std::array<Vec4, kBoltVertices> bolt{};                 // segment vertices: xyz render space, w opacity
};
static_assert(sizeof(RainBlock) == 20560);

// The frame's weather, as the frame sync hands it over.
struct Weather {
  float strength = 0.0f;
  double time = 0.0;
  Vec3 eye{};
  std::array<double, 2> world{};
  float sheet = 0.0f;
  Vec4 slant{};
  Vec3 rain_color{};
  float snow = 0.0f;  // share of the fall that is snow
  Vec3 flake_color{};
  std::span<const std::array<float, 2>> heights;
};

struct RainState {
  RainBlock block;
  std::uint32_t drops = 0;
  std::uint32_t flakes = 0;
  std::uint32_t bolt_vertices = 0;
  float density = 1.0f;  // the particles quality knob, 0.25 to 1

  RainState();
};

// Without a record, or with a strength of at most 0.005 (or NaN), nothing falls and nothing else changes.
// Else drops = ceil((1 − s) × 5000 a k) and flakes = ceil(√a × 9000 s k) for a = min(strength, 1), the snow
// share s in 0..1 and the density scale k, and the block takes the record (the first 2304 height pairs).
void update(RainState& state, const Weather* weather);

// Copies up to 128 bolt vertices (pairs make segments) and sets the bolt vertex count.
void set_bolts(RainState& state, std::span<const Vec4> vertices);

// True when the rain pass has anything to draw.
bool has_fall(const RainState& state);

// The rain shader's integer helpers `hash1` and `heights_cell` (GLSL), twins of the two below.
std::string_view rain_functions_text();

// The shader's index hash into [0, 1), in wrapping 32-bit arithmetic.
float hash1(std::uint32_t n);

// The heights cell the shader reads at render-space (x, z): the offset from `slant`.zw rounded to the
// nearest whole metre, halves to the even one, clamped to the grid. Gives the index into `heights`.
std::uint32_t heights_index(const RainBlock& block, float x, float z);

}  // namespace ov_render::rain
