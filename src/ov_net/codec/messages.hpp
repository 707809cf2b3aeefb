// This file defines the messages between a client and a game session: `ClientMessage`, which the client
// encodes with `encode_message`, and `ServerMessage`, which it reads with `decode_message`. Each message is
// a tag byte (0 to 17) and the kind's fields in the network coding; each kind is bound to one lane. The
// kinds of each side live in their own namespace (`client::Hello`, `host::Welcome`), since the two sides
// share no kind and a few words would clash (`host::Voice` is a voice frame heard, `client::Speak` one
// sent). The host's side of both enumerations is not part of this program (the host writes its messages with
// ov_host/messages/server_encoder.hpp; this library's tests read them as it wrote them, kept in
// ov_net/testing/recorded_messages.inc).
//
// Kinds are named by what the session and the play flow do with them; their fields are coded exactly as
// the structs below list them. Tag by tag:
//
// | tag | lane     | client           | lane     | host            |
// |-----|----------|------------------|----------|-----------------|
// |  0  | reliable | `Hello`          | reliable | `Welcome`       |
// |  1  | latest   | `Input`          | reliable | `Settings`      |
// |  2  | latest   | `Ping`           | reliable | `OptionalId`    |
// |  3  | reliable | `Say`            | reliable | `Roster`        |
// |  4  | reliable | `Quick`          | latest   | `SnapshotPart`  |
// |  5  | reliable | `PauseWish`      | latest   | `Pong`          |
// |  6  | reliable | `ResumeWorld`    | reliable | `Refused`       |
// |  7  | reliable | `PauseRule`      | reliable | `Removed`       |
// |  8  | reliable | `NeverSent`      | reliable | `Vote`          |
// |  9  | reliable | `Kick`           | reliable | `Closed`        |
// | 10  | reliable | `VoteOut`        | reliable | `Notice`        |
// | 11  | reliable | `CastVote`       | reliable | `Chat`          |
// | 12  | reliable | `EndGame`        | reliable | `Text`          |
// | 13  | reliable | `Leave`          | reliable | `Options`       |
// | 14  | reliable | `Listed`         | reliable | `Held`          |
// | 15  | latest   | `Speak`          | reliable | `PauseCooldown` |
// | 16  | reliable | `SetVoiceMode`   | reliable | `AwayTooLong`   |
// | 17  | reliable | `Act`            | latest   | `Voice`         |
#pragma once

#include "ov_net/codec/command.hpp"
#include "ov_net/codec/input.hpp"
#include "ov_net/codec/read.hpp"
#include "ov_net/codec/secret.hpp"
#include "ov_net/codec/world_rules.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_net/frame/lane.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ov_net::codec {

// The protocol version the client sends in `client::Hello`.
inline constexpr std::uint32_t kProtocolVersion = 3;
// At most this many input records travel in one `client::Input`.
inline constexpr std::size_t kMaxInputsPerMessage = 4;
// A voice frame is cut to, or refused above, this many bytes.
inline constexpr std::size_t kMaxVoiceFrame = 400;
// The most members a `host::Roster` message or an id list holds.
inline constexpr std::uint32_t kMaxMembers = 8;
// A message in parts has 1 to this many parts.
inline constexpr std::uint8_t kMaxParts = 32;

// The eight quick messages a quick-message index selects.
inline constexpr std::array<std::string_view, 8> kQuickMessages = {
    "Help!", "On my way", "Follow me", "Enemies here", "Wait for me", "Thanks!", "Well played", "Sorry!"};

// A heap-held value with value semantics (deep copy, comparison of contents), so that a rare large kind keeps
// the message of every other kind small.
template <class T>
class Box {
 public:
  Box() : value_(std::make_unique<T>()) {}
  Box(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT(google-explicit-constructor): a box is its value
  Box(const Box& other) : value_(std::make_unique<T>(*other)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) value_ = std::make_unique<T>(*other);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;

  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return value_.get(); }
  const T* operator->() const { return value_.get(); }
  bool operator==(const Box& other) const { return *value_ == *other; }

 private:
  std::unique_ptr<T> value_;
};

// ---- Client messages -----------------------------------------------------------------------------------

