/*
 * Buries the dead that the fights hand over and leads the mourners through each funeral.
 * `run_graves` moves the cleared dead to a pending list, buries them by day, then steps each
 * funeral once. A burial finds a site through ever looser searches, appoints the household's later
 * visits and calls attendees; its funeral then passes from gathering to ceremony to its end.
 * People are never changed here: the code reads them and queues orders, whose effect shows in a
 * later tick. Variation comes from hashing the person's record id, not from a shared generator, so
 * the order of burials does not disturb it.
 */
#include "ov_sim/systems/graves.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_rules/law.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_sim/systems/collision/solids.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace ov_sim::systems::graves {

namespace {

using people::Person;
using people::PersonOrder;

using ov_base::kTwoPi;
// Burials are by day: the hour is at least 8.0 and below 18.0.
constexpr double kFirstBurialHour = 8.0;
constexpr double kLastBurialHour = 18.0;
// Churchyards of places whose centre lies this close to the home place's count.
constexpr double kChurchyardReach = 3000.0;
// Family and neighbours share this limit; the priest comes on top, so a funeral has at most 13
// attendees.
constexpr std::size_t kMaxMourners = 12;
constexpr double kMournerPace = 1.3;
// Measured from the grave at the time of the burial; those who join are not measured again later.
constexpr double kAttendReach = 120.0;
// The mode a person must show to stay in a funeral once the walk order has taken effect; joining
// needs mode 0.
constexpr std::uint8_t kHeldMode = 6;
constexpr std::uint8_t kAsleepAct = 19;
// Gathering waits at most this long before the ceremony begins anyway (about two minutes).
constexpr std::int64_t kGatherTicks = 3601;
// The ceremony lasts 1200 ticks (40 s): it ends once more than 1199 have passed.
constexpr std::int64_t kCeremonyTicks = 1199;

// Each use has its own salt, so that several draws from one seed do not move together. Changing a
// salt moves or turns the graves it decides.
constexpr std::uint32_t kFirstSpotSalt = 0x538453D7;
constexpr std::uint32_t kDirectionSalt = 0x17156075;
constexpr std::uint32_t kRingJitterSalt = 0xDAA66D13;
constexpr std::uint32_t kHeadingJitterSalt = 0xCC623A9B;

// Bounds-checked access for indices that come from the realm's data: a bad index stops the program
// with the list's name instead of reading past the end. The result refers into the list and lives
// no longer than it.
template <class T>
const T& nth(const std::vector<T>& list, std::size_t index, const char* what) {
  if (index >= list.size()) ov_base::fatal("index out of bounds: the len is {} but the index is {} ({})", list.size(),
                                           index, what);
  return list[index];
}

double squared(double dx, double dz) { return dx * dx + dz * dz; }

// The wealth word of a person, as the realm record keeps it (docs/realm.md: `name_d`/`name_e`; the test
// realms keep the craft in `name_d`).
std::uint32_t wealth_word(const ov_realm::RealmPerson& person) { return person.name_e; }

// Even-odd crossing test, edges from the previous corner to each corner.
bool inside_polygon(const ov_realm::Path& poly, double x, double z) {
  bool inside = false;
  // For an empty polygon this wraps to a huge index, but the loop then never runs and the answer
  // is false.
  std::size_t j = poly.size() - 1;
  for (std::size_t i = 0; i < poly.size(); j = i++) {
    const double xi = poly[i].x, zi = poly[i].z, xj = poly[j].x, zj = poly[j].z;
    // Comparing strictly on both ends counts a corner at exactly this z for one of its edges only,
    // and skips level edges, so the division below never meets zero.
    if ((z < zi) != (z < zj)) {
      const double cross = xi + (xj - xi) * (z - zi) / (zj - zi);
      if (cross > x) inside = !inside;
    }
  }
  return inside;
}

// Projects the point onto the segment and holds the result between its ends; a segment of no
// length counts as its first point. From (0, 0) to (10, 0) with the point (13, 4), t is 1.3, held
// to 1, and the distance is 5.
double segment_distance(ov_realm::Point a, ov_realm::Point b, double x, double z) {
  const double dx = b.x - a.x, dz = b.z - a.z;
  const double len2 = dx * dx + dz * dz;
  double t = len2 > 0.0 ? ((x - a.x) * dx + (z - a.z) * dz) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::sqrt(squared(x - (a.x + t * dx), z - (a.z + t * dz)));
}

// A chosen grave site.
struct Site {
  // The searches test this point and one 2 m further along the heading, whose direction is (sin,
  // cos) in x and z, so heading 0 lies along +z.
  double x = 0.0;
  double z = 0.0;
  double heading = 0.0;
};

// What one burial works with.
struct Burial {
  std::uint32_t person = 0;
  // Both pointers refer into the realm, which `graves_system` keeps alive for the whole run.
  const ov_realm::RealmPerson* record = nullptr;
  const ov_realm::RealmPlace* home = nullptr;
  std::uint32_t seed = 0;
  // Where the person fell, or the home place's centre when the fights have no record of it. It is
  // also the site of last resort.
  double death_x = 0.0;
  double death_z = 0.0;
};

// Fewer than two solids that are not raised stand within 5 m, where the terrain is loaded.
bool few_solids_near(GravesRun& run, double x, double z) {
  // Unloaded ground counts as open, because its solids cannot be asked for. `grave_spot_free`
  // passes its terrain tests in the same way, so burials need not wait for loading.
  if (!run.world.area_loaded(x - 5.0, z - 5.0, x + 5.0, z + 5.0)) return true;
  run.world.solids_near(x, z, 5.0, run.scratch.solids);
  int close = 0;
  for (const ground::Solid& s : run.scratch.solids) {
    if (!collision::is_raised(s) && squared(s.x - x, s.z - z) < 25.0) ++close;
  }
  return close < 2;
}

// Tests both ends of a grave. Each call overwrites the shared list of solids, so nothing read from
// that list earlier may be used afterwards.
bool pair_free(GravesRun& run, std::uint32_t place, double x0, double z0, double x1, double z1) {
  return grave_spot_free(*run.realm, run.world, place, x0, z0, run.graves.graves, run.scratch.solids) &&
         grave_spot_free(*run.realm, run.world, place, x1, z1, run.graves.graves, run.scratch.solids);
}

// The churchyard grid of one polygon: rows 2.6 m apart 2.5 m inside in z, spots 1.8 m apart 2.0 m inside
// in x, numbered row by row.
struct Grid {
  // `x` and `z` divide by `columns`, so `count()` must be checked for 0 first. With the corner at
  // (0, 0) and 5 columns, spot 7 is row 1, column 2, at x = 2 + 2 × 1.8 = 5.6 and z = 2.5 + 2.6 =
  // 5.1.
  double min_x = 0.0;
  double min_z = 0.0;
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::size_t count() const { return rows * columns; }
  double x(std::size_t spot) const { return min_x + 2.0 + 1.8 * static_cast<double>(spot % columns); }
  double z(std::size_t spot) const { return min_z + 2.5 + 2.6 * static_cast<double>(spot / columns); }
};

// Lays the grid over the polygon's bounding box, so spots may still fall outside a slanted or
// hollow outline and the caller tests each one. The polygon needs at least one corner.
Grid grid_of(const ov_realm::Path& poly) {
  double min_x = poly[0].x, max_x = poly[0].x, min_z = poly[0].z, max_z = poly[0].z;
  for (const ov_realm::Point& p : poly) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_z = std::min(min_z, p.z);
    max_z = std::max(max_z, p.z);
  }
  // Rows and columns are counted while they keep their margin on the far side too. A 10 by 10 m
  // box has rows at 2.5 and 5.1 and columns at 2, 3.8, 5.6 and 7.4, which makes 8 spots; a box too
  // narrow has none.
  Grid g{.min_x = min_x, .min_z = min_z};
  while (min_z + 2.5 + 2.6 * static_cast<double>(g.rows) <= max_z - 2.5) ++g.rows;
  while (min_x + 2.0 + 1.8 * static_cast<double>(g.columns) <= max_x - 2.0) ++g.columns;
  return g;
}

