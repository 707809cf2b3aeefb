// This file defines the record of one online game's connection, `Session`, and its per-frame step
// `tick_session`: it drains what the link has received, acts on the host's messages (state changes, events
// for the joining step, snapshots into the replica, pongs, voice frames), handles a closed link (a retry with
// growing waits, or the end), runs the keep-alive pings and the silence limits, and after new snapshots
// rebuilds the displayed views with the play-out (behind.hpp).
//
//   Session session(game, pass);                 // the joining step opens the link and sends the first message
//   each frame:  tick_session(host, session, now);  then the joining step takes `session.events`
//
// Every time here is on the online clock (seconds since the join started); nothing waits for the network.
#pragma once

#include "ov_app/online/link.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_net/parts.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ov_app::play::sim_host {
struct SimHost;
}

namespace ov_app::online::session {

namespace codec = ov_net::codec;

enum class SessionState : std::uint8_t { Open = 0, Connecting = 1, Live = 2, Retry = 3, Renewing = 4, Ended = 5 };

// The most entries of each list the session keeps.
inline constexpr std::size_t kMaxInputs = 5;
inline constexpr std::size_t kMaxPings = 8;
inline constexpr std::size_t kMaxVoiceFrames = 256;
// Reconnection attempts after an interruption, and the wait before each.
inline constexpr std::size_t kMaxRetries = 7;
inline constexpr std::array<double, kMaxRetries> kRetryDelays = {0.3, 0.7, 1.5, 2.5, 4.0, 5.0, 5.0};
// The silence limit of a live link, and the waits for a Welcome after and before the first one, seconds.
inline constexpr double kSilence = 4.0;
inline constexpr double kWelcomeAgain = 6.0;
inline constexpr double kFirstWelcome = 90.0;
// Seconds between pings.
inline constexpr double kPingEvery = 1.0;

// One received voice packet.
struct VoiceFrame {
  std::vector<std::uint8_t> bytes;  // the coded audio, at most 400 bytes
  double arrived = 0.0;             // online clock
  std::uint32_t speaker = 0;        // the speaker's player id
  std::uint16_t sequence = 0;
};

// One member of a roster.
struct RosterMember {
  std::uint32_t id = 0;
  std::string name;
  std::array<std::uint8_t, 3> flags{};  // the first: the member hosts the game
  std::optional<std::string> text;
  std::optional<std::uint32_t> number;
  std::string text2;
  bool operator==(const RosterMember&) const = default;
};

// Why a session ended.
namespace end {
struct Refused {
  std::string text;
  std::optional<std::uint32_t> seconds;
  std::uint8_t code = 0;
  bool operator==(const Refused&) const = default;
};
struct Removed {
  std::optional<std::string> text;
  std::optional<std::uint8_t> byte;  // 0, 1, 2
  bool operator==(const Removed&) const = default;
};
struct Closed {
  std::optional<std::string> text;
  std::uint8_t kind = 0;  // 0..3
  bool flag = false;
  bool operator==(const Closed&) const = default;
};
struct AwayTooLong {
  bool operator==(const AwayTooLong&) const = default;
};
struct LinkLost {
  bool operator==(const LinkLost&) const = default;
};
struct Outdated {
  std::optional<std::uint32_t> seconds;
  std::uint8_t code = 5;
  bool operator==(const Outdated&) const = default;
};
}  // namespace end
using EndReason = std::variant<end::Refused, end::Removed, end::Closed, end::AwayTooLong, end::LinkLost, end::Outdated>;

// What a step reports to the joining step; the variant index is the event's kind number.
namespace event {
struct Welcome {
  std::string game;                       // the game's code text
  std::string world_version;              // the hash of the host's world, compared with the play feed's
  std::string text2;                      // the settings record's second text
  std::optional<codec::host::WelcomeFixed> extra;  // the Welcome's optional record of fixed values
  codec::WorldRules options;
  std::uint32_t player = 0;
  std::array<std::uint8_t, 2> flags{};    // the Welcome's byte, the settings record's second flag
  bool same_seat = false;
  bool operator==(const Welcome&) const = default;
};
struct Roster {
  std::vector<RosterMember> members;
  bool operator==(const Roster&) const = default;
};
struct Chat {
  std::uint32_t sender = 0;
  std::string name;
  std::variant<std::string, std::uint8_t> body;  // a text or a quick message's index
  bool operator==(const Chat&) const = default;
};
struct Text {
  std::string text;
  bool operator==(const Text&) const = default;
};
struct Vote {
  std::optional<codec::host::IdGroup> vote;
  bool operator==(const Vote&) const = default;
};
struct Held {
  std::uint32_t held = 0;
  std::uint32_t holder = 0;
  bool operator==(const Held&) const = default;
};
struct PauseCooldown {
  float seconds = 0.0F;
  bool operator==(const PauseCooldown&) const = default;
};
struct Options {
  codec::WorldRules options;
  bool operator==(const Options&) const = default;
};
struct SettingsFlag {
  std::uint8_t flag = 0;
  bool operator==(const SettingsFlag&) const = default;
};
struct Notice {
  std::string text;
  bool operator==(const Notice&) const = default;
};
struct OptionalId {
  std::optional<std::uint32_t> id;
  bool operator==(const OptionalId&) const = default;
};
struct Reconnecting {
  bool operator==(const Reconnecting&) const = default;
};
struct Renew {
  std::string game;
  bool operator==(const Renew&) const = default;
};
struct Ended {
  EndReason reason;
  bool operator==(const Ended&) const = default;
};
}  // namespace event
using SessionEvent = std::variant<event::Welcome, event::Roster, event::Chat, event::Text, event::Vote, event::Held,
                                  event::PauseCooldown, event::Options, event::SettingsFlag, event::Notice,
                                  event::OptionalId, event::Reconnecting, event::Renew, event::Ended>;

// One sent ping awaiting its pong.
struct PendingPing {
  std::uint32_t id = 0;
  double sent = 0.0;
};

struct Session {
  Session(std::string game, codec::Secret pass);

