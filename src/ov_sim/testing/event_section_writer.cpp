/*
 * Keeps copies of raised events by tick in a `HostEvents` resource held by the host world.
 */
#include "ov_sim/testing/event_section_writer.hpp"

namespace ov_sim::testing {

void write_event(ov_net::codec::Bytes&, const events::Event&) {}

void write_event_groups(ov_net::codec::Bytes& out, std::uint32_t, std::span<const EventGroup>) { out.push_back(0); }

void HostEvents::record(std::uint32_t tick, std::span<const events::Event> raised) {
  // Copies the span, so the entry outlives the caller's storage; recording a tick twice gives two
  // entries.
  ticks.push_back(Tick{tick, std::vector<events::Event>(raised.begin(), raised.end())});
}

HostEvents& keep_host_events(ov_ecs::World& host) {
  // Inserts only when absent, so calling again keeps the ticks already recorded.
  if (host.get_resource<HostEvents>() == nullptr) host.insert_resource(HostEvents{});
  return host.resource_mut<HostEvents>();
}

void write_events_section(ov_net::codec::Bytes&, const ov_ecs::World&, std::uint32_t, std::uint32_t) {}

}  // namespace ov_sim::testing
