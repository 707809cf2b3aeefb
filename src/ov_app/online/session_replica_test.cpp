// The session step against a host simulation in the same process: the host's snapshots cut into parts travel
// over a scripted link with a scripted lateness, and the other knight must show where the host had it at the
// play-out time.
#include "ov_app/online/behind.hpp"
#include "ov_app/online/session.hpp"
#include "ov_app/online/testing/scripted_link.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_host/messages/server_encoder.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/event_writer.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_host/snapshot/event_section_writer.hpp"
#include "ov_sim/testing/sample_events.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <span>
#include <vector>

namespace ov_app::online::session {
namespace {

namespace sim = ov_sim;

struct PlayRun {
  double worst = 0.0;          // the largest distance between shown and host position, metres
  std::size_t checked = 0;     // frames whose play-out time lay within the buffer
  double behind_newest = 0.0;  // at the end: the newest snapshot's x minus the shown x
  std::uint64_t applied = 0;
  std::size_t missing = 0;              // frames after the first snapshot whose shown views lack the other knight
  std::size_t left = 0;                 // frames whose replica no longer holds the other knight
  std::size_t shown_after_leaving = 0;  // of those, the frames that still show it
  std::vector<event::Held> holds;
  std::vector<sim::events::Event> raised;  // the host's events, when kept
  std::vector<std::uint32_t> raised_at;    // the tick of each
  std::uint32_t last_applied = 0;          // the newest host tick the replica applied
  std::vector<sim::events::Event> seen;    // the client's frames' events, in frame order
};

// `lateness(t)`: how many ticks the snapshot of tick t arrives late. `hold_at`: a hold is announced then.
// `leave_at`: the other knight leaves the host's world after that tick.
// `events`: the host keeps its events for the snapshots, with a made-up one every fifth tick besides.
PlayRun play(const std::function<std::uint32_t(std::uint32_t)>& lateness, std::uint32_t ticks,
             std::uint32_t hold_at = 0, std::uint32_t leave_at = 0, bool events = false) {
  const sim::OptionsRecord record{.seed = 11, .options = {}};
  sim::Simulation host = sim::new_simulation(record);
  sim::ground::insert_ground(host.world, sim::PlainWorld{});
  const std::uint32_t own = sim::spawn_player(host.world, 0.0, 3.0, 0.0, 0.0);
  const std::uint32_t other = sim::spawn_player(host.world, -6.0, 3.0, 2.0, 1.0);
  sim::Simulation replica = sim::net::replica::build_schedule(record, own);
  sim::ground::insert_ground(replica.world, sim::PlainWorld{});

  play::sim_host::SimHost client = play::sim_host::host_around(std::move(replica), own);
  client.catch_up.emplace();
  Session session("ABCDEF", codec::Secret("pass"));
  auto [link, script] = testing::scripted_link();
  session.link = std::move(link);
  session.state = SessionState::Connecting;
  codec::host::Welcome welcome;
  welcome.member_id = own;
  script->queue(Lane::Reliable, ov_host::messages::server_bytes(codec::Box<codec::host::Welcome>(welcome)));
  tick_session(client, session, 0.0);

  ov_host::snapshot::HostEvents* kept = events ? &ov_host::snapshot::keep_host_events(host.world) : nullptr;
  ov_host::snapshot::SnapshotWriter writer(own);
  std::map<std::uint32_t, double> host_x;  // the other knight's x after each host tick
  std::multimap<std::uint32_t, codec::host::SnapshotPart> in_flight;
  PlayRun run;
  for (std::uint32_t t = 1; t <= ticks; ++t) {
    sim::resources::PlayerInput input{};
    input.player = own;
    const sim::StepOutput out = sim::step(host, input);
    if (kept != nullptr) {
      std::vector<sim::events::Event> raised(out.events.begin(), out.events.end());
      if (t % 5 == 0) raised.push_back(ov_sim::testing::sample_event(0x1a, t));
      kept->record(t, raised);
      run.raised.insert(run.raised.end(), raised.begin(), raised.end());
      run.raised_at.insert(run.raised_at.end(), raised.size(), t);
    }
    if (leave_at != 0 && t == leave_at + 1) sim::despawn_id(host.world, other);
    if (leave_at == 0 || t <= leave_at) {
      // The other knight walks 0.05 m a tick along x: placed after the step, so nothing in the step undoes it.
      const ov_ecs::Entity knight = host.world.resource<sim::ids::Ids>().map.at(other);
      host.world.get_mut<sim::components::Body>(knight)->x = -6.0 + 0.05 * t;
      host_x[t] = host.world.get<sim::components::Body>(knight)->x;
    }
    const std::uint32_t base = client.sim.world.resource<sim::net::replica::Replica>().last_tick;
    const codec::Bytes bytes = writer.write(host.world, base);
    for (codec::host::SnapshotPart& part : ov_host::messages::split_into_parts(bytes, t, base, 0, 400)) {
      in_flight.emplace(t + lateness(t), std::move(part));
    }
    if (t == hold_at) script->queue(Lane::Reliable, ov_host::messages::server_bytes(codec::host::Held{}));

    const auto [first, last] = in_flight.equal_range(t);
    for (auto it = first; it != last; ++it) {
      script->queue(Lane::Latest, ov_host::messages::server_bytes(it->second));
    }
    in_flight.erase(first, last);
    const double now = t / 30.0;
    client.online_clock = now;
    client.events.clear();  // as the frame's tick phase starts
    tick_session(client, session, now);
    play::sim_host::take_snapshot_events(client);
    run.seen.insert(run.seen.end(), client.events.begin(), client.events.end());
    for (const auto& e : session.events) {
      if (const auto* held = std::get_if<event::Held>(&e)) run.holds.push_back(*held);
    }
    // The play flow's part: the play-out of the views the session step left.
    behind::sample(client, now, client.views, own, 0);

    const behind::Behind& b = *client.catch_up;
    if (b.buffer.empty()) continue;
    const double target = behind::target_tick(b, now);
    const auto shown = std::ranges::find(client.views, other, &sim::view::EntityView::id);
    if (leave_at != 0 && t > leave_at) {
      const auto& held = client.current.entities;
      if (std::ranges::find(held, other, &sim::view::EntityView::id) == held.end()) {
        run.left += 1;
        run.shown_after_leaving += shown != client.views.end() ? 1 : 0;
      }
      continue;
    }
    if (shown == client.views.end()) {
      run.missing += 1;
      continue;
    }
    run.behind_newest = host_x.at(b.buffer.back().tick) - shown->pos[0];
    if (target < b.buffer.front().tick || target > b.buffer.back().tick) continue;
    const auto below = static_cast<std::uint32_t>(std::floor(target));
    const double f = target - below;
    const double expected = host_x.at(below) + (host_x.at(below + 1) - host_x.at(below)) * f;
    run.worst = std::max(run.worst, std::abs(shown->pos[0] - expected));
    run.checked += 1;
  }
  run.applied = session.snapshots_applied;
  run.last_applied = client.sim.world.resource<sim::net::replica::Replica>().last_tick;
  return run;
}

TEST(SessionReplica, OnTimeSnapshotsShowTheOtherKnightTwoTicksBehindTheNewest) {
  const PlayRun run = play([](std::uint32_t) { return 0U; }, 40, 20);
  EXPECT_EQ(run.applied, 40U);
  EXPECT_EQ(run.missing, 0U);
  EXPECT_NEAR(run.behind_newest, 0.10, 0.001);
  EXPECT_GT(run.checked, 30U);
  EXPECT_LT(run.worst, 0.001);
  // The hold announced at tick 20 ends with the next newer snapshot.
  ASSERT_EQ(run.holds.size(), 2U);
  EXPECT_EQ(run.holds[0], (event::Held{1, 0}));
  EXPECT_EQ(run.holds[1], (event::Held{0, 0}));
}

TEST(SessionReplica, WithThreeTicksOfJitterTheKnightShowsAtTheHostsPositionsDelayedByThePlayOut) {
  const PlayRun run = play([](std::uint32_t t) { return (t * 7) % 4; }, 90);
  EXPECT_GT(run.applied, 40U);
  EXPECT_EQ(run.missing, 0U);
  EXPECT_GT(run.checked, 40U);
  EXPECT_LT(run.worst, 0.001);
}

// The events as the wire writes them, one after another.
codec::Bytes wire_of(std::span<const sim::events::Event> events) {
  codec::Bytes out;
  for (const sim::events::Event& e : events) ov_sim::net::replica::write_event(out, e);
  return out;
}

// What the host raised reaches the client's frames once each, in the order raised, late and reordered parts
// included, and the replica's log keeps nothing.
TEST(SessionReplica, TheHostsEventsReachTheFramesOnceEachInOrder) {
  for (const bool jitter : {false, true}) {
    const PlayRun run = play([&](std::uint32_t t) { return jitter ? (t * 7) % 4 : 0U; }, 60, 0, 0, true);
    const auto applied =
        static_cast<std::size_t>(std::ranges::upper_bound(run.raised_at, run.last_applied) - run.raised_at.begin());
    ASSERT_GE(run.last_applied, 55U) << jitter;
    ASSERT_GE(applied, 11U) << jitter;
    EXPECT_EQ(run.seen.size(), applied) << jitter;
    EXPECT_EQ(wire_of(run.seen), wire_of(std::span(run.raised).first(applied))) << jitter;
  }
}

TEST(SessionReplica, AKnightThatLeftTheHostsWorldIsNoLongerShown) {
  const PlayRun run = play([](std::uint32_t) { return 0U; }, 40, 0, 20);
  EXPECT_EQ(run.missing, 0U);
  EXPECT_GT(run.checked, 10U);
  EXPECT_GT(run.left, 10U);
  EXPECT_EQ(run.shown_after_leaving, 0U);
}

}  // namespace
}  // namespace ov_app::online::session
