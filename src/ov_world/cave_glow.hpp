// This file defines `CaveGlow`, a glowing spot in a cave that the cave light turns into light, and the reader
// of the cave glow file (`chunks/caveglow.txt`): one glow a line, x, y, z and strength as four numbers among
// the line's words. The region map holds the list the loader read.
#pragma once

#include <string_view>
#include <vector>

namespace ov_world::regions {

// A glowing spot in a cave, in world metres (y is height), with its strength.
struct CaveGlow {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float strength = 0.0f;

  friend bool operator==(const CaveGlow&, const CaveGlow&) = default;
};

// The glows of a cave glow file's text, in file order. A line gives a glow when exactly four of its words
// read as numbers (words that are not numbers are skipped); other lines give none. Never fails. The loader
// decodes the file's bytes lossily first, so a damaged byte is a word that is no number.
std::vector<CaveGlow> parse_cave_glows(std::string_view text);

}  // namespace ov_world::regions
