// This file defines the play world's light set, `LightSet`: the point lights loaded from the world's light
// file, the optional run-time lights, and the flat list and chunk index that `ov_app::game::lights_setup`
// (game/lights.hpp) rebuilds from both after every change. The light presenter (its loader, its pick of the
// nearest lights and the shading values it keeps here) adds its own fields when it lands.
#pragma once

#include "ov_platform/assets.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_index.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ov_app::lights {

// One point light, the same record in all three lists.
struct Light {
  double x = 0.0;  // world metres
  double y = 0.0;
  double z = 0.0;
  std::uint8_t on = 0;                    // the switch, 0 or 1
  std::array<std::uint8_t, 7> data{};     // the light presenter's further bytes, copied unchanged
  friend bool operator==(const Light&, const Light&) = default;
};

// Resource of the play world: the world's point lights and their index by chunk.
struct LightSet {
  std::optional<ov_platform::assets::Assets> assets;  // its own reader, opened by the play world build
  std::vector<Light> loaded;                          // from the world's light file
  std::optional<std::vector<Light>> run_time;         // supplied while the game runs
  std::optional<std::vector<Light>> fixed;            // the menu scene's lights, when it shows
  // Derived by `lights_setup`: every loaded light, then every run-time one, and for each chunk the numbers
  // (indices into `flat`, ascending) of the lights standing in it. The chunk hash is unseeded, so buckets
  // are the same on every run.
  std::vector<Light> flat;
  std::unordered_map<ov_world::ChunkCoord, std::vector<std::uint32_t>, ov_world::streaming::ChunkCoordHash> by_chunk;
  // The shading pair the game step and the menu scene set (11 and 12 in play, 22 and 6 behind the menus).
  std::array<float, 2> pair{11.0f, 12.0f};
};

}  // namespace ov_app::lights
