/*
 * Plays prepared scripts to a game client over WebSocket and WebTransport, and records what the
 * client says. The `HostScript` functions build lists of encoded frames and a way to end; most
 * begin with the Welcome and roster from `welcomed`. A connection's first message is its Hello,
 * which `Shared::next` trades for the next script; the frames are then sent and the ending is
 * carried out. Both transports draw on one `Shared`, so they use up the same sequence of scripts.
 * Its mutex guards the heard messages and the join count.
 */
#include "ov_app/testing/game_host.hpp"

#include "ov_base/fatal.hpp"
#include "ov_host/messages/server_encoder.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <random>
#include <span>

namespace ov_app::testing {

namespace codec = ov_net::codec;
using ov_net::frame::Lane;
using ov_host::serve::TestServer;
using ov_host::serve::WsPeer;
using ov_host::serve::WtServerSession;
using ov_host::serve::WtTestServer;

// Held by shared pointer, since the WebSocket handler keeps its own copy. `scripts` is filled
// before either server starts and only read afterwards, so it needs no lock; `stopping` is atomic
// because it is read without the mutex.
struct GameHost::Shared {
  std::vector<HostScript> scripts;
  mutable std::mutex mutex;
  std::vector<codec::ClientMessage> heard;
  std::size_t joined = 0;
  std::atomic<bool> stopping{false};

