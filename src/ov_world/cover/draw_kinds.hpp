// This file defines the cover draw kinds: what each of the 150 draw kinds of a grown cover item is for
// the drawing side (model, fade and thinning distances, sway, model parts and class bytes). Rows 0 to 119
// follow the plant kinds; 120 to 138 are the blades, tufts, props, carpets and cards; then one close
// model per mushroom kind, the honey fungus prop's and bracken's. The grow driver (grow.hpp) assigns the
// extra draw kinds by the same mushroom count.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ov_world::cover {

// One draw kind.
struct DrawKind {
  std::string model;                // asset path
  std::array<float, 2> fade_in{};   // metres; 0, 0: present from the eye on
  std::array<float, 2> fade_out{};  // metres
  float thin_start = 0.0f;          // metres; 0, 0: no thinning
  float thin_end = 0.0f;
  float thin_keep = 1.0f;       // share kept beyond thin_end
  std::array<float, 2> sway{};  // amplitude, then wind sheen; 0, 0 for flat kinds
  std::uint8_t first_part = 0;  // first model part used
  std::uint8_t part_count = 0;  // 0: the whole model
  std::uint8_t mode = 0;        // 3 blades and cards, 2 tufts, 0 otherwise
  std::uint8_t draw_class = 0;  // shape class for plants; 8 generic; 9 mushroom; 10 bracken; 11 fern prop
  std::uint8_t flat = 0;
  friend bool operator==(const DrawKind&, const DrawKind&) = default;
};

// The table (`DRAW_KINDS`), 150 rows indexed by draw kind, built on first use.
const std::vector<DrawKind>& draw_kinds();

// The close model of a fungus; a name not in the list stops the program with "a mushroom model for the fungus".
std::string_view mushroom_model(std::string_view fungus);

}  // namespace ov_world::cover
