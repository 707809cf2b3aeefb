#include "ov_app/game/sync_hud.hpp"

#include "ov_app/controls/input_map.hpp"
#include "ov_app/game/flow/items_play.hpp"
#include "ov_app/game/flow/panels_play.hpp"
#include "ov_app/game/flow/sheet_play.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/game/hud_step.hpp"
#include "ov_app/hud/draw_hud.hpp"
#include "ov_app/hud/game_records.hpp"
#include "ov_app/hud/pause.hpp"
#include "ov_app/hud/tags.hpp"
#include "ov_app/play/menus.hpp"
#include "ov_app/present/figures/bubbles.hpp"
#include "ov_app/present/figures/bubbles_draw.hpp"
#include "ov_app/present/figures/head.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/screens/map/draw.hpp"
#include "ov_app/screens/map/fog.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/ui/draw.hpp"
#include "ov_app/ui/pictures.hpp"
#include "ov_app/ui/transition.hpp"
#include "ov_assets/image/png.hpp"
#include "ov_base/log.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/progress.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/level_curve.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/systems/items/at_hand.hpp"
#include "ov_sim/systems/items/use_target_view.hpp"
#include "ov_sim/systems/player/spells.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/view/use_target_shown.hpp"
#include "ov_sim/world_data.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

namespace ov_app::game {
namespace {

// The interface pictures (ui/atlas.png kind 0, ui/items.png kind 1) into the overlay once it exists. The
// slots mirror whether the overlay holds each (or has it queued); a decoded image is queued and let go of, the
// queue's answer saying at once whether it counts as held, and a held picture the overlay lost (a new device)
// is decoded again from its bytes.
void load_ui_pictures(GameState& game, ov_render::overlay::HandOver& overlay) {
  if (!game.ui_pictures || !overlay.made) return;
  ui::UiPictures& pictures = *game.ui_pictures;
  for (std::uint8_t kind = 0; kind < 2; ++kind) {
    ui::PictureSlot& slot = kind == 0 ? pictures.atlas : pictures.items;
    slot.uploaded = overlay.uploads.loaded[kind];
    if (slot.uploaded) {
      slot.decoded.reset();
      continue;
    }
    if (slot.decoded) {
      const ov_assets::image::DecodedImage& image = *slot.decoded;
      slot.uploaded = ov_render::overlay::queue_atlas_picture(overlay, kind, image.width, image.height,
                                                              std::as_bytes(image.pixels.bytes()));
      slot.decoded.reset();
      if (!slot.uploaded && kind == 0) {
        slot.file = ui::PictureSlot::File::GivenUp;
        slot.bytes.reset();
      }
      continue;
    }
    ui::pictures::decode_again(pictures, slot);
  }
}

// The map's atlas pictures into overlay layers 1 and 2 (page 1 and 2), taken once written; then a finished
// fog picture (1024 × 1024 RGBA, written only when the map hands a new one) into layer 3. A fog picture of
// another size stops the program with "layer write".
void load_map_pictures(GameState& game, ov_render::overlay::HandOver& overlay) {
  if (!overlay.made) return;
  auto& uploads = game.screens.map.tiles.uploads;
  for (const ui::screens::map::tiles::TileUpload& up : uploads) {
    ov_render::overlay::queue_layer_write(overlay, static_cast<std::uint32_t>(up.page), up.x, up.y, up.width,
                                          up.height, std::as_bytes(std::span(up.rgba)));
  }
  uploads.clear();
  // The fog picture into layer 3, once finished.
  namespace fog = ui::screens::map::fog;
  if (std::optional<fog::FogPicture> picture = fog::take_fog_picture(game.screens.map.fog)) {
    ov_render::overlay::queue_layer_write(overlay, 3, 0, 0, fog::kFogPixels, fog::kFogPixels,
                                          std::as_bytes(std::span(*picture)));
  }
}

// The speakers' heads for the bubbles: the town's figures for a person, the knights' figures or else the
// simulation's views for a being.
class StepHeads final : public bubbles::SpeakerHeads {
 public:
  StepHeads(const TownFigures* town, const figures::FigureHeads* figures,
            std::span<const ov_sim::view::EntityView> views)
      : town_(town), figures_(figures), views_(views) {}
  std::optional<std::array<double, 3>> person(std::uint32_t index) const override {
    if (town_ == nullptr) return std::nullopt;
    return figures::person_head(*town_, index);
  }
  std::optional<std::array<double, 3>> being(std::uint32_t id) const override {
    if (auto head = figures::figure_head(figures_, id)) return head;
    const auto it = std::find_if(views_.begin(), views_.end(),
                                 [&](const ov_sim::view::EntityView& v) { return v.id == id; });
    if (it == views_.end()) return std::nullopt;
    return figures::view_head(*it);
  }

