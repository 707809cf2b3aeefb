#include "ov_app/screens/map/draw.hpp"

#include "ov_app/screens/map/interaction.hpp"
#include "ov_app/ui/draw.hpp"
#include "ov_base/testing/digest.hpp"
#include "ov_devices/input.hpp"
#include "ov_render/face/overlay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

namespace md = ov_app::ui::screens::map::draw;
namespace mp = ov_app::ui::screens::map;
namespace ov = ov_render::overlay;
using ov_app::ui::draw::rgba;

// A 400 × 300 map area at (50, 40) over a world of 2048 m from 0, at one unit a metre around (1024, 1024).
mp::MapScreen open_map() {
  mp::MapScreen map;
  map.open = true;
  map.zoom = 1;
  map.centre = {1024, 1024};
  map.area_origin = {50, 40};
  map.area_size = {400, 300};
  map.tiles.loaded = true;
  map.tiles.origin = 0;
  map.tiles.size = 2048;
  map.tile_draws.push_back({1000, 1000, 1100, 1100, 0.25f, 0, 0.5f, 0.25f, 1});
  return map;
}

std::size_t count_kind(const ov::QuadList& list, ov::QuadKind kind, std::uint32_t layer = 99) {
  return static_cast<std::size_t>(std::ranges::count_if(list.quads, [&](const ov::OverlayQuad& q) {
    return q.kind == static_cast<std::uint32_t>(kind) && (layer == 99 || q.layer == layer);
  }));
}

TEST(MapDraw, WithoutARealmOnlyTheGroundFogAndFrame) {
  const mp::MapScreen map = open_map();
  ov::QuadList list;
  md::draw_map(map, list, 1);
  // Background, the picture, parchment over the whole world (no fog picture yet), the frame's two outlines.
  ASSERT_EQ(list.quads.size(), 5u);
  EXPECT_EQ(list.quads[0].color, rgba(0xD6C498FF));
  EXPECT_EQ(list.quads[0].rect, (std::array<float, 4>{50, 40, 400, 300}));
  EXPECT_EQ(list.quads[1].kind, static_cast<std::uint32_t>(ov::QuadKind::Layer));
  EXPECT_EQ(list.quads[1].layer, 1u);
  EXPECT_EQ(list.quads[1].rect, (std::array<float, 4>{226, 166, 100, 100}));
  EXPECT_EQ(list.quads[1].uv, (std::array<float, 4>{0.25f, 0, 0.5f, 0.25f}));
  EXPECT_EQ(list.quads[2].color, rgba(0xD6C498FF));  // the world's parchment hides the picture
  EXPECT_EQ(count_kind(list, ov::QuadKind::Text), 0u);
  // Everything is clipped to the map area, and the clip is given back.
  for (const auto& q : list.quads) EXPECT_EQ(q.clip, (std::array<float, 4>{50, 40, 450, 340}));
  EXPECT_EQ(list.clip, ov::kNoClip);

  mp::MapScreen closed = map;
  closed.open = false;
  ov::QuadList none;
  md::draw_map(closed, none, 1);
  EXPECT_TRUE(none.quads.empty());
}

TEST(MapDraw, AShownFogPictureLiesOverItsWindowWithParchmentAround) {
  mp::MapScreen map = open_map();
  map.fog.side = 512;  // 4 m cells
  map.fog.shown = mp::fog::FogWindow{224, 224, 64};  // 896 m to 1152 m on both axes
  ov::QuadList list;
  md::draw_map(map, list, 1);
  ASSERT_EQ(count_kind(list, ov::QuadKind::Layer, 3), 1u);
  const auto fog = *std::ranges::find_if(list.quads, [](const ov::OverlayQuad& q) { return q.layer == 3; });
  EXPECT_EQ(fog.rect, (std::array<float, 4>{250 - 128, 190 - 128, 256, 256}));
  EXPECT_EQ(fog.uv, (std::array<float, 4>{0, 0, 1, 1}));
  // Strips above, below, left and right of the window (culled where outside the area, but pushed as boxes).
  std::size_t parchment = 0;
  for (const auto& q : list.quads) parchment += q.kind == 0 && q.color == rgba(0xD6C498FF) ? 1 : 0;
  EXPECT_EQ(parchment, 1u + 4u);
}

