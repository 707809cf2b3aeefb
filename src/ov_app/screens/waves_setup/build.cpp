/*
 * Turns a `NewWavesState` into tree nodes and hands back the keys of the controls it pushed.
 * `build` limits the tab number, pushes the tab row and then only the rows of that tab; the
 * slider, choice and toggle helpers each open a row with `setting_row` and close it with
 * `leave_row`. They share the builder's state: its current key is the base of the children's keys
 * and its flags decide whether a pushed control is enabled. Each change to either is therefore
 * undone before the next row. The options are only read here.
 */
#include "ov_app/screens/waves_setup/build.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace ov_app::ui::screens::waves_setup {
namespace {

using tree::NodeKind;

// Index into the labels "4 s", "30 s", "60 s" that `build` passes, so both must keep the same
// order. A value that is not offered falls to 0: 45 shows as "4 s", while the stored option stays
// 45.
std::uint64_t first_delay_index(std::uint32_t seconds) { return seconds == 60 ? 2 : seconds == 30 ? 1 : 0; }
std::uint64_t start_index(std::uint32_t wave) { return wave == 10 ? 2 : wave == 5 ? 1 : 0; }
// Index 0 is "Never", which also stands for a value not offered, such as 15.
std::uint64_t end_index(std::uint32_t wave) { return wave == 10 ? 1 : wave == 20 ? 2 : wave == 30 ? 3 : 0; }

std::string_view growth_hint(ov_sim::WaveGrowth growth) {
  switch (growth) {
    case ov_sim::WaveGrowth::Gentle: return "3, 5, 7 foes, then 2 more a round";
    case ov_sim::WaveGrowth::Steep: return "4, 8, 13 foes, then 6 more a round";
    // Leaves the switch for the last return, which also answers a value outside the enumeration,
    // so every path returns a text.
    case ov_sim::WaveGrowth::Normal: break;
  }
  return "3, 6, 10 foes, then 4 more a round";
}

}  // namespace

std::string tab_label(std::string_view label, std::uint32_t flags, std::uint32_t tab) {
  // Each tab owns eight bits: for tab 1 the shift is 8, so 0x0100 marks it and 0x0001 marks tab 0.
  // `tab < 4` must be tested first, because shifting a 32-bit value by 32 or more is undefined.
  const bool changed = tab < 4 && ((flags >> (8 * tab)) & 0xffu) != 0;
  return changed ? fmt::format("{} •", label) : std::string(label);
}

// Returns with the builder inside the "control" box, so what the caller pushes next becomes the
// row's control. Each call needs one `leave_row` with the returned scope once the control is in.
RowScope setting_row(tree::Builder& b, std::string_view name, std::string_view caption) {
  const float w = b.root_size[0], h = b.root_size[1];
  tree::UiStyle style;
  style.direction = tree::Direction::Row;
  style.spacing = w <= 520 ? 8.0f : 16.0f;
  // The padding goes only when a control height is set and the root is at most 480 high; a low
  // root alone keeps the 4.
  style.pad_top = style.pad_bottom = b.control_height > 0 && h <= 480 ? 0.0f : 4.0f;
  style.panel = 5;
  style.cross = tree::Align::Center;
  style.justify = tree::Justify::SpaceBetween;
  RowScope scope;
  // Made from the parent's key and the setting's name, so two rows under one parent need different
  // names.
  const std::uint64_t key = tree::named_key(b.key, name);
  scope.row = b.push(key, NodeKind::Box, style);
  // `last_node` is the row only until the next push, so its width is set before the caption goes
  // in.
  b.last_node().width = tree::SizeRule::fill();
  scope.row_saved = b.enter(scope.row, key);
  tree::LabelData caption_data;
  caption_data.tone = 0;
  caption_data.size = 16;
  caption_data.text = b.tree->append_text(caption);
  b.push(tree::tag_key(b.key, "caption"), NodeKind::Label, caption_data);
  tree::UiStyle control;
  control.direction = tree::Direction::Row;
  control.spacing = 8;
  control.cross = tree::Align::Center;
  const std::uint64_t control_key = tree::named_key(b.key, "control");
  scope.control = b.push(control_key, NodeKind::Box, control);
  scope.control_saved = b.enter(scope.control, control_key);
  return scope;
}

// Closes the inner box first: `control_saved` holds the builder's state inside the row,
// `row_saved` the state outside it. In the other order the builder would end up back inside the
// row.
void leave_row(tree::Builder& b, const RowScope& scope) {
  b.leave(scope.control_saved, scope.control);
  b.leave(scope.row_saved, scope.row);
}

