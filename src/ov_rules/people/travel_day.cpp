// The day's travel plan (`plan_day`) and the cache that chains it from day to day.
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_rules/people/builder.hpp"
#include "ov_rules/people/hours.hpp"
#include "ov_rules/people/index.hpp"
#include "ov_rules/people/journey.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_rules/people/travel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string_view>
#include <tuple>

namespace ov_rules::people::travel {

namespace {

using realm::Role;
using realm::Standing;

// Whether a person of role `role` is bound to the work of that role and never leaves on a trip for the day.
bool bound_to_work(Role role) {
  // pick_free_dweller, herder_of and plan_herd_drives consult this list. Adding a role shrinks the
  // pool a pick draws from, which can change who is picked among the other roles too.
  constexpr std::array kBound = {Role::Smith,       Role::Baker,   Role::Innkeeper, Role::Priest,
                                 Role::Guard,       Role::Watchman, Role::Merchant, Role::Ferryman,
                                 Role::Beaconwatch, Role::Steward, Role::Hermit};
  return std::ranges::find(kBound, role) != kBound.end();
}

using ov_base::mulberry32_draw;
using ov_base::mulberry32_index;
using ov_base::mulberry32_jitter;

// Straight-line distance over x and z between the two centres; roads and height play no part.
double distance(const ov_realm::Realm& realm, std::uint32_t a, std::uint32_t b) {
  const ov_realm::Point pa = at(realm.places, a).centre;
  const ov_realm::Point pb = at(realm.places, b).centre;
  return std::hypot(pa.x - pb.x, pa.z - pb.z);
}

// 2000 metres take 1.6 hours, so a town 4500 metres away is 3.6 hours off.
double travel_hours(double metres) { return 1.6 * metres / 2000.0; }

// The place of `candidates` strictly nearest to `from` below `limit` metres, never `from` itself; the
// first in list order wins a tie.
template <class List>
std::optional<std::pair<std::uint32_t, double>> nearest(const ov_realm::Realm& realm, std::uint32_t from,
                                                        const List& candidates, double limit) {
  // The distance goes back with the place, so callers can turn it into hours without measuring
  // again. An empty list, or one with nothing in reach, gives an empty optional.
  std::optional<std::pair<std::uint32_t, double>> best;
  for (const std::uint32_t p : candidates) {
    if (p == from) continue;
    const double d = distance(realm, from, p);
    if (d < limit && (!best || d < best->second)) best = std::pair{p, d};
  }
  return best;
}

// The per-call state of one `plan_day`.
struct Planner {
  const realm::PeopleRealm& view;
  const ov_realm::Realm& realm;
  const PlaceLists& lists;
  // Shared by all phases: a trip added by one is seen at once by the checks of the next, which is
  // why the order of phases decides who is left over.
  TravelDay& today;