 private:
  const TownFigures* town_;                // borrowed for the frame; null before the town had figures
  const figures::FigureHeads* figures_;    // the same
  std::span<const ov_sim::view::EntityView> views_;
};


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

std::uint32_t own_id(const GameState& game) {
  if (game.staged) return game.staged->subject;
  // The view is the play flow's third-person flag alone, as the figures presenter draws the own body by it:
  // no switch time of its own keeps the camera out of the head while the boom eases in. The host is read only
  // when the rule reaches it.
  const bool third_person = game.play.camera.third_person;
  const std::uint32_t player = third_person ? 0 : game.play_world.resource<play::sim_host::SimHost>().player;
  return left_out_speaker(std::nullopt, third_person, 0.0, false, player);
}

bool hud_left_out(const GameState& game) {
  return game.staged && !game.staged->hud;
}

void sync_hud(GameState& game, ov_render::overlay::HandOver& overlay, const ov_render::FrameInput& frame_input) {
  load_ui_pictures(game, overlay);
  load_map_pictures(game, overlay);
  const auto [width, height] = overlay.screen;
  draw_hud_frame(game, overlay.quads, {width, height}, frame_input);
}

void draw_hud_frame(GameState& game, ov_render::overlay::QuadList& overlay, std::array<std::uint32_t, 2> display,
                    const ov_render::FrameInput& frame_input) {
  play::PlayState& play = game.play;
  const auto [sw, sh] = display;
  const std::array<float, 2> surface = {static_cast<float>(sw), static_cast<float>(sh)};
  // The menus' root backdrop under the screen, cross-faded from the screen before while a change runs.
  const bool menus_drawn = game.menus && game.menus->drawn;
  const auto draw_menus = [&] {
    const float scale = hud_pixel_scale(surface, game.logical_size, game.settings.hud_scale);
    ui::transition::draw_transition(game.menus->tree, overlay, scale);
  };
  ov_ecs::World& world = game.play_world;
  // A view staged without the HUD keeps only the menus' screen over it.
  if (hud_left_out(game)) {
    if ((play.mode == play::AppMode::Menu || play.menu_shown) && menus_drawn) draw_menus();
    return;
  }
  if (play.mode != play::AppMode::Play || play.player_absent ||
      world.get_resource<play::sim_host::SimHost>() == nullptr || !(surface[0] > 0.0f) || !(surface[1] > 0.0f)) {
    // The front end's menus, or the in-game menu where no game is played under it.
    if ((play.mode == play::AppMode::Menu || play.menu_shown) && menus_drawn) draw_menus();
    return;
  }
  if (world.get_resource<HudStepState>() == nullptr) world.insert_resource(HudStepState{});
  HudStepState& step = world.resource_mut<HudStepState>();
  const auto& host = world.resource<play::sim_host::SimHost>();
  const ov_ecs::World& sim = host.sim.world;
  forget_other_sim(step, sim);

  // 1: scales, the camera and the render origin.
  const HudScales scales = hud_scales(surface, game.logical_size, game.settings.hud_scale);
  bubbles::ViewFrame view;
  const ov_render::FrameCamera& camera = frame_input.camera;
  view.view_proj = camera.view_proj;
  view.origin = camera.origin;
  view.camera = {camera.origin[0] + camera.eye[0], camera.origin[1] + camera.eye[1], camera.origin[2] + camera.eye[2]};
  view.surface = surface;
  // 2, 3: the bubbles, over every other HUD piece's back.
  const figures::FigureHeads* figure_heads = nullptr;
  if (const auto* presented = world.get_resource<figures::Figures>()) {
    figures::read_figure_heads(*presented, step.heads);
    figure_heads = &step.heads;
  }
  const std::uint32_t left_out = own_id(game);
  const StepHeads heads(world.get_resource<TownFigures>(), figure_heads, host.views);
  bubbles::draw_bubbles(world.resource_mut<bubbles::Bubbles>(),
                        {.view = view, .pixel_scale = scales.p, .width = scales.width, .left_out = left_out},
                        heads, *sim.resource<ov_sim::ground::Ground>(), sim.resource<ov_sim::ground::OpenDoors>(),
                        overlay, step.bubbles);
  // 4: the name tags.
  play::hud::HudState& hud = play.hud;
  play::hud::tags::gather_tags(hud.tags, {host.views, host.player, sim}, world.resource<party::Party>(),
                               figure_heads, view);
  // 5: the frame statistics, each frame report taken once.
  if (game.report.stamp != 0 && game.report.stamp != hud.frame_stamp) {
    hud.frame_stamp = game.report.stamp;
    hud.frame_time_sum += game.report.frame_ms;
    ++hud.frame_count;
  }
  // 6: the key labels.
  const auto device = game.input.last_device;
  if (refresh_key_labels(step.labels, game.key_map, device)) ++step.label_builds;
  // 7: the frame record.
  play::hud::HudFrame& frame = hud.frame;
  frame.clear();
  fill_hud_frame(frame, sim, host.player);
  frame.fallen_suppressed = sim.get_resource<ov_sim::run::Run>() != nullptr;
  gather_plates(frame.plates, step.plates, sim, host.player, view);
  frame.prompt = use_prompt(sim, host.player, host.current.people, step.use, step.target, step.doors);
  // The touch controls, the chat over them, and a screen over the game hiding them and the prompt.
  const bool touch = device == ov_platform::input::InputDevice::Touch;
  if (touch_layout_in_use(device, game.screens.map.open)) {
    const std::array<float, 2> layout =
        game.logical_size[0] > 0.0f && game.logical_size[1] > 0.0f ? game.logical_size
                                                                     : std::array{surface[0] / scales.e, surface[1] / scales.e};
    fill_touch(frame, game.controls.touch, layout, game.settings.touch_button_size);
  }
  if (game.controls.chat.open) chat_open(frame, touch);
  frame.hidden = hud.panels.top().has_value() || game.screens.items.open || game.screens.sheet.open;
  frame.input_kind = static_cast<std::uint8_t>(device);
  frame.use_label = step.labels->use;
  frame.quick_label = step.labels->quick;
  frame.choice_labels = step.labels->choices;
  frame.wake_place = hud.wake_place;
  frame.pack = hud.pack_words;
  frame.paused = play.local_pause;
  if (const auto* clock = sim.get_resource<ov_sim::SimClock>()) {
    constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    frame.tick = static_cast<std::int64_t>(std::min(clock->ticks, kMost));
  }
  // The online pause banner from the party's pause text: whoever paused, the sentence, and the button for the
  // host, who may resume the world for everyone.
  play::hud::pause_from_text(hud.pause, hud.paused);
  frame.curtain = play::hud::curtain_of(hud.caption);
  frame.info_lines = game.settings.show_fps;
  // While the showcase turn runs the HUD shows only how to stop it.
  if (play.camera.showcase.on) showcase_message(frame, play.camera.showcase.time, touch, step.labels->showcase);
  // 10: drawing. The in-game menu covers the game: it alone over the bubbles, then the phone hint.
  play::hud::HudCtx ctx{{.text_scale = 1, .font = 0, .overlay = overlay, .pixel_scale = scales.p},
                        scales.width, scales.height};
  if (play.menu_shown) {
    if (menus_drawn) draw_menus();
    if (hud.phone_hint) play::hud::draw_phone_hint(ctx, hud.phone_clock);
    return;
  }
  // The HUD, the chat, the screens over the game and the pause's overlays, unless a curtain covers them; then
  // the curtain, the map and the phone hint.
  if (!frame.curtain || !(frame.curtain->alpha >= play::hud::kCurtainCovers)) {
    play::hud::draw_hud(ctx, hud, frame, surface, hud.scratch, scales.e);
    const ui::screens::chat::ChatPanel& chat = game.controls.chat_panel;
    if (frame.mode != 1 && chat.shown && !chat.tree.nodes.empty()) ui::draw::draw_tree(chat.tree, overlay, scales.p);
    play::panels_play::draw_panels(game, overlay, scales.p);
    play::items_play::draw_items(game, overlay, scales.screens);
    play::sheet_play::draw_sheet(game, overlay, scales.screens);
    if (frame.mode != 1) play::hud::draw_pause_banner(ctx, hud.pause, play::hud::pause_banner(ctx, hud.pause));
    if (frame.paused) play::hud::draw_pause_word(ctx);
  }
  if (frame.curtain) play::hud::draw_curtain(ctx, *frame.curtain);
  // The map with its header under it and its side lists and tools over it.
  ui::screens::map::draw::draw_map(game.screens.map, overlay, scales.p);
  if (hud.phone_hint) play::hud::draw_phone_hint(ctx, hud.phone_clock);
}

}  // namespace ov_app::game
