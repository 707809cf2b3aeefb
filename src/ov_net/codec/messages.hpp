// This file defines the messages between a client and a game session: `ClientMessage`, which the client
// encodes with `encode_message`, and `ServerMessage`, which it reads with `decode_message`. Each message is
// a tag byte (0 to 17) and the kind's fields in the network coding; each kind is bound to one lane. The
// server's side of both enumerations is not part of this program (tests encode server messages with
// ov_net/testing/server_encoder.hpp).
//
// Kinds are named by what the session does with them (`Refused`, `Notice`, `AwayTooLong`); those whose role
// belongs to the play flow and the game service rather than to this coding are named by their shape and tag
// (`Byte7`, `Text12`). Either way their fields are coded exactly as listed.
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

// The protocol version the client sends in `Join`.
inline constexpr std::uint32_t kProtocolVersion = 3;
// At most this many input records travel in one `Input`.
inline constexpr std::size_t kMaxInputsPerMessage = 4;
// A voice frame is cut to, or refused above, this many bytes.
inline constexpr std::size_t kMaxVoiceFrame = 400;
// The most members a `Members` message or an id list holds.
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

// The world a `Join` asks the session to set up.
struct WorldSetup {
  std::string name;  // at most 80 bytes
  std::uint8_t byte = 0;
  WorldRules rules;
  bool operator==(const WorldSetup&) const = default;
};

