#include "ov_app/game/sync_hud.hpp"

#include "ov_app/app.hpp"
#include "ov_app/play/hud/draw_hud.hpp"
#include "ov_app/play/input_map.hpp"
#include "ov_app/play/panels_play.hpp"
#include "ov_app/play/sim_host.hpp"
#include "ov_app/ui/pictures.hpp"
#include "ov_app/ui/screens/map/draw.hpp"
#include "ov_assets/image/png.hpp"
#include "ov_base/log.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/overlay/pass.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/progress.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/level_curve.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/systems/items/at_hand.hpp"
#include "ov_sim/systems/player/spells.hpp"
#include "ov_sim/tuning.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>

namespace ov_app::game {
namespace {

// The interface pictures (ui/atlas.png kind 0, ui/items.png kind 1) into the overlay once it exists. The
// slots mirror whether the overlay holds each; a decoded image goes up and is let go of, and a held picture
// the overlay lost (a new device) is decoded again from its bytes.
void load_ui_pictures(GameState& game, ov_render::Renderer& renderer) {
  if (!game.ui_pictures || !renderer.overlay) return;
  UiPictures& pictures = *game.ui_pictures;
  for (std::uint8_t kind = 0; kind < 2; ++kind) {
    PictureSlot& slot = kind == 0 ? pictures.atlas : pictures.items;
    slot.uploaded = renderer.overlay->loaded[kind];
    if (slot.uploaded) {
      slot.decoded.reset();
      continue;
    }
    if (slot.decoded) {
      const ov_assets::image::DecodedImage& image = *slot.decoded;
      ov_render::overlay::load_atlas_picture(*renderer.overlay, renderer.device, renderer.queue,
                                             renderer.overlay_quads.atlas_tables(), kind, image.width, image.height,
                                             std::as_bytes(image.pixels.bytes()));
      slot.decoded.reset();
      slot.uploaded = renderer.overlay->loaded[kind];
      if (!slot.uploaded && kind == 0) {
        slot.file = PictureSlot::File::GivenUp;
        slot.bytes.reset();
      }
      continue;
    }
    ui::pictures::decode_again(pictures, slot);
  }
}

// The map's atlas pictures into overlay layers 1 and 2 (page 1 and 2), taken once written.
void load_map_pictures(GameState& game, ov_render::Renderer& renderer) {
  if (!renderer.overlay) return;
  auto& uploads = game.screens.map.tiles.uploads;
  for (const ui::screens::map::tiles::TileUpload& up : uploads) {
    ov_render::overlay::write_layer(*renderer.overlay, renderer.device, renderer.queue,
                                    static_cast<std::uint32_t>(up.page), up.x, up.y, up.width, up.height,
                                    std::as_bytes(std::span(up.rgba)));
  }
  uploads.clear();
}

}  // namespace

float hud_pixel_scale(std::array<float, 2> surface, std::array<float, 2> logical, double hud_scale) {
  const float e = logical[0] > 0.0f ? surface[0] / logical[0] : 1.0f;
  const float s = std::min(surface[0] / e / 1280.0f, surface[1] / e / 720.0f);
  const float grow = s > 1.0f ? std::pow(s, 0.75f) : 1.0f;
  return ov_base::max_num(grow * static_cast<float>(hud_scale), 0.25f) * e;
}

void fill_hud_frame(play::hud::HudFrame& frame, const ov_ecs::World& sim, std::uint32_t player) {
  namespace items = ov_rules::items;
  const std::optional<ov_ecs::EntityRef> entity = ov_sim::find_entity(sim, player);
  if (!entity) return;
  if (const auto* health = entity->get<ov_sim::components::Health>()) {
    frame.health = health->current;
    frame.max_health = health->maximum;
  }
  if (const auto* vitals = entity->get<ov_sim::fighting::Vitals>()) frame.stamina = vitals->mana;
  if (const auto* combat = entity->get<ov_sim::fighting::Combat>()) {
    frame.selected_slot = combat->weapon;
    frame.sheathed = combat->sheathed;
    frame.fallen = combat->state == 13;
    frame.aim_hidden = combat->state == 11 || combat->state == 12;
  }
  const auto* gear = entity->get<ov_sim::fighting::Gear>();
  if (gear == nullptr) return;
  const auto* tuning = sim.get_resource<ov_sim::Tuning>();
  const auto* curve = sim.get_resource<ov_sim::LevelCurve>();
  if (tuning != nullptr && curve != nullptr) {
    // The most stamina, as the items' use rules hold it: the base and the magic number's share above 10.
    const double magic = std::floor(ov_sim::systems::items::combat_numbers(*curve, gear->experience)[2]);
    frame.max_stamina = tuning->player_mana + (magic - 10.0) * curve->params[14];
    frame.player_level = ov_rules::progress::overall_level(curve->thresholds, gear->experience);
  }
  frame.slots.push_back({0.0, 0, 6});
  frame.slots.push_back({0.0, 1, 7});
  for (std::size_t j = 0; j < gear->book_places.size(); ++j) {
    const items::ItemKind kind = gear->book_places[j];
    if (!items::is_item_kind(kind)) continue;
    const std::uint8_t spell = items::item_def(kind).spell;
    if (spell == items::kNoSpell || spell > 5) continue;
    const double cost = tuning != nullptr ? ov_sim::systems::player::tune::spell_costs(
                                                *tuning, static_cast<ov_sim::systems::player::Spell>(spell))
                                                .base_cost
                                          : 0.0;
    frame.slots.push_back({cost, static_cast<std::uint8_t>(std::min<std::size_t>(j + 2, 255)), spell});
  }
  frame.coins = gear->gold;
  if (gear->quick_item && *gear->quick_item < gear->bag.size() && !gear->bag[*gear->quick_item].is_empty()) {
    const items::ItemStack& stack = gear->bag[*gear->quick_item];
    frame.quick_item = static_cast<std::uint8_t>(stack.kind);
    frame.quick_count = stack.count;
  }
}

void sync_hud(GameState& game, ov_render::Renderer& renderer) {
  load_ui_pictures(game, renderer);
  load_map_pictures(game, renderer);
  play::PlayState& play = game.play;
  if (play.mode != play::AppMode::Play || play.player_absent || play.menu_shown) return;
  const auto* host = game.play_world.get_resource<play::sim_host::SimHost>();
  if (host == nullptr) return;
  play::hud::HudState& hud = play.hud;
  play::hud::HudFrame& frame = hud.frame;
  frame.clear();
  fill_hud_frame(frame, host->sim.world, host->player);
  const auto device = game.input.last_device;
  frame.input_kind = static_cast<std::uint8_t>(device);
  frame.use_label = play::input_map::action_label(game.key_map, device, play::input_map::Action::Interact);
  frame.quick_label = play::input_map::action_label(game.key_map, device, play::input_map::Action::UseItem);
  frame.wake_place = hud.wake_place;
  frame.pack = hud.pack_words;

  const auto [sw, sh] = renderer.display_size();
  const std::array<float, 2> surface = {static_cast<float>(sw), static_cast<float>(sh)};
  if (!(surface[0] > 0.0f) || !(surface[1] > 0.0f)) return;
  const float p = hud_pixel_scale(surface, game.logical_size, game.settings.hud_scale);
  play::hud::HudCtx ctx{{.text_scale = 1, .font = 0, .overlay = renderer.overlay_quads, .pixel_scale = p},
                        surface[0] / p, surface[1] / p};
  play::hud::draw_hud(ctx, hud, frame, surface, hud.scratch);
  play::panels_play::draw_panels(game, renderer.overlay_quads, p);
  if (game.screens.map.open) ui::screens::map::draw::draw_map(game.screens.map, renderer.overlay_quads, p);
}

}  // namespace ov_app::game
