/*
 * Turns the player's law record into the bytes of its snapshot section and back. The body has no
 * field names or tags of its own: `write_view` and `read_view` walk the same fields in the same
 * order, and that order is the format. The reader checks each value as it comes and stops at the
 * first bad one, leaving the target half filled. The two public functions wrap this walk with the
 * report count and a present byte for the view.
 */
#include "ov_sim/net/replica/own_law.hpp"

#include "ov_base/try.hpp"
#include "ov_sim/net/replica/helpers.hpp"

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ov_sim::net::replica {

// File-local helpers, in a named namespace so that a unity build of the library cannot mix them up.
namespace own_law_impl {

namespace codec = ov_net::codec;
using codec::Cursor;
using codec::Decoded;
using codec::DecodeError;
using systems::law::view::LawView;
using systems::law::view::WantedTown;

// The fewest bytes a wanted town takes (an empty name, a one-byte index, the bounty's eight) and a note (its
// length byte).
constexpr std::uint64_t kTownBytes = 1 + 1 + 8;
// An empty note is just its length byte, so even 256 empty notes need 256 bytes behind their
// count.
constexpr std::uint64_t kNoteBytes = 1;

// The wire carries these as 64-bit zigzag varints, so the range is checked before narrowing:
// 2147483648 is refused as `BadValue` instead of turning into a negative number.
Decoded<std::int32_t> read_i32(Cursor& c) {
  OV_TRY(const std::int64_t value, codec::read_varint_i64(c));
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(DecodeError::BadValue);
  }
  return static_cast<std::int32_t>(value);
}

// A count of at most `max` items that each take at least `bytes` of what is left.
Decoded<std::uint32_t> read_bounded_count(Cursor& c, std::uint32_t max, std::uint64_t bytes) {
  OV_TRY(const std::uint32_t n, codec::read_count(c, max));
  // Stops a short message from announcing a long list. Three towns need at least 3 * 10 = 30
  // bytes, so with 29 left the count is refused before one town is read. Passing does not prove
  // the list is complete, as names may be longer than the minimum.
  if (std::uint64_t{n} * bytes > c.remaining) return std::unexpected(DecodeError::Truncated);
  return n;
}

// Both branches must have the same type, hence the explicit optional views. The view points into
// `text` and is used only during this call.
void write_opt_text(codec::Bytes& out, const std::optional<std::string>& text) {
  codec::write_opt_string(out, text ? std::optional<std::string_view>(*text) : std::nullopt, kMaxLawName);
}

// A field added, dropped or moved here needs the same change at the same place in `read_view`;
// otherwise each later value is read from the wrong bytes.
void write_view(codec::Bytes& out, const LawView& v) {
  codec::write_tag(out, v.lock_progress.has_value());
  if (v.lock_progress) write_f64_halves(out, *v.lock_progress);
  codec::write_varint_u32(out, static_cast<std::uint32_t>(v.wanted.size()));
  for (const WantedTown& town : v.wanted) {
    codec::write_string(out, town.name, kMaxLawName);
    codec::write_varint_u32(out, town.town);
    write_f64_halves(out, town.bounty);
  }
  codec::write_varint_u32(out, static_cast<std::uint32_t>(v.notes.size()));
  for (const std::string& note : v.notes) codec::write_string(out, note, kMaxLawNote);

  write_opt_text(out, v.here_name);
  write_f64_halves(out, v.here_standing);
  write_f64_halves(out, v.here_bounty);
  codec::write_varint_u32(out, v.here_town);

  write_opt_text(out, v.demand_by);
  codec::write_string(out, v.demand_town_name, kMaxLawName);
  // Signed values go out as zigzag varints, which keeps small negative numbers short.
  codec::write_varint_i64(out, v.demand_until);
  codec::write_varint_u32(out, v.demand_by_person);
  codec::write_varint_u32(out, v.demand_fine);
  codec::write_varint_i64(out, v.demand_stolen);
  codec::write_bool(out, v.demand_affordable);

  write_opt_text(out, v.cell_label);
  write_opt_text(out, v.cell_escort);
  write_f64_halves(out, v.cell_sentence_hours);
  write_f64_halves(out, v.cell_hours_left);
  codec::write_bool(out, v.cell_asleep);
  codec::write_bool(out, v.cell_door_open);

  write_opt_text(out, v.kept_town_name);
  codec::write_varint_i64(out, v.kept_things);
  codec::write_varint_i64(out, v.kept_gold);

  write_opt_text(out, v.hunt_town_name);
  codec::write_varint_u32(out, v.hunt_seers);
  codec::write_bool(out, v.hunt_seen_now);
  codec::write_bool(out, v.hunt_fighting);
  codec::write_bool(out, v.hunt_yielded);

  write_opt_text(out, v.body_name);
  codec::write_bool(out, v.body_flag);

  codec::write_varint_i64(out, v.seen_tick);
  write_f64_halves(out, v.price_factor);
  // Three states: no answer is the byte 0, a present false is 1 0 and a present true is 1 1.
  codec::write_tag(out, v.watched.has_value());
  if (v.watched) codec::write_bool(out, *v.watched);
}

// `v` may still hold an earlier view, so each field is overwritten and the lists are emptied
// before they are filled.
Decoded<void> read_view(Cursor& c, LawView& v) {
  OV_TRY(v.lock_progress, codec::read_optional(c, read_finite_f64));
  OV_TRY(const std::uint32_t towns, read_bounded_count(c, kMaxLawTowns, kTownBytes));
  // Without this the towns of the earlier view would stay in front of the new ones.
  v.wanted.clear();
  for (std::uint32_t i = 0; i < towns; ++i) {
    WantedTown town;
    OV_TRY(town.name, codec::read_string(c, kMaxLawName));
    OV_TRY(town.town, codec::read_varint_u32(c));
    OV_TRY(town.bounty, read_finite_f64(c));
    v.wanted.push_back(std::move(town));
  }
  OV_TRY(const std::uint32_t notes, read_bounded_count(c, kMaxLawNotes, kNoteBytes));
  v.notes.clear();
  for (std::uint32_t i = 0; i < notes; ++i) {
    OV_TRY(std::string note, codec::read_string(c, kMaxLawNote));
    v.notes.push_back(std::move(note));
  }

  OV_TRY(v.here_name, codec::read_opt_string(c, kMaxLawName));
  OV_TRY(v.here_standing, read_finite_f64(c));
  OV_TRY(v.here_bounty, read_finite_f64(c));
  OV_TRY(v.here_town, codec::read_varint_u32(c));

  OV_TRY(v.demand_by, codec::read_opt_string(c, kMaxLawName));
  OV_TRY(v.demand_town_name, codec::read_string(c, kMaxLawName));
  OV_TRY(v.demand_until, codec::read_varint_i64(c));
  OV_TRY(v.demand_by_person, codec::read_varint_u32(c));
  OV_TRY(v.demand_fine, codec::read_varint_u32(c));
  // Written from a 64-bit varint but kept in 32 bits, as are the two kept amounts below, so these
  // three go through the range check.
  OV_TRY(v.demand_stolen, read_i32(c));
  OV_TRY(v.demand_affordable, codec::read_bool(c));

  OV_TRY(v.cell_label, codec::read_opt_string(c, kMaxLawName));
  OV_TRY(v.cell_escort, codec::read_opt_string(c, kMaxLawName));
  OV_TRY(v.cell_sentence_hours, read_finite_f64(c));
  OV_TRY(v.cell_hours_left, read_finite_f64(c));
  OV_TRY(v.cell_asleep, codec::read_bool(c));
  OV_TRY(v.cell_door_open, codec::read_bool(c));

  OV_TRY(v.kept_town_name, codec::read_opt_string(c, kMaxLawName));
  OV_TRY(v.kept_things, read_i32(c));
  OV_TRY(v.kept_gold, read_i32(c));

  OV_TRY(v.hunt_town_name, codec::read_opt_string(c, kMaxLawName));
  OV_TRY(v.hunt_seers, codec::read_varint_u32(c));
  OV_TRY(v.hunt_seen_now, codec::read_bool(c));
  OV_TRY(v.hunt_fighting, codec::read_bool(c));
  OV_TRY(v.hunt_yielded, codec::read_bool(c));

  OV_TRY(v.body_name, codec::read_opt_string(c, kMaxLawName));
  OV_TRY(v.body_flag, codec::read_bool(c));

  OV_TRY(v.seen_tick, codec::read_varint_i64(c));
  OV_TRY(v.price_factor, read_finite_f64(c));
  OV_TRY(v.watched, codec::read_optional(c, [](Cursor& in) { return codec::read_bool(in); }));
  return {};
}

}  // namespace own_law_impl

// An empty record takes two bytes, a 0 for the reports and a 0 for the absent view.
void write_own_law(ov_net::codec::Bytes& out, const OwnLaw& law) {
  using namespace own_law_impl;
  codec::write_varint_u32(out, law.reports);
  codec::write_tag(out, law.view.has_value());
  if (law.view) write_view(out, *law.view);
}

ov_net::codec::Decoded<void> read_own_law(ov_net::codec::Cursor& c, OwnLaw& out) {
  using namespace own_law_impl;
  OV_TRY(out.reports, codec::read_varint_u32(c));
  OV_TRY(const bool viewed, codec::read_tag(c));
  if (!viewed) {
    // A view left from an earlier read must go, or the player would seem to keep a standing the
    // host no longer reports.
    out.view.reset();
    return {};
  }
  // An existing view is read over in place, so its lists keep the storage they already have.
  if (!out.view) out.view.emplace();
  return read_view(c, *out.view);
}

}  // namespace ov_sim::net::replica