  bool circuit_traveller(std::uint32_t person) const {
    for (const auto& [traveller, places] : lists.circuits) {
      if (traveller == person) return true;
    }
    return false;
  }
  // Someone whose trip of the day before was overnight counts as taken, even if he has no trip yet
  // today.
  bool free(std::uint32_t person) const {
    return !today.trips.contains(person) && !circuit_traveller(person) && !today.prev_overnight.contains(person);
  }
  // The map holds one trip per person and a second add would replace the first, so the phases
  // after the circuits ask `free` or `pick` before they add.
  void add(Trip trip) { today.trips.insert_or_assign(trip.person, std::move(trip)); }
  std::optional<std::uint32_t> pick(std::uint32_t place, std::uint32_t& state, const DwellerFilter& filter) const {
    return pick_free_dweller(view, today, place, state, filter);
  }
  // Fills in who, where and why; the calling phase sets the hours and, where it needs them, the
  // overnight mark, spot, herd and drive.
  Trip trip(std::uint32_t person, std::uint32_t from, std::uint32_t to, TripKind kind, Errand errand) const {
    Trip t;
    t.person = person;
    t.from = from;
    t.to = to;
    t.kind = static_cast<std::uint8_t>(kind);
    t.errand = static_cast<std::uint8_t>(errand);
    return t;
  }
};

}  // namespace

// Gathers everyone who passes, in resident order, and takes one draw over that list. With nobody
// to choose from it returns before drawing, so `state` stays as it was and later picks are not
// shifted.
std::optional<std::uint32_t> pick_free_dweller(const realm::PeopleRealm& view, const TravelDay& today,
                                               std::uint32_t place, std::uint32_t& state, const DwellerFilter& filter) {
  const PlaceLists& lists = view.place_lists();
  std::vector<std::uint32_t> passing;
  for (const std::uint32_t person : view.residents(place)) {
    if (today.trips.contains(person) || today.prev_overnight.contains(person)) continue;
    bool traveller = false;
    // Tested apart from `today.trips`, so circuit travellers are left out even when the day handed
    // in has no circuit trips planned yet.
    for (const auto& [t, places] : lists.circuits) traveller = traveller || t == person;
    if (traveller) continue;
    const realm::PersonEntry e = view.person(person);
    // Stage 0 is childhood. These exclusions hold for every filter, so the filters below need not
    // repeat them.
    if (fields::fiddler(e.person) || fields::life_stage(e.person) == 0 || bound_to_work(e.role)) continue;
    if (!filter(person)) continue;
    passing.push_back(person);
  }
  if (passing.empty()) return std::nullopt;
  return passing[mulberry32_index(state, passing.size())];
}

// Searches in index order with `from` included, so a caller walking through all the towns must go
// on from the found index plus one. A `from` past the last place gives nothing.
std::optional<std::uint32_t> next_town(const realm::PeopleRealm& view, std::uint32_t from, std::uint32_t except) {
  const ov_realm::Realm& realm = view.realm();
  for (std::uint32_t p = from; p < realm.places.size(); ++p) {
    if (p == except) continue;
    const std::string_view kind = realm.text(realm.places[p].kind);
    // A town without residents is passed over.
    if ((kind == "fort" || kind == "city" || kind == "town") && !view.residents(p).empty()) return p;
  }
  return std::nullopt;
}

// Splits off the two things the next day depends on. The map holds every trip planned as
// overnight, while the set holds only those whose journey mark_ends_away found to last that long,
// so a person can be in the first and not the second.
std::pair<std::map<std::uint32_t, Trip>, std::set<std::uint32_t>> next_day_inputs(const TravelDay& today) {
  std::map<std::uint32_t, Trip> overnight;
  for (const auto& [person, trip] : today.trips) {
    if (trip.overnight) overnight.emplace(person, trip);
  }
  return {std::move(overnight), today.ends_away};
}

namespace {

// ---- Who goes on which trip ----

bool goes_to_market(const realm::PersonEntry& e) {
  return (e.role == Role::Farmer || e.role == Role::Cottar || e.role == Role::Fisher) && !fields::woman(e.person) &&
         fields::life_stage(e.person) != 3 && e.house_role == Standing::Head;
}

bool visits_town(const realm::PersonEntry& e) {
  return e.role == Role::Goodwife || (fields::life_stage(e.person) == 1 && e.role != Role::Child);
}

bool spends_evening_at_inn(const realm::PersonEntry& e) {
  return (e.role == Role::Farmer || e.role == Role::Cottar || e.role == Role::Sawyer || e.role == Role::Charcoal) &&
         !fields::woman(e.person) && fields::life_stage(e.person) != 3;
}

// The outing value is asked for the person without the day, so the threshold separates people,
// while the day's chance is drawn in plan_day_out.
bool goes_out_for_the_day(const realm::PersonEntry& e) {
  const std::uint8_t stage = fields::life_stage(e.person);
  return !fields::woman(e.person) && (stage == 1 || stage == 2) && fields::outing_value(e.person) > 0.35;
}

bool goes_to_church(const realm::PersonEntry& e) {
  return fields::life_stage(e.person) == 3 || e.role == Role::Goodwife || e.role == Role::Elder;
}

bool runs_to_bakehouse(const realm::PersonEntry& e) {
  const std::uint8_t stage = fields::life_stage(e.person);
  return !fields::woman(e.person) && stage != 0 && stage != 3;
}

bool rides_as_courier(const realm::PersonEntry& e) {
  return fields::life_stage(e.person) == 1 && !fields::woman(e.person);
}

// A dweller filter that tests the person's entry with `test`.
DwellerFilter entry_filter(const realm::PeopleRealm& view, bool (*test)(const realm::PersonEntry&)) {
  // The lambda keeps a reference to `view`, so the filter must not outlive it; here each filter is
  // used up within one `pick` call.
  return [&view, test](std::uint32_t p) { return test(view.person(p)); };
}

// ---- The phases of a day's plan; the first stream `a` runs through the circuits to the herders' visits,
// the second `b` through herding and herd drives, each draw in the order written ----

// Every traveller walks the next leg of his circuit, every day.
void plan_circuits(Planner& planner, std::uint32_t day, std::uint32_t& a) {
  // The leg follows from the day number alone, not from yesterday's plan. With four places, day 5
  // runs from places[1] to places[2], and day 7 from places[3] back to places[0]. A circuit needs
  // at least one place, as `n` is the divisor.
  for (const auto& [traveller, places] : planner.lists.circuits) {
    const auto n = static_cast<std::uint32_t>(places.size());
    const std::uint32_t from = places[day % n];
    const std::uint32_t to = places[(day + 1) % n];
    const Errand errand = realm::place_kind(planner.realm, to) == "city" ? Errand::TownSpot : Errand::OtherSpot;
    Trip t = planner.trip(traveller, from, to, TripKind::Circuit, errand);
    t.leave = mulberry32_jitter(a, 7.4, 0.3);
    // Hours run on past midnight, so 28.0 lies in the following day; mark_ends_away compares the
    // end of the journey with this same value.
    t.back = 28.0;
    t.overnight = true;
    planner.add(t);
  }
}

// A village's market run and visits to the nearest town.
void plan_town_trips(Planner& planner, std::uint32_t village, std::uint32_t& a) {
  // Without a town in reach the village takes no draw here, so the following phases go on from an
  // unmoved stream.
  const auto town = nearest(planner.realm, village, planner.lists.towns, 6500.0);
  if (!town) return;
  const double t = travel_hours(town->second);
  if (mulberry32_draw(a) < 0.75) {
    if (const auto p = planner.pick(village, a, entry_filter(planner.view, goes_to_market))) {
      Trip trip = planner.trip(*p, village, town->first, TripKind::Market, Errand::TownSpot);
      trip.leave = mulberry32_jitter(a, 6.6, 0.3);
      // Includes 1.6 hours at the market. With a town 4000 metres off, t is 3.2, and leaving at
      // 6.6 gives 11.4.
      const double arrive = trip.leave + t + 1.6;
      const double midday = mulberry32_jitter(a, 12.4, 0.5);
      // The stay lasts at least until about midday: in the example 12.4 wins over 11.4. This is
      // the hour of setting out for home, and home is reached t later, at 15.6.
      const double stay_until = std::isnan(midday) ? arrive : std::max(arrive, midday);
      const double home = t + stay_until;
      trip.overnight = home > 19.6;
      trip.back = trip.overnight ? 28.0 : stay_until;
      planner.add(trip);
    }
  }
  // Visits need a nearer town than the market run, under 3.6 hours away.
  if (town->second < 4500.0) {
    const int visits = mulberry32_draw(a) < 0.5 ? 2 : 1;
    for (int v = 0; v < visits; ++v) {
      const auto p = planner.pick(village, a, entry_filter(planner.view, visits_town));
      // Nobody becomes free again during planning, so once a pick fails another try with the same
      // filter would fail too.
      if (!p) break;
      Trip trip = planner.trip(*p, village, town->first, TripKind::TownVisit, Errand::TownSpot);
      trip.leave = mulberry32_jitter(a, 7.3, 0.5);
      // `back` is the hour he starts home, not the hour he arrives: the way there, then about 2.6
      // hours in town.
      trip.back = t + trip.leave + mulberry32_jitter(a, 2.6, 0.6);
      planner.add(trip);
    }
  }
}

// Evenings at the nearest inn within reach of a village.
void plan_inn_evenings(Planner& planner, std::uint32_t village, std::uint32_t& a) {
  const auto inn_place = nearest(planner.realm, village, planner.lists.inn_places, 3600.0);
  // 2.4 hours are 3000 metres, so this is tighter than the search limit: an inn 3300 metres away
  // is found but dropped at 2.64 hours. No draw has been taken yet.
  if (!inn_place || !(travel_hours(inn_place->second) < 2.4)) return;
  const double t = travel_hours(inn_place->second);
  int count = 0;
  // Two guests come with a chance of 0.35, one with 0.65 * 0.6 = 0.39 and none with the remaining
  // 0.26. The second draw is taken only when the first fails.
  if (mulberry32_draw(a) < 0.35) {
    count = 2;
  } else {
    count = mulberry32_draw(a) < 0.6 ? 1 : 0;
  }
  for (int i = 0; i < count; ++i) {
    const auto p = planner.pick(village, a, entry_filter(planner.view, spends_evening_at_inn));
    if (!p) break;
    Trip trip = planner.trip(*p, village, inn_place->first, TripKind::InnEvening, Errand::InnSpot);
    // The draw sets the arrival, and the way is taken off it: with 2 hours to walk, reaching the
    // inn at 18.2 means leaving at 16.2.
    trip.leave = mulberry32_jitter(a, 18.2, 0.25) - t;
    trip.back = mulberry32_jitter(a, 21.2, 0.4);
    planner.add(trip);
  }
}

// A day out into open country from a village.
void plan_day_out(Planner& planner, std::uint32_t village, std::uint32_t& a) {
  if (!(mulberry32_draw(a) < 0.6)) return;
  if (const auto p = planner.pick(village, a, entry_filter(planner.view, goes_out_for_the_day))) {
    // kOpenCountry is not the index of a place, so code that looks up `trip.to` must test for it
    // first.
    Trip trip = planner.trip(*p, village, kOpenCountry, TripKind::DayOut, Errand::OpenCountry);
    trip.leave = mulberry32_jitter(a, 6.7, 0.3);
    trip.back = mulberry32_jitter(a, 16.6, 0.4);
    planner.add(trip);
  }
}

// Up to two churchgoers from villages within five hours of the church.
void plan_church(Planner& planner, std::uint32_t& a) {
  if (!planner.lists.church) return;
  const std::uint32_t church = *planner.lists.church;
  std::vector<std::uint32_t> near;
  for (const std::uint32_t village : planner.lists.villages) {
    // Five hours are 6250 metres.
    if (travel_hours(distance(planner.realm, village, church)) < 5.0) near.push_back(village);
  }
  // Gives 0, 1 or 2. It is drawn before `near` is tested, so the stream moves on by the same draw
  // whether or not a village is close enough.
  const auto count = static_cast<int>(mulberry32_index(a, 3));
  if (count == 0 || near.empty()) return;
  for (int i = 0; i < count; ++i) {
    // The village is drawn anew each time, so both churchgoers may come from the same one. If
    // nobody there fits, that turn is lost without a retry.
    const std::uint32_t village = near[mulberry32_index(a, near.size())];
    if (const auto p = planner.pick(village, a, entry_filter(planner.view, goes_to_church))) {
      const double t = travel_hours(distance(planner.realm, village, church));
      Trip trip = planner.trip(*p, village, church, TripKind::Church, Errand::ChurchSpot);
      trip.leave = mulberry32_jitter(a, 7.2, 0.4);
      trip.back = t + trip.leave + mulberry32_jitter(a, 1.4, 0.3);
      planner.add(trip);
    }
  }
}

// Runs from every other mill to the nearest bakehouse place.
void plan_mill_runs(Planner& planner, std::uint32_t& a) {
  for (const std::uint32_t mill : planner.lists.mills) {
    // Each mill has its own draw and about half are skipped, with no fixed alternation. The draw
    // comes before the search, so a mill with no bakehouse in reach still uses one.
    if (mulberry32_draw(a) > 0.5) continue;
    const auto bakehouse = nearest(planner.realm, mill, planner.lists.bakehouses, 4500.0);
    if (!bakehouse) continue;
    if (const auto p = planner.pick(mill, a, entry_filter(planner.view, runs_to_bakehouse))) {
      const double t = travel_hours(bakehouse->second);
      Trip trip = planner.trip(*p, mill, bakehouse->first, TripKind::MillRun, Errand::BakehouseSpot);
      trip.leave = mulberry32_jitter(a, 8.0, 0.6);
      trip.back = t + trip.leave + mulberry32_jitter(a, 1.0, 0.3);
      planner.add(trip);
    }
  }
}

// Up to two couriers of the king's town riding to other towns.
void plan_couriers(Planner& planner, std::uint32_t& a) {
  if (!planner.lists.kings_town) return;
  const std::uint32_t king = *planner.lists.kings_town;
  std::vector<std::uint32_t> towns;
  // Lists the inhabited towns other than the king's, in index order; the draw below picks by
  // position, so this order matters to the result.
  for (auto p = next_town(planner.view, 0, king); p; p = next_town(planner.view, *p + 1, king)) towns.push_back(*p);
  const auto count = static_cast<int>(mulberry32_index(a, 3));
  if (count == 0 || towns.empty()) return;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t town = towns[mulberry32_index(a, towns.size())];
    if (const auto p = planner.pick(king, a, entry_filter(planner.view, rides_as_courier))) {
      // A rider needs half the hours of the other travellers.
      const double ride = travel_hours(distance(planner.realm, king, town)) * 0.5;
      Trip trip = planner.trip(*p, king, town, TripKind::Courier, Errand::HallSpot);
      trip.leave = mulberry32_jitter(a, 8.5, 1.0);
      // For a town 10000 metres away the ride is 4 hours: leaving at 8.5 he starts back at 13.1
      // and is home at 17.1. At 15000 metres the ride is 6, home would be 21.1, and he stays
      // overnight.
      const double stay_until = 0.6 + ride + trip.leave;
      trip.overnight = ride + stay_until > 19.5;
      trip.back = trip.overnight ? 28.0 : stay_until;
      planner.add(trip);
    }
  }
}

// The hunters of the lodge out into open country.
void plan_hunts(Planner& planner, std::uint32_t& a) {
  if (!planner.lists.lodge) return;
  const std::uint32_t lodge = *planner.lists.lodge;
  // Goes through the hunters one by one instead of using `pick`, so several may be out on the same
  // day.
  for (const std::uint32_t p : planner.view.residents(lodge)) {
    if (planner.view.person(p).role != Role::Hunter) continue;
    // The draw stands first so that a hunter who is not free still uses one; swapping the two
    // tests would shift the numbers of everyone after him.
    if (mulberry32_draw(a) > 0.45 || !planner.free(p)) continue;
    Trip trip = planner.trip(p, lodge, kOpenCountry, TripKind::Hunt, Errand::OpenCountry);
    trip.leave = mulberry32_jitter(a, 6.4, 0.3);
    trip.back = mulberry32_jitter(a, 15.2, 0.6);
    planner.add(trip);
  }
}

// The head herder of a herd hamlet visiting the nearest village.
void plan_herder_visits(Planner& planner, std::uint32_t& a) {
  for (const std::uint32_t hamlet : planner.lists.herd_hamlets) {
    if (mulberry32_draw(a) > 0.3) continue;
    const auto village = nearest(planner.realm, hamlet, planner.lists.villages, 5500.0);
    if (!village) continue;
    for (const std::uint32_t p : planner.view.residents(hamlet)) {
      const realm::PersonEntry e = planner.view.person(p);
      // The first match in resident order goes and the loop then ends, so a hamlet sends at most
      // one visitor, and no draw is spent on choosing him.
      if (e.role != Role::Herder || e.house_role != Standing::Head || !planner.free(p)) continue;
      const double t = travel_hours(village->second);
      Trip trip = planner.trip(p, hamlet, village->first, TripKind::HerderVisit, Errand::OtherSpot);
      trip.leave = mulberry32_jitter(a, 8.0, 0.5);
      trip.back = t + trip.leave + mulberry32_jitter(a, 1.3, 0.3);
      planner.add(trip);
      break;
    }
  }
}

// The member of `household` who takes its herd to pasture: a free grown-up not bound to work, else the
// goodwife, else a free elder not bound to work.
std::optional<std::uint32_t> herder_of(const Planner& planner, const ov_realm::Household& household) {
  // Rank goes before list order, since each pass covers all members. If a stage 2 member is listed
  // ahead of a free stage 1 member, the latter is still chosen in the first pass. No draw is
  // taken.
  for (int pass = 1; pass <= 3; ++pass) {
    for (const std::uint32_t m : household.members) {
      const realm::PersonEntry e = planner.view.person(m);
      if (!planner.free(m) || fields::fiddler(e.person)) continue;
      const std::uint8_t stage = fields::life_stage(e.person);
      const bool ok = pass == 1   ? stage == 1 && !bound_to_work(e.role)
                      : pass == 2 ? e.role == Role::Goodwife && stage != 0
                                  : stage == 2 && !bound_to_work(e.role);
      if (ok) return m;
    }
  }
  return std::nullopt;
}

// Herds with a pasture and a household go out with one of its members on most days.
void plan_herding(Planner& planner, std::uint32_t& b) {
  const std::vector<HerdSummary>& herds = planner.view.herds();
  const ov_realm::Realm& realm = planner.realm;
  for (std::uint32_t i = 0; i < herds.size(); ++i) {
    const HerdSummary& herd = herds[i];
    // The sign is tested before the casts below, where a negative household would turn into a huge
    // index. Herds skipped here use no draw.
    if (herd.has_pasture == 0 || herd.household < 0) continue;
    if (mulberry32_draw(b) > 0.9) continue;
    if (static_cast<std::size_t>(herd.household) >= realm.households.size()) continue;
    // A household with two herds sends two different members if it has them, as the first is no
    // longer free once his trip is added.
    const auto p = herder_of(planner, realm.households[static_cast<std::size_t>(herd.household)]);
    if (!p) continue;
    Trip trip = planner.trip(*p, herd.home_place, herd.pasture_place, TripKind::Herding, Errand::Pasture);
    trip.spot = std::pair{herd.pasture_x, herd.pasture_z};
    // The index into `view.herds()`, so it holds only for that same list and order.
    trip.herd = i;
    trip.leave = mulberry32_jitter(b, 6.4, 0.2);
    trip.back = mulberry32_jitter(b, 17.2, 0.3);
    planner.add(trip);
  }
}

// Now and then a village drives one of its herds to the nearest town's market.
void plan_herd_drives(Planner& planner, std::uint32_t day, std::uint32_t& b) {
  const std::vector<HerdSummary>& herds = planner.view.herds();
  if (herds.empty()) return;
  const ov_realm::Realm& realm = planner.realm;
  // Adding 1 keeps day 0 from giving a hash of zero, which would leave the drive key unchanged in
  // the XOR below. The product wraps around in 32 bits.
  const std::uint32_t day_hash = 0x9E3779B1u * (day + 1);
  for (const std::uint32_t village : planner.lists.villages) {
    if (mulberry32_draw(b) > 0.22) continue;
    std::vector<std::uint32_t> driven;
    for (std::uint32_t i = 0; i < herds.size(); ++i) {
      const HerdSummary& h = herds[i];
      // Kind 0 may be driven whether or not it has a pasture, kind 1 only without one; other kinds
      // stay at home.
      if (h.home_place == village && (h.herd_kind == 0 || (h.herd_kind == 1 && h.has_pasture == 0)))
        driven.push_back(i);
    }
    if (driven.empty() || planner.lists.towns.empty()) continue;
    const auto town = nearest(realm, village, planner.lists.towns, 7000.0);
    if (!town) continue;
    const HerdSummary& herd = herds[driven[mulberry32_index(b, driven.size())]];
    if (herd.household < 0 || static_cast<std::size_t>(herd.household) >= realm.households.size()) continue;
    std::optional<std::uint32_t> drover;
    // The first suitable member in list order goes, with stages 1 and 2 ranking alike, unlike in
    // herder_of. Members already out herding today are not free.
    for (const std::uint32_t m : realm.households[static_cast<std::size_t>(herd.household)].members) {
      const realm::PersonEntry e = planner.view.person(m);
      const std::uint8_t stage = fields::life_stage(e.person);
      if (!fields::woman(e.person) && stage != 3 && stage != 0 && planner.free(m) && !fields::fiddler(e.person) &&
          !bound_to_work(e.role)) {
        drover = m;
        break;
      }
    }
    if (!drover) continue;
    const double t = travel_hours(town->second);
    Trip trip = planner.trip(*drover, village, town->first, TripKind::HerdDrive, Errand::TownSpot);
    trip.leave = mulberry32_jitter(b, 6.5, 0.25);
    const double stay_until = trip.leave + t + mulberry32_jitter(b, 1.4, 0.3);
    // The size of the herd and the flag are drawn after both hours; changing that order would
    // change the result for the same seed.
    const double r = mulberry32_draw(b);
    const double product = herd.herd_kind == 0 ? 12.0 * r : 3.0 * r;
    // With r = 0.5, kind 0 gets 8 + 6 = 14 animals and kind 1 gets 3 + 1 = 4. The lower bound of
    // zero keeps a negative value out of the unsigned cast.
    const auto extra = static_cast<std::uint32_t>(std::floor(std::max(product, 0.0)));
    const std::uint32_t count = (herd.herd_kind == 0 ? 8u : 3u) + extra;
    const bool flag = mulberry32_draw(b) < 0.75;
    // Same rule as for the couriers: a town 5000 metres off is 4 hours away, so he starts back at
    // about 11.9, is home by 15.9 and does not stay the night.
    trip.overnight = t + stay_until > 19.5;
    trip.back = trip.overnight ? 28.0 : stay_until;
    trip.drive = HerdDrive{herd.herd_byte, count, herd.drive_key ^ day_hash, herd.herd_kind, flag};
    planner.add(trip);
  }
}

// Whose day really ends away: the journey of each overnight traveller, as his day plan will make it.
void mark_ends_away(const realm::PeopleRealm& view, TravelDay& today) {
  // Runs after all phases because day_journey is given the whole day. The loop changes `ends_away`
  // but not `trips`, so the iteration stays valid.
  for (const auto& [p, trip] : today.trips) {
    if (!trip.overnight) continue;
    const realm::PersonEntry e = view.person(p);
    const ov_realm::Household& household = view.household(e.person.household);
    const realm::PlaceSpots& spots = view.place(e.person.place);
    const auto dwelling = static_cast<std::uint32_t>(fields::home_building(household));
    const auto slot = static_cast<std::uint32_t>(fields::home_slot(household));
    schedule::PlanLocation home = realm::home_location(view, spots, dwelling, slot);
    home.flag = 1;
    // Seeded from the person's id without the day, so the starting state is the same on every day.
    std::uint32_t variant_state = e.person.id ^ 0x51ED27u;
    const schedule::PlanLocation variant = schedule::slot_pick(view, spots, dwelling, slot, variant_state);
    const double rising = hours::rising_hour(e.person, today.day);
    const auto journey = day_journey(view, today, e.person, p, home, variant, rising);
    // An overnight trip alone is not enough: without a journey, or with one that ends before 28.0,
    // the person is not marked.
    if (journey && journey->end >= 28.0) today.ends_away.insert(p);
  }
}

}  // namespace

