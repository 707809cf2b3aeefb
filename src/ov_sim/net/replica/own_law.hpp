// This file defines section 23 of a snapshot, the player's own law: his standing with the law as the host's
// `law_view` gives it (`systems::law::view::LawView`: his bounties by town, a watchman's fine demand and whether
// he can pay it, his cell stay, the watch's hunt, the "Seen!" tick and the rest), and how many of his deeds'
// reports wait with the host's law. The replica runs no law system and its `Law` holds nothing of him, so this
// is how a member's law HUD, its answer prompt and its "You owe" panel learn where he stands: the view is read
// back from the newest snapshot state by `view::player_law`.
//
// The body: the reports waiting (u32 varint), then a present byte and, when 1, the view field by field in the
// record's order: the lock's progress (an optional f64), the wanted towns (a count, then each its name, town
// index and bounty), the notes (a count and the texts), the town here (an optional name, the standing and bounty
// there, the town index), the demand (an optional watchman's name, the town's name, the tick it stands until as
// a zigzag varint, the watchman's index, the fine, the stolen things as a zigzag varint, whether he can pay),
// the cell (optional label and escort, sentence and hours left, asleep, door open), the kept things (an optional
// town name, things and gold as zigzag varints), the hunt (an optional town name, the watchmen, seen now,
// fighting, yielded), the body at his feet (an optional name and whether it was searched), the "Seen!" tick as a
// zigzag varint, the price factor and whether the watch has him in sight (an optional bool). Every f64 is two
// fixed u32, low word first, and must be finite; every bool one byte, 0 or 1. Absent, the section is the
// baseline's, as the trade section is; the host writes it whenever it differs from the base's.
#pragma once

#include "ov_net/codec/read.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_sim/records/law.hpp"

#include <cstdint>
#include <optional>

namespace ov_sim::net::replica {

inline constexpr std::uint8_t kSectionLaw = 23;

// The bounds a section's body is read within: a name or a place, a note ("{text} ({town name})"), the towns
// that may want him and the keys he may hold.
inline constexpr std::uint32_t kMaxLawName = 256;
inline constexpr std::uint32_t kMaxLawNote = 512;
inline constexpr std::uint32_t kMaxLawTowns = 256;
inline constexpr std::uint32_t kMaxLawNotes = 256;

// What section 23 carries.
struct OwnLaw {
  std::uint32_t reports = 0;                                // his deeds' reports waiting with the law
  std::optional<systems::law::view::LawView> view;          // none: the host has no view of him (no body, no realm)

  void clear() {
    reports = 0;
    view.reset();
  }
  friend bool operator==(const OwnLaw&, const OwnLaw&) = default;
};

// Appends the section's body (without its tag).
void write_own_law(ov_net::codec::Bytes& out, const OwnLaw& law);

// Reads a section's body into `out`. A count past its bound is `TooLong`, one past the bytes left
// `Truncated`; a present byte or bool other than 0 or 1, a float that is not finite, or a count that does not
// fit its field is `BadValue`; `out` then holds partial content the caller throws away.
ov_net::codec::Decoded<void> read_own_law(ov_net::codec::Cursor& c, OwnLaw& out);

}  // namespace ov_sim::net::replica
