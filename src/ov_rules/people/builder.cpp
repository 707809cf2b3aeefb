#include "ov_rules/people/builder.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_rules/people/day_schedule.hpp"
#include "ov_rules/people/fiddler.hpp"
#include "ov_rules/people/hours.hpp"
#include "ov_rules/people/index.hpp"
#include "ov_rules/people/indoor.hpp"
#include "ov_rules/people/journey.hpp"
#include "ov_rules/people/picks.hpp"
#include "ov_rules/people/realm_fields.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>

namespace ov_rules::people::schedule {

namespace {

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// Role codes the builder dispatches on.
enum Role : std::uint8_t {
  kFarmer = 0,
  kCottar = 1,
  kFisher = 2,
  kSmith = 3,
  kMiller = 4,
  kSawyer = 5,
  kBaker = 6,
  kInnkeeper = 7,
  kPriest = 8,
  kGuard = 9,
  kWatchman = 10,
  kMerchant = 11,
  kCraftsman = 12,
  kPorter = 13,
  kMiner = 14,
  kSmelter = 15,
  kQuarryman = 16,
  kCharcoal = 17,
  kHerder = 18,
  kHunter = 19,
  kFerryman = 20,
  kBeaconwatch = 21,
  kSteward = 22,
  kServant = 23,
  kHermit = 24,
  kGoodwife = 25,
  kElder = 26,
  kChild = 27,
};

double draw(std::uint32_t& state) { return ov_base::mulberry32_draw(state); }
double jitter(std::uint32_t& state, double a, double b) { return a + (2.0 * draw(state) - 1.0) * b; }

// Everything one build works with.
struct Build {
  const PlanContext& ctx;
  const PersonRef& person;
  const ov_realm::Household& household;
  std::uint32_t household_index;
  std::uint32_t& stream;
  PlanLocation home;      // the home location with flag 1
  PlanLocation home_raw;  // the home location as `home_location` returns it
  std::optional<PlanLocation> work;
  double rising = 0.0;
  double bedtime = 0.0;
  std::vector<PlanEntry> entries;

  std::uint32_t dwelling() const { return static_cast<std::uint32_t>(fields::home_building(household)); }
  std::uint32_t slot() const { return static_cast<std::uint32_t>(fields::home_slot(household)); }
  PlanLocation slot_variant() { return slot_pick(ctx.view, ctx.spots, dwelling(), slot(), stream); }
  double last() const { return last_end(entries); }