// Where the search of a churchyard starts: after the spot of the newest grave inside it, else at a spot drawn
// from the seed.
std::size_t first_spot(const GravesRun& run, const ov_realm::Path& poly, const Grid& grid, std::uint32_t seed) {
  const std::vector<Grave>& graves = run.graves.graves;
  // Walks from the back because `bury` appends, so the newest grave comes first. A grave inside
  // the outline that matches no spot is passed over for an older one.
  for (auto g = graves.rbegin(); g != graves.rend(); ++g) {
    if (!inside_polygon(poly, g->x, g->z)) continue;
    for (std::size_t spot = 0; spot < grid.count(); ++spot) {
      // Within half a metre counts as the same spot. The answer may equal the number of spots, one
      // past the last; the caller's modulo turns that into spot 0.
      if (squared(grid.x(spot) - g->x, grid.z(spot) - g->z) <= 0.25) return spot + 1;
    }
  }
  // `frac` stays below 1, so the result is a valid spot.
  return static_cast<std::size_t>(std::floor(static_cast<double>(grid.count()) * frac(seed, kFirstSpotSalt)));
}

std::optional<Site> churchyard_site(GravesRun& run, const Burial& b) {
  const ov_realm::Realm& realm = *run.realm;
  const std::uint32_t churchyard = realm.words().churchyard;
  struct Candidate {
    double distance;
    std::uint32_t place;
    const ov_realm::Path* outline;
  };
  std::vector<Candidate> candidates;
  const std::uint32_t home = b.record->place;
  for (std::uint32_t p = 0; p < realm.places.size(); ++p) {
    const ov_realm::RealmPlace& place = realm.places[p];
    // The home place gets -1, below any real distance, so its own churchyards are tried first.
    const double d = p == home ? -1.0
                               : std::sqrt(squared(place.centre.x - b.home->centre.x, place.centre.z - b.home->centre.z));
    if (p != home && !(d <= kChurchyardReach)) continue;
    for (const ov_realm::PlaceArea& area : place.areas) {
      if (area.kind == churchyard && area.outline.size() >= 3) candidates.push_back({d, p, &area.outline});
    }
  }
  // Sorting by distance and then by place index makes ties come out the same each time; the stable
  // sort keeps a place's areas in file order.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& c) {
    return std::tie(a.distance, a.place) < std::tie(c.distance, c.place);
  });
  for (const Candidate& c : candidates) {
    const Grid grid = grid_of(*c.outline);
    // Without this the modulo below would divide by zero.
    if (grid.count() == 0) continue;
    const std::size_t start = first_spot(run, *c.outline, grid, b.seed);
    for (std::size_t k = 0; k < grid.count(); ++k) {
      // Goes once round the grid from the start: with 8 spots and a start of 8, the first tried is
      // 0 and the last is 7.
      const std::size_t spot = (start + k) % grid.count();
      const double x = grid.x(spot), z = grid.z(spot);
      // Both ends must lie inside the outline, since the grid knows only the box around it.
      if (inside_polygon(*c.outline, x, z) && inside_polygon(*c.outline, x, z + 2.0) &&
          pair_free(run, home, x, z, x, z + 2.0)) {
        return Site{x, z, 0.0};
      }
    }
  }
  return std::nullopt;
}

