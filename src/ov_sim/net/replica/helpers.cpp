#include "ov_sim/net/replica/helpers.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/try.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/keyed_list.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <expected>
#include <limits>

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

void RoutePoints::push_back(const RoutePoint& point) {
  xz.push_back({static_cast<double>(point.x) / 100.0, static_cast<double>(point.z) / 100.0});
  heights.push_back(point.height == kNoHeight ? std::numeric_limits<double>::quiet_NaN()
                                              : static_cast<double>(point.height) / 100.0);
}

bool operator==(const RoutePoints& a, const RoutePoints& b) {
  if (a.xz != b.xz || a.heights.size() != b.heights.size()) return false;
  for (std::size_t i = 0; i < a.heights.size(); ++i) {
    if (std::bit_cast<std::uint64_t>(a.heights[i]) != std::bit_cast<std::uint64_t>(b.heights[i])) return false;
  }
  return true;
}

ov_ecs::Entity spawn_replicated(ov_ecs::World& world, std::uint32_t id, std::uint8_t kind) {
  const ov_ecs::Entity entity = world.spawn(components::Id{id}, components::Kind{kind});
  world.resource_mut<ids::Ids>().map[id] = entity;
  return entity;
}

RoutePoints& SharedRoutePoints::writable() {
  shared_.reset();
  if (!own_ || own_.use_count() != 1) own_ = std::make_shared<RoutePoints>();
  shared_ = own_;
  return *own_;
}

void SharedRoutePoints::assign(RoutePoints points) {
  shared_.reset();
  if (!own_ || own_.use_count() != 1) own_ = std::make_shared<RoutePoints>();
  *own_ = std::move(points);
  shared_ = own_;
}

const RoutePoints& SharedRoutePoints::empty_points() {
  static const RoutePoints kEmpty;
  return kEmpty;
}

PersonRecord* PeopleWriter::people_room(std::size_t more) {
  const std::size_t need = people_count_ + more;
  // Grows by half at least, so that a state larger than any before grows its list a few times only.
  if (people_.size() < need) people_.resize(std::max(need, people_.size() + people_.size() / 2));
  return people_.data() + people_count_;
}

RoutePoints& PeopleWriter::points_room(std::size_t need) {
  if (out_ == nullptr) {
    // The first write: the baseline's points go into the buffer ahead, in one block, as the baseline's people
    // do (`copy_baseline_people`); runs that keep their index need no copy of their own then.
    out_ = &points_.writable();
    const std::size_t count = prev_.size();
    if (out_->xz.size() < count) {
      out_->xz.resize(count);
      out_->heights.resize(count);
    }
    if (count != 0) {
      std::memcpy(out_->xz.data(), prev_.xz.data(), count * sizeof(prev_.xz[0]));
      std::memcpy(out_->heights.data(), prev_.heights.data(), count * sizeof(prev_.heights[0]));
    }
    points_in_place_ = count;
  }
  if (out_->xz.size() < need) {
    const std::size_t grown = std::max(need, out_->xz.size() + out_->xz.size() / 2);
    out_->xz.resize(grown);
    out_->heights.resize(grown);
  }
  return *out_;
}

void PeopleWriter::flush_run() {
  const std::uint64_t count = run_end_ - run_begin_;
  if (count != 0) {
    RoutePoints& out = points_room(run_at_ + count);
    // Points are written at rising indices only: the waiting run's place still holds the copy made ahead.
    if (run_at_ != run_begin_ || run_end_ > points_in_place_) {
      std::memcpy(out.xz.data() + run_at_, prev_.xz.data() + run_begin_, count * sizeof(prev_.xz[0]));
      std::memcpy(out.heights.data() + run_at_, prev_.heights.data() + run_begin_,
                  count * sizeof(prev_.heights[0]));
    }
  }
  run_begin_ = run_end_;
  run_at_ = points_count_;
}

