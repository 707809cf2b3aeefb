/*
 * Plays the map screen through its frame function and checks the map state, the interface trees
 * and the returned result. MapFixture builds one small world, turns keys, pad buttons and pointer
 * clicks into input frames, and hands them to `map_screen`, which changes the fixture's map in
 * place. An opening skips the first frame's input, so tests spend one frame before sending input
 * that must count. That frame also lays out the map area and the trees from which icon and button
 * positions are read. What input changes reaches the trees a frame later, hence the further idle
 * frames before a button is looked up.
 */
#include "ov_app/screens/map/interaction.hpp"

#include "ov_devices/input/keys.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

namespace sm = ov_app::ui::screens::map;
namespace keys = ov_platform::input::keys;
using ov_platform::input::InputDevice;
using ov_platform::input::InputFrame;
using ov_platform::input::TouchPhase;
using ov_platform::input::TouchReport;
using ov_platform::input::pads_native::PadButton;
using ov_platform::input::pads_native::PadState;

// The key code narrowed to a byte, the form in which the frame's key lists and
// `MapFrame::map_keys` hold keys.
constexpr std::uint8_t kM = static_cast<std::uint8_t>(keys::code(keys::Key::KeyM));

// The pad's pressed and held masks give each button the bit of its enum value, so a button of
// value 3 is 1 << 3 = 8.
std::uint32_t bit(PadButton b) { return 1u << static_cast<unsigned>(b); }

// A 4096 m realm with three waystones (West and East found, North not), a town, two places heard of, one
// posting, and the player at West's waystone.
struct MapFixture {
  sm::MapScreen map;
  std::array<float, 2> screen{1280, 720};

  explicit MapFixture(std::size_t heard = 2, std::size_t work = 1) {
    map.realm = sm::MapRealm{0, 64};
    map.realm_name = "Test Vale";
    map.waystones = {{1000, 1000, "West"}, {1400, 1000, "East"}, {1200, 600, "North"}};
    // Waystones go in first, so for places 0 to 2 the place index equals the waystone index:
    // `icon(1)` is East's icon and waystone 1 is East.
    for (std::uint32_t w = 0; w < 3; ++w) {
      sm::math::MapPlace p;
      p.name = map.waystones[w].name;
      p.kind = "waystone";
      p.x = map.waystones[w].x;
      p.z = map.waystones[w].z;
      p.waystone = w;
      map.places.push_back(p);
    }
    // Leaves the place's `waystone` empty; the three calls below become places 3, 4 and 5.
    auto place = [&](std::string name, std::string description, std::string kind, double x, double z) {
      sm::math::MapPlace p;
      p.name = std::move(name);
      p.description = std::move(description);
      p.kind = std::move(kind);
      p.x = x;
      p.z = z;
      map.places.push_back(p);
    };
    place("Ashford", "a town on the ford", "town", 1200, 1200);
    place("Wolf Den", "", "camp", 3000, 3000);
    place("Tall Rock", "", "landmark", 3200, 500);
    // Runs parallel to `places`, while `found` below runs parallel to `waystones`. North is a
    // found place whose waystone is not found, which the picking test relies on.
    map.model.place_found = {1, 1, 1, 1, 0, 0};
    map.model.found = {1, 1, 0};
    map.model.here_waystone = 0;
    for (std::size_t i = 0; i < heard; ++i) {
      // Alternates between places 4 and 5, the two not found; more than two heard entries repeat
      // them.
      map.model.rumoured.push_back(static_cast<std::uint32_t>(4 + i % 2));
      map.model.heard_entries.push_back({"heard " + std::to_string(i), "a place"});
    }
    for (std::size_t j = 0; j < work; ++j) {
      sm::model::PostingView p;
      p.title = "job " + std::to_string(j);
      p.id = 500 + static_cast<std::uint32_t>(j);
      p.x = 2000;
      p.z = 2500;
      p.radius = 200;
      map.model.postings.push_back(p);
      map.model.work_entries.push_back({p.title, "goods, Lv 1"});
    }
    map.player = sm::MapPlayer{1000, 1000, 0};
    map.zoom = 0.5;
    // Comes last, since the reset puts the view on the player and so needs the player set. It also
    // leaves the next frame's input to be skipped.
    sm::reset_for_opening(map, 0);
  }

