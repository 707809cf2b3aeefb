#include "ov_sim/net/replica/event_wire.hpp"

#include "ov_sim/net/replica/replica.hpp"

namespace ov_sim::net::replica {

bool is_predicted_kind(std::uint8_t) { return false; }

ov_net::codec::Decoded<events::Event> read_event(ov_net::codec::Cursor&) {
  return std::unexpected(ov_net::codec::DecodeError::BadTag);
}

ov_net::codec::Decoded<void> decode_events_section(ov_net::codec::Cursor&, std::uint32_t, Replica&) {
  return std::unexpected(ov_net::codec::DecodeError::BadTag);
}

std::optional<std::string_view> find_title(std::string_view) { return std::nullopt; }

}  // namespace ov_sim::net::replica
