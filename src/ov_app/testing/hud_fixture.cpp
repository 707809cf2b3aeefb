#include "ov_app/testing/hud_fixture.hpp"

#include "ov_rules/items.hpp"

#include <utility>

namespace ov_app::testing {

void hud_fixture(std::string_view name, play::hud::HudState& hud, play::hud::HudFrame& frame) {
  using play::hud::ActionPrompt;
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
    hud.hurt.trail = 0;
    frame.fallen = true;
    frame.wake_place = "the shrine";
    frame.pack = "5 gold and 2 things";
    return;
  }
  if (name == "law" || name == "cell") {
    ov_sim::systems::law::view::LawView law;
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
  if (name != "hud") return;
  frame.slots = {{0, 0, 6}, {0, 1, 7}, {20, 2, 0}, {60, 3, 3}};
  frame.selected_slot = 0;
  frame.coins = 125;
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
  hud.feed.danger_shown = true;
  hud.feed.danger_word = "wild";
  hud.feed.danger_level = 8;
  hud.feed.danger_colour = {232, 168, 96, 255};
  hud.feed.danger_age = 1;
  hud.feed.banner = play::hud::feed::Banner{"Harrowgate", "The market town on the old road", 0.5f};
  hud.feed.lines = {{"You picked up a lantern", 1, 0.5f, 0}, {"The gate is shut for the night", 2, 0.2f, 1}};
}

}  // namespace ov_app::testing
