#include "ov_sim/net/replica/remote.hpp"

#include "ov_base/fatal.hpp"

namespace ov_sim::net::replica {

double wire_angle(std::uint16_t) { ov_base::fatal("remote beings: not yet built"); }
view::EntityView view_of(const RemoteBodyRecord&) { ov_base::fatal("remote beings: not yet built"); }
components::Body body_of(const RemoteBodyRecord&) { ov_base::fatal("remote beings: not yet built"); }
riding::Rider rider_of(const RemoteBodyRecord&) { ov_base::fatal("remote beings: not yet built"); }
bool stationary_of(const RemoteBodyRecord&) { ov_base::fatal("remote beings: not yet built"); }
std::uint32_t aged_state_time(std::uint32_t, std::uint32_t) { ov_base::fatal("remote beings: not yet built"); }
Decoded<void> decode_bodies(Cursor&, std::span<const RemoteBodyRecord>, std::uint32_t, std::vector<RemoteBodyRecord>&,
                            std::vector<RemoteBodyRecord>&, std::vector<std::uint32_t>&) {
  ov_base::fatal("remote beings: not yet built");
}
void spawn_or_update_body(ov_ecs::World&, const RemoteBodyRecord&) { ov_base::fatal("remote beings: not yet built"); }
void despawn_body(ov_ecs::World&, std::uint32_t) { ov_base::fatal("remote beings: not yet built"); }
void reckon_remote_bodies(ov_ecs::Query<components::Body&, const Remote&, Reckoned&>) {
  ov_base::fatal("remote beings: not yet built");
}

}  // namespace ov_sim::net::replica
