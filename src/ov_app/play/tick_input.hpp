// This file defines the player's input record for one simulation tick (`build_input_record`) and the neutral
// record of a tick without controls (`neutral_record`). Building a record consumes the one-shot parts of the
// action state, so that with several ticks in one frame a press reaches only the first, while held buttons
// and the movement reach every one.
#pragma once

#include "ov_app/controls/action_input.hpp"
#include "ov_app/controls/hud_layout.hpp"
#include "ov_sim/resources.hpp"

#include <cstdint>
#include <optional>

namespace ov_app::play::tick_input {

// The HUD choice code of no choice.
inline constexpr std::uint8_t kNoHudChoice = 255;

// One-shot requests of the flow that the next tick carries, beside the action state.
struct TickRequests {
  std::optional<std::uint16_t> map_request;  // a waystone the map screen asked to travel to
  std::optional<std::uint8_t> emote;         // the wheel's emote, 0 to 7
  std::uint8_t hud_choice = kNoHudChoice;    // 0 to 3 an answer, 4 the single answer, 5 the action bar
};

// The look the tick takes instead of the action state's, when the application's view-angle switch is on.
struct ViewAngles {
  double yaw = 0.0;
  double pitch = 0.0;
};

// The record of a tick with no controls: only the player's id.
ov_sim::resources::PlayerInput neutral_record(std::uint32_t player);

// The record of the coming tick from the action state, the touch state and the flow's requests; consumes the
// presses, the weapon-changed flag, the emote and map requests and the HUD choice.
ov_sim::resources::PlayerInput build_input_record(ov_app::controls::action_input::ActionState& state, hud_layout::TouchState& touch,
                                                  TickRequests& requests, std::uint32_t player,
                                                  std::optional<ViewAngles> view = std::nullopt);

}  // namespace ov_app::play::tick_input
