// This file defines the places presenter: `load_places` reads the world's two places files once per play world
// and keeps them in `Places`: the towns of "chunks/towns.txt" (three numbers each, for the town mood) and the
// glowcap spots of groves in "chunks/groveglow.txt" (twelve numbers each), filed by chunk. Both files are
// optional: one that cannot be read leaves its part empty with one warning. Until both are handled the system
// counts itself among the world's pending settle work.
//
// Both files are lines of numbers: the text is decoded as UTF-8 (invalid bytes read as U+FFFD) and cut at
// line feeds; a line whose first character after white space is "#" is a comment; every other line is split
// at runs of Unicode white space, and the pieces that read as numbers count. A line with exactly the file's
// count of numbers is a data line; every other line is skipped.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_platform/assets.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_index.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/settle.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ov_app::places {

inline constexpr std::string_view kLogTarget = "ov_app::places";
inline constexpr std::string_view kTownsPath = "chunks/towns.txt";
inline constexpr std::string_view kGroveGlowPath = "chunks/groveglow.txt";
// Numbers of a data line of each file.
inline constexpr std::size_t kTownNumbers = 3;
inline constexpr std::size_t kGlowNumbers = 12;

// One town: the three numbers of its line, in their order.
using Town = std::array<double, 3>;

// A glowcap spot of a grove: a line's twelve numbers, counted from 1.
struct GroveGlowSpot {
  double x = 0.0;                 // number 1, world metres
  double z = 0.0;                 // number 3
  float y = 0.0f;                 // number 2
  std::uint32_t variant = 0;      // number 5 as a saturated u32, its low two bits
  float yaw = 0.0f;               // number 6, radians
  float horizontal_scale = 0.0f;  // number 7
  float vertical_scale = 0.0f;    // number 8
  std::array<float, 4> glow{};    // numbers 9 to 12
  bool tall = false;              // number 4 above 0.5
  friend bool operator==(const GroveGlowSpot&, const GroveGlowSpot&) = default;
};

// The spots of each chunk (the floors of x / 64 and z / 64), in file order.
using GlowMap =
    std::unordered_map<ov_world::ChunkCoord, std::vector<GroveGlowSpot>, ov_world::streaming::ChunkCoordHash>;

// The data lines of a text with a fixed count of numbers, one after another.
class DataLines {
 public:
  DataLines(std::string_view text, std::size_t count);
  // The numbers of the next data line, or none at the end of the text.
  std::optional<std::vector<double>> next();

 private:
  std::string text_;  // the decoded text
  std::size_t at_ = 0;
  std::size_t count_ = 0;
};

// The towns of a towns file's bytes, in file order. Never fails.
std::vector<Town> parse_towns(std::string_view bytes);
// The spot of a grove glow data line's twelve numbers.
GroveGlowSpot glow_spot(const std::vector<double>& numbers);
// The spots of a grove glow file's bytes, filed by chunk. Never fails.
GlowMap parse_grove_glow(std::string_view bytes);

// Resource of the play world.
struct Places {
  std::optional<std::uint64_t> towns_request;  // the read of the towns file, once sent
  std::optional<std::uint64_t> glow_request;   // the read of the grove glow file, once sent
  std::optional<ov_platform::assets::Assets> reader;  // none in worlds without files
  std::vector<Town> towns;                       // empty until loaded
  std::shared_ptr<const GlowMap> glow = std::make_shared<const GlowMap>();  // replaced whole
  bool towns_done = false;  // the towns file was handled (loaded or failed)
  bool glow_done = false;   // the grove glow file was handled

  // Both files handled: what the model presenter waits for.
  bool loaded() const { return towns_done && glow_done; }
  // The spots of chunk `coord`, or null when it has none.
  const std::vector<GroveGlowSpot>* spots_in(ov_world::ChunkCoord coord) const;
  // Whether any chunk holds a spot.
  bool has_spots() const;
};

// The system: asks for both files once, handles their answers and adds 1 to the settle count while either
// is outstanding. Does nothing while the play world only backs the menus.
void load_places(ov_ecs::ResMut<Places> places, ov_ecs::Res<ov_world::MenusOnly> menus_only,
                 ov_ecs::Res<ov_world::settle::Pending> pending);

// Puts `Places` over `reader` into the world and `load_places` into the schedule.
void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, ov_platform::assets::Assets reader);

}  // namespace ov_app::places