std::uint32_t PeopleWriter::place_run(std::uint64_t first, std::uint64_t count) {
  const auto at = static_cast<std::uint32_t>(points_count_);
  if (count == 0) return at;
  if (first != run_end_ || run_begin_ == run_end_) {
    flush_run();
    run_begin_ = first;
    run_end_ = first;
    run_at_ = points_count_;
  }
  run_end_ += count;
  points_count_ += count;
  return at;
}

void PeopleWriter::copy_baseline_people(std::span<const PersonRecord> prev_people) {
  if (prev_people.empty()) return;
  PersonRecord* to = people_room(prev_people.size());
  std::memcpy(static_cast<void*>(to), prev_people.data(), prev_people.size() * sizeof(PersonRecord));
  people_in_place_ = prev_people.size();
}

void PeopleWriter::carry_block(std::span<const PersonRecord> records, std::size_t source, std::uint64_t start,
                               std::uint64_t count) {
  PersonRecord* to = people_room(records.size());
  // Records are written at rising indices only: from `people_count_` on, the copy made ahead is untouched.
  const bool in_place = source == people_count_ && source + records.size() <= people_in_place_;
  if (!in_place) std::memcpy(static_cast<void*>(to), records.data(), records.size() * sizeof(PersonRecord));
  people_count_ += records.size();
  const std::uint32_t at = place_run(start, count);
  // Each run moves by the same distance; a block moved down wraps, and so does the sum back.
  const auto shift = static_cast<std::uint32_t>(at - start);
  if (shift == 0) return;
  for (std::size_t k = 0; k < records.size(); ++k) to[k].first_point += shift;
}

void PeopleWriter::push_without_points(PersonRecord person) {
  person.first_point = static_cast<std::uint32_t>(points_count_);
  person.point_count = 0;
  push(person);
}

void PeopleWriter::push_with_baseline_run(PersonRecord person, std::uint64_t first, std::uint64_t count) {
  person.first_point = place_run(first, count);
  person.point_count = static_cast<std::uint32_t>(count);
  push(person);
}

std::uint32_t PeopleWriter::begin_route() {
  flush_run();
  return static_cast<std::uint32_t>(points_count_);
}

void PeopleWriter::push_route_point(const RoutePoint& point) {
  RoutePoints& out = points_room(points_count_ + 1);
  out.xz[points_count_] = {static_cast<double>(point.x) / 100.0, static_cast<double>(point.z) / 100.0};
  out.heights[points_count_] = point.height == kNoHeight ? std::numeric_limits<double>::quiet_NaN()
                                                         : static_cast<double>(point.height) / 100.0;
  ++points_count_;
  run_begin_ = run_end_;
  run_at_ = points_count_;
}

void PeopleWriter::push(const PersonRecord& person) {
  *people_room(1) = person;
  ++people_count_;
}

void PeopleWriter::finish() {
  // Trimmed lists keep nothing of the copies made ahead past their ends: writing on after `finish` must not
  // take what grows back there for them.
  people_.resize(people_count_);
  people_in_place_ = std::min(people_in_place_, people_count_);
  if (out_ == nullptr) {
    // Nothing written yet: either every baseline point waits, in place, or there are no points at all.
    if (run_begin_ == 0 && run_at_ == 0 && run_end_ == prev_.size() && points_count_ == prev_.size()) {
      points_.share(prev_shared_);
      return;
    }
    if (points_count_ == 0) {
      points_.clear();
      return;
    }
  }
  flush_run();
  if (out_ == nullptr) return;  // nothing was waiting either
  out_->xz.resize(points_count_);
  out_->heights.resize(points_count_);
  points_in_place_ = std::min(points_in_place_, points_count_);
}

void carry_forward(RemovedCursor& removed, PeopleWriter& out, PeopleCursor& prev, bool bounded,
                   std::uint32_t bound) {
  const std::span<const PersonRecord> items = prev.items;
  const std::size_t prev_count = out.prev_points().size();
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
    if (end > prev_count) {
      out.push_without_points(*record);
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
      if (next.first_point != end || end + next.point_count > prev_count) break;
      end += next.point_count;
    }
    out.carry_block(items.subspan(prev.next, last - prev.next), prev.next, start, end - start);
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