TEST(MapDraw, PlayerMarkerOrEdgeArrow) {
  struct Case {
    const char* name;
    double x, z;
    bool inside;
  };
  const std::vector<Case> cases = {
      {"inside", 1024, 1024, true},
      {"on the right edge", 1024 + 200, 1024, false},
      {"on the bottom edge", 1024, 1024 + 150, false},
      {"far up", 1030, 0, false},
  };
  for (const Case& c : cases) {
    mp::MapScreen map = open_map();
    map.realm = mp::MapRealm{0, 32};
    map.player = mp::MapPlayer{c.x, c.z, 0};
    ov::QuadList list;
    md::draw_map(map, list, 1);
    const std::size_t gold = static_cast<std::size_t>(std::ranges::count_if(list.quads, [](const ov::OverlayQuad& q) {
      return q.kind == static_cast<std::uint32_t>(ov::QuadKind::Circle) && q.color == rgba(0xFFE070FF);
    }));
    EXPECT_EQ(gold, 1u) << c.name;
    const auto dot = *std::ranges::find_if(list.quads, [](const ov::OverlayQuad& q) {
      return q.kind == static_cast<std::uint32_t>(ov::QuadKind::Circle) && q.color == rgba(0xFFE070FF);
    });
    if (c.inside) {
      EXPECT_EQ(dot.rect, (std::array<float, 4>{242, 182, 16, 16})) << c.name;
    } else {
      EXPECT_EQ(dot.rect[2], 14) << c.name;  // the arrow's disc of radius 7, 16 units inside the area's edge
      EXPECT_LE(dot.rect[0] + 7, 450 - 16 + 0.01f) << c.name;
      EXPECT_LE(dot.rect[1] + 7, 340 - 16 + 0.01f) << c.name;
    }
  }
}

TEST(MapDraw, ScaleBarAndRingsAndIcons) {
  mp::MapScreen map = open_map();
  map.realm = mp::MapRealm{0, 32};
  map.places = {{"Brook", "", "waystone", 1024, 1024, 0, 0, false}, {"Camp", "", "camp", 1060, 1024, {}, 3, false}};
  map.model.found = {0};
  map.model.place_found = {1, 1};
  map.marks = {{0, 2, 250, 190, 0}, {0, 0, 286, 190, 1}};
  ov::QuadList list;
  md::draw_map(map, list, 2);
  // The scale bar at zoom 1: 100 m over 100 units, from (102, 320) units; at two pixels a unit.
  const auto bar = std::ranges::find_if(list.quads, [](const ov::OverlayQuad& q) {
    return q.kind == 0 && q.color == rgba(0x3A2614FF) && q.rect[3] == 10;
  });
  ASSERT_NE(bar, list.quads.end());
  EXPECT_EQ(bar->rect, (std::array<float, 4>{204, 640, 200, 10}));
  // The selected waystone's ring, and its icon: not found, so the hidden waystone's (20); the camp tinted.
  const auto ring = std::ranges::find_if(list.quads, [](const ov::OverlayQuad& q) { return q.color2 == rgba(0xFFF0B8FF); });
  ASSERT_NE(ring, list.quads.end());
  EXPECT_EQ(ring->rect, (std::array<float, 4>{472, 352, 56, 56}));
  std::vector<ov::OverlayQuad> icons;
  for (const auto& q : list.quads) {
    if (q.kind == static_cast<std::uint32_t>(ov::QuadKind::Layer) && q.layer == 1 && q.rect[2] == 36) icons.push_back(q);
  }
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0].uv, md::icon_rect(20));
  EXPECT_EQ(icons[1].uv, md::icon_rect(5));
  EXPECT_EQ(icons[1].color, rgba(0x8A2A50FF));
  EXPECT_EQ(md::icon_rect(18), (std::array<float, 4>{64.0f / 1024, 64.0f / 1024, 96.0f / 1024, 96.0f / 1024}));
}

