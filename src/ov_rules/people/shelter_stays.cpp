/*
 * Decides which stays of a day plan give way to rain and where the person goes instead.
 * `shelter_class` rates a stay: 0 stays out, and 1 to 3 leave at first drops, steady rain or a
 * downpour. `shelter_stays` takes those classes in plan order with the current rain level and
 * tries its rules in turn, from the inn to the workplace, the eaves and the home; the first that
 * finds a place wins. The plan itself is left unchanged: the result pairs the index of a stay with
 * a replacement for the same hours.
 */
#include "ov_rules/people/shelter_stays.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_rules/people/day_schedule.hpp"
#include "ov_rules/people/index.hpp"
#include "ov_rules/people/nav.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_rules/people/shelter.hpp"

#include <cmath>
#include <limits>
#include <optional>

namespace ov_rules::people::shelter {

namespace {

using schedule::ActivityCode;
using schedule::PlanEntry;
using schedule::PlanLocation;

// Splits the persons at a stall in two by id, so one person gets the same answer on each call. The
// product wraps in 32 bits and is scaled to [0, 1): 0x7FFFFFFF falls below 0.5 and gives 3,
// 0x80000000 is exactly 0.5 and gives 0.
std::uint8_t stall_rule(std::uint32_t id) {
  const std::uint32_t v = (id ^ 0x195F2D58u) * 0x9E3779B1u;
  return static_cast<double>(v) / 4294967296.0 < 0.5 ? 3 : 0;
}

using realm::Role;
using realm::SpotKind;

// The code 15 has no name; nothing sets it, but a stay holding it leaves at the first drops.
constexpr auto kUnnamedActivity = static_cast<ActivityCode>(15);

// Out in the open at work, a person stays until the downpour; elsewhere outdoors until steady rain.
std::uint8_t kind_rule(const PlanLocation& place) {
  for (const SpotKind k : {SpotKind::Work, SpotKind::Field, SpotKind::Shore, SpotKind::Post, SpotKind::Wild}) {
    if (place.is(k)) return 3;
  }
  return 2;
}

// Rates a stay by its activity and leaves the rest to the kind of place. Hammering and mending
// give 2 for smiths and craftsmen, the two roles that `shelter_stays` can send to their work
// building, and 3 for others.
std::uint8_t activity_rule(const PlanEntry& stay, Role role) {
  if (stay.activity == kUnnamedActivity) return 1;
  switch (stay.activity) {
    case ActivityCode::Reap:
    case ActivityCode::Guard:
    case ActivityCode::Weed:
    case ActivityCode::Carry:
    case ActivityCode::Serve:
    case ActivityCode::DayOutWay:
    case ActivityCode::MarketWay:
    case ActivityCode::CircuitWay:
    case ActivityCode::ChurchWay:
    case ActivityCode::HuntWay:
      return 3;
    case ActivityCode::Sit:
    case ActivityCode::Drink:
    case ActivityCode::Eat:
    case ActivityCode::KnotLine:
      return 1;
    case ActivityCode::Hammer:
    case ActivityCode::Mend:
      return (role == Role::Smith || role == Role::Craftsman) ? 2 : 3;
    default:
      return kind_rule(stay.place);
  }
}

// The roles that keep to their posts and rounds in any weather.
bool keeps_post(Role role) {
  for (const Role r : {Role::Guard, Role::Watchman, Role::Herder, Role::Hunter, Role::Ferryman, Role::Beaconwatch,
                       Role::Hermit}) {
    if (role == r) return true;
  }
  return false;
}

// Takes over the hours of `u` and nothing else, so a journey or tour of the old stay is lost
// unless the caller sets it again.
PlanEntry replacement(const PlanEntry& u, const PlanLocation& place, std::uint8_t flag, ActivityCode activity) {
  PlanEntry r = schedule::make_stay(place, u.start, u.end, activity);
  r.flag = flag;
  return r;
}

}  // namespace

std::uint8_t shelter_class(const PlanEntry& stay, Role role, std::uint32_t person_id) {
  // A person walking a way, inside the own house or work building, or on an indoor floor has no
  // need of shelter.
  if (stay.link || stay.place.flag != 0 || stay.place.height) return 0;
  switch (stay.activity) {
    case ActivityCode::Fiddle:
    case ActivityCode::Idle:
    case ActivityCode::Pray:
    case ActivityCode::Sleep:
    case ActivityCode::Tune:
    case ActivityCode::Duty:
      return 0;
    default:
      break;
  }
  // These roles are exempt at their posts and on their rounds alone: a guard drinking on a bench
  // passes both checks and gets class 1 like anyone else.
  if (keeps_post(role)) {
    if (stay.activity == ActivityCode::Guard || stay.mode == 4) return 0;
    for (const SpotKind k :
         {SpotKind::Door, SpotKind::Work, SpotKind::Field, SpotKind::Shore, SpotKind::Post, SpotKind::Wild}) {
      if (stay.place.is(k)) return 0;
    }
  }
  // Counter and stall are tested before the activity, so a person sitting at a stall follows the
  // stall rule and not the class 1 of sitting.
  if (stay.place.is(SpotKind::Counter)) return 3;
  if (stay.place.is(SpotKind::Stall)) return stall_rule(person_id);
  return activity_rule(stay, role);
}

std::vector<ShelterStay> shelter_stays(const schedule::PlanContext& context, const schedule::PersonRef& person,
                                       const schedule::DayPlan& plan, std::span<const std::uint8_t> classes,
                                       std::uint8_t level) {
  const realm::PeopleRealm& view = context.view;
  const realm::PlaceSpots& spots = context.spots;
  const ov_realm::Household& household = view.household(person.person.household);
  const std::int32_t dwelling = fields::home_building(household);
  const std::int32_t work = fields::work_building(household);
  const bool child = fields::life_stage(person.person) == 0;
  const std::uint32_t id = person.person.id;
  const auto home = [&] {
    return realm::home_location(view, spots, static_cast<std::uint32_t>(dwelling),
                                static_cast<std::uint32_t>(fields::home_slot(household)));
  };
  // One draw from day and id serves the whole plan, so a person's choice about the eaves does not
  // flicker between calls or change from stay to stay.
  const std::uint32_t m = ((context.day * 0x2545F491u + 0x4F759919u) ^ id ^ 0x8CAF96ACu) * 0x9E3779B1u;
  const double eaves_draw = static_cast<double>(m) / 4294967296.0;

  std::vector<ShelterStay> out;
  const std::vector<PlanEntry>& entries = plan.entries;
  for (std::size_t k = 0; k < entries.size() && k < classes.size(); ++k) {
    const std::uint8_t c = classes[k];
    // At level 2 classes 1 and 2 move and class 3 stays; at level 0 nothing moves.
    if (c < 1 || c > level) continue;
    const PlanEntry& u = entries[k];
    const auto index = static_cast<std::uint16_t>(k);

    // A journey stay shelters at the place it leads to. When that place has no usable inn the stay
    // is kept as it is, since the rules below look for shelter around the home place.
    if (u.journey) {
      const std::uint32_t j = *u.journey;
      const realm::PlaceSpots& there = view.place(j);
      const realm::Venue* nearest = nullptr;
      double best = std::numeric_limits<double>::infinity();
      for (const realm::Venue& venue : there.venues) {
        const double dx = venue.spot_a.point.x - u.place.point.x;
        const double dz = venue.spot_a.point.z - u.place.point.z;
        const double d2 = dx * dx + dz * dz;
        if (nearest == nullptr || d2 < best) {
          nearest = &venue;
          best = d2;
        }
      }
      if (nearest == nullptr) continue;
      const auto inn = realm::inn_spots(view, there.building_spots, nearest->number);
      if (!inn) continue;
      const std::vector<PlanLocation>& pick = !inn->bar.empty() ? inn->bar : inn->seats;
      if (pick.empty()) continue;
      // The index spreads people without any booking: index 7 over three spots takes spot 1. Two
      // persons may share one.
      PlanEntry r = replacement(u, pick[person.index % pick.size()], 1, ActivityCode::Visit);
      r.journey = j;
      out.push_back({index, std::move(r)});
      continue;
    }

    const bool seated_out =
        u.place.is(SpotKind::Bench) || u.place.is(SpotKind::InnSeat) || u.place.is(SpotKind::InnStand);
    // From half past four on, grown persons use the spots dealt out for the evening. Someone
    // without an entry in the map goes on to the rules below.
    if (u.start >= 16.5 && (u.flag != 0 || seated_out) && !child) {
      const auto& map = context.people.shelter_spots(view, spots);
      if (const auto it = map.find(person.index); it != map.end()) {
        out.push_back(
            {index, replacement(u, it->second, 1,
                                it->second.is(SpotKind::InnSeat) ? ActivityCode::Drink : ActivityCode::Visit)});
        continue;
      }
    }

    const bool works = u.activity == ActivityCode::Mend || u.activity == ActivityCode::Hammer;
    if (works) {
      const PlanEntry* indoor = nullptr;
      // The first indoor stay of the plan with the same activity will do, whatever its hour, so
      // the work goes on under a roof.
      for (const PlanEntry& e : entries) {
        if (e.activity == u.activity && e.place.height) {
          indoor = &e;
          break;
        }
      }
      if (indoor != nullptr) {
        out.push_back({index, replacement(u, indoor->place, 0, u.activity)});
        continue;
      }
      if (person.role == Role::Craftsman || person.role == Role::Smith) {
        // The work building is any i32 of the realm file: its key wraps in u32, as the work place's own
        // lookup wraps it, so that the two find the same spot.
        const auto key =
            work >= 0 ? spots.home_spots.find(static_cast<std::int32_t>(static_cast<std::uint32_t>(work) * 4u))
                      : spots.home_spots.end();
        // Without a work building, or without a spot for it, the person goes home. `place` is a
        // copy, so setting its flag leaves the shared spots alone.
        PlanLocation place = key != spots.home_spots.end() ? key->second : home();
        place.flag = 1;
        out.push_back({index, replacement(u, place, 0, ActivityCode::Idle)});
        continue;
      }
    }

    // The limits depend on the class: a draw of 0.3 puts a class 1 stay under the eaves (below
    // 0.55) but not a class 2 stay (0.15 or more). Class 3 cannot get here, as it needs level 3.
    if (level <= 2 && !child && eaves_draw < (c == 1 ? 0.55 : 0.15)) {
      const PlanLocation h = home();
      const ov_realm::RealmPlace& place = at(view.realm().places, spots.place);
      // The home location may have no building (−1) or a number outside the place; the check must
      // come before the building is looked up, and failing it leads on to the next rule.
      if (h.building >= 0 && static_cast<std::uint32_t>(h.building) < place.building_count) {
        const ov_realm::RealmBuilding& building =
            at(view.realm().buildings, std::uint64_t{place.first_building} + static_cast<std::uint32_t>(h.building));
        double dx = h.point.x - building.origin.x;
        double dz = h.point.z - building.origin.z;
        const double len = std::sqrt(dx * dx + dz * dz);
        // When the home point lies on the building's origin the direction stays (0, 0) instead of
        // becoming NaN.
        const double div = len == 0.0 ? 1.0 : len;
        dx /= div;
        dz /= div;
        // Steps 0.3 m back towards the building's origin and then tries points to either side.
        // With the origin at (0, 0) and the home point at (0, 4), the base is (0, 3.7) and the
        // first candidates are (−0.75, 3.7) and (0.75, 3.7).
        const schedule::Point base{h.point.x - 0.3 * dx, h.point.z - 0.3 * dz};
        const schedule::Point perp{-dz, dx};
        const double offsets[] = {0.75, -0.75, 1.1, -1.1};
        const nav::WalkGraph& graph = view.walk_graph(spots.place);
        std::optional<schedule::Point> free;
        for (const double o : offsets) {
          const schedule::Point candidate{base.x + o * perp.x, base.z + o * perp.z};
          if (!nav::inside_obstacle(graph, candidate)) {
            free = candidate;
            break;
          }
        }
        if (free) {
          PlanLocation eaves;
          eaves.point = *free;
          // Heading h faces (−sin h, −cos h), so negating both parts turns the person along (dx,
          // dz), away from the building's origin.
          eaves.heading = (dx == 0.0 && dz == 0.0) ? 0.0 : ov_base::atan2(-dx, -dz);
          eaves.building = h.building;
          eaves.flag = 0;
          eaves.kind = kind_code(SpotKind::Door);
          const ActivityCode act = (eaves_draw < 0.35 && u.flag != 0) ? ActivityCode::Visit : ActivityCode::Stay;
          out.push_back({index, replacement(u, eaves, u.flag, act)});
          continue;
        }
      }
    }

    const PlanEntry* nearest = nullptr;
    std::size_t nearest_gap = 0;
    // Looks for a stay at the dwelling to borrow, leaving out sleeping, eating and cooking (19 to
    // 21) and stays on the move. Nearness is counted in entries, not hours, and a tie goes to the
    // earlier one: for stay 4, stay 3 wins over stay 5.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const PlanEntry& e = entries[i];
      const auto a = static_cast<std::uint8_t>(e.activity);
      if (e.place.building != dwelling || a == 19 || a == 20 || a == 21 || e.link || e.journey) continue;
      // Being at the dwelling is not enough, as a yard stay there may be in the open: it must be
      // idle, on an indoor floor or flagged as inside.
      if (!(e.activity == ActivityCode::Idle || e.place.height || e.place.flag != 0)) continue;
      const std::size_t gap = i > k ? i - k : k - i;
      if (nearest == nullptr || gap < nearest_gap) {
        nearest = &e;
        nearest_gap = gap;
      }
    }
    if (nearest != nullptr) {
      out.push_back({index, replacement(u, nearest->place, nearest->flag, nearest->activity)});
      continue;
    }
    // Last resort: idle at home, so a stay without a journey that reaches its class gets a
    // replacement in any case.
    PlanLocation place = home();
    place.flag = 1;
    out.push_back({index, replacement(u, place, 0, ActivityCode::Idle)});
  }
  return out;
}

}  // namespace ov_rules::people::shelter