namespace client {

// The world a `Hello` asks the session to set up (the first Hello's extra).
struct WorldSetup {
  std::string name;  // at most 80 bytes
  std::uint8_t byte = 0;
  WorldRules rules;
  bool operator==(const WorldSetup&) const = default;
};

// Tag 0, reliable: the first message on a link; the session answers with `host::Welcome`.
struct Hello {
  std::uint32_t version = kProtocolVersion;
  std::string first_text;              // the game's code text, at most 256 bytes
  Secret pass;                         // the join pass, at most 2048 bytes; never logged or shown
  std::optional<std::string> text128;  // the resume token, at most 128 bytes
  std::optional<WorldSetup> world;
  bool operator==(const Hello&) const = default;
};

// Input records already coded with `encode_input`, with their count.
struct CodedInputs {
  std::uint8_t count = 0;
  Bytes bytes;
  bool operator==(const CodedInputs&) const = default;
};

// Tag 1, latest: the input records of the last ticks. Either form writes the same bytes: a count byte and
// the coded records, at most 4 of them.
struct Input {
  std::uint32_t tick = 0;     // the client's tick counter
  std::uint32_t replica = 0;  // a number from the client's replica, 0 while there is none
  std::variant<std::vector<InputRecord>, CodedInputs> records;
  bool operator==(const Input&) const = default;
};

// Tag 2, latest: asks for a `host::Pong` with the same number.
struct Ping {
  std::uint32_t number = 0;
  bool operator==(const Ping&) const = default;
};

// Tag 3, reliable: a chat line, at most 800 bytes.
struct Say {
  std::string text;
  bool operator==(const Say&) const = default;
};

// Tag 4, reliable: a quick message (index 0 to 7 into kQuickMessages) and the sender's world x and z.
struct Quick {
  std::uint8_t index = 0;
  std::optional<F32Pair> position;
  bool operator==(const Quick&) const = default;
};

// Tag 5, reliable: the pause wish, one byte (bit 0 the wish, bit 1 the pause menu's flag).
struct PauseWish {
  bool wish = false;
  bool menu_open = false;
  bool operator==(const PauseWish&) const = default;
};

// Tag 6, reliable: the world resumes with the game (the pause screen's "Resume the world").
struct ResumeWorld {
  bool operator==(const ResumeWorld&) const = default;
};

// Tag 7, reliable: the host's pause rule for the world (who may pause it).
struct PauseRule {
  std::uint8_t rule = 0;
  bool operator==(const PauseRule&) const = default;
};

// Tag 8: a byte the encoder supports but no part of the client sends.
struct NeverSent {
  std::uint8_t value = 0;
  bool operator==(const NeverSent&) const = default;
};

// Tag 9, reliable: the host removes a member from the game.
struct Kick {
  std::uint32_t member = 0;
  bool operator==(const Kick&) const = default;
};

// Tag 10, reliable: asks for a vote on removing a member.
struct VoteOut {
  std::uint32_t member = 0;
  bool operator==(const VoteOut&) const = default;
};

// Tag 11, reliable: a vote in the vote under way.
struct CastVote {
  std::uint8_t yes = 0;  // 1 yes, 0 no
  bool operator==(const CastVote&) const = default;
};

// Tag 12, reliable: the host ends the game for everyone.
struct EndGame {
  bool operator==(const EndGame&) const = default;
};

// Tag 13, reliable: the member leaves the world.
struct Leave {
  bool operator==(const Leave&) const = default;
};

// Tag 14, reliable: the pause screen's "listed" switch, whether the game is listed among the public games.
struct Listed {
  std::uint8_t listed = 0;  // 1 listed, 0 not
  bool operator==(const Listed&) const = default;
};

// Tag 15, latest: one coded voice frame, cut to 400 bytes.
struct Speak {
  std::uint16_t sequence = 0;
  Bytes frame;
  bool operator==(const Speak&) const = default;
};

// Tag 16, reliable: the voice mode the member now uses.
struct SetVoiceMode {
  std::uint8_t mode = 0;  // 0 push to talk, 1 open, 2 off
  bool operator==(const SetVoiceMode&) const = default;
};

// The number form of `Act`: a number and an optional small number.
struct ActNumber {
  std::uint32_t number = 0;
  std::optional<std::uint8_t> small;
  bool operator==(const ActNumber&) const = default;
};

// Tag 17, reliable: a request outside the tick's input (form byte 0 a command, 1 a number).
struct Act {
  std::variant<Command, ActNumber> form;
  bool operator==(const Act&) const = default;
};

}  // namespace client

// A message of the client; the variant index is the tag.
using ClientMessage =
    std::variant<client::Hello, client::Input, client::Ping, client::Say, client::Quick, client::PauseWish,
                 client::ResumeWorld, client::PauseRule, client::NeverSent, client::Kick, client::VoteOut,
                 client::CastVote, client::EndGame, client::Leave, client::Listed, client::Speak,
                 client::SetVoiceMode, client::Act>;

// ---- Host messages -------------------------------------------------------------------------------------