// Every kind word has its icon; a word differing in case, length or by a trailing byte has none.
TEST(MapDraw, EachKindWordHasItsIconAndNoOtherWordHasOne) {
  const std::vector<std::string_view> words = {"shrine", "village", "cave", "arch",   "landmark", "camp", "city",
                                               "town",   "hamlet",  "fort", "ruin",   "falls",    "pass", "bridge",
                                               "ford",   "ferry",   "mill", "quarry", "waystone"};
  for (std::uint32_t n = 0; n < words.size(); ++n) EXPECT_EQ(md::icon_of(words[n]), n) << words[n];
  using namespace std::string_view_literals;
  for (const std::string_view other : {""sv, "c"sv, "cit"sv, "City"sv, "cityx"sv, "city\0"sv, "\0city"sv, "landmarks"sv,
                                       "waystones"sv, "mil"sv, "sack"sv}) {
    EXPECT_EQ(md::icon_of(other), std::nullopt) << other;
  }
}

// A mark that names no place or spot label is a broken invariant of the map screen, whichever its kind.
TEST(MapDrawDeathTest, AMarkBeyondItsListStopsTheProgram) {
  const struct {
    const char* name;
    std::uint8_t kind;
    const char* message;
  } cases[] = {{"icon", 0, "a map mark names place 2 of 1"},
               {"name", 1, "a map mark names place 2 of 1"},
               {"spot label", 2, "a map mark names spot label 2"}};
  for (const auto& c : cases) {
    mp::MapScreen map = open_map();
    map.realm = mp::MapRealm{0, 32};
    map.places = {{"Brook", "", "town", 1024, 1024, {}, 0, false}};
    map.model.place_found = {1};
    map.marks = {{c.kind, 0, 250, 190, 2}};
    ov::QuadList list;
    EXPECT_DEATH(md::draw_map(map, list, 1), c.message) << c.name;
  }
}

TEST(MapDraw, SketchedRingsKeepTheirWobble) {
  ov::QuadList a, b;
  md::sketch_ring(a, 1, 100, 100, 40, 7, rgba(0x782814D9));
  md::sketch_ring(b, 1, 100, 100, 40, 7, rgba(0x782814D9));
  ASSERT_EQ(a.quads.size(), 88u);
  for (std::size_t k = 0; k < a.quads.size(); ++k) EXPECT_EQ(a.quads[k].rect, b.quads[k].rect);
  for (const auto& q : a.quads) {
    const float r = std::hypot(q.rect[0] + 1.3f - 100, q.rect[1] + 1.3f - 100);
    EXPECT_GT(r, 40 * 0.9f);
    EXPECT_LT(r, 40 * 1.12f);
  }
}

