/*
 * Works out a person's journey for one day as a list of timed plan entries, or gives nothing when
 * no journey fits. `day_journey` first deals with the morning after a night away, then lets
 * `destination` choose where the errand leads, joins the places through `way_between_any`, and
 * turns way lengths into hours with `walking_hours`. A trip that is too long, arrives too late or
 * comes home too late is dropped as a whole. One random state, seeded from the day and the
 * person's id, is passed by reference through these steps, so adding, removing or moving a draw
 * changes the later ones. Hours count from 4.0 to 28.0, which is 4 the next morning.
 */
#include "ov_rules/people/journey.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_rules/people/day_schedule.hpp"
#include "ov_rules/people/index.hpp"
#include "ov_rules/people/nav.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_rules/people/ways.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <string_view>

namespace ov_rules::people::travel {

namespace {

using schedule::ActivityCode;
using schedule::make_stay;
using schedule::Point;

// ---- Ways ----

struct PaceRow {
  ActivityCode activity;
  // Stored on the way for its users; `walking_hours` does not read it, so changing it leaves the
  // plan's hours alone.
  double pace;
};

// Kinds 0 and 1 get their activity from the sort of route that was found: `MarketWay` on a
// flagged-only route, `CircuitWay` otherwise. `day_journey` later tests for these codes when it
// labels getting ready and arriving, so a change here reaches those entries too.
PaceRow pace_of(std::uint8_t kind, bool flagged_only) {
  switch (kind) {
    case 0:
    case 1:
      return flagged_only ? PaceRow{ActivityCode::MarketWay, 1.25} : PaceRow{ActivityCode::CircuitWay, 1.25};
    case 2:
      return {ActivityCode::CircuitWay, 1.2};
    case 3:
      return {ActivityCode::ChurchWay, 1.15};
    case 4:
      return {ActivityCode::Stay, 1.35};
    case 5:
      return {ActivityCode::Stay, 2.6};
    case 6:
      return {ActivityCode::DayOutWay, 1.35};
    case 7:
      return {ActivityCode::HuntWay, 1.3};
    case 8:
    case 9:
      return {ActivityCode::Carry, 1.3};
    default:
      return {ActivityCode::ChurchWay, 0.95};
  }
}

// The square of the distance, without a root, so callers compare with squared limits: 4.0 stands
// for 2 m and 0.04 for 0.2 m.
double dist2(Point a, Point b) {
  const double dx = a.x - b.x;
  const double dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// Removes spikes: at the first k where points k and k + 2 lie closer than 2 m, points k + 1 and k + 2 go,
// and the scan starts again.
void remove_doubling_back(std::vector<Point>& pts) {
  for (bool again = true; again;) {
    again = false;
    // Writing the test as `k + 2 < size` keeps it right for lists of fewer than two points, where
    // an unsigned `size - 2` would wrap.
    for (std::size_t k = 0; k + 2 < pts.size(); ++k) {
      if (dist2(pts[k], pts[k + 2]) < 4.0) {
        // Point k + 2 goes along with the tip because point k already stands for nearly the same
        // spot: A, B, C, D with C 1 m from A becomes A, D. Each removal shortens the list by two,
        // so the rescans come to an end.
        pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(k + 1), pts.begin() + static_cast<std::ptrdiff_t>(k + 3));
        again = true;
        break;
      }
    }
  }
}

// Marks the points between `a` and `b` that lie more than 0.45 m off the line through them, recursively.
void thin(const std::vector<Point>& pts, std::size_t a, std::size_t b, std::vector<bool>& keep) {
  if (b <= a + 1) return;
  const double lx = pts[b].x - pts[a].x;
  const double lz = pts[b].z - pts[a].z;
  double len = std::sqrt(lx * lx + lz * lz);
  // When both ends coincide, the cross products below are all 0; dividing by 1 gives distance 0
  // instead of NaN, and no point between them is marked.
  if (len == 0.0) len = 1.0;
  std::size_t far = a;
  double far_d = -1.0;
  for (std::size_t i = a + 1; i < b; ++i) {
    // The cross product divided by the line's length is the distance from the line. For a line
    // from (0, 0) to (10, 0) and the point (5, 1) it is 10 / 10 = 1 m, so that point would be
    // kept.
    const double d = std::abs(lx * (pts[i].z - pts[a].z) - lz * (pts[i].x - pts[a].x)) / len;
    if (d > far_d) {
      far_d = d;
      far = i;
    }
  }
  if (far_d > 0.45) {
    keep[far] = true;
    // `far` lies strictly between `a` and `b`, so both halves are shorter and the recursion ends.
    // The marked point becomes an end of both, and the rest are measured against the new lines.
    thin(pts, a, far, keep);
    thin(pts, far, b, keep);
  }
}

// ---- Journeys ----

// The per-kind limits of a trip.
struct KindLimits {
  // Limit on the outward way's length in metres; at the 2000 m an hour of `walking_hours`, 13000
  // means 6.5 hours on foot.
  double longest_out;
  double latest_arrival;
  // Tested only for trips that return the same day. A value above 24 lies past midnight: 24.5 is
  // half past twelve at night.
  double latest_home;
  ActivityCode town_activity;
};

// A row's position in the table is the trip kind, so rows must not be reordered. A kind past the
// end takes the last row.
KindLimits limits_of(std::uint8_t kind) {
  static constexpr std::array<KindLimits, 12> table = {{
      {13000, 15.0, 21.0, ActivityCode::MarketWay},
      {7000, 15.0, 21.0, ActivityCode::MarketWay},
      {15000, 17.0, 21.0, ActivityCode::CircuitWay},
      {10000, 15.0, 21.0, ActivityCode::Visit},
      {4500, 19.5, 24.5, ActivityCode::Visit},
      {22000, 15.0, 21.0, ActivityCode::Visit},
      {4000, 15.0, 21.0, ActivityCode::Visit},
      {5000, 15.0, 21.0, ActivityCode::Visit},
      {9000, 15.0, 21.0, ActivityCode::Visit},
      {8000, 15.0, 21.0, ActivityCode::Visit},
      {4500, 15.0, 21.0, ActivityCode::Visit},
      {9000, 15.0, 21.0, ActivityCode::Visit},
  }};
  return table[std::min<std::size_t>(kind, table.size() - 1)];
}

// What a person does while walking `way`.
ActivityCode walking(const TravelWay& way) { return static_cast<ActivityCode>(way.activity); }

// A journey draws from the person's stream in the order written; that order is behaviour.
using ov_base::mulberry32_draw;
using ov_base::mulberry32_index;
using ov_base::mulberry32_jitter;

// Makes a place outside any building; a caller that means an indoor spot, such as a pew, sets the
// building and height afterwards.
PlanLocation bare_location(Point p, double heading, realm::SpotKind kind) {
  PlanLocation loc;
  loc.point = p;
  loc.heading = heading;
  loc.building = -1;
  loc.flag = 0;
  loc.kind = kind_code(kind);
  return loc;
}

// The building kind text of building number `number` of place `place`; empty when it is no building of
// the place.
std::string_view building_kind(const realm::PeopleRealm& view, std::uint32_t place, std::int32_t number) {
  const ov_realm::Realm& r = view.realm();
  const ov_realm::RealmPlace& p = at(r.places, place);
  // The number counts within the place, not within the realm. With a first building of 40 and a
  // count of 3, number 2 means building 42 and number 3 gives an empty text. The sign is tested
  // first because the cast would turn a negative number into a huge one.
  if (number < 0 || static_cast<std::uint32_t>(number) >= p.building_count) return {};
  return r.text(
      fields::building_kind(at(r.buildings, std::uint64_t{p.first_building} + static_cast<std::uint32_t>(number))));
}

// The first keyed spot list of `spots` whose key is a building of a kind accepted by `accept` and whose
// list is not empty.
template <class Accept>
const std::pair<std::int32_t, std::vector<PlanLocation>>* keyed_building_list(const realm::PeopleRealm& view,
                                                                              const realm::PlaceSpots& spots,
                                                                              Accept accept) {
  // An entry whose key is no building of the place reaches `accept` with an empty kind, which
  // matches none of the names the callers ask for. The result points into `spots` and lives no
  // longer than its lists.
  for (const auto& entry : spots.keyed_spot_lists) {
    if (!entry.second.empty() && accept(building_kind(view, spots.place, entry.first))) return &entry;
  }
  return nullptr;
}

// Where a trip's errand leads at its destination.
struct Destination {
  PlanLocation place;
  // When set, `day_journey` gives the stay at the target mode 1.
  std::optional<PlanLocation> second;
  ActivityCode activity = ActivityCode::Stay;
};

// Spreads out ring by ring from the way node nearest to `from`, gathers the marked nodes at a
// fitting distance, draws one of them and steps off the way beside it. Without a start node or a
// candidate it returns nothing and takes no draw.
std::optional<Destination> open_country(const realm::PeopleRealm& view, const PlanLocation& from, bool hunt,
                                        std::uint32_t& state) {
  const ov_realm::Realm& r = view.realm();
  const ov_realm::WayGraph& graph = r.way_graph;
  const auto start = ways::nearest_way_node(view.way_cells(), graph, from.point.x, from.point.z, 400.0, false);
  if (!start) return std::nullopt;
  const double near = hunt ? 1000.0 : 400.0;
  const double far = hunt ? 2600.0 : 1600.0;
  std::vector<bool> visited(graph.nodes.size(), false);
  visited[*start] = true;
  std::vector<std::uint32_t> ring{*start};
  std::vector<std::uint32_t> candidates;
  for (int rings = 0; rings < 600 && !ring.empty(); ++rings) {
    std::vector<std::uint32_t> next;
    for (const std::uint32_t node : ring) {
      // The neighbours of a node are the stretch of `neighbours` from its own offset up to the
      // next node's; adding 1 in 64 bits keeps the index from wrapping.
      for (std::uint32_t e = at(graph.offsets, node); e < at(graph.offsets, std::uint64_t{node} + 1); ++e) {
        const std::uint32_t n = at(graph.neighbours, e);
        const ov_realm::Point p = at(graph.nodes, n);
        if (visited[n]) continue;
        const double d = std::sqrt(dist2({p.x, p.z}, from.point));
        // The distance is a straight line from the starting place, not the length walked. Nodes
        // beyond `far` are not spread from either, so a node reachable only through them is not
        // found.
        if (d > far) continue;
        visited[n] = true;
        next.push_back(n);
        // A node past the way nodes (a realm may hold fewer) has no mark to stand beside.
        if (d > near && n < r.way_nodes.size() && r.way_nodes[n].has_first) candidates.push_back(n);
      }
    }
    ring = std::move(next);
  }
  if (candidates.empty()) return std::nullopt;
  // Sorting ties the draw to the node numbers, so the order in which the search met the nodes has
  // no say in the choice.
  std::sort(candidates.begin(), candidates.end());
  const std::uint32_t node = candidates[mulberry32_index(state, candidates.size())];
  const ov_realm::WayNode& mark = at(r.way_nodes, node);
  const ov_realm::Point n = graph.nodes[node];
  const ov_realm::Point along = at(graph.nodes, mark.first);
  double dx = along.x - n.x;
  double dz = along.z - n.z;
  double len = std::sqrt(dx * dx + dz * dz);
  if (len == 0.0) len = 1.0;
  const double k = hunt ? 9.0 : 4.5;
  const double s = mark.side ? 1.0 : -1.0;
  // (-dz, dx) is the way's direction turned by a right angle, and `side` chooses its sign. For a
  // node at (0, 0) with the way running along +x, an outing stands at (0, 4.5) or (0, -4.5), and a
  // hunt 9 m off instead.
  const Point p{n.x + k * s * -dz / len, n.z + k * s * dx / len};
  const double tx = n.x - p.x;
  const double tz = n.z - p.z;
  // Faces from the chosen point back to the way node, with heading 0 looking along -z.
  const double heading = (tx == 0.0 && tz == 0.0) ? 0.0 : ov_base::atan2(-tx, -tz);
  return Destination{bare_location(p, heading, realm::SpotKind::Wild), std::nullopt,
                     hunt ? ActivityCode::HuntWay : ActivityCode::DayOutWay};
}

// Finds the place, an optional second place and the activity for the trip's errand. Each case
// takes its own number of draws, and some take none. Errands that need a place give nothing when
// `d` is null, as it is for open country.
std::optional<Destination> destination(const realm::PeopleRealm& view, const Trip& trip, const realm::PlaceSpots* d,
                                       const PlanLocation& from, std::uint32_t& state) {
  const ActivityCode town_activity = limits_of(trip.kind).town_activity;
  switch (static_cast<Errand>(trip.errand)) {
    case Errand::TownSpot:
    case Errand::OtherSpot: {
      if (d == nullptr) return std::nullopt;
      // The first list that is not empty wins, and only then is a draw taken; falling back to the
      // first venue's standing place takes none.
      for (const auto* list : {&d->spots_c, &d->spots_d, &d->spots_e}) {
        if (!list->empty())
          return Destination{(*list)[mulberry32_index(state, list->size())], std::nullopt, town_activity};
      }
      if (!d->venues.empty() && !d->venues.front().standing.empty()) {
        return Destination{d->venues.front().standing.front(), std::nullopt, town_activity};
      }
      return std::nullopt;
    }
    case Errand::InnSpot: {
      if (d == nullptr || d->venues.empty()) return std::nullopt;
      const realm::Venue& venue = d->venues.front();
      const auto inn = realm::inn_spots(view, d->building_spots, venue.number);
      if (inn && !inn->bar.empty())
        return Destination{inn->bar[mulberry32_index(state, inn->bar.size())], std::nullopt, ActivityCode::Visit};
      if (!venue.standing.empty()) {
        return Destination{venue.standing[mulberry32_index(state, venue.standing.size())], std::nullopt,
                           ActivityCode::Visit};
      }
      return std::nullopt;
    }
    case Errand::ChurchSpot: {
      if (d == nullptr) return std::nullopt;
      const auto* entry = keyed_building_list(view, *d, [](std::string_view k) { return k == "church"; });
      if (entry == nullptr) return std::nullopt;
      // The key cannot be negative here: `building_kind` returned `church` for it, which it does
      // only for numbers within the place.
      const auto b = static_cast<std::size_t>(entry->first);
      std::vector<const realm::IndoorSpot*> pews;
      if (b < d->building_spots.size() && d->building_spots[b]) {
        for (const realm::IndoorSpot& s : *d->building_spots[b]) {
          if (s.action == realm::kActSit && s.flag != 0 && view.text(s.group) == "pray") pews.push_back(&s);
        }
      }
      if (!pews.empty()) {
        const realm::IndoorSpot& s = *pews[mulberry32_index(state, pews.size())];
        PlanLocation pew = bare_location(s.approach, s.heading, realm::SpotKind::Pew);
        pew.height = s.approach_y;
        pew.building = entry->first;
        return Destination{pew, std::nullopt, ActivityCode::Pray};
      }
      // Without a pew the person stands at the first place listed for the church and stays there
      // rather than prays.
      return Destination{entry->second.front(), std::nullopt, ActivityCode::Stay};
    }
    case Errand::HallSpot: {
      if (d == nullptr) return std::nullopt;
      const auto* entry = keyed_building_list(view, *d, [](std::string_view k) {
        return k == "fort" || k == "gate" || k == "king's hall" || k == "watch house";
      });
      // This path takes no draw, while the fallback below takes two.
      if (entry != nullptr) return Destination{entry->second.back(), std::nullopt, ActivityCode::Visit};
      if (d->spots_c.empty()) return std::nullopt;
      // The first draw picks an entry that must be a place to stand; every entry of these spots is one,
      // so only the draw is left of that test. It stays, so that the stream keeps its order.
      mulberry32_index(state, d->spots_c.size());
      return Destination{d->spots_c[mulberry32_index(state, d->spots_c.size())], std::nullopt, ActivityCode::Visit};
    }
    case Errand::BakehouseSpot: {
      if (d == nullptr) return std::nullopt;
      const auto* entry = keyed_building_list(view, *d, [](std::string_view k) { return k == "bakehouse"; });
      if (entry == nullptr) return std::nullopt;
      std::optional<PlanLocation> second = entry->second.front();
      // Home spots are looked up here under four times the building number, so building 3 has key
      // 12. Multiplying as unsigned avoids signed overflow. Without such a spot the second place
      // stays the first one in the building's list.
      if (const auto it = d->home_spots.find(static_cast<std::int32_t>(static_cast<std::uint32_t>(entry->first) * 4u));
          it != d->home_spots.end()) {
        second = it->second;
      }
      return Destination{entry->second.back(), second, ActivityCode::Carry};
    }
    case Errand::OpenCountry:
      if (trip.to != kOpenCountry) return std::nullopt;
      return open_country(view, from, trip.kind == static_cast<std::uint8_t>(TripKind::Hunt), state);
    case Errand::Pasture: {
      if (!trip.spot) return std::nullopt;
      return Destination{bare_location({trip.spot->first, trip.spot->second}, 0.0, realm::SpotKind::Wild), std::nullopt,
                         ActivityCode::ChurchWay};
    }
  }
  return std::nullopt;
}

}  // namespace

// Joins three parts into one line: from the start to its nearest way node, along the way graph,
// and from the last node to the end. It then removes spikes, thins the points, shifts them
// sideways where needed and measures the result. Returns null when either end has no way node in
// reach or no route joins the two nodes.
std::shared_ptr<const TravelWay> way_between(const realm::PeopleRealm& view, std::uint32_t from,
                                             const PlanLocation& start, std::int32_t to, const PlanLocation& end,
                                             std::uint8_t kind, bool flagged_only) {
  const ways::WayIndex& index = view.way_cells();
  const ov_realm::WayGraph& graph = view.realm().way_graph;
  const auto a = ways::nearest_way_node(index, graph, start.point.x, start.point.z, 600.0, flagged_only);
  if (!a) return nullptr;
  const auto b = ways::nearest_way_node(index, graph, end.point.x, end.point.z, 600.0, flagged_only);
  if (!b) return nullptr;
  const ways::WayRoute route = ways::way_route(index, graph, *a, *b, flagged_only);
  if (!route) return nullptr;
  const ov_realm::Point pa = at(graph.nodes, *a);
  const ov_realm::Point pb = at(graph.nodes, *b);
  const std::vector<Point> out = nav::route_between(view.walk_graph(from), start.point, {pa.x, pa.z});
  std::vector<Point> in;
  // A negative `to` means open country, which has no walk graph of its own, so the last stretch is
  // a straight line from the node to the end.
  if (to < 0) {
    in = {{pb.x, pb.z}, end.point};
  } else {
    in = nav::route_between(view.walk_graph(static_cast<std::uint32_t>(to)), {pb.x, pb.z}, end.point);
  }
  std::vector<Point> pts;
  pts.reserve(out.size() + route->size() + in.size());
  const auto push = [&pts](Point p) {
    // The parts can meet at the same point, and a step under 0.2 m adds nothing: a point 0.1 m on
    // has a squared distance of 0.01 and is left out.
    if (pts.empty() || dist2(p, pts.back()) >= 0.04) pts.push_back(p);
  };
  for (const Point p : out) push(p);
  for (const std::uint32_t n : *route) {
    const ov_realm::Point p = at(graph.nodes, n);
    push({p.x, p.z});
  }
  for (const Point p : in) push(p);
  remove_doubling_back(pts);
  if (pts.size() >= 3) {
    std::vector<bool> keep(pts.size(), false);
    keep.front() = true;
    keep.back() = true;
    thin(pts, 0, pts.size() - 1, keep);
    std::vector<Point> kept;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      if (keep[i]) kept.push_back(pts[i]);
    }
    pts = std::move(kept);
  }
  auto way = std::make_shared<TravelWay>();
  way->points.reserve(pts.size() * 2);
  for (const Point p : pts) {
    way->points.push_back(p.x);
    way->points.push_back(p.z);
  }
  // Only routes not limited to flagged ways are shifted. Both ends are then put back, so the way
  // still starts and ends exactly at its two places. A way of two points consists of ends alone,
  // so it has nothing to shift.
  if (!flagged_only && pts.size() >= 3) {
    std::vector<double> shifted = ways::offset_polyline(way->points);
    const std::size_t last = shifted.size() - 2;
    shifted[0] = way->points[0];
    shifted[1] = way->points[1];
    shifted[last] = way->points[last];
    shifted[last + 1] = way->points[last + 1];
    way->points = std::move(shifted);
  }
  // Each entry is the distance walked up to that point: (0, 0), (3, 4), (3, 10) give 0, 5, 11. It
  // is measured on the shifted points, so this must come after the shift; `pts` serves only for
  // the count, which has to match.
  way->lengths.reserve(pts.size());
  double total = 0.0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (i > 0) {
      total += std::hypot(way->points[2 * i] - way->points[2 * i - 2], way->points[2 * i + 1] - way->points[2 * i - 1]);
    }
    way->lengths.push_back(total);
  }
  way->length = pts.size() < 2 ? 0.0 : total;
  const PaceRow row = pace_of(kind, flagged_only);
  way->pace = row.pace;
  way->activity = static_cast<std::uint8_t>(row.activity);
  way->to = to;
  way->from = from;
  way->kind = kind;
  return way;
}