// Continues the rows of a burial ground that began outside a churchyard, with the place's first
// grave in the list as its anchor. Gives nothing when the place has no grave yet.
std::optional<Site> beside_earlier_graves(GravesRun& run, const Burial& b) {
  const std::uint32_t home = b.record->place;
  const auto anchor = std::find_if(run.graves.graves.begin(), run.graves.graves.end(),
                                   [home](const Grave& g) { return g.place == home; });
  if (anchor == run.graves.graves.end()) return std::nullopt;
  // Copied: the list is not changed during the search, but a reference reads as if it could be.
  const Grave a = *anchor;
  const double s = ov_base::sin(a.heading), c = ov_base::cos(a.heading);
  // Keeps new graves away from the middle of the place, even when the anchor itself lies near it.
  const double min_from_centre = 0.8 * b.home->radius;
  for (int r = 1; r <= 9; ++r) {
    for (int k = -r; k <= r; ++k) {
      for (int i = -r; i <= r; ++i) {
        // Keeps just the border of the square, so nearer cells are tried first and none twice: 8
        // cells for r = 1, and 360 in all by r = 9.
        if (std::max(std::abs(k), std::abs(i)) != r) continue;
        // Turns grid steps into the anchor's directions: k steps of 2.6 m along its heading and i
        // steps of 1.8 m across it.
        const double x = a.x + s * 2.6 * k + c * 1.8 * i;
        const double z = a.z + c * 2.6 * k - s * 1.8 * i;
        if (std::sqrt(squared(x - b.home->centre.x, z - b.home->centre.z)) < min_from_centre) continue;
        if (!few_solids_near(run, x, z)) continue;
        // The anchor's heading already carries its own small turn; `bury` adds another to the new
        // grave, but the next search starts from the anchor again, so the turns do not add up
        // along a row.
        if (pair_free(run, home, x, z, x + 2.0 * s, z + 2.0 * c)) return Site{x, z, a.heading};
      }
    }
  }
  return std::nullopt;
}

// Looks for a site round the edge of the home place, starting on the side where the person died.
// The grave points outwards from the centre.
std::optional<Site> ring_site(GravesRun& run, const Burial& b) {
  const double cx = b.home->centre.x, cz = b.home->centre.z;
  const double dx = b.death_x - cx, dz = b.death_z - cz;
  // A death within a millimetre of the centre gives no direction, as when the place of death is
  // unknown, so one is drawn from the seed.
  const double a0 = squared(dx, dz) <= 1e-6 ? frac(b.seed, kDirectionSalt) * kTwoPi : ov_base::atan2(dx, dz);
  const double jitter = frac(b.seed, kRingJitterSalt) * 0.6 - 0.3;
  const double r_big = b.home->radius;
  // The first pass wants open ground; the second drops that wish and keeps only the tests of
  // `pair_free`.
  for (const bool with_solids : {true, false}) {
    for (int n = 0; n < 12; ++n) {
      // Fans out to both sides in turn: 0, -0.45, 0.45, -0.9, 0.9 and so on to -2.7 rad for n =
      // 11.
      const double step = n % 2 == 0 ? 0.45 * (n / 2) : -0.45 * ((n + 1) / 2);
      const double a = a0 + jitter + step;
      const double sa = ov_base::sin(a), ca = ov_base::cos(a);
      for (int k = 0;; ++k) {
        // Steps outwards from 0.85 to below 1.35 of the radius: a radius of 30 m gives 25.5, 27.5
        // and so on to 39.5. A place of radius 0 gives no distance at all, and the burial falls
        // back to the place of death.
        const double radius = 0.85 * r_big + 2.0 * k;
        if (!(radius < 1.35 * r_big)) break;
        const double x = cx + radius * sa, z = cz + radius * ca;
        if (with_solids && !few_solids_near(run, x, z)) continue;
        if (pair_free(run, b.record->place, x, z, x + 2.0 * sa, z + 2.0 * ca)) return Site{x, z, a};
      }
    }
  }
  return std::nullopt;
}

