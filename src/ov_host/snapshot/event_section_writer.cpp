/*
 * Keeps a host's events by tick and codes a range of them as groups for a snapshot.
 * `HostEvents::record` fills the queue after each step, and `write_events_section` picks the
 * wanted ticks and hands them to `write_event_groups` as spans into that queue, without copying
 * the events.
 */
#include "ov_host/snapshot/event_section_writer.hpp"

#include "ov_sim/net/replica/event_writer.hpp"
#include "ov_sim/net/replica/sections.hpp"

namespace ov_host::snapshot {

namespace {

namespace codec = ov_net::codec;

}  // namespace

void write_event_groups(codec::Bytes& out, std::uint32_t snapshot_tick, std::span<const EventGroup> groups) {
  for (const EventGroup& group : groups) {
    if (group.tick > snapshot_tick || group.events.empty()) continue;
    // The 1 added keeps an age from being the closing 0: at snapshot tick 50, tick 50 goes as 1
    // and tick 48 as 3.
    codec::write_varint_u32(out, snapshot_tick - group.tick + 1);
    codec::write_varint_u32(out, static_cast<std::uint32_t>(group.events.size()));
    for (const ov_sim::events::Event& event : group.events) ov_sim::net::replica::write_event(out, event);
  }
  codec::write_varint_u32(out, 0);
}

void HostEvents::record(std::uint32_t tick, std::span<const ov_sim::events::Event> raised) {
  ticks.push_back(Tick{tick, std::vector<ov_sim::events::Event>(raised.begin(), raised.end())});
  while (ticks.size() > 256) ticks.pop_front();
}

// Stops at the first later tick, so ticks must have been recorded in ascending order.
void HostEvents::forget_through(std::uint32_t tick) {
  while (!ticks.empty() && ticks.front().tick <= tick) ticks.pop_front();
}

HostEvents& keep_host_events(ov_ecs::World& host) {
  if (host.get_resource<HostEvents>() == nullptr) host.insert_resource(HostEvents{});
  return host.resource_mut<HostEvents>();
}

void write_events_section(codec::Bytes& out, const ov_ecs::World& host, std::uint32_t snapshot_tick,
                          std::uint32_t after_tick) {
  const HostEvents* kept = host.get_resource<HostEvents>();
  if (kept == nullptr) return;
  std::vector<EventGroup> groups;
  for (const HostEvents::Tick& tick : kept->ticks) {
    if (tick.tick > after_tick && tick.tick <= snapshot_tick) groups.push_back(EventGroup{tick.tick, tick.events});
  }
  // With no tick in range, the tag and the closing 0 are still written.
  out.push_back(ov_sim::net::replica::kSectionEvents);
  write_event_groups(out, snapshot_tick, groups);
}

}  // namespace ov_host::snapshot
