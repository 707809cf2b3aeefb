// Arbitrary frames on both lanes through the online session's step, with a replica behind it: the step never
// fails, and every list it keeps stays within its limit. The input is a run of frames, each a lane byte (its
// low bit), a length byte and that many bytes; a lane byte with bit 1 set first ends the step (a new frame of
// the game, 0.25 s later), one with bit 2 set closes the link. A Welcome for the replica's player comes first,
// so snapshots reach the replica.
#include "ov_app/online/behind.hpp"
#include "ov_app/online/session.hpp"
#include "ov_app/online/testing/scripted_link.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_net/testing/server_encoder.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace online = ov_app::online;
  namespace session = online::session;
  namespace codec = ov_net::codec;
  constexpr std::uint32_t kOwn = 1;
  ov_app::play::sim_host::SimHost host =
      ov_app::play::sim_host::host_around(ov_sim::net::replica::build_schedule({}, kOwn), kOwn);
  host.catch_up.emplace();
  session::Session s("ABCDEF", codec::Secret("pass"));
  auto [link, script] = online::testing::scripted_link();
  s.link = std::move(link);
  s.state = session::SessionState::Connecting;
  codec::Welcome welcome;
  welcome.member_id = kOwn;
  script->queue(online::Lane::Reliable, ov_net::testing::server_bytes(codec::Box<codec::Welcome>(welcome)));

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