  // The append rule: a stay from the last end to `t`, only when `t` is later and there is a place.
  PlanEntry* append(const std::optional<PlanLocation>& place, double t, ActivityCode activity, std::uint8_t mode = 0,
                    std::uint8_t flag = 0) {
    PlanEntry* e = push_stay(entries, last(), t, place, activity, mode);
    if (e != nullptr) e->flag = flag;
    return e;
  }
  // A stay with an explicit start.
  PlanEntry* from_to(const std::optional<PlanLocation>& place, double a, double t, ActivityCode activity,
                     std::uint8_t mode = 0, std::uint8_t flag = 0) {
    PlanEntry* e = push_stay(entries, a, t, place, activity, mode);
    if (e != nullptr) e->flag = flag;
    return e;
  }
  std::optional<PlanLocation> town_spot(const PlanLocation& around) {
    return pick_town_spot(ctx.spots, stream, around.point.x, around.point.z);
  }
};

// ---- The ordinary working day ----

struct WorkStyle {
  ActivityCode activity;
  std::uint8_t mode;
};

bool word_is(const realm::PeopleRealm& view, const PlanLocation& w, std::initializer_list<std::string_view> words) {
  const auto word = location_word(view.realm().strings, w);
  if (!word) return false;
  for (const std::string_view candidate : words) {
    if (*word == candidate) return true;
  }
  return false;
}

WorkStyle work_style(const Build& b, const PlanLocation& w) {
  const realm::PeopleRealm& view = b.ctx.view;
  const auto counter = [&]() {
    return is_woodworker(view.text(b.person.person.name_d)) ? ActivityCode::Hammer : ActivityCode::Mend;
  };
  if (w.flag == 1) {
    if (word_is(view, w, {"counter"})) return {counter(), 0};
    return {ActivityCode::Idle, 0};
  }
  switch (b.person.role) {
    case kFarmer:
    case kCottar:
      if (w.kind == 5) {
        if (word_is(view, w, {"flax", "roots", "garden", "fallow"})) return {ActivityCode::Weed, 2};
        if (word_is(view, w, {"pasture"})) return {ActivityCode::Stay, 3};
        return {ActivityCode::Reap, 2};
      }
      return {ActivityCode::Weed, 0};
    case kFisher:
      return w.kind == 9 ? WorkStyle{ActivityCode::Mend, 0} : WorkStyle{ActivityCode::Weed, 2};
    case kMiller:
    case kSawyer:
    case kBaker:
    case kMiner:
    case kSmelter:
    case kCharcoal:
      return {ActivityCode::Carry, 1};
    case kCraftsman:
      if (w.kind == 4 && w.word) {
        return word_is(view, w, {"throw", "mend"}) ? WorkStyle{ActivityCode::Mend, 0}
                                                   : WorkStyle{ActivityCode::Hammer, 0};
      }
      return {counter(), 0};
    case kSmith:
    case kQuarryman:
      return {ActivityCode::Hammer, 0};
    default:
      return {ActivityCode::Stay, 3};
  }
}

void working_day(Build& b) {
  const realm::PlaceSpots& spots = b.ctx.spots;
  // 1. The morning chore at a household slot.
  const double u1 = draw(b.stream);
  const PlanLocation s = b.slot_variant();
  const double u2 = draw(b.stream);
  const double t = 6.3 + (2.0 * u1 - 1.0) * 0.3;
  if (t > b.rising + 0.2) b.from_to(s, b.rising + 0.2, t, u2 >= 0.5 ? ActivityCode::Sweep : ActivityCode::Stay, 3);
  // 2. Nobody to work for: about the household slots until late afternoon.
  if (!b.work) {
    const double u = draw(b.stream);
    const PlanLocation s2 = b.slot_variant();
    b.append(s2, 17.4 + (2.0 * u - 1.0) * 0.4, ActivityCode::Stay, 3);
    return;
  }
  const PlanLocation w = *b.work;
  const WorkStyle style = work_style(b, w);
  const double d = (2.0 * draw(b.stream) - 1.0) * 0.3;
  const double dx = w.point.x - b.home.point.x;
  const double dz = w.point.z - b.home.point.z;
  double end = 0.0;
  if (dx * dx + dz * dz > 19600.0) {
    b.append(w, 11.8 + d, style.activity, style.mode);
    if (w.flag == 1) {
      b.append(w, jitter(b.stream, 12.6, 0.2), ActivityCode::Idle);
    } else {
      const auto bench = pick_near(spots.spots_a, w.point.x, w.point.z, b.stream, 2, 30.0);
      const double until = jitter(b.stream, 12.6, 0.2);
      if (bench) {
        b.append(bench, until, ActivityCode::Sit);
      } else {
        b.append(w, until, ActivityCode::Linger);
      }
    }
    end = jitter(b.stream, 17.5, 0.3);
  } else {
    b.append(w, 12.0 + d, style.activity, style.mode);
    if (spots.spots_c.empty() || draw(b.stream) >= 0.3) {
      b.append(b.home, jitter(b.stream, 13.0, 0.25), ActivityCode::Idle);
    } else {
      const double until = jitter(b.stream, 13.0, 0.25);
      b.append(b.town_spot(b.home), until, ActivityCode::Visit, 3, 1);
    }
    if (draw(b.stream) < 0.15) {
      const auto spot = b.town_spot(b.home);
      b.append(spot, jitter(b.stream, 15.0, 0.4), ActivityCode::Visit, 3, 1);
    }
    end = jitter(b.stream, 17.6, 0.3);
  }
  b.append(w, end, style.activity, style.mode);
}

// ---- The days of the inn, church, market and yard ----

// Returns true when the day finished the plan itself (no evening).
bool innkeeper_day(Build& b) {
  const realm::PlaceSpots& spots = b.ctx.spots;
  const realm::Venue* v = nullptr;
  for (const realm::Venue& venue : spots.venues) {
    if (venue.number == fields::home_building(b.household)) {
      v = &venue;
      break;
    }
  }
  const bool head = b.person.house_role == realm::kStandingHead;
  const bool woman = fields::woman(b.person.person);
  const double u = draw(b.stream);
  const PlanLocation s = b.slot_variant();
  b.from_to(s, b.rising, 9.0 + (2.0 * u - 1.0) * 0.5, woman ? ActivityCode::Sweep : ActivityCode::Stay, woman ? 0 : 3);
  if (v != nullptr) {
    if (head) b.append(v->spot_a, jitter(b.stream, 12.6, 0.15), ActivityCode::Stay, 0, 1);
    b.append(b.home, head ? jitter(b.stream, 13.2, 0.1) : jitter(b.stream, 16.5, 0.2), ActivityCode::Idle);
    std::optional<PlanLocation> second;
    if (!v->seats.empty()) {
      const auto i = static_cast<std::size_t>(static_cast<double>(v->seats.size()) * draw(b.stream));
      second = v->seats[std::min(i, v->seats.size() - 1)];
    } else if (!v->standing.empty()) {
      second = v->standing.front();
    }
    if (PlanEntry* e = b.append(v->spot_a, 23.4, head ? ActivityCode::Stay : ActivityCode::Serve, head ? 0 : 1, 1)) {
      e->second_place = second;
    }
  } else {
    b.append(b.home, jitter(b.stream, 16.5, 0.2), ActivityCode::Idle);
  }
  b.append(b.home, 28.0, ActivityCode::Idle);
  return true;
}

void priest_day(Build& b) {
  const realm::PlaceSpots& spots = b.ctx.spots;
  PlanLocation p = b.work ? *b.work : b.home_raw;
  PlanLocation own = p;
  own.flag = 1;
  const double u = draw(b.stream);
  b.from_to(own, b.rising + 0.3, 8.0 + (2.0 * u - 1.0) * 0.3, ActivityCode::Idle);
  if (!spots.spots_e.empty()) {
    const auto i = static_cast<std::size_t>(static_cast<double>(spots.spots_e.size()) * draw(b.stream));
    p = spots.spots_e[std::min(i, spots.spots_e.size() - 1)];
  }
  b.append(p, jitter(b.stream, 11.5, 0.4), ActivityCode::Stay, 3);
  b.append(b.home, jitter(b.stream, 13.5, 0.3), ActivityCode::Idle);
  // The afternoon call on a household of the place. A place without households (which the realm should
  // never have, the priest's own household being one) gives no call and takes no draw.
  const std::vector<std::uint32_t>& households = b.ctx.view.households_of(b.ctx.spots.place);
  if (households.empty()) return;
  const auto i = static_cast<std::size_t>(static_cast<double>(households.size()) * draw(b.stream));
  const ov_realm::Household& h = b.ctx.view.household(households[std::min(i, households.size() - 1)]);
  PlanLocation q = p;
  if (const auto it = spots.home_spot_lists.find(static_cast<std::int32_t>(fields::home_key(h)));
      it != spots.home_spot_lists.end() && !it->second.empty()) {
    q = it->second.front();
  }
  b.append(q, jitter(b.stream, 16.5, 0.5), ActivityCode::Visit, 0, 1);
}

void merchant_day(Build& b) {
  const realm::PlaceSpots& spots = b.ctx.spots;
  std::optional<PlanLocation> m1;
  std::optional<PlanLocation> m2;
  if (const auto it = spots.merchant_stalls.find(b.person.index); it != spots.merchant_stalls.end()) {
    m1 = it->second.first;
    m2 = it->second.second;
  }
  const double t = jitter(b.stream, 7.2, 0.3);
  const PlanLocation s = b.slot_variant();
  b.from_to(s, b.rising + 0.4, t, ActivityCode::Stay, 3);
  if (!spots.spots_b.empty()) {
    for (const auto& [stall, mean, width] : {std::tuple{m1, 12.6, 0.6}, std::tuple{m2, 18.7, 0.4}}) {
      const PlanLocation place = stall ? *stall : b.slot_variant();
      b.append(place, jitter(b.stream, mean, width), ActivityCode::Visit, stall ? 0 : 3, 1);
    }
  } else {
    const auto spot = b.town_spot(b.home);
    b.append(spot, jitter(b.stream, 19.0, 0.4), ActivityCode::Stay, 0, 1);
  }
}

void porter_day(Build& b) {
  const PlanLocation f = b.work ? *b.work : b.home_raw;
  auto d = b.town_spot(f);
  if (!d) d = b.slot_variant();
  if (PlanEntry* e = b.from_to(f, b.rising + 0.5, jitter(b.stream, 12.0, 0.4), ActivityCode::Carry, 1))
    e->second_place = d;
  b.append(b.home, jitter(b.stream, 13.0, 0.3), ActivityCode::Idle);
  if (PlanEntry* e = b.append(f, jitter(b.stream, 17.5, 0.4), ActivityCode::Carry, 1)) e->second_place = d;
}

void yard_day(Build& b) {
  const std::uint8_t role = b.person.role;
  const PlanLocation y = b.work ? *b.work : b.slot_variant();
  const double u = draw(b.stream);
  const PlanLocation z = b.slot_variant();
  WorkStyle first{ActivityCode::Stay, 3};
  if (role == kSteward) first = {ActivityCode::Guard, 3};
  if (role == kServant) first = {ActivityCode::Carry, 1};
  if (PlanEntry* e = b.from_to(y, b.rising + 0.3, 12.0 + (2.0 * u - 1.0) * 0.5, first.activity, first.mode)) {
    e->second_place = z;
  }
  b.append(b.home, jitter(b.stream, 13.0, 0.3), ActivityCode::Idle);
  const bool hermit = role == kHermit;
  if ((hermit || role == kHerder) && y.flag == 0) {
    const double e = hermit ? jitter(b.stream, 15.4, 0.4) : jitter(b.stream, 15.2, 0.4);
    b.append(y, e, ActivityCode::Stay, hermit ? 0 : 3);
    b.append(y, e + (hermit ? 1.4 : 0.6), ActivityCode::Linger);
  }
  b.append(y, jitter(b.stream, 18.5, 0.5), ActivityCode::Stay, hermit ? 0 : 3);
}

void goodwife_day(Build& b) {
  const realm::PlaceSpots& spots = b.ctx.spots;
  const double t8 = jitter(b.stream, 8.5, 0.5);
  const PlanLocation s = b.slot_variant();
  const double u1 = draw(b.stream);
  const double u2 = draw(b.stream);
  b.from_to(s, b.rising + 0.3, t8, u1 < 0.6 ? ActivityCode::Sweep : ActivityCode::Stay, u2 >= 0.5 ? 3 : 0);
  // The midday place.
  const double e = draw(b.stream);
  std::optional<PlanLocation> plot;
  if (const std::int32_t key = fields::plot(b.household); key >= 0) {
    if (const auto it = spots.keyed_spots.find(key); it != spots.keyed_spots.end()) plot = it->second;
  }
  const auto field = pick_near(spots.spots_f, b.home.point.x, b.home.point.z, b.stream, 5, 260.0);
  const double c = spots.spots_c.empty() ? 0.4 : 0.75;
  std::optional<PlanLocation> l;
  if (e < c) {
    l = b.town_spot(b.home);
  } else if (e < 0.85 && plot) {
    l = plot;
  } else if (e >= 0.92 || !field) {
    l = b.slot_variant();
  } else {
    l = field;
  }
  double e3 = 0.0;
  const std::uint8_t kind = l ? l->kind : 255;
  if (kind == 7 || kind == 8 || kind == 15) {
    e3 = spots.spots_c.empty() ? jitter(b.stream, 11.6, 0.4) : jitter(b.stream, 12.9, 0.5);
    b.append(l, e3, ActivityCode::Visit, 3, 1);
  } else if (kind == 2 || kind == 5) {
    e3 = jitter(b.stream, 11.6, 0.4);
    b.append(l, e3, ActivityCode::Weed, kind == 5 ? 2 : 0);
  } else {
    e3 = jitter(b.stream, 11.6, 0.4);
    b.append(l, e3, ActivityCode::Sweep);
  }
  b.append(b.home, jitter(b.stream, e3 + 1.6, 0.4), ActivityCode::Idle);
  const double t = jitter(b.stream, 17.3, 0.4);
  const double u = draw(b.stream);
  std::optional<PlanLocation> d;
  if (u >= 0.5) {
    d = b.town_spot(b.home);
    if (!d) d = b.slot_variant();
  } else {
    d = b.slot_variant();
  }
  const double u3 = draw(b.stream);
  b.append(d, t, u3 >= 0.5 ? ActivityCode::Visit : ActivityCode::Sweep, 3, 1);
}

void elder_day(Build& b) {
  const auto& mornings = b.ctx.people.mornings;
  if (const auto it = mornings.find(b.person.index); it != mornings.end()) {
    const children::Outing& o = it->second;
    const double end = std::isnan(o.end) ? b.rising + 1.5 : std::max(b.rising + 1.5, o.end);
    b.from_to(o.location, b.rising + 1.0, end, static_cast<ActivityCode>(o.activity), 0, 1);
  } else {
    const double t = jitter(b.stream, 11.5, 0.6);
    const PlanLocation s = b.slot_variant();
    b.from_to(s, b.rising + 1.0, t, ActivityCode::Stay, 0, 1);
  }
  b.append(b.home, jitter(b.stream, 14.5, 0.5), ActivityCode::Idle);
  const double u = draw(b.stream);
  const std::optional<PlanLocation> d = u >= 0.5 ? std::optional<PlanLocation>(b.slot_variant()) : b.town_spot(b.home);
  b.append(d, jitter(b.stream, 17.5, 0.5), ActivityCode::Visit, 3, 1);
}

// ---- Watch and patrol days ----

std::string_view building_kind_of(const realm::PeopleRealm& view, std::uint32_t place, std::uint32_t number) {
  const ov_realm::Realm& r = view.realm();
  const ov_realm::RealmPlace& p = at(r.places, place);
  return r.text(fields::building_kind(at(r.buildings, std::uint64_t{p.first_building} + number)));
}

// The patrol ring around building `w` of the place: up to eight points outside its footprint that lie in
// no obstacle, rotated to begin nearest to `last`; nothing below three points.
std::shared_ptr<const std::vector<PlanLocation>> patrol_ring(const Build& b, std::int32_t w, const PlanLocation& last) {
  const ov_realm::Realm& r = b.ctx.view.realm();
  const ov_realm::RealmPlace& place = at(r.places, b.ctx.spots.place);
  const std::uint64_t index = std::uint64_t{place.first_building} + static_cast<std::uint32_t>(w);
  if (index >= r.buildings.size() || index >= r.building_rects.size()) return nullptr;
  const ov_realm::RealmBuilding& building = r.buildings[index];
  const ov_realm::BuildingRect& f = r.building_rects[index];
  const double c = building.rot_cos;
  const double s = building.rot_sin;
  const double bx = building.origin.x;
  const double bz = building.origin.z;
  const Point corners[4] = {
      {f.c - 3.5, f.a + 3.5}, {f.d + 3.5, f.a + 3.5}, {f.d + 3.5, f.b - 3.5}, {f.c - 3.5, f.b - 3.5}};
  std::vector<Point> local;
  for (int i = 0; i < 4; ++i) {
    const Point a = corners[i];
    const Point n = corners[(i + 1) % 4];
    local.push_back(a);
    local.push_back({(a.x + n.x) / 2.0, (a.z + n.z) / 2.0});
  }
  const nav::WalkGraph& graph = b.ctx.view.walk_graph(b.ctx.spots.place);
  std::vector<PlanLocation> ring;
  for (const Point l : local) {
    const Point p{bx + l.x * c + l.z * s, bz - l.x * s + l.z * c};
    if (nav::inside_obstacle(graph, p)) continue;
    PlanLocation loc;
    loc.point = p;
    const double hx = bx - p.x;
    const double hz = bz - p.z;
    loc.heading = (hx == 0.0 && hz == 0.0) ? 0.0 : ov_base::atan2(hx, hz);
    loc.building = w;
    loc.flag = 0;
    loc.kind = 10;
    ring.push_back(loc);
  }
  if (ring.size() < 3) return nullptr;
  std::size_t first = 0;
  double best = kNoLimit;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const double dx = ring[i].point.x - last.point.x;
    const double dz = ring[i].point.z - last.point.z;
    const double d = dx * dx + dz * dz;
    if (d < best) {
      best = d;
      first = i;
    }
  }
  std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(first), ring.end());
  return std::make_shared<const std::vector<PlanLocation>>(std::move(ring));
}

