/*
 * Checks the HUD step's functions one by one against small hand-built inputs, mostly as tables of
 * cases with the case's name or input in the failure message. Tests that need a simulation build a
 * `SimScene`, add just the entities and resources the function reads, and compare the resulting
 * plates, prompt or frame. `step_view` supplies the fixed camera for the plates. The death tests
 * pin the messages with which missing or inconsistent world data stops the program.
 * `hud_pixel_scale` and `fill_hud_frame` from the neighbouring sync header are covered here as
 * well.
 */
#include "ov_app/game/hud_step.hpp"

#include "ov_app/game/sync_hud.hpp"
#include "ov_app/game/sync_view.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ov_app::game {
namespace {

namespace input_map = play::input_map;
using ov_platform::input::InputDevice;
using play::hud::ActionPrompt;
using ov_sim::systems::items::UseTarget;

TEST(HudScalesTest, FollowTheSurfaceTheWindowAndTheHudScale) {
  // One surface and window with the scales expected of them; `name` is printed when a check fails.
  struct Case {
    const char* name;
    std::array<float, 2> surface, logical;
    double hud_scale;
    float e, s, p, m, screens;
  };
  // The full screens grow by min(p^0.75, 1.3) past 1280 x 720: 2^0.75 = 1.6817929, and its 0.75th power 1.4768 is
  // held at 1.3.
  const Case cases[] = {
      {"2560 x 1440 at e = 1", {2560, 1440}, {2560, 1440}, 1.0, 1.0f, 2.0f, 1.6817929f, 1.3f, 1.6817929f * 1.3f},
      {"1600 x 900 at e = 1", {1600, 900}, {1600, 900}, 1.0, 1.0f, 1.25f, 1.1821770f, 1.1337359f, 1.3402765f},
      {"1280 x 720", {1280, 720}, {1280, 720}, 1.0, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
      {"a window of 1280 on 2560 pixels", {2560, 1440}, {1280, 720}, 1.0, 2.0f, 1.0f, 2.0f, 2.0f, 2.0f},
      {"no window size yet", {1280, 720}, {0, 0}, 1.0, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
      {"a tiny HUD scale holds at 0.25", {1280, 720}, {1280, 720}, 0.1, 1.0f, 1.0f, 0.25f, 1.0f, 0.25f},
  };
  // The 1600 × 900 row shows the chain below the cap: s = 1.25, p = 1.25^0.75 = 1.1822, the menu
  // factor 1.1822^0.75 = 1.1337, and the full screens 1.1822 × 1.1337 = 1.3403. The row with 1280
  // units on 2560 pixels has s = 1, so its scales of 2 come from e alone.
  for (const Case& c : cases) {
    const HudScales h = hud_scales(c.surface, c.logical, c.hud_scale);
    EXPECT_FLOAT_EQ(h.e, c.e) << c.name;
    EXPECT_FLOAT_EQ(h.s, c.s) << c.name;
    EXPECT_NEAR(h.p, c.p, 1e-5) << c.name;
    EXPECT_NEAR(h.m, c.m, 1e-5) << c.name;
    EXPECT_NEAR(h.screens, c.screens, 1e-4) << c.name;
    // The width in HUD units is derived from p instead of being listed, so a change to p needs no
    // second number here.
    EXPECT_FLOAT_EQ(h.width, c.surface[0] / h.p) << c.name;
    // `hud_pixel_scale` must give the same p as `hud_scales`; a change to one formula alone fails
    // here.
    EXPECT_FLOAT_EQ(hud_pixel_scale(c.surface, c.logical, c.hud_scale), h.p) << c.name;
  }
}

TEST(LeftOutSpeakerTest, OwnBubblesShowOnlyInTheThirdPersonOrWhileTheCameraBlends) {
  EXPECT_EQ(left_out_speaker(std::nullopt, false, 0.0, false, 4), 4u);
  EXPECT_EQ(left_out_speaker(std::nullopt, true, 0.0, false, 4), 0u);
  EXPECT_EQ(left_out_speaker(std::nullopt, false, 0.3, true, 4), 0u);
  // A blend amount without its flag does not count, so the player is still left out, unlike in the
  // check before.
  EXPECT_EQ(left_out_speaker(std::nullopt, false, 0.3, false, 4), 4u);
  // Every other reason to return 0 is present too, which shows that the staged subject is looked
  // at first.
  EXPECT_EQ(left_out_speaker(9u, true, 0.3, true, 4), 9u);
}

TEST(KeyLabelsTest, AreMadeAgainOnlyForANewKeyMapOrDevice) {
  std::optional<KeyLabels> labels;
  input_map::KeyMap map = input_map::default_key_map();
  // An empty optional counts as stale, so the first call must build. The second, with the same map
  // and device, must not.
  ASSERT_TRUE(refresh_key_labels(labels, map, InputDevice::KeyboardMouse));
  EXPECT_FALSE(refresh_key_labels(labels, map, InputDevice::KeyboardMouse));
  // A copy, because the next rebuild overwrites the labels in place and a reference would then
  // compare the new text with itself.
  const std::string keyboard_use = labels->use;

  map[input_map::Action::Interact] = {input_map::key_binding(ov_platform::input::keys::Key::KeyF), input_map::kUnbound};
  ASSERT_TRUE(refresh_key_labels(labels, map, InputDevice::KeyboardMouse));
  EXPECT_EQ(labels->use, "F");
  EXPECT_NE(labels->use, keyboard_use);

  EXPECT_EQ(labels->showcase, "O");
  // The map is the same as in the call before, so only the change of device can cause this
  // rebuild.
  ASSERT_TRUE(refresh_key_labels(labels, map, InputDevice::Gamepad));
  EXPECT_EQ(labels->use, "Y");
  EXPECT_EQ(labels->quick, "RB");
  EXPECT_EQ(labels->showcase, "View + LB");
  ASSERT_TRUE(refresh_key_labels(labels, map, InputDevice::Touch));
  EXPECT_EQ(labels->use, "Use");
  EXPECT_EQ(labels->quick, "");

  map[input_map::Action::Weapon3] = {input_map::kUnbound, input_map::kUnbound};
  ASSERT_TRUE(refresh_key_labels(labels, map, InputDevice::Touch));
  // Weapon3 is at index 2. The device is still touch, yet the choices show their bindings, since
  // they are read from the key map and not worded per device.
  EXPECT_EQ(labels->choices[2], "\xE2\x80\x94");
  EXPECT_NE(labels->choices[0], "\xE2\x80\x94");
}

// A simulation world with an id map, for the plates, the prompt and the frame fill.
struct SimScene {
  ov_ecs::World sim;
  // The id map has to exist before `add`, which enters each entity in it.
  SimScene() { sim.insert_resource(ov_sim::ids::Ids{}); }
  // Spawns an entity and enters it in the id map, so that it can be found by its simulation id.
  // Ids must be distinct: `emplace` keeps the first entry, and a second entity with the same id
  // would not be in the map.
  ov_ecs::Entity add(std::uint32_t id) {
    const ov_ecs::Entity e = sim.spawn(ov_sim::components::Id{id});
    sim.resource_mut<ov_sim::ids::Ids>().map.emplace(id, e);
    return e;
  }
  // Gives the entity all five components the plate query asks for; lacking one, it would not be
  // matched at all. The camera of `step_view` looks along -z, so a positive `ahead` puts the foe
  // in front and a negative one behind.
  ov_ecs::Entity foe(std::uint32_t id, std::uint8_t kind, double health, double ahead) {
    const ov_ecs::Entity e = add(id);
    ov_sim::components::Body body;
    body.z = -ahead;
    ov_sim::fighting::Foe foe;
    // The level doubles as a tag: a plate carries no id, so the tests tell plates apart by level.
    foe.foe_level = id;
    sim.insert(e, ov_sim::components::Kind{kind});
    sim.insert(e, body);
    sim.insert(e, foe);
    sim.insert(e, ov_sim::components::Health{health, 50.0});
    return e;
  }
};

bubbles::ViewFrame step_view() {
  // The eye is at height 1.6 over the origin with no turn, and the aspect ratio matches the 1280 ×
  // 720 surface below, so a foe straight ahead lands at x = 640.
  const auto camera = camera_view({0.0, 1.6, 0.0}, {}, {0.0, 0.0, 0.0}, 1280.0f / 720.0f);
  bubbles::ViewFrame view;
  view.view_proj = camera.view_proj;
  // Must be the same point as the camera's above, because plate distances are measured from here.
  view.camera = {0.0, 1.6, 0.0};
  view.surface = {1280.0f, 720.0f};
  return view;
}

// The showcase's message: full until 2.3 s, half at 2.9 s, gone from 3.5 s; the key's label in the line, or
// the tap on touch; the kept text rewritten, not added to.
TEST(ShowcaseMessageTest, FadesFromTwoPointThreeToThreePointFiveSecondsAndNamesTheKey) {
  struct Case {
    double elapsed;
    bool touch;
    double time;
    const char* text;
  };
  const Case cases[] = {
      {0.0, false, 1.0, "Press O to stop"},     {2.3, false, 1.0, "Press O to stop"},
      {2.9, false, 0.5, "Press O to stop"},     {3.5, false, 0.0, "Press O to stop"},
      {60.0, false, 0.0, "Press O to stop"},    {1.0, true, 1.0, "Tap the screen to stop"},
      {3.2, true, 0.25, "Tap the screen to stop"},
  };
  // One frame serves all cases, so text left over from the case before would show up as a wrong
  // line.
  play::hud::HudFrame frame;
  for (const Case& c : cases) {
    showcase_message(frame, c.elapsed, c.touch, "O");
    EXPECT_EQ(frame.mode, 1u) << c.elapsed;
    EXPECT_NEAR(frame.message_time, c.time, 1e-12) << c.elapsed;
    EXPECT_EQ(frame.message_text, c.text) << c.elapsed;
  }
}

TEST(GatherPlatesTest, LivingFoesButThePlayerGetPlatesInIdOrder) {
  // Foe 9 is added before foe 3, so the expected order cannot come from the order of adding. The
  // player's entity is a living skeleton in plain view and is left out only because of its id.
  SimScene s;
  s.foe(9, ov_sim::components::kKindWolf, 10.0, 8.0);
  s.foe(3, ov_sim::components::kKindSkeleton, 20.0, 12.0);
  s.foe(5, ov_sim::components::kKindBear, 0.0, 6.0);                  // dead: no plate
  s.foe(6, ov_sim::components::kKindHorse, 30.0, 6.0);                // a horse: none
  s.foe(7, ov_sim::components::kKindPlayer, 30.0, 6.0);               // a knight: none
  s.foe(8, ov_sim::components::kKindSkeleton, 30.0, -6.0);            // behind the camera
  s.foe(1, ov_sim::components::kKindSkeleton, 30.0, 6.0);             // the player's own id
  s.foe(12, 9, 30.0, 20.0);                                           // a kind above 6
  std::vector<play::hud::FoePlate> plates;
  PlateQuery query;
  ov_sim::Tuning tuning = ov_sim::Tuning::defaults();
  // Set before the insertion below, since the world is given the tuning as it is at that moment.
  tuning.wolf_height = 1.2;  // the game's tuning, not the HUD's, places the plate
  s.sim.insert_resource(tuning);
  gather_plates(plates, query, s.sim, 1, step_view());
  // Of the eight foes, 3, 9 and 12 remain. The last has a kind with no height of its own and still
  // gets a plate.
  ASSERT_EQ(plates.size(), 3u);
  EXPECT_EQ(plates[0].level, 3u);
  EXPECT_EQ(plates[1].level, 9u);
  EXPECT_EQ(plates[2].level, 12u);
  EXPECT_DOUBLE_EQ(plates[1].health, 10.0);
  EXPECT_DOUBLE_EQ(plates[1].max_health, 50.0);
  // The anchor's height relative to the eye: 1.2 + 0.35 - 1.6 = -0.05. With the wolf 8 ahead, the
  // distance is the hypotenuse of the two and not just 8.
  const double rise = 1.2 + kPlateRaise - 1.6;
  EXPECT_NEAR(plates[1].distance, std::hypot(8.0, rise), 1e-9);
  EXPECT_NEAR(plates[1].x, 640.0f, 0.01f);
}

// The head heights of the plates are the tuning's standing heights of the dummy, the skeleton, the wolf and
// the bear, and the knight's for every other kind.
TEST(GatherPlatesTest, HeadHeightsAreTheTuningsByKind) {
  // Each height is different, so a kind that picks the wrong field fails. The fighter's 1.6 is
  // expected by no case: 9 and 200 must both fall back to the player's height.
  ov_sim::Tuning t = ov_sim::Tuning::defaults();
  t.person_height = 1.1;
  t.skeleton_height = 1.2;
  t.wolf_height = 1.3;
  t.bear_height = 1.4;
  t.player_height = 1.5;
  t.fighter_height = 1.6;
  const struct {
    std::uint8_t kind;
    double height;
  } cases[] = {{ov_sim::components::kKindPerson, 1.1}, {ov_sim::components::kKindSkeleton, 1.2},
               {ov_sim::components::kKindWolf, 1.3},   {ov_sim::components::kKindBear, 1.4},
               {9, 1.5},                               {200, 1.5}};
  // The kind is widened to int because a stream prints a `uint8_t` as a character.
  for (const auto& c : cases) EXPECT_EQ(plate_height(t, c.kind), c.height) << int{c.kind};
}

TEST(GatherPlatesDeathTest, WithoutTheTuningStops) {
  SimScene s;
  s.foe(9, ov_sim::components::kKindWolf, 10.0, 8.0);
  std::vector<play::hud::FoePlate> plates;
  PlateQuery query;
  // The tuning is checked before the query runs, so the stop does not depend on a foe being there.
  EXPECT_DEATH(gather_plates(plates, query, s.sim, 1, step_view()), "the foe plates need the simulation's tuning");
}

TEST(ActionPromptTest, WordsEveryUseTarget) {
  SimScene s;
  const ov_ecs::Entity player = s.add(1);
  // The sack cases compare this knight's name with each sack's owner, so without it no owned sack
  // would count as the player's.
  s.sim.insert(player, ov_sim::belongings::Knight{"Ada"});
  const ov_ecs::Entity down = s.add(2);
  ov_sim::belongings::Mortal mortal;
  mortal.revive = 0.4;
  s.sim.insert(down, mortal);
  ov_sim::belongings::Loot loot;
  // The ids must ascend, because `action_prompt` finds a drop by binary search. Drop 15 is a sack
  // that deliberately gets no entry in the sacks below.
  loot.list = {{.id = 10, .count = 3, .kind = ov_rules::items::kRedCap},
               {.id = 11, .count = 1, .kind = ov_rules::items::kSack},
               {.id = 12, .count = 1, .kind = ov_rules::items::kSack},
               {.id = 13, .count = 1, .kind = ov_rules::items::kSack},
               {.id = 14, .count = 1, .kind = ov_rules::items::kSack},
               {.id = 15, .count = 1, .kind = ov_rules::items::kSack}};
  s.sim.insert_resource(loot);
  ov_sim::belongings::Sacks sacks;
  // A sack is tied to its drop by `loot_id`; its own id is in a separate range, so a lookup by the
  // wrong field finds nothing.
  sacks.list.push_back({.owner = std::nullopt, .id = 40, .loot_id = 11});
  sacks.list.push_back({.owner = "Ada", .id = 41, .loot_id = 12});
  sacks.list.push_back({.owner = "Brannoc", .id = 42, .loot_id = 13});
  sacks.list.push_back({.owner = "ada", .id = 43, .loot_id = 14});
  s.sim.insert_resource(sacks);
  ov_sim::belongings::Chests chests;
  chests.list.push_back({.id = 30, .tier = 2});
  chests.list.push_back({.id = 31, .tier = 1});
  s.sim.insert_resource(chests);
  auto realm = std::make_shared<ov_realm::Realm>();
  realm->strings = {"", "Mother Hild"};
  realm->persons.resize(3);
  // Two steps of indexing: keeper 2 is `persons[2]`, whose name 1 selects `strings[1]`, "Mother
  // Hild".
  realm->persons[2].name = 1;
  s.sim.insert_resource(ov_sim::world_data::Realm{realm});

  using K = ActionPrompt::Kind;
  using Horse = ov_sim::systems::horse::HorseAct;
  using Boat = ov_sim::systems::horse::BoatAct;
  ov_sim::systems::items::ForageSpot glowing;
  glowing.kind = 2;
  ov_sim::systems::items::ForageSpot odd;
  // Beyond the three known plants, to reach the brown cap fallback.
  odd.kind = 7;
  struct Case {
    const char* name;
    UseTarget target;
    // Empty means that no prompt is expected. The defaults after it are what a prompt holds in
    // fields its kind does not set, so each case lists only what differs.
    std::optional<K> kind;
    std::string text{};
    bool flag = false;
    std::uint8_t item = 0;
    std::uint32_t count = 0;
    double progress = 0.0;
  };
  const Case cases[] = {
      {"nothing", UseTarget::nothing(), std::nullopt},
      {"revive with the fallen knight's progress", UseTarget::revive(2), K::Revive, "your teammate", false, 0, 0, 0.4},
      {"revive of a knight gone", UseTarget::revive(77), K::Revive, "your teammate"},
      {"a loose item", UseTarget::pick_up(10), K::PickUp, "", false, ov_rules::items::kRedCap, 3},
      {"a loose item gone", UseTarget::pick_up(99), std::nullopt},
      {"an ownerless sack opens for anyone", UseTarget::pick_up(11), K::OpenSack},
      {"the player's own sack", UseTarget::pick_up(12), K::OpenSack},
      {"another's sack", UseTarget::pick_up(13), K::TakeUpSack},
      {"a name differing in case is another owner", UseTarget::pick_up(14), K::TakeUpSack},
      {"a sack without its record", UseTarget::pick_up(15), K::OpenSack},
      {"a glowcap", UseTarget::forage(glowing), K::Pick, "", false, ov_rules::items::kGlowCap},
      {"an unknown plant is a brown cap", UseTarget::forage(odd), K::Pick, "", false, ov_rules::items::kBrownCap},
      {"a great chest", UseTarget::open_chest(30), K::OpenChest, "", true},
      {"a plain chest", UseTarget::open_chest(31), K::OpenChest, "", false},
      {"a chest gone", UseTarget::open_chest(39), std::nullopt},
      {"a teammate to kiss", UseTarget::tend(2), K::Kiss, "your teammate"},
      {"a horse to mount", UseTarget::horse(Horse::TakeReins, 5), K::Mount},
      {"a ride behind", UseTarget::horse(Horse::RideAlong, 5), K::RideBehind, "your teammate"},
      {"getting off", UseTarget::horse(Horse::Release, 0), K::Dismount},
      {"a horse with nothing to do", UseTarget::horse(Horse::NoHorseAct, 5), std::nullopt},
      {"boarding", UseTarget::boat(Boat::Embark, 0, 1), K::BoardBoat},
      {"ashore", UseTarget::boat(Boat::Disembark, 0, 1), K::GoAshore},
      {"no shore", UseTarget::boat(Boat::Stranded, 0, 1), K::NoShore},
      {"a notice board", UseTarget::notice_board(3), K::NoticeBoard},
      {"a keeper by the realm's name", UseTarget::keeper(2), K::TalkTo, "Mother Hild"},
      {"a trader ready", UseTarget::trader_near(1), K::Trade, "", true},
      {"a trader closed", UseTarget::trader_near(0), K::Trade, "", false},
  };
  for (const Case& c : cases) {
    const std::optional<ActionPrompt> prompt = action_prompt(c.target, s.sim, 1);
    // Stops at a mismatch, so below this point a prompt that is present also has an expected kind
    // to dereference.
    ASSERT_EQ(prompt.has_value(), c.kind.has_value()) << c.name;
    if (!prompt) continue;
    EXPECT_EQ(prompt->kind, *c.kind) << c.name;
    EXPECT_EQ(prompt->name, c.text) << c.name;
    EXPECT_EQ(prompt->flag, c.flag) << c.name;
    EXPECT_EQ(prompt->item, c.item) << c.name;
    EXPECT_EQ(prompt->count, c.count) << c.name;
    EXPECT_DOUBLE_EQ(prompt->progress, c.progress) << c.name;
  }
}

TEST(ActionPromptDeathTest, AKeeperOutsideTheRealmStopsTheProgram) {
  SimScene s;
  auto realm = std::make_shared<ov_realm::Realm>();
  // A realm that is present but has no persons, so the stop comes from the index check: 4 is not
  // below 0.
  s.sim.insert_resource(ov_sim::world_data::Realm{realm});
  EXPECT_DEATH(action_prompt(UseTarget::keeper(4), s.sim, 1), "a keeper outside the realm's persons");
  SimScene bare;
  // This world has no chests resource at all, so the stop comes from the resource lookup. The
  // pattern needs to match only part of the message.
  EXPECT_DEATH(action_prompt(UseTarget::open_chest(4), bare.sim, 1), "chests");
}

TEST(FillHudFrameTest, TwoCopiesOfASpellGiveTwoSlotsWithTheirOwnKeys) {
  SimScene s;
  s.sim.insert_resource(ov_sim::Tuning::defaults());
  const ov_ecs::Entity player = s.add(1);
  ov_sim::fighting::Gear gear;
  // The same page in places 0 and 2 with an empty place between them. The empty one makes no slot
  // but still uses up its key, so the two spells get keys 2 and 4 and not 2 and 3.
  gear.book_places = {ov_rules::items::kPageFire, ov_rules::items::kNoItem, ov_rules::items::kPageFire};
  gear.gold = 7;
  s.sim.insert(player, gear);
  play::hud::HudFrame frame;
  fill_hud_frame(frame, s.sim, 1);
  ASSERT_EQ(frame.slots.size(), 4u);
  EXPECT_EQ(frame.slots[0].kind, 6);
  EXPECT_EQ(frame.slots[1].kind, 7);
  EXPECT_EQ(frame.slots[2].key, 2);
  EXPECT_EQ(frame.slots[3].key, 4);
  EXPECT_EQ(frame.slots[2].kind, frame.slots[3].kind);
  EXPECT_GT(frame.slots[2].cost, 0.0);
  EXPECT_EQ(frame.coins, 7u);
  EXPECT_EQ(frame.quick_item, play::hud::kNoItem);
  play::hud::HudFrame none;
  // No entity has id 2, so the frame stays without slots, and its coins are absent and not 0.
  fill_hud_frame(none, s.sim, 2);
  EXPECT_TRUE(none.slots.empty());
  EXPECT_FALSE(none.coins.has_value());
}

TEST(TouchControlsTest, LaidOutOnlyByTouchAndWithoutTheMap) {
  using ov_platform::input::InputDevice;
  EXPECT_TRUE(touch_layout_in_use(InputDevice::Touch, false));
  EXPECT_FALSE(touch_layout_in_use(InputDevice::Touch, true)) << "the map open";
  EXPECT_FALSE(touch_layout_in_use(InputDevice::KeyboardMouse, false));
  EXPECT_FALSE(touch_layout_in_use(InputDevice::Gamepad, false));
}

TEST(TouchControlsTest, TheFrameTakesTheLayoutAndTheStick) {
  play::hud::HudFrame frame;
  play::hud_layout::TouchState touch;
  // Nothing is held yet, so this pass covers the buttons and the stick at rest. The large factor
  // makes the stick's radius 56 × 1.22 = 68.32.
  fill_touch(frame, touch, {1280, 720}, play::settings::TouchButtonSize::Large);
  EXPECT_TRUE(frame.touch);
  ASSERT_EQ(frame.touch_buttons.size(), 15u) << "7 round, 6 in the top row, 2 below it";
  // Large buttons: the sword's radius 46 × 1.22; the top row keeps 23 at every size.
  EXPECT_NEAR(frame.touch_buttons[0].radius, 56.12f, 1e-4);
  EXPECT_EQ(frame.touch_buttons[0].id, play::hud_layout::ButtonId::Attack);
  const auto pause = std::find_if(frame.touch_buttons.begin(), frame.touch_buttons.end(),
                                  [](const auto& b) { return b.id == play::hud_layout::ButtonId::Pause; });
  // The iterator is dereferenced next, so a missing button has to end the test here.
  ASSERT_NE(pause, frame.touch_buttons.end());
  EXPECT_EQ(pause->radius, 23.0f);
  EXPECT_EQ(pause->x, 1280 - 35.0f);
  EXPECT_EQ(frame.stick.state, 2) << "no touch holds it";
  EXPECT_NEAR(frame.stick.radius, 56 * 1.22f, 1e-4);
  // A held stick and a lit button.
  touch.stick_active = true;
  touch.stick_origin = {120, 560};
  touch.knob = {14, -3};
  touch.button_touches.push_back({7, {0, 0}, play::hud_layout::ButtonId::Attack});
  // Empties the frame between the two passes, so what follows comes from the second `fill_touch`
  // alone.
  frame.clear();
  fill_touch(frame, touch, {1280, 720}, play::settings::TouchButtonSize::Medium);
  EXPECT_EQ(frame.stick.state, 1);
  EXPECT_EQ(frame.stick.base, (std::array<float, 2>{120, 560}));
  EXPECT_EQ(frame.stick.knob, (std::array<float, 2>{14, -3}));
  // The medium size has a factor of 1, which leaves the base radius as it is.
  EXPECT_EQ(frame.stick.radius, 56.0f);
  EXPECT_EQ(frame.touch_buttons[0].lit, 1);
  // The chat open over them: no buttons, the stick not in use, no prompt, the reduced HUD by touch.
  frame.prompt = play::hud::ActionPrompt{};
  chat_open(frame, true);
  EXPECT_TRUE(frame.touch_buttons.empty());
  EXPECT_EQ(frame.stick.state, 2);
  EXPECT_FALSE(frame.prompt.has_value());
  EXPECT_TRUE(frame.chat_on_touch);
  // The flag is written on every call and not only set, so a call without touch takes it back.
  chat_open(frame, false);
  EXPECT_FALSE(frame.chat_on_touch);
  // The next frame starts without them, keeping the list's storage.
  frame.touch_buttons.resize(3);
  const auto* storage = frame.touch_buttons.data();
  frame.clear();
  EXPECT_FALSE(frame.touch);
  EXPECT_TRUE(frame.touch_buttons.empty());
  frame.touch_buttons.resize(3);
  // The same address after clearing and growing again shows that the capacity was kept, so a
  // steady number of buttons costs no new allocation per frame.
  EXPECT_EQ(frame.touch_buttons.data(), storage);
}

}  // namespace
}  // namespace ov_app::game
