// This file defines the map screen's geometry that needs no drawing: where a world point lands on screen,
// the search circle drawn around a place only heard of, the scale bar's length and label, and the
// placement of the place icons, place names and spot labels (`place_marks`), which keeps names off the
// icons, off the player's mark and off each other.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::ui::screens::map::math {

// A place of the realm as the map shows it.
struct MapPlace {
  std::string name;
  std::string description;
  std::string kind;  // the realm's kind word ("city", "waystone", …); empty when unknown
  double x = 0, z = 0;
  std::optional<std::uint32_t> waystone;  // the waystone linked to a waystone site
  std::int32_t tier = 0;
  bool namesake = false;  // a waystone site named like a place before it within 400 m
};

// A locality's or area's name written across the map, with the danger word of its level.
struct MapLabel {
  std::string name;
  double x = 0, z = 0;
  bool has_danger = false;
  std::uint8_t danger = 0;
};

// One mark drawn on the map, in drawing order.
struct MapMark {
  enum Kind : std::uint8_t { Icon = 0, Name = 1, Spot = 2 };
  std::uint8_t kind = Icon;
  std::uint8_t ring = 0;  // icons: 0 none, 1 a found waystone to travel to, 2 the selected waystone
  float x = 0, y = 0;     // icon centre; name left edge and centre; spot label centre
  std::uint64_t index = 0;  // into the places, or into the spot labels
  bool operator==(const MapMark&) const = default;
};

// The map area and view: the area's corner and size in interface units, the world point at its middle and
// the zoom in interface units per metre.
struct View {
  float area_x = 0, area_y = 0, area_w = 0, area_h = 0;
  double centre_x = 0, centre_z = 0;
  double zoom = 1;
};

struct Point {
  double x = 0, y = 0;
};

// Where world (x, z) lands on screen, unrounded.
Point screen_point(const View& view, double x, double z);

// The search circle of place `index` heard of at (x, z): its centre and radius in metres. The place
// always lies inside it (the offset is at most 0.40 of the radius) and it stays the same every frame.
struct Circle {
  double x = 0, z = 0, radius = 0;
};
Circle rumour_circle(std::uint32_t index, double x, double z);

// The scale bar for `zoom`: its length in metres and in interface units, and its label's number and unit.
struct ScaleBar {
  std::uint32_t metres = 0;
  double units = 0;
  std::uint32_t number = 0;
  std::string_view unit;  // " m" or " km"
};
ScaleBar scale_bar(double zoom);

// What the marks are placed from.
struct MarkInput {
  const std::vector<MapPlace>* places = nullptr;
  std::span<const std::uint8_t> place_found;
  std::span<const std::uint8_t> found;  // per realm waystone
  std::optional<std::uint32_t> selected_waystone;
  std::optional<std::uint32_t> here_waystone;  // the player stands at it
  std::optional<std::size_t> hovered_place;
  std::optional<Point> player;  // the player's screen point
  const std::vector<MapLabel>* spot_labels = nullptr;
  View view;
};

// The measured width of a text in interface units at a font size.
using Measure = std::function<float(std::string_view text, float size)>;

// The marks of this frame, in drawing order: icons, then the names placed, then the spot labels placed.
std::vector<MapMark> place_marks(const MarkInput& input, const Measure& measure);

// UTF-8 characters of a text.
std::size_t characters(std::string_view text);

}  // namespace ov_app::ui::screens::map::math
