// This file defines the new-world form that the play screen opens: `NewWorldForm` (a name, a difficulty
// preset and the world's rules) and `new_world_form`, which runs right after the menus' tree of the form has
// taken the frame's input. It turns the frame's events on the form's controls into changes of the rules,
// keeps the preset and the six rules it sets consistent (any change of them away from a preset makes it
// custom), sends the new-world request and takes its answer: success resets the form and leaves it, a refusal
// is shown at the name. The form's layout is the menus'; only the controls' keys (`NewWorldIds`) are fixed.
#pragma once

#include "ov_app/account/pages.hpp"
#include "ov_app/account/state.hpp"
#include "ov_app/ui/tree.hpp"
#include "ov_sim/options.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace ov_app::account {

struct NewWorldForm {
  std::string name;
  std::optional<std::string> name_message;
  std::uint64_t section = 0;  // the section choice's index, as last picked
  ov_sim::WorldOptions options = ov_sim::WorldOptions::offline_start();
  bool details = false;
  std::uint8_t chosen_preset = 1;  // 0 to 3, as last picked in the preset choice
};

// The node keys of the form's controls, from the menus' builder; 0 for a control not built.
struct NewWorldIds {
  std::uint64_t name = 0, preset = 0, fun_mode = 0, details = 0, section = 0, enemy_health = 0, enemy_damage = 0,
                density = 0, comeback = 0, sword = 0, bow = 0, magic = 0, mana_regen = 0, health_regen = 0,
                horses = 0, time_of_day = 0, day_length = 0, weather = 0, defaults = 0, create = 0, back = 0;
};

// The form's state as it is when opened afresh and after a world was made: the normal preset's rules.
NewWorldForm fresh_new_world_form();

// Sets the six rules a preset decides (0 easy to 3 brutal).
void apply_preset(ov_sim::WorldOptions& options, std::uint8_t preset);
// The first preset whose six rules all match, else custom.
ov_sim::Preset recognise_preset(const ov_sim::WorldOptions& options);

// One frame of the form. `command` is the menus' command byte (always 0 here); `after_made` is the navigation
// the menus want once a world was made (back, or replace), with the play screen as its page.
void new_world_form(std::uint8_t& command, NewWorldForm& form, const ui::tree::UiTree& tree, const NewWorldIds& ids,
                    Account& account, NavRequest& nav, NavRequest::Action after_made, double now_ms);

}  // namespace ov_app::account
