// This file defines what the map shows of the world at the moment it opens: the realm's sites as map
// places (each waystone site linked to its nearest waystone, namesakes marked), which places count as
// discovered, the waystones found, the places only heard of, the "Heard of" and "Work" lists, the names of
// localities and areas on explored ground with the danger of their levels, the status line, and the
// waystone hint with whether travel is possible. It works from `MapWorld`, a plain reading of the realm and
// of the player's records, so that it holds no simulation type; the play flow fills that reading.
#pragma once

#include "ov_app/screens/map/math.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::ui::screens::map::model {

// The danger of a realm level: above 20 deadly, above 12 perilous, 6 or more wild, else calm.
enum class Danger : std::uint8_t { Calm = 0, Wild = 1, Perilous = 2, Deadly = 3 };
Danger danger_of(std::uint32_t level);
std::string_view danger_word(Danger danger);
std::array<std::uint8_t, 4> danger_colour(Danger danger);

// "a camp", "an arch", "a sight", "falls", … for a kind word; "a place" for any other.
std::string_view kind_phrase(std::string_view kind);

// A posting of the player as the map lists and draws it.
struct PostingView {
  std::string title;
  std::string paying_place;  // the name of the place that pays
  double x = 0, z = 0, radius = 0;  // the search circle, metres
  std::uint32_t id = 0;
  bool bounty = false;
  std::uint8_t type = 0;  // 2: a letter
  std::uint32_t level = 0;
  std::uint8_t stage = 0;  // 2: done
  std::optional<std::uint32_t> days_left;
};

inline constexpr std::uint8_t kDoneStage = 2;
inline constexpr std::uint8_t kLetterType = 2;

// "goods, Lv 3 · 5 days left", "bounty, Lv 7 · done: paid in Ashford", "letter, Lv 2".
std::string work_line(const PostingView& posting);

struct Site {
  double x = 0, z = 0;
  std::string name, description, kind;
  std::int32_t tier = 0;
};
struct NamedPoint {
  double x = 0, z = 0;
  std::string name;
};
struct Area {
  std::vector<std::array<double, 2>> outline;
  std::string name;
};

// The kind word as the map keeps it: one of the 19 known words (exact, case-sensitive), else empty.
std::string_view known_kind(std::string_view kind);

// The realm's sites as map places: the kind is kept only when known (`known_kind`), a "waystone" site is
// linked to the nearest waystone (the first of equal ones), and a site is a namesake when an earlier one of the
// same name lies less than 400 m away (|dx| + |dz|).
std::vector<math::MapPlace> build_places(std::span<const Site> sites, std::span<const NamedPoint> waystones);

// The explored cells as the discovery record holds them: side, cell size, origin and bits row by row.
struct ExploredBits {
  std::uint64_t side = 0;
  double cell = 0, origin = 0;
  std::span<const std::uint8_t> bits;
  // Whether the cell holding world (x, z) is explored; false without a grid.
  bool revealed(double x, double z) const;
};

// What the model is built from.
struct MapWorld {
  std::string realm_name;
  std::span<const NamedPoint> waystones;
  std::span<const NamedPoint> locales;
  std::span<const Area> areas;
  // The level of the realm at a point; empty when the realm has no level grid.
  std::function<std::uint32_t(double x, double z)> level_at;
  ExploredBits explored;
  std::span<const std::uint32_t> found_waystones;  // in finding order
  std::span<const std::uint32_t> rumoured_sites;   // in hearing order
  std::optional<std::array<double, 2>> player;
  std::vector<PostingView> postings;
};

struct HeardEntry {
  std::string name, phrase;
  bool operator==(const HeardEntry&) const = default;
};
struct WorkEntry {
  std::string title, line;
  bool operator==(const WorkEntry&) const = default;
};

struct MapModel {
  std::vector<std::uint8_t> place_found;  // per place
  std::vector<std::uint8_t> found;        // per waystone
  std::vector<std::uint32_t> rumoured;    // places heard of and not discovered, in hearing order
  std::vector<math::MapLabel> spot_labels;
  std::string status_line;
  std::vector<HeardEntry> heard_entries;  // at most 6, newest first
  std::vector<WorkEntry> work_entries;
  std::vector<PostingView> postings;
  std::optional<std::uint32_t> here_waystone;  // the found waystone the player stands at
};

// Builds the model of `places` over `world`.
MapModel build_model(const std::vector<math::MapPlace>& places, const MapWorld& world);

// The waystone hint and whether travel is possible, for the selection.
struct Hint {
  std::string text;
  bool can_travel = false;
};
Hint waystone_hint(std::optional<std::uint32_t> selected, std::optional<std::uint32_t> here,
                   std::span<const std::uint8_t> found, std::span<const NamedPoint> waystones);

}  // namespace ov_app::ui::screens::map::model
