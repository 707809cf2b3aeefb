/*
 * Runs the items screen for one frame of play: `items_frame` copies the player's `Gear` into the
 * screen's view, has `step_items` lay out the trees and turn input into a selection, an action or
 * a close, and sends a chosen action on as a `PlayerInput` command. `refresh_view` and selection
 * changes meet in the view's `dirty` mark, which has the texts made again. `draw_items` only reads
 * the trees that the last step left behind. The step works on the view alone, so the gear has to
 * be refreshed before it.
 */
#include "ov_app/game/flow/items_play.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/flow/commands.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/ui/draw.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/level_curve.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/systems/player/spells.hpp"
#include "ov_sim/tuning.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::play::items_play {

namespace items = ui::screens::items;
namespace rules = ov_rules::items;
using ov_platform::input::keys::Key;

namespace {

// The pad's buttons by bit, as the input frame numbers them.
constexpr std::uint32_t kPadA = 1u << 0;
constexpr std::uint32_t kPadX = 1u << 2;
constexpr std::uint32_t kPadY = 1u << 3;
constexpr std::uint32_t kPadView = 1u << 8;

bool pressed(const ov_platform::input::InputFrame& in, Key key) {
  const auto code = ov_platform::input::keys::code(key);
  return std::find(in.keys_pressed.begin(), in.keys_pressed.end(), code) != in.keys_pressed.end();
}

// Experience totals equal bit for bit, so that a NaN total always counts as changed.
bool same_totals(const std::array<double, 4>& a, const std::array<double, 4>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

// The pointer leads into `slot_keys`, so it holds only while that list stays unchanged. Null means
// the key belongs to something other than a place, such as a card button.
const items::SlotKey* slot_of(const items::ItemsState& view, std::uint64_t key) {
  for (const items::SlotKey& k : view.slot_keys) {
    if (k.key == key) return &k;
  }
  return nullptr;
}

// The book counts as a single place: whichever of its indices was selected, each key of its group
// matches.
bool is_selected(const items::ItemsState& view, const items::SlotKey& k) {
  return k.group == view.selected_group && (k.group == items::kBook || k.index == view.selected_index);
}

// Setting `dirty` is what makes the card's texts follow the new selection at the next
// `items::model`.
void select(items::ItemsState& view, const items::SlotKey& k) {
  view.selected_group = k.group;
  view.selected_index = k.index;
  view.dirty = true;
}

bool bag_place_holds(const items::ItemsState& view, std::uint8_t index) {
  return index < view.bag.size() && !view.bag[index].is_empty();
}

// The action of card button `key` among `view`'s action buttons, when it is one.
std::optional<items::ItemAct> card_action(const items::ItemsState& view, std::uint64_t key) {
  // Keys and actions pair up by index, and the shorter list bounds the search.
  for (std::size_t i = 0; i < view.action_keys.size() && i < view.details.actions.size(); ++i) {
    if (view.action_keys[i] == key) {
      const items::ItemAction& a = view.details.actions[i];
      return items::action(view, a.code, a.argument);
    }
  }
  return std::nullopt;
}

}  // namespace

void refresh_view(items::ItemsState& view, const rules::Gear& gear, const std::vector<double>* thresholds,
                  const std::array<double, 6>& mana_costs) {
  // Codes that are no item kind all become `kNothing` before the comparison, so a change from one
  // such code to another remakes no texts. Book places {kNoItem, kPageFire} give pages {kNothing,
  // kPageFire}.
  std::vector<std::uint8_t> pages(gear.book_places.begin(), gear.book_places.end());
  for (std::uint8_t& page : pages) {
    if (!rules::is_item_kind(page)) page = items::kNothing;
  }
  std::array<std::uint8_t, rules::kWornPlaceCount> worn{};
  for (std::size_t i = 0; i < worn.size(); ++i) worn[i] = rules::is_item_kind(gear.worn[i]) ? gear.worn[i] : items::kNothing;
  // The mark stays only while its index lies within the bag and that place holds a stack; a quick
  // item of 5 with place 5 empty gives no mark.
  const std::optional<std::uint8_t> quick =
      gear.quick_item && *gear.quick_item < gear.bag.size() && !gear.bag[*gear.quick_item].is_empty()
          ? gear.quick_item
          : std::nullopt;
  const std::array<double, 4> xp = {gear.experience[0], gear.experience[1], gear.experience[2], gear.experience[3]};
  // The presence test has to precede the last comparison: once it passes, non-null thresholds mean
  // `progress` holds a value and may be dereferenced.
  const bool same = view.bag == gear.bag && view.pages == pages && view.gold == gear.gold &&
                    view.quick_marked == quick && view.worn == worn && same_totals(view.xp, xp) &&
                    view.mana_costs == mana_costs && (thresholds != nullptr) == view.progress.has_value() &&
                    (thresholds == nullptr || *view.progress == *thresholds);
  // Returns without clearing `dirty`, so a mark set earlier by a selection change survives an
  // unchanged gear.
  if (same) return;
  view.bag = gear.bag;
  view.pages = std::move(pages);
  view.gold = gear.gold;
  view.quick_marked = quick;
  view.worn = worn;
  view.xp = xp;
  view.mana_costs = mana_costs;
  if (thresholds != nullptr) {
    view.progress = *thresholds;
  } else {
    view.progress.reset();
  }
  view.dirty = true;
}

bool compact(std::array<float, 2> root) { return root[0] <= 520.0f || root[1] <= 480.0f; }

ItemsStep step_items(flow::ItemsScreen& screen, const ui::UiInput& input, std::array<float, 2> root,
                     std::uint8_t method) {
  items::ItemsState& view = screen.view;
  ItemsStep out;
  const bool small = compact(root);
  // A window that has grown past the compact size drops a sheet left open from before.
  if (!small) screen.popup = false;
  view.hint = screen.hint;
  items::model(view);
  items::panel(view, root, method);
  const ov_platform::input::InputFrame quiet{};
  const ui::UiInput none{quiet, input.pixel_scale, input.dt};
  const std::uint32_t pad_pressed = input.state.pad_state ? input.state.pad_state->pressed : 0;

  // With the pad the sheet is display only: the other branch keeps the input on the bag, so moving
  // the focus goes on changing the card.
  if (small && screen.popup && method != items::kPad) {
    // The sheet takes the frame's input; the bag under it gets none.
    ui::handle_input(view.tree, none);
    items::sheet(view, root, method);
    ui::handle_input(view.sheet_tree, input);
    for (const ui::tree::UiEvent& e : view.sheet_tree.events) {
      if (e.kind != ui::tree::EventKind::Activated) continue;
      if (e.key == view.sheet_close_key) screen.popup = false;
      for (const std::uint64_t key : view.action_keys) {
        if (e.key != key) continue;
        out.act = card_action(view, key);
        screen.popup = false;  // closed even when the action gives no command
      }
    }
    // Going back here hides just the sheet, because the bag's tree was handed an empty frame; the
    // next press can close the screen.
    if (view.sheet_tree.back) screen.popup = false;
  } else {
    ui::handle_input(view.tree, input);
    if (screen.popup) {
      items::sheet(view, root, method);
      ui::handle_input(view.sheet_tree, none);
    }
    const auto& in = input.state;
    const bool confirm = pressed(in, Key::Enter) || pressed(in, Key::NumpadEnter) || pressed(in, Key::Space) ||
                         (pad_pressed & kPadA) != 0;
    std::optional<std::uint8_t> chosen;  // the card action code
    std::uint8_t argument = 0;

    // The focus moved onto another place by the keys or the pad.
    if (view.tree.keyboard_nav && view.tree.focus) {
      // Runs before the events, so a place reached and confirmed in one frame already counts as
      // selected and acts at once.
      if (const items::SlotKey* k = slot_of(view, *view.tree.focus); k != nullptr && !is_selected(view, *k)) {
        select(view, *k);
        if (small && method == items::kPad) screen.popup = true;
      }
    }
    // Places clicked, in the tree's order.
    for (const ui::tree::UiEvent& e : view.tree.events) {
      const items::SlotKey* k = slot_of(view, e.key);
      if (k == nullptr) continue;
      if (e.kind == ui::tree::EventKind::Activated) {
        if (!is_selected(view, *k)) {
          select(view, *k);
        } else if (confirm) {
          chosen = items::kFirstAction;
        } else if (small) {
          // Worn and book places always show their card, a bag place only when it holds a stack.
          // The sheet is laid out from the next frame on.
          screen.popup = k->group != items::kBag || bag_place_holds(view, k->index);
        }
      } else if (e.kind == ui::tree::EventKind::Secondary) {
        if (!is_selected(view, *k)) select(view, *k);
        // A touch has the card shown on a small window instead of acting at once.
        if (method == items::kTouch) {
          screen.popup = small;
        } else {
          chosen = items::kFirstAction;
        }
      }
    }
    // The card's own buttons.
    for (const ui::tree::UiEvent& e : view.tree.events) {
      if (e.kind != ui::tree::EventKind::Activated) continue;
      for (std::size_t i = 0; i < view.action_keys.size() && i < view.details.actions.size(); ++i) {
        if (e.key != view.action_keys[i]) continue;
        chosen = view.details.actions[i].code;
        argument = view.details.actions[i].argument;
      }
    }
    // Delete or X drops one, Y makes the quick item, unless the focus rests on something other than a place.
    const bool on_place = !view.tree.focus || slot_of(view, *view.tree.focus) != nullptr;
    // Having no focus counts as being on a place, so the keys then act on the selection. A choice
    // made here replaces one made by a click in the same frame.
    if (on_place) {
      if ((pad_pressed & kPadX) != 0 || pressed(in, Key::Delete)) {
        chosen = items::kDropOne;
        argument = 0;
      } else if ((pad_pressed & kPadY) != 0) {
        chosen = items::kQuickItem;
        argument = 0;
      }
    }
    if (chosen) {
      // The texts behind the selection are made again before the act is read from them.
      items::model(view);
      // A right-click on another place changes the selection in this same frame; without the
      // rebuild above, the action would be looked up in the previous place's details.
      out.act = items::action(view, *chosen, argument);
      screen.popup = false;
    }
  }

  const bool close_clicked =
      std::any_of(view.tree.events.begin(), view.tree.events.end(), [&](const ui::tree::UiEvent& e) {
        // A close key of zero matches no event.
        return e.kind == ui::tree::EventKind::Activated && view.close_key != 0 && e.key == view.close_key;
      });
  // The View button is read from the pad itself, so it closes the screen even while a sheet holds
  // the input. An action chosen in the same frame stays in `out`.
  if (view.tree.back || close_clicked || (pad_pressed & kPadView) != 0) {
    out.close = true;
    screen.open = false;
    screen.popup = false;
    ui::reset_interaction(view.tree);
    view.tree.hover.reset();
  }
  return out;
}

void items_frame(GameState& game, sim_host::SimHost& host, const ov_platform::input::InputFrame* input,
                 std::array<float, 2> window, float pixel_scale) {
  flow::ItemsScreen& screen = game.screens.items;
  // The negated comparison turns away NaN along with zero and negative scales, before the
  // divisions below.
  if (!screen.open || input == nullptr || game.play.mode != AppMode::Play || !(pixel_scale > 0.0f)) return;
  const ov_ecs::World& world = host.sim.world;
  // A one-time request to start over at the first bag place. The focus goes too, since a leftover
  // one could pull the selection back to its own place.
  if (screen.changed) {
    screen.changed = false;
    screen.view.selected_group = items::kBag;
    screen.view.selected_index = 0;
    screen.view.dirty = true;
    screen.view.tree.focus.reset();
  }
  // Without the player's entity or its `Gear`, the view keeps its last contents and the step still
  // runs.
  if (const std::optional<ov_ecs::EntityRef> knight = ov_sim::find_entity(world, host.player)) {
    if (const auto* gear = knight->get<ov_sim::fighting::Gear>()) {
      const auto* curve = world.get_resource<ov_sim::LevelCurve>();
      // Costs stay zero while the world has no `Tuning`.
      std::array<double, 6> costs{};
      if (const auto* tuning = world.get_resource<ov_sim::Tuning>()) {
        for (std::size_t i = 0; i < costs.size(); ++i) {
          const auto spell = static_cast<ov_sim::systems::player::Spell>(i);
          costs[i] = ov_sim::systems::player::tune::spell_costs(*tuning, spell).base_cost;
        }
      }
      refresh_view(screen.view, *gear, curve != nullptr ? &curve->thresholds : nullptr, costs);
    }
  }
  const std::uint8_t method = items::method_of(game.controls.device);
  // A 1920 by 1080 window at scale 1.5 becomes 1280 by 720 units.
  const std::array<float, 2> root = {window[0] / pixel_scale, window[1] / pixel_scale};
  const ItemsStep step = step_items(screen, ui::UiInput{*input, pixel_scale, 0.0f}, root, method);
  // Dropping the whole stack in bag place 0 arrives as command 7 with p1 = 0 and p2 = 1.
  // `step.close` needs no handling, as the step has already cleared `screen.open`.
  if (step.act) {
    ov_sim::resources::PlayerInput record;
    record.player = host.player;
    record.command = step.act->act;
    record.p1 = step.act->a;
    record.p2 = step.act->b;
    issue_command(game, record, game.play.frame_events);
  }
}

void draw_items(const GameState& game, ov_render::overlay::QuadList& overlay, float pixel_scale) {
  const flow::ItemsScreen& screen = game.screens.items;
  // The tree is still empty if the screen opened but no frame has laid it out.
  if (!screen.open || screen.view.tree.nodes.empty() || game.play.mode != AppMode::Play) return;
  ui::draw::draw_tree(screen.view.tree, overlay, pixel_scale);
  // Drawn second so that the sheet lies over the bag.
  if (screen.popup && !screen.view.sheet_tree.nodes.empty()) ui::draw::draw_tree(screen.view.sheet_tree, overlay, pixel_scale);
}

}  // namespace ov_app::play::items_play
