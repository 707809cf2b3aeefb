/*
 * Turns a player's input into the record a message carries and back, and feeds received records to
 * the ticks. `take_records` queues the records not seen before, oldest first, and `next_input`
 * hands out one per call. When the queue grows too long, `fold_inputs` merges the two oldest, so
 * that presses and choices outlive the tick they came with. Stick and angle values are cleaned in
 * both directions.
 */
#include "ov_sim/net/inputs.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace ov_sim::net::inputs {

namespace codec = ov_net::codec;
using ov_sim::resources::PlayerInput;

namespace {

// The record's flags in the order of their bits.
constexpr std::array<bool PlayerInput::*, 14> kFlags{
    &PlayerInput::sprint,      &PlayerInput::gallop,           &PlayerInput::block,      &PlayerInput::crouch,
    &PlayerInput::interact,    &PlayerInput::attack,           &PlayerInput::attack_pressed, &PlayerInput::jump,
    &PlayerInput::dodge,       &PlayerInput::interact_pressed, &PlayerInput::call_horse, &PlayerInput::sheathe,
    &PlayerInput::weapon_chosen, &PlayerInput::confirm};

// The flags that say a press since the last tick (and the confirm that goes with one), spent once a tick took
// them.
constexpr std::array<bool PlayerInput::*, 8> kPresses{
    &PlayerInput::attack_pressed, &PlayerInput::jump,    &PlayerInput::dodge,         &PlayerInput::interact_pressed,
    &PlayerInput::call_horse,     &PlayerInput::sheathe, &PlayerInput::weapon_chosen, &PlayerInput::confirm};

// The NaN test has to come first, since `std::clamp` would hand a NaN back; an infinite value
// becomes 1 or -1.
double axis(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, -1.0, 1.0); }
double angle(double value) { return std::isfinite(value) ? value : 0.0; }

std::optional<std::uint8_t> given(bool present, std::uint8_t value) {
  return present ? std::optional<std::uint8_t>(value) : std::nullopt;
}

}  // namespace

std::optional<codec::Command> command_of(const PlayerInput& in) {
  if (in.command >= codec::kCommandKinds) return std::nullopt;
  // These kinds have arguments with limits of their own; one outside them drops the whole command,
  // not just the argument.
  if ((in.command == 8 && in.p1 >= codec::kItemKinds) || (in.command == 11 && in.p1 > 4) ||
      (in.command == 15 && in.p4 == 0)) {
    return std::nullopt;
  }
  codec::Command c;
  c.tag = in.command;
  c.bytes = {in.p1, in.p2, in.p3};
  c.number = in.p4;
  switch (c.tag) {
    case 5:
      // Bit 0 of `p1` says whether `p2` is given, and bit 0 of `p3` the same for `p4`, of which
      // only the low byte is kept. So 1, 7, 0, 9 gives 7 and none.
      c.small = {given((in.p1 & 1u) != 0, in.p2), given((in.p3 & 1u) != 0, static_cast<std::uint8_t>(in.p4))};
      break;
    case 6: case 7: case 9:
      c.flag = (in.p2 & 1u) != 0;
      break;
    case 16: case 17:
      c.small[0] = given((in.p1 & 1u) != 0, in.p2);
      break;
    case 23:
      c.flag = (in.p1 & 1u) != 0;
      break;
    default:
      break;
  }
  return c;
}

namespace {

void put_command(const codec::Command& c, PlayerInput& in) {
  in.command = c.tag;
  in.p1 = c.bytes[0];
  in.p2 = c.bytes[1];
  in.p3 = c.bytes[2];
  in.p4 = c.number;
  const auto put_small = [](const std::optional<std::uint8_t>& small, std::uint8_t& flag, std::uint8_t& value) {
    flag = small ? 1 : 0;
    value = small.value_or(0);
  };
  switch (c.tag) {
    case 5: {
      // `put_small` writes bytes, so the second value goes through a local before it reaches the
      // wider `p4`.
      std::uint8_t ware = 0;
      put_small(c.small[0], in.p1, in.p2);
      put_small(c.small[1], in.p3, ware);
      in.p4 = ware;
      break;
    }
    case 6: case 7: case 9:
      in.p2 = c.flag ? 1 : 0;
      break;
    case 16: case 17:
      put_small(c.small[0], in.p1, in.p2);
      break;
    case 23:
      in.p1 = c.flag ? 1 : 0;
      break;
    default:
      break;
  }
}

}  // namespace