namespace host {

// The game's settings record, carried by `Welcome` and `Settings`.
struct SettingsRecord {
  std::string code;  // the game's code text, at most 256 bytes
  std::string name;  // the game's name, at most 256 bytes
  // Two bytes the client reads past: neither the session nor the play flow gives them a role.
  std::uint8_t unread_first = 0;
  std::uint8_t unread_second = 0;
  std::uint8_t flags = 0;  // bits 0 to 2; bit 1 is the flag the session passes on
  std::string text3;       // at most 256 bytes
  std::uint8_t choice = 0;  // 0 to 2
  std::optional<std::pair<std::uint32_t, std::uint32_t>> numbers;
  std::optional<std::string> short_text;  // at most 80 bytes
  bool operator==(const SettingsRecord&) const = default;
};

// One member of a `Roster`.
struct MemberEntry {
  std::uint32_t id = 1;  // never 0
  std::string name;      // at most 80 bytes
  std::uint8_t flags = 0;  // bits 0 to 2
  std::optional<std::string> text;  // at most 256 bytes
  std::optional<std::uint32_t> number;
  std::string text2;  // at most 256 bytes
  bool operator==(const MemberEntry&) const = default;
};

// An optional title (at most 64 bytes) and a text (at most 1024 bytes).
struct TitledText {
  std::optional<std::string> title;
  std::string text;
  bool operator==(const TitledText&) const = default;
};

// The vote under way of a `Vote` message.
struct IdGroup {
  std::uint32_t id = 1;  // never 0
  std::string text1;     // at most 80 bytes
  std::string text2;     // at most 80 bytes
  std::vector<std::uint32_t> first_ids;   // at most 8, none 0
  std::vector<std::uint32_t> second_ids;  // at most 8, none 0
  std::uint8_t byte = 0;
  std::uint32_t number = 0;
  bool operator==(const IdGroup&) const = default;
};

// The optional records at the end of `Welcome`.
struct WelcomeNamed {
  std::string text64;  // at most 64 bytes
  std::string text80;  // at most 80 bytes
  std::uint8_t choice = 0;  // 0 to 2
  bool operator==(const WelcomeNamed&) const = default;
};
struct WelcomeTexts {
  std::string text64;   // at most 64 bytes
  std::string text256;  // at most 256 bytes
  bool operator==(const WelcomeTexts&) const = default;
};
struct WelcomeFixed {
  std::array<std::uint32_t, 3> values{};  // three 4-byte little-endian values
  std::string text256;                    // at most 256 bytes
  bool operator==(const WelcomeFixed&) const = default;
};

// Tag 0, reliable: the session's answer to `client::Hello`.
struct Welcome {
  std::uint32_t member_id = 1;  // never 0
  std::string world_version;    // at most 64 bytes: the hash of the world the game runs, checked against ours
  SettingsRecord settings;
  bool flag = false;
  std::string text128;  // the resume token, at most 128 bytes
  WorldRules rules;
  std::optional<WelcomeNamed> named;
  std::optional<WelcomeTexts> texts;
  std::optional<WelcomeFixed> fixed;
  bool operator==(const Welcome&) const = default;
};

// Host kinds of one text, told apart by their tag.
template <std::uint8_t Tag>
struct OneText {
  std::string text;  // at most 1024 bytes
  bool operator==(const OneText&) const = default;
};

// Tag 1: the game's settings changed.
struct Settings {
  SettingsRecord settings;
  bool operator==(const Settings&) const = default;
};
struct OptionalId {  // tag 2
  std::optional<std::uint32_t> id;
  bool operator==(const OptionalId&) const = default;
};
struct Roster {  // tag 3: the members of the game
  std::vector<MemberEntry> members;  // at most 8
  bool operator==(const Roster&) const = default;
};
// Tag 4, latest: one part of a snapshot sent in parts (joined by ov_net::parts::Parts).
struct SnapshotPart {
  std::uint32_t number = 0;  // the snapshot's tick
  std::uint32_t second = 0;
  std::uint32_t third = 0;
  std::uint8_t index = 0;  // below count
  std::uint8_t count = 1;  // 1 to 32
  Bytes bytes;             // to the end of the message
  bool operator==(const SnapshotPart&) const = default;
};
struct Pong {  // tag 5, latest
  std::uint32_t number = 0;
  bool operator==(const Pong&) const = default;
};
// Tag 6: the session refuses the link or the game, with a refusal code (a session already welcomed renews its
// seat on 0 and 9; 5 says the client is outdated).
struct Refused {
  std::uint8_t kind = 0;  // 0 to 13
  std::string text;       // at most 1024 bytes
  std::optional<TitledText> titled;
  std::optional<std::uint32_t> number;
  bool operator==(const Refused&) const = default;
};
struct Removed {  // tag 7: the member was removed from the game
  std::optional<std::string> text;  // at most 1024 bytes
  std::optional<TitledText> titled;
  std::optional<std::uint8_t> choice;  // 0 to 2
  bool operator==(const Removed&) const = default;
};
struct Vote {  // tag 8: the vote under way, or none
  std::optional<IdGroup> group;
  bool operator==(const Vote&) const = default;
};
struct Closed {  // tag 9: the game closed
  std::uint8_t kind = 0;  // 0 to 3
  std::optional<std::string> text;  // at most 1024 bytes
  bool on = false;
  bool operator==(const Closed&) const = default;
};
using Notice = OneText<10>;  // a notice line of the game (tag 10)
// A chat line's body: a text (at most 800 bytes) or a quick message with an optional position.
struct QuickBody {
  std::uint8_t index = 0;
  std::optional<F32Pair> position;
  bool operator==(const QuickBody&) const = default;
};
struct Chat {  // tag 11
  std::uint32_t sender = 1;  // the sender's member id, never 0
  std::string name;          // at most 80 bytes
  std::variant<std::string, QuickBody> body;
  bool operator==(const Chat&) const = default;
};
using Text = OneText<12>;  // a text line of the game (tag 12)
struct Options {  // tag 13: the game's options record
  WorldRules rules;
  bool operator==(const Options&) const = default;
};
struct MemberName {
  std::uint32_t id = 1;  // never 0
  std::string name;      // at most 80 bytes
  bool operator==(const MemberName&) const = default;
};
struct Held {  // tag 14: the world is held, by the member or by no one
  std::optional<MemberName> member;
  bool operator==(const Held&) const = default;
};
struct PauseCooldown {  // tag 15: 4 bytes little-endian
  std::uint32_t seconds_bits = 0;  // the bits of an f32 of seconds
  bool operator==(const PauseCooldown&) const = default;
};
// Tag 16: the member was away too long and is out of the game.
struct AwayTooLong {
  bool operator==(const AwayTooLong&) const = default;
};
// Tag 17, latest: a voice frame of another member.
struct Voice {
  std::uint32_t speaker = 1;  // member id, never 0
  std::uint16_t sequence = 0;
  Bytes frame;  // 1 to 400 bytes
  bool operator==(const Voice&) const = default;
};

}  // namespace host