// The plan is built from the view, the day and the two results of the day before, so days must be
// chained in order from day 0 or from an already planned day.
TravelDay plan_day(const realm::PeopleRealm& view, std::uint32_t day, std::map<std::uint32_t, Trip> prev_overnight,
                   std::set<std::uint32_t> prev_ends_away) {
  TravelDay today;
  // Set before the first phase, since the checks for free people read `prev_overnight`.
  today.prev_overnight = std::move(prev_overnight);
  today.prev_ends_away = std::move(prev_ends_away);
  today.day = day;
  const ov_realm::Realm& realm = view.realm();
  Planner planner{view, realm, view.place_lists(), today};
  // Each day starts its own stream from its number and the realm's seed, so no random state passes
  // from day to day. The arithmetic wraps in 32 bits.
  std::uint32_t a = (day * 739982445u + 1723782913u) ^ realm.header.seed;
  // Circuits come first so that their travellers' draws open the stream, ahead of the village
  // phases.
  plan_circuits(planner, day, a);
  for (const std::uint32_t village : planner.lists.villages) {
    plan_town_trips(planner, village, a);
    plan_inn_evenings(planner, village, a);
    plan_day_out(planner, village, a);
  }
  plan_church(planner, a);
  plan_mill_runs(planner, a);
  plan_couriers(planner, a);
  plan_hunts(planner, a);
  plan_herder_visits(planner, a);
  // With a stream of its own, herding does not shift when an earlier phase takes more or fewer
  // draws; it still depends on whom those phases left free.
  std::uint32_t b = (day * 2146121005u + 1859965975u) ^ realm.header.seed;
  plan_herding(planner, b);
  plan_herd_drives(planner, day, b);
  mark_ends_away(view, today);
  return today;
}