// The wealth word and the seed decide the marker, so it stays the same for a person. With seed 9,
// plain gives 2 because 9 divides by 3, and comfortable gives 1 + 1 = 2; with seed 8 they give 0
// and 1. A word index outside the strings gives 0.
std::uint8_t marker_of(const ov_realm::Realm& realm, std::uint32_t word, std::uint32_t seed) {
  const std::string_view text = word < realm.strings.size() ? std::string_view(realm.strings[word]) : "";
  if (text == "plain") return seed % 3 == 0 ? 2 : 0;
  if (text == "comfortable") return static_cast<std::uint8_t>((seed & 1u) + 1u);
  return 0;
}

// A mourner's morning visit: stand at the spot facing the grave from 9.0 to 10.6.
people::PlanEntry visit_entry(double x, double z, double facing) {
  people::PlanEntry e;
  e.place.point = {x, z};
  e.place.heading = facing;
  e.place.building = -1;
  e.place.kind = 21;
  e.start = 9.0;
  e.end = 10.6;
  e.spot = 255;
  e.activity = static_cast<ov_rules::people::schedule::ActivityCode>(people::kGraveVisitAct);
  return e;
}

// Gives each remaining household member a morning visit at the grave and drops the plans already
// made for them, which would otherwise go on without it.
void appoint_visits(GravesRun& run, const Burial& b, const Grave& grave) {
  const double s = ov_base::sin(grave.heading), c = ov_base::cos(grave.heading);
  const ov_realm::Household& household = nth(run.realm->households, grave.household, "households");
  bool forgot = false;
  for (std::size_t i = 0; i < household.members.size(); ++i) {
    const std::uint32_t m = household.members[i];
    if (m == b.person) continue;
    const ov_realm::RealmPerson& member = nth(run.realm->persons, m, "persons");
    if (member.age == 0 && ov_rules::people::fields::age_years(member) < 6) continue;
    // Spreads the visitors over three spots, -0.75, 0 and 0.75 m across the grave, by their index
    // in the household; the fourth member shares the first one's spot.
    const double e = (static_cast<double>(i % 3) - 1.0) * 0.75;
    const double x = grave.x + 2.5 * s + c * e;
    const double z = grave.z + 2.5 * c - s * e;
    const double facing = x == grave.x && z == grave.z ? 0.0 : ov_base::atan2(x - grave.x, z - grave.z);
    // There is one visit for each person, so a second death in the household replaces the earlier
    // appointment.
    run.days.visits[m] = people::GraveVisit{visit_entry(x, z, facing), grave.day + 1, grave.day + 6};
    // The person's plans are composed again with the visit worked in.
    const auto first = run.days.plans.lower_bound({m, 0u, std::uint8_t{0}});
    // Plan keys begin with the person, so one person's plans stand next to each other and can be
    // erased as a single range.
    auto last = first;
    while (last != run.days.plans.end() && std::get<0>(last->first) == m) ++last;
    if (first != last) forgot = true;
    run.days.plans.erase(first, last);
  }
  // Done once after the loop, and only if some plan was really erased.
  if (forgot) run.days.looked_up.forget();
}

// Without a goal `walk` is 0 and the coordinates are just filler; `begin_ceremony` sends this form
// to attendees still on their way.
PersonOrder walk_order(std::uint32_t person, std::optional<std::pair<double, double>> to) {
  return PersonOrder{.realm_index = person,
                     .values = people::SummonOrder{.speed = kMournerPace,
                                                   .walk = to ? 1u : 0u,
                                                   .x = to ? to->first : 0.0,
                                                   .z = to ? to->second : 0.0}};
}

// `act` is what the person shows while facing the point; 0 is sent to those who arrive before the
// ceremony.
PersonOrder face_order(std::uint32_t person, std::uint8_t act, double x, double z) {
  return PersonOrder{.sub = act, .realm_index = person, .values = people::FaceOrder{.x = x, .z = z}};
}

bool used(const std::vector<Attendee>& list, std::uint32_t person) {
  return std::any_of(list.begin(), list.end(), [person](const Attendee& a) { return a.person == person; });
}

