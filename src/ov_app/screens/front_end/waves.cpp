/*
 * Shows the set-up screen for a Waves game and keeps the chosen settings between frames. Each
 * frame builds the tree from the state, lets the input act on it and only then writes the
 * resulting events back, so a change is seen in the controls on the next frame. The order of
 * writing back matters: the name, then the difficulty's row of options, then single controls, then
 * the preset derived from them all. Opening the game is handed back as an action, and only once
 * the name passes its check.
 */
#include "ov_app/screens/front_end/waves.hpp"

#include "ov_app/account/records.hpp"
#include "ov_app/ui/kit.hpp"
#include "ov_app/screens/front_end/front_end.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ov_app::ui::screens::front_end {
namespace {

using tree::Builder;
using tree::NodeKind;

// Gives the first matching event, or null for none and for key 0. The pointer leads into the
// tree's own event list, so it mustn't be kept beyond the frame.
const tree::UiEvent* waves_event(const tree::UiTree& t, std::uint64_t key, tree::EventKind kind) {
  if (key == 0) return nullptr;
  const auto it = std::ranges::find_if(t.events, [&](const tree::UiEvent& e) { return e.key == key && e.kind == kind; });
  return it == t.events.end() ? nullptr : &*it;
}

// Rounds to the nearest whole number and raises negatives to 0 before the conversion, which would
// otherwise wrap to a huge value: 4.6 gives 5, -3 gives 0.
std::uint32_t rounded(float value) { return static_cast<std::uint32_t>(std::max(std::lround(value), 0L)); }

// The changes of the set-up panel's controls.
void apply_panel(waves_setup::NewWavesState& s, const tree::UiTree& t, const waves_setup::WavesKeys& k) {
  using tree::EventKind;
  ov_sim::WorldOptions& o = s.options;
  // These three helpers return an empty optional when the control didn't change, so the option
  // keeps its value. The tests below ask for presence, so index 0, value 0 and off still count as
  // changes.
  const auto choice = [&](std::uint64_t key) -> std::optional<std::uint64_t> {
    const tree::UiEvent* e = waves_event(t, key, EventKind::ChoiceChanged);
    return e ? std::optional(e->index) : std::nullopt;
  };
  const auto slider = [&](std::uint64_t key) -> std::optional<float> {
    const tree::UiEvent* e = waves_event(t, key, EventKind::SliderChanged);
    return e ? std::optional(e->value) : std::nullopt;
  };
  const auto toggled = [&](std::uint64_t key) -> std::optional<bool> {
    const tree::UiEvent* e = waves_event(t, key, EventKind::Toggled);
    return e ? std::optional(e->on) : std::nullopt;
  };
  if (auto i = choice(k.tabs)) s.tab = *i;
  // Indices are limited before the cast or table look-up, here and below, so one past the end
  // takes the last choice.
  if (auto i = choice(k.growth)) o.waveGrowth = static_cast<ov_sim::WaveGrowth>(std::min<std::uint64_t>(*i, 2));
  // The only slider limited here: 0.3 rounds to 0 and becomes 1, and anything above 8 becomes 8.
  if (auto v = slider(k.players)) s.players = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(rounded(*v), 1, 8));
  if (auto v = slider(k.alive)) o.maxAlive = rounded(*v);
  if (auto i = choice(k.first)) o.firstWaveDelay = std::array<std::uint32_t, 3>{4, 30, 60}[std::min<std::uint64_t>(*i, 2)];
  if (auto v = slider(k.gap)) o.waveBreak = rounded(*v);
  if (auto i = choice(k.start)) o.startWave = std::array<std::uint32_t, 3>{1, 5, 10}[std::min<std::uint64_t>(*i, 2)];
  if (auto i = choice(k.end)) o.endWave = std::array<std::uint32_t, 4>{0, 10, 20, 30}[std::min<std::uint64_t>(*i, 3)];
  if (auto i = choice(k.defeat)) {
    o.afterDefeat = *i == 0 ? ov_rules::options::AfterDefeat::Restart : ov_rules::options::AfterDefeat::End;
  }
  if (auto v = slider(k.health)) o.enemyHealth = rounded(*v);
  if (auto v = slider(k.damage)) o.enemyDamage = rounded(*v);
  if (auto v = slider(k.mana)) o.manaRegen = rounded(*v);
  if (auto i = choice(k.time)) o.timeOfDay = static_cast<ov_sim::TimeOfDay>(std::min<std::uint64_t>(*i, 2));
  if (auto i = choice(k.day)) o.dayLength = static_cast<ov_rules::options::DayLength>(std::min<std::uint64_t>(*i, 2));
  if (auto i = choice(k.weather)) o.weather = static_cast<ov_rules::weather::Climate>(std::min<std::uint64_t>(*i, 2));
  // A weapon switched off stays on when it was the last one on.
  const auto weapon = [&](std::uint64_t key, bool& value, bool other_a, bool other_b) {
    if (auto on = toggled(key)) value = *on || (!other_a && !other_b);
  };
  // Each call sees what the ones before it wrote. With sword and bow on and both switched off in
  // one frame, the sword goes off, then the bow finds no other weapon and stays on.
  weapon(k.sword, o.sword, o.bow, o.magic);
  weapon(k.bow, o.bow, o.sword, o.magic);
  weapon(k.magic, o.magic, o.sword, o.bow);
  if (auto on = toggled(k.regen)) o.healthRegen = *on;
  if (auto on = toggled(k.horses)) o.horses = *on;
  // Comes last, so a reset overrides other option changes of the same frame. The tab, name and
  // player count lie outside the options and stay.
  if (waves_event(t, k.reset, EventKind::Activated)) o = waves_defaults(s.difficulty);
}

}  // namespace

