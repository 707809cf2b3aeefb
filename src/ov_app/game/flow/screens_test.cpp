/*
 * Checks the opening rules on plain PlayScreens records, then runs the map's zoom against a sample
 * town's simulation. The first two tests feed tables of cases to the open functions and compare
 * the flags and hints left behind. The last one goes through map_opening and the map's own layout,
 * since the zoom is settled there and not when the map opens.
 */
#include "ov_app/game/flow/screens.hpp"

#include "ov_app/controls/input_map.hpp"
#include "ov_app/controls/settings.hpp"
#include "ov_app/screens/map/interaction.hpp"
#include "ov_app/testing/sample_town_game.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/lookups.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace ov_app::play::flow {
namespace {

using ov_platform::input::InputDevice;

TEST(ScreenOpenings, TheHintsFollowTheInputDevice) {
  struct Case {
    InputDevice device;
    std::string items;
    std::string sheet;
  };
  const Case cases[] = {
      {InputDevice::KeyboardMouse, "Click to choose \u00b7 right-click or Enter to use \u00b7 Tab or Esc to close",
       "K or Esc to close \u00b7 drag the knight to turn him"},
      {InputDevice::Gamepad, "", "B: close \u00b7 LB/RB: the bag \u00b7 right stick: turn"},
      {InputDevice::Touch, "Tap a place, then an action", ""},
  };
  for (const Case& c : cases) {
    // The record starts with a selection, a scroll and a popup, and the sheet below with a turn
    // and a drag, so the checks fail if an opening leaves one of them as it was.
    ItemsScreen items{.selected = 4, .scroll = 30.0f, .popup = true};
    open_items_screen(items, "Tab", c.device);
    EXPECT_TRUE(items.open && items.changed && !items.popup && !items.selected && items.scroll == 0.0f);
    EXPECT_EQ(items.hint, c.items);
    SheetScreen sheet{.figure_turn = 2.0f, .dragging = true};
    open_sheet_screen(sheet, "K", c.device);
    EXPECT_TRUE(sheet.open);
    EXPECT_EQ(sheet.figure_turn, -0.35f);
    EXPECT_FALSE(sheet.dragging);
    EXPECT_EQ(sheet.hint, c.sheet);
  }
  // With no key bound to the inventory action its name shows as an em dash.
  input_map::KeyMap map = input_map::default_key_map();
  // An empty binding replaces the default one, so the label passed on as the key name is the dash
  // and the hint's wording around it stays the same.
  map[input_map::Action::Inventory] = {};
  ItemsScreen items;
  open_items_screen(items, input_map::action_label(map, InputDevice::KeyboardMouse, input_map::Action::Inventory),
                    InputDevice::KeyboardMouse);
  EXPECT_EQ(items.hint, "Click to choose \u00b7 right-click or Enter to use \u00b7 \u2014 or Esc to close");
}

TEST(ScreenOpenings, TheMapGoesFirstAndTheBagScreensNeedTheControls) {
  struct Case {
    std::string name;
    OpeningGate gate;
    bool opened;
    bool map, items, sheet;
  };
  // The first case leaves controls false, which shows that the map needs no control while the bag
  // screens do. It also presses inventory, and the items screen must stay closed because only one
  // screen opens per call.
  const Case cases[] = {
      {"map", {.map = true, .inventory = true}, true, true, false, false},
      {"a panel blocks everything", {.map = true, .blocked = true, .controls = true}, false, false, false, false},
      {"inventory before sheet", {.inventory = true, .sheet = true, .controls = true}, true, false, true, false},
      {"sheet", {.sheet = true, .controls = true}, true, false, false, true},
      {"not in control", {.inventory = true, .sheet = true}, false, false, false, false},
  };
  for (const Case& c : cases) {
    // A fresh record for each case keeps a screen opened by one from holding back the next.
    PlayScreens screens;
    EXPECT_EQ(open_screens(screens, c.gate, "Tab", "K", InputDevice::KeyboardMouse, 3.0), c.opened) << c.name;
    EXPECT_EQ(screens.map.open, c.map) << c.name;
    EXPECT_EQ(screens.items.open, c.items) << c.name;
    EXPECT_EQ(screens.sheet.open, c.sheet) << c.name;
  }
  PlayScreens screens;
  open_screens(screens, {.sheet = true, .controls = true}, "Tab", "K", InputDevice::Gamepad, 0.0);
  // Two switches in a row lead from the sheet to the items screen and back, with exactly one of
  // them open after each.
  switch_bag_screens(screens, "Tab", "K", InputDevice::Gamepad);
  EXPECT_TRUE(screens.items.open && !screens.sheet.open);
  switch_bag_screens(screens, "Tab", "K", InputDevice::Gamepad);
  EXPECT_TRUE(screens.sheet.open && !screens.items.open);
  close_screens(screens, {.sheet = true});
  EXPECT_FALSE(screens.sheet.open);
}

// A new game's map, at its first opening and first layout, shows about 1100 m over the map area's height
// around the knight; the zoom the player then leaves it at is kept for the next opening.
TEST(ScreenOpenings, ANewGamesMapFitsItsZoomToTheAreaAtTheFirstOpeningAroundTheKnight) {
  namespace sm = ui::screens::map;
  sim_host::SimHost host = testing::sample_town_start();
  const auto* body = ov_sim::find_entity(host.sim.world, host.player)->get<ov_sim::components::Body>();
  ASSERT_NE(body, nullptr);
  PlayScreens screens;
  // The flag is set by first_map_screen, the default value of the map member, so a record that
  // never went through reset_for_new_game fits its zoom as well.
  EXPECT_TRUE(screens.map.fit_pending);
  ASSERT_TRUE(map_opening::open_map(screens.map, screens.map_source, host.sim.world, host.player, 0.0, 0));

  const double scale = std::max(settings::ui_scale(1280, 720, settings::PlaySettings{}.hud_scale), 0.25);
  // The frame keeps a pointer to this empty input, so it has to outlive both map_screen calls.
  // With no input, any change of zoom comes from the fit alone.
  const ov_platform::input::InputFrame nothing;
  const sm::MapFrame frame{.input = &nothing,
                           .screen_size = {static_cast<float>(1280 / scale), static_cast<float>(720 / scale)},
                           .ui_scale = static_cast<float>(scale),
                           .dt = 1.0f / 60.0f};
  // The first layout uses up fit_pending; it is also what gives the map area the height that the
  // expected zoom is worked out from.
  sm::map_screen(screens.map, frame);
  EXPECT_FALSE(screens.map.fit_pending);
  ASSERT_GT(screens.map.area_size[1], 0.0f);
  const double fit = sm::fit_zoom(screens.map);
  // An area 550 units high gives 550 / 1100 = 0.5 units per metre. Above 1320 the cap of 1.2
  // holds, and the zoom never falls below the one that fits the whole realm.
  EXPECT_DOUBLE_EQ(screens.map.zoom, std::max(std::min(screens.map.area_size[1] / 1100.0, 1.2), fit));
  EXPECT_GT(screens.map.zoom, fit) << "not the whole realm at once";
  EXPECT_EQ(screens.map.centre, (std::array<double, 2>{body->x, body->z}));

  // Zoomed out and closed, the map opens again at the zoom it was left at.
  screens.map.zoom = fit;
  screens.map.open = false;
  ASSERT_TRUE(map_opening::open_map(screens.map, screens.map_source, host.sim.world, host.player, 0.0, 0));
  sm::map_screen(screens.map, frame);
  // The first opening's zoom was shown to be greater than fit, so finding fit here proves that the
  // second opening did not work the zoom out again.
  EXPECT_DOUBLE_EQ(screens.map.zoom, fit);
}

}  // namespace
}  // namespace ov_app::play::flow
