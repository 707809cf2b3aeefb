/*
 * Decodes the props section front to back: a count, then for each prop a common part, a payload
 * length and the payload. read_list takes the common part, cuts the payload out by its length and
 * hands it to read_payload, which picks the kind's list and reader. Each reader consumes its
 * fields in file order, so its reads cannot be swaped freely. On failure read_props returns the
 * error text and no partial lists.
 */
#include "ov_world/props.hpp"

#include "ov_base/try.hpp"
#include "ov_world/chunk_cursor.hpp"
#include "ov_world/internal/fixed_point.hpp"

#include <fmt/format.h>

namespace ov_world::props {

using namespace chunk_data;
using chunk_file::ChunkCursor;

namespace {

// The readers below are written once for both cursors (chunk_cursor.hpp): the section is read through the
// quick one first. `Status<In>` and `Result<In, T>` are what a step over cursor `In` gives.
template <class In>
using Status = std::expected<void, typename In::Error>;
template <class In, class T>
using Result = std::expected<T, typename In::Error>;

// A single comparison with count covers the normal case. A refused byte goes through
// value_from_byte only for its error text, so 5 as a DeckForm gives "DeckForm 5".
template <class E, class In>
Result<In, E> value(In& in) {
  OV_TRY(const std::uint8_t byte, in.u8());
  if (byte < ValueType<E>::count) [[likely]]
    return E{byte};
  return std::unexpected(value_from_byte<E>(byte).error());
}

template <class In>
Result<In, double> varint_256ths(In& in) {
  OV_TRY(const std::uint64_t v, in.varint());
  return internal::from_256ths(static_cast<double>(v));
}

// Finer steps than varint_256ths: 2048 gives 0.5 here but 8.0 there, so the two cannot be
// exchanged.
template <class In>
Result<In, double> varint_4096ths(In& in) {
  OV_TRY(const std::uint64_t v, in.varint());
  return internal::from_4096ths(static_cast<double>(v));
}

template <class In>
Result<In, double> scaled_zigzag(In& in) {
  OV_TRY(const std::int32_t v, in.zigzag_i32());
  return internal::from_256ths(v);
}

template <class In>
Status<In> read_ladder(In& in, LadderProp& p) {
  OV_TRY(const double dx, scaled_zigzag(in));
  OV_TRY(const double dy, scaled_zigzag(in));
  OV_TRY(const double dz, scaled_zigzag(in));
  OV_TRY(p.w, varint_256ths(in));
  // The file holds the top as an offset from the prop's own position, so p.x, p.y and p.z must
  // already be filled in; read_into copies the base first.
  p.top = {p.x + dx, p.y + dy, p.z + dz};
  return {};
}

template <class In>
Status<In> read_door(In& in, DoorProp& p) {
  OV_TRY(p.a, in.u32_varint());
  OV_TRY(p.b, in.u8());
  OV_TRY(const double dx, scaled_zigzag(in));
  OV_TRY(const double dz, scaled_zigzag(in));
  p.second = {p.x + dx, p.z + dz};
  OV_TRY(p.c, in.u8());
  OV_TRY(p.l1, varint_4096ths(in));
  OV_TRY(p.l2, varint_256ths(in));
  OV_TRY(p.l3, varint_256ths(in));
  // One byte packs bits 0 and 1 as they are, bit 2 inverted, and the lock in bits 3 and 4. For
  // example 0b10011 gives true, true, true and Lock 2. A lock of 3 is refused, and bits 5 to 7 are
  // ignored.
  OV_TRY(const std::uint8_t flags, in.u8());
  p.bit0 = (flags & 1) != 0;
  p.bit1 = (flags & 2) != 0;
  p.not_bit2 = (flags & 4) == 0;
  OV_TRY(p.lock, value_from_byte<Lock>((flags >> 3) & 3));
  OV_TRY(p.p, in.zigzag_i32());
  OV_TRY(p.q, in.zigzag_i32());
  OV_TRY(p.key_kind, value<DoorKeyKind>(in));
  OV_TRY(p.r, in.u32_varint());
  OV_TRY(p.d, in.u8());
  return {};
}

template <class In>
Status<In> read_deck(In& in, DeckProp& p) {
  OV_TRY(p.form, value<DeckForm>(in));
  OV_TRY(p.a, varint_256ths(in));
  OV_TRY(p.b, varint_256ths(in));
  OV_TRY(p.c, scaled_zigzag(in));
  OV_TRY(p.e, scaled_zigzag(in));
  OV_TRY(p.f, scaled_zigzag(in));
  // Other forms end here and keep the defaults for g, h and treads; bytes that follow anyway are
  // refused by read_list as left over.
  if (p.form != DeckForm{3}) return {};
  OV_TRY(p.g, scaled_zigzag(in));
  OV_TRY(p.h, varint_256ths(in));
  OV_TRY(const std::uint64_t n, in.varint());
  // A tread takes at least one byte, so a count above the bytes left cannot be met. Checking
  // before reserve keeps a damaged count from asking for a huge allocation.
  if (n > in.remaining()) return std::unexpected(fmt::format("deck {}: {} treads", p.id, n));
  p.treads.reserve(static_cast<std::size_t>(n));
  std::int64_t sum = 0;  // at most 2^24 deltas of at most 2^31: no overflow
  for (std::uint64_t k = 0; k < n; ++k) {
    OV_TRY(const std::int32_t d, in.zigzag_i32());
    // Treads are stored as differences: 256, 256, -128 add up to 256, 512, 384, which give 1.0,
    // 2.0 and 1.5.
    sum += d;
    p.treads.push_back(internal::from_256ths(static_cast<double>(sum)));
  }
  return {};
}

template <class In>
Status<In> read_bed(In& in, BedProp& p) {
  OV_TRY(p.a, in.u32_varint());
  OV_TRY(p.b, in.zigzag_i32());
  OV_TRY(p.c, in.zigzag_i32());
  OV_TRY(p.d, in.u32_varint());
  return {};
}

// Source 1 and the other sources have different layouts. Both branches write the same eight
// fields, giving those absent from their layout a fixed filler, so whichever branch runs leaves
// none of them unset. A field added to one branch needs a value in the other.
template <class In>
Status<In> read_chest(In& in, ChestProp& p) {
  OV_TRY(p.source, value<ChestSource>(in));
  if (p.source == ChestSource{1}) {
    OV_TRY(p.size, value<Size>(in));
    OV_TRY(p.a, in.u32_varint());
    OV_TRY(p.b, in.u32_varint());
    OV_TRY(const std::uint8_t f, in.u8());
    p.flag = f != 0;
    p.container = ContainerKind{0};
    p.c = 0xFFFFFFFFu;
    p.e = -1;
    p.g = 0xFFFFFFFFu;
  } else {
    OV_TRY(p.container, value<ContainerKind>(in));
    OV_TRY(p.c, in.u32_varint());
    OV_TRY(p.b, in.u32_varint());
    OV_TRY(p.e, in.zigzag_i32());
    OV_TRY(p.g, in.u32_varint());
    p.size = Size{0};
    p.a = 0xFFFFFFFFu;
    p.flag = false;
  }
  return {};
}

template <class In>
Status<In> read_den(In& in, DenProp& p) {
  OV_TRY(p.a, in.u32_varint());
  OV_TRY(p.dwellers, value<Dwellers>(in));
  OV_TRY(p.size, value<Size>(in));
  OV_TRY(p.b, in.u8());
  OV_TRY(const std::uint8_t f, in.u8());
  p.flag = f != 0;
  return {};
}

template <class In>
Status<In> read_stall(In& in, StallProp& p) {
  OV_TRY(p.a, in.u32_varint());
  OV_TRY(p.raw, in.u32());
  return {};
}

template <class In>
Status<In> read_seat(In& in, SeatProp& p) {
  OV_TRY(p.form, value<SeatForm>(in));
  OV_TRY(p.a, in.zigzag_i32());
  OV_TRY(p.b, in.zigzag_i32());
  return {};
}

template <class In>
Status<In> read_landmark(In& in, LandmarkProp& p) {
  OV_TRY(p.kind, value<LandmarkKind>(in));
  OV_TRY(p.a, in.u32_varint());
  OV_TRY(p.l, varint_4096ths(in));
  return {};
}

template <class In>
Status<In> read_tree(In& in, TreeProp& p) {
  OV_TRY(const std::uint8_t bits, in.u8());
  OV_TRY(p.a, varint_256ths(in));
  OV_TRY(p.b, varint_256ths(in));
  p.bit0 = (bits & 1) != 0;
  p.bit1 = (bits & 2) != 0;
  p.bit2 = (bits & 4) != 0;
  return {};
}

// Reads one record of kind `Prop` with `read` from the payload and appends it to `list`.
template <class Prop, class In, class Read>
Status<In> read_into(std::vector<Prop>& list, const PropBase& base, In& payload, Read read) {
  // Filled in its slot: built apart and moved in, its narrow stores were read back by wide loads, which
  // stall. A failure drops the whole section.
  Prop& p = list.emplace_back();
  static_cast<PropBase&>(p) = base;
  return read(payload, p);
}

// Only numbers below kPropKindCount get here, as read_list skips the rest. Without a default label
// a compiler can warn of an enumerator that has no case.
template <class In>
Status<In> read_payload(PropKind kind, const PropBase& base, In& in, PropLists& lists) {
  switch (kind) {
    case PropKind::Ladder:
      return read_into(lists.ladders, base, in, read_ladder<In>);
    case PropKind::Door:
      return read_into(lists.doors, base, in, read_door<In>);
    case PropKind::Deck:
      return read_into(lists.decks, base, in, read_deck<In>);
    case PropKind::Bed:
      return read_into(lists.beds, base, in, read_bed<In>);
    case PropKind::Chest:
      return read_into(lists.chests, base, in, read_chest<In>);
    case PropKind::Board:
      return read_into(lists.boards, base, in, [](In& c, BoardProp& p) -> Status<In> {
        OV_TRY(p.a, c.u32_varint());
        return {};
      });
    case PropKind::Waystone:
      return read_into(lists.waystones, base, in, [](In& c, WaystoneProp& p) -> Status<In> {
        OV_TRY(p.a, c.u32_varint());
        return {};
      });
    case PropKind::Den:
      return read_into(lists.dens, base, in, read_den<In>);
    case PropKind::Stall:
      return read_into(lists.stalls, base, in, read_stall<In>);
    case PropKind::Seat:
      return read_into(lists.seats, base, in, read_seat<In>);
    case PropKind::Forage:
      return read_into(lists.forages, base, in, [](In& c, ForageProp& p) -> Status<In> {
        OV_TRY(p.a, c.u8());
        return {};
      });
    case PropKind::Landmark:
      return read_into(lists.landmarks, base, in, read_landmark<In>);
    case PropKind::Fire:
      return read_into(lists.fires, base, in, [](In&, FireProp&) -> Status<In> { return {}; });
    case PropKind::Tree:
      return read_into(lists.trees, base, in, read_tree<In>);
  }
  return {};
}

// The whole section: the prop count, the props and the end.
template <class In>
Status<In> read_list(In& cursor, double origin_x, double origin_z, PropLists& lists) {
  OV_TRY(const std::uint64_t count, cursor.varint());
  // Every prop takes at least ten bytes.
  if (count > cursor.remaining() / 10 + 1) {
    return std::unexpected(fmt::format("{} props: more than the section holds", count));
  }
  for (std::uint64_t n = 0; n < count; ++n) {
    OV_TRY(const std::uint8_t kind, cursor.u8());
    PropBase base;
    OV_TRY(base.id, cursor.u32_varint());
    OV_TRY(const std::int32_t x, cursor.zigzag_i32());
    OV_TRY(const std::int32_t y, cursor.zigzag_i32());
    OV_TRY(const std::int32_t z, cursor.zigzag_i32());
    OV_TRY(const std::int16_t a, cursor.i16());
    OV_TRY(const std::int16_t b, cursor.i16());
    // With an origin of 64, a stored 512 becomes 2 + 64 = 66. Height has no origin added.
    base.x = internal::from_256ths(x) + origin_x;
    base.y = internal::from_256ths(y);
    base.z = internal::from_256ths(z) + origin_z;
    base.facing = {internal::from_32767ths(a), internal::from_32767ths(b)};
    OV_TRY(const std::uint64_t length, cursor.varint());
    // Taken before the kind is looked at, so an unknown kind is stepped over by its length and the
    // next prop still starts in the right place.
    OV_TRY(const auto payload_bytes, cursor.bytes(length));
    if (kind >= kPropKindCount) continue;
    const auto prop_kind = static_cast<PropKind>(kind);
    // A cursor of its own keeps a reader from running into the next prop, and makes positions in
    // its errors count from the payload's start.
    In payload(payload_bytes);
    OV_CHECK(read_payload(prop_kind, base, payload, lists));
    if (!payload.at_end()) {
      return std::unexpected(
          fmt::format("{} {}: {} bytes left over", prop_kind_text(prop_kind), base.id, payload.remaining()));
    }
  }
  if (!cursor.at_end()) return std::unexpected(fmt::format("props: {} bytes left over", cursor.remaining()));
  return {};
}

}  // namespace

std::expected<PropLists, std::string> read_props(std::span<const std::uint8_t> bytes, double origin_x,
                                                 double origin_z) {
  ChunkCursor cursor(bytes);
  PropLists lists;
  // The second lambda empties the lists for a new attempt, since the quick read may have appended
  // props before it failed; without it they would appear twice.
  OV_CHECK(chunk_file::read_quickly_or_checked(
      cursor, [&](auto& in) { return read_list(in, origin_x, origin_z, lists); }, [&] { lists = PropLists{}; }));
  return lists;
}

}  // namespace ov_world::props