  // One call is one frame. `ui_scale` stays 1, so pointer positions in the tests are interface
  // units as they stand.
  sm::MapResult frame(const InputFrame& in, float dt = 1.0f / 60) {
    sm::MapFrame f;
    f.input = &in;
    f.screen_size = screen;
    f.dt = dt;
    f.map_keys = {kM, 255};
    f.map_key_label = "M";
    return sm::map_screen(map, f);
  }
  sm::MapResult idle() { return frame(InputFrame{}); }
  // The key is both newly pressed and held, as in the first frame of a real key press.
  sm::MapResult press_key(keys::Key key) {
    InputFrame in;
    in.keys_pressed = {static_cast<std::uint8_t>(keys::code(key))};
    in.keys_held = in.keys_pressed;
    return frame(in);
  }
  sm::MapResult pad(std::uint32_t pressed, std::array<float, 4> sticks = {}) {
    InputFrame in;
    in.last_device = InputDevice::Gamepad;
    // The pad state is optional and must be filled before its members are written.
    in.pad_state = PadState{};
    in.pad_state->pressed = pressed;
    in.pad_state->held = pressed;
    in.pad_state->sticks = sticks;
    return frame(in);
  }
  // The left button: down at `from`, held to `to`, released there.
  sm::MapResult click(std::array<float, 2> from, std::array<float, 2> to) {
    InputFrame down;
    down.pointer = from;
    down.buttons_pressed = down.buttons_held = ov_platform::input::kLeftButton;
    frame(down);
    InputFrame held;
    held.pointer = to;
    held.buttons_held = ov_platform::input::kLeftButton;
    frame(held);
    InputFrame up;
    up.pointer = to;
    up.buttons_released = ov_platform::input::kLeftButton;
    return frame(up);
  }
  // Depends on the current centre, zoom and area, so it is read after a frame has laid the map out
  // and again after the view moves.
  std::array<float, 2> icon(std::size_t place) const { return sm::icon_position(map, map.places[place]); }
  std::array<float, 2> centre_of(const ov_app::ui::tree::UiTree& t, std::uint64_t key) const {
    // The key must be in the tree, so a frame that built the node has to come first. `rect` holds
    // left, top, width and height.
    const auto& n = t.node(*t.find(key));
    return {n.rect[0] + n.rect[2] / 2, n.rect[1] + n.rect[3] / 2};
  }
  // Matches a label's whole text byte for byte, so a label that merely contains `text` does not
  // count.
  bool header_shows(std::string_view text) const {
    for (const auto& n : map.header_tree.nodes) {
      if (n.kind == ov_app::ui::tree::NodeKind::Label &&
          map.header_tree.text_of(n.as<ov_app::ui::tree::LabelData>().text) == text) {
        return true;
      }
    }
    return false;
  }
};

TEST(MapScreenInteraction, TheOpeningPressIsIgnoredAndTheNextOneCloses) {
  MapFixture f;
  // This is the first frame after the reset, so the key that opened the map cannot close it at
  // once.
  EXPECT_FALSE(f.press_key(keys::Key::KeyM).close);
  EXPECT_TRUE(f.map.open);
  const sm::MapResult r = f.press_key(keys::Key::KeyM);
  EXPECT_TRUE(r.close);
  EXPECT_FALSE(f.map.open);
  EXPECT_EQ(sm::map_screen(f.map, {}), sm::MapResult{});  // closed: nothing
  MapFixture esc;
  // Uses up the skipped frame, so that Escape counts.
  esc.idle();
  EXPECT_TRUE(esc.press_key(keys::Key::Escape).close);
}