// Kinds 0 and 1 try the flagged ways first and take any way only if that fails. Which attempt
// succeeded shows in the way's activity, through `pace_of`.
std::shared_ptr<const TravelWay> way_between_any(const realm::PeopleRealm& view, std::uint32_t from,
                                                 const PlanLocation& start, std::int32_t to, const PlanLocation& end,
                                                 std::uint8_t kind) {
  if (kind <= 1) {
    if (auto way = way_between(view, from, start, to, end, kind, true)) return way;
  }
  return way_between(view, from, start, to, end, kind, false);
}

// Everyone covers 2000 m an hour, and a courier needs half the time: 3000 m takes 1.5 hours, or
// 0.75 for a courier.
double walking_hours(const TravelWay& way) {
  const double hours = way.length / 2000.0;
  return way.kind == static_cast<std::uint8_t>(TripKind::Courier) ? hours * 0.5 : hours;
}

// Builds the entries from the morning to the end of the journey, with `end` as the hour at which
// the last one stops. Nothing is returned when there is no trip and no way home to make, or when
// any step fails; entries gathered before the failure are dropped with it. `home` is where the
// person idles before leaving, and `slot` is where walks start and end unless a herd or a night
// away changes that.
std::optional<JourneyPlan> day_journey(const realm::PeopleRealm& view, const TravelDay& today,
                                       const ov_realm::RealmPerson& record, std::uint32_t person,
                                       const PlanLocation& home, const PlanLocation& slot, double rising) {
  std::uint32_t state = (today.day * 0x5BD1E995u + 0x71BD022Du) ^ record.id;
  const std::uint32_t home_place = record.place;
  const auto trip_it = today.trips.find(person);
  const Trip* trip = trip_it == today.trips.end() ? nullptr : &trip_it->second;
  JourneyPlan plan;
  std::uint32_t current = home_place;
  PlanLocation start = slot;
  bool woke_away = false;

  // The morning after a night away.
  const auto prev = today.prev_overnight.find(person);
  // Applies only if yesterday's trip was an overnight one, ended away from home and led to a real
  // place, since the code below looks up that place's spots.
  if (prev != today.prev_overnight.end() && today.prev_ends_away.contains(person) && prev->second.to != kOpenCountry) {
    const Trip& y = prev->second;
    const bool market_or_mill = y.kind == static_cast<std::uint8_t>(TripKind::Market) ||
                                y.kind == static_cast<std::uint8_t>(TripKind::MillRun);
    const std::uint32_t w = y.to;
    const realm::PlaceSpots& s = view.place(w);
    std::optional<PlanLocation> lodging;
    if (!s.venues.empty()) {
      // The bed is sought in three steps: the first venue's home spot, then the first home spot of
      // the place, then the person's own home, so that there is always one.
      const auto key = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.venues.front().number) * 4u);
      if (const auto it = s.home_spots.find(key); it != s.home_spots.end()) lodging = it->second;
    }
    if (!lodging && !s.home_spots.empty()) lodging = s.home_spots.begin()->second;
    if (!lodging) lodging = home;
    const PlanLocation morning =
        (!s.venues.empty() && !s.venues.front().standing.empty()) ? s.venues.front().standing.front() : *lodging;
    PlanLocation bed = *lodging;
    bed.flag = 1;
    // Up 0.3 h before the usual hour but not before 5.2: a rising hour of 6.0 gives 5.7, and 5.0
    // gives 5.2. NaN is tested first because `std::max` would pass it on into every later hour.
    const double h1 = std::isnan(rising) ? 5.2 : std::max(rising - 0.3, 5.2);
    PlanEntry night = make_stay(bed, 4.0, h1, ActivityCode::Idle);
    night.journey = w;
    plan.entries.push_back(night);
    PlanEntry wait = make_stay(morning, h1, h1 + 0.35, market_or_mill ? ActivityCode::MarketWay : ActivityCode::Stay);
    wait.flag = 1;
    wait.journey = w;
    plan.entries.push_back(wait);
    // Someone on a circuit goes on from here: the two entries stay in the plan, and the trip below
    // starts from this place once the wait is over. Everyone else walks home and returns from this
    // branch, so a trip planned for today is not made.
    if (trip != nullptr && trip->kind == static_cast<std::uint8_t>(TripKind::Circuit)) {
      current = w;
      start = morning;
      rising = h1 + 0.35;
      woke_away = true;
    } else {
      const auto way = way_between_any(view, w, morning, static_cast<std::int32_t>(home_place), slot, y.kind);
      if (!way) return std::nullopt;
      const double t0 = std::max(h1 + 0.35, mulberry32_jitter(state, 7.1, 0.3));
      // Stretches the wait to the hour of leaving, so that no gap opens before the walk.
      if (t0 > h1 + 0.35) plan.entries.back().end = t0;
      const double t1 = t0 + walking_hours(*way);
      PlanEntry walk = make_stay(slot, t0, t1, walking(*way));
      walk.link = way;
      plan.entries.push_back(walk);
      PlanEntry arrival = make_stay(
          slot, t1, t1 + 0.4, walking(*way) == ActivityCode::MarketWay ? ActivityCode::MarketWay : ActivityCode::Stay);
      arrival.mode = 3;
      plan.entries.push_back(arrival);
      plan.end = t1 + 0.4;
      return plan;
    }
  }

  // The trip of the day.
  if (trip == nullptr) return std::nullopt;
  const Trip& t = *trip;
  const bool open = t.to == kOpenCountry;
  const realm::PlaceSpots* dest = open ? nullptr : &view.place(t.to);
  if (t.herd && !woke_away) {
    const std::vector<HerdSummary>& herds = view.herds();
    const HerdSummary& herd = at(herds, *t.herd);
    // A herd's trip starts at the herd's own point when it has one. `start` is also where the walk
    // home ends, so the person brings the herd back there.
    if (herd.home_point) start = bare_location({herd.home_point->x, herd.home_point->z}, 0.0, realm::SpotKind::Yard);
  }
  const auto target = destination(view, t, dest, start, state);
  if (!target) return std::nullopt;
  const std::uint8_t errand = t.errand;
  const std::uint8_t stay_flag = (errand == 0 || errand == 1 || errand == 3 || errand == 6) ? 1 : 0;
  std::uint8_t stay_mode = 0;
  if (target->second) {
    stay_mode = 1;
  } else if (t.kind == static_cast<std::uint8_t>(TripKind::Hunt) ||
             t.kind == static_cast<std::uint8_t>(TripKind::Circuit)) {
    stay_mode = 3;
  }
  const KindLimits limits = limits_of(t.kind);
  const std::int32_t to = open ? -1 : static_cast<std::int32_t>(t.to);
  // The way can be sought only after the target is known, and the target's draws come first in the
  // stream.
  const auto out = way_between_any(view, current, start, to, target->place, t.kind);
  if (!out || out->length > limits.longest_out) return std::nullopt;
  // Leaves at the trip's hour, but at least 0.2 h after rising. With `leave` 7.5 and rising 6.0
  // the person idles from 6.0, gets ready at 7.25, sets off at 7.5 and, over 3000 m, arrives at
  // 9.0.
  const double set_off = ov_base::max_num(t.leave, rising + 0.2);
  const double prepare = set_off - 0.25;
  const double arrive = set_off + walking_hours(*out);
  if (arrive > limits.latest_arrival) return std::nullopt;

  // The morning up to setting off.
  if (plan.entries.empty()) {
    if (rising < prepare) plan.entries.push_back(make_stay(home, rising, prepare, ActivityCode::Idle));
  } else if (plan.entries.back().end < prepare) {
    // After a night away the plan already ends in a wait, so that entry is stretched up to the
    // preparations instead of adding an idle stay at home.
    plan.entries.back().end = prepare;
  }
  PlanEntry ready = make_stay(start, prepare, set_off,
                         (walking(*out) == ActivityCode::MarketWay || walking(*out) == ActivityCode::CircuitWay)
                             ? walking(*out)
                             : ActivityCode::Stay);
  if (current != home_place) ready.journey = current;
  std::optional<std::uint32_t> journey;
  // Left empty for open country and for errands within the home place; otherwise it tells which
  // other place the entry belongs to.
  if (!open && t.to != home_place) journey = t.to;
  PlanEntry walk_out = make_stay(target->place, set_off, arrive, walking(*out));
  walk_out.journey = journey;
  walk_out.link = out;
  const auto at_target = [&](double a, double b, ActivityCode activity, std::uint8_t mode) {
    PlanEntry e = make_stay(target->place, a, b, activity);
    e.second_place = target->second;
    e.flag = stay_flag;
    e.mode = mode;
    e.journey = journey;
    return e;
  };

  if (!t.overnight) {
    // The stay lasts at least 0.4 h: with `back` 12.0 and arrival at 11.8 it ends at 12.2.
    const double stay_end = ov_base::max_num(t.back, arrive + 0.4);
    // Open country has no place number, and -1 cast to unsigned would name a place that does not
    // exist, so the walk back starts with the home place's graph.
    const std::int32_t back_from = open ? static_cast<std::int32_t>(home_place) : to;
    const auto back = way_between_any(view, static_cast<std::uint32_t>(back_from), target->place,
                                      static_cast<std::int32_t>(home_place), start, t.kind);
    if (!back) return std::nullopt;
    const double walk_back = walking_hours(*back);
    if (stay_end + walk_back > limits.latest_home) return std::nullopt;
    plan.entries.push_back(ready);
    plan.entries.push_back(walk_out);
    // The midday break is put in only if work is left on both sides of it. Arriving before 12.2
    // leaves over 0.3 h until 12.5, and ending after 13.4 leaves over 0.2 h from 13.2. The outing
    // below follows the same pattern with its own hours.
    if (t.kind == static_cast<std::uint8_t>(TripKind::Herding) && arrive < 12.2 && stay_end > 13.4) {
      plan.entries.push_back(at_target(arrive, 12.5, ActivityCode::ChurchWay, 3));
      plan.entries.push_back(at_target(12.5, 13.2, ActivityCode::Linger, stay_mode));
      plan.entries.push_back(at_target(13.2, stay_end, ActivityCode::ChurchWay, 3));
    } else if (t.kind == static_cast<std::uint8_t>(TripKind::DayOut) && arrive < 11.8 && stay_end > 12.8) {
      plan.entries.push_back(at_target(arrive, 12.1, ActivityCode::DayOutWay, stay_mode));
      plan.entries.push_back(at_target(12.1, 12.7, ActivityCode::Linger, stay_mode));
      plan.entries.push_back(at_target(12.7, stay_end, ActivityCode::DayOutWay, stay_mode));
    } else {
      plan.entries.push_back(at_target(arrive, stay_end, target->activity, stay_mode));
    }
    const double home_hour = stay_end + walk_back;
    PlanEntry walk_home = make_stay(start, stay_end, home_hour, walking(*back));
    walk_home.link = back;
    plan.entries.push_back(walk_home);
    if (t.kind == static_cast<std::uint8_t>(TripKind::Herding) && t.herd && !woke_away &&
        at(view.herds(), *t.herd).home_point) {
      plan.entries.push_back(make_stay(start, home_hour, home_hour + 0.35, ActivityCode::Stay));
    } else {
      plan.entries.push_back(
          make_stay(start, home_hour, home_hour + 0.3,
                    walking(*back) == ActivityCode::MarketWay ? ActivityCode::MarketWay : ActivityCode::Stay));
    }
    plan.end = plan.entries.back().end;
    return plan;
  }

  // A night away.
  const double evening = mulberry32_jitter(state, 17.6, 0.4);
  if (open || dest == nullptr) return std::nullopt;
  plan.entries.push_back(ready);
  plan.entries.push_back(walk_out);
  plan.entries.push_back(at_target(arrive, ov_base::max_num(arrive + 0.5, evening), target->activity, stay_mode));
  const double stay_end = plan.entries.back().end;
  std::optional<PlanLocation> bed;
  if (!dest->venues.empty()) {
    const auto key = static_cast<std::int32_t>(static_cast<std::uint32_t>(dest->venues.front().number) * 4u);
    if (const auto it = dest->home_spots.find(key); it != dest->home_spots.end()) {
      bed = it->second;
      bed->flag = 1;
    }
  }
  if (bed) {
    const realm::Venue& venue = dest->venues.front();
    PlanLocation seat = venue.spot_a;
    const auto inn = realm::inn_spots(view, dest->building_spots, venue.number);
    if (inn && !inn->seats.empty()) {
      const auto n = static_cast<std::uint32_t>(inn->seats.size());
      // Counts back from the last seat and spreads guests over up to three by person number. With
      // 5 seats person 7 gets index 5 - 1 - 1 = 3, and with 2 seats index 0. The remainder is
      // below the seat count, so the unsigned subtraction cannot wrap.
      seat = inn->seats[n - 1 - (person % std::min(n, 3u))];
    } else if (!venue.standing.empty()) {
      seat = venue.standing.front();
    }
    const double t_bed = mulberry32_jitter(state, 21.4, 0.5);
    PlanEntry sit =
        make_stay(seat, stay_end, t_bed, seat.is(realm::SpotKind::InnSeat) ? ActivityCode::Drink : ActivityCode::Visit);
    sit.flag = 1;
    sit.journey = journey;
    plan.entries.push_back(sit);
    // Sleeps to the very end of the day; the next day's plan takes up the night again at 4.0, the
    // same hour.
    PlanEntry sleep = make_stay(*bed, t_bed, 28.0, ActivityCode::Idle);
    sleep.journey = journey;
    plan.entries.push_back(sleep);
  } else {
    // Without a bed at the first venue the person stays at the errand's own place until the day
    // ends.
    PlanEntry rest = make_stay(target->place, stay_end, 28.0, ActivityCode::Stay);
    rest.journey = journey;
    plan.entries.push_back(rest);
  }
  plan.end = 28.0;
  return plan;
}

}  // namespace ov_rules::people::travel
