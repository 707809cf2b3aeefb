// This file defines the waves part of the screen that opens a game of attack waves (`build`): a row of four
// tabs ("Waves", "Enemies", "Loadout", "World"), the setting rows of the selected tab and "Reset to the
// difficulty". It reads the front end's record, pushes one control a value and writes each control's key into
// `WavesKeys`; the front end matches the frame's events against those keys and writes the values back.
//
// Every row is a setting row (`setting_row`): a box named by the setting, its caption and a "control" box
// holding the control. The Loadout and World rows are shared with the new game screen (`loadout_rows`,
// `world_rows`).
//
//   WavesKeys keys;
//   waves_setup::build(state, b, keys, tab_flags);   // under the builder's current parent
#pragma once

#include "ov_app/ui/tree.hpp"
#include "ov_sim/options.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ov_app::ui::screens::waves_setup {

// What the waves part reads of the front end's state.
struct NewWavesState {
  std::string name;
  std::optional<std::string> message;  // under the name
  std::uint8_t difficulty = 1;  // 0 Easy to 3 Brutal, the one last picked
  std::uint64_t tab = 0;        // 0 Waves, 1 Enemies, 2 Loadout, 3 World; larger values show World
  ov_sim::WorldOptions options;
  std::uint8_t players = 1;     // 1 to 8
};

struct WavesKeys {
  std::uint64_t tabs = 0, growth = 0, alive = 0, players = 0, first = 0, gap = 0, start = 0, end = 0, defeat = 0;
  std::uint64_t health = 0, damage = 0, sword = 0, bow = 0, magic = 0, mana = 0, regen = 0, horses = 0;
  std::uint64_t time = 0, day = 0, weather = 0, reset = 0;
};

// The keys of the Loadout and World rows.
struct LoadoutKeys {
  std::uint64_t sword = 0, bow = 0, magic = 0, mana = 0, regen = 0, horses = 0;
};
struct WorldKeys {
  std::uint64_t time = 0, day = 0, weather = 0;
};

// The tab labels with " •" after each tab whose byte of `flags` is set (byte i for tab i).
std::string tab_label(std::string_view label, std::uint32_t flags, std::uint32_t tab);

// Opens a setting row named `name` with its caption and enters its "control" box; `leave_row` closes both.
struct RowScope {
  tree::Builder::Saved row_saved{}, control_saved{};
  std::uint32_t row = 0, control = 0;
};
RowScope setting_row(tree::Builder& b, std::string_view name, std::string_view caption);
void leave_row(tree::Builder& b, const RowScope& scope);

// A row holding a slider of `min` to `max` by `step` showing `text`; returns the slider's key.
std::uint64_t slider_setting(tree::Builder& b, std::string_view name, std::string_view caption, float value, float min,
                             float max, float step, std::string_view text);
// A row holding a small choice; returns the choice's key.
std::uint64_t choice_setting(tree::Builder& b, std::string_view name, std::string_view caption,
                             std::initializer_list<std::string_view> options, std::uint64_t selected);
// A row holding an "On"/"Off" switch, disabled when `locked`; returns its key.
std::uint64_t toggle_setting(tree::Builder& b, std::string_view name, std::string_view caption, bool value,
                             bool locked = false);
// A faint 13 px line under a row.
void setting_hint(tree::Builder& b, std::string_view text);

// The weapons (the last one on cannot be switched off), mana, health regeneration and horses. With
// `regen_hint`, the health regeneration row has its hint under it (the new game screen's).
LoadoutKeys loadout_rows(tree::Builder& b, const ov_sim::WorldOptions& options, bool regen_hint);
// Time of day, day length and weather.
WorldKeys world_rows(tree::Builder& b, const ov_sim::WorldOptions& options);

// The "tabs" box: a large tab group named "tabs" and a space filling the row; returns the group's key.
std::uint64_t tab_row(tree::Builder& b, std::span<const std::string_view> labels, std::uint64_t selected);

// The four tabs, the selected tab's rows and the reset button.
void build(const NewWavesState& state, tree::Builder& b, WavesKeys& keys, std::uint32_t tab_flags);

}  // namespace ov_app::ui::screens::waves_setup
