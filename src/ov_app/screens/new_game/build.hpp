// This file defines the form of a new world of exploration (`build`): its name, its difficulty, its mode and,
// on request, the advanced options in three tabs (Enemies, Loadout, World), then "Reset to the difficulty".
// The builder reads the front end's record and writes every control's key into `NewGameKeys`; the new-world
// handler turns the frame's events on those keys into changes of the record.
//
//   new_game::build(keys, form, custom, tab_flags, b);   // under the builder's current parent
#pragma once

#include "ov_app/ui/tree.hpp"
#include "ov_sim/options.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ov_app::ui::screens::new_game {

// The longest world name, in characters.
inline constexpr std::uint16_t kNameLength = 32;

struct NewGameForm {
  std::string name;
  std::optional<std::string> name_error;
  std::uint64_t tab = 0;  // 0 Enemies, 1 Loadout, 2 World; larger values show World
  ov_sim::WorldOptions options;
  bool advanced = false;
  std::uint8_t difficulty = 1;  // 0 Easy to 3 Brutal; larger values show Normal
};

struct NewGameKeys {
  std::uint64_t name = 0, difficulty = 0, mode = 0, advanced = 0, tabs = 0;
  std::uint64_t health = 0, damage = 0, density = 0, comeback = 0, sword = 0, bow = 0, magic = 0, mana = 0;
  std::uint64_t regen = 0, horses = 0, time = 0, day = 0, weather = 0, reset = 0;
};

// The form's rows; `custom`: the advanced values differ from the difficulty's preset; `tab_flags`: the
// tabs marked changed (Enemies, Loadout, World).
void build(NewGameKeys& keys, const NewGameForm& form, bool custom, const std::array<std::uint8_t, 3>& tab_flags,
           tree::Builder& b);

}  // namespace ov_app::ui::screens::new_game
