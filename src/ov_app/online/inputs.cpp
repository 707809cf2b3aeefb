#include "ov_app/online/inputs.hpp"

#include <algorithm>
#include <cstddef>

namespace ov_app::online::game {

namespace codec = ov_net::codec;
using ov_sim::resources::PlayerInput;

void send_input(session::Session& session, const PlayerInput& input) {
  if (!session.welcomed) return;
  session.inputs.push_front(input_record(input));
  while (session.inputs.size() > session::kMaxInputs) session.inputs.pop_back();
  session.input_seq += 1;
  if (session.state != session::SessionState::Live || !session.link) return;
  const std::size_t count = std::min(session.inputs.size(), codec::kMaxInputsPerMessage);
  session.input_batch.assign(session.inputs.begin(), session.inputs.begin() + static_cast<std::ptrdiff_t>(count));
  session::send(session,
                codec::client::Input{.tick = session.input_seq, .replica = session.last_tick, .records = session.input_batch});
}

}  // namespace ov_app::online::game
