/*
 * Makes seeded choices among plan locations and picks out people by simple rules. `pick_town_spot`
 * settles only the list and the count and leaves sorting and drawing to `pick_near`, while
 * `night_round` draws indices itself. The caller's `state` runs by reference through these draws,
 * so their number and order are part of the result: one draw more or less changes what later picks
 * from the same state give. `patrol_leg`, `fellow_guards` and `is_woodworker` draw nothing.
 */
#include "ov_rules/people/picks.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_rules/people/index.hpp"
#include "ov_rules/people/realm_fields.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_rules::people::schedule {

using ov_base::mulberry32_index;

std::optional<PlanLocation> pick_near(std::span<const PlanLocation> places, double x, double z, std::uint32_t& state,
                                      std::uint32_t k, double r) {
  struct Near {
    double d2;
    std::size_t index;
  };
  std::vector<Near> near;
  const double r2 = r * r;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const double dx = x - places[i].point.x;
    const double dz = z - places[i].point.z;
    const double d2 = dx * dx + dz * dz;
    // Strict, so a place exactly `r` away is out of reach; a NaN distance fails the test too. An
    // infinite `r` lets through any finite squared distance.
    if (d2 < r2) near.push_back({d2, i});
  }
  if (near.empty()) return std::nullopt;
  // Stable, so equally distant places keep their list order and the same draw gives the same
  // place.
  std::stable_sort(near.begin(), near.end(),
                   [](const Near& a, const Near& b) { return ov_base::total_cmp(a.d2, b.d2) < 0; });
  const std::uint64_t n = std::min<std::uint64_t>(k, near.size());
  // Only k = 0 gets here; it leaves before the draw, so `state` is untouched.
  if (n == 0) return std::nullopt;
  return places[near[mulberry32_index(state, n)].index];
}

std::optional<PlanLocation> pick_town_spot(const realm::PlaceSpots& spots, std::uint32_t& state, double x, double z) {
  constexpr double kAnywhere = std::numeric_limits<double>::infinity();
  if (!spots.spots_c.empty()) {
    const auto half = static_cast<std::uint32_t>((spots.spots_c.size() + 1) / 2);
    // 20 spots give 10 candidates; 8 spots give a half of 4, raised to 6. `pick_near` caps the
    // count when the list is shorter.
    return pick_near(spots.spots_c, x, z, state, half < 7 ? 6 : half, kAnywhere);
  }
  const auto& list = spots.spots_d.empty() ? spots.spots_e : spots.spots_d;
  return pick_near(list, x, z, state, 6, kAnywhere);
}

std::vector<PlanLocation> night_round(const realm::PeopleRealm& view, const realm::PlaceSpots& spots,
                                      std::uint32_t& state) {
  const ov_realm::Realm& realm = view.realm();
  const ov_realm::RealmPlace& place = at(realm.places, spots.place);
  std::vector<PlanLocation> candidates(spots.spots_c.begin(), spots.spots_c.end());
  for (const auto& [key, loc] : spots.home_spots) {
    // The index counts within the place, so one outside its range would read a building beyond the
    // place's own stretch of the shared list.
    if (loc.building < 0 || static_cast<std::uint32_t>(loc.building) >= place.building_count) continue;
    const ov_realm::RealmBuilding& b =
        at(realm.buildings, std::uint64_t{place.first_building} + static_cast<std::uint32_t>(loc.building));
    const std::string_view kind = view.text(fields::building_kind(b));
    if (kind == "inn" || kind == "church" || kind == "gate") candidates.push_back(loc);
  }
  // The count is drawn even when there are no candidates, so a call always advances `state`. The
  // cap lets the loop below end, since it collects different indices and draws again on a repeat.
  const std::uint64_t want = std::min<std::uint64_t>(4 + mulberry32_index(state, 3), candidates.size());
  std::vector<std::uint32_t> taken;
  taken.reserve(want);
  while (taken.size() < want) {
    const std::uint32_t i = mulberry32_index(state, candidates.size());
    if (std::find(taken.begin(), taken.end(), i) == taken.end()) taken.push_back(i);
  }
  struct Angled {
    double angle;
    std::uint32_t index;
  };
  std::vector<Angled> order;
  order.reserve(taken.size());
  for (const std::uint32_t i : taken) {
    // Angles run from −π to π, so the circuit starts next to the negative x direction and goes
    // towards rising angles.
    order.push_back({ov_base::atan2(candidates[i].point.z - place.centre.z, candidates[i].point.x - place.centre.x), i});
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const Angled& a, const Angled& b) { return ov_base::total_cmp(a.angle, b.angle) < 0; });
  std::vector<PlanLocation> out;
  out.reserve(order.size());
  for (const Angled& a : order) out.push_back(candidates[a.index]);
  return out;
}

PatrolSlot patrol_leg(std::uint32_t m, std::span<const PlanLocation> posts,
                      const std::shared_ptr<const std::vector<PlanLocation>>& ring, std::uint32_t n) {
  if (m == 0) ov_base::fatal("attempt to calculate the remainder with a divisor of zero");
  n %= m;
  const std::uint64_t first_posts = std::min<std::uint64_t>(posts.size(), 4);
  // The last patroller goes to the ring unless n is 0 or 1. With m = 3 and five posts, 0 and 1
  // stand at posts and 2 walks; with m = 6, 0 to 3 stand, 4 and 5 walk.
  if (n < first_posts && (n + 1 < m || n < 2)) return PatrolSlot{posts[n], nullptr};
  if (ring) {
    if (ring->empty()) ov_base::fatal("attempt to calculate the remainder with a divisor of zero");
    const std::size_t len = ring->size();
    // Patrollers start two places apart: on a ring of 3, n = 2 starts at 4 mod 3 = 1 and visits 1,
    // 2, 0.
    const std::size_t from = static_cast<std::size_t>((2ull * n) % len);
    auto tour = std::make_shared<std::vector<PlanLocation>>();
    tour->reserve(len);
    for (std::size_t i = 0; i < len; ++i) tour->push_back((*ring)[(from + i) % len]);
    return PatrolSlot{std::nullopt, std::move(tour)};
  }
  if (posts.empty()) ov_base::fatal("attempt to calculate the remainder with a divisor of zero");
  return PatrolSlot{posts[n % posts.size()], nullptr};
}

std::vector<std::uint32_t> fellow_guards(const realm::PeopleRealm& view, std::span<const std::uint32_t> persons,
                                         std::uint32_t household, std::uint8_t parity) {
  const std::int32_t work = fields::work_building(view.household(household));
  std::vector<std::uint32_t> out;
  for (const std::uint32_t p : persons) {
    const realm::PersonEntry e = view.person(p);
    if (e.role != realm::Role::Guard) continue;
    if (fields::work_building(view.household(e.person.household)) != work) continue;
    // Compares only the lowest bits, so a `parity` of 3 selects odd indices just as 1 does.
    if (((p ^ parity) & 1u) == 0) out.push_back(p);
  }
  return out;
}

bool is_woodworker(std::string_view word) {
  return word == "carpenter" || word == "cooper" || word == "joiner" || word == "turner" || word == "quarry";
}

}  // namespace ov_rules::people::schedule