TEST(MapScreenInteraction, HeaderShowsTheRealmStatusHelpAndHint) {
  MapFixture f;
  f.map.model.status_line = "Brookside \xC2\xB7 3 of 6 places found";
  f.idle();
  EXPECT_TRUE(f.header_shows("Brookside \xC2\xB7 3 of 6 places found"));
  EXPECT_TRUE(f.header_shows("Drag or W A S D: pan \xC2\xB7 wheel or + -: zoom \xC2\xB7 Space: centre on you \xC2\xB7 M or Esc: close"));
  EXPECT_TRUE(f.header_shows("At West\xE2\x80\x99s waystone: pick a found waystone to travel to"));
  EXPECT_FALSE(f.map.go_button);  // no selection, no button
  // The map area lies inside the map box, under the head row.
  EXPECT_GT(f.map.area_size[0], 1000);
  EXPECT_GT(f.map.area_size[1], 400);
  EXPECT_GT(f.map.area_origin[1], 40);
}

TEST(MapScreenInteraction, AShortClickPicksTheNearestFoundWaystoneAndADragPans) {
  MapFixture f;
  f.idle();
  const std::array<float, 2> east = f.icon(1);
  // The release is √(12² + 3²) ≈ 12.4 units from the icon, inside the 16-unit reach. At zoom 0.5
  // West's icon is 400 × 0.5 = 200 units away, so East is the one in reach.
  f.click({east[0] + 10, east[1]}, {east[0] + 12, east[1] + 3});  // moved under 6, 12 units from the icon
  EXPECT_EQ(f.map.selected_waystone, 1u);
  EXPECT_TRUE(f.map.can_travel);
  EXPECT_EQ(f.map.waystone_hint, "From West to East");
  f.idle();  // the trees show a pick from the next frame on
  ASSERT_TRUE(f.map.go_button);

  const std::array<float, 2> north = f.icon(2);
  f.click({north[0], north[1] + 17}, {north[0], north[1] + 17});  // 17 units: nothing near
  EXPECT_FALSE(f.map.selected_waystone);

  // Picking goes by the place being found and travel by the waystone being found, so North can be
  // picked but not travelled to.
  f.click(north, north);  // found place, its waystone not found
  EXPECT_EQ(f.map.selected_waystone, 2u);
  EXPECT_FALSE(f.map.can_travel);
  EXPECT_EQ(f.map.waystone_hint, "North: a waystone not yet found (go to it first)");

  const std::array<double, 2> before = f.map.centre;
  // The drag goes left on purpose. At zoom 0.5 half the area's width covers over 1000 m, so
  // following the player at x = 1000 leaves the view against the world's west edge; a drag to the
  // right would be held there.
  const std::array<float, 2> from{f.map.area_origin[0] + 700, f.map.area_origin[1] + 300};
  f.click(from, {from[0] - 50, from[1] - 20});
  // The world moves with the pointer, so the centre goes the other way: 50 units left at zoom 0.5
  // is 100 m east, and 20 units up is 40 m toward greater z.
  EXPECT_NEAR(f.map.centre[0] - before[0], 50 / f.map.zoom, 1e-6);
  EXPECT_NEAR(f.map.centre[1] - before[1], 20 / f.map.zoom, 1e-6);
  EXPECT_FALSE(f.map.following);
  EXPECT_EQ(f.map.selected_waystone, 2u);  // a drag picks nothing
}

TEST(MapScreenInteraction, DragsStartOnlyInTheAreaAndOffTheTools) {
  MapFixture f;
  f.idle();
  const std::array<double, 2> before = f.map.centre;
  // On the "out" tool button: it zooms out and does not pan.
  const std::array<float, 2> out = f.centre_of(f.map.side_tree, f.map.zoom_out_button);
  // The 30 units are well past a click's 6, so a press taken as a map drag would show as a moved
  // centre.
  f.click(out, {out[0] - 30, out[1]});
  EXPECT_EQ(f.map.centre, before);
  // Above the area, on the head row.
  f.click({640, f.map.area_origin[1] - 10}, {600, f.map.area_origin[1] - 10});
  EXPECT_EQ(f.map.centre, before);
  // On the "Heard of" panel's title.
  const auto& panel_row = f.map.side_tree.node(*f.map.side_tree.find(f.map.heard_keys[0]));
  // The 8 units down are what would reveal a pan. The view is already against the west edge, so a
  // drag to the right could not move x, but z would shift by 8 / 0.5 = 16 m.
  f.click({panel_row.rect[0] + 4, panel_row.rect[1] - 8}, {panel_row.rect[0] + 60, panel_row.rect[1]});
  EXPECT_EQ(f.map.centre, before);
}

