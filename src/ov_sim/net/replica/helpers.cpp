#include "ov_sim/net/replica/helpers.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/try.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/keyed_list.hpp"

#include <expected>

namespace ov_sim::net::replica {

std::int64_t& person_field(PersonRecord& person, unsigned k) {
  switch (k) {
    case 1: return person.flags;
    case 2: return person.x;
    case 3: return person.z;
    case 4: return person.heading;
    case 5: return person.route_start;
    case 6: return person.speed;
    case 7: return person.value_7;
    case 8: return person.value_8;
    case 9: return person.height;
    case 10: return person.value_10;
    case 11: return person.value_11;
    default: ov_base::fatal("a person has fields 1 to 11, not {}", k);
  }
}

ov_ecs::Entity spawn_replicated(ov_ecs::World& world, std::uint32_t id, std::uint8_t kind) {
  const ov_ecs::Entity entity = world.spawn(components::Id{id}, components::Kind{kind});
  world.resource_mut<ids::Ids>().map[id] = entity;
  return entity;
}

void carry_forward(RemovedCursor& removed, std::span<const RoutePoint> prev_points,
                   std::vector<PersonRecord>& people, std::vector<RoutePoint>& points, PeopleCursor& prev,
                   bool bounded, std::uint32_t bound) {
  const std::span<const PersonRecord> items = prev.items;
  while (const PersonRecord* record = prev.peek()) {
    if (bounded && record->id >= bound) return;
    while (removed.peek() != nullptr && *removed.peek() < record->id) removed.take();
    if (removed.peek() != nullptr && *removed.peek() == record->id) {
      removed.take();
      prev.take();
      continue;
    }
    // 64-bit sums: a run near the top of the u32 range must not wrap back inside the list.
    const std::uint64_t start = record->first_point;
    std::uint64_t end = start + record->point_count;
    if (end > prev_points.size()) {
      PersonRecord copy = *record;
      copy.first_point = static_cast<std::uint32_t>(points.size());
      copy.point_count = 0;
      people.push_back(copy);
      prev.take();
      continue;
    }
    // The people after it whose points follow its own in the baseline's list are carried with it as one block
    // (most of a steady snapshot's people): no removed id lies among them and each run stays inside the list.
    std::size_t last = prev.next + 1;
    for (; last < items.size(); ++last) {
      const PersonRecord& next = items[last];
      if (bounded && next.id >= bound) break;
      if (removed.peek() != nullptr && *removed.peek() <= next.id) break;
      if (next.first_point != end || end + next.point_count > prev_points.size()) break;
      end += next.point_count;
    }
    const std::size_t first_new = people.size();
    const std::uint64_t shift = points.size() - start;  // wraps for a block moved down; the sum wraps back
    // Plain pointers, so that both blocks are copied whole.
    people.insert(people.end(), items.data() + prev.next, items.data() + last);
    points.insert(points.end(), prev_points.data() + start, prev_points.data() + end);
    for (std::size_t k = first_new; k < people.size(); ++k) {
      people[k].first_point = static_cast<std::uint32_t>(people[k].first_point + shift);
    }
    prev.next = last;
  }
}

ov_net::codec::Decoded<std::int32_t> read_zigzag_i32(ov_net::codec::Cursor& c) {
  OV_TRY(const std::int64_t value, ov_net::codec::read_varint_i64(c));
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(ov_net::codec::DecodeError::BadValue);
  }
  return static_cast<std::int32_t>(value);
}

ov_net::codec::Decoded<std::uint16_t> read_u16_le(ov_net::codec::Cursor& c) {
  OV_TRY(const std::uint8_t* at, c.take(2));
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

}  // namespace ov_sim::net::replica