// Tag 0, reliable: the first message on a link; the session answers with `Welcome`.
struct Join {
  std::uint32_t version = kProtocolVersion;
  std::string first_text;              // at most 256 bytes
  Secret pass;                         // the join pass, at most 2048 bytes; never logged or shown
  std::optional<std::string> text128;  // at most 128 bytes
  std::optional<WorldSetup> world;
  bool operator==(const Join&) const = default;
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

// Tag 2, latest: asks for a `Pong` with the same number.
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

// Tag 5, reliable: two flags in one byte (bit 0 the first, bit 1 the second).
struct TwoFlags {
  bool first = false;
  bool second = false;
  bool operator==(const TwoFlags&) const = default;
};

// Client kinds of one shape, told apart by their tag.
template <std::uint8_t Tag>
struct ClientEmpty {
  bool operator==(const ClientEmpty&) const = default;
};
template <std::uint8_t Tag>
struct ClientByte {
  std::uint8_t value = 0;
  bool operator==(const ClientByte&) const = default;
};
template <std::uint8_t Tag>
struct ClientNumber {
  std::uint32_t value = 0;
  bool operator==(const ClientNumber&) const = default;
};
using Empty6 = ClientEmpty<6>;
using Byte7 = ClientByte<7>;
using Byte8 = ClientByte<8>;  // encodable, but nothing in the client sends it
using Number9 = ClientNumber<9>;
using Number10 = ClientNumber<10>;
using Byte11 = ClientByte<11>;
using Empty12 = ClientEmpty<12>;
using Leave = ClientEmpty<13>;  // tag 13: the member leaves the world
using Byte14 = ClientByte<14>;
using Byte16 = ClientByte<16>;

// Tag 15, latest: one coded voice frame, cut to 400 bytes.
struct Voice {
  std::uint16_t sequence = 0;
  Bytes frame;
  bool operator==(const Voice&) const = default;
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

// A message of the client; the variant index is the tag.
using ClientMessage = std::variant<Join, Input, Ping, Say, Quick, TwoFlags, Empty6, Byte7, Byte8, Number9, Number10,
                                   Byte11, Empty12, Leave, Byte14, Voice, Byte16, Act>;

// ---- Server messages -----------------------------------------------------------------------------------

// A record of the welcome and info messages.
struct InfoRecord {
  std::string text1;  // at most 256 bytes
  std::string text2;  // at most 256 bytes
  std::uint8_t byte1 = 0;
  std::uint8_t byte2 = 0;
  std::uint8_t flags = 0;  // bits 0 to 2
  std::string text3;       // at most 256 bytes
  std::uint8_t choice = 0;  // 0 to 2
  std::optional<std::pair<std::uint32_t, std::uint32_t>> numbers;
  std::optional<std::string> short_text;  // at most 80 bytes
  bool operator==(const InfoRecord&) const = default;
};

// One member of a `Members` message.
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

// The group of ids of server message 8.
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

// Tag 0, reliable: the session's answer to `Join`.
struct Welcome {
  std::uint32_t member_id = 1;  // never 0
  std::string world_version;    // at most 64 bytes: the hash of the world the game runs, checked against ours
  InfoRecord info;
  bool flag = false;
  std::string text128;  // at most 128 bytes
  WorldRules rules;
  std::optional<WelcomeNamed> named;
  std::optional<WelcomeTexts> texts;
  std::optional<WelcomeFixed> fixed;
  bool operator==(const Welcome&) const = default;
};

// Server kinds of one shape, told apart by their tag.
template <std::uint8_t Tag>
struct ServerText {
  std::string text;  // at most 1024 bytes
  bool operator==(const ServerText&) const = default;
};

struct Info {  // tag 1
  InfoRecord info;
  bool operator==(const Info&) const = default;
};
struct OptionalNumber {  // tag 2
  std::optional<std::uint32_t> number;
  bool operator==(const OptionalNumber&) const = default;
};
struct Members {  // tag 3
  std::vector<MemberEntry> members;  // at most 8
  bool operator==(const Members&) const = default;
};
// Tag 4, latest: one part of a message sent in parts (joined by ov_net::parts::Parts).
struct Part {
  std::uint32_t number = 0;  // the message's number
  std::uint32_t second = 0;
  std::uint32_t third = 0;
  std::uint8_t index = 0;  // below count
  std::uint8_t count = 1;  // 1 to 32
  Bytes bytes;             // to the end of the message
  bool operator==(const Part&) const = default;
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
struct OptionalTexts {  // tag 7
  std::optional<std::string> text;  // at most 1024 bytes
  std::optional<TitledText> titled;
  std::optional<std::uint8_t> choice;  // 0 to 2
  bool operator==(const OptionalTexts&) const = default;
};
struct OptionalIdGroup {  // tag 8
  std::optional<IdGroup> group;
  bool operator==(const OptionalIdGroup&) const = default;
};
struct KindTextAndSwitch {  // tag 9
  std::uint8_t kind = 0;  // 0 to 3
  std::optional<std::string> text;  // at most 1024 bytes
  bool on = false;
  bool operator==(const KindTextAndSwitch&) const = default;
};
using Notice = ServerText<10>;  // a notice line of the game (tag 10)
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
using Text12 = ServerText<12>;
struct Rules {  // tag 13
  WorldRules rules;
  bool operator==(const Rules&) const = default;
};
struct MemberName {
  std::uint32_t id = 1;  // never 0
  std::string name;      // at most 80 bytes
  bool operator==(const MemberName&) const = default;
};
struct OptionalMember {  // tag 14
  std::optional<MemberName> member;
  bool operator==(const OptionalMember&) const = default;
};
struct FixedNumber {  // tag 15: 4 bytes little-endian
  std::uint32_t value = 0;
  bool operator==(const FixedNumber&) const = default;
};
// Tag 16: the member was away too long and is out of the game.
struct AwayTooLong {
  bool operator==(const AwayTooLong&) const = default;
};
// Tag 17, latest: a voice frame of another member.
struct VoiceFrom {
  std::uint32_t speaker = 1;  // member id, never 0
  std::uint16_t sequence = 0;
  Bytes frame;  // 1 to 400 bytes
  bool operator==(const VoiceFrom&) const = default;
};

// A message of the server; the variant index is the tag. `Welcome`, by far the largest, is boxed.
using ServerMessage = std::variant<Box<Welcome>, Info, OptionalNumber, Members, Part, Pong, Refused, OptionalTexts,
                                   OptionalIdGroup, KindTextAndSwitch, Notice, Chat, Text12, Rules, OptionalMember,
                                   FixedNumber, AwayTooLong, VoiceFrom>;

// The number of kinds on each side; tags run from 0 to kMessageKinds - 1.
inline constexpr std::uint8_t kMessageKinds = 18;

// The lane a client message travels on: `Input`, `Ping` and `Voice` go on `Latest`, the rest on `Reliable`.
frame::Lane lane_of(const ClientMessage& message);
// The lane a server message of `tag` must arrive on: `Part`, `Pong` and `VoiceFrom` on `Latest`, the rest
// on `Reliable`.
frame::Lane server_lane(std::uint8_t tag);

// Appends the message's bytes to `out` (the caller empties it first). Over-long texts are cut at a
// character boundary, an `Input` sends its first 4 records, a `Voice` its first 400 bytes. Cannot fail.
void encode_message(const ClientMessage& message, Bytes& out);

// Reads one whole server message that arrived on `lane`. Fails at the first bad field; bytes left over are
// `Trailing` and a kind on the other lane is `WrongLane`.
Decoded<ServerMessage> decode_message(std::span<const std::uint8_t> bytes, frame::Lane lane);

// The name of a client message's kind, for logs ("Join", "Byte7").
std::string_view kind_name(const ClientMessage& message);

// Streams print the debug form of `Join`, pass masked (this is also what test failure messages show).
std::ostream& operator<<(std::ostream& os, const Join& join);

}  // namespace ov_net::codec

// The debug form of `Join`; the pass is shown masked.
template <>
struct fmt::formatter<ov_net::codec::Join> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  fmt::format_context::iterator format(const ov_net::codec::Join& join, fmt::format_context& ctx) const;
};
