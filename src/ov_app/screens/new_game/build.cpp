/*
 * Builds the new-world form top to bottom under the builder's current parent and leaves the key of
 * each control in `keys`. Rows, hints and tabs come from the helpers in `waves_setup`; the two
 * plain buttons are pushed here. With the advanced options hidden the form ends at their button,
 * otherwise the rows of one tab follow. The record is only read, so a choice made by the player
 * shows once the record has changed and the form is built again.
 */
#include "ov_app/screens/new_game/build.hpp"

#include "ov_app/screens/waves_setup/build.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace ov_app::ui::screens::new_game {
namespace {

using tree::NodeKind;
namespace ws = waves_setup;

// Normal leaves the switch for the last return, which also serves a number outside the enum.
// Having no `default` lets compilers that check enum switches report a new density without a text.
std::string_view density_hint(ov_rules::options::Density d) {
  switch (d) {
    case ov_rules::options::Density::Sparse: return "Half the camps, two-thirds full";
    case ov_rules::options::Density::Dense: return "Every camp, a third fuller";
    case ov_rules::options::Density::Normal: break;
  }
  return "Every camp, full";
}

// The minutes are written out and not read from the simulation, so a change to the refill times
// has to be made here too.
std::string_view comeback_hint(ov_sim::Comeback c) {
  switch (c) {
    case ov_sim::Comeback::Slow: return "A cleared camp fills again after 10 minutes";
    case ov_sim::Comeback::Fast: return "A cleared camp fills again after 2 minutes";
    case ov_sim::Comeback::Never: return "A cleared camp stays empty";
    case ov_sim::Comeback::Normal: break;
  }
  return "A cleared camp fills again after 5 minutes";
}

// Pushes a button whose key comes from the parent's key and `name`, so `name` has to be unique
// under that parent.
std::uint64_t form_button(tree::Builder& b, std::string_view name, std::string_view text, bool enabled) {
  const std::uint8_t flags = b.flags;
  if (!enabled) b.flags = static_cast<std::uint8_t>(flags & ~tree::kEnabled);
  tree::ButtonData d;
  d.style = 2;
  d.text = b.tree->append_text(text);
  const std::uint64_t key = tree::named_key(b.key, name);
  b.push(key, NodeKind::Button, d);
  // The builder's flags apply to whatever is pushed next, so without this a disabled button would
  // disable the controls after it.
  b.flags = flags;
  return key;
}

}  // namespace

void build(NewGameKeys& keys, const NewGameForm& form, bool custom, const std::array<std::uint8_t, 3>& tab_flags,
           tree::Builder& b) {
  // Clears the last build's keys: a control not built this time keeps 0 and can't be mistaken for
  // one on screen.
  keys = NewGameKeys{};
  {
    // The field is pushed inside the row, which has to be left before the next row starts.
    const ws::RowScope scope = ws::setting_row(b, "name", "Name");
    keys.name = b.text_field("name", form.name, "1 to 32 letters", false, kNameLength);
    ws::leave_row(b, scope);
  }
  if (form.name_error) {
    tree::LabelData d;
    d.tone = 3;
    d.size = 14;
    d.text = b.tree->append_text(*form.name_error);
    b.push(tree::tag_key(b.key, "name error"), NodeKind::Label, d);
  }
  keys.difficulty = ws::choice_setting(b, "difficulty", "Difficulty", {"Easy", "Normal", "Hard", "Brutal"},
                                       form.difficulty > 3 ? 1 : form.difficulty);
  if (custom) ws::setting_hint(b, "Custom: the advanced options differ from the difficulty");
  const ov_sim::WorldOptions& o = form.options;
  // The position in the list is the value: Classic is 0 and Wisp is 1.
  keys.mode = ws::choice_setting(b, "mode", "Mode", {"Classic", "Wisp"}, o.funMode ? 1 : 0);
  ws::setting_hint(b, o.funMode ? "Unicorns for horses, potato foes, pink leaves, popcorn for rain, and kisses that heal."
                                : "The realm as it first was: horses, skeletons, green woods and plain rain.");
  keys.advanced = form_button(b, "advanced", form.advanced ? "Hide advanced options" : "Advanced options…", true);
  if (!form.advanced) return;

  std::uint32_t flags = 0;
  // Gives each tab a byte holding 0 or 1, so {0, 1, 0} becomes 256. The sum is above 0 as soon as
  // one tab is marked, which the reset button relies on.
  for (std::uint32_t i = 0; i < 3; ++i) flags |= std::uint32_t{tab_flags[i] != 0 ? 1u : 0u} << (8 * i);
  const std::array<std::string, 3> labels = {ws::tab_label("Enemies", flags, 0), ws::tab_label("Loadout", flags, 1),
                                             ws::tab_label("World", flags, 2)};
  // These views point into `labels`, which has to outlive the call below.
  const std::array<std::string_view, 3> views = {labels[0], labels[1], labels[2]};
  const std::uint64_t tab = std::min<std::uint64_t>(form.tab, 2);
  keys.tabs = ws::tab_row(b, views, tab);
  switch (tab) {
    case 0:
      keys.health = ws::slider_setting(b, "health", "Enemy health", static_cast<float>(o.enemyHealth), 50, 200, 5,
                                       fmt::format("{} %", o.enemyHealth));
      keys.damage = ws::slider_setting(b, "damage", "Enemy damage", static_cast<float>(o.enemyDamage), 50, 200, 5,
                                       fmt::format("{} %", o.enemyDamage));
      // The enum's number is used as the chosen position, so the texts must stay in the order of
      // the enumerators; the same holds for `comeback`.
      keys.density = ws::choice_setting(b, "density", "Enemy density", {"Sparse", "Normal", "Dense"},
                                        static_cast<std::uint64_t>(o.density));
      ws::setting_hint(b, density_hint(o.density));
      keys.comeback = ws::choice_setting(b, "comeback", "Enemies come back", {"Slow", "Normal", "Fast", "Never"},
                                         static_cast<std::uint64_t>(o.comeback));
      ws::setting_hint(b, comeback_hint(o.comeback));
      break;
    case 1: {
      const ws::LoadoutKeys l = ws::loadout_rows(b, o, true);
      keys.sword = l.sword;
      keys.bow = l.bow;
      keys.magic = l.magic;
      keys.mana = l.mana;
      keys.regen = l.regen;
      keys.horses = l.horses;
      break;
    }
    // `tab` was limited to 2 above, so this is the World tab.
    default: {
      const ws::WorldKeys w = ws::world_rows(b, o);
      keys.time = w.time;
      keys.day = w.day;
      keys.weather = w.weather;
      break;
    }
  }
  // Depends on the tab marks and not on `custom`, so the button is live exactly when some tab is
  // marked.
  keys.reset = form_button(b, "reset", "Reset to the difficulty", flags != 0);
}

}  // namespace ov_app::ui::screens::new_game