// The family, the nearest neighbours and the priest, each with its spot at the grave.
std::vector<Attendee> gather_attendees(GravesRun& run, const Burial& b, const Grave& grave) {
  const ov_realm::Realm& realm = *run.realm;
  // Asked of each candidate before it gets a place, so people who are asleep, fighting, held or
  // far away do not use up the limit.
  const auto attends = [&](std::uint32_t p) { return can_attend(run.people, run.fights, p, grave.x, grave.z); };
  std::vector<Attendee> family;
  const ov_realm::Household& own = nth(realm.households, grave.household, "households");
  for (const std::uint32_t m : own.members) {
    if (family.size() == kMaxMourners) break;
    if (m != b.person && attends(m)) family.push_back({.person = m, .act = kFamilyAct});
  }

  // Neighbours: the three nearest other households with a home building, by the distance between homes.
  const std::vector<std::uint32_t>& place_households = nth(realm.places_households, grave.place, "place households");
  const auto home_of = [&](const ov_realm::Household& h) -> std::optional<ov_realm::Point> {
    const std::int32_t building = ov_rules::people::fields::home_building(h);
    // The building number counts from the place's first building, and one outside the place's
    // range is treated as no home. With a first building of 40, number 3 is building 43 of the
    // realm.
    if (building < 0 || static_cast<std::uint32_t>(building) >= b.home->building_count) return std::nullopt;
    return nth(realm.buildings, b.home->first_building + static_cast<std::uint32_t>(building), "buildings").origin;
  };
  // A household without a home building measures its neighbours from the place of death.
  const ov_realm::Point from = home_of(own).value_or(ov_realm::Point{b.death_x, b.death_z});
  std::vector<std::pair<double, std::uint32_t>> near;
  for (const std::uint32_t h : place_households) {
    if (h == grave.household) continue;
    if (const auto at = home_of(nth(realm.households, h, "households"))) {
      near.emplace_back(std::sqrt(squared(at->x - from.x, at->z - from.z)), h);
    }
  }
  // Pairs compare by distance and then by household index, so equal distances still give a fixed
  // order.
  std::sort(near.begin(), near.end());
  std::vector<Attendee> neighbours;
  // The three nearest households are taken even if none of their members can come; no fourth one
  // steps in.
  for (std::size_t k = 0; k < near.size() && k < 3; ++k) {
    for (const std::uint32_t m : realm.households[near[k].second].members) {
      // Neighbours get what the family leaves of the limit: a family of 10 leaves room for 2.
      if (family.size() + neighbours.size() >= kMaxMourners) break;
      // Neighbours with age 0 are left out, whereas the family brings its members of that age
      // along.
      if (nth(realm.persons, m, "persons").age != 0 && attends(m)) {
        neighbours.push_back({.person = m, .act = kNeighbourAct});
      }
    }
  }

  std::optional<std::uint32_t> priest;
  for (const std::uint32_t p : nth(realm.places_persons, grave.place, "place persons")) {
    if (p == b.person || nth(realm.persons, p, "persons").role != realm.words().priest) continue;
    // A priest who already mourns as family or neighbour keeps that part, and the search goes on
    // to the next priest of the place.
    if (used(family, p) || used(neighbours, p) || !attends(p)) continue;
    priest = p;
    break;
  }

  // Spots: the family in a shallow arc before the grave, neighbours in pairs to either side, the priest at
  // the head.
  const double s = ov_base::sin(grave.heading), c = ov_base::cos(grave.heading);
  // `forward` runs along the grave's heading and `lateral` across it, both measured from the
  // grave's point.
  const auto spot = [&](Attendee& a, double forward, double lateral) {
    a.x = grave.x + s * forward + c * lateral;
    a.z = grave.z + c * forward - s * lateral;
  };
  // Centres the arc on the grave. Three members stand at -0.7, 0 and 0.7 m across, and the outer
  // two 0.15 m further back, at 2.75 m instead of 2.6. An empty family gives -0.5, which is never
  // used.
  const double middle = (static_cast<double>(family.size()) - 1.0) / 2.0;
  for (std::size_t i = 0; i < family.size(); ++i) {
    const double off = static_cast<double>(i) - middle;
    spot(family[i], 2.6 + std::abs(off) * 0.15, off * 0.7);
  }
  for (std::size_t j = 0; j < neighbours.size(); ++j) {
    // The integer divisions form the pairs: j = 0 and 1 stand 1.8 m forward, 2 and 3 at 1.05 m, 4
    // and 5 at 0.3 m, all 1.5 m to the sides. From j = 6 the sides widen to 2.3 m.
    const double lateral = 1.5 + 0.8 * static_cast<double>(j / 6);
    spot(neighbours[j], 1.8 - 0.75 * static_cast<double>(j / 2), j % 2 == 1 ? -lateral : lateral);
  }
  std::vector<Attendee> all = std::move(family);
  // The family stays in front of the list: `begin_ceremony` takes the first family member it finds
  // as the speaker.
  all.insert(all.end(), neighbours.begin(), neighbours.end());
  if (priest) all.push_back({.x = grave.x - s, .z = grave.z - c, .person = *priest, .act = kPriestAct});
  return all;
}

