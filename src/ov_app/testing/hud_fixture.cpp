/*
 * Fills one HUD moment by hand, in layers. A start shared by the names comes first, then "fallen",
 * "law", "cell", "message" and "wheel" each add their own fields and return. The "hud" family runs
 * on through the common pieces, where "hud-touch" changes some of them, and "full" continues to
 * the end, replacing or growing what the family set. "full" also calls the function again for the
 * law's part, so an edit to "hud" or "law" shows in "full" too.
 */
#include "ov_app/testing/hud_fixture.hpp"

#include "ov_app/controls/hud_layout.hpp"
#include "ov_rules/items.hpp"

#include <utility>

namespace ov_app::testing {

void hud_fixture(std::string_view name, play::hud::HudState& hud, play::hud::HudFrame& frame,
                 std::array<float, 2> screen) {
  using play::hud::ActionPrompt;
  // Only the frame is emptied. `hud` keeps each field that the chosen branch does not assign, so a
  // caller that wants the same picture each time passes a fresh `HudState`.
  frame.clear();
  frame.health = 72;
  frame.max_health = 100;
  frame.stamina = 40;
  frame.max_stamina = 100;
  frame.use_label = "E";
  frame.quick_label = "Q";
  hud.hurt.trail = 0.8;
  if (name == "fallen") {
    frame.health = 0;
    // The shared start above set the trail to 0.8, so it has to be brought down together with the
    // health.
    hud.hurt.trail = 0;
    frame.fallen = true;
    frame.wake_place = "the shrine";
    frame.pack = "5 gold and 2 things";
    return;
  }
  if (name == "law" || name == "cell") {
    ov_sim::systems::law::view::LawView law;
    // Set before the law's times because they are counted from it: the demand runs until 1000 +
    // 360 = 1360 and the sighting lies at 990.
    frame.tick = 1000;
    frame.choice_labels = {"1", "2", "3", "4"};
    frame.slots = {{0, 0, 6}, {0, 1, 7}};
    if (name == "cell") {
      law.cell_label = "Harrowgate";
      law.cell_sentence_hours = 4;
      law.cell_hours_left = 2.5;
      law.cell_asleep = true;
    } else {
      law.here_name = "Harrowgate";
      law.here_standing = -2;
      law.price_factor = 1.25;
      law.watched = true;
      law.wanted = {{"Harrowgate", 0, 25}, {"Brindle", 1, 12.5}};
      law.hunt_town_name = "Harrowgate";
      law.hunt_seers = 2;
      law.hunt_seen_now = true;
      law.hunt_fighting = true;
      law.demand_by = "Osric";
      law.demand_town_name = "Harrowgate";
      law.demand_fine = 25;
      law.demand_stolen = 1;
      law.demand_affordable = true;
      law.demand_until = frame.tick + 30 * 12;
      law.seen_tick = frame.tick - 10;
    }
    hud.status.law = std::move(law);
    return;
  }
  if (name == "message") {
    frame.mode = 1;
    frame.message_time = 1.0;
    frame.message_text = "Press F to stop";
    hud.vignette_time = 2.0;
    return;
  }
  if (name == "wheel") {
    frame.slots = {{0, 0, 6}, {0, 1, 7}};
    hud.wheel.open = 1;
    hud.wheel.chosen = 1;
    hud.wheel.kind = 0;
    hud.wheel.mounted = true;
    hud.wheel.input_kind = 0;
    return;
  }
  // "hud-small" has no branch of its own: it gets the same pieces as "hud", and the caller makes
  // the difference with the window.
  if (name != "hud" && name != "hud-touch" && name != "hud-small" && name != "full") return;
  if (name == "hud-touch") {
    play::hud_layout::TouchState touch;
    touch.talk_button = true;
    touch.button_touches.push_back({1, {0, 0}, play::hud_layout::ButtonId::Block});
    // The buttons come from the real layout code for the given screen, with one touch held on
    // Block. The stick is placed by hand, 170 units above the lower edge: y = 550 on a screen 720
    // high.
    const play::hud_layout::Layout layout = play::hud_layout::hud_layout(touch, screen[0], screen[1], 1.0f);
    frame.touch = true;
    frame.touch_buttons.assign(layout.all().begin(), layout.all().end());
    frame.stick = {{150, screen[1] - 170}, {24, -12}, 1, 56};
    frame.input_kind = 2;
  }
  frame.slots = {{0, 0, 6}, {0, 1, 7}, {20, 2, 0}, {60, 3, 3}};
  frame.selected_slot = 0;
  frame.coins = 125;
  // Looked up by name so that the number follows the item table. The result is dereferenced
  // directly, so the table has to hold this name.
  frame.quick_item = static_cast<std::uint8_t>(*ov_rules::items::find_item_kind("healthPotion"));
  frame.quick_count = 3;
  frame.prompt = ActionPrompt{.kind = ActionPrompt::Kind::TalkTo, .name = "Maud"};
  frame.info_lines = true;
  hud.hurt.amounts = {{0.4, 12.3}};
  hud.info_line1 = "60 fps";
  play::hud::xp::XpBar bar;
  bar.skill = 0;
  bar.level = 4;
  bar.gained = 2.5;
  bar.alpha = 1;
  bar.shown = 0.6f;
  hud.xp.bars = {bar};
  play::hud::party::RosterRow row;
  row.name = "Aude";
  row.health = 0.7f;
  hud.roster.rows = {row};
  hud.roster.count = 1;
  hud.status.camps_present = 1;
  hud.status.camps_cleared = 2;
  hud.status.enemies_killed = 9;
  if (name == "hud-touch") {  // a waves run in place of the camps: wave 3 of 10, one foe left
    // Takes back the camp set just above, so that the waves run stands in its place.
    hud.status.camps_present = 0;
    hud.status.waves_phase = 0;
    hud.waves.wave = 3;
    hud.waves.total = 10;
    hud.waves.foes_left = 1;
  }
  hud.feed.danger_shown = true;
  hud.feed.danger_word = "wild";
  hud.feed.danger_level = 8;
  hud.feed.danger_colour = {232, 168, 96, 255};
  hud.feed.danger_age = 1;
  hud.feed.banner = play::hud::feed::Banner{"Harrowgate", "The market town on the old road", 0.5f};
  hud.feed.lines = {{"You picked up a lantern", 1, 0.5f, 0}, {"The gate is shut for the night", 2, 0.2f, 1}};
  if (name != "full") return;
  // The benchmark's full HUD: every piece at its most.
  frame.slots.clear();
  // The first two slots carry 0 and the kinds 6 and 7; the others count up from kind 0, so k = 5
  // gives {50, 5, 3}.
  for (std::uint8_t k = 0; k < 8; ++k) {
    frame.slots.push_back({k < 2 ? 0.0 : 10.0 * k, k, static_cast<std::uint8_t>(k < 2 ? 6 + k : (k - 2) % 6)});
  }
  frame.plates.clear();
  // The plates step to the right and cycle through three heights, so neighbours are never level: i
  // = 7 lands at (970, 268). The value that grows by 5 ends at 75, below the fixed 80 beside it.
  for (std::uint32_t i = 0; i < 8; ++i) {
    frame.plates.push_back({200.0f + 110.0f * static_cast<float>(i), 260.0f + 8.0f * static_cast<float>(i % 3),
                            6.0 + 2.0 * i, 40.0 + 5.0 * i, 80.0, 3 + i});
  }
  hud.tags.list.resize(16);
  hud.tags.count = 16;
  static constexpr std::string_view kNames[4] = {"Aude", "Bertrand", "Clemence", "Dreux"};
  // The different strides mix the cases: titles fall on every third tag, the down state on 1, 6
  // and 11, speaking on every fourth. The distance shrinks from 40 to 10 along the list.
  for (std::size_t i = 0; i < 16; ++i) {
    play::hud::tags::NameTag& tag = hud.tags.list[i];
    tag.name = kNames[i % 4];
    tag.id = static_cast<std::uint32_t>(100 + i);
    tag.x = 120.0f + 70.0f * static_cast<float>(i);
    tag.y = 200.0f + 12.0f * static_cast<float>(i % 4);
    tag.distance = 40.0 - 2.0 * static_cast<double>(i);
    tag.visibility = 1.0f;
    tag.title = i % 3 == 0 ? std::optional<std::string_view>("Knight") : std::nullopt;
    tag.state = i % 5 == 1 ? play::hud::tags::kDown : play::hud::tags::kWell;
    tag.progress = tag.state == play::hud::tags::kDown ? 0.5f : 0.0f;
    tag.speaking = i % 4 == 0 ? 1 : 0;
  }
  for (std::uint32_t k = 1; k < 4; ++k) {
    // A copy of the "hud" bar, so alpha and shown carry over and only skill, level and gain
    // differ. With skills 1 to 3 added there are four rows.
    play::hud::xp::XpBar more = hud.xp.bars.front();
    more.skill = k;
    more.level = 3 + k;
    more.gained = 1.5 * k;
    hud.xp.bars.push_back(more);
  }
  // Drops the single row of "hud"; otherwise there would be nine rows against a count of 8.
  hud.roster.rows.clear();
  for (std::uint32_t i = 0; i < 8; ++i) {
    play::hud::party::RosterRow member;
    member.name = kNames[i % 4];
    // The same ids and names as the first eight tags, 100 to 107.
    member.id = 100 + i;
    member.health = 0.3f + 0.08f * static_cast<float>(i);
    member.state = i == 5 ? 1 : 0;
    member.revive = i == 5 ? 0.4f : 0.0f;
    member.leader = i == 0;
    member.paused = i == 3;
    if (i == 2) member.activity = "fishing";
    hud.roster.rows.push_back(std::move(member));
  }
  hud.roster.count = 8;
  hud.status.waves_phase = 0;
  hud.waves.wave = 3;
  hud.waves.total = 10;
  hud.waves.foes_left = 4;
  hud.waves.outcome = 0;
  hud.waves.run_time = 3725.5;
  hud.waves.final_wave = 3;
  hud.waves.killed = 31;
  hud.waves.restart_pending = true;
  hud.waves.restart_countdown = 4.2;
  // The law fixture goes into a spare pair because the call clears the frame it is given, which
  // would wipe the slots and plates built above. The tick is taken along with the law, since the
  // demand's end and the sighting are counted from it.
  play::hud::HudState law_hud;
  play::hud::HudFrame law_frame;
  hud_fixture("law", law_hud, law_frame, screen);
  hud.status.law = std::move(law_hud.status.law);
  frame.tick = law_frame.tick;
  frame.choice_labels = law_frame.choice_labels;
  hud.wheel.open = 1;
  hud.wheel.chosen = 2;
  hud.wheel.kind = 1;
  hud.wheel.input_kind = 0;
}

}  // namespace ov_app::testing