TEST(MapScreenInteraction, ZoomLimitsAndButtons) {
  MapFixture f;
  f.map.zoom = 1.0;
  f.idle();
  f.click(f.centre_of(f.map.side_tree, f.map.zoom_in_button), f.centre_of(f.map.side_tree, f.map.zoom_in_button));
  EXPECT_DOUBLE_EQ(f.map.zoom, 1.2);  // 1.5 clamped
  // Written straight into the state, past the limits; the next frame must bring it back up to the
  // fit.
  f.map.zoom = 0.00001;
  f.idle();
  // 4096 is the world's extent in metres. An area 600 units high would give 600 × 0.92 / 4096 ≈
  // 0.135.
  const double fit = std::min(f.map.area_size[0], f.map.area_size[1]) * 0.92 / 4096.0;
  EXPECT_DOUBLE_EQ(f.map.zoom, fit);
  f.press_key(keys::Key::PageDown);
  EXPECT_DOUBLE_EQ(f.map.zoom, fit);
  f.press_key(keys::Key::PageUp);
  EXPECT_DOUBLE_EQ(f.map.zoom, fit * 1.5);
  // A first fit: about 1100 m over the area's height.
  f.map.fit_pending = true;
  f.idle();
  EXPECT_FALSE(f.map.fit_pending);
  // With the same 600 units the first fit is 600 / 1100 ≈ 0.545. The fit zoom is the floor, for
  // worlds where it is the larger.
  EXPECT_DOUBLE_EQ(f.map.zoom, std::max(f.map.area_size[1] / 1100.0, fit));
}

TEST(MapScreenInteraction, TheWheelZoomsAboutThePointer) {
  MapFixture f;
  f.map.zoom = 0.4;
  f.idle();
  // While following, the view is put back on the player, which would undo the shift that keeps the
  // pointer's world point in place.
  f.press_key(keys::Key::KeyW);  // stop following (a pan)
  ASSERT_FALSE(f.map.following);
  const std::array<float, 2> p{f.map.area_origin[0] + 900, f.map.area_origin[1] + 100};
  // The inverse of the map's world-to-screen step: the distance from the area's middle divided by
  // the zoom, added to the centre.
  auto world_at = [&] {
    const double cx = f.map.area_origin[0] + f.map.area_size[0] / 2.0, cy = f.map.area_origin[1] + f.map.area_size[1] / 2.0;
    return std::array<double, 2>{f.map.centre[0] + (p[0] - cx) / f.map.zoom, f.map.centre[1] + (p[1] - cy) / f.map.zoom};
  };
  const std::array<double, 2> before = world_at();
  InputFrame in;
  in.pointer = p;
  in.wheel = -1;  // toward the screen: in
  f.frame(in);
  // One wheel step multiplies by 1.25: 0.4 becomes 0.5. Zooming in about a point shows part of
  // what was already in view, so the world's edges cannot disturb the checks below.
  EXPECT_DOUBLE_EQ(f.map.zoom, 0.5);
  EXPECT_NEAR(world_at()[0], before[0], 1e-6);
  EXPECT_NEAR(world_at()[1], before[1], 1e-6);
}

TEST(MapScreenInteraction, ASmallWorldIsPinnedToItsMiddle) {
  MapFixture f;
  // At zoom 1.2 the world is 128 × 1.2 = 153.6 units across, less than the area on both axes, so
  // the centre is -64 + 64 = 0 whatever the player's position.
  f.map.realm = sm::MapRealm{-64, 2};  // 128 m from -64
  f.map.zoom = 1.2;
  f.map.player = sm::MapPlayer{40, 50, 0};
  f.idle();
  EXPECT_EQ(f.map.centre, (std::array<double, 2>{0, 0}));
  MapFixture big;
  // The player is near the south-west corner of a world larger than the view, so the centre stops
  // half a view from each of those two edges.
  big.map.player = sm::MapPlayer{10, 4090, 0};
  big.map.zoom = 1.0;
  big.idle();
  EXPECT_DOUBLE_EQ(big.map.centre[0], big.map.area_size[0] * 0.5);
  EXPECT_DOUBLE_EQ(big.map.centre[1], 4096 - big.map.area_size[1] * 0.5);
}

