/*
 * Builds the evening part of a plan by appending stays in time order, choosing between a fiddler's
 * playing evening, an evening seat, an outing and staying at home. The seat draws from the
 * caller's day stream and writes its state back, while a fiddler's evening uses generators seeded
 * from ids and the day, so playing leaves the caller's stream untouched. Seat and outing share one
 * closing step that fills the time up to bed at home; the fiddler's evening closes itself and may
 * run past bedtime.
 */
#include "ov_rules/people/fiddler.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_rules/people/day_schedule.hpp"
#include "ov_rules/people/realm_fields.hpp"

namespace ov_rules::people::fiddler {

namespace {

using schedule::ActivityCode;
using schedule::PlanEntry;
using schedule::PlanLocation;


// Appends without checking the hours, so callers test for an empty span first where one can occur.
void push(std::vector<PlanEntry>& entries, const PlanLocation& place, double a, double b, ActivityCode activity,
          std::uint8_t flag = 0, std::uint8_t fiddler_stay = 0) {
  PlanEntry entry = schedule::make_stay(place, a, b, activity);
  entry.flag = flag;
  entry.fiddler_stay = fiddler_stay;
  entries.push_back(std::move(entry));
}

// Needs at least one venue, since the rank is taken modulo their number; `plan_evening` checks
// this.
void fiddlers_evening(const schedule::PlanContext& c, const ov_realm::RealmPerson& person, std::uint32_t index,
                      std::vector<PlanEntry>& entries, const std::optional<PlanLocation>& home, double b, double e) {
  const realm::PlaceSpots& spots = c.spots;
  // The rank is the number of fiddlers listed before this one, whether or not they play tonight,
  // so nobody's venue depends on another's draw. With two venues, ranks 0, 1, 2 go to venues 0, 1,
  // 0.
  std::uint64_t rank = 0;
  for (const std::uint32_t r : c.view.residents(spots.place)) {
    if (r == index) break;
    if (fields::fiddler(c.view.person(r).person)) ++rank;
  }
  const realm::Venue& venue = spots.venues[rank % spots.venues.size()];
  // Seeded from place and day without the person, so all fiddlers of a place share the draw that
  // decides on playing at the inn.
  std::uint32_t place_state = (spots.place * 0x045D9F3Bu + 0x0D18DDB1u) ^ (c.day * 0x119DE1F3u + 0xD2492FEBu);
  PlanLocation v = venue.spot_b;
  std::vector<PlanLocation> rests = venue.seats;
  if (ov_base::mulberry32_draw(place_state) >= 0.35) {
    if (auto inn = realm::inn_spots(c.view, spots.building_spots, venue.number)) {
      if (inn->stage) v = *inn->stage;
      rests = std::move(inn->seats);
    }
  }

  // The order of draws is part of the result: start, end, then set and rest in turn. An extra draw
  // would shift all later hours.
  ov_base::Mulberry32 own(person.id ^ (c.day * 0x2C1B3C6Du + 0x19001803u));
  const double go = ov_base::max_num(b + 0.15, own.jitter(17.95, 0.12));
  if (home && go > b + 0.02) push(entries, *home, b, go, ActivityCode::Idle);
  push(entries, v, go, go + 0.2, ActivityCode::Tune, 0, 1);
  // At least 2.5 h after the start, but the cap wins: a start at 21.65 gives 23.5, not 24.15.
  const double last = ov_base::min_num(23.5, ov_base::max_num(own.jitter(22.7, 0.3), go + 2.5));
  double k = go + 0.2;
  double ended = k;
  std::uint64_t j = 0;
  while (k < last - 0.5) {
    const double drawn = j < 2 ? own.jitter(1.05, 0.15) : own.jitter(0.8, 0.15);
    const double set_end = k + ov_base::min_num(last - k, drawn);
    if (set_end > k + 0.02) push(entries, v, k, set_end, ActivityCode::Fiddle, 0, 1);
    ended = set_end;
    // With 0.4 h or less left there is no further rest, and the closing tune follows the set
    // directly.
    if (set_end >= last - 0.4) break;
    ++j;
    const double rest_end = set_end + own.jitter(0.38, 0.08);
    // Rests alternate between the last two seats: with five seats, index 3 comes first (`j` is
    // already 1), then 4, then 3.
    const PlanLocation& rest_at =
        rests.empty() ? v : rests[rests.size() - 1 - (j % std::min<std::uint64_t>(rests.size(), 2))];
    if (rest_end > set_end + 0.02) {
      PlanEntry rest = schedule::make_stay(
          rest_at, set_end, rest_end, schedule::same_location(rest_at, v) ? ActivityCode::Visit : ActivityCode::Drink);
      rest.second_place = v;
      rest.flag = 1;
      rest.fiddler_stay = 1;
      entries.push_back(std::move(rest));
    }
    k = rest_end + 0.07;
    push(entries, v, rest_end, k, ActivityCode::Tune, 0, 1);
    ended = k;
  }
  push(entries, v, ended, ended + 0.08, ActivityCode::Tune, 0, 1);
  // Home lasts until 0.6 h after `e`, or for at least 0.1 h after late playing: with `e` 22.0 and
  // `ended` 22.7 it runs from 22.78 to 22.88.
  if (home) push(entries, *home, ended + 0.08, ov_base::max_num(e + 0.6, ended + 0.18), ActivityCode::Idle);
}

}  // namespace

// Depends on day and person id alone, so repeated calls agree; about four evenings in five are
// played.
bool plays_tonight(const ov_realm::RealmPerson& person, std::uint32_t day) {
  std::uint32_t state = (day * 0x165667B1u + 0x01C350E7u) ^ person.id;
  return ov_base::mulberry32_draw(state) >= 0.2;
}

void plan_evening(const schedule::PlanContext& context, const ov_realm::RealmPerson& person, std::uint32_t index,
                  std::vector<PlanEntry>& entries, std::uint32_t& stream, const std::optional<PlanLocation>& seat,
                  const std::optional<PlanLocation>& home, double b, double e) {
  if (fields::fiddler(person) && plays_tonight(person, context.day) && !context.spots.venues.empty()) {
    fiddlers_evening(context, person, index, entries, home, b, e);
    return;
  }
  if (seat) {
    ov_base::Mulberry32 own(stream);
    const double g = ov_base::max_num(b, own.jitter(18.1, 0.3));
    const double f = ov_base::min_num(e, ov_base::max_num(g + 1.0, own.jitter(21.4, 0.6)));
    // Hands the advanced state back, so the caller's next draws do not repeat these two.
    stream = own.state();
    if (home && b < g) push(entries, *home, b, g, ActivityCode::Idle);
    if (g < f)
      push(entries, *seat, g, f, seat->is(realm::SpotKind::InnSeat) ? ActivityCode::Drink : ActivityCode::Visit, 1);
  } else {
    const auto outing = context.people.evening_outings.find(index);
    bool went = false;
    if (fields::life_stage(person) != 0 && outing != context.people.evening_outings.end()) {
      const children::Outing& o = outing->second;
      const double t = ov_base::max_num(b, o.start);
      // For an outing from 19.0, an end at 19.3 is too short, while one at 19.45 passes and is
      // stretched to 19.5 below, bedtime permitting.
      if (e - 0.3 > t && o.end - t > 0.4) {
        went = true;
        if (home && b < t) push(entries, *home, b, t, ActivityCode::Idle);
        const double v = ov_base::min_num(e - 0.1, ov_base::max_num(t + 0.5, o.end));
        if (t < v) {
          PlanEntry stay = schedule::make_stay(o.location, t, v, o.activity);
          stay.flag = 1;
          stay.mode = o.location.is(realm::SpotKind::Yard) ? 3 : 0;
          entries.push_back(std::move(stay));
        }
      }
    }
    if (!went) {
      if (home && b < e) push(entries, *home, b, e, ActivityCode::Idle);
      return;
    }
  }
  // Read from the list, so one line serves both the seat and the outing.
  const double end = schedule::last_end(entries);
  if (home && end < e) push(entries, *home, end, e, ActivityCode::Idle);
}

}  // namespace ov_rules::people::fiddler
