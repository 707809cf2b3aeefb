// Arbitrary frames on both lanes through the online session's step, with a replica behind it: the step never
// fails, and every list it keeps stays within its limit. The input is a run of frames, each a lane byte (its
// low bit), a length byte and that many bytes; a lane byte with bit 1 set first ends the step (a new frame of
// the game, 0.25 s later), one with bit 2 set closes the link. A Welcome for the replica's player comes first,
// so snapshots reach the replica.
#include "ov_app/online/behind.hpp"
#include "ov_app/online/session.hpp"
#include "ov_app/online/testing/scripted_link.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_host/messages/server_encoder.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/tuning.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kOwn = 1;

// The replica's schedules take far longer to build than any input takes to run (about nine tenths of a run
// when each input built its own), so the host is built once a process and its world made afresh before each
// input: every entity despawned, every starting resource and channel inserted again as the simulation's build
// inserts them, and the replica's own start put back. The schedules stay as they were built.
ov_app::play::sim_host::SimHost& fresh_host() {
  // Never destroyed: the framework's own statics may be gone before a static host would be at exit.
  static auto& host = *new std::optional<ov_app::play::sim_host::SimHost>();
  if (!host) {
    host.emplace(ov_app::play::sim_host::host_around(ov_sim::net::replica::build_schedule({}, kOwn), kOwn));
  } else {
    ov_ecs::World& world = host->sim.world;
    std::vector<ov_ecs::Entity> all;
    for (ov_ecs::ArchetypeId a = 0; a < world.archetype_count(); ++a) {
      const auto& entities = world.archetype(a).entities();
      all.insert(all.end(), entities.begin(), entities.end());
    }
    for (const ov_ecs::Entity entity : all) world.despawn(entity);
    world.flush();
    const ov_sim::OptionsRecord record{};
    ov_sim::Tuning tuning = ov_sim::Tuning::defaults();
    tuning.apply_options(record.options);
    ov_sim::BuildContext context{world, record, tuning};
    for (const ov_sim::StartingStep& step : ov_sim::starting_steps()) {
      if (step.run != nullptr) step.run(context);
    }
    ov_sim::net::replica::start_replica(world, kOwn);
    ov_sim::Simulation sim = std::move(host->sim);
    host.emplace(ov_app::play::sim_host::host_around(std::move(sim), kOwn));
  }
  host->catch_up.emplace();
  return *host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace online = ov_app::online;
  namespace session = online::session;
  namespace codec = ov_net::codec;
  ov_app::play::sim_host::SimHost& host = fresh_host();
  session::Session s("ABCDEF", codec::Secret("pass"));
  auto [link, script] = online::testing::scripted_link();
  s.link = std::move(link);
  s.state = session::SessionState::Connecting;
  codec::host::Welcome welcome;
  welcome.member_id = kOwn;
  script->queue(online::Lane::Reliable, ov_host::messages::server_bytes(codec::Box<codec::host::Welcome>(welcome)));

  double now = 0.0;
  auto step = [&] {
    session::tick_session(host, s, now);
    if (s.voice_in.size() > session::kMaxVoiceFrames || s.pings.size() > session::kMaxPings ||
        s.inputs.size() > session::kMaxInputs || s.retries > session::kMaxRetries ||
        (host.catch_up && host.catch_up->buffer.size() > online::behind::kBuffered)) {
      std::abort();
    }
    s.voice_in.clear();  // the game step takes them once a frame
    now += 0.25;
  };
  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::uint8_t head = data[at];
    const std::size_t length = data[at + 1];
    at += 2;
    if ((head & 2) != 0) step();
    if ((head & 4) != 0) script->queue_close(static_cast<std::uint16_t>(4000 + data[at - 1] % 10), "closed");
    const std::size_t take = std::min(length, size - at);
    script->queue(static_cast<online::Lane>(head & 1), {data + at, data + at + take});
    at += take;
    if (!s.link && s.state != session::SessionState::Ended) {
      auto [again, record] = online::testing::scripted_link();
      s.link = std::move(again);
      s.state = session::SessionState::Connecting;
      s.state_time = now;
      script = std::move(record);
    }
  }
  step();
  step();
  return 0;
}
