/*
 * Answers lookups on the constant kind table by index. `plant_kind` is the bounds gate, and
 * `plant_shape_class` goes through it before reading the row's name, so a bad index stops there as
 * well.
 */
#include "ov_world/cover/plant_kinds.hpp"

#include "ov_base/fatal.hpp"

#include <algorithm>

namespace ov_world::cover {
namespace {

struct ShapeRow {
  std::string_view name;
  std::uint8_t shape;
};

// Classes decided by the name before the flat column.
constexpr std::array<ShapeRow, 26> kShapeClasses{{
    {"maleFern", 2},       {"hardFern", 2},        {"hartsTongue", 2},     {"ladyFern", 3},    {"ramsons", 4},
    {"bluebell", 4},       {"greatWoodrush", 4},   {"lilyOfTheValley", 4}, {"oakFern", 5},     {"polypody", 5},
    {"beechFern", 5},      {"bracken", 6},         {"cabbage", 7},         {"sphagnum", 7},    {"setStone", 7},
    {"reindeerLichen", 7}, {"creepingJuniper", 7}, {"crowberry", 7},       {"mossMound", 7},   {"saxifrage", 7},
    {"mossyStone", 7},     {"mossCushion", 7},     {"mossCampion", 7},     {"lichenStone", 7}, {"haircapMoss", 7},
    {"icelandMoss", 7},
}};

}  // namespace

const PlantKind& plant_kind(std::size_t index) {
  if (index >= kPlantKindCount) ov_base::fatal("plant kind {} is not below {}", index, kPlantKindCount);
  return kPlantKinds[index];
}

std::span<const PlantKind, kPlantKindCount> plant_kinds() { return kPlantKinds; }

// An exact name match in the class table wins over the flat column: crowberry has flat 1 but gets
// 7, and greatWoodrush has flat 0 but gets 4. Twigs is not listed, so it keeps its flat value 1.
// Renaming a kind in only one of the two tables silently drops it back to its flat value.
std::uint8_t plant_shape_class(std::size_t index) {
  const PlantKind& kind = plant_kind(index);
  const auto* row =
      std::find_if(kShapeClasses.begin(), kShapeClasses.end(), [&](const ShapeRow& r) { return r.name == kind.name; });
  return row != kShapeClasses.end() ? row->shape : kind.flat;
}

}  // namespace ov_world::cover