// Makes one grave and, if anyone can come, its funeral. Sites are tried from the most fitting to
// the place of death, which is taken untested, so a burial does not fail for lack of room.
void bury(GravesRun& run, std::uint32_t person) {
  const ov_realm::Realm& realm = *run.realm;
  Burial b;
  b.person = person;
  b.record = &nth(realm.persons, person, "persons");
  b.home = &nth(realm.places, b.record->place, "places");
  // The record's id rather than its index in the realm, so the draws follow the person.
  b.seed = b.record->id;
  if (const auto fallen = run.fights.fallen.find(person); fallen != run.fights.fallen.end()) {
    b.death_x = fallen->second.x;
    b.death_z = fallen->second.z;
  } else {
    b.death_x = b.home->centre.x;
    b.death_z = b.home->centre.z;
  }
  // Wanted for its bounds check alone: a bad household index stops here, before a serial is used
  // or a visit appointed.
  nth(realm.households, b.record->household, "households");

  std::optional<Site> site = churchyard_site(run, b);
  if (!site) site = beside_earlier_graves(run, b);
  if (!site) site = ring_site(run, b);
  if (!site) site = Site{b.death_x, b.death_z, 0.0};

  Grave grave;
  grave.x = site->x;
  grave.z = site->z;
  // Turns the grave by up to 0.06 rad either way so that rows do not look ruled. The site was
  // tested with the straight heading.
  grave.heading = site->heading + (frac(b.seed, kHeadingJitterSalt) - 0.5) * 0.12;
  // Serial 0 is never given out: a counter standing at 0 counts as 1.
  grave.serial = run.graves.next_serial == 0 ? 1 : run.graves.next_serial;
  run.graves.next_serial = grave.serial + 1;
  grave.y = run.world.height_at(grave.x, grave.z);
  grave.person = person;
  grave.place = b.record->place;
  grave.household = b.record->household;
  grave.seed = b.seed;
  grave.day = run.day.day;
  grave.marker = marker_of(realm, wealth_word(*b.record), b.seed);

  appoint_visits(run, b, grave);
  std::vector<Attendee> attendees = gather_attendees(run, b, grave);
  for (const Attendee& a : attendees) run.orders.list.push_back(walk_order(a.person, std::pair{a.x, a.z}));
  // Added at once, so that the next burial of the same tick keeps its distance from this grave.
  run.graves.graves.push_back(grave);
  // Without attendees the grave stands and no funeral is held.
  if (!attendees.empty()) {
    run.graves.funerals.push_back(
        Funeral{.attendees = std::move(attendees), .since = run.now, .serial = grave.serial, .ceremony = 0});
  }
}

// Null when the person is not among the present people. The pointer refers into their list and is
// meant for use within the tick.
const Person* person_of(const people::People& people, std::uint32_t index) {
  const auto slot = people.find(index);
  return slot ? &people.persons[*slot] : nullptr;
}

// For attendees who passed `still_attends` in the same step; a missing one means that order was
// broken, and the program stops.
const Person& kept_person(const people::People& people, std::uint32_t index) {
  const Person* p = person_of(people, index);
  if (p == nullptr) ov_base::fatal("kept above");
  return *p;
}

// Whether the funeral still holds the person: present, free of holds, held by the funeral's orders and not
// taken by another order.
bool still_attends(const people::People& people, std::uint32_t index) {
  const Person* p = person_of(people, index);
  return p != nullptr && p->gone == 0 && p->held == 0 && p->mode == kHeldMode && p->heed_target == 0;
}

// The lament, as a view of the law's constant line table.
std::string_view lament(std::uint32_t seed, std::int64_t now) {
  using ov_rules::law::LawSituation;
  // `law_line` gives a string that dies with this function, while the event keeps a view. The
  // matching table line is returned instead, as it outlives the event.
  const std::string line =
      ov_rules::law::law_line(LawSituation::Mourning, seed, static_cast<std::uint32_t>(now), std::nullopt, std::nullopt);
  for (const std::string_view variant : ov_rules::law::law_variants(LawSituation::Mourning)) {
    if (variant == line) return variant;
  }
  ov_base::fatal("the lament \"{}\" is not a line of its table", line);
}

void end_funeral(GravesRun& run, std::size_t index) {
  // Moved out before the erase, which shifts later funerals into this slot; references to the
  // funeral held by callers are no longer usable after this call.
  Funeral funeral = std::move(run.graves.funerals[index]);
  run.graves.funerals.erase(run.graves.funerals.begin() + static_cast<std::ptrdiff_t>(index));
  for (const Attendee& a : funeral.attendees) {
    const Person* p = person_of(run.people, a.person);
    if (p != nullptr && p->gone == 0 && p->held == 0) {
      run.orders.list.push_back(PersonOrder{.realm_index = a.person, .values = people::CalmDownOrder{}});
    }
  }
}

void begin_ceremony(GravesRun& run, Funeral& funeral, const Grave& grave) {
  funeral.ceremony = 1;
  // The same field timed the gathering, so it must restart here or a long wait would cut the
  // ceremony short.
  funeral.since = run.now;
  for (const Attendee& a : funeral.attendees) {
    // Queued ahead of the facing orders below, so a latecomer is first told to stop and then to
    // turn.
    if (a.arrived == 0) run.orders.list.push_back(walk_order(a.person, std::nullopt));
  }
  const double s = ov_base::sin(grave.heading), c = ov_base::cos(grave.heading);
  for (const Attendee& a : funeral.attendees) {
    const bool priest = a.act == kPriestAct;
    // The priest stands 1 m behind the grave's point and looks at one 1 m in front of it; the
    // others look at the point itself.
    run.orders.list.push_back(face_order(a.person, a.act, priest ? grave.x + s : grave.x, priest ? grave.z + c : grave.z));
  }
  // The first family member left speaks for the mourners; a funeral with neighbours and priest
  // alone stays silent.
  const auto speaker = std::find_if(funeral.attendees.begin(), funeral.attendees.end(),
                                    [](const Attendee& a) { return a.act == kFamilyAct; });
  if (speaker == funeral.attendees.end()) return;
  const std::uint32_t seed = nth(run.realm->persons, speaker->person, "persons").id;
  events::send(run.events, events::PersonCall{.text = lament(seed, run.now), .speaker = speaker->person, .body = 0,
                                              .kind = 3});
}

