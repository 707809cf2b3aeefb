/*
 * Works out what the map draws and where: world points become screen points, places and labels
 * become marks, and zoom becomes a scale bar. `place_marks` does most of the work in passes that
 * share one list of occupied boxes: icons first, then the player, then names by priority, then
 * spot labels. Each pass avoids what earlier ones reserved, so their order decides who gets the
 * room. The functions keep no state between calls, so equal input gives equal marks.
 */
#include "ov_app/screens/map/math.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

namespace ov_app::ui::screens::map::math {

namespace {

struct Rect {
  float left, top, right, bottom;
};

// Strict comparisons: boxes that merely share an edge do not overlap.
bool overlaps(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Closer than one unit on both axes.
bool near(const Rect& a, const Rect& b) {
  // A gap of exactly one unit is enough; boxes that touch count as near though they do not
  // overlap.
  return a.left < b.right + 1 && b.left < a.right + 1 && a.top < b.bottom + 1 && b.top < a.bottom + 1;
}

float rounded(double v) { return static_cast<float>(ov_base::round_half_away(v)); }

// `x` and `y` are the icon's centre, `w` and `h` the name's size. A lower `priority` is placed
// earlier; `must_show` keeps the name even when no side is free.
struct Candidate {
  std::size_t place;
  float x, y, w, h;
  std::uint8_t priority;
  bool must_show;
};

// Kinds whose names stay when zoomed out below 0.18.
bool named_kind(std::string_view kind) {
  return kind == "city" || kind == "town" || kind == "village" || kind == "shrine";
}

// An index past the end reads as not found.
bool found_at(std::span<const std::uint8_t> found, std::uint32_t w) { return w < found.size() && found[w] == 1; }

}  // namespace

// The view's centre lands in the middle of the area. With an area 1000 wide from 0, centre 1200
// and zoom 0.5, x = 1400 gives 500 + 200 × 0.5 = 600.
Point screen_point(const View& view, double x, double z) {
  return {view.area_x + view.area_w / 2.0 + (x - view.centre_x) * view.zoom,
          view.area_y + view.area_h / 2.0 + (z - view.centre_z) * view.zoom};
}

// The circle depends on `n` and the position alone, so it stays put from frame to frame. The
// products wrap at 32 bits, which keeps `a`, `b` and `c` in [0, 1). For n = 0 the radius is about
// 270 and the centre about 43 away from the place.
Circle rumour_circle(std::uint32_t n, double x, double z) {
  constexpr double kWrap = 4294967296.0;
  const double a = static_cast<std::uint32_t>(n * 0xc2b2ae35u + 0x23d32da9u) / kWrap;
  const double b = static_cast<std::uint32_t>(n * 0x85ebca6bu + 0x082f2f9du) / kWrap;
  const double c = static_cast<std::uint32_t>(n * 0x9e3779b1u + 0xcc623a9bu) / kWrap;
  const double q = 4 * a;
  const int k = std::clamp(static_cast<int>(std::floor(q)), 0, 3);
  const double t = 2 * (q - std::floor(q)) - 1;
  // `k` picks a side of a square and `t` in [-1, 1) a point along it. One coordinate is ±1, so
  // `length` is at least 1 and the division below is sound.
  const std::array<std::array<double, 2>, 4> directions = {{{t, -1}, {1, t}, {-t, 1}, {-1, -t}}};
  const auto [dx, dz] = directions[static_cast<std::size_t>(k)];
  const double length = std::hypot(dx, dz);
  const double radius = 150 + 150 * c;
  // At most 0.4 of the radius, so the real place is inside the circle but not at its middle.
  const double offset = radius * (0.15 + 0.25 * b);
  return {x + dx / length * offset, z + dz / length * offset, radius};
}

ScaleBar scale_bar(double zoom) {
  // The metres that 70 units cover; the first listed length at least that long is taken. Zoom 0.5
  // gives 140, so 200 m drawn 100 units wide. The floor on zoom avoids a division by zero.
  const double m = (100 / std::max(zoom, 1e-6)) * 0.7;
  constexpr std::array<std::uint32_t, 9> kLengths = {10, 20, 50, 100, 200, 250, 500, 1000, 2000};
  std::uint32_t metres = 5000;
  for (const std::uint32_t length : kLengths) {
    if (length >= m) {
      metres = length;
      break;
    }
  }
  const bool km = metres >= 1000;
  return {metres, ov_base::round_half_away(zoom * metres), km ? metres / 1000 : metres, km ? " km" : " m"};
}

std::size_t characters(std::string_view text) {
  // Counts the bytes that are not UTF-8 continuation bytes, so a two-byte letter counts once.
  return static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::vector<MapMark> place_marks(const MarkInput& in, const Measure& measure) {
  std::vector<MapMark> marks;
  if (in.places == nullptr) return marks;
  const std::vector<MapPlace>& places = *in.places;
  const View& v = in.view;
  std::vector<Rect> occupied;
  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (i >= in.place_found.size() || in.place_found[i] != 1) continue;
    const MapPlace& place = places[i];
    const Point q = screen_point(v, place.x, place.z);
    // The margin is wider at the sides because a name beside an icon just outside can still reach
    // into the area.
    if (q.x < v.area_x - 120 || q.x > v.area_x + v.area_w + 120 || q.y < v.area_y - 24 ||
        q.y > v.area_y + v.area_h + 24) {
      continue;
    }
    const float px = rounded(q.x), py = rounded(q.y);
    std::uint8_t ring = 0;
    // An empty optional equals another empty one, so without the first test a place with no
    // waystone could count as selected when nothing is.
    const bool selected_place = place.waystone && in.selected_waystone == place.waystone;
    if (place.waystone) {
      if (selected_place) {
        ring = 2;
      } else if (found_at(in.found, *place.waystone) && in.here_waystone && *place.waystone != *in.here_waystone) {
        // Ring 1 marks a found waystone other than the one the player is at.
        ring = 1;
      }
    }
    marks.push_back({MapMark::Icon, ring, px, py, i});
    occupied.push_back({px - 10, py - 10, px + 10, py + 10});

    const bool hovered = in.hovered_place == i;
    bool candidate = hovered || (selected_place && !place.namesake);
    if (!candidate) {
      if (!place.waystone) {
        candidate = v.zoom >= 0.18 || named_kind(place.kind);
      } else {
        // Waystone names appear by themselves only while the player is at a waystone.
        candidate = !place.namesake && in.here_waystone && found_at(in.found, *place.waystone);
      }
    }
    if (!candidate) continue;
    const float size = place.kind == "city" ? 19.0f : 14.0f;
    std::uint8_t priority = 5;
    bool must_show = false;
    if (hovered || selected_place) {
      priority = 0;
      must_show = true;
    } else if (place.kind == "shrine") {
      priority = 1;
      must_show = true;
    } else if (place.kind == "city") {
      priority = 2;
      must_show = true;
    } else if (place.kind == "town") {
      priority = 3;
    } else if (place.kind == "village") {
      priority = 4;
    }
    candidates.push_back({i, px, py, measure(place.name, size), size * 1.15f, priority, must_show});
  }
  if (in.player) occupied.push_back({static_cast<float>(in.player->x - 12), static_cast<float>(in.player->y - 12),
                                     static_cast<float>(in.player->x + 12), static_cast<float>(in.player->y + 12)});

  // Names, most important first; each takes the first free side of its icon.
  std::vector<std::size_t> order(candidates.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, so names of equal priority keep the order of `places` and do not swap between frames.
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return candidates[a].priority < candidates[b].priority; });
  struct Placed {
    float left, centre;
    bool shown;
  };
  std::vector<Placed> placed(candidates.size(), {0, 0, false});
  for (const std::size_t c : order) {
    const Candidate& n = candidates[c];
    const float x = n.x, y = n.y, w = n.w, h = n.h;
    // Right, left, above, below. Boxes start 12 or 13 units out, clear of the icon's own 10, and
    // leave a unit at each end of the text: x = 100 and w = 50 give 113 to 165 for text from 114
    // to 164.
    const std::array<Rect, 4> boxes = {{{x + 13, y - h / 2, x + 15 + w, y + h / 2},
                                        {x - 15 - w, y - h / 2, x - 13, y + h / 2},
                                        {x - w / 2 - 1, y - 12 - h, x + w / 2 + 1, y - 12},
                                        {x - w / 2 - 1, y + 12, x + w / 2 + 1, y + 12 + h}}};
    const std::array<Placed, 4> spots = {{{x + 14, y, true},
                                          {x - 14 - w, y, true},
                                          {x - w / 2, y - 12 - h / 2, true},
                                          {x - w / 2, y + 12 + h / 2, true}}};
    bool done = false;
    for (std::size_t k = 0; k < boxes.size() && !done; ++k) {
      if (std::ranges::any_of(occupied, [&](const Rect& r) { return overlaps(boxes[k], r); })) continue;
      occupied.push_back(boxes[k]);
      placed[c] = spots[k];
      done = true;
    }
    // The name goes to the right over whatever is there; its box is not reserved, so later names
    // ignore it.
    if (!done && n.must_show) placed[c] = spots[0];
  }
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    if (placed[c].shown) marks.push_back({MapMark::Name, 0, placed[c].left, placed[c].centre, candidates[c].place});
  }