// Returns true when the day finished the plan itself.
bool guard_day(Build& b) {
  const realm::PeopleRealm& view = b.ctx.view;
  const realm::PlaceSpots& spots = b.ctx.spots;
  const std::uint8_t role = b.person.role;
  const bool night = (b.person.index % 2 == 1) && (role == kGuard || role == kBeaconwatch);
  const std::uint8_t post_mode = role == kBeaconwatch ? 3 : 0;
  const PlanLocation b0 = b.work ? *b.work : b.home_raw;
  // The patrol table of a guard.
  std::optional<std::vector<PatrolSlot>> table;
  const std::int32_t wb = fields::work_building(b.household);
  if (role == kGuard && wb >= 0) {
    const std::vector<PlanLocation>* list = nullptr;
    for (const auto& entry : spots.keyed_spot_lists) {
      if (entry.first == wb) {
        list = &entry.second;
        break;
      }
    }
    if (list != nullptr && list->size() > 1) {
      const std::vector<std::uint32_t> fellows =
          fellow_guards(view, view.residents(spots.place), b.household_index, night ? 1 : 0);
      if (fellows.size() >= 3) {
        const std::span<const PlanLocation> posts(list->data(), std::min<std::size_t>(5, list->size()));
        const auto ring = patrol_ring(b, wb, list->back());
        std::uint32_t rank = 0;
        for (std::uint32_t i = 0; i < fellows.size(); ++i) {
          if (fellows[i] == b.person.index) rank = i;
        }
        const auto n = static_cast<std::uint32_t>(fellows.size());
        table = std::vector<PatrolSlot>{patrol_leg(n, posts, ring, rank), patrol_leg(n, posts, ring, rank + 2)};
      }
    }
  }
  // The midday place.
  PlanLocation m = b.home_raw;
  std::optional<PlanLocation> stand;
  if (table) {
    stand = pick_near(spots.spots_a, b.home.point.x, b.home.point.z, b.stream, 3, 60.0);
    double u = 1.0;
    if (b.home_raw.building >= 0) u = draw(b.stream);
    if (stand && (b.home_raw.building == -1 || u >= 0.6)) {
      m = *stand;
    } else {
      m = b.home;
      stand.reset();
    }
  } else if (m.building == -1) {
    m.flag = 1;
  }
  const std::vector<PatrolSlot>* slots = table ? &*table : nullptr;
  if (!night) {
    const PlanLocation first = (table && (*table)[0].place && !(*table)[0].tour) ? *(*table)[0].place : b.home_raw;
    b.from_to(first, b.rising, jitter(b.stream, 6.4, 0.2), ActivityCode::Stay, 3);
    push_slot_stay(slots, b0, post_mode, b.entries, b.last(), jitter(b.stream, 12.0, 0.3), 0);
    PlanLocation l = m;
    if (!table) {
      const auto bench = pick_near(spots.spots_a, b.home.point.x, b.home.point.z, b.stream, 3, 40.0);
      l = bench ? *bench : b.home_raw;
    }
    const ActivityCode a = same_location(l, b.home)      ? ActivityCode::Idle
                           : l.kind == realm::kSpotBench ? ActivityCode::Sit
                                                         : ActivityCode::Linger;
    b.append(l, jitter(b.stream, 13.0, 0.2), a);
    push_slot_stay(slots, b0, post_mode, b.entries, b.last(), jitter(b.stream, 18.6, 0.2), 1);
    return false;
  }
  b.entries.clear();
  push_slot_stay(slots, b0, post_mode, b.entries, 4.0, jitter(b.stream, 6.2, 0.2), 1);
  b.from_to(b.home, b.last(), jitter(b.stream, 14.0, 0.5), ActivityCode::Idle);
  const double until = jitter(b.stream, 18.6, 0.2);
  if (!table) {
    b.from_to(m, b.last(), until, ActivityCode::Stay, 3);
  } else {
    const bool at_home = same_location(m, b.home);
    const bool at_stand = stand && same_location(m, *stand);
    b.from_to(m, b.last(), until, at_home ? ActivityCode::Idle : ActivityCode::Sit, 0, at_stand ? 1 : 0);
  }
  push_slot_stay(slots, b0, post_mode, b.entries, b.last(), 28.0, 0);
  return true;
}