codec::InputRecord input_record(const PlayerInput& input) {
  codec::InputRecord record;
  record.sticks = {axis(input.move_x), axis(input.move_y)};
  record.values = {angle(input.yaw), angle(input.pitch)};
  for (std::size_t i = 0; i < kFlags.size(); ++i) record.buttons[i] = input.*kFlags[i];
  record.number = input.seen_tick;
  record.byte_a = input.weapon;
  record.command = command_of(input);
  record.number16 = input.travel_to;
  // A choice above 5 is left out, while the rest of the record still goes.
  if (input.quick && *input.quick <= 5) record.choice = input.quick;
  if (input.talk) record.pair = codec::InputPair{.number = input.talk->person, .small = input.talk->ask};
  record.byte_b = input.emote;
  return record;
}

PlayerInput player_input(const codec::InputRecord& record, std::uint32_t player) {
  PlayerInput input;
  input.player = player;
  input.move_x = axis(record.sticks[0]);
  input.move_y = axis(record.sticks[1]);
  input.yaw = angle(record.values[0]);
  input.pitch = std::clamp(angle(record.values[1]), -1.5, 1.5);
  for (std::size_t i = 0; i < kFlags.size(); ++i) input.*kFlags[i] = record.buttons[i];
  input.seen_tick = record.number;
  input.weapon = record.byte_a;
  if (record.command) put_command(*record.command, input);
  input.travel_to = record.number16;
  input.quick = record.choice;
  if (record.pair) input.talk = ov_sim::resources::TalkInput{.person = record.pair->number, .ask = record.pair->small};
  input.emote = record.byte_b;
  return input;
}

void take_records(const codec::client::Input& message, std::uint32_t& taken, std::uint32_t player,
                  std::deque<PlayerInput>& waiting) {
  const auto* records = std::get_if<std::vector<codec::InputRecord>>(&message.records);
  // Returning here on an old message also keeps the subtraction below from wrapping around.
  if (records == nullptr || message.tick <= taken) return;
  // Records come newest first. With `taken` 10, tick 13 and five records, three are fresh, and
  // indices 2, 1, 0 are queued as ticks 11, 12, 13. With fewer records than the gap, the missing
  // ticks are skipped.
  const std::size_t fresh = std::min<std::size_t>(records->size(), message.tick - taken);
  for (std::size_t i = fresh; i-- > 0;) {
    waiting.push_back(player_input((*records)[i], player));
    if (waiting.size() > kMaxWaitingInputs) {
      waiting[1] = fold_inputs(waiting[0], waiting[1]);
      waiting.pop_front();
    }
  }
  taken = message.tick;
}

// Movement, angles and held flags come from the newer input; a press in either counts. The older
// command fills in only when the newer has none, and its four arguments move with it.
PlayerInput fold_inputs(const PlayerInput& older, const PlayerInput& newer) {
  PlayerInput out = newer;
  for (bool PlayerInput::*press : kPresses) out.*press = older.*press || newer.*press;
  if (!out.weapon) out.weapon = older.weapon;
  if (!out.emote) out.emote = older.emote;
  if (!out.travel_to) out.travel_to = older.travel_to;
  if (!out.quick) out.quick = older.quick;
  if (!out.talk) out.talk = older.talk;
  if (out.command == ov_sim::resources::kNoCommand) {
    out.command = older.command;
    out.p1 = older.p1;
    out.p2 = older.p2;
    out.p3 = older.p3;
    out.p4 = older.p4;
  }
  return out;
}

void next_input(std::deque<PlayerInput>& waiting, PlayerInput& input) {
  if (!waiting.empty()) {
    input = waiting.front();
    waiting.pop_front();
    return;
  }
  // With nothing waiting, the last sticks, angles and held flags stay, so the player keeps walking
  // or blocking, while presses and choices are cleared so that one jump is not made twice.
  for (bool PlayerInput::*press : kPresses) input.*press = false;
  input.weapon.reset();
  input.emote.reset();
  input.travel_to.reset();
  input.quick.reset();
  input.talk.reset();
  input.command = ov_sim::resources::kNoCommand;
  input.p1 = input.p2 = input.p3 = 0;
  input.p4 = 0;
}

}  // namespace ov_sim::net::inputs
