#include "ov_app/game/flow/panels_play.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/sync_portraits.hpp"
#include "ov_app/game/flow/commands.hpp"
#include "ov_app/controls/input_map.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/ui/draw.hpp"
#include "ov_app/screens/panels.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/view/postings_view.hpp"
#include "ov_sim/view/shop_view.hpp"

namespace ov_app::play::panels_play {

namespace panels = ui::screens::panels;

void panels_frame(GameState& game, sim_host::SimHost& host, const ov_platform::input::InputFrame* input,
                  std::array<float, 2> window, float pixel_scale) {
  panels::PanelState& state = game.play.hud.panels;
  state.portraits = &game::portrait_state(game.play_world);
  if (state.stack.empty() || input == nullptr || game.play.mode != AppMode::Play || !(pixel_scale > 0.0f)) return;
  const ov_ecs::World& world = host.sim.world;
  const std::uint32_t player = host.player;
  state.shop = ov_sim::view::shop_view_of(world, player);
  state.board_view = ov_sim::view::postings_view_of(world, player);
  if (const std::optional<ov_ecs::EntityRef> knight = ov_sim::find_entity(world, player)) {
    if (const auto* gear = knight->get<ov_sim::fighting::Gear>()) {
      state.bag = gear->bag;
      state.gold = gear->gold;
      state.stash_gold = gear->strongbox_gold;
      state.stash = gear->strongbox;
    }
  }
  if (state.changed) {
    state.refresh = true;
    state.changed = false;
  }
  const bool interact =
      (game.controls.actions.pressed & input_map::bit(input_map::Action::Interact)) != 0;
  const std::array<float, 2> root = {window[0] / pixel_scale, window[1] / pixel_scale};
  const auto records = panels::run(state, player, ui::UiInput{*input, pixel_scale, 0.0f}, root, interact);
  for (const ov_sim::resources::PlayerInput& record : records) issue_command(game, record, game.play.frame_events);
}

void draw_panels(const GameState& game, ov_render::overlay::QuadList& overlay, float pixel_scale) {
  const panels::PanelState& state = game.play.hud.panels;
  if (state.stack.empty() || state.tree.nodes.empty() || game.play.mode != AppMode::Play) return;
  ui::draw::draw_tree(state.tree, overlay, pixel_scale);
}

}  // namespace ov_app::play::panels_play
