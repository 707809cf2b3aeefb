/*
 * Merges keys, pad and touch into the single input record that one simulation tick reads. The
 * device code has already written its state into the action and touch states; `build_input_record`
 * starts from the neutral record, picks one source for movement and for look, and ORs the sources
 * of each held button. It then clears the one-shot fields it has copied. The arguments are
 * therefore changed by the call, and a second call in the same frame sees holds and movement but
 * no presses.
 */
#include "ov_app/play/tick_input.hpp"

#include <cmath>

namespace ov_app::play::tick_input {
namespace {

using input_map::Action;
using input_map::bit;

bool has(std::uint64_t mask, Action action) { return (mask & bit(action)) != 0; }
double length(const std::array<double, 2>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1]); }

}  // namespace

ov_sim::resources::PlayerInput neutral_record(std::uint32_t player) {
  ov_sim::resources::PlayerInput in;
  in.player = player;
  return in;
}

ov_sim::resources::PlayerInput build_input_record(ov_app::controls::action_input::ActionState& state, hud_layout::TouchState& touch,
                                                  TickRequests& requests, std::uint32_t player,
                                                  std::optional<ViewAngles> view) {
  ov_sim::resources::PlayerInput in = neutral_record(player);
  const std::uint64_t h = state.held;
  const std::uint64_t p = state.pressed;

  // The strongest of the keys, the pad stick and the touch stick; a tie stays with the earlier.
  std::array<double, 2> move{static_cast<double>(has(h, Action::Right)) - static_cast<double>(has(h, Action::Left)),
                             static_cast<double>(has(h, Action::Forward)) - static_cast<double>(has(h, Action::Back))};
  // Opposed keys cancel to 0, and two keys make (1, 1) of length 1.41, which is not normalised. A
  // pad pushed to length 1 therefore loses to a diagonal on the keys but beats a pad or touch at
  // rest.
  if (length(state.movement) > length(move)) move = state.movement;
  if (length(touch.movement) > length(move)) move = touch.movement;
  in.move_x = move[0];
  in.move_y = move[1];
  // Runs before `touch_gait` is read below, so easing the touch stick under 0.3 forward ends the
  // gait in this same tick.
  if (touch.movement[1] < 0.3) touch.gait = 0;

  in.yaw = view ? view->yaw : state.yaw;
  in.pitch = view ? view->pitch : state.pitch;

  // A gait left over from riding must not make the knight sprint on foot, so both gaits count as 0
  // unless riding.
  const std::uint8_t pad_gait = state.riding ? state.pad_gait : 0;
  const std::uint8_t touch_gait = state.riding ? touch.gait : 0;
  const bool sprint_held = has(h, Action::Sprint);
  in.sprint = sprint_held || state.pad_sprint_latch || touch.run || pad_gait != 0 || touch_gait != 0;
  in.gallop = (state.riding && sprint_held && state.sprint_double_tap) || pad_gait == 2 || touch_gait == 2;
  // Cleared only after `gallop` has read it: the double tap lasts as long as sprint stays held,
  // and a later single press gives a plain sprint.
  if (state.riding && !sprint_held) state.sprint_double_tap = false;

  in.block = state.pad_block || has(h, Action::Block) || touch.block;
  in.crouch = state.pad_crouch_latch || state.crouch_held || touch.crouch_latch;
  in.interact = state.pad_interact || has(h, Action::Interact) || touch.interact;
  in.attack = state.pad_attack || has(h, Action::Attack) || touch.attack;

  in.attack_pressed = has(p, Action::Attack);
  in.jump = has(p, Action::Jump);
  in.dodge = has(p, Action::Dodge);
  in.interact_pressed = has(p, Action::Interact);
  in.call_horse = has(p, Action::CallHorse);
  in.sheathe = has(p, Action::Sheathe);

  // The slot goes with the tick that takes the change only: the simulation switches to any slot it is given,
  // so a choice repeated on later ticks would undo a switch the knight made by itself.
  if (state.weapon.changed) in.weapon = state.weapon.slot;
  in.weapon_chosen = state.weapon.changed;
  in.emote = requests.emote;
  in.travel_to = requests.map_request;
  if (requests.hud_choice != kNoHudChoice) in.quick = requests.hud_choice;

  // These resets must follow every read above. `held` is left alone, since holds have to reach
  // each tick of the frame.
  state.pressed = 0;
  state.weapon.changed = false;
  requests.emote.reset();
  requests.map_request.reset();
  requests.hud_choice = kNoHudChoice;
  return in;
}

}  // namespace ov_app::play::tick_input