// Always finishes the plan itself except for the day watch.
bool watch_day(Build& b) {
  const realm::PeopleRealm& view = b.ctx.view;
  const realm::PlaceSpots& spots = b.ctx.spots;
  const ov_realm::RealmPlace& place = at(view.realm().places, spots.place);
  std::optional<std::int32_t> h;
  for (std::uint32_t i = 0; i < place.building_count; ++i) {
    if (building_kind_of(view, spots.place, i) == "watch house") {
      h = static_cast<std::int32_t>(i);
      break;
    }
  }
  std::optional<PlanLocation> house;
  if (h) {
    if (const auto it = spots.home_spots.find(static_cast<std::int32_t>(static_cast<std::uint32_t>(*h) * 4u));
        it != spots.home_spots.end()) {
      house = it->second;
    }
  }
  if (!house) {
    // No watch house: the night round, morning and night.
    auto round = std::make_shared<const std::vector<PlanLocation>>(night_round(view, spots, b.stream));
    b.entries.clear();
    const double d1 = draw(b.stream);
    const double d2 = draw(b.stream);
    const double d3 = draw(b.stream);
    const double t1 = 5.4 + (2.0 * d1 - 1.0) * 0.2;
    if (!round->empty() && t1 > 4.0) push_tour(round->front(), round, b.entries, 4.0, t1);
    b.append(b.home, 13.5 + (2.0 * d2 - 1.0) * 0.5, ActivityCode::Idle);
    const PlanLocation s = b.slot_variant();
    b.append(s, 17.5 + (2.0 * d3 - 1.0) * 0.5, ActivityCode::Stay, 3);
    b.append(b.home, jitter(b.stream, 18.8, 0.2), ActivityCode::Idle);
    if (!round->empty()) push_tour(round->front(), round, b.entries, b.last(), 28.0);
    return true;
  }
  const PlanLocation hh = *house;
  std::uint32_t rank = 0;
  std::uint32_t count = 0;
  for (const std::uint32_t p : view.residents(spots.place)) {
    if (view.person(p).role != kWatchman) continue;
    if (p == b.person.index) rank = count;
    ++count;
  }
  std::vector<std::optional<PlanLocation>> posts;
  bool keyed = false;
  for (const auto& entry : spots.keyed_spot_lists) {
    if (entry.first == *h) {
      for (const PlanLocation& p : entry.second) posts.emplace_back(p);
      keyed = true;
      break;
    }
  }
  if (!keyed) posts.emplace_back(hh);
  std::vector<PlanLocation> round{hh};
  const std::vector<PlanLocation> night = night_round(view, spots, b.stream);
  round.insert(round.end(), night.begin(), night.end());
  const auto tour = std::make_shared<const std::vector<PlanLocation>>(std::move(round));
  PlanLocation g = hh;
  if (const auto it = spots.keyed_spot_map.find(*h); it != spots.keyed_spot_map.end() && !it->second.empty()) {
    g = it->second[rank % it->second.size()];
  }
  const auto walk = [&](double start, double end) {
    if (rank <= 1) {
      push_tour(posts, b.entries, start, end);
    } else {
      push_tour(hh, tour, b.entries, start, end);
    }
  };
  if (rank % 2 == 1) {
    double d[6];
    for (double& x : d) x = draw(b.stream);
    b.from_to(b.home, std::max(b.rising, 5.4), 6.7 + (2.0 * d[0] - 1.0) * 0.15, ActivityCode::Idle);
    push_until(g, hh, b.entries, 7.1 + (2.0 * d[1] - 1.0) * 0.08, ActivityCode::Visit);
    walk(b.last(), 12.4 + (2.0 * d[2] - 1.0) * 0.3);
    push_until(g, hh, b.entries, 13.1 + (2.0 * d[3] - 1.0) * 0.2, ActivityCode::Stay);
    walk(b.last(), 18.9 + (2.0 * d[4] - 1.0) * 0.12);
    push_until(g, hh, b.entries, 19.3 + (2.0 * d[5] - 1.0) * 0.1, ActivityCode::Visit);
    return false;
  }
  b.entries.clear();
  double d[4];
  for (double& x : d) x = draw(b.stream);
  walk(4.0, 6.85 + (2.0 * d[0] - 1.0) * 0.12);
  push_until(g, hh, b.entries, 7.25 + (2.0 * d[1] - 1.0) * 0.1, ActivityCode::Visit);
  b.append(b.home, 14.0 + (2.0 * d[2] - 1.0) * 0.5, ActivityCode::Idle);
  const PlanLocation s = b.slot_variant();
  b.append(s, 17.6 + (2.0 * d[3] - 1.0) * 0.5, ActivityCode::Stay, 3);
  b.append(b.home, jitter(b.stream, 18.7, 0.2), ActivityCode::Idle);
  push_until(g, hh, b.entries, jitter(b.stream, 19.15, 0.08), ActivityCode::Visit);
  walk(b.last(), 28.0);
  return true;
}

