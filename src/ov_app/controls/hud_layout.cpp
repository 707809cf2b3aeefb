/*
 * Builds the list of touch buttons for one frame from the interface size and the touch state, then
 * marks the ones being touched. The large buttons scale with the size factor and hang from the
 * bottom-right corner; the small ones sit at fixed distances from the top-right corner.
 */
#include "ov_app/controls/hud_layout.hpp"

#include "ov_base/fatal.hpp"

#include <algorithm>

namespace ov_app::play::hud_layout {
namespace {

constexpr float kMargin = 18.0f;

}  // namespace

float size_factor(settings::TouchButtonSize size) {
  switch (size) {
    case settings::TouchButtonSize::Small: return 0.82f;
    case settings::TouchButtonSize::Medium: return 1.0f;
    case settings::TouchButtonSize::Large: return 1.22f;
  }
  ov_base::fatal("unknown touch button size");
}

Layout hud_layout(const TouchState& state, float w, float h, float s) {
  Layout layout;
  const auto add = [&](ButtonId id, float x, float y, float r) {
    // There is no bounds check: at most 17 of the 18 entries are used, as Gait and Block share one
    // place.
    layout.buttons[layout.count++] = {x, y, r, id, 0};
  };
  // Round buttons: offsets from the bottom-right corner, in units of the size factor.
  const auto round = [&](ButtonId id, float dx, float dy, float r) {
    // The margin is not scaled. Attack at factor 1 is centred 64 units from both edges, its rim
    // exactly 18 away.
    add(id, w - kMargin - dx * s, h - kMargin - dy * s, r * s);
  };
  round(ButtonId::Attack, 46, 46, 46);
  round(state.riding ? ButtonId::Gait : ButtonId::Block, 140, 42, 36);
  round(ButtonId::Jump, 46, 138, 32);
  round(ButtonId::Dodge, 125, 119, 29);
  round(ButtonId::Interact, 204, 176, 26);
  round(ButtonId::NextWeapon, 40, 210, 26);
  round(ButtonId::Crouch, 216, 42, 26);
  if (!state.riding && state.horse_callable) round(ButtonId::CallHorse, 198, 110, 26);
  // The small buttons keep their size.
  constexpr ButtonId kTop[] = {ButtonId::Pause, ButtonId::Chat, ButtonId::Inventory,
                               ButtonId::Item,  ButtonId::Map,  ButtonId::Sheet};
  for (std::size_t i = 0; i < std::size(kTop); ++i) add(kTop[i], w - 35.0f - 54.0f * static_cast<float>(i), 35, 23);
  add(ButtonId::Camera, w - 89, 89, 23);
  add(ButtonId::Emote, w - 143, 89, 23);
  if (state.talk_button) add(ButtonId::Talk, w - 197, 89, 23);
  for (TouchButton& b : std::span(layout.buttons.data(), layout.count)) {
    // Compares the button a touch began on, not the finger's present position, so sliding off
    // keeps it lit.
    b.lit = std::any_of(state.button_touches.begin(), state.button_touches.end(),
                        [&](const ButtonTouch& t) { return t.button == b.id; })
                ? 1
                : 0;
  }
  return layout;
}

}  // namespace ov_app::play::hud_layout
