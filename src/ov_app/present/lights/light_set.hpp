// This file defines the play world's light set, `LightSet`, and its lights file "chunks/lights.txt": the
// window schedule of every building (`BuildingLight`, by chunk), the lamps and open flames placed in the world
// (`Lamp`), and the chimneys, which go to `ov_app::smoke::Chimneys` (chimneys.hpp). `load_lights` reads the file
// once per play world and holds the settle counter until it has been dealt with; `lights_from_values` adds the
// fire places as flame lamps; `lights_setup` rebuilds the lamp list and its index after either changed. The lamp selection (lamps.hpp) writes the `LightBlock` each frame, which the
// frame sync copies into the renderer's view constants.
//
// The lights file: lines split at runs of Unicode white space; the first field is the line's kind, exactly one
// character; the other fields are read as 64-bit numbers, and a field that is not a number is skipped and not
// counted. A line with another count of numbers than its kind takes is ignored, and so is every other kind:
//   b x z cos sin width depth wake bed gloom   a building's schedule; gloom < 0 (or NaN): no gloom threshold
//   l x y z flame                              a lamp; an open flame when flame > 0.5
//   s x y z style meal                         a chimney (chimneys.hpp); it inherits the last `b` line's schedule
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_platform/assets.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_index.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/settle.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ov_app::smoke {
struct Chimneys;
}

namespace ov_app::lights {

inline constexpr std::string_view kLightsPath = "chunks/lights.txt";
inline constexpr std::string_view kLogTarget = "ov_app::lights";

// The flames' brightness scale and reach in play (the menu scene sets 22 and 6 while it shows).
inline constexpr float kFlamePower = 11.0f;
inline constexpr float kFlameReach = 12.0f;
// Share of windows still lit while a household sleeps, and the largest share lit by gloom.
inline constexpr float kOffFactor = 0.12f;
inline constexpr float kGloomGain = 0.42f;

// A lamp or an open flame placed in the world.
struct Lamp {
  double x = 0.0;  // world metres
  double y = 0.0;
  double z = 0.0;
  bool flame = false;  // burns at every hour; other lamps only at night or in gloom
  friend bool operator==(const Lamp&, const Lamp&) = default;
};

// A building's window schedule. Hours run from 4 to 28: 24 is midnight, the hours after it are 25, 26, 27.
// The lit-spot records the interiors presenter looks up (`ov_app::interiors::spots_along`) are these.
struct BuildingLight {
  std::optional<float> gloom_threshold;  // gloom level from which its lamps are lit; none: never by gloom
  float wake = 0.0f;                     // hour
  float bed = 0.0f;                      // hour
  double x = 0.0;                        // centre of the footprint, world metres
  double z = 0.0;
  double cos = 1.0;  // heading: cosine and sine of the footprint's rotation
  double sin = 0.0;
  double width = 0.0;  // footprint extents, metres
  double depth = 0.0;
  friend bool operator==(const BuildingLight&, const BuildingLight&) = default;
};

// The values handed to the renderer each frame (its view constants `lamps`, `lamp_colors`, `windows`, `windows2`).
struct LightBlock {
  std::array<std::array<float, 4>, 8> lamps{};        // x, y, z relative to the render origin, reach
  std::array<std::array<float, 4>, 8> lamp_colors{};  // r, g, b, 0; all zero: an empty slot
  float night = 0.0f;
  float gloom = 0.0f;
  float hour = 12.0f;
  float lamp_level = 0.0f;
  float off_factor = kOffFactor;
  float gloom_gain = kGloomGain;
  friend bool operator==(const LightBlock&, const LightBlock&) = default;
};

using ChunkHash = ov_world::streaming::ChunkCoordHash;

// Resource of the play world: the lights file's contents, the lamps the lamp selection indexes and the block.
struct LightSet {
  std::optional<std::uint64_t> read;                  // the read of the lights file, once asked for
  std::optional<ov_platform::assets::Assets> assets;  // its own reader, opened by the play world build
  std::vector<Lamp> file_lamps;                       // the file's lamps, in file order
  std::vector<Lamp> lamps;                            // `file_lamps` then `fire_lamps` (`lights_setup`)
  std::vector<std::pair<double, std::uint32_t>> candidates;  // the lamp selection's scratch (key, lamp index)
  std::optional<std::vector<Lamp>> fire_lamps;               // set by `lights_from_values`
  // The file's building schedules by the chunk of their centre, in file order.
  std::unordered_map<ov_world::ChunkCoord, std::vector<BuildingLight>, ChunkHash> buildings;
  // Indices into `lamps` by the chunk of the lamp, ascending (`lights_setup`).
  std::unordered_map<ov_world::ChunkCoord, std::vector<std::uint32_t>, ChunkHash> lamp_cells;
  float flame_power = kFlamePower;
  float flame_reach = kFlameReach;
  LightBlock block;
  bool loaded = false;  // the file was read and parsed, or failed
};

// What the lights file holds, in file order.
struct ParsedLights {
  std::vector<BuildingLight> buildings;
  std::vector<Lamp> lamps;
};

// The numbers of one line of the lights file: its kind character (none for an empty or longer first field)
// and the fields that read as numbers.
struct LightsLine {
  std::optional<char32_t> kind;
  std::vector<double> numbers;
};
LightsLine split_lights_line(std::string_view line);

// The lines of the file's text (lossy UTF-8 already applied): at each line feed, one carriage return before
// it dropped, the last line with or without a line feed.
std::vector<std::string_view> lights_lines(std::string_view text);

// The building of a `b` line's nine numbers, or none for another count.
std::optional<BuildingLight> building_of(const std::vector<double>& numbers);

// The schedules and lamps of the file's text. Never fails: malformed lines are skipped.
ParsedLights parse_lights(std::string_view text);

// Rebuilds `lamps` (the file's lamps, then the fire lamps when set) and `lamp_cells` (each lamp's index under
// the chunk holding its x and z) keeping their storage; returns the number of lamps indexed.
std::uint32_t lights_setup(LightSet& set);

// Files a parsed file: the schedules under their chunks, the lamps (then `lights_setup`), and the chimneys.
void apply_lights(LightSet& set, smoke::Chimneys& chimneys, std::string_view text);

// Replaces `fire_lamps` with a flame 1.25 m above each point and rebuilds the lamp index.
void lights_from_values(LightSet& set, std::span<const std::array<double, 3>> points);

// The system: asks for the lights file once, files its answer (a failed read is one warning), sets `loaded`
// and adds 1 to the settle counter until then. Does nothing while the play world only backs the menus.
void load_lights(ov_ecs::ResMut<LightSet> set, ov_ecs::ResMut<smoke::Chimneys> chimneys,
                 ov_ecs::Res<ov_world::settle::Pending> pending, ov_ecs::Res<ov_world::MenusOnly> menus_only);

}  // namespace ov_app::lights
