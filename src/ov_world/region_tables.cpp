#include "ov_world/region_tables.hpp"

#include "ov_base/fatal.hpp"

#include <algorithm>

namespace ov_world::regions {

namespace {

struct AirRow {
  std::string_view name;
  RegionAir air;
};

// Air rows by name; every other name is neutral. Tint colours are given to four significant digits.
constexpr std::array kAirRows = {
    AirRow{"dark", {0.92f, 2.5f, 0.96f, 30.0f, 0.0f, 0.85f, 1.5f, 1.8f, 0.85f, {0.05127f, 0.1170f, 0.1070f}}},
    AirRow{"glowcap", {0.8f, 2.6f, 0.7f, 20.0f, 0.0f, 0.6f, 1.5f, 1.8f, 0.85f, {0.05127f, 0.1170f, 0.1070f}}},
    AirRow{"drowned", {0.55f, 0.8f, 0.62f, 8.0f, 0.0f, 1.0f, 2.0f, 0.8f, 0.75f, {0.3325f, 0.2874f, 0.1170f}}},
    AirRow{"urskogen", {0.62f, 1.4f, 0.25f, 1.0f, 0.0f, 0.3f, 1.0f, 1.2f, 0.3f, {0.2542f, 0.3231f, 0.2307f}}},
    AirRow{"fen", {0.05f, 1.15f, 0.3f, 1.0f, 0.0f, 0.75f, 1.6f, 0.7f, 0.35f, {0.3231f, 0.3613f, 0.2086f}}},
    AirRow{"snow", {0.0f, 0.7f, 0.0f, 0.75f, 0.0f, 0.0f, 1.0f, 1.2f, 0.3f, {0.7913f, 0.8550f, 0.9734f}}},
    AirRow{"ice", {0.0f, 0.7f, 0.0f, 0.75f, 0.0f, 0.0f, 1.0f, 1.2f, 0.3f, {0.7913f, 0.8550f, 0.9734f}}},
    AirRow{"moor", {0.0f, 0.75f, 0.0f, 0.7f, 0.0f, 0.0f, 1.0f, 1.2f, 0.0f, {}}},
    AirRow{"lake", {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2.5f, 0.6f, 0.0f, {}}},
    AirRow{"water", {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2.5f, 0.6f, 0.0f, {}}},
    AirRow{"shore", {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2.5f, 0.6f, 0.0f, {}}},
    AirRow{"downs", {0.0f, 1.0f, 0.0f, 0.85f, 0.0f, 0.0f, 1.0f, 1.2f, 0.0f, {}}},
    AirRow{"pines", {0.2f, 0.9f, 0.0f, 1.0f, 0.6f, 0.0f, 1.0f, 1.2f, 0.0f, {}}},
    AirRow{"forest", {0.3f, 0.9f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.2f, 0.0f, {}}},
    AirRow{"fields", {0.0f, 1.0f, 0.0f, 1.0f, 0.55f, 0.0f, 1.0f, 1.2f, 0.0f, {}}},
    AirRow{"blossom", {0.15f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.2f, 0.0f, {}}},
    AirRow{"autumn", {0.25f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.2f, 0.3f, {0.6867f, 0.4342f, 0.2016f}}},
    AirRow{"redrock", {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.2f, 0.25f, {0.6867f, 0.3712f, 0.2462f}}},
    AirRow{"gorgefloor", {0.0f, 1.1f, 0.0f, 1.0f, 0.0f, 0.15f, 1.0f, 1.2f, 0.3f, {0.6867f, 0.3712f, 0.2462f}}},
};

// The default look, group by group (groups counted from 1 as in the look's layout).
constexpr std::array<float, RegionLook::kValues> kDefaultValues = {
    1, 0, 1, 0.5,  0.1, 0.92, 1, 0.96,  1, 1, 1, 1,  1.15, 1, 0.98, 0.93,  0.7, 0.95, 1, 1.08,
    0.42, 0.68, 0.98, 1,  0.012, 0.2, 0.35, 0.6,  0.45, 1, 0.92, 0.66,  0.3, 0.6, 0.56, 0.72,
    0.95, 0, 0.86, 0.96,  0.8, 0.82, 1, 1,  1, 0, 0.07, 0.165,  0.05, 1.3, 1, 0.74,
    0.05, 0.2, 0.62, 0.75,  0.55, 0.38, 1, 0,  0.004, 0.065, 0.14, 0.05,  0.34, 0.3, 1, 1,
    0.1, 0, 0.2, 0.24,  0.08, 0.1, 1, 0,  0.5, 1, 0, 1,  1, 1, 0.2, 0,  0, 0.42, 1, 0.88,
};

// The index of the value at `place` (1 to 4) of `group` (1 to 22).
constexpr std::size_t look_index(std::size_t group, std::size_t place) { return (group - 1) * 4 + (place - 1); }

// One value of a region's look that differs from the default look.
struct LookChange {
  std::string_view name;
  std::size_t index;
  float value;
};

// The looks of the regions that have their own, as changes from the default look. Only "dark" and "rock"
// are fixed values of the world's design (their brightness, value 1 of group 1, and their haze, value 1 of
// group 9; rock also its two stone values of group 20); the others are tuning values chosen here in the same
// direction: shaded and cave regions darker and hazier, open and snowy ones brighter and clearer, the red
// stone regions with stone values between the default and rock.
constexpr std::size_t kBright = look_index(1, 1);
constexpr std::size_t kHaze = look_index(9, 1);
constexpr std::size_t kStoneA = look_index(20, 1);
constexpr std::size_t kStoneB = look_index(20, 2);
constexpr std::array kLookChanges = {
    LookChange{"dark", kBright, 0.3f},      LookChange{"dark", kHaze, 6.0f},
    LookChange{"rock", kBright, 0.5f},      LookChange{"rock", kHaze, 0.6f},
    LookChange{"rock", kStoneA, 1.0f},      LookChange{"rock", kStoneB, 2.0f},
    LookChange{"glowcap", kBright, 0.4f},   LookChange{"glowcap", kHaze, 4.0f},
    LookChange{"drowned", kBright, 0.55f},  LookChange{"drowned", kHaze, 3.0f},
    LookChange{"urskogen", kBright, 0.6f},  LookChange{"urskogen", kHaze, 1.5f},
    LookChange{"forest", kBright, 0.8f},    LookChange{"forest", kHaze, 0.6f},
    LookChange{"pines", kBright, 0.85f},    LookChange{"pines", kHaze, 0.5f},
    LookChange{"fen", kBright, 0.85f},      LookChange{"fen", kHaze, 1.2f},
    LookChange{"moor", kBright, 0.9f},      LookChange{"moor", kHaze, 0.8f},
    LookChange{"autumn", kBright, 0.95f},   LookChange{"autumn", kHaze, 0.4f},
    LookChange{"shore", kBright, 1.05f},    LookChange{"shore", kHaze, 0.45f},
    LookChange{"water", kBright, 1.05f},    LookChange{"water", kHaze, 0.45f},
    LookChange{"downs", kBright, 1.05f},    LookChange{"downs", kHaze, 0.25f},
    LookChange{"meadow", kBright, 1.05f},   LookChange{"meadow", kHaze, 0.2f},
    LookChange{"fields", kBright, 1.05f},   LookChange{"fields", kHaze, 0.22f},
    LookChange{"blossom", kBright, 1.05f},  LookChange{"blossom", kHaze, 0.25f},
    LookChange{"snow", kBright, 1.1f},      LookChange{"snow", kHaze, 0.4f},
    LookChange{"ice", kBright, 1.15f},      LookChange{"ice", kHaze, 0.35f},
    LookChange{"redrock", kBright, 0.9f},   LookChange{"redrock", kHaze, 0.5f},
    LookChange{"redrock", kStoneA, 0.8f},   LookChange{"redrock", kStoneB, 1.6f},
    LookChange{"gorgefloor", kBright, 0.7f}, LookChange{"gorgefloor", kHaze, 0.9f},
    LookChange{"gorgefloor", kStoneA, 0.9f}, LookChange{"gorgefloor", kStoneB, 1.8f},
};

// The names with looks of their own, in the order their looks are built.
constexpr std::array<std::string_view, 20> kLookNames = {
    "fen",     "ice",   "moor",   "snow",   "dark",    "rock",    "pines",   "shore",   "downs",    "water",
    "meadow", "fields", "forest", "autumn", "blossom", "drowned", "redrock", "glowcap", "urskogen", "gorgefloor",
};

struct LookTable {
  RegionLook fallback;
  std::array<RegionLook, kLookNames.size()> looks;
};

// The looks resolved once from the changes; a change naming a region outside the list is a slip in the
// table above and stops the program.
const LookTable& look_table() {
  static const LookTable table = [] {
    LookTable t;
    t.fallback.values = kDefaultValues;
    t.looks.fill(t.fallback);
    for (const LookChange& change : kLookChanges) {
      const auto* at = std::find(kLookNames.begin(), kLookNames.end(), change.name);
      if (at == kLookNames.end()) ov_base::fatal("look change for {}, which has no look of its own", change.name);
      t.looks[static_cast<std::size_t>(at - kLookNames.begin())].values[change.index] = change.value;
    }
    return t;
  }();
  return table;
}

}  // namespace

const RegionLook& default_look() { return look_table().fallback; }

RegionAir region_air(std::string_view name) {
  for (const AirRow& row : kAirRows) {
    if (row.name == name) return row.air;
  }
  return RegionAir{};
}

const RegionLook& region_look_ref(std::string_view name) {
  const LookTable& table = look_table();
  for (std::size_t k = 0; k < kLookNames.size(); ++k) {
    if (kLookNames[k] == name) return table.looks[k];
  }
  return table.fallback;
}

RegionLook region_look(std::string_view name) { return region_look_ref(name); }

}  // namespace ov_world::regions