  if (in.spot_labels == nullptr || in.spot_labels->empty()) return marks;
  const float size = v.zoom > 0.3 ? 16.0f : 14.0f;
  const float spacing = 0.14f * size;
  const float step = 2 + size * 1.15f;
  const float half_h = size * 1.15f / 2;
  for (std::size_t j = 0; j < in.spot_labels->size(); ++j) {
    const MapLabel& label = (*in.spot_labels)[j];
    const Point q = screen_point(v, label.x, label.z);
    if (q.x < v.area_x - 160 || q.x > v.area_x + v.area_w + 160 || q.y < v.area_y - 30 ||
        q.y > v.area_y + v.area_h + 30) {
      continue;
    }
    const float px = rounded(q.x), py = rounded(q.y);
    const std::size_t count = characters(label.name);
    // Letter spacing falls between characters, so n characters have n - 1 gaps: five at size 16
    // add 4 × 2.24 = 8.96.
    const float half_w = (measure(label.name, size) + (count > 1 ? static_cast<float>(count - 1) * spacing : 0.0f)) / 2;
    // Tries its own spot, then one step up, one down, two up, two down. At size 16 a step is 20.4
    // against a height of 18.4, enough to clear a label on the same spot. With all five taken the
    // label is left out.
    for (const float offset : {0.0f, -step, step, -2 * step, 2 * step}) {
      const float cy = py + offset;
      const Rect box{px - half_w - 1, cy - half_h, px + half_w + 1, cy + half_h};
      if (std::ranges::any_of(occupied, [&](const Rect& r) { return near(box, r); })) continue;
      occupied.push_back(box);
      marks.push_back({MapMark::Spot, 0, px, cy, j});
      break;
    }
  }
  return marks;
}

}  // namespace ov_app::ui::screens::map::math
