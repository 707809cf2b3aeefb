/*
 * Checks the map geometry through its public functions, with a made-up text measure in place of a
 * real font so that every expected position can be worked out by hand. The scale bar and search
 * circle tests call their functions directly. The mark tests fill a small world of places,
 * waystone flags and labels, take a `MarkInput` that looks into it, and read back the marks that
 * `place_marks` returns. Order matters in those results, because marks are matched by their
 * position in the list.
 */
#include "ov_app/screens/map/math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

namespace mm = ov_app::ui::screens::map::math;

// Every character 7 units wide at size 14, scaled with the size.
float seven_a_character(std::string_view text, float size) {
  // Counts characters and not bytes, so accented letters are no wider than others. Ten characters
  // at size 19 measure 10 * 7 * 19 / 14 = 95 units.
  return static_cast<float>(mm::characters(text)) * 7.0f * size / 14.0f;
}

// The world point in the middle has the same numbers as the middle of the 800 by 600 area, so
// (400, 300) lands on screen at (400, 300) whatever the zoom.
mm::View map_view(double zoom) {
  return {.area_x = 0, .area_y = 0, .area_w = 800, .area_h = 600, .centre_x = 400, .centre_z = 300, .zoom = zoom};
}

TEST(MapMath, ScaleBars) {
  struct Case {
    double zoom;
    std::uint32_t metres;
    double units;
    std::uint32_t number;
    std::string_view unit;
  };
  const std::vector<Case> cases = {
      {1.0, 100, 100, 100, " m"},     {0.05, 2000, 100, 2, " km"},   {0.0014, 5000, 7, 5, " km"},
      {0.7 / 2.5, 250, 70, 250, " m"}, {0.7 / 2.0, 200, 70, 200, " m"}, {0.7 / 2.01, 250, 87, 250, " m"},
  };
  for (const Case& c : cases) {
    const mm::ScaleBar bar = mm::scale_bar(c.zoom);
    EXPECT_EQ(bar.metres, c.metres) << c.zoom;
    EXPECT_EQ(bar.units, c.units) << c.zoom;
    EXPECT_EQ(bar.number, c.number) << c.zoom;
    EXPECT_EQ(bar.unit, c.unit) << c.zoom;
  }
}

TEST(MapMath, RumourCirclesHoldTheirPlaceAndStayPut) {
  for (std::uint32_t n = 0; n < 2000; n += 7) {
    const mm::Circle circle = mm::rumour_circle(n, 1000, -500);
    EXPECT_GE(circle.radius, 150);
    EXPECT_LT(circle.radius, 300);
    // The place is at z = -500, so adding 500 gives the offset along z.
    const double off = std::hypot(circle.x - 1000, circle.z + 500);
    // The offset has a lower bound too, so the circle's middle never gives the place away. The
    // 1e-9 allows for rounding at both ends.
    EXPECT_GE(off, 0.15 * circle.radius - 1e-9) << n;
    EXPECT_LE(off, 0.40 * circle.radius + 1e-9) << n;
    const mm::Circle again = mm::rumour_circle(n, 1000, -500);
    EXPECT_EQ(again.x, circle.x);
    EXPECT_EQ(again.z, circle.z);
  }
}

// Owns everything a `MarkInput` points to. The input holds pointers and spans into these vectors,
// so the world must outlive it, and places must be added before `input` is called: growing a
// vector can move its contents and leave the spans dangling.
struct MarkWorld {
  std::vector<mm::MapPlace> places;
  std::vector<std::uint8_t> place_found;
  std::vector<std::uint8_t> found;
  std::vector<mm::MapLabel> labels;

  // Adds the place as found, which keeps `place_found` the same length as `places`. A test that
  // wants a hidden place clears its flag afterwards.
  void add(std::string name, std::string kind, double x, double z, std::optional<std::uint32_t> waystone = {},
           bool namesake = false) {
    places.push_back({std::move(name), "", std::move(kind), x, z, waystone, 0, namesake});
    place_found.push_back(1);
  }
  mm::MarkInput input(double zoom) const {
    mm::MarkInput in;
    in.places = &places;
    in.place_found = place_found;
    in.found = found;
    in.spot_labels = &labels;
    in.view = map_view(zoom);
    return in;
  }
};