// ---- The children's day ----

void child_day(Build& b) {
  const PlanContext& ctx = b.ctx;
  const realm::PlaceSpots& spots = ctx.spots;
  const std::uint32_t day = ctx.day;
  std::uint32_t duty_state = (b.household_index * 0x7FEB352Du + 0x7E74F257u) ^ (day * 0x846CA68Bu + 0x961F40B7u);
  const double duty = 17.75 + 0.55 * draw(duty_state);
  std::uint32_t cs = (day * 0x27D4EB2Fu + 0xEA08403Du) ^ b.person.person.id;
  b.entries.clear();
  const PlanLocation s = b.slot_variant();
  std::vector<PlanEntry> list;
  const auto add = [&list](const PlanLocation& place, double a, double e, ActivityCode activity, std::uint8_t mode,
                           std::uint8_t spot) -> PlanEntry& {
    PlanEntry entry;
    entry.place = place;
    entry.start = a;
    entry.end = e;
    entry.activity = activity;
    entry.mode = mode;
    entry.spot = spot;
    list.push_back(entry);
    return list.back();
  };
  add(b.home, 4.0, b.rising, ActivityCode::Idle, 0, 255);
  if (fields::age_years(b.person.person) <= 5) {
    const double a = std::max(b.rising + 1.0, 8.6);
    const double t1 = 10.6 + (2.0 * draw(cs) - 1.0) * 0.4;
    if (t1 > a + 0.05) add(s, a, t1, ActivityCode::Stay, 5, 4);
    const double t2 = 14.0 + (2.0 * draw(cs) - 1.0) * 0.3;
    if (t2 > t1 + 0.05) add(b.home, t1, t2, ActivityCode::Idle, 0, 255);
    const double t3 = 16.4 + (2.0 * draw(cs) - 1.0) * 0.4;
    if (t3 > t2 + 0.05) add(s, t2, t3, ActivityCode::Stay, 5, 4);
    if (b.bedtime > t3 + 0.05) add(b.home, t3, b.bedtime, ActivityCode::Idle, 0, 255);
  } else {
    const children::Knot* knot = nullptr;
    if (const auto it = ctx.people.knot_of.find(b.person.index); it != ctx.people.knot_of.end()) {
      knot = &at(ctx.people.knots, it->second);
    }
    const std::size_t n = knot != nullptr ? knot->meetings.size() : 0;
    const std::uint8_t age = fields::age_years(b.person.person);
    std::size_t chores = 0;
    if (age == 8 || age == 9) {
      chores = draw(cs) < 0.4 ? 1 : 0;
    } else if (age >= 10) {
      chores = draw(cs) < 0.3 ? 2 : 1;
    }
    chores = std::min(chores, n == 0 ? std::size_t{0} : n - 1);
    std::vector<std::size_t> chore_meetings;
    while (chore_meetings.size() < chores) {
      const auto i = std::min(static_cast<std::size_t>(static_cast<double>(n) * draw(cs)), n - 1);
      if (std::find(chore_meetings.begin(), chore_meetings.end(), i) == chore_meetings.end())
        chore_meetings.push_back(i);
    }
    Point home_point = s.point;
    if (const auto it = spots.home_spots.find(static_cast<std::int32_t>(fields::home_key(b.household)));
        it != spots.home_spots.end()) {
      home_point = it->second.point;
    }
    // Water: the realm carries no place props yet, so only the fishers' places within 140 m serve.
    std::optional<PlanLocation> water;
    for (const PlanLocation& g : spots.spots_g) {
      const double dx = g.point.x - home_point.x;
      const double dz = g.point.z - home_point.z;
      if (dx * dx + dz * dz < 19600.0) {
        water = g;
        break;
      }
    }
    const std::optional<PlanLocation> wood;
    const std::optional<PlanLocation> animals;
    const bool boy = !fields::woman(b.person.person);
    for (std::size_t j = 0; j < n; ++j) {
      const children::KnotMeeting& meeting = knot->meetings[j];
      const double a = meeting.start;
      double e = meeting.end;
      if (j + 1 == n) {
        const double cap = duty + 0.04 + 0.05 * draw(cs);
        e = std::isnan(cap) ? e : ov_base::min_num(e, cap);
      }
      bool as_knot = true;
      if (std::find(chore_meetings.begin(), chore_meetings.end(), j) != chore_meetings.end()) {
        const double f = draw(cs);
        std::optional<PlanEntry> chore;
        const auto carry = [&](const PlanLocation& place) {
          PlanEntry c;
          c.place = place;
          c.activity = ActivityCode::Carry;
          c.mode = 1;
          c.second_place = s;
          return c;
        };
        if (f < 0.35 && water) {
          chore = carry(*water);
        } else if (f < 0.6 && wood) {
          chore = carry(*wood);
        } else if (f < 0.8 && animals) {
          PlanEntry c;
          c.place = *animals;
          c.mode = 3;
          chore = c;
        } else if (boy) {
          if (wood)
            chore = carry(*wood);
          else if (water)
            chore = carry(*water);
        } else {
          PlanEntry c;
          c.place = s;
          c.activity = ActivityCode::Sweep;
          chore = c;
        }
        if (chore) {
          as_knot = false;
          if (e > a + 0.05) {
            chore->start = a;
            chore->end = e;
            list.push_back(*chore);
          }
        }
      }
      if (!as_knot || !(e > a + 0.05)) continue;
      const auto& members = *knot->members;
      std::size_t i = 0;
      for (std::size_t k = 0; k < members.size(); ++k) {
        if (members[k] == b.person.index) {
          i = k;
          break;
        }
      }
      const double m = static_cast<double>(members.size());
      const double cx = meeting.spot.loc.point.x;
      const double cz = meeting.spot.loc.point.z;
      const std::uint8_t g = meeting.arrangement;
      double x = cx;
      double z = cz;
      double heading = 0.0;
      if (g == 2) {
        const double side = i % 2 == 0 ? -1.0 : 1.0;
        x = cx + 0.65 * side + (std::floor(static_cast<double>(i) / 2.0) - (std::ceil(m / 2.0) - 1.0) * 0.5) * 2.6;
        heading = side > 0 ? std::numbers::pi / 2.0 : -std::numbers::pi / 2.0;
      } else if (g == 3 && meeting.spot.wall) {
        const double dx = meeting.spot.wall->direction.x;
        const double dz = meeting.spot.wall->direction.z;
        const double o = ((m - 1.0) * -0.5 + static_cast<double>(i)) * 0.75;
        x = cx + o * dx;
        z = cz + o * dz;
        heading = (dx == 0.0 && dz == 0.0) ? 0.0 : ov_base::atan2(dz, -dx);
      } else {
        const double radius = g == 1 ? (m < 3 ? 3.2 : 3.6) : 2.2;
        const double theta = static_cast<double>(i) / std::max(m, 1.0) * 2.0 * std::numbers::pi + 0.6;
        x = cx + radius * ov_base::cos(theta);
        z = cz + radius * ov_base::sin(theta);
        heading = ov_base::atan2(x - cx, z - cz);
      }
      PlanLocation place = meeting.spot.loc;
      place.point = {x, z};
      place.heading = heading;
      place.kind = g == 3 ? 23 : 22;
      static constexpr ActivityCode kKnot[4] = {ActivityCode::KnotCircle, ActivityCode::KnotRing,
                                                ActivityCode::KnotRows, ActivityCode::KnotLine};
      PlanEntry& stay = add(place, a, e, kKnot[std::min<std::uint8_t>(g, 3)], g == 3 ? 0 : 5, g);
      stay.focus = Point{cx, cz};
      stay.group = knot->number;
      stay.members = knot->members;
    }
  }
  // Join: gaps over 0.08 h go home; after the last stay, home until bedtime.
  std::vector<PlanEntry> joined;
  for (PlanEntry& e : list) {
    if (!joined.empty() && e.start > joined.back().end + 0.08) {
      PlanEntry gap;
      gap.place = b.home;
      gap.start = joined.back().end;
      gap.end = e.start;
      gap.activity = ActivityCode::Idle;
      joined.push_back(gap);
    }
    joined.push_back(std::move(e));
  }
  if (!joined.empty() && joined.back().activity != ActivityCode::Idle) {
    const double end = joined.back().end;
    PlanEntry close;
    close.place = b.home;
    close.start = end;
    close.end = ov_base::max_num(end + 0.1, b.bedtime);
    close.activity = ActivityCode::Idle;
    close.late = end > duty - 0.3 ? 1 : 0;
    joined.push_back(close);
  }
  for (PlanEntry& e : joined) b.entries.push_back(std::move(e));
}

}  // namespace