  // The script of the next connection that sent a Hello.
  HostScript next(std::span<const std::uint8_t> hello) {
    // Expects the Hello without a lane byte. One that can't be decoded is not recorded, but still
    // counts as a join and still gets a script.
    codec::Decoded<codec::ClientMessage> message = ov_host::messages::decode_client_message(hello);
    std::lock_guard lock(mutex);
    if (message) heard.push_back(std::move(*message));
    // The last script repeats once the list runs out: with two scripts, the connections get 0, 1,
    // 1, 1. An empty list would make `size() - 1` wrap round, which is why the constructor refuses
    // one.
    const std::size_t index = std::min(joined, scripts.size() - 1);
    joined += 1;
    return scripts[index];
  }
};

// Takes a WebSocket message whose first byte is the lane, and skips that byte before decoding.
// Empty or undecodable messages get no reply and are not recorded. The caller must hold the lock
// on `heard`, and keeps `pongs` for one connection.
std::optional<std::vector<std::uint8_t>> answer_client_message(std::span<const std::uint8_t> message,
                                                               std::size_t& pongs,
                                                               std::vector<codec::ClientMessage>& heard) {
  if (message.empty()) return std::nullopt;
  codec::Decoded<codec::ClientMessage> decoded = ov_host::messages::decode_client_message(message.subspan(1));
  if (!decoded) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> reply;
  // Pings are answered, so that the link stays live; at most a bounded number.
  if (const auto* ping = std::get_if<codec::client::Ping>(&*decoded); ping && pongs < kHostMaxPongs) {
    // The reply starts with its own lane byte, so it can be sent as it is.
    codec::Bytes pong{static_cast<std::uint8_t>(Lane::Latest)};
    ov_host::messages::encode_server_message(codec::host::Pong{ping->number}, pong);
    reply = std::move(pong);
    pongs += 1;
  }
  // `ping` points into `decoded`, so this move must come after the pong is built. Pings are
  // recorded too, even those past the pong limit; once the list is full, messages are dropped but
  // pings are still answered.
  if (heard.size() < kHostMaxHeard) heard.push_back(std::move(*decoded));
  return reply;
}

namespace {

// The bytes carry no lane; each transport applies `lane` in its own way when it sends the frame.
HostFrame reliable(const codec::ServerMessage& message) {
  return {Lane::Reliable, ov_host::messages::server_bytes(message), false};
}

void add_welcome(HostScript& script) {
  codec::host::Welcome welcome;
  welcome.member_id = kHostOwnId;
  welcome.settings.code = std::string(kHostGameCode);
  welcome.text128 = "resume-token";
  welcome.flag = false;
  script.frames.push_back(reliable(codec::Box<codec::host::Welcome>(welcome)));
}

// The ids must match those the simulation gives out in `play`, which stops the program if they
// differ.
void add_roster(HostScript& script) {
  codec::host::Roster members;
  members.members.push_back({.id = kHostOwnId, .name = "Aude", .flags = 0, .text = {}, .number = {}, .text2 = ""});
  members.members.push_back({.id = kHostOtherId, .name = "Bertrand", .flags = 1, .text = {}, .number = {}, .text2 = ""});
  script.frames.push_back(reliable(members));
}

HostScript welcomed() {
  HostScript script;
  add_welcome(script);
  add_roster(script);
  return script;
}

}  // namespace

// A fixed seed, so each script starts its simulation from the same record.
ov_sim::OptionsRecord host_record() { return {.seed = 11, .options = {}}; }

// The other knight's x moves 0.05 a tick: −5.95 at tick 1, −5 at tick 20 and 0 at tick 120. A test
// can work out from this where a snapshot should show it.
double GameHost::other_x(std::uint32_t tick) { return -6.0 + 0.05 * tick; }

// Runs a real simulation while the script is built, so every snapshot is encoded before a client
// connects. With `ticks` at 0 the script is just the welcome and the roster.
HostScript HostScript::play(std::uint32_t ticks) {
  HostScript script = welcomed();
  ov_sim::Simulation host = ov_sim::new_simulation(host_record());
  ov_sim::ground::insert_ground(host.world, ov_sim::PlainWorld{});
  const std::uint32_t own = ov_sim::spawn_player(host.world, 0.0, 3.0, 0.0, 0.0);
  const std::uint32_t other = ov_sim::spawn_player(host.world, -6.0, 3.0, 2.0, 1.0);
  // The Welcome, the roster and the snapshot writer all depend on these ids, so a change in spawn
  // order stops here instead of giving a script that contradicts itself.
  if (own != kHostOwnId || other != kHostOtherId) ov_base::fatal("the host's knights have ids {} and {}", own, other);
  ov_host::snapshot::SnapshotWriter writer(own);
  for (std::uint32_t t = 1; t <= ticks; ++t) {
    ov_sim::resources::PlayerInput input{};
    input.player = own;
    ov_sim::step(host, input);
    const ov_ecs::Entity knight = host.world.resource<ov_sim::ids::Ids>().map.at(other);
    // Written after the step, so the snapshot holds exactly `other_x(t)` whatever the step did to
    // this knight.
    host.world.get_mut<ov_sim::components::Body>(knight)->x = GameHost::other_x(t);
    const codec::Bytes bytes = writer.write(host.world, 0);
    // One snapshot may become several frames; its parts share the tick `t` as their number and go
    // on the latest lane.
    for (codec::host::SnapshotPart& part : ov_host::messages::split_into_parts(bytes, t, 0, 0, 400)) {
      script.frames.push_back({Lane::Latest, ov_host::messages::server_bytes(part), false});
    }
  }
  return script;
}

// Sends the social messages one after another, with chat in both of its forms: free text and a
// numbered quick phrase.
HostScript HostScript::talk() {
  HostScript script = welcomed();
  script.frames.push_back(reliable(codec::host::Chat{.sender = kHostOtherId, .name = "Bertrand", .body = std::string("Hail!")}));
  script.frames.push_back(reliable(codec::host::Chat{.sender = kHostOtherId, .name = "Bertrand", .body = codec::host::QuickBody{3, {}}}));
  script.frames.push_back(reliable(codec::host::Notice{"Bertrand found a waystone."}));
  script.frames.push_back(reliable(codec::host::Notice{"Night falls."}));
  script.frames.push_back(reliable(codec::host::Text{"The host saved the world."}));
  codec::host::IdGroup vote{.id = kHostOtherId, .text1 = "Aude", .text2 = "Bertrand", .first_ids = {kHostOwnId},
                      .second_ids = {}, .byte = 2, .number = 25};
  script.frames.push_back(reliable(codec::host::Vote{vote}));
  script.frames.push_back(reliable(codec::host::Held{codec::host::MemberName{kHostOtherId, "Bertrand"}}));
  // The field is a 32-bit integer that carries the bits of a float: 2.2 travels as 0x400CCCCD. A
  // plain conversion would cut it to 2.
  script.frames.push_back(reliable(codec::host::PauseCooldown{std::bit_cast<std::uint32_t>(2.2F)}));
  return script;
}

// Unlike most of the scripts, this one sends no Welcome: the refusal is the first and only frame,
// followed by a normal close.
HostScript HostScript::refuse(std::uint8_t kind, std::string text, std::optional<std::uint32_t> seconds) {
  HostScript script;
  script.frames.push_back(
      reliable(codec::host::Refused{.kind = kind, .text = std::move(text), .titled = {}, .number = seconds}));
  script.end = HostEnd::Close;
  script.close_code = 1000;
  script.close_reason = "refused";
  return script;
}

// The client is welcomed first, so the removal reaches it as a member of the game. The script
// itself asks for no close.
HostScript HostScript::removed(std::optional<std::uint8_t> choice, std::optional<std::string> text) {
  HostScript script = welcomed();
  script.frames.push_back(reliable(codec::host::Removed{.text = std::move(text), .titled = {}, .choice = choice}));
  return script;
}

HostScript HostScript::closed(std::uint8_t kind, std::optional<std::string> text, bool saved) {
  HostScript script = welcomed();
  script.frames.push_back(reliable(codec::host::Closed{.kind = kind, .text = std::move(text), .on = saved}));
  return script;
}

HostScript HostScript::away() {
  HostScript script = welcomed();
  script.frames.push_back(reliable(codec::host::AwayTooLong{}));
  return script;
}

// WebSocket reserves code 1006 for a connection lost without a close frame, so it can't be sent as
// a code; the connection is dropped instead. Any other code goes out in a real close.
HostScript HostScript::close_with(std::uint16_t code) {
  HostScript script = welcomed();
  if (code == 1006) {
    script.end = HostEnd::Drop;
  } else {
    script.end = HostEnd::Close;
    script.close_code = code;
    script.close_reason = "host";
  }
  return script;
}

// Over WebSocket the peer is held without reading on, so pings go unanswered. Over WebTransport
// this ending does the same as `Hold`.
HostScript HostScript::silence() {
  HostScript script = welcomed();
  script.end = HostEnd::Silent;
  return script;
}

// The refusal arrives after the Welcome and without a close, unlike in `refuse`.
HostScript HostScript::renewal() {
  HostScript script = welcomed();
  script.frames.push_back(reliable(codec::host::Refused{.kind = 9, .text = "renew", .titled = {}, .number = {}}));
  return script;
}

// A welcomed client gets malformed, oversized and out-of-place messages. The generator's sequence
// is fixed by the C++ standard, so a failing seed gives the same bytes again.
HostScript HostScript::hostile(std::uint32_t seed) {
  HostScript script = welcomed();
  std::mt19937 random(seed);
  for (int i = 0; i < 20; ++i) {
    // Lengths run from 1 to 60, never 0; the lanes alternate, ten frames on each.
    codec::Bytes bytes(1 + random() % 60);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    script.frames.push_back({i % 2 == 0 ? Lane::Latest : Lane::Reliable, std::move(bytes), false});
  }
  // A snapshot part on the reliable lane, a Welcome on the latest one.
  codec::host::SnapshotPart part{.number = 1, .second = 0, .third = 0, .index = 0, .count = 1, .bytes = {0}};
  script.frames.push_back(reliable(part));
  // Over-long texts, written whole.
  script.frames.push_back(reliable(codec::host::Notice{std::string(5000, 'n')}));
  script.frames.push_back(reliable(codec::host::Chat{.sender = kHostOtherId, .name = std::string(300, 'b'),
                                               .body = std::string(4000, 'c')}));
  // 33 parts, and an index past the count.
  for (std::uint8_t i = 0; i < 33; ++i) {
    script.frames.push_back({Lane::Latest,
                             ov_host::messages::server_bytes(codec::host::SnapshotPart{.number = 2, .second = 0, .third = 0,
                                                                       .index = i, .count = 33, .bytes = {1, 2}}),
                             false});
  }
  script.frames.push_back({Lane::Latest,
                           ov_host::messages::server_bytes(codec::host::SnapshotPart{.number = 3, .second = 0, .third = 0, .index = 5,
                                                                     .count = 2, .bytes = {1}}),
                           false});
  // A burst of 300 voice frames, numbered 0 to 299 without gaps, from the other knight.
  for (std::uint16_t i = 0; i < 300; ++i) {
    script.frames.push_back({Lane::Latest,
                             ov_host::messages::server_bytes(codec::host::Voice{.speaker = kHostOtherId, .sequence = i,
                                                                            .frame = codec::Bytes(40, 7)}),
                             false});
  }
  codec::host::Welcome other;
  other.member_id = 77;
  other.settings.code = std::string(kHostGameCode);
  // Comes last, after a Welcome has already been accepted, and names a different member id, 77.
  script.frames.push_back(reliable(codec::Box<codec::host::Welcome>(other)));
  return script;
}

namespace {

// Runs for one WebSocket connection. The Hello must hold at least its lane byte, or `subspan(1)`
// below would reach past its end.
void serve_ws(GameHost::Shared& shared, WsPeer& peer) {
  std::optional<std::vector<std::uint8_t>> hello = peer.read();
  if (!hello || hello->empty()) return;
  const HostScript script = shared.next(std::span<const std::uint8_t>(*hello).subspan(1));
  for (const HostFrame& frame : script.frames) {
    // Raw frames skip the lane byte and go through `send_raw`; all the others get their lane in
    // front.
    if (frame.raw) {
      peer.send_raw(frame.bytes);
      continue;
    }
    std::vector<std::uint8_t> message;
    message.reserve(frame.bytes.size() + 1);
    message.push_back(static_cast<std::uint8_t>(frame.lane));
    message.insert(message.end(), frame.bytes.begin(), frame.bytes.end());
    peer.send(message);
  }
  // `Drop` and `Silent` return at once. `Close` goes on to the read loop, so messages still
  // arriving from the client are recorded until `read` yields nothing.
  switch (script.end) {
    case HostEnd::Close: peer.close(script.close_code, script.close_reason); break;
    case HostEnd::Drop: peer.drop(); return;
    case HostEnd::Silent: peer.hold(); return;
    case HostEnd::Hold: break;
  }
  for (std::size_t pongs = 0; std::optional<std::vector<std::uint8_t>> message = peer.read();) {
    std::optional<std::vector<std::uint8_t>> reply;
    {
      // The lock covers only the recording. The reply is sent after it is released, so a slow send
      // doesn't hold up other connections or `heard`.
      std::lock_guard lock(shared.mutex);
      reply = answer_client_message(*message, pongs, shared.heard);
    }
    if (reply) peer.send(*reply);
  }
}

// Sends the script's frames on the reliable stream (and the raw ones), or only its datagrams.
void send_wt(const HostScript& script, WtServerSession& session, bool datagrams) {
  for (const HostFrame& frame : script.frames) {
    // Lets through one half of the script. Raw frames count as stream frames whatever their lane,
    // so a call with false and one with true send each frame exactly once.
    if ((!frame.raw && frame.lane == Lane::Latest) != datagrams) continue;
    if (frame.raw) {
      session.send_raw(frame.bytes);
    } else if (frame.lane == Lane::Latest) {
      session.send_datagram(frame.bytes);
    } else {
      session.send_message(frame.bytes);
    }
  }
}

// `Silent` and `Hold` do nothing here, so the session stays open when the sending thread finishes.
void end_wt(const HostScript& script, WtServerSession& session) {
  switch (script.end) {
    case HostEnd::Close: session.close(script.close_code, script.close_reason); break;
    case HostEnd::Drop: session.reset(0); break;
    case HostEnd::Silent:
    case HostEnd::Hold: break;
  }
}

}  // namespace

GameHost::GameHost(const ov_host::serve::TestCa& ca, Options options) : shared_(std::make_shared<Shared>()) {
  if (options.scripts.empty()) ov_base::fatal("a game host needs a script");
  shared_->scripts = std::move(options.scripts);
  // The handler captures the shared pointer, not `this`, so the scripts and the record outlive any
  // handler still running.
  ws_ = std::make_unique<TestServer>(
      ca.localhost(), TestServer::Options::wss([shared = shared_](WsPeer& peer) { serve_ws(*shared, peer); }));
  WtTestServer::Options wt_options{ca.localhost()};
  wt_options.echo = false;
  wt_ = std::make_unique<WtTestServer>(wt_options);
  // The WebTransport side: one session, whose first message is its Hello.
  wt_thread_ = std::thread([this] {
    // Waits at most 20 seconds for a Hello; after that the thread ends and the WebTransport side
    // plays no script.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!shared_->stopping && std::chrono::steady_clock::now() < deadline) {
      const std::vector<std::vector<std::uint8_t>> messages = wt_->messages();
      if (!messages.empty()) {
        // Passed whole, since messages on this transport have no lane byte in front.
        const HostScript script = shared_->next(messages.front());
        wt_->act([&](WtServerSession& session) { send_wt(script, session, false); });
        // Datagrams are not ordered with the stream: sent at once, the snapshots would overtake the Welcome
        // and reach a client not yet in the game. They go out once the client has spoken after its Hello (the
        // pause wish of its first frame in the game), or after 5 s.
        const bool any = std::ranges::any_of(script.frames, [](const HostFrame& f) { return !f.raw && f.lane == Lane::Latest; });
        const auto answer_by = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The first message is the Hello, so a count of two means the client has spoken again. A
        // script without datagrams doesn't wait at all.
        while (any && !shared_->stopping && wt_->messages().size() < 2 && std::chrono::steady_clock::now() < answer_by) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The ending goes in the same action, after the datagrams; a close or reset before them
        // would end the session first.
        wt_->act([&](WtServerSession& session) {
          send_wt(script, session, true);
          end_wt(script, session);
        });
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
}

// The flag ends both waiting loops within a few milliseconds. The thread uses `wt_` through
// `this`, so it must be joined before that server is destroyed.
GameHost::~GameHost() {
  shared_->stopping = true;
  if (wt_thread_.joinable()) wt_thread_.join();
  wt_.reset();
  ws_.reset();
}

std::string GameHost::wt_url() const { return wt_->url(); }
std::string GameHost::ws_url() const { return ws_->wss_url("/engine/ws"); }

// Returns a copy, so the caller needs no lock. WebSocket messages and the Hellos come first and
// later WebTransport messages after them, so the order is not that of arrival across the two.
std::vector<codec::ClientMessage> GameHost::heard() const {
  std::lock_guard lock(shared_->mutex);
  std::vector<codec::ClientMessage> out = shared_->heard;
  if (wt_) {
    const std::vector<std::vector<std::uint8_t>> messages = wt_->messages();
    // Starts at 1 because `next` has already recorded the Hello. The rest are decoded afresh on
    // each call, and undecodable ones are left out.
    for (std::size_t i = 1; i < messages.size(); ++i) {
      if (auto message = ov_host::messages::decode_client_message(messages[i])) out.push_back(std::move(*message));
    }
  }
  return out;
}

// Counts Hellos handed to `next` on either transport, not connections still open.
std::size_t GameHost::joined() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->joined;
}

}  // namespace ov_app::testing
