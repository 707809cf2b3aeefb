#include "ov_app/game/flow/panels_play.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/sync_portraits.hpp"
#include "ov_app/game/flow/commands.hpp"
#include "ov_app/game/flow/flow.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/ui/draw.hpp"
#include "ov_app/screens/panels.hpp"
#include "ov_base/log.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/systems/law/view.hpp"
#include "ov_sim/view/postings_view.hpp"
#include "ov_sim/view/shop_view.hpp"
#include "ov_sim/world_data.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ov_app::play::panels_play {

namespace panels = ui::screens::panels;

namespace {

// The travelling trader as his panel shows him: whether he trades now, the factor the player's name in the
// town puts on his prices (as his dealings reckon it, so the shown price is the one paid), and his goods, those
// the player bought on this visit marked. None while no trader is set up.
std::optional<panels::TraderPanel> trader_panel(const ov_ecs::World& world, std::uint32_t player,
                                                const std::optional<ov_ecs::EntityRef>& knight,
                                                const ov_sim::fighting::Gear* gear) {
  namespace trader = ov_sim::systems::trader;
  const auto* record = world.get_resource<trader::Trader>();
  if (record == nullptr || !record->trader) return std::nullopt;
  const trader::TraderRecord& stall = *record->trader;
  panels::TraderPanel out{.open = stall.open};
  const auto* realm = world.get_resource<ov_sim::world_data::Realm>();
  const auto* law = world.get_resource<ov_sim::systems::law::Law>();
  const auto* people = world.get_resource<ov_sim::systems::people::People>();
  const auto* body = knight ? knight->get<ov_sim::components::Body>() : nullptr;
  if (realm != nullptr && realm->realm && law != nullptr && people != nullptr && body != nullptr) {
    if (const std::optional<std::uint32_t> town = ov_sim::systems::law::view::town_at(*realm->realm, body->x, body->z)) {
      out.price_factor = std::max(ov_sim::systems::law::view::price_factor(*law, *people, player, town), 1.0);
    }
  }
  const bool this_visit = gear != nullptr && gear->visit == stall.stock;
  out.offers.reserve(stall.wares.size());
  for (std::size_t i = 0; i < stall.wares.size(); ++i) {
    const bool bought = this_visit && std::find(gear->bought.begin(), gear->bought.end(), i) != gear->bought.end();
    out.offers.push_back({.kind = stall.wares[i], .bought = bought});
  }
  return out;
}

// The panel on top with the purse it shows and its message, logged each time one of them changes (as the
// screens are), so that a run's log tells what the player was shown and what came of his choices there.
void log_panel(GameState& game) {
  static constexpr std::array<std::string_view, 6> kNames = {"Talk", "Shop", "Stash", "Barber", "Board", "Trader"};
  const panels::PanelState& state = game.play.hud.panels;
  std::string line = "panel: None";
  if (const std::optional<panels::PanelKind> top = state.top()) {
    line = fmt::format("panel: {} ({} gold)", *top < kNames.size() ? kNames[*top] : std::string_view("?"), state.gold);
    if (!state.status.empty()) line += ": " + state.status;
  }
  if (line == game.play.last_panel) return;
  game.play.last_panel = line;
  ov_base::log(ov_base::LogLevel::Info, flow::kLogTarget, "{}", line);
}

}  // namespace

void panels_frame(GameState& game, sim_host::SimHost& host, const ov_platform::input::InputFrame* input,
                  std::array<float, 2> window, float pixel_scale, bool use_pressed) {
  panels::PanelState& state = game.play.hud.panels;
  state.portraits = &game::portrait_state(game.play_world);
  if (state.stack.empty() || input == nullptr || game.play.mode != AppMode::Play || !(pixel_scale > 0.0f)) {
    log_panel(game);
    return;
  }
  const ov_ecs::World& world = host.sim.world;
  const std::uint32_t player = host.player;
  state.shop = ov_sim::view::shop_view_of(world, player);
  state.board_view = ov_sim::view::postings_view_of(world, player);
  const ov_sim::fighting::Gear* gear = nullptr;
  const std::optional<ov_ecs::EntityRef> knight = ov_sim::find_entity(world, player);
  if (knight) {
    gear = knight->get<ov_sim::fighting::Gear>();
    if (gear != nullptr) {
      state.bag = gear->bag;
      state.gold = gear->gold;
      state.stash_gold = gear->strongbox_gold;
      state.stash = gear->strongbox;
    }
  }
  if (state.top() == panels::kTrader) state.trader = trader_panel(world, player, knight, gear);
  if (state.changed) {
    state.refresh = true;
    state.changed = false;
  }
  const std::array<float, 2> root = {window[0] / pixel_scale, window[1] / pixel_scale};
  const auto records = panels::run(state, player, ui::UiInput{*input, pixel_scale, 0.0f}, root, use_pressed);
  for (const ov_sim::resources::PlayerInput& record : records) issue_command(game, record, game.play.frame_events);
  log_panel(game);
}

void draw_panels(const GameState& game, ov_render::overlay::QuadList& overlay, float pixel_scale) {
  const panels::PanelState& state = game.play.hud.panels;
  if (state.stack.empty() || state.tree.nodes.empty() || game.play.mode != AppMode::Play) return;
  ui::draw::draw_tree(state.tree, overlay, pixel_scale);
}

}  // namespace ov_app::play::panels_play
