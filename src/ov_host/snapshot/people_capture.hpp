// This file defines what the snapshot writer sends of the towns' persons (section 20): which persons a member
// is sent (`capture_people`) and the record of each (`person_record`), which a replica reads back into the view
// a local game makes (ov_sim/view/people_views.hpp, `replica_person_views` and `fill_people`).
//
//   capture_people(people, tick, knight.x, knight.z, base.people, state.people, state.points);
#pragma once

#include "ov_sim/net/replica/helpers.hpp"
#include "ov_sim/records/people.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace ov_host::snapshot {

// The people record a host sends for `person` at tick `tick`, as `replica_person_views` reads it back into
// the view `fill_people` makes: flags bit 0 walking a path, 1 backwards, 2 its own height, 3 the act's other
// animation, 4 route points with heights, 5 a standing person's height in field 9, 6 every route step a whole
// metre; x and z the path's first point for a walker (else the person's place) in centimetres; the heading;
// the walk's start (thousandths of a tick) and speed (mm/s); `busy_with` + 1, the act, `look_at`, and
// `talk_with` while the talk lasts. The path's points (centimetres) are appended to `points` and the record's
// run set to them. `realm` is the realm the people views were built for.
ov_sim::net::replica::PersonRecord person_record(const ov_sim::systems::people::Person& person,
                                                 const ov_realm::Realm& realm, std::uint64_t tick,
                                                 std::vector<ov_sim::net::replica::RoutePoint>& points);

// The people a host sends at `tick` to a member whose knight stands at (`x`, `z`), written into `out`
// (ascending by id) and `points` (both emptied first): the persons `fill_people` would list within
// `kPeopleSendReach`. Those `base` (the state the member holds, ascending by id) has all go; of the others
// the nearest, within `kNewPeoplePerSnapshot` and `kNewRoutePointsPerSnapshot`. Nothing before the people
// have a realm.
void capture_people(const ov_sim::systems::people::People& people, std::uint64_t tick, double x, double z,
                    std::span<const ov_sim::net::replica::PersonRecord> base,
                    std::vector<ov_sim::net::replica::PersonRecord>& out,
                    std::vector<ov_sim::net::replica::RoutePoint>& points);

}  // namespace ov_host::snapshot