TEST(MapScreenInteraction, PadListsWrapAndXDropsOnlyWork) {
  MapFixture none(0, 0);
  none.idle();
  none.pad(bit(PadButton::DPadDown));
  EXPECT_FALSE(none.map.list_focus);

  MapFixture f(2, 1);  // three entries: two heard, one work
  f.idle();
  // With nothing focused, up enters the list at its end: entry 2, the work entry after the two
  // heard ones.
  f.pad(bit(PadButton::DPadUp));
  EXPECT_TRUE(f.map.list_focus);
  EXPECT_EQ(f.map.list_index, 2u);
  EXPECT_FALSE(f.map.following);
  EXPECT_EQ(f.map.centre, (std::array<double, 2>{2000, 2500}));  // the posting's circle
  f.pad(bit(PadButton::DPadDown));
  EXPECT_EQ(f.map.list_index, 0u);
  f.pad(0);  // marked current on the pad from the next frame on
  // Copies the node, so it does not hang on a tree that later frames rebuild.
  const auto row = f.map.side_tree.node(*f.map.side_tree.find(f.map.heard_keys[0]));
  EXPECT_TRUE(row.as<ov_app::ui::tree::RowData>().current);
  EXPECT_FALSE(f.pad(bit(PadButton::West)).drop);  // a heard entry
  EXPECT_TRUE(f.map.list_focus);
  // Up from entry 0 wraps back to entry 2, the work entry, where the drop is allowed.
  f.pad(bit(PadButton::DPadUp));
  const sm::MapResult r = f.pad(bit(PadButton::West));
  // The result carries the posting's id, not its list index. The map removes the posting and its
  // entry itself, so the two lists stay parallel.
  EXPECT_EQ(r.drop, 500u);
  EXPECT_FALSE(f.map.list_focus);
  EXPECT_TRUE(f.map.model.postings.empty());
  EXPECT_TRUE(f.map.model.work_entries.empty());
  EXPECT_TRUE(f.map.open);
}

TEST(MapScreenInteraction, TravelReturnsTheWaystoneAndCloses) {
  struct Case {
    const char* name;
    int how;  // 0 Enter, 1 pad A, 2 the button
  };
  for (const Case& c : {Case{"Enter", 0}, Case{"pad A", 1}, Case{"Travel button", 2}}) {
    MapFixture f;
    f.idle();
    f.pad(bit(PadButton::DPadRight));  // the first candidate past West: East
    ASSERT_EQ(f.map.selected_waystone, 1u) << c.name;
    sm::MapResult r;
    if (c.how == 0) r = f.press_key(keys::Key::Enter);
    if (c.how == 1) r = f.pad(bit(PadButton::South));
    if (c.how == 2) {
      // The button exists only once a frame has been built with the pick, so it is looked up after
      // this one.
      f.idle();
      ASSERT_TRUE(f.map.go_button);
      const std::array<float, 2> go = f.centre_of(f.map.header_tree, *f.map.go_button);
      r = f.click(go, go);
    }
    EXPECT_EQ(r.travel, 1u) << c.name;
    EXPECT_TRUE(r.close) << c.name;
    EXPECT_FALSE(f.map.open) << c.name;
  }
  // Not at a waystone: the button shows disabled and Enter does nothing.
  MapFixture away;
  away.map.model.here_waystone.reset();
  // Resets again after the change to the model; the idle frame below then takes the skipped input.
  sm::reset_for_opening(away.map, 0);
  away.idle();
  // With no waystone here nothing is left out, so the candidates are West and East, and a step
  // back from no pick takes the last.
  away.pad(bit(PadButton::DPadLeft));
  EXPECT_EQ(away.map.selected_waystone, 1u);  // the last candidate
  EXPECT_EQ(away.map.waystone_hint, "East: travel from any waystone you\xE2\x80\x99ve found");
  away.idle();
  ASSERT_TRUE(away.map.go_button);
  EXPECT_FALSE(away.map.header_tree.node(*away.map.header_tree.find(*away.map.go_button)).enabled());
  EXPECT_EQ(away.press_key(keys::Key::Enter), sm::MapResult{});
}