// A ring well inside the clip keeps all its dots, each with the clip it was drawn under; a ring across the
// clip's edge keeps exactly the dots whose own rectangles reach inside it. Whichever way a ring takes (all
// its dots at once well inside, or each dot tested near an edge), a dot it keeps is the same quad.
TEST(MapDraw, ARingKeepsTheDotsItsClipShows) {
  ov::QuadList open;
  md::sketch_ring(open, 1.5f, 100, 100, 40, 7, rgba(0x782814D9));
  ASSERT_EQ(open.quads.size(), 88u);
  const struct {
    const char* what;
    std::array<float, 4> clip;
  } cases[] = {{"inside", {0, 0, 1000, 1000}},
               // No dot reaches past 218.55 pixels (1.11 radii and a dot out), but the ring wants room to 220.15.
               {"near the right edge, holding every dot", {0, 0, 219.5f, 1000}},
               {"across the right edge", {0, 0, 150, 1000}},
               {"across the top edge", {-50, 160, 400, 400}},
               {"outside", {400, 400, 800, 800}}};
  for (const auto& c : cases) {
    ov::QuadList list;
    list.clip = c.clip;
    md::sketch_ring(list, 1.5f, 100, 100, 40, 7, rgba(0x782814D9));
    std::vector<std::array<float, 4>> expected;
    for (const auto& q : open.quads) {
      const auto& r = q.rect;
      if (r[0] < c.clip[2] && r[1] < c.clip[3] && r[0] + r[2] > c.clip[0] && r[1] + r[3] > c.clip[1]) {
        expected.push_back(r);
      }
    }
    ASSERT_EQ(list.quads.size(), expected.size()) << c.what;
    if (c.clip[2] == 219.5f) {
      EXPECT_EQ(list.quads.size(), 88u) << c.what;
    }
    for (std::size_t k = 0; k < expected.size(); ++k) {
      const ov::OverlayQuad& q = list.quads[k];
      EXPECT_EQ(q.rect, expected[k]) << c.what << " dot " << k;
      EXPECT_EQ(q.clip, c.clip) << c.what;
      EXPECT_EQ(q.kind, static_cast<std::uint32_t>(ov::QuadKind::Circle));
      EXPECT_EQ(q.color, open.quads[k].color);
      EXPECT_EQ(q.uv, (std::array<float, 4>{})) << c.what;
      EXPECT_EQ(std::tuple(q.color2, q.a, q.b, q.layer), std::tuple(0u, 0.0f, 0.0f, 0u)) << c.what;
    }
  }
  ov::QuadList clear;
  md::sketch_ring(clear, 1.5f, 100, 100, 40, 7, rgba(0x78281400));
  EXPECT_TRUE(clear.quads.empty()) << "a ring with no alpha";
}

}  // namespace

namespace {

// The header tree draws under the map and the side tree over it, with the marker on its centre button: gold
// while the view follows the player, cream once it does not, and none without a realm.
TEST(MapDraw, TheHeaderUnderTheMapTheSideTreeOverItWithTheCentreMarker) {
  mp::MapScreen map = open_map();
  map.realm = mp::MapRealm{0, 32};
  map.realm_name = "The Vale";
  const ov_platform::input::InputFrame nothing;
  mp::map_screen(map, {.input = &nothing, .screen_size = {1024, 640}, .dt = 0.016f});
  const std::optional<std::uint32_t> button = map.side_tree.find(map.centre_button);
  ASSERT_TRUE(button.has_value());
  const auto& rect = map.side_tree.node(*button).rect;
  const auto is_marker = [&](const ov::OverlayQuad& q) {
    return q.kind == static_cast<std::uint32_t>(ov::QuadKind::Text) &&
           std::abs(q.rect[0] + q.rect[2] / 2 - (rect[0] + rect[2] / 2)) < 0.01f &&
           std::abs(q.rect[1] + q.rect[3] / 2 - (rect[1] + rect[3] / 2)) < 0.01f && q.rect[2] > 0.55f * rect[3];
  };
  for (const bool following : {true, false}) {
    map.following = following;
    ov::QuadList list;
    md::draw_map(map, list, 1);
    const auto background = std::ranges::find_if(list.quads, [&](const ov::OverlayQuad& q) {
      return q.color == rgba(0xD6C498FF) && q.clip[0] == map.area_origin[0] && q.clip[1] == map.area_origin[1];
    });
    ASSERT_NE(background, list.quads.end());
    EXPECT_GT(background - list.quads.begin(), 0) << "the header's panels come first";
    ASSERT_TRUE(is_marker(list.quads.back()));
    EXPECT_EQ(list.quads.back().color, following ? rgba(0xF0C060FF) : rgba(0xE8DCC0FF));
    EXPECT_EQ(list.quads.back().clip, ov::kNoClip);
  }
  map.realm.reset();
  ov::QuadList list;
  md::draw_map(map, list, 1);
  EXPECT_TRUE(std::ranges::none_of(list.quads, is_marker));
}

}  // namespace