PersonRef person_ref(const realm::PeopleRealm& view, std::uint32_t index) {
  const realm::PersonEntry e = view.person(index);
  return PersonRef{e.person, index, e.role, e.house_role};
}

PlanLocation slot_pick(const realm::PeopleRealm& view, const realm::PlaceSpots& spots, std::uint32_t dwelling,
                       std::uint32_t slot, std::uint32_t& state) {
  const std::uint32_t key = dwelling * 4u + slot;
  if (const auto it = spots.home_spot_lists.find(static_cast<std::int32_t>(key));
      it != spots.home_spot_lists.end() && !it->second.empty()) {
    const auto i = static_cast<std::size_t>(static_cast<double>(it->second.size()) * ov_base::mulberry32_draw(state));
    return it->second[std::min(i, it->second.size() - 1)];
  }
  return realm::home_location(view, spots, dwelling, slot);
}

std::optional<PlanLocation> choose_work_place(const PlanContext& context, const PersonRef& person,
                                              const ov_realm::Household& household, std::uint32_t& stream,
                                              const PlanLocation& home) {
  const realm::PeopleRealm& view = context.view;
  const realm::PlaceSpots& spots = context.spots;
  const std::int32_t b = fields::work_building(household);
  if (person.role == kCraftsman || person.role == kQuarryman) {
    if (const auto it = spots.keyed_spots_2.find(static_cast<std::int32_t>(person.index));
        it != spots.keyed_spots_2.end()) {
      return it->second;
    }
    PlanLocation w = home;
    if (b >= 0) {
      if (const auto it = spots.home_spots.find(static_cast<std::int32_t>(static_cast<std::uint32_t>(b) * 4u));
          it != spots.home_spots.end()) {
        w = it->second;
      }
    }
    w.flag = 1;
    const std::int32_t h = fields::home_building(household);
    if (person.role == kCraftsman && person.house_role == realm::kStandingHead && h >= 0) {
      const ov_realm::Realm& r = view.realm();
      const ov_realm::RealmPlace& place = at(r.places, spots.place);
      if (static_cast<std::uint32_t>(h) < place.building_count &&
          r.text(fields::building_form(
              at(r.buildings, std::uint64_t{place.first_building} + static_cast<std::uint32_t>(h)))) == "townhouse" &&
          static_cast<std::size_t>(h) < spots.building_spots.size() &&
          spots.building_spots[static_cast<std::size_t>(h)]) {
        for (const realm::IndoorSpot& s : *spots.building_spots[static_cast<std::size_t>(h)]) {
          if (s.action == realm::kActServe && (s.flag & 1) != 0) {
            w.word = kCounterWord;
            break;
          }
        }
      }
    }
    return w;
  }
  if (b >= 0) {
    for (const auto& [key, list] : spots.keyed_spot_lists) {
      if (key != b) continue;
      if (!list.empty()) {
        const auto step = static_cast<std::uint32_t>(std::floor(2.0 * ov_base::mulberry32_draw(stream)));
        return list[(person.index + step) % list.size()];
      }
      break;
    }
    if (const auto it = spots.home_spots.find(static_cast<std::int32_t>(static_cast<std::uint32_t>(b) * 4u));
        it != spots.home_spots.end()) {
      PlanLocation w = it->second;
      if (person.role == kMiner) w.flag = 1;
      return w;
    }
  }
  const double hx = home.point.x;
  const double hz = home.point.z;
  switch (person.role) {
    case kFarmer:
    case kCottar: {
      if (auto w = pick_near(spots.spots_f, hx, hz, stream, 4, 320.0)) return w;
      if (const std::int32_t plot = fields::plot(household); plot >= 0) {
        if (const auto it = spots.keyed_spots.find(plot); it != spots.keyed_spots.end()) return it->second;
      }
      return std::nullopt;
    }
    case kFisher: {
      if (auto w = pick_near(spots.spots_g, hx, hz, stream, 3, kNoLimit)) return w;
      return pick_near(spots.spots_f, hx, hz, stream, 4, 300.0);
    }
    case kMiner:
    case kSmelter: {
      std::vector<PlanLocation> all;
      for (const auto& entry : spots.keyed_spot_lists) all.insert(all.end(), entry.second.begin(), entry.second.end());
      return pick_near(all, hx, hz, stream, 3, kNoLimit);
    }
    default:
      return std::nullopt;
  }
}

