// This file defines the particle system's emitter record as plain data: the effects presenter's kind table
// is a list of `Emitter` records (a kind, its flags, its counts, colours, sizes, life and motion), which the
// system keeps in its emitter buffer and the bursts name by index (`system.hpp`). Nothing here touches the
// GPU.
#pragma once

#include <array>
#include <cstdint>

namespace ov_render::particles {

// An emitter's kind (`count[2]`) and its flags (`count[3]`, or-ed).
enum Kind : std::uint32_t { KIND_GLOW = 0, KIND_SPARK = 1, KIND_CHIP = 2, KIND_PUFF = 3, KIND_FLAME = 4 };
enum Flag : std::uint32_t {
  FLAG_LANDS = 1,
  FLAG_UP_ABS = 2,
  FLAG_LINE = 4,
  FLAG_EVEN = 8,
  FLAG_RESTED = 16,
  FLAG_DRIFTS = 32,
  FLAG_POINT_GLOW = 64,
};

using Vec4 = std::array<float, 4>;

// One kind of the table: what a burst of it starts, in the emitter buffer's 144-byte form.
struct Emitter {
  Vec4 count{};  // base count, count per burst scale, kind, flags
  Vec4 color_a{}, color_b{};
  Vec4 size{};    // start range, end range (end = start when w < 0)
  Vec4 life{};    // lifetime range, vertical acceleration, drag
  Vec4 motion{};  // flutter, blink range, spawn jitter radius
  Vec4 place{};   // ring radius, vertical offset range, lowest speed
  Vec4 speed{};   // highest speed, weights of the burst, random and ring directions
  Vec4 up{};      // extra upward speed range, vertical scale of the random direction
};
static_assert(sizeof(Emitter) == 144);

}  // namespace ov_render::particles