  double rtt = 0.0;  // smoothed round trip, seconds; meaningful when `rtt_known`
  double state_time = 0.0;  // Connecting: when the attempt began; Retry: when the next may start
  double last_receive = 0.0;
  double next_ping = 0.0;
  std::string game;     // the game's code text: the Hello's, replaced by each Welcome's
  codec::Secret pass;   // the pass the Hello carries; never logged
  std::deque<codec::InputRecord> inputs;  // newest first, at most kMaxInputs; filled by the play flow
  std::vector<codec::InputRecord> input_batch;  // the play flow's batch for one input message
  ov_net::parts::Parts parts;
  std::deque<PendingPing> pings;  // oldest first, at most kMaxPings
  codec::Bytes out;               // scratch for outgoing messages
  codec::Bytes record_bytes;      // scratch for one input record coded as it travels (the prediction's)
  std::vector<SessionEvent> events;  // this step's events
  std::vector<VoiceFrame> voice_in;  // at most kMaxVoiceFrames until the game step takes them
  std::optional<std::string> resume;  // the last Welcome's resume token
  std::optional<codec::client::WorldSetup> first_extra;  // only the first Hello carries it
  std::unique_ptr<GameLink> link;
  std::uint64_t retries = 0;
  std::uint64_t snapshots_applied = 0;
  std::uint64_t snapshot_bytes = 0;
  std::uint32_t held = 0;
  std::uint32_t holder = 0;
  std::uint32_t own_id = 0;
  std::uint32_t input_seq = 0;
  std::uint32_t hold_tick = 0;
  std::uint32_t last_tick = 0;
  std::uint32_t next_ping_id = 1;
  SessionState state = SessionState::Open;
  bool rtt_known = false;
  bool welcomed = false;
  bool renewing = false;
  std::uint8_t link_kind = kKindUnknown;
};

// The per-frame step.
void tick_session(play::sim_host::SimHost& host, Session& session, double now);

// Ends the current link and decides between a retry and the end.
void on_link_closed(Session& session, std::uint16_t code, std::string_view reason, double now);

// Pings and time-outs.
void check_timers(Session& session, double now);

// Sends `message` over the session's link on the lane its kind travels on (`ov_net::codec::lane_of`), encoded
// into `session.out`; nothing without a link.
void send(Session& session, const codec::ClientMessage& message);

}  // namespace ov_app::online::session
