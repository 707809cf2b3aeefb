// This file defines the ground colour pass, the second per-vertex pass of the ground mesh job: for each of a
// chunk's 4,225 vertices the ground's albedo and its share of rock on steep ground, as one colour word. The
// colour blends the palettes of the regions around the vertex (`region_ground_tint`), then applies the
// ground kind, snow, trails, crops, flowering plants, heather and waterfall spray.
#pragma once

#include "ov_world/ground_inputs.hpp"

#include <cstdint>
#include <vector>

namespace ov_world::ground {

// A colour word: byte 0 red, 1 green, 2 blue (sRGB), 3 the rock share (linear); little-endian.
using ColourWord = std::uint32_t;

// The bytes of a word, red first.
std::array<std::uint8_t, 4> word_bytes(ColourWord word);

// Fills `out` with the 4,225 colour words of the chunk, in grid order.
void colour_ground(const GroundInputs& in, std::vector<ColourWord>& out);

}  // namespace ov_world::ground
