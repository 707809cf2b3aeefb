// This file defines the play-out of an online game: the rules of `Behind` (its record is
// sim_link/behind.hpp, below the host that holds it), kept in the play world's `SimHost` while it
// shows a replica. The host sends a snapshot every tick; they arrive unevenly, so the other beings are shown
// a little behind the newest snapshot, at a delay that follows the measured lateness (jitter), and blended
// between the two buffered snapshots around that time. The player and what the player rides come from the
// player's own records instead and are never played out from here.
//
//   behind::push(host, replica_world, tick);                 // after each applied snapshot
//   behind::sample(host, host.online_clock, host.views, own, ridden);   // each frame, after the views
//
// What the play-out blends of a view: the position, the velocity, the heading (the short way round), the pitch
// and the ground speed; the combat state's two bytes with their clock (`act_time[0]`) stand for the animation:
// the clock is blended while both copies play the same state forward, otherwise the nearer copy's animation is
// taken whole. Everything else comes from the later copy.
#pragma once

#include "ov_app/sim_link/behind.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_sim/records/entity_view.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace ov_app::play::sim_host {
struct SimHost;
}

namespace ov_app::online::behind {

// The most snapshots buffered.
inline constexpr std::size_t kBuffered = 32;
// Beings that moved more than this between two snapshots (squared, m²) jump instead of sliding.
inline constexpr double kJumpSquared = 36.0;

// The play-out delay in ticks for a jitter in seconds: twice the jitter plus two ticks, at most ten.
double delay_ticks(double jitter);

// The fractional host tick shown at `now` on the SimHost clock.
double target_tick(const Behind& behind, double now);

// After a snapshot of `tick` was applied to `world`: the host's current view snapshot rebuilt from the world,
// the estimate updated and, when the tick is newer than the newest buffered one, the other beings' views
// buffered. Nothing for a host without a play-out.
void push(play::sim_host::SimHost& host, const ov_ecs::World& world, std::uint32_t tick);

// Rewrites the views of the beings other than `own_id` and `ridden_id` (0 matches nothing) in `views` for the
// play-out time `now`. Nothing without a play-out, before the first estimate or with an empty buffer.
void sample(play::sim_host::SimHost& host, double now, std::vector<ov_sim::view::EntityView>& views,
            std::uint32_t own_id, std::uint32_t ridden_id);

// The same on a bare play-out record, for callers that hold one outside a SimHost.
void sample(const Behind& behind, double now, std::span<ov_sim::view::EntityView> views, std::uint32_t own_id,
            std::uint32_t ridden_id);

}  // namespace ov_app::online::behind