// Keeps the drawing order, so comparing the result also checks the order in which names are
// placed.
std::vector<std::uint64_t> named(const std::vector<mm::MapMark>& marks) {
  std::vector<std::uint64_t> out;
  for (const mm::MapMark& m : marks) {
    if (m.kind == mm::MapMark::Name) out.push_back(m.index);
  }
  return out;
}

TEST(MapMath, WhichPlacesAreNamedBelowAndAboveTheNamingZoom) {
  MarkWorld w;
  w.found = {1, 1};
  w.add("Ashford", "town", 100, 100);          // 0
  w.add("Mill", "mill", 300, 100);             // 1: named only from zoom 0.18
  w.add("Ashford", "waystone", 150, 300, 0, true);  // 2: a namesake of the town
  w.add("Greystone", "waystone", 500, 300, 1);  // 3
  w.add("Hidden", "village", 600, 100);        // 4: not found
  w.place_found[4] = 0;
  struct Case {
    const char* name;
    double zoom;
    std::optional<std::uint32_t> here;
    std::optional<std::size_t> hovered;
    std::vector<std::uint64_t> names;
  };
  const std::vector<Case> cases = {
      {"below 0.18", 0.1799, {}, {}, {0}},
      {"at 0.18", 0.18, {}, {}, {0, 1}},
      {"at a waystone", 0.1, 1, {}, {0, 3}},  // found waystones without a namesake, this one too
      {"hovering the namesake", 0.1, {}, 2, {0, 2}},
  };
  for (const Case& c : cases) {
    mm::MarkInput in = w.input(c.zoom);
    in.view.centre_x = 400;
    in.view.centre_z = 300;
    in.here_waystone = c.here;
    in.hovered_place = c.hovered;
    // Spread the places far enough apart at any zoom: screen positions scale with the zoom.
    mm::MarkInput spread = in;
    std::vector<mm::MapPlace> places = w.places;
    for (mm::MapPlace& p : places) {
      // Dividing the distance from the centre by the zoom cancels the zoom on screen. At zoom 0.1
      // the x of 100 becomes 400 - 300 / 0.1 = -2600, which again lands 300 units left of the
      // middle, so no name is lost to a collision.
      p.x = 400 + (p.x - 400) / c.zoom;
      p.z = 300 + (p.z - 300) / c.zoom;
    }
    spread.places = &places;
    const auto marks = mm::place_marks(spread, seven_a_character);
    EXPECT_EQ(named(marks), c.names) << c.name;
    std::size_t icons = 0;
    for (const auto& m : marks) icons += m.kind == mm::MapMark::Icon ? 1 : 0;
    // Four of the five places are found, and each has its icon whether or not it is named.
    EXPECT_EQ(icons, 4u) << c.name;
  }
}

