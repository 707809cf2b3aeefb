// One session step draining 1,000 frames (the parts of a 16-player host's snapshots, pongs and chat lines)
// beside a plain loop that decodes the same frames, joins the parts and applies each snapshot to a replica.
// `BM_SessionStep` should stay within 1.3× of `BM_PlainLoop`: the step adds the events, the play-out's buffer
// and one rebuild of the views to the work every client must do anyway.
#include "ov_app/online/session.hpp"
#include "ov_app/online/testing/scripted_link.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_net/parts.hpp"
#include "ov_host/messages/server_encoder.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

namespace codec = ov_net::codec;
namespace session = ov_app::online::session;
using ov_net::frame::Lane;

// Exact length of the replayed batch: the builder stops once it has at least this many frames,
// then trims to it.
constexpr std::size_t kFrames = 1000;
// Host and replica are both built from this one record, so they share seed and options.
const ov_sim::OptionsRecord kRecord{.seed = 5, .options = {}};

struct Frame {
  Lane lane;
  codec::Bytes bytes;
};

// The frames of a host with 16 knights walking in a ring, and the client's id.
struct Frames {
  std::vector<Frame> frames;
  // Id of the first player spawned; the writer, the input, the replica and the session all use
  // this same id.
  std::uint32_t own = 0;

  Frames() {
    ov_sim::Simulation host = ov_sim::new_simulation(kRecord);
    ov_sim::ground::insert_ground(host.world, ov_sim::PlainWorld{});
    for (int i = 0; i < 16; ++i) {
      // Steps of 0.39 rad spread the players round a circle of radius 4: the last, i = 15, stands
      // at 5.85 rad, just short of the full 6.28.
      const std::uint32_t id = ov_sim::spawn_player(host.world, 4.0 * std::cos(i * 0.39), 3.0, 4.0 * std::sin(i * 0.39), 0.0);
      if (i == 0) own = id;
    }
    ov_host::snapshot::SnapshotWriter writer(own);
    std::uint32_t ping = 1;
    // The size is checked only between steps, so the last step may overshoot; t also goes into
    // every part of its step's snapshot.
    for (std::uint32_t t = 1; frames.size() < kFrames; ++t) {
      ov_sim::resources::PlayerInput input{};
      input.player = own;
      ov_sim::step(host, input);
      const codec::Bytes bytes = writer.write(host.world, 0);
      for (const codec::host::SnapshotPart& part : ov_host::messages::split_into_parts(bytes, t, 0, 0, 400)) {
        frames.push_back({Lane::Latest, ov_host::messages::server_bytes(part)});
      }
      frames.push_back({Lane::Latest, ov_host::messages::server_bytes(codec::host::Pong{ping++})});
      frames.push_back({Lane::Reliable, ov_host::messages::server_bytes(codec::host::Chat{.sender = own + 1, .name = "Bertrand",
                                                                                .body = std::string("On the ridge!")})});
    }
    // Drops the overshoot. With 998 frames held and a last step of three parts, a pong and a chat
    // line, 1,003 become 1,000: two of the parts stay and their snapshot remains incomplete.
    frames.resize(kFrames);
  }
};

// Built on the first call and shared, so both benchmarks replay identical bytes; each calls it
// before its timed loop.
const Frames& frames() {
  static const Frames made;
  return made;
}

ov_sim::Simulation replica() {
  ov_sim::Simulation sim = ov_sim::net::replica::build_schedule(kRecord, frames().own);
  ov_sim::ground::insert_ground(sim.world, ov_sim::PlainWorld{});
  return sim;
}

void BM_PlainLoop(benchmark::State& state) {
  const Frames& f = frames();
  std::uint64_t applied = 0;
  for (auto _ : state) {
    // Each iteration replays the same snapshots from t = 1, so it needs a fresh replica and an
    // empty joiner, made off the clock.
    state.PauseTiming();
    ov_sim::Simulation sim = replica();
    ov_net::parts::Parts parts;
    state.ResumeTiming();
    for (const Frame& frame : f.frames) {
      codec::Decoded<codec::ServerMessage> message = codec::decode_message(frame.bytes, frame.lane);
      if (!message) continue;
      const auto* part = std::get_if<codec::host::SnapshotPart>(&*message);
      // Pongs and chat lines cost this loop their decoding and nothing more.
      if (part == nullptr) continue;
      const std::optional<ov_net::parts::Joined> joined = parts.accept(*part);
      if (!joined) continue;
      // The comparison adds 1 only for a snapshot reported as applied.
      applied += ov_sim::net::replica::apply_snapshot(sim, joined->number, joined->second, joined->third,
                                                      joined->bytes) == ov_sim::net::replica::kApplied;
    }
    benchmark::DoNotOptimize(applied);
  }
  // Mean snapshots applied per iteration; compare it with the other benchmark's counter before
  // trusting the time ratio.
  state.counters["snapshots"] = static_cast<double>(applied) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

void BM_SessionStep(benchmark::State& state) {
  const Frames& f = frames();
  std::uint64_t applied = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ov_app::play::sim_host::SimHost host = ov_app::play::sim_host::host_around(replica(), f.own);
    host.catch_up.emplace();
    session::Session s("ABCDEF", codec::Secret("pass"));
    auto [link, script] = ov_app::online::testing::scripted_link();
    // All frames are queued before the clock starts, so the single tick finds the whole batch
    // waiting.
    for (const Frame& frame : f.frames) script->queue(frame.lane, frame.bytes);
    s.link = std::move(link);
    // The script holds no joining exchange, so the fields of a joined session are set by hand.
    s.state = session::SessionState::Live;
    s.welcomed = true;
    s.own_id = f.own;
    // Far beyond the 0.5 handed to the tick, to keep a ping of the session's own out of the
    // measurement.
    s.next_ping = 1e9;
    state.ResumeTiming();
    session::tick_session(host, s, 0.5);
    // The session is new in each iteration, so its count covers this batch alone.
    applied += s.snapshots_applied;
    benchmark::DoNotOptimize(s.events.data());
  }
  state.counters["snapshots"] = static_cast<double>(applied) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SessionStep)->Unit(benchmark::kMillisecond);

}  // namespace
