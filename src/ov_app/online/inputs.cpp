#include "ov_app/online/inputs.hpp"

#include "ov_net/codec/messages.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ov_app::online::game {

namespace codec = ov_net::codec;

namespace {

constexpr std::size_t kSprint = 0;
constexpr std::size_t kGallop = 1;
constexpr std::size_t kCrouch = 3;
constexpr std::size_t kJump = 7;
constexpr std::size_t kDodge = 8;

double axis(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, -1.0, 1.0); }
double angle(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace

codec::InputRecord input_record(const ov_sim::resources::PlayerInput& input) {
  codec::InputRecord record;
  record.sticks = {axis(input.move_x), axis(input.move_y)};
  record.values = {angle(input.yaw), angle(input.pitch)};
  record.buttons[kSprint] = input.sprint;
  record.buttons[kGallop] = input.gallop;
  record.buttons[kCrouch] = input.crouch;
  record.buttons[kJump] = input.jump;
  record.buttons[kDodge] = input.dodge;
  return record;
}

ov_sim::resources::PlayerInput player_input(const codec::InputRecord& record, std::uint32_t player) {
  ov_sim::resources::PlayerInput input;
  input.player = player;
  input.move_x = axis(record.sticks[0]);
  input.move_y = axis(record.sticks[1]);
  input.yaw = angle(record.values[0]);
  input.pitch = std::clamp(angle(record.values[1]), -1.5, 1.5);
  input.sprint = record.buttons[kSprint];
  input.gallop = record.buttons[kGallop];
  input.crouch = record.buttons[kCrouch];
  input.jump = record.buttons[kJump];
  input.dodge = record.buttons[kDodge];
  return input;
}

void send_input(session::Session& session, const ov_sim::resources::PlayerInput& input) {
  if (!session.welcomed) return;
  session.inputs.push_front(input_record(input));
  while (session.inputs.size() > session::kMaxInputs) session.inputs.pop_back();
  session.input_seq += 1;
  if (session.state != session::SessionState::Live || !session.link) return;
  const std::size_t count = std::min(session.inputs.size(), codec::kMaxInputsPerMessage);
  session.input_batch.assign(session.inputs.begin(), session.inputs.begin() + static_cast<std::ptrdiff_t>(count));
  session.out.clear();
  codec::encode_message(codec::Input{.tick = session.input_seq, .replica = session.last_tick, .records = session.input_batch},
                        session.out);
  session.link->send(ov_net::frame::Lane::Latest, session.out);
}

}  // namespace ov_app::online::game
