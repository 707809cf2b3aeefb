/*
 * Picks the persons a member is sent and turns them into integer records. capture_people filters
 * by state and distance, separates persons the base holds from newcomers, limits the newcomers,
 * sorts the result by id and calls person_record in that order. The routes share one points
 * vector, where a record marks its run by first index and count, so the runs lie in record order.
 */
#include "ov_host/snapshot/people_capture.hpp"

#include "ov_base/numeric.hpp"
#include "ov_sim/view/people_views.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_host::snapshot {

namespace {

namespace people = ov_sim::systems::people;
namespace path = ov_sim::systems::people::path;
namespace replica = ov_sim::net::replica;
namespace view = ov_sim::view;
using ov_sim::net::replica::PersonRecord;

// Metres as the wire's centimetres.
std::int64_t wire_centimetres(double metres) { return ov_base::saturating_cast<std::int64_t>(std::round(metres * 100.0)); }

// Radians as the wire's 1/65536 turns, in the u16 range.
std::int64_t wire_turns(double radians) {
  // The cast to u16 wraps the angle to one turn: minus a quarter turn is -16384 units, which
  // becomes 49152, the same direction.
  const auto units = ov_base::saturating_cast<std::int64_t>(std::round(radians * (65536.0 / (2.0 * std::numbers::pi))));
  return static_cast<std::int64_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(units)));
}

}  // namespace

PersonRecord person_record(const people::Person& person, const ov_realm::Realm& realm, std::uint64_t tick,
                           std::vector<replica::RoutePoint>& points) {
  PersonRecord r;
  r.id = person.realm_index;
  // Taken before any point is appended, so the run starts where the previous person's ended.
  r.first_point = static_cast<std::uint32_t>(points.size());
  std::int64_t flags = 0;
  const std::span<const path::Point> route =
      person.path ? std::span<const path::Point>(person.path->path.points) : std::span<const path::Point>();
  if (!route.empty()) {
    const people::Walk& walk = *person.path;
    flags |= replica::kPersonMoves;
    if (person.backwards != 0) flags |= view::kPersonBackwards;
    const std::span<const double> heights = path::heights_of(walk.path);
    if (!heights.empty()) flags |= replica::kPersonRouteHeights;
    // A single point has no step to measure, so it never counts as whole metres. Steps are
    // compared after rounding: x from 3.004 to 4.0 is 300 to 400, a step of 100.
    bool whole_metres = route.size() > 1;
    for (std::size_t i = 0; i < route.size(); ++i) {
      replica::RoutePoint point{wire_centimetres(route[i].x), wire_centimetres(route[i].z), replica::kNoHeight};
      // Where the heights end early or hold NaN, the point keeps kNoHeight.
      if (i < heights.size() && !std::isnan(heights[i])) point.height = wire_centimetres(heights[i]);
      if (i > 0) {
        // This reference is used only before the push_back below, which may reallocate the vector
        // and leave it dangling.
        const replica::RoutePoint& before = points.back();
        whole_metres = whole_metres && (point.x - before.x) % 100 == 0 && (point.z - before.z) % 100 == 0;
      }
      points.push_back(point);
    }
    if (whole_metres) flags |= replica::kPersonCoarseSteps;
    r.x = points[r.first_point].x;
    r.z = points[r.first_point].z;
    // The people move before the clock does: at the clock's tick a walker stands where its walk had it a tick
    // before, and the replica, which places it at the snapshot's tick, is sent the start a tick later.
    r.route_start = ov_base::saturating_cast<std::int64_t>(std::round((walk.start_tick + 1.0) * 1000.0));
    r.speed = ov_base::saturating_cast<std::int64_t>(std::round(walk.speed * 1000.0));
  } else {
    r.x = wire_centimetres(person.x);
    r.z = wire_centimetres(person.z);
  }
  r.point_count = static_cast<std::uint32_t>(points.size() - r.first_point);
  if (person.ground_y) {
    flags |= view::kPersonOwnHeight | replica::kPersonHasHeight;
    r.height = wire_centimetres(*person.ground_y);
  }
  if (view::person_alt_act(person, realm) != 0) flags |= view::kPersonAltAct;
  r.flags = flags;
  r.heading = wire_turns(person.heading);
  // Index 0 goes out as 1; widening to 64 bits before the addition keeps the largest u32 from
  // wrapping.
  if (const std::optional<std::uint32_t> busy = view::person_busy_with(person)) r.value_7 = std::int64_t{*busy} + 1;
  r.value_8 = person.act;
  r.value_10 = person.look_at;
  // The end is exclusive: with talk_until 120, tick 119 still sends the partner and tick 120 sends
  // 0.
  r.value_11 = person.talk_until > static_cast<std::int64_t>(tick) ? person.talk_with : 0;
  return r;
}

void capture_people(const people::People& people, std::uint64_t tick, double x, double z,
                    std::span<const PersonRecord> base, std::vector<PersonRecord>& out,
                    std::vector<replica::RoutePoint>& points) {
  // Emptied before the early return, so reused vectors do not keep the people of an earlier call.
  out.clear();
  points.clear();
  if (!people.views_realm) return;
  struct Fresh {
    double distance2 = 0.0;
    const people::Person* person = nullptr;
  };
  std::vector<const people::Person*> sent;
  std::vector<Fresh> fresh;
  constexpr double kReach2 = view::kPeopleSendReach * view::kPeopleSendReach;
  for (const people::Person& person : people.persons) {
    // This comes before the base lookup, so a person the member already holds drops out as well.
    if (person.at_spot != 0 || person.gone != 0 || person.held != 0) continue;
    const double dx = person.x - x;
    const double dz = person.z - z;
    const double d2 = dx * dx + dz * dz;
    // Written as a negation so that a NaN distance is skipped too; a distance equal to the reach
    // passes.
    if (!(d2 <= kReach2)) continue;
    // The search relies on the order of base: in an unsorted one a held person could be missed and
    // fall under the limits for newcomers.
    if (std::ranges::binary_search(base, person.realm_index, {}, &PersonRecord::id)) {
      sent.push_back(&person);
    } else {
      fresh.push_back({d2, &person});
    }
  }
  // Equal distances fall back to realm_index, so the choice does not depend on the order of
  // persons.
  std::ranges::sort(fresh, [](const Fresh& a, const Fresh& b) {
    return a.distance2 != b.distance2 ? a.distance2 < b.distance2 : a.person->realm_index < b.person->realm_index;
  });
  // With room left for 30 points, a route of 40 is passed over uncounted and a route of 20 behind
  // it is taken. A person without a path costs no points and uses up only the head count.
  std::size_t taken = 0;
  std::size_t new_points = 0;
  for (const Fresh& f : fresh) {
    if (taken == view::kNewPeoplePerSnapshot) break;
    const std::size_t route = f.person->path ? f.person->path->path.points.size() : 0;
    // A long route waits for a snapshot with room for it; shorter ones behind it may still come.
    if (new_points + route > view::kNewRoutePointsPerSnapshot) continue;
    new_points += route;
    ++taken;
    sent.push_back(f.person);
  }
  // Held persons and newcomers were appended as separate groups; sorting restores the id order
  // that the binary search needs when this output serves as a later base.
  std::ranges::sort(sent, {}, &people::Person::realm_index);
  out.reserve(sent.size());
  for (const people::Person* person : sent) out.push_back(person_record(*person, *people.views_realm, tick, points));
}

}  // namespace ov_host::snapshot