std::uint64_t slider_setting(tree::Builder& b, std::string_view name, std::string_view caption, float value, float min,
                             float max, float step, std::string_view text) {
  const RowScope scope = setting_row(b, name, caption);
  tree::SliderData d;
  d.value = value;
  d.min = min;
  d.max = max;
  d.step = step;
  d.value_text = b.tree->append_text(text);
  // Taken after `setting_row` entered the control box, so the slider can carry the row's name and
  // still get a key of its own.
  const std::uint64_t key = tree::named_key(b.key, name);
  b.push(key, NodeKind::Slider, d);
  leave_row(b, scope);
  return key;
}

std::uint64_t choice_setting(tree::Builder& b, std::string_view name, std::string_view caption,
                             std::initializer_list<std::string_view> options, std::uint64_t selected) {
  const RowScope scope = setting_row(b, name, caption);
  // `selected` counts from 0 in the order of `options`. The last argument is 0 for a small choice,
  // where `tab_row` passes 1 for a large one.
  const std::uint64_t key = b.tabs(name, options, selected, 0);
  leave_row(b, scope);
  return key;
}

std::uint64_t toggle_setting(tree::Builder& b, std::string_view name, std::string_view caption, bool value,
                             bool locked) {
  const RowScope scope = setting_row(b, name, caption);
  const std::uint8_t flags = b.flags;
  // Only the toggle is pushed with the flag cleared. The caption is already in, and the saved
  // flags return before the row is left, so later rows are not disabled too.
  if (locked) b.flags = static_cast<std::uint8_t>(flags & ~tree::kEnabled);
  const std::uint64_t key = tree::named_key(b.key, name);
  b.push(key, NodeKind::Toggle, tree::ToggleData{value, false});
  b.flags = flags;
  leave_row(b, scope);
  return key;
}

// Call it after the row is left, or the line lands in the control box. Its key depends on the
// parent alone, so one parent can hold one hint.
void setting_hint(tree::Builder& b, std::string_view text) {
  tree::LabelData d;
  d.tone = 4;
  d.size = 13;
  d.text = b.tree->append_text(text);
  b.push(tree::tag_key(b.key, "hint"), NodeKind::Label, d);
}

LoadoutKeys loadout_rows(tree::Builder& b, const ov_sim::WorldOptions& o, bool regen_hint) {
  LoadoutKeys keys;
  // Number of weapons on. At 1 the toggle of that weapon is locked, while the other two stay
  // usable: to change from sword to bow, the bow goes on first, which makes the count 2 and
  // unlocks the sword.
  const int on = int{o.sword} + int{o.bow} + int{o.magic};
  keys.sword = toggle_setting(b, "sword", "Sword", o.sword, on == 1 && o.sword);
  keys.bow = toggle_setting(b, "bow", "Bow", o.bow, on == 1 && o.bow);
  keys.magic = toggle_setting(b, "magic", "Magic", o.magic, on == 1 && o.magic);
  keys.mana = slider_setting(b, "mana", "Mana regeneration", static_cast<float>(o.manaRegen), 50, 200, 5,
                             fmt::format("{} %", o.manaRegen));
  keys.regen = toggle_setting(b, "regen", "Health regeneration", o.healthRegen);
  if (regen_hint) {
    setting_hint(b, o.healthRegen ? "Health comes back slowly, a few seconds after the last hurt"
                                  : "Only food, potions and rest heal");
  }
  keys.horses = toggle_setting(b, "horses", "Horses", o.horses);
  return keys;
}

WorldKeys world_rows(tree::Builder& b, const ov_sim::WorldOptions& o) {
  WorldKeys keys;
  // The enumerator's number is used as the index here and in the two rows below, so the labels
  // must stand in the order of the enumerators.
  keys.time = choice_setting(b, "time", "Time of day", {"Day and night", "Always day", "Always night"},
                             static_cast<std::uint64_t>(o.timeOfDay));
  keys.day = choice_setting(b, "day", "Day length", {"12 min", "24 min", "48 min"},
                            static_cast<std::uint64_t>(o.dayLength));
  keys.weather = choice_setting(b, "weather", "Weather", {"Changing", "Always clear", "Rainy"},
                                static_cast<std::uint64_t>(o.weather));
  return keys;
}