DayPlan build_day_plan(const PlanContext& context, const PersonRef& person) {
  const realm::PeopleRealm& view = context.view;
  const realm::PlaceSpots& spots = context.spots;
  // 1. A keeper of a serving counter spends the whole day there.
  if (const auto kept = spots.keepers.find(person.index); kept != spots.keepers.end()) {
    const std::uint32_t b = kept->second;
    if (b < spots.building_spots.size() && spots.building_spots[b]) {
      for (const realm::IndoorSpot& s : *spots.building_spots[b]) {
        if (s.action != realm::kActServe || s.flag == 0) continue;
        PlanLocation counter;
        counter.height = s.approach_y;
        counter.point = s.approach;
        counter.heading = s.heading;
        counter.building = static_cast<std::int32_t>(b);
        counter.flag = 0;
        counter.kind = realm::kSpotWork;
        PlanEntry e;
        e.place = counter;
        e.start = 4.0;
        e.end = 28.0;
        e.activity = ActivityCode::Counter;
        return DayPlan{{e}};
      }
    }
  }
  // 2. The evening seat.
  std::optional<PlanLocation> seat;
  if (const auto it = context.people.evening_seats.find(person.index); it != context.people.evening_seats.end()) {
    seat = it->second;
  }
  // 3. The day stream: rising hour and bedtime.
  std::uint32_t stream = hours::day_stream(person.person.id, context.day);
  const double rising = ov_base::max_num(fields::rising_offset(person.person) + jitter(stream, 5.5, 0.25), 4.4);
  const std::uint8_t stage = fields::life_stage(person.person);
  const double base = stage == 0 ? 20.2 : stage == 3 ? 21.2 : 22.2;
  const double bedtime = ov_base::min_num((seat ? 0.6 : 0.0) + base + jitter(stream, 0.0, 0.4), 23.6);
  // 4. Home.
  const std::uint32_t household_index = person.person.household;
  const ov_realm::Household& household = view.household(household_index);
  const auto dwelling = static_cast<std::uint32_t>(fields::home_building(household));
  const auto slot = static_cast<std::uint32_t>(fields::home_slot(household));
  const PlanLocation home_raw = realm::home_location(view, spots, dwelling, slot);
  PlanLocation home = home_raw;
  home.flag = 1;
  Build b{context, person, household, household_index, stream, home, home_raw, std::nullopt, rising, bedtime, {}};
  b.entries.reserve(16);
  b.from_to(home, 4.0, rising, ActivityCode::Idle);
  const auto close = [&](std::vector<PlanEntry> entries) {
    DayPlan plan =
        add_household_duty(view, household_index, person.index, context.day, DayPlan{std::move(entries)}, home);
    plan = fill_day(std::move(plan.entries), home);
    return indoor::plan_indoor(view, spots, person, context.day, std::move(plan));
  };
  // 5, 6. The journey of a travel day (never for a child).
  if (person.role != kChild) {
    std::uint32_t variant_state = person.person.id ^ 0x51ED27u;
    const PlanLocation variant = slot_pick(view, spots, dwelling, slot, variant_state);
    if (auto journey = travel::day_journey(view, context.travel, person.person, person.index, home, variant, rising)) {
      if (journey->start == 4.0) b.entries.clear();
      for (PlanEntry& e : journey->entries) b.entries.push_back(std::move(e));
      if (journey->end < 27.5) {
        fiddler::plan_evening(context, person.person, person.index, b.entries, stream, seat, home, journey->end,
                              std::max(bedtime, journey->end + 0.3));
      }
      return close(std::move(b.entries));
    }
  }
  // 7. The work place.
  b.work = choose_work_place(context, person, household, stream, home);
  // 8. The day of the role.
  bool finished = false;
  switch (person.role) {
    case kInnkeeper:
      finished = innkeeper_day(b);
      break;
    case kPriest:
      priest_day(b);
      break;
    case kMerchant:
      merchant_day(b);
      break;
    case kPorter:
      porter_day(b);
      break;
    case kHerder:
    case kHunter:
    case kSteward:
    case kServant:
    case kHermit:
      yard_day(b);
      break;
    case kGoodwife:
      goodwife_day(b);
      break;
    case kElder:
      elder_day(b);
      break;
    case kGuard:
    case kFerryman:
    case kBeaconwatch:
      finished = guard_day(b);
      break;
    case kWatchman:
      finished = watch_day(b);
      break;
    case kChild:
      child_day(b);
      finished = true;
      break;
    default:
      working_day(b);
      break;
  }
  // 9. The evening.
  if (!finished) {
    fiddler::plan_evening(context, person.person, person.index, b.entries, stream, seat, home, b.last(), bedtime);
  }
  // 11. The closing passes.
  return close(std::move(b.entries));
}

}  // namespace ov_rules::people::schedule
