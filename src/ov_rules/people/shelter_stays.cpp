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

constexpr std::uint8_t kRoleSmith = 3;
constexpr std::uint8_t kRoleCraftsman = 12;

std::uint8_t stall_rule(std::uint32_t id) {
  const std::uint32_t v = (id ^ 0x195F2D58u) * 0x9E3779B1u;
  return static_cast<double>(v) / 4294967296.0 < 0.5 ? 3 : 0;
}

std::uint8_t kind_rule(std::uint8_t kind) {
  switch (kind) {
    case 4:
    case 5:
    case 9:
    case 10:
    case 21:
      return 3;
    default:
      return 2;
  }
}

std::uint8_t activity_rule(const PlanEntry& stay, std::uint8_t role) {
  const auto a = static_cast<std::uint8_t>(stay.activity);
  switch (a) {
    case 3:
    case 9:
    case 10:
    case 14:
    case 16:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
      return 3;
    case 1:
    case 6:
    case 15:
    case 20:
    case 31:
      return 1;
    case 2:
    case 8:
      return (role == kRoleSmith || role == kRoleCraftsman) ? 2 : 3;
    default:
      return kind_rule(stay.place.kind);
  }
}

PlanEntry replacement(const PlanEntry& u, const PlanLocation& place, std::uint8_t flag, ActivityCode activity) {
  PlanEntry r = schedule::make_stay(place, u.start, u.end, activity);
  r.flag = flag;
  return r;
}

}  // namespace

std::uint8_t shelter_class(const PlanEntry& stay, std::uint8_t role, std::uint32_t person_id) {
  if (stay.link || stay.place.flag != 0 || stay.place.height) return 0;
  switch (static_cast<std::uint8_t>(stay.activity)) {
    case 7:
    case 12:
    case 17:
    case 19:
    case 27:
    case 28:
      return 0;
    default:
      break;
  }
  const std::uint8_t kind = stay.place.kind;
  switch (role) {
    case 9:
    case 10:
    case 18:
    case 19:
    case 20:
    case 21:
    case 24:
      if (stay.activity == ActivityCode::Guard || stay.mode == 4) return 0;
      switch (kind) {
        case 0:
        case 4:
        case 5:
        case 9:
        case 10:
        case 21:
          return 0;
        default:
          break;
      }
      break;
    default:
      break;
  }
  if (kind == 24) return 3;
  if (kind == 6) return stall_rule(person_id);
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
  const std::uint32_t m = ((context.day * 0x2545F491u + 0x4F759919u) ^ id ^ 0x8CAF96ACu) * 0x9E3779B1u;
  const double eaves_draw = static_cast<double>(m) / 4294967296.0;

  std::vector<ShelterStay> out;
  const std::vector<PlanEntry>& entries = plan.entries;
  for (std::size_t k = 0; k < entries.size() && k < classes.size(); ++k) {
    const std::uint8_t c = classes[k];
    if (c < 1 || c > level) continue;
    const PlanEntry& u = entries[k];
    const auto index = static_cast<std::uint16_t>(k);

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
      PlanEntry r = replacement(u, pick[person.index % pick.size()], 1, ActivityCode::Visit);
      r.journey = j;
      out.push_back({index, std::move(r)});
      continue;
    }

    const std::uint8_t kind = u.place.kind;
    if (u.start >= 16.5 && (u.flag != 0 || kind == 3 || kind == 11 || kind == 14) && !child) {
      const auto& map = context.people.shelter_spots(view, spots);
      if (const auto it = map.find(person.index); it != map.end()) {
        out.push_back(
            {index, replacement(u, it->second, 1, it->second.kind == 11 ? ActivityCode::Drink : ActivityCode::Visit)});
        continue;
      }
    }

    const bool works = u.activity == ActivityCode::Mend || u.activity == ActivityCode::Hammer;
    if (works) {
      const PlanEntry* indoor = nullptr;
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
      if (person.role == kRoleCraftsman || person.role == kRoleSmith) {
        PlanLocation place;
        const auto key = spots.home_spots.find(work * 4);
        if (work >= 0 && key != spots.home_spots.end()) {
          place = key->second;
        } else {
          place = home();
        }
        place.flag = 1;
        out.push_back({index, replacement(u, place, 0, ActivityCode::Idle)});
        continue;
      }
    }

    if (level <= 2 && !child && eaves_draw < (c == 1 ? 0.55 : 0.15)) {
      const PlanLocation h = home();
      const ov_realm::RealmPlace& place = at(view.realm().places, spots.place);
      if (h.building >= 0 && static_cast<std::uint32_t>(h.building) < place.building_count) {
        const ov_realm::RealmBuilding& building =
            at(view.realm().buildings, std::uint64_t{place.first_building} + static_cast<std::uint32_t>(h.building));
        double dx = h.point.x - building.origin.x;
        double dz = h.point.z - building.origin.z;
        const double len = std::sqrt(dx * dx + dz * dz);
        const double div = len == 0.0 ? 1.0 : len;
        dx /= div;
        dz /= div;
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
          eaves.heading = (dx == 0.0 && dz == 0.0) ? 0.0 : ov_base::atan2(-dx, -dz);
          eaves.building = h.building;
          eaves.flag = 0;
          eaves.kind = 0;
          const ActivityCode act = (eaves_draw < 0.35 && u.flag != 0) ? ActivityCode::Visit : ActivityCode::Stay;
          out.push_back({index, replacement(u, eaves, u.flag, act)});
          continue;
        }
      }
    }

    const PlanEntry* nearest = nullptr;
    std::size_t nearest_gap = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const PlanEntry& e = entries[i];
      const auto a = static_cast<std::uint8_t>(e.activity);
      if (e.place.building != dwelling || a == 19 || a == 20 || a == 21 || e.link || e.journey) continue;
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
    PlanLocation place = home();
    place.flag = 1;
    out.push_back({index, replacement(u, place, 0, ActivityCode::Idle)});
  }
  return out;
}

}  // namespace ov_rules::people::shelter