std::uint64_t tab_row(tree::Builder& b, std::span<const std::string_view> labels, std::uint64_t selected) {
  tree::UiStyle style;
  style.direction = tree::Direction::Row;
  style.spacing = 8;
  style.pad_bottom = 5;
  style.panel = 6;
  style.cross = tree::Align::Center;
  const std::uint64_t key = tree::named_key(b.key, "tabs");
  const std::uint32_t box = b.push(key, NodeKind::Box, style);
  b.last_node().width = tree::SizeRule::fill();
  const tree::Builder::Saved saved = b.enter(box, key);
  // The group sits inside the box and its key is the one returned, since the item keys are derived
  // from the group's key, not the box's.
  const std::uint64_t group = b.tabs("tabs", labels, selected, 1);
  b.push(tree::tag_key(b.key, "space"), NodeKind::Space, tree::SpaceData{});
  b.fill();
  b.leave(saved, box);
  return group;
}

void build(const NewWavesState& state, tree::Builder& b, WavesKeys& keys, std::uint32_t tab_flags) {
  // Clears the keys of the last build, so controls of the tabs not shown now have key 0.
  keys = WavesKeys{};
  // 7 becomes 3, which marks the World tab and reaches the `default` case below.
  const std::uint64_t tab = std::min<std::uint64_t>(state.tab, 3);
  const std::array<std::string, 4> labels = {tab_label("Waves", tab_flags, 0), tab_label("Enemies", tab_flags, 1),
                                             tab_label("Loadout", tab_flags, 2), tab_label("World", tab_flags, 3)};
  // These views point into `labels`, which must stay alive until `tab_row` has returned.
  const std::array<std::string_view, 4> views = {labels[0], labels[1], labels[2], labels[3]};
  keys.tabs = tab_row(b, views, tab);
  const ov_sim::WorldOptions& o = state.options;
  switch (tab) {
    case 0:
      keys.growth = choice_setting(b, "growth", "Rounds grow", {"Gently", "Normally", "Steeply"},
                                   static_cast<std::uint64_t>(o.waveGrowth));
      setting_hint(b, growth_hint(o.waveGrowth));
      // fmt prints a `std::uint8_t` as a number, so 3 players read "3" and not a control
      // character.
      keys.players = slider_setting(b, "players", "Players", state.players, 1, 8, 1, fmt::format("{}", state.players));
      keys.alive = slider_setting(b, "alive", "Foes at once", static_cast<float>(o.maxAlive), 10, 30, 1,
                                  fmt::format("{}", o.maxAlive));
      keys.first = choice_setting(b, "first", "Before the first round", {"4 s", "30 s", "60 s"},
                                  first_delay_index(o.firstWaveDelay));
      keys.gap = slider_setting(b, "gap", "Between rounds", static_cast<float>(o.waveBreak), 5, 30, 1,
                                fmt::format("{} s", o.waveBreak));
      keys.start = choice_setting(b, "start", "Start at round", {"1", "5", "10"}, start_index(o.startWave));
      keys.end = choice_setting(b, "end", "End at round", {"Never", "10", "20", "30"}, end_index(o.endWave));
      keys.defeat = choice_setting(b, "defeat", "After a defeat", {"Start again", "End the game"},
                                   static_cast<std::uint64_t>(o.afterDefeat));
      break;
    case 1:
      keys.health = slider_setting(b, "health", "Enemy health", static_cast<float>(o.enemyHealth), 50, 200, 5,
                                   fmt::format("{} %", o.enemyHealth));
      keys.damage = slider_setting(b, "damage", "Enemy damage", static_cast<float>(o.enemyDamage), 50, 200, 5,
                                   fmt::format("{} %", o.enemyDamage));
      break;
    case 2: {
      // The shared rows return a record of their own, so its keys are copied over one by one; a
      // key added there must be added here as well.
      const LoadoutKeys l = loadout_rows(b, o, false);
      keys.sword = l.sword;
      keys.bow = l.bow;
      keys.magic = l.magic;
      keys.mana = l.mana;
      keys.regen = l.regen;
      keys.horses = l.horses;
      break;
    }
    default: {
      const WorldKeys w = world_rows(b, o);
      keys.time = w.time;
      keys.day = w.day;
      keys.weather = w.weather;
      break;
    }
  }
  const std::uint8_t flags = b.flags;
  // Any set bit enables the button, also one of a tab that is not selected. The key is filled in
  // either way, and the flags are put back so that nodes pushed after `build` are unaffected.
  if (tab_flags == 0) b.flags = static_cast<std::uint8_t>(flags & ~tree::kEnabled);
  tree::ButtonData reset;
  reset.style = 2;
  reset.text = b.tree->append_text("Reset to the difficulty");
  keys.reset = tree::named_key(b.key, "reset");
  b.push(keys.reset, NodeKind::Button, reset);
  b.flags = flags;
}

}  // namespace ov_app::ui::screens::waves_setup
