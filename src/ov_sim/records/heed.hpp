// This file defines the records heed keeps and raises: the heed modes (`HeedMode`), the catalogue of spoken
// heed lines (`HeedLine`, `heed_lines`), the `PersonCall` event a person raises when it calls to a player,
// the law's `StandingLowered` event, what a person remembers of a player (`HeedMemory`), a cry for help
// (`Cry`) and the chaser of a gathering (`ChaseLeader`). `People` holds the maps of these records; the heed
// pass and its modes that fill them are in "ov_sim/systems/people/heed.hpp".
#pragma once

#include "ov_sim/events.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ov_sim::systems::people {

// A person's heed mode, the byte `Person::mode` holds: how it stands toward the players; Held while another
// system has taken it over.
enum class HeedMode : std::uint8_t { Calm, Uneasy, Alarmed, Fleeing, Confronting, ChasingOut, Held };

// A category of spoken heed lines; each holds two to five fixed lines (`heed_lines`).
enum class HeedLine : std::uint8_t {
  GreetDay,
  GreetMorning,
  GreetEvening,
  AskBusiness,
  WarnOff,
  OrderOut,
  WhoIsThere,
  Challenge,
  ThiefCry,
  HelpCry,
  Soothe,
  StaredAt,
  SheatheBlade,
  AskIndoors,
  WarnIndoors,
  OrderOutIndoors,
  IntruderAtNight,
  PrivateRoom,
};
inline constexpr std::size_t kHeedLineCount = 18;

// The lines of category `line`, in catalogue order. Static text: a spoken line is a view of it.
std::span<const std::string_view> heed_lines(HeedLine line);

// `PersonCall::kind` values.
inline constexpr std::uint8_t kCallNod = 0;    // an acknowledgement without words
inline constexpr std::uint8_t kCallWave = 1;   // the warmer acknowledgement
inline constexpr std::uint8_t kCallAlarm = 2;  // an alarm cry without words
inline constexpr std::uint8_t kCallSaid = 3;   // a line said
inline constexpr std::uint8_t kCallLoud = 4;   // a line called out loudly

// A person calls to a player (log kind 0x52), the event type the graves' lament shares. A household call
// joins names to its phrase: its text views an interned copy kept in `People::call_texts`, made once per
// distinct text and kept as long as the resource.
using events::PersonCall;

// A player's standing at a place was lowered (log kind 0x55). The law owns this event; until its system
// lands, heed sends it from here (`heed::report`).
struct StandingLowered {
  static constexpr std::uint8_t kKind = 0x55;
  static constexpr std::string_view kName = "standingLowered";
  double amount = 0.0;
  std::uint32_t body = 0;
  std::int32_t place = 0;
  std::uint8_t kind = 0;  // 0 trespass, 1 night intrusion, 2 violence or a drawn weapon
};

// "Long ago" for the tick fields of a new memory and for absent cool-down keys.
inline constexpr std::int64_t kHeedLongAgo = -1'000'000'000;

// What one person remembers of one player.
struct HeedMemory {
  std::optional<std::int64_t> talked_at;     // last talk (the `Talk` order); absent: never
  std::int64_t first_seen = 0;               // tick the entry was created
  std::int64_t last_seen = 0;                // last heed pass with this player the nearest
  std::int64_t addressed_at = kHeedLongAgo;  // challenge, night question or acknowledgement
  double offence = 0.0;                      // no cap
  double fear = 0.0;                         // 0..10
  double stare = 0.0;                        // grows while the player stares
  std::int64_t yard_asked_at = kHeedLongAgo;
  std::int64_t remarked_at = kHeedLongAgo;
  std::int64_t greeted_at = kHeedLongAgo;
  std::int64_t acknowledged_at = kHeedLongAgo;
};

// A cry for help: persons within 18 m of (x, z) flee until it expires.
struct Cry {
  double x = 0.0;
  double z = 0.0;
  std::int64_t expires = 0;  // tick
  std::uint32_t body = 0;    // the player it was raised against
};

// Who chases in a chasing gathering, and since when.
struct ChaseLeader {
  std::uint32_t chaser = 0;  // realm index
  std::uint64_t since = 0;   // tick
};

}  // namespace ov_sim::systems::people