// One tick of a funeral; false when it ended (and was removed).
bool step_funeral(GravesRun& run, std::size_t index) {
  Funeral& funeral = run.graves.funerals[index];
  // Looked up by serial, since a grave's index could change while the funeral lasts.
  const auto grave_at = std::find_if(run.graves.graves.begin(), run.graves.graves.end(),
                                     [&](const Grave& g) { return g.serial == funeral.serial; });
  if (grave_at == run.graves.graves.end()) {
    end_funeral(run, index);
    return false;
  }
  // Funerals are stepped right after the burials of the same tick, when the walk orders are only
  // queued. Without this return no attendee would show the held mode yet, and the next line would
  // drop them all.
  if (funeral.ceremony == 0 && funeral.since == run.now) return true;
  // Must come before any use of `kept_person`. Those dropped get no calming order, since something
  // else has taken them or they are gone.
  std::erase_if(funeral.attendees, [&](const Attendee& a) { return !still_attends(run.people, a.person); });
  if (funeral.attendees.empty()) {
    end_funeral(run, index);
    return false;
  }
  const Grave& grave = *grave_at;
  const double s = ov_base::sin(grave.heading), c = ov_base::cos(grave.heading);
  const auto focus_x = [&](const Attendee& a) { return a.act == kPriestAct ? grave.x + s : grave.x; };
  const auto focus_z = [&](const Attendee& a) { return a.act == kPriestAct ? grave.z + c : grave.z; };
  if (funeral.ceremony == 0) {
    bool all_arrived = true;
    for (Attendee& a : funeral.attendees) {
      // Having no path left counts as having arrived. The mark stays set, so the turning order
      // goes out once.
      if (a.arrived == 0 && !kept_person(run.people, a.person).path) {
        a.arrived = 1;
        run.orders.list.push_back(face_order(a.person, 0, focus_x(a), focus_z(a)));
      }
      all_arrived = all_arrived && a.arrived != 0;
    }
    // Still waits at 3600 ticks and begins at 3601, with whoever is there by then.
    if (!all_arrived && run.now - funeral.since < kGatherTicks) return true;
    begin_ceremony(run, funeral, grave);
    return true;
  }
  for (const Attendee& a : funeral.attendees) {
    const Person& p = kept_person(run.people, a.person);
    // Repeats the order until the person shows the act. Someone still walking is left alone and
    // gets it once the path is gone.
    if (!p.path && p.act != a.act) run.orders.list.push_back(face_order(a.person, a.act, focus_x(a), focus_z(a)));
  }
  if (run.now - funeral.since > kCeremonyTicks) {
    end_funeral(run, index);
    return false;
  }
  return true;
}

}  // namespace

// Unsigned arithmetic wraps by definition, so the result is the same on each platform. Changing it
// would move the sites, turns and headings of later burials.
std::uint32_t mix(std::uint32_t seed, std::uint32_t salt) { return ((seed ^ salt) * 0x85EBCA6Bu) ^ (seed >> 13); }

// Divides by 2 to the power 32, so the result runs from 0 to just below 1; `first_spot` relies on
// never getting 1.
double frac(std::uint32_t seed, std::uint32_t salt) { return static_cast<double>(mix(seed, salt)) / 4294967296.0; }

bool solid_too_close(const std::vector<ground::Solid>& solids, double x, double z) {
  return std::any_of(solids.begin(), solids.end(), [x, z](const ground::Solid& s) {
    // Keeps 1.1 m from the solid's edge: a solid of radius 0.4 blocks spots closer than 1.5 m to
    // its centre. Raised solids do not count.
    return !collision::is_raised(s) && std::sqrt(squared(s.x - x, s.z - z)) < s.radius + 1.1;
  });
}