// ---- The cache ----

TravelCache::TravelCache(std::uint32_t checkpoint_every) : every_(checkpoint_every == 0 ? 1 : checkpoint_every) {}

// The lock is held while planning, so threads asking for the same day wait and then find it
// instead of planning it twice. The returned pointer stays valid after the cache drops the day.
std::shared_ptr<const TravelDay> TravelCache::get(const std::shared_ptr<const realm::PeopleRealm>& view,
                                                  std::uint32_t day) {
  std::lock_guard guard(lock_);
  // Views are compared by pointer, so a second view of an equal realm also empties the cache.
  if (view_ != view) {
    view_ = view;
    kept_.clear();
  }
  if (const auto it = kept_.find(day); it != kept_.end()) return it->second;
  // Start from the latest kept day before `day`, else from day 0 with empty inputs.
  std::shared_ptr<const TravelDay> current;
  // lower_bound finds the first kept day not before `day`, so the entry ahead of it is the latest
  // earlier one.
  if (auto it = kept_.lower_bound(day); it != kept_.begin()) current = std::prev(it)->second;
  std::uint32_t next = 0;
  if (current) next = current->day + 1;
  for (; next <= day; ++next) {
    std::map<std::uint32_t, Trip> overnight;
    std::set<std::uint32_t> away;
    if (current) std::tie(overnight, away) = next_day_inputs(*current);
    current = std::make_shared<const TravelDay>(plan_day(*view, next, std::move(overnight), std::move(away)));
    ++planned_;
    // With a checkpoint every 32 days, asking an empty cache for day 40 plans 41 days and keeps 0
    // and 32 on the way. Going on to 45 from checkpoint 32 later costs 13 plans.
    if (next % every_ == 0) kept_.emplace(next, current);
  }
  // Keep the day asked for as the one last day besides the checkpoints.
  for (auto it = kept_.begin(); it != kept_.end();) {
    // Drops the last day asked for earlier, so between checkpoints the map does not grow. A hit
    // returns before this sweep and drops nothing.
    it = (it->first % every_ != 0) ? kept_.erase(it) : std::next(it);
  }
  // Does nothing when `day` is itself a checkpoint, as the loop has already stored it.
  kept_.emplace(day, current);
  return current;
}

// Puts in a day planned elsewhere, from which `get` can then chain: with day 44 kept, day 45 costs
// one plan. `day` must not be null. Off a checkpoint, it lasts until the next `get` that has to
// plan.
void TravelCache::keep(const std::shared_ptr<const realm::PeopleRealm>& view, std::shared_ptr<const TravelDay> day) {
  std::lock_guard guard(lock_);
  if (view_ != view) {
    view_ = view;
    kept_.clear();
  }
  const std::uint32_t d = day->day;
  kept_.insert_or_assign(d, std::move(day));
}

// Counts the plans made by `get` over the life of the cache; a change of view does not reset it,
// and days handed to `keep` are not counted.
std::uint64_t TravelCache::days_planned() const {
  std::lock_guard guard(lock_);
  return planned_;
}

}  // namespace ov_rules::people::travel