// A message of the host; the variant index is the tag. `Welcome`, by far the largest, is boxed.
using ServerMessage =
    std::variant<Box<host::Welcome>, host::Settings, host::OptionalId, host::Roster, host::SnapshotPart, host::Pong,
                 host::Refused, host::Removed, host::Vote, host::Closed, host::Notice, host::Chat, host::Text,
                 host::Options, host::Held, host::PauseCooldown, host::AwayTooLong, host::Voice>;

// The number of kinds on each side; tags run from 0 to kMessageKinds - 1.
inline constexpr std::uint8_t kMessageKinds = 18;

// The lane a client message travels on: `Input`, `Ping` and `Speak` go on `Latest`, the rest on `Reliable`.
frame::Lane lane_of(const ClientMessage& message);
// The lane a host message of `tag` must arrive on: `SnapshotPart`, `Pong` and `Voice` on `Latest`, the
// rest on `Reliable`.
frame::Lane server_lane(std::uint8_t tag);

// Appends the message's bytes to `out` (the caller empties it first). Over-long texts are cut at a
// character boundary, an `Input` sends its first 4 records, a `Speak` its first 400 bytes. Cannot fail.
void encode_message(const ClientMessage& message, Bytes& out);

// Reads one whole host message that arrived on `lane`. Fails at the first bad field; bytes left over are
// `Trailing` and a kind on the other lane is `WrongLane`.
Decoded<ServerMessage> decode_message(std::span<const std::uint8_t> bytes, frame::Lane lane);

// The name of a client message's kind, for logs ("Hello", "PauseRule").
std::string_view kind_name(const ClientMessage& message);

namespace client {
// Streams print the debug form of `Hello`, pass masked (this is also what test failure messages show).
std::ostream& operator<<(std::ostream& os, const Hello& hello);
}  // namespace client

}  // namespace ov_net::codec

// The debug form of `Hello`; the pass is shown masked.
template <>
struct fmt::formatter<ov_net::codec::client::Hello> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  fmt::format_context::iterator format(const ov_net::codec::client::Hello& hello, fmt::format_context& ctx) const;
};