// One byte for each group of options, set to 1 when the group differs from the defaults: waves
// lowest, then enemies, loadout and world. Changed enemies and world alone give 0x01000100.
std::uint32_t waves_tab_flags(const waves_setup::NewWavesState& s) {
  const ov_sim::WorldOptions& o = s.options;
  // The growth and the enemies' health and damage are compared with the difficulty's own row; the
  // other options have one default for all difficulties.
  const ov_sim::presets::PresetRow& d = ov_sim::presets::kPresetRows[std::min<std::uint8_t>(s.difficulty, 3)];
  const bool waves = o.waveGrowth != d.growth || o.maxAlive != 20 || o.firstWaveDelay != 4 || o.waveBreak != 5 ||
                     o.startWave != 1 || o.endWave != 0 || o.afterDefeat != ov_rules::options::AfterDefeat::Restart;
  const bool enemies = o.enemyHealth != d.enemy_health || o.enemyDamage != d.enemy_damage;
  const bool loadout = !o.sword || !o.bow || !o.magic || o.manaRegen != 100 || !o.healthRegen || !o.horses;
  const bool world = o.timeOfDay != ov_sim::TimeOfDay::Cycle || o.dayLength != ov_rules::options::DayLength::Normal ||
                     o.weather != ov_rules::weather::Climate::Dynamic;
  return std::uint32_t{waves} | (std::uint32_t{enemies} << 8) | (std::uint32_t{loadout} << 16) |
         (std::uint32_t{world} << 24);
}

GamesResult waves_screen(waves_setup::NewWavesState& s, tree::UiTree& t, const UiInput& input,
                         std::array<float, 2> size) {
  tree::UiStyle root;
  root.spacing = 12;
  root.cross = tree::Align::Center;
  root.justify = tree::Justify::Center;
  root.panel = 3;
  Builder b = t.begin(size, root);
  if (size[1] > 480) {
    b.push(tree::named_key(b.key, "title"), NodeKind::Heading,
           tree::HeadingData{34.0f, b.tree->append_text("Open a Waves game")});
  }
  tree::UiStyle column;
  column.spacing = 6;
  column.cross = tree::Align::Stretch;
  const std::uint64_t body_key = tree::named_key(b.key, "body");
  const std::uint32_t body = b.push(body_key, NodeKind::Box, column);
  // Leaves 32 free on a narrow viewport and stops growing at 640: 400 wide gives 368.
  t.node(body).width = tree::SizeRule::fixed(std::min(size[0] - 32.0f, 640.0f));
  const Builder::Saved in_body = b.enter(body, body_key);
  {
    const waves_setup::RowScope arena = waves_setup::setting_row(b, "arena", "Arena");
    kit::left_label(b, "The Barrowfield", 16, 2);
    waves_setup::leave_row(b, arena);
  }
  std::uint64_t name_key = 0;
  {
    const waves_setup::RowScope row = waves_setup::setting_row(b, "name row", "Name");
    name_key = b.text_field("name", s.name, "1 to 32 letters", false, 32);
    waves_setup::leave_row(b, row);
  }
  if (s.message) kit::left_label(b, *s.message, 14, 3);
  const std::uint64_t difficulty = waves_setup::choice_setting(b, "difficulty row", "Difficulty",
                                                               {"Easy", "Normal", "Hard", "Brutal"},
                                                               std::min<std::uint8_t>(s.difficulty, 3));
  if (s.options.preset == ov_sim::Preset::Custom) {
    waves_setup::setting_hint(b, "Custom: the options differ from the difficulty");
  }
  waves_setup::WavesKeys keys;
  // Fills in the keys that apply_panel needs after the input was handled.
  waves_setup::build(s, b, keys, waves_tab_flags(s));
  tree::ButtonData make;
  make.style = 1;
  make.text = b.tree->append_text("Open game");
  const std::uint64_t make_key = tree::named_key(b.key, "make");
  b.push(make_key, NodeKind::Button, make);
  b.leave(in_body, body);
  const std::uint64_t back = back_footer(b);
  t.default_focus = name_key;
  handle_input(t, input);

  GamesResult out;
  if (waves_event(t, name_key, tree::EventKind::TextSubmitted)) {
    s.name = field_text(t, name_key);
    // The name is checked again here only while a message is showing, so the player isn't
    // corrected before first trying to open the game.
    if (s.message) s.message = account::check_world_name(s.name);
  }
  if (const tree::UiEvent* e = waves_event(t, difficulty, tree::EventKind::ChoiceChanged)) {
    s.difficulty = static_cast<std::uint8_t>(std::min<std::uint64_t>(e->index, 3));
    // Applied before the panel's changes, so a control moved in the same frame still has its say
    // over the row's values.
    ov_sim::presets::apply_row(s.options, ov_sim::presets::kPresetRows[s.difficulty]);
  }
  apply_panel(s, t, keys);
  // Must follow both kinds of change. The hint about custom options above reads it on the next
  // frame.
  s.options.preset = waves_preset(s.options);
  if (waves_event(t, make_key, tree::EventKind::Activated) ||
      waves_event(t, name_key, tree::EventKind::EnterInField)) {
    // Enter in the name field does the same as the button. The check runs on the name stored
    // above, so it has to come after that; an empty result means the name is accepted, otherwise
    // the message shows on the next frame and no action is returned.
    s.message = account::check_world_name(s.name);
    if (!s.message) out.action = action(MenuTag::OpenWaves);
  }
  if (waves_event(t, back, tree::EventKind::Activated)) out.nav = Nav::back();
  return out;
}

}  // namespace ov_app::ui::screens::front_end