TEST(MapScreenInteraction, CycleWaystoneSkipsTheOneHereAndWraps) {
  MapFixture f;
  f.map.model.found = {1, 1, 1};
  f.idle();
  std::vector<std::uint32_t> seen;
  for (int i = 0; i < 3; ++i) {
    sm::cycle_waystone(f.map, +1);
    seen.push_back(*f.map.selected_waystone);
  }
  // West is where the player stands, so the round is 1, 2 and then 1 again. One step back from 1
  // wraps to 2.
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2, 1}));
  sm::cycle_waystone(f.map, -1);
  EXPECT_EQ(f.map.selected_waystone, 2u);
  // No frame runs after the call, so this is the centre `cycle_waystone` set itself.
  EXPECT_EQ(f.map.centre, (std::array<double, 2>{1200, 600}));
}

TEST(MapScreenInteraction, TouchTapPicksAndPinchZooms) {
  MapFixture f;
  f.map.device = 2;
  f.idle();
  const std::array<float, 2> east = f.icon(1);
  auto touch = [](std::uint64_t id, std::array<float, 2> p, TouchPhase phase) {
    return TouchReport{id, p, p, {0, 0}, phase};
  };
  InputFrame start;
  start.last_device = InputDevice::Touch;
  start.touches = {touch(1, east, TouchPhase::Started)};
  f.frame(start);
  InputFrame end = start;
  end.touches = {touch(1, east, TouchPhase::Ended)};
  f.frame(end);
  EXPECT_EQ(f.map.selected_waystone, 1u);
  EXPECT_EQ(f.map.help_line, "Drag to pan \xC2\xB7 pinch to zoom \xC2\xB7 tap a waystone to pick it");

  // The fingers go from 100 to 200 units apart, which doubles the zoom to 0.6, below the 1.2 limit
  // that would hide the ratio.
  f.map.zoom = 0.3;
  const float cx = f.map.area_origin[0] + 600, cy = f.map.area_origin[1] + 300;
  InputFrame two = start;
  two.touches = {touch(7, {cx - 50, cy}, TouchPhase::Started), touch(8, {cx + 50, cy}, TouchPhase::Started)};
  f.frame(two);
  InputFrame apart = start;
  apart.touches = {touch(7, {cx - 100, cy}, TouchPhase::Moved), touch(8, {cx + 100, cy}, TouchPhase::Moved)};
  f.frame(apart);
  EXPECT_NEAR(f.map.zoom, 0.6, 1e-6);
  EXPECT_TRUE(f.map.pinching);
  InputFrame lift = start;
  // One finger ends and the other is cancelled, so both ways of lifting must clear the touch.
  lift.touches = {touch(7, {cx - 100, cy}, TouchPhase::Ended), touch(8, {cx + 100, cy}, TouchPhase::Cancelled)};
  f.frame(lift);
  EXPECT_TRUE(f.map.touches.empty());
  EXPECT_FALSE(f.map.pinching);
  EXPECT_EQ(f.map.selected_waystone, 1u);  // a pinch's end is no tap
}

TEST(MapScreenInteraction, ACompactScreenHasNoHelpLineAndAFullMapBox) {
  MapFixture f;
  f.screen = {800, 480};
  f.idle();
  EXPECT_FALSE(f.header_shows(f.map.help_line));
  // The area starts 6 units in and loses 6 on both sides: 800 - 12 = 788.
  EXPECT_FLOAT_EQ(f.map.area_origin[0], 6);
  EXPECT_FLOAT_EQ(f.map.area_size[0], 800 - 12);
  MapFixture tall;
  tall.idle();
  EXPECT_TRUE(tall.header_shows(tall.map.help_line));
}

}  // namespace
