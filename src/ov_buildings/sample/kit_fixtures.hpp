// This file defines small kit draw lists for tests and benchmarks: frames, a gable-roofed house of wall quads
// and roof strips, and a box building of one template draw.
#pragma once

#include "ov_buildings/draws.hpp"
#include "ov_buildings/settle.hpp"

#include <cstdint>

namespace ov_buildings::sample {

// The identity frame moved by (x, y, z).
draws::Matrix translation(float x, float y, float z);

// A frame turned about y by `degrees` (building x towards chunk -z for +90) and moved by (x, y, z).
draws::Matrix turned(float degrees, float x, float y, float z);

// The sizes of a gable house.
struct House {
  float length = 8;  // along x
  float width = 6;   // along z
  float wall_height = 3;
  float roof_rise = 3;  // ridge height above the wall tops; the ridge runs along x at z = width / 2
  std::uint8_t wall_surface = 0;
  std::uint8_t roof_surface = 4;
};

// Appends a house on `frame` (which must exist) to the list: four wall quads facing out (counter-clockwise
// seen from outside), then the north roof strip (ending at z = width) and the south roof strip (starting at
// z = 0). Both strips have the same area, so the south one, drawn later, is the main plane and the ridge axis
// is +x. Uses transform 0, which is added as the identity when the list has no transforms.
void add_house(draws::KitDraws& list, std::uint32_t frame, const House& house = {});

// Appends a box building on `frame`: one `Template` draw with the given box (sizes, then centre).
void add_box(draws::KitDraws& list, std::uint32_t frame, const draws::Box& box, std::uint8_t surface);

// A settle record for `frame` that deforms nothing: zero lean, taper, sag and noise, a box of ±10 m along
// and lateral and 0…6 m high around the frame's origin, eaves at 3 m and the ridge at 6 m.
settle::BuildingSettle still_settle(const draws::Matrix& frame,
                                    settle::SettleStyle style = settle::SettleStyle::Roofed);

}  // namespace ov_buildings::sample
