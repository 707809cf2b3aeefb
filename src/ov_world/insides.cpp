#include "ov_world/insides.hpp"

#include "ov_base/try.hpp"
#include "ov_world/internal/placement_parts.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>

namespace ov_world::insides {

using chunk_data::Placement;
using chunk_file::ChunkCursor;

namespace {

// Counts reserve at most this many elements up front; longer lists grow as they are read.
constexpr std::uint64_t kInsidesReserve = 4096;
constexpr std::uint64_t kPlacementsReserve = 65536;
constexpr std::uint64_t kGroupsReserve = 256;
constexpr std::uint64_t kGroupPlacementsReserve = 64;
constexpr std::uint64_t kMarksReserve = 256;
// The fewest bytes each record takes: a count never reserves more than the bytes left could hold.
constexpr std::uint64_t kInsideBytes = 9;      // key, four one-byte counts or lengths, the extra flag
constexpr std::uint64_t kPlacementBytes = 36;  // a one-byte model, position, rotation, scale, flags, tint
constexpr std::uint64_t kGroupBytes = 21;      // key, point, value, a one-byte count
constexpr std::uint64_t kMarkBytes = 28;       // point and values

// The readers below are written once for both cursors (chunk_cursor.hpp): the section is read through the
// quick one first. `Result<In, T>` is what a step over cursor `In` gives.
template <class In, class T>
using Result = std::expected<T, typename In::Error>;

template <class T, class In>
void reserve_capped(std::vector<T>& list, std::uint64_t count, std::uint64_t cap, const In& in,
                    std::uint64_t record_bytes) {
  list.reserve(static_cast<std::size_t>(std::min({count, cap, in.remaining() / record_bytes})));
}

template <class In>
[[gnu::always_inline]] inline Result<In, std::array<float, 3>> read_f32x3(In& in) {
  std::array<float, 3> v;
  for (float& f : v) {
    OV_TRY(f, in.f32());
  }
  return v;
}

// Reads one placement into `p`, a fresh placement, field by field: built apart and copied in, its narrow
// stores were read back by wide loads, which stall.
template <class In>
[[gnu::always_inline]] inline Result<In, void> read_placement_into(In& in, Placement& p) {
  OV_TRY(const std::uint64_t model, in.varint());
  OV_TRY(p.position, read_f32x3(in));
  OV_TRY(const std::uint8_t omitted, in.u8());
  if (omitted > 3) return std::unexpected(fmt::format("rotation component {}", omitted));
  std::array<std::int16_t, 3> stored;
  for (std::int16_t& s : stored) {
    OV_TRY(s, in.i16());
  }
  p.rotation = internal::rebuild_rotation(omitted, stored);
  OV_TRY(p.scale, read_f32x3(in));
  OV_TRY(p.flags, in.u8());
  for (float& t : p.tint) {
    OV_TRY(const std::uint8_t byte, in.u8());
    t = static_cast<float>(byte) / 100.0f;
  }
  // The index is checked only once the whole record has been read.
  if (model > 65535) return std::unexpected(fmt::format("model {}", model));
  p.model = static_cast<std::uint16_t>(model);
  p.variation = inside_variation(p.position[0], p.position[2]);
  return {};
}

template <class In>
Result<In, std::vector<Placement>> read_placements(In& in, std::uint64_t cap) {
  OV_TRY(const std::uint64_t count, in.varint());
  std::vector<Placement> list;
  reserve_capped(list, count, cap, in, kPlacementBytes);
  for (std::uint64_t k = 0; k < count; ++k) {
    // Filled in its slot; a failure drops the whole list.
    OV_CHECK(read_placement_into(in, list.emplace_back()));
  }
  return list;
}

template <class In>
Result<In, void> read_list(In& in, std::vector<chunk_data::Inside>& insides) {
  OV_TRY(const std::uint64_t count, in.varint());
  reserve_capped(insides, count, kInsidesReserve, in, kInsideBytes);
  for (std::uint64_t n = 0; n < count; ++n) {
    chunk_data::Inside inside;
    OV_TRY(inside.key, in.u32());
    OV_TRY(const std::uint64_t draw_length, in.varint());
    if (draw_length > 0) {
      OV_TRY(const auto draw_bytes, in.bytes(draw_length));
      auto draws = ov_buildings::draws::read_draws(draw_bytes);
      if (!draws) return std::unexpected(fmt::format("kit draws: {}", draws.error()));
      inside.kit_draws = std::make_shared<const ov_buildings::draws::KitDraws>(std::move(*draws));
    }
    OV_TRY(inside.placements, read_placements(in, kPlacementsReserve));
    OV_TRY(const std::uint64_t groups, in.varint());
    reserve_capped(inside.groups, groups, kGroupsReserve, in, kGroupBytes);
    for (std::uint64_t g = 0; g < groups; ++g) {
      chunk_data::InsideGroup group;
      OV_TRY(group.key, in.u32());
      OV_TRY(group.point, read_f32x3(in));
      OV_TRY(group.value, in.f32());
      OV_TRY(group.placements, read_placements(in, kGroupPlacementsReserve));
      inside.groups.push_back(std::move(group));
    }
    OV_TRY(const std::uint64_t marks, in.varint());
    reserve_capped(inside.marks, marks, kMarksReserve, in, kMarkBytes);
    for (std::uint64_t m = 0; m < marks; ++m) {
      chunk_data::InsideMark mark;
      OV_TRY(mark.point, read_f32x3(in));
      for (float& v : mark.values) {
        OV_TRY(v, in.f32());
      }
      inside.marks.push_back(mark);
    }
    OV_TRY(const std::uint8_t has_extra, in.u8());
    if (has_extra != 0) {
      std::array<float, 6> extra;
      for (float& v : extra) {
        OV_TRY(v, in.f32());
      }
      inside.extra = extra;
    }
    insides.push_back(std::move(inside));
  }
  return {};
}

}  // namespace

std::uint32_t inside_variation(float x, float z) {
  return (std::bit_cast<std::uint32_t>(x) ^ std::rotl(std::bit_cast<std::uint32_t>(z), 13)) * 0x9E3779B9u;
}

std::expected<Placement, std::string> read_inside_placement(ChunkCursor& in) {
  Placement p;
  OV_CHECK(read_placement_into(in, p));
  return p;
}

std::expected<std::vector<chunk_data::Inside>, std::string> read_insides(ChunkCursor& in) {
  std::vector<chunk_data::Inside> insides;
  OV_CHECK(chunk_file::read_quickly_or_checked(
      in, [&](auto& cursor) { return read_list(cursor, insides); }, [&] { insides.clear(); }));
  return insides;
}

}  // namespace ov_world::insides
