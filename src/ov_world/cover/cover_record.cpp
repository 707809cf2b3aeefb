/*
 * Copies a plant into its record and back by reinterpreting each float's bits, not converting its
 * value: 1.0f travels as 0x3F800000, and -0.0f keeps its sign.
 */
#include "ov_world/cover/cover_record.hpp"

#include <bit>

namespace ov_world::cover {

record_codecs::CoverRecord to_cover_record(const CoverPlant& plant) {
  const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  record_codecs::CoverRecord r;
  r.kind = plant.draw_kind;
  r.variant = plant.variant;
  r.triple = {bits(plant.x), bits(plant.y), bits(plant.z)};
  r.word = bits(plant.yaw);
  r.a = bits(plant.width);
  r.b = bits(plant.height);
  r.c = bits(plant.shade);
  r.d = bits(plant.tilt);
  r.pair = {bits(plant.lean[0]), bits(plant.lean[1])};
  r.e = bits(plant.wood_shade);
  return r;
}

// Must mirror to_cover_record slot for slot. Most slots are plain 32-bit words, so two swapped
// ones would still compile and only show up as wrong plant shapes or positions.
CoverPlant from_cover_record(const record_codecs::CoverRecord& r) {
  const auto value = [](std::uint32_t v) { return std::bit_cast<float>(v); };
  CoverPlant p;
  p.lean = {value(r.pair[0]), value(r.pair[1])};
  p.x = value(r.triple[0]);
  p.y = value(r.triple[1]);
  p.z = value(r.triple[2]);
  p.yaw = value(r.word);
  p.width = value(r.a);
  p.height = value(r.b);
  p.shade = value(r.c);
  p.tilt = value(r.d);
  p.wood_shade = value(r.e);
  p.draw_kind = r.kind;
  p.variant = r.variant;
  return p;
}

}  // namespace ov_world::cover