// Tests one point against graves, lanes and buildings first, which need the realm's data alone,
// and against the terrain last. `solids` is scratch and is overwritten only when the terrain is
// loaded.
bool grave_spot_free(const ov_realm::Realm& realm, const ground::WorldAccess& world, std::uint32_t place, double x,
                     double z, const std::vector<Grave>& graves, std::vector<ground::Solid>& solids) {
  for (const Grave& g : graves) {
    // Just below the 1.8 m between spots of a row, so neighbouring spots do not rule each other
    // out.
    if (std::sqrt(squared(g.x - x, g.z - z)) < 1.7) return false;
  }
  const ov_realm::RealmPlace& p = nth(realm.places, place, "places");
  for (const ov_realm::PlaceLane& way : p.lanes) {
    // Written as `i + 1 < size` so that an empty line, whose size minus one would wrap, has no
    // segments.
    for (std::size_t i = 0; i + 1 < way.line.size(); ++i) {
      if (segment_distance(way.line[i], way.line[i + 1], x, z) < way.width / 2.0 + 0.8) return false;
    }
  }
  for (std::uint32_t k = 0; k < p.building_count; ++k) {
    const ov_realm::RealmBuilding& b = nth(realm.buildings, p.first_building + k, "buildings");
    const double dx = x - b.origin.x, dz = z - b.origin.z;
    // Turns the point into the building's own axes and measures from the middle of its footprint,
    // so that a plain box test works for a turned building.
    const double u = dx * b.rot_cos - dz * b.rot_sin - b.footprint_offset.x;
    const double v = dz * b.rot_cos + dx * b.rot_sin - b.footprint_offset.z;
    // A footprint of 8 by 6 m blocks points within 5.2 m along u and 4.2 m along v; both must
    // hold.
    if (std::abs(u) < b.footprint_size.x / 2.0 + 1.2 && std::abs(v) < b.footprint_size.z / 2.0 + 1.2) return false;
  }
  // The remaining tests need loaded terrain.
  if (!world.area_loaded(x - 2.0, z - 2.0, x + 2.0, z + 2.0)) return true;
  const std::uint8_t kind = world.ground_class_at(x, z);
  if (kind == 7 || kind == 15 || kind == 16) return false;
  if (world.water_level_at(x, z).has_value()) return false;
  // Compares heights 2 m apart along each axis, so a slope steeper than 0.35 is refused.
  if (std::abs(world.height_at(x + 1.0, z) - world.height_at(x - 1.0, z)) > 0.7 ||
      std::abs(world.height_at(x, z + 1.0) - world.height_at(x, z - 1.0)) > 0.7) {
    return false;
  }
  world.solids_near(x, z, 2.5, solids);
  return !solid_too_close(solids, x, z);
}

// Who may be called: present, awake, in mode 0, not held or fighting, and less than 120 m from the
// grave. Once called, `still_attends` applies instead, with neither the distance nor the fight
// looked at again.
bool can_attend(const people::People& people, const fighters::Fights& fights, std::uint32_t person, double x,
                double z) {
  const Person* p = person_of(people, person);
  return p != nullptr && p->gone == 0 && p->held == 0 && p->act != kAsleepAct && p->mode == 0 &&
         std::sqrt(squared(p->x - x, p->z - z)) < kAttendReach && !fights.in_fight(person);
}

void run_graves(GravesRun& run) {
  Graves& graves = run.graves;
  const bool moved = !run.fights.cleared.empty();
  graves.pending.insert(graves.pending.end(), run.fights.cleared.begin(), run.fights.cleared.end());
  // Emptied once copied, or the same dead would be buried again in the next tick.
  run.fights.cleared.clear();
  if (!moved && graves.pending.empty() && graves.funerals.empty()) return;

  const double hour = run.day.hour;
  // Outside these hours, or without a realm, the dead stay pending and are buried in the first run
  // that allows it.
  if (run.realm != nullptr && !graves.pending.empty() && hour >= kFirstBurialHour && hour < kLastBurialHour) {
    std::vector<std::uint32_t>& taken = run.scratch.taken;
    taken.clear();
    // Swapping empties the pending list before the burials and keeps the memory of both lists for
    // later runs.
    taken.swap(graves.pending);
    for (const std::uint32_t person : taken) bury(run, person);
  }

  for (std::size_t i = 0; i < graves.funerals.size();) {
    // Moves on only if the funeral goes on; an ended one was erased, and the next now stands at
    // the same index.
    if (step_funeral(run, i)) ++i;
  }
}

void graves_system(ov_ecs::Res<SimClock> clock, ov_ecs::Res<DayClock> day, ov_ecs::Res<world_data::Realm> realm,
                   ov_ecs::Res<ground::Ground> ground, ov_ecs::Res<people::People> people,
                   ov_ecs::ResMut<Graves> graves, ov_ecs::ResMut<fighters::Fights> fights,
                   ov_ecs::ResMut<people::PeopleOrders> orders, ov_ecs::ResMut<people::plans::Days> days,
                   ov_ecs::ResMut<events::Events> events, ov_ecs::Local<GravesScratch> scratch) {
  // Holds the realm for the run, as the jobs that share it may let go of theirs.
  const std::shared_ptr<const ov_realm::Realm> held = realm->realm;
  // Gathers references for this one call; the struct owns nothing and must not be kept past it.
  GravesRun run{.graves = *graves,
                .fights = *fights,
                .realm = held.get(),
                .world = **ground,
                .people = *people,
                .orders = *orders,
                .days = *days,
                .events = *events,
                .day = *day,
                .now = static_cast<std::int64_t>(clock->ticks),
                .scratch = *scratch};
  run_graves(run);
}

}  // namespace ov_sim::systems::graves
