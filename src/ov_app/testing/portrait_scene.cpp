/*
 * Runs the creator or the character sheet with empty input for a number of frames and reports the
 * first one whose screen held the figure. In each frame the screen step fills its tree against the
 * play world's portrait cache, the portrait step paints from that same world into the studio, and
 * the tree's quads go to the overlay before the interface frame is drawn. Because the screen comes
 * before the painting, what one frame paints can reach the tree in the next frame at the earliest.
 */
#include "ov_app/testing/portrait_scene.hpp"

#include "ov_app/account/state.hpp"
#include "ov_app/game/flow/screens.hpp"
#include "ov_app/game/flow/sheet_play.hpp"
#include "ov_app/game/sync_portraits.hpp"
#include "ov_app/screens/creator/creator.hpp"
#include "ov_app/ui/draw.hpp"
#include "ov_app/ui/transition.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_render/face/studio.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/progress.hpp"

#include <array>
#include <variant>

namespace ov_app::testing {

// Fields not set here keep what a default-made `Looks` holds.
ov_rules::looks::Looks portrait_scene_looks() {
  ov_rules::looks::Looks looks;
  looks.fields[ov_rules::looks::kHeight] = 4;
  looks.fields[ov_rules::looks::kSkin] = 2;
  looks.fields[ov_rules::looks::kHairColour] = 1;
  looks.fields[ov_rules::looks::kMainColour] = 1;
  looks.fields[ov_rules::looks::kSecondColour] = 6;
  return looks;
}

std::size_t draw_creator_portrait(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                  const ov_rules::looks::Looks& looks, std::size_t frames, std::array<float, 4>* picture) {
  ui::screens::creator::CreatorState state;
  ui::screens::creator::reset_new(state, 0);
  state.name = "Aude of the Marsh";
  state.looks = looks;
  state.history.assign(1, looks);
  account::Account account = account::start_account(std::nullopt, std::nullopt, account::Api{});
  // A reference into the world, so that the screen and `paint_portraits` work on one cache.
  ui::portrait::PortraitState& cache = game::portrait_state(play_world);
  ui::tree::UiTree tree;
  const ov_platform::input::InputFrame quiet{};
  const auto [w, h] = renderer.display_size();
  std::size_t shown = 0;
  for (std::size_t frame = 1; frame <= frames; ++frame) {
    ui::screens::creator::creator_screen(state, tree, ui::UiInput{quiet, 1.0f, 0.016f},
                                         {static_cast<float>(w), static_cast<float>(h)}, account, 0.0, false, &cache);
    // Looked up anew after each screen step, since that step fills the tree; the box's first child
    // has to be the picture.
    const ui::tree::UiNode& box = tree.node(*tree.find(state.picture_key));
    const ui::tree::UiNode& image = tree.node(box.first_child);
    const auto* data = std::get_if<ui::tree::ImageData>(&image.payload);
    // An image counts only when its uv is that of the creator's slot, so anything else drawn in
    // the box is passed over. The first match is kept: if frames 2 and 3 both match, `shown` stays
    // 2.
    if (shown == 0 && image.kind == ui::tree::NodeKind::Image && data != nullptr &&
        data->uv == ui::portrait::large_uv(ui::screens::creator::kCreatorSlot)) {
      shown = frame;
    }
    // Overwritten each frame, so the last rectangle remains; with `frames` 0 the caller's array is
    // left untouched.
    if (picture != nullptr) *picture = image.rect;
    ov_render::studio::HandOver studio = ov_render::studio_hand_over(renderer);
    game::paint_portraits(play_world, studio);
    ov_render::prepare_studio(renderer, studio);
    ov_render::overlay::HandOver overlay = ov_render::overlay_hand_over(renderer);
    ui::transition::draw_transition(tree, overlay.quads, 1.0f);
    ov_render::prepare_overlay(renderer, overlay);
    ov_render::interface_frame(renderer, ov_render::InterfaceInput{});
  }
  return shown;
}

std::size_t draw_sheet_figure(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                              const ov_rules::looks::Looks& looks, float yaw, bool staff, std::size_t frames) {
  namespace sheet_play = play::sheet_play;
  namespace items = ov_rules::items;
  // Built on the first call and never destroyed, so its address holds for every later call.
  static const auto& curve = *new ov_rules::progress::ProgressTable(
      ov_rules::progress::level_thresholds(ov_rules::progress::kDefaultProgressParams));
  items::Gear gear;
  // All four places are filled whatever `staff` says; `weapon` below decides what is in hand, 2
  // for the staff and 0 for the sword.
  gear.worn[static_cast<std::size_t>(items::WornPlace::Sword)] = items::kSword2;
  gear.worn[static_cast<std::size_t>(items::WornPlace::Shield)] = items::kShield1;
  gear.worn[static_cast<std::size_t>(items::WornPlace::Staff)] = items::kFocus3;
  gear.worn[static_cast<std::size_t>(items::WornPlace::Armour)] = items::kArmor2;
  gear.experience = {900.0, 260.0, 30.0, 70.0};
  play::flow::SheetScreen screen;
  play::flow::open_sheet_screen(screen, "K", ov_platform::input::InputDevice::KeyboardMouse);
  screen.figure_turn = yaw;
  const std::optional<std::uint8_t> weapon = staff ? std::optional<std::uint8_t>(2) : std::optional<std::uint8_t>(0);
  // Filled once, before the loop; `gear` and `looks` are passed by address and outlive every step.
  sheet_play::refresh_sheet(screen, {.gear = &gear, .curve = &curve, .base_health = 100, .base_mana = 50,
                                     .looks = &looks, .weapon = weapon});
  ui::portrait::PortraitState& cache = game::portrait_state(play_world);
  const ov_platform::input::InputFrame quiet{};
  const auto [w, h] = renderer.display_size();
  std::size_t shown = 0;
  for (std::size_t frame = 1; frame <= frames; ++frame) {
    sheet_play::step_sheet(screen, ui::UiInput{quiet, 1.0f, 0.0f}, {static_cast<float>(w), static_cast<float>(h)},
                           sheet_play::kKeyboard, &cache);
    // The first result other than waiting fixes the frame: waiting in frame 1 and no longer in
    // frame 2 gives 2.
    if (shown == 0 && screen.figure_result != ui::screens::sheet::kFigureWaiting) shown = frame;
    ov_render::studio::HandOver studio = ov_render::studio_hand_over(renderer);
    game::paint_portraits(play_world, studio);
    ov_render::prepare_studio(renderer, studio);
    ov_render::overlay::HandOver overlay = ov_render::overlay_hand_over(renderer);
    ui::draw::draw_tree(screen.tree, overlay.quads, 1.0f);
    ov_render::prepare_overlay(renderer, overlay);
    ov_render::interface_frame(renderer, ov_render::InterfaceInput{});
  }
  return shown;
}

}  // namespace ov_app::testing