TEST(MapMath, CollidingNamesMoveRoundTheirIcons) {
  // Five cities and a town on one spot: the first city's name goes right of the icon, the next ones left,
  // above and below; the fifth finds every side taken and is drawn right anyway; the town is not named.
  MarkWorld w;
  for (const char* name : {"Aaaaaaaaaa", "Bbbbbbbbbb", "Cccccccccc", "Dddddddddd", "Eeeeeeeeee"}) {
    w.add(name, "city", 400, 300);
  }
  w.add("Ffffffffff", "town", 400, 300);
  const auto marks = mm::place_marks(w.input(1.0), seven_a_character);
  std::vector<mm::MapMark> names;
  for (const auto& m : marks) {
    if (m.kind == mm::MapMark::Name) names.push_back(m);
  }
  // A city's name is set at size 19, which makes this one 95 units wide and 21.85 high.
  const float wide = 10 * 7.0f * 19 / 14, high = 19 * 1.15f;
  struct Spot {
    float x, y;
  };
  // Names start 14 units to the side of the icon's centre, or clear it by 12 above and below. The
  // left one therefore begins at 400 - 14 - 95 = 291, and the upper one is centred at 300 - 12 -
  // 10.925 = 277.075.
  const std::vector<Spot> spots = {
      {414, 300}, {400 - 14 - wide, 300}, {400 - wide / 2, 300 - 12 - high / 2}, {400 - wide / 2, 300 + 12 + high / 2},
      {414, 300}};
  ASSERT_EQ(names.size(), spots.size());
  for (std::size_t k = 0; k < spots.size(); ++k) {
    EXPECT_EQ(names[k].index, k);
    EXPECT_FLOAT_EQ(names[k].x, spots[k].x) << k;
    EXPECT_FLOAT_EQ(names[k].y, spots[k].y) << k;
  }
  // The player's mark takes space too: a lone city beside it is named on its left.
  MarkWorld lone;
  lone.add("Aaaaaaaaaa", "city", 400, 300);
  mm::MarkInput in = lone.input(1.0);
  // A name on the right would run from 414 to 509 and cover the player at 430.
  in.player = mm::Point{430, 300};
  const auto beside = mm::place_marks(in, seven_a_character);
  ASSERT_EQ(beside.size(), 2u);
  EXPECT_FLOAT_EQ(beside[1].x, 400 - 14 - wide);
}

// Without a waystone to stand at there is nowhere to travel from, so found waystones get no ring.
// Standing at the first rings the third but neither the first itself nor the unfound second. The
// last case shows that the selection's ring replaces the travel ring.
TEST(MapMath, RingsMarkTheSelectionAndTheWaystonesToTravelTo) {
  MarkWorld w;
  w.found = {1, 0, 1};
  w.add("One", "waystone", 100, 100, 0);
  w.add("Two", "waystone", 300, 100, 1);
  w.add("Three", "waystone", 500, 100, 2);
  auto rings = [&](std::optional<std::uint32_t> selected, std::optional<std::uint32_t> here) {
    mm::MarkInput in = w.input(1.0);
    in.selected_waystone = selected;
    in.here_waystone = here;
    std::vector<std::uint8_t> out;
    for (const auto& m : mm::place_marks(in, seven_a_character)) {
      if (m.kind == mm::MapMark::Icon) out.push_back(m.ring);
    }
    return out;
  };
  EXPECT_EQ(rings({}, {}), (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_EQ(rings(1, {}), (std::vector<std::uint8_t>{0, 2, 0}));  // selected though not found
  EXPECT_EQ(rings({}, 0), (std::vector<std::uint8_t>{0, 0, 1}));
  EXPECT_EQ(rings(2, 0), (std::vector<std::uint8_t>{0, 0, 2}));
}

TEST(MapMath, SpotLabelsStepUpThenDownAroundWhatIsTaken) {
  MarkWorld w;
  w.labels.push_back({"North Wold", 400, 300});
  w.labels.push_back({"North Wold", 400, 300});
  w.labels.push_back({"North Wold", 400, 300});
  w.labels.push_back({"North Wold", 400, 300});
  w.labels.push_back({"North Wold", 400, 300});
  w.labels.push_back({"North Wold", 400, 300});
  w.labels.push_back({"X", 100, 100});
  const auto marks = mm::place_marks(w.input(0.5), seven_a_character);
  // One label height at size 16 plus a gap of 2 gives 20.4 units, so the labels are expected at
  // 300, 279.6, 320.4, 259.2 and 340.8.
  const float step = 2 + 16 * 1.15f;
  std::vector<float> ys;
  for (const auto& m : marks) {
    // The sixth label finds all five positions taken and is left out. The label "X" stands apart
    // from them and is filtered out by its index.
    if (m.kind == mm::MapMark::Spot && m.index < 6) ys.push_back(m.y);
  }
  EXPECT_EQ(ys, (std::vector<float>{300, 300 - step, 300 + step, 300 - 2 * step, 300 + 2 * step}));
  // Two of the three letters take two bytes each in UTF-8, so a byte count would give 5.
  EXPECT_EQ(mm::characters("Ærø"), 3u);
  EXPECT_EQ(mm::characters(""), 0u);
}

}  // namespace