namespace {

// A 4096 m realm with 200 places, all found, some heard of, two postings, spot labels with their danger, a
// sack and the horse, at a zoom that names them all; the heading and the clock at 0, so that no sine of the
// marker's differs between processors.
mp::MapScreen busy_map() {
  mp::MapScreen map;
  map.realm = mp::MapRealm{0, 64};
  map.realm_name = "Bench Vale";
  static constexpr const char* kKinds[] = {"town", "village", "camp", "cave", "ruin", "shrine", "city", "waystone"};
  std::vector<mp::model::Site> sites;
  std::vector<mp::model::NamedPoint> waystones;
  std::uint32_t h = 2166136261u;
  for (std::uint32_t i = 0; i < 200; ++i) {
    h = (h ^ i) * 16777619u;
    const double x = 64 + (h % 3968), z = 64 + ((h >> 12) % 3968);
    const std::string kind = kKinds[i % 8];
    sites.push_back({x, z, "Place " + std::to_string(i), "", kind, static_cast<std::int32_t>(i % 4)});
    if (kind == "waystone") waystones.push_back({x, z, "Stone " + std::to_string(i)});
  }
  map.places = mp::model::build_places(sites, waystones);
  map.waystones = waystones;
  map.model.place_found.assign(map.places.size(), 1);
  map.model.found.assign(waystones.size(), 1);
  map.model.found[1] = 0;
  for (std::uint32_t i = 0; i < 200; i += 9) map.model.rumoured.push_back(i);
  mp::model::PostingView posting;
  posting.title = "Wolves at the mill";
  posting.x = 1800;
  posting.z = 2100;
  posting.radius = 240;
  mp::model::PostingView bounty = posting;
  bounty.title = "Wanted: Odo";
  bounty.bounty = true;
  bounty.id = 7;
  map.model.postings = {posting, bounty};
  map.model.spot_labels = {{"Greyfen", 2400, 1500, true, 2}, {"Ash Hollow", 900, 3100, false, 0}};
  map.sacks = {{2100, 2000, false}};
  map.horse = std::array<double, 2>{2000, 2080};
  map.player = mp::MapPlayer{2048, 2048, 0};
  map.fog.side = 512;
  map.fog.cells.assign(std::size_t{512} * 512, 0);
  for (std::size_t k = 0; k < map.fog.cells.size(); k += 3) map.fog.cells[k] = 1;
  map.fog.shown = mp::fog::FogWindow{0, 0, 512};
  map.zoom = 0.2;
  mp::reset_for_opening(map, 0);
  const ov_platform::input::InputFrame nothing;
  mp::map_screen(map, {.input = &nothing, .screen_size = {1280, 800}, .dt = 1.0f / 60});
  map.clock = 0;
  return map;
}

// Every field of every quad but the sketched rings' dots, whose places come from the processor's own sines
// (their count and colours go in; their wobble has tests of its own above).
std::uint64_t quads_digest(const ov::QuadList& list) {
  ov_base::testing::Digest d;
  for (const ov::OverlayQuad& q : list.quads) {
    const bool dot = q.kind == static_cast<std::uint32_t>(ov::QuadKind::Circle) && q.color2 == 0 && q.a == 0 &&
                     (q.color == rgba(0x782814D9) || q.color == rgba(0x1E3C82E6) || q.color == rgba(0x961E14E6));
    d.word(q.kind);
    d.word(q.color);
    if (dot) continue;
    for (const float v : q.rect) d.number(v);
    for (const float v : q.uv) d.number(v);
    d.word(q.color2);
    d.number(q.a);
    d.number(q.b);
    d.word(q.layer);
    for (const float v : q.clip) d.number(v);
  }
  d.word(list.quads.size());
  return d.value();
}

// Every text's outline is its width in units times the scale once: names, sack and compass 1.2 units,
// spot labels 1.5, danger words 1 (an outline scaled twice was 1.2 s² pixels wide).
TEST(MapDraw, TextOutlinesAreTheirUnitsTimesTheScale) {
  const mp::MapScreen map = busy_map();
  for (const float scale : {1.0f, 1.25f, 2.0f}) {
    ov::QuadList list;
    md::draw_map(map, list, scale);
    std::set<float> widths;
    for (const ov::OverlayQuad& q : list.quads) {
      if (q.kind == static_cast<std::uint32_t>(ov::QuadKind::Text)) widths.insert(q.b);
    }
    // The header's and side tree's texts have none.
    EXPECT_EQ(widths, (std::set<float>{0.0f, 1.0f * scale, 1.2f * scale, 1.5f * scale})) << "at scale " << scale;
  }
}

// The quads of a busy map, pinned bit for bit (3,601 of them at either scale): a faster drawing must push the
// very same list.
TEST(MapDraw, ABusyMapPushesThePinnedQuads) {
  const mp::MapScreen map = busy_map();
  const struct {
    float scale;
    std::uint64_t digest;
  } cases[] = {{1.0f, 0x82b73f9729dfea93u}, {1.25f, 0x78daf78698a44766u}};
  for (const auto& c : cases) {
    ov::QuadList list;
    md::draw_map(map, list, c.scale);
    EXPECT_EQ(list.quads.size(), 3601u) << "at scale " << c.scale;
    EXPECT_EQ(quads_digest(list), c.digest) << "at scale " << c.scale << ": digest 0x" << std::hex
                                            << quads_digest(list);
  }
}

// The first quad whose bytes differ between two lists (the quads are plain floats and words, no padding),
// or the shorter list's length when one list only runs on; -1 when they are the same bytes.
long first_difference(const ov::QuadList& a, const ov::QuadList& b) {
  const std::size_t n = std::min(a.quads.size(), b.quads.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (std::memcmp(&a.quads[i], &b.quads[i], sizeof(ov::OverlayQuad)) != 0) return static_cast<long>(i);
  }
  return a.quads.size() == b.quads.size() ? -1 : static_cast<long>(n);
}

// What a drawing gets: the map, its scale and the clip the caller left on the list.
struct DrawInput {
  mp::MapScreen map;
  float scale = 1.25f;
  std::array<float, 4> clip = ov::kNoClip;
};

ov::QuadList drawn(const DrawInput& in) {
  ov::QuadList list;
  list.clip = in.clip;
  md::draw_map(in.map, list, in.scale);
  return list;
}

// The index of the first name mark of a place not heard of (whose name is drawn once only, in its label).
std::size_t plain_name_mark(const mp::MapScreen& map) {
  const auto it = std::ranges::find_if(map.marks, [&](const mp::math::MapMark& m) {
    return m.kind == mp::math::MapMark::Name &&
           std::ranges::find(map.model.rumoured, m.index) == map.model.rumoured.end();
  });
  if (it == map.marks.end()) ADD_FAILURE() << "no name mark of a place not heard of";
  return static_cast<std::size_t>(it - map.marks.begin());
}

// Drawings after others copy the texts and rings those laid out alike; whatever changed in between, each
// drawing pushes the very bytes a drawing afresh pushes: the first after the change (which finds the pieces
// kept but some of them changed), the second (which keeps the changed pieces) and the third (which copies them).
TEST(MapDraw, ADrawingAfterAnotherPushesTheQuadsOfADrawingAfresh) {
  const DrawInput before{busy_map()};
  const std::size_t name = plain_name_mark(before.map);
  const std::size_t named = before.map.marks[name].index;
  const struct {
    const char* what;
    std::function<void(DrawInput&)> change;
  } cases[] = {
      {"nothing", [](DrawInput&) {}},
      {"a name's letter", [&](DrawInput& in) { in.map.places[named].name[0] = 'Q'; }},
      {"a longer name", [&](DrawInput& in) { in.map.places[named].name += "ton"; }},
      {"a shorter name", [&](DrawInput& in) { in.map.places[named].name.pop_back(); }},
      {"a name's place by an eighth of a unit", [&](DrawInput& in) { in.map.marks[name].x += 0.125f; }},
      {"a ring's place by a sixteenth of a unit", [](DrawInput& in) { in.map.centre[0] += 0.0625 / in.map.zoom; }},
      {"a ring's seed", [](DrawInput& in) { in.map.model.postings[1].id = 8; }},
      {"every mark by a unit",
       [](DrawInput& in) {
         for (mp::math::MapMark& m : in.map.marks) m.y += 1;
       }},
      {"the marks in the other order", [](DrawInput& in) { std::ranges::reverse(in.map.marks); }},
      {"a heard-of place fewer", [](DrawInput& in) { in.map.model.rumoured.erase(in.map.model.rumoured.begin()); }},
      {"a heard-of place more", [](DrawInput& in) { in.map.model.rumoured.push_back(5); }},
      {"the last heard-of place gone", [](DrawInput& in) { in.map.model.rumoured.pop_back(); }},
      {"a posting's title", [](DrawInput& in) { in.map.model.postings[1].title = "Wanted: Ida"; }},
      {"a spot label's danger", [](DrawInput& in) { in.map.model.spot_labels[0].danger = 3; }},
      {"a city for a town (size and colour)",
       [&](DrawInput& in) { in.map.places[named].kind = in.map.places[named].kind == "city" ? "town" : "city"; }},
      {"the text scale", [](DrawInput& in) { in.map.text_scale = 1.1f; }},
      {"the bold font", [](DrawInput& in) { in.map.font = 1; }},
      {"the pixel scale", [](DrawInput& in) { in.scale = 1.5f; }},
      {"the caller's clip",
       [](DrawInput& in) {
         in.clip = {300, 200, 900, 600};
       }},
  };
  for (const auto& c : cases) {
    DrawInput after = before;
    c.change(after);
    md::forget_laid_out_pieces();
    const ov::QuadList afresh = drawn(after);
    md::forget_laid_out_pieces();
    drawn(before);
    drawn(before);
    for (const char* time : {"once", "twice", "three times"}) {
      EXPECT_EQ(first_difference(drawn(after), afresh), -1) << "drawn " << time << " after a change of " << c.what;
    }
    if (std::string_view(c.what) != "nothing") {
      EXPECT_NE(first_difference(afresh, drawn(before)), -1) << "a change of " << c.what << " shows";
    }
  }
  md::forget_laid_out_pieces();
}

// While a recording is on, every map text is an overlay call it sees, also when the drawings before laid the
// same texts out.
TEST(MapDraw, ARecordingSeesEveryTextOfADrawingAfterAnother) {
  const mp::MapScreen map = busy_map();
  const auto texts_recorded = [&] {
    ov_app::ui::draw::PushRecording recording;
    ov::QuadList list;
    ov_app::ui::draw::set_recording(&recording);
    md::draw_map(map, list, 1.25f);
    ov_app::ui::draw::set_recording(nullptr);
    std::vector<std::string> texts;
    for (const auto& call : recording.calls) {
      if (call.op == ov_app::ui::draw::PushRecording::Op::Text) {
        texts.emplace_back(recording.text.substr(call.text_start, call.text_length));
      }
    }
    return texts;
  };
  md::forget_laid_out_pieces();
  const std::vector<std::string> afresh = texts_recorded();
  ASSERT_TRUE(std::ranges::find(afresh, "Place 0") != afresh.end());
  for (int k = 0; k < 2; ++k) {
    ov::QuadList list;
    md::draw_map(map, list, 1.25f);
  }
  EXPECT_EQ(texts_recorded(), afresh);
  md::forget_laid_out_pieces();
}

// Texts on a caller's own atlas are laid out by its glyphs as they are at each drawing: a glyph changed in
// place between two drawings shows in the second, though every text's key is as it was.
TEST(MapDraw, ACallersOwnAtlasChangedBetweenDrawingsShows) {
  const mp::MapScreen map = busy_map();
  ov::Atlas tables = ov::atlas();
  const auto on_tables = [&] {
    ov::QuadList list;
    list.tables = &tables;
    md::draw_map(map, list, 1.25f);
    return list;
  };
  md::forget_laid_out_pieces();
  on_tables();
  const ov::QuadList first = on_tables();
  // Its picture and place move, not its advance: every text keeps its width and its place.
  ov::Glyph& p = tables.fonts[map.font].ascii['P'];
  p.x += 1;
  p.offset_y += 1;
  const ov::QuadList changed = on_tables();
  EXPECT_NE(first_difference(changed, first), -1);
  md::forget_laid_out_pieces();
  EXPECT_EQ(first_difference(changed, on_tables()), -1);
}

}  // namespace
