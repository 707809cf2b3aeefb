/*
 * Builds one person's plan for one day as a list of stays on an hour scale from 4.0 to 28.0, where
 * 28.0 is 4 o'clock the next morning. `build_day_plan` settles the rising hour, bedtime, home and
 * work place, then hands a shared `Build` to the function for the person's role, which adds stays
 * in order of time. Most of the hours and choices come from one random stream that the `Build`
 * refers to, so adding, dropping or moving a draw changes what follows it. A role's day either
 * closes the plan itself or leaves the evening to `fiddler::plan_evening`. The closing passes then
 * add the household duty, fill the day and plan the time indoors.
 */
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

// Serves as the limit argument of `pick_near` where distance must not rule a place out, and as the
// starting best in `patrol_ring`, which a finite distance beats.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// (140 m)²: a work place farther than this from home keeps its worker there at midday, and water a child
// fetches must lie nearer than this to the child's home.
constexpr double kNearSquared = 140.0 * 140.0;

using realm::Role;
using realm::SpotKind;
using realm::Standing;

// Every draw of a build comes from the person's day stream in the order the code reads, and that order is
// behaviour: a draw taken early for a later hour (before a slot pick, say) stays where it is.
using ov_base::mulberry32_draw;
using ov_base::mulberry32_index;
using ov_base::mulberry32_jitter;

// Everything one build works with.
struct Build {
  const PlanContext& ctx;
  const PersonRef& person;
  const ov_realm::Household& household;
  std::uint32_t household_index;
  // Refers to the local stream of `build_day_plan`, so the evening planned after the role's day
  // goes on from where that day's draws stopped.
  std::uint32_t& stream;
  PlanLocation home;      // the home location with flag 1
  PlanLocation home_raw;  // the home location as `home_location` returns it
  // Stays empty until `build_day_plan` has ruled out a journey and called `choose_work_place`. It
  // can be empty after that too, so each day function that reads it needs a fallback.
  std::optional<PlanLocation> work;
  // Both hours are on the plan's scale and are fixed before the role's day begins. `rising` is at
  // least 4.4 and `bedtime` at most 23.6.
  double rising = 0.0;
  double bedtime = 0.0;
  std::vector<PlanEntry> entries;

  // The cast lets a negative building number wrap instead of being refused. `slot_pick` casts the
  // finished key back to signed for its lookup.
  std::uint32_t dwelling() const { return static_cast<std::uint32_t>(fields::home_building(household)); }
  std::uint32_t slot() const { return static_cast<std::uint32_t>(fields::home_slot(household)); }
  // Takes a draw from the stream only if the household has a list of spots. Otherwise it returns
  // the home location and leaves the stream where it was.
  PlanLocation slot_variant() { return slot_pick(ctx.view, ctx.spots, dwelling(), slot(), stream); }
  double last() const { return last_end(entries); }

  // The append rule: a stay from the last end to `t`, only when `t` is later and there is a place.
  PlanEntry* append(const std::optional<PlanLocation>& place, double t, ActivityCode activity, std::uint8_t mode = 0,
                    std::uint8_t flag = 0) {
    // Starting at the last end keeps stays in order without gaps. When nothing is added the
    // pointer is null and the last end stays put, so the next append covers the skipped time.
    // Callers use the pointer at once, since a later append may move the entries.
    PlanEntry* e = push_stay(entries, last(), t, place, activity, mode);
    if (e != nullptr) e->flag = flag;
    return e;
  }
  // A stay with an explicit start.
  PlanEntry* from_to(const std::optional<PlanLocation>& place, double a, double t, ActivityCode activity,
                     std::uint8_t mode = 0, std::uint8_t flag = 0) {
    // Unlike `append`, the start is the caller's to choose, so this can leave a gap after the
    // previous stay, as the morning chores do with `rising + 0.2`.
    PlanEntry* e = push_stay(entries, a, t, place, activity, mode);
    if (e != nullptr) e->flag = flag;
    return e;
  }
  std::optional<PlanLocation> town_spot(const PlanLocation& around) {
    // Can come back empty. Passing that straight to `append` is fine, as a stay without a place is
    // not added.
    return pick_town_spot(ctx.spots, stream, around.point.x, around.point.z);
  }
};

// ---- The ordinary working day ----

struct WorkStyle {
  ActivityCode activity;
  std::uint8_t mode;
};

bool word_is(const realm::PeopleRealm& view, const PlanLocation& w, std::initializer_list<std::string_view> words) {
  // A place without a word matches none of the candidates, so the callers' fallback branch also
  // covers places that carry no word.
  const auto word = location_word(view.realm().strings, w);
  if (!word) return false;
  for (const std::string_view candidate : words) {
    if (*word == candidate) return true;
  }
  return false;
}

WorkStyle work_style(const Build& build, const PlanLocation& w) {
  const realm::PeopleRealm& view = build.ctx.view;
  const auto counter = [&]() {
    // Splits counter work by the person's trade name. It is a lambda so that the name is looked up
    // only on the two paths that need it.
    return is_woodworker(view.text(build.person.person.name_d)) ? ActivityCode::Hammer : ActivityCode::Mend;
  };
  // The flag is tested before the role: at a place with flag 1 a farmer and a smith are treated
  // alike, and only the word "counter" gives them something other than `Idle`.
  if (w.flag == 1) {
    if (word_is(view, w, {"counter"})) return {counter(), 0};
    return {ActivityCode::Idle, 0};
  }
  switch (build.person.role) {
    case Role::Farmer:
    case Role::Cottar:
      // A field's word decides the work: "flax" gives `Weed`, "pasture" gives `Stay`, and another
      // word or none gives `Reap`. A farmer whose place is not a field, such as the household
      // plot, may end at the `Weed` with mode 0 below.
      if (w.is(SpotKind::Field)) {
        if (word_is(view, w, {"flax", "roots", "garden", "fallow"})) return {ActivityCode::Weed, 2};
        if (word_is(view, w, {"pasture"})) return {ActivityCode::Stay, 3};
        return {ActivityCode::Reap, 2};
      }
      return {ActivityCode::Weed, 0};
    case Role::Fisher:
      return w.is(SpotKind::Shore) ? WorkStyle{ActivityCode::Mend, 0} : WorkStyle{ActivityCode::Weed, 2};
    case Role::Miller:
    case Role::Sawyer:
    case Role::Baker:
    case Role::Miner:
    case Role::Smelter:
    case Role::Charcoal:
      return {ActivityCode::Carry, 1};
    case Role::Craftsman:
      // Without a word there is nothing to choose by, so such a place falls through to the trade
      // test of `counter`.
      if (w.is(SpotKind::Work) && w.word) {
        return word_is(view, w, {"throw", "mend"}) ? WorkStyle{ActivityCode::Mend, 0}
                                                   : WorkStyle{ActivityCode::Hammer, 0};
      }
      return {counter(), 0};
    case Role::Smith:
    case Role::Quarryman:
      return {ActivityCode::Hammer, 0};
    // Takes in the roles that have no work of their own here, so a new role that reaches
    // `working_day` stands about at its work place until it gets a case.
    default:
      return {ActivityCode::Stay, 3};
  }
}

void working_day(Build& build) {
  const realm::PlaceSpots& spots = build.ctx.spots;
  // 1. The morning chore at a household slot.
  const double t = mulberry32_jitter(build.stream, 6.3, 0.3);
  // The hour, the slot and `u2` are drawn into locals, in this order. C++ leaves the order in
  // which call arguments are evaluated open, so two draws inside one call could swap.
  const PlanLocation s = build.slot_variant();
  const double u2 = mulberry32_draw(build.stream);
  // Someone who rises late skips the chore: with `rising` 6.2 and `t` 6.3, 6.3 is not past 6.4.
  // The draws have been taken by then, so the rest of the day is drawn the same either way, and
  // work starts at the rising hour.
  if (t > build.rising + 0.2)
    build.from_to(s, build.rising + 0.2, t, u2 >= 0.5 ? ActivityCode::Sweep : ActivityCode::Stay, 3);
  // 2. Nobody to work for: about the household slots until late afternoon.
  if (!build.work) {
    // This single stay lasts until about 17.4, and the evening is planned from its end.
    const double until = mulberry32_jitter(build.stream, 17.4, 0.4);
    build.append(build.slot_variant(), until, ActivityCode::Stay, 3);
    return;
  }
  const PlanLocation w = *build.work;
  const WorkStyle style = work_style(build, w);
  // Drawn before the distance is known, so both branches use the same draw. It varies around zero
  // and can move the end of the morning either way.
  const double shift = mulberry32_jitter(build.stream, 0.0, 0.3);  // of the end of the morning's work
  const double dx = w.point.x - build.home.point.x;
  const double dz = w.point.z - build.home.point.z;
  double end = 0.0;
  // Compares squares to avoid a root. A work place 100 m east and 100 m north gives 20000, more
  // than 19600, so the worker stays there at midday; 80 m and 100 m gives 16400 and the worker
  // goes home. Exactly 140 m counts as near.
  if (dx * dx + dz * dz > kNearSquared) {
    build.append(w, 11.8 + shift, style.activity, style.mode);
    // At a place with flag 1 the break is spent on the spot. Elsewhere a bench within the limit of
    // 30.0 around the work place is tried first, and without one the worker lingers where the work
    // is.
    if (w.flag == 1) {
      build.append(w, mulberry32_jitter(build.stream, 12.6, 0.2), ActivityCode::Idle);
    } else {
      const auto bench = pick_near(spots.spots_a, w.point.x, w.point.z, build.stream, 2, 30.0);
      const double until = mulberry32_jitter(build.stream, 12.6, 0.2);
      if (bench) {
        build.append(bench, until, ActivityCode::Sit);
      } else {
        build.append(w, until, ActivityCode::Linger);
      }
    }
    end = mulberry32_jitter(build.stream, 17.5, 0.3);
  } else {
    build.append(w, 12.0 + shift, style.activity, style.mode);
    // The test for an empty `spots_c` comes first, so a place without such spots takes no draw
    // here. Where there are some, a draw below 0.3 sends the worker to a town spot and the rest go
    // home.
    if (spots.spots_c.empty() || mulberry32_draw(build.stream) >= 0.3) {
      build.append(build.home, mulberry32_jitter(build.stream, 13.0, 0.25), ActivityCode::Idle);
    } else {
      const double until = mulberry32_jitter(build.stream, 13.0, 0.25);
      build.append(build.town_spot(build.home), until, ActivityCode::Visit, 3, 1);
    }
    // About one worker in seven makes a second call before going back to work. If no town spot is
    // found the hour is still drawn, but no stay is added and the afternoon's work begins at the
    // end of the midday stay.
    if (mulberry32_draw(build.stream) < 0.15) {
      const auto spot = build.town_spot(build.home);
      build.append(spot, mulberry32_jitter(build.stream, 15.0, 0.4), ActivityCode::Visit, 3, 1);
    }
    end = mulberry32_jitter(build.stream, 17.6, 0.3);
  }
  // Both branches meet here: the afternoon repeats the morning's place and style, from wherever
  // the midday part ended up to `end`.
  build.append(w, end, style.activity, style.mode);
}

// ---- The days of the inn, church, market and yard ----

// Returns true when the day finished the plan itself (no evening).
bool innkeeper_day(Build& build) {
  const realm::PlaceSpots& spots = build.ctx.spots;
  const realm::Venue* v = nullptr;
  // The venue is matched by the number of the household's home building. If none matches, `v`
  // stays null and the innkeeper spends the working hours at home.
  for (const realm::Venue& venue : spots.venues) {
    if (venue.number == fields::home_building(build.household)) {
      v = &venue;
      break;
    }
  }
  const bool head = build.person.house_role == Standing::Head;
  const bool woman = fields::woman(build.person.person);
  const double morning_end = mulberry32_jitter(build.stream, 9.0, 0.5);
  const PlanLocation s = build.slot_variant();
  // Starts at `rising` itself, without the pause other roles leave before their first chore.
  build.from_to(s, build.rising, morning_end, woman ? ActivityCode::Sweep : ActivityCode::Stay, woman ? 0 : 3);
  if (v != nullptr) {
    // The head of the house has an extra turn at `spot_a` before midday and a short break until
    // about 13.2. Other members skip this stay, and its draw, and are home until about 16.5. Both
    // are then at `spot_a` until 23.4.
    if (head) build.append(v->spot_a, mulberry32_jitter(build.stream, 12.6, 0.15), ActivityCode::Stay, 0, 1);
    build.append(build.home,
                 head ? mulberry32_jitter(build.stream, 13.2, 0.1) : mulberry32_jitter(build.stream, 16.5, 0.2),
                 ActivityCode::Idle);
    std::optional<PlanLocation> second;
    // A random seat is preferred, then the first standing place, and with neither the second place
    // stays empty. Only the seat takes a draw.
    if (!v->seats.empty()) {
      second = v->seats[mulberry32_index(build.stream, v->seats.size())];
    } else if (!v->standing.empty()) {
      second = v->standing.front();
    }
    if (PlanEntry* e =
            build.append(v->spot_a, 23.4, head ? ActivityCode::Stay : ActivityCode::Serve, head ? 0 : 1, 1)) {
      e->second_place = second;
    }
  } else {
    build.append(build.home, mulberry32_jitter(build.stream, 16.5, 0.2), ActivityCode::Idle);
  }
  // Running to 28.0 fills the plan to its end, so `bedtime` plays no part in an innkeeper's day.
  build.append(build.home, 28.0, ActivityCode::Idle);
  return true;
}

void priest_day(Build& build) {
  const realm::PlaceSpots& spots = build.ctx.spots;
  // `p` begins as the priest's own place and may be replaced below by a drawn spot from `spots_e`.
  // `own` is copied first, so the early hours stay at the priest's place with flag 1 whichever
  // spot is drawn.
  PlanLocation p = build.work ? *build.work : build.home_raw;
  PlanLocation own = p;
  own.flag = 1;
  build.from_to(own, build.rising + 0.3, mulberry32_jitter(build.stream, 8.0, 0.3), ActivityCode::Idle);
  if (!spots.spots_e.empty()) {
    p = spots.spots_e[mulberry32_index(build.stream, spots.spots_e.size())];
  }
  build.append(p, mulberry32_jitter(build.stream, 11.5, 0.4), ActivityCode::Stay, 3);
  build.append(build.home, mulberry32_jitter(build.stream, 13.5, 0.3), ActivityCode::Idle);
  // The afternoon call on a household of the place. A place without households (which the realm should
  // never have, the priest's own household being one) gives no call and takes no draw.
  const std::vector<std::uint32_t>& households = build.ctx.view.households_of(build.ctx.spots.place);
  if (households.empty()) return;
  const ov_realm::Household& h =
      build.ctx.view.household(households[mulberry32_index(build.stream, households.size())]);
  // A household without listed spots has nowhere to be called on, so the afternoon goes to `p`,
  // the place of the morning.
  PlanLocation q = p;
  if (const auto it = spots.home_spot_lists.find(static_cast<std::int32_t>(fields::home_key(h)));
      it != spots.home_spot_lists.end() && !it->second.empty()) {
    q = it->second.front();
  }
  build.append(q, mulberry32_jitter(build.stream, 16.5, 0.5), ActivityCode::Visit, 0, 1);
}

void merchant_day(Build& build) {
  const realm::PlaceSpots& spots = build.ctx.spots;
  std::optional<PlanLocation> m1;
  std::optional<PlanLocation> m2;
  // The two stalls are found by person index. A merchant without an entry keeps both empty, which
  // the loop below treats as standing at the household slot.
  if (const auto it = spots.merchant_stalls.find(build.person.index); it != spots.merchant_stalls.end()) {
    m1 = it->second.first;
    m2 = it->second.second;
  }
  const double t = mulberry32_jitter(build.stream, 7.2, 0.3);
  const PlanLocation s = build.slot_variant();
  build.from_to(s, build.rising + 0.4, t, ActivityCode::Stay, 3);
  if (!spots.spots_b.empty()) {
    // One round runs to about 12.6 and the next to about 18.7. A missing stall is replaced by a
    // household slot and mode 3. The place is drawn before the hour in each round, so the order of
    // the two lines matters.
    for (const auto& [stall, mean, width] : {std::tuple{m1, 12.6, 0.6}, std::tuple{m2, 18.7, 0.4}}) {
      const PlanLocation place = stall ? *stall : build.slot_variant();
      build.append(place, mulberry32_jitter(build.stream, mean, width), ActivityCode::Visit, stall ? 0 : 3, 1);
    }
  } else {
    // With no `spots_b` in the place the stalls are ignored, and one stay at a town spot lasts
    // until about 19.0. If there is no town spot either, the evening follows straight after the
    // morning.
    const auto spot = build.town_spot(build.home);
    build.append(spot, mulberry32_jitter(build.stream, 19.0, 0.4), ActivityCode::Stay, 0, 1);
  }
}

void porter_day(Build& build) {
  const PlanLocation f = build.work ? *build.work : build.home_raw;
  // The far end of the carrying is drawn once and used for both shifts, so the porter goes between
  // the same two places before and after midday. The slot is tried only if the town has no spot,
  // so its draw is taken only then.
  auto d = build.town_spot(f);
  if (!d) d = build.slot_variant();
  // `from_to` returns null when no stay was added, and then there is nothing to give a second
  // place.
  if (PlanEntry* e =
          build.from_to(f, build.rising + 0.5, mulberry32_jitter(build.stream, 12.0, 0.4), ActivityCode::Carry, 1))
    e->second_place = d;
  build.append(build.home, mulberry32_jitter(build.stream, 13.0, 0.3), ActivityCode::Idle);
  if (PlanEntry* e = build.append(f, mulberry32_jitter(build.stream, 17.5, 0.4), ActivityCode::Carry, 1))
    e->second_place = d;
}

void yard_day(Build& build) {
  const Role role = build.person.role;
  // Without a work place the yard is a household slot, which may take a draw before the hour does.
  // `z` is picked afterwards from the same list, so the two can be the same spot.
  const PlanLocation y = build.work ? *build.work : build.slot_variant();
  const double first_end = mulberry32_jitter(build.stream, 12.0, 0.5);
  const PlanLocation z = build.slot_variant();
  // The default suits herders, hunters and hermits; the two tests below replace it for a steward
  // or a servant. It applies to the morning only, and the later stays use `Stay`.
  WorkStyle first{ActivityCode::Stay, 3};
  if (role == Role::Steward) first = {ActivityCode::Guard, 3};
  if (role == Role::Servant) first = {ActivityCode::Carry, 1};
  if (PlanEntry* e = build.from_to(y, build.rising + 0.3, first_end, first.activity, first.mode)) {
    e->second_place = z;
  }
  build.append(build.home, mulberry32_jitter(build.stream, 13.0, 0.3), ActivityCode::Idle);
  const bool hermit = role == Role::Hermit;
  // Splits the afternoon for these two roles when the yard has flag 0. A hermit with `e` at 15.4
  // stays until 15.4, lingers until 16.8 and then stays on until about 18.5; a herder's lingering
  // lasts 0.6 h. Other roles take no draw here and have one unbroken stay.
  if ((hermit || role == Role::Herder) && y.flag == 0) {
    const double e = hermit ? mulberry32_jitter(build.stream, 15.4, 0.4) : mulberry32_jitter(build.stream, 15.2, 0.4);
    build.append(y, e, ActivityCode::Stay, hermit ? 0 : 3);
    build.append(y, e + (hermit ? 1.4 : 0.6), ActivityCode::Linger);
  }
  build.append(y, mulberry32_jitter(build.stream, 18.5, 0.5), ActivityCode::Stay, hermit ? 0 : 3);
}

void goodwife_day(Build& build) {
  const realm::PlaceSpots& spots = build.ctx.spots;
  const double morning_end = mulberry32_jitter(build.stream, 8.5, 0.5);
  const PlanLocation s = build.slot_variant();
  // Two separate draws, one for the activity and one for the mode, so sweeping and staying can
  // each come with mode 3 or 0.
  const double u1 = mulberry32_draw(build.stream);
  const double u2 = mulberry32_draw(build.stream);
  build.from_to(s, build.rising + 0.3, morning_end, u1 < 0.6 ? ActivityCode::Sweep : ActivityCode::Stay,
                u2 >= 0.5 ? 3 : 0);
  // The midday place.
  const double e = mulberry32_draw(build.stream);
  std::optional<PlanLocation> plot;
  // The household's plot is a key into `keyed_spots`. A negative key means no plot, and a key
  // without an entry is treated the same way. No draw is involved.
  if (const std::int32_t key = fields::plot(build.household); key >= 0) {
    if (const auto it = spots.keyed_spots.find(key); it != spots.keyed_spots.end()) plot = it->second;
  }
  // Picked before it is known whether the field will be used, so the draws up to this point do not
  // depend on the outcome of `e`.
  const auto field = pick_near(spots.spots_f, build.home.point.x, build.home.point.z, build.stream, 5, 260.0);
  // Decides how much of the range of `e` goes to the town. With `spots_c`, values below 0.75 go
  // there, 0.75 to 0.85 to the plot, 0.85 to 0.92 to the field and the rest to the household slot.
  // Without them the town's share shrinks to 0.4 and the plot's grows. With no plot its share
  // passes to the field, and with no field either to the slot.
  const double c = spots.spots_c.empty() ? 0.4 : 0.75;
  std::optional<PlanLocation> l;
  if (e < c) {
    l = build.town_spot(build.home);
  } else if (e < 0.85 && plot) {
    l = plot;
  } else if (e >= 0.92 || !field) {
    l = build.slot_variant();
  } else {
    l = field;
  }
  double midday_end = 0.0;
  // False for an empty `l`, which happens when no town spot was found. The last branch then draws
  // its hour but adds no stay, and the time at home that follows starts at the end of the morning
  // chore.
  const auto is = [&l](SpotKind k) { return l && l->is(k); };
  if (is(SpotKind::Market) || is(SpotKind::Green) || is(SpotKind::Church)) {
    midday_end =
        spots.spots_c.empty() ? mulberry32_jitter(build.stream, 11.6, 0.4) : mulberry32_jitter(build.stream, 12.9, 0.5);
    build.append(l, midday_end, ActivityCode::Visit, 3, 1);
  } else if (is(SpotKind::Garden) || is(SpotKind::Field)) {
    midday_end = mulberry32_jitter(build.stream, 11.6, 0.4);
    build.append(l, midday_end, ActivityCode::Weed, is(SpotKind::Field) ? 2 : 0);
  } else {
    midday_end = mulberry32_jitter(build.stream, 11.6, 0.4);
    build.append(l, midday_end, ActivityCode::Sweep);
  }
  // The mean depends on the midday stay, so the break moves with it: an end at 11.6 gives a return
  // to work around 13.2, and one at 12.9 around 14.5.
  build.append(build.home, mulberry32_jitter(build.stream, midday_end + 1.6, 0.4), ActivityCode::Idle);
  // The hour is taken before the draws that choose the place, though it is used after them. Moving
  // it down to the `append` would change the afternoon and the evening.
  const double t = mulberry32_jitter(build.stream, 17.3, 0.4);
  const double u = mulberry32_draw(build.stream);
  std::optional<PlanLocation> d;
  if (u >= 0.5) {
    d = build.town_spot(build.home);
    if (!d) d = build.slot_variant();
  } else {
    d = build.slot_variant();
  }
  // Independent of the draw that chose the place, so a town spot can come with `Sweep` and a
  // household slot with `Visit`.
  const double u3 = mulberry32_draw(build.stream);
  build.append(d, t, u3 >= 0.5 ? ActivityCode::Visit : ActivityCode::Sweep, 3, 1);
}

void elder_day(Build& build) {
  const auto& mornings = build.ctx.people.mornings;
  if (const auto it = mornings.find(build.person.index); it != mornings.end()) {
    const children::Outing& o = it->second;
    // The outing starts at `rising + 1.0`, so the lower bound of `rising + 1.5` makes it last at
    // least half an hour. With `rising` 5.5 and a given end of 6.2 it runs from 6.5 to 7.0. An end
    // that is not a number stands for none given and takes the same minimum.
    const double end = std::isnan(o.end) ? build.rising + 1.5 : std::max(build.rising + 1.5, o.end);
    build.from_to(o.location, build.rising + 1.0, end, o.activity, 0, 1);
  } else {
    // Without an arranged outing the elder sits out the morning at a slot until about 11.5. This
    // branch takes draws and the other takes none, so the rest of the day is drawn differently for
    // the two.
    const double t = mulberry32_jitter(build.stream, 11.5, 0.6);
    const PlanLocation s = build.slot_variant();
    build.from_to(s, build.rising + 1.0, t, ActivityCode::Stay, 0, 1);
  }
  build.append(build.home, mulberry32_jitter(build.stream, 14.5, 0.5), ActivityCode::Idle);
  const double u = mulberry32_draw(build.stream);
  // The two outcomes have different types, hence the explicit optional. If the town has no spot,
  // no visit is added and the evening starts from the end of the rest at home, around 14.5.
  const std::optional<PlanLocation> d =
      u >= 0.5 ? std::optional<PlanLocation>(build.slot_variant()) : build.town_spot(build.home);
  build.append(d, mulberry32_jitter(build.stream, 17.5, 0.5), ActivityCode::Visit, 3, 1);
}

// ---- Watch and patrol days ----

std::string_view building_kind_of(const realm::PeopleRealm& view, std::uint32_t place, std::uint32_t number) {
  const ov_realm::Realm& r = view.realm();
  const ov_realm::RealmPlace& p = at(r.places, place);
  // `number` counts within the place, so the place's first building is added to reach the realm's
  // list. The sum is made in 64 bits so that it cannot wrap.
  return r.text(fields::building_kind(at(r.buildings, std::uint64_t{p.first_building} + number)));
}

// The patrol ring around building `w` of the place: up to eight points outside its footprint that lie in
// no obstacle, rotated to begin nearest to `last`; nothing below three points.
std::shared_ptr<const std::vector<PlanLocation>> patrol_ring(const Build& build, std::int32_t w,
                                                             const PlanLocation& last) {
  const ov_realm::Realm& r = build.ctx.view.realm();
  const ov_realm::RealmPlace& place = at(r.places, build.ctx.spots.place);
  const std::uint64_t index = std::uint64_t{place.first_building} + static_cast<std::uint32_t>(w);
  // A building outside either list gives no ring. The caller has made sure that `w` is not
  // negative before the cast above.
  if (index >= r.buildings.size() || index >= r.building_rects.size()) return nullptr;
  const ov_realm::RealmBuilding& building = r.buildings[index];
  const ov_realm::BuildingRect& f = r.building_rects[index];
  const double c = building.rot_cos;
  const double s = building.rot_sin;
  const double bx = building.origin.x;
  const double bz = building.origin.z;
  // The rectangle widened by 3.5 on each side, in the building's own axes. One from -4 to 4 in x
  // and -3 to 3 in z gives corners at x of -7.5 and 7.5 and z of 6.5 and -6.5.
  const Point corners[4] = {
      {f.c - 3.5, f.a + 3.5}, {f.d + 3.5, f.a + 3.5}, {f.d + 3.5, f.b - 3.5}, {f.c - 3.5, f.b - 3.5}};
  std::vector<Point> local;
  for (int i = 0; i < 4; ++i) {
    const Point a = corners[i];
    const Point n = corners[(i + 1) % 4];
    // Each corner is followed by the middle of the side that starts there, which gives eight
    // points in order around the building. That order is the walking order, so it must survive the
    // filtering and rotation below.
    local.push_back(a);
    local.push_back({(a.x + n.x) / 2.0, (a.z + n.z) / 2.0});
  }
  const nav::WalkGraph& graph = build.ctx.view.walk_graph(build.ctx.spots.place);
  std::vector<PlanLocation> ring;
  for (const Point l : local) {
    // Turns the local point by the building's rotation and moves it to the building's origin. With
    // cosine 1 and sine 0 it is a plain shift; with 0 and 1 the local point (7.5, 0) lands 7.5
    // below the origin in z.
    const Point p{bx + l.x * c + l.z * s, bz - l.x * s + l.z * c};
    // A blocked point is dropped and not moved, so the ring can have uneven steps.
    if (nav::inside_obstacle(graph, p)) continue;
    PlanLocation loc;
    loc.point = p;
    const double hx = bx - p.x;
    const double hz = bz - p.z;
    // The angle of the line from the point to the building's origin, with zero along positive z. A
    // point on the origin itself has no direction and gets 0.
    loc.heading = (hx == 0.0 && hz == 0.0) ? 0.0 : ov_base::atan2(hx, hz);
    loc.building = w;
    loc.flag = 0;
    loc.kind = kind_code(SpotKind::Post);
    ring.push_back(loc);
  }
  if (ring.size() < 3) return nullptr;
  std::size_t first = 0;
  double best = kNoLimit;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const double dx = ring[i].point.x - last.point.x;
    const double dz = ring[i].point.z - last.point.z;
    const double d = dx * dx + dz * dz;
    // The strict comparison keeps the earlier point when two are equally near, so the start of the
    // ring is settled by the order of the points.
    if (d < best) {
      best = d;
      first = i;
    }
  }
  // Rotating changes where the round begins but keeps the order of the points. The finished ring
  // is shared and constant because both patrol legs of a guard receive it.
  std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(first), ring.end());
  return std::make_shared<const std::vector<PlanLocation>>(std::move(ring));
}

// Returns true when the day finished the plan itself.
bool guard_day(Build& build) {
  const realm::PeopleRealm& view = build.ctx.view;
  const realm::PlaceSpots& spots = build.ctx.spots;
  const Role role = build.person.role;
  // Guards and beaconwatches with an odd person index take the night: a guard with index 7 does,
  // one with index 8 does not. A ferryman has the day whatever the index.
  const bool night = (build.person.index % 2 == 1) && (role == Role::Guard || role == Role::Beaconwatch);
  const std::uint8_t post_mode = role == Role::Beaconwatch ? 3 : 0;
  const PlanLocation fallback_post = build.work ? *build.work : build.home_raw;
  // The patrol table of a guard.
  std::optional<std::vector<PatrolSlot>> table;
  const std::int32_t wb = fields::work_building(build.household);
  // A guard gets a patrol table only with a work building that has at least two listed posts and
  // at least three fellows on the same watch. If one of these fails, `table` stays empty and the
  // guard keeps the fallback post.
  if (role == Role::Guard && wb >= 0) {
    const std::vector<PlanLocation>* list = nullptr;
    for (const auto& entry : spots.keyed_spot_lists) {
      if (entry.first == wb) {
        list = &entry.second;
        break;
      }
    }
    if (list != nullptr && list->size() > 1) {
      const std::vector<std::uint32_t> fellows =
          fellow_guards(view, view.residents(spots.place), build.household_index, night ? 1 : 0);
      if (fellows.size() >= 3) {
        // At most the first five posts are patrolled, while the ring starts nearest to the last
        // post of the whole list. With eight posts that is one the legs do not include.
        const std::span<const PlanLocation> posts(list->data(), std::min<std::size_t>(5, list->size()));
        const auto ring = patrol_ring(build, wb, list->back());
        std::uint32_t rank = 0;
        for (std::uint32_t i = 0; i < fellows.size(); ++i) {
          if (fellows[i] == build.person.index) rank = i;
        }
        const auto n = static_cast<std::uint32_t>(fellows.size());
        // Two legs, one for each half of the watch. The second uses a rank two higher, so the
        // guard changes position between the halves. With three fellows and rank 2 this passes 4,
        // so `patrol_leg` is called with ranks beyond the count.
        table = std::vector<PatrolSlot>{patrol_leg(n, posts, ring, rank), patrol_leg(n, posts, ring, rank + 2)};
      }
    }
  }
  // The midday place.
  PlanLocation m = build.home_raw;
  std::optional<PlanLocation> stand;
  if (table) {
    stand = pick_near(spots.spots_a, build.home.point.x, build.home.point.z, build.stream, 3, 60.0);
    // The 1.0 stands in for the draw when the home has no building, and it passes the 0.6 test. A
    // guard housed in a building takes the draw and goes to the stand in about two cases of five.
    double u = 1.0;
    if (build.home_raw.building >= 0) u = mulberry32_draw(build.stream);
    if (stand && (build.home_raw.building == -1 || u >= 0.6)) {
      m = *stand;
    } else {
      m = build.home;
      // Clearing `stand` records that the midday is at home, so the night branch does not take the
      // place for a stand later.
      stand.reset();
    }
  } else if (m.building == -1) {
    m.flag = 1;
  }
  // Null when there is no table. The calls below pass the fallback post and its mode alongside, so
  // they look the same with and without one. The pointer is into the local `table` and must not
  // outlive this function.
  const std::vector<PatrolSlot>* slots = table ? &*table : nullptr;
  if (!night) {
    // The wait before the watch is spent at the first leg's place if that is a fixed post. A tour
    // has no single place to wait at, so the guard then waits at home.
    const PlanLocation first = (table && (*table)[0].place && !(*table)[0].tour) ? *(*table)[0].place : build.home_raw;
    build.from_to(first, build.rising, mulberry32_jitter(build.stream, 6.4, 0.2), ActivityCode::Stay, 3);
    push_slot_stay(slots, fallback_post, post_mode, build.entries, build.last(),
                   mulberry32_jitter(build.stream, 12.0, 0.3), 0);
    PlanLocation l = m;
    if (!table) {
      // Without a table the midday `m` is not used by the day watch: a bench near home is drawn
      // instead, with home as the fallback.
      const auto bench = pick_near(spots.spots_a, build.home.point.x, build.home.point.z, build.stream, 3, 40.0);
      l = bench ? *bench : build.home_raw;
    }
    // The activity follows from the place chosen. Home is compared first, so a midday at home is
    // `Idle` whatever kind the location has.
    const ActivityCode a = same_location(l, build.home)      ? ActivityCode::Idle
                           : l.is(SpotKind::Bench) ? ActivityCode::Sit
                                                         : ActivityCode::Linger;
    build.append(l, mulberry32_jitter(build.stream, 13.0, 0.2), a);
    push_slot_stay(slots, fallback_post, post_mode, build.entries, build.last(),
                   mulberry32_jitter(build.stream, 18.6, 0.2), 1);
    return false;
  }
  // Drops the stay at home until the rising hour, because the night watch is still on duty at 4.0.
  build.entries.clear();
  // The early hours are the tail of a watch, so they use the second leg, and the evening below
  // starts with the first. A watch that begins at about 18.6 with leg 0 thus goes on past 28.0,
  // which is 4.0 of the next plan, with leg 1.
  push_slot_stay(slots, fallback_post, post_mode, build.entries, 4.0, mulberry32_jitter(build.stream, 6.2, 0.2), 1);
  build.from_to(build.home, build.last(), mulberry32_jitter(build.stream, 14.0, 0.5), ActivityCode::Idle);
  const double until = mulberry32_jitter(build.stream, 18.6, 0.2);
  if (!table) {
    build.from_to(m, build.last(), until, ActivityCode::Stay, 3);
  } else {
    const bool at_home = same_location(m, build.home);
    const bool at_stand = stand && same_location(m, *stand);
    build.from_to(m, build.last(), until, at_home ? ActivityCode::Idle : ActivityCode::Sit, 0, at_stand ? 1 : 0);
  }
  // Runs to 28.0, so the plan is complete and no evening is wanted.
  push_slot_stay(slots, fallback_post, post_mode, build.entries, build.last(), 28.0, 0);
  return true;
}

// Always finishes the plan itself except for the day watch.
bool watch_day(Build& build) {
  const realm::PeopleRealm& view = build.ctx.view;
  const realm::PlaceSpots& spots = build.ctx.spots;
  const ov_realm::RealmPlace& place = at(view.realm().places, spots.place);
  std::optional<std::int32_t> h;
  for (std::uint32_t i = 0; i < place.building_count; ++i) {
    // The first building of that kind in the place's order is taken, and further ones are ignored.
    if (building_kind_of(view, spots.place, i) == "watch house") {
      h = static_cast<std::int32_t>(i);
      break;
    }
  }
  std::optional<PlanLocation> house;
  if (h) {
    // The key is the building number times four, the same scheme as in `slot_pick` with slot 0:
    // building 5 gives 20. A watch house without a spot there counts as no watch house.
    if (const auto it = spots.home_spots.find(static_cast<std::int32_t>(static_cast<std::uint32_t>(*h) * 4u));
        it != spots.home_spots.end()) {
      house = it->second;
    }
  }
  if (!house) {
    // No watch house: the night round, morning and night.
    auto round = std::make_shared<const std::vector<PlanLocation>>(night_round(view, spots, build.stream));
    build.entries.clear();
    const double round_end = mulberry32_jitter(build.stream, 5.4, 0.2);
    const double home_end = mulberry32_jitter(build.stream, 13.5, 0.5);
    const double slot_end = mulberry32_jitter(build.stream, 17.5, 0.5);
    if (!round->empty() && round_end > 4.0) push_tour(round->front(), round, build.entries, 4.0, round_end);
    build.append(build.home, home_end, ActivityCode::Idle);
    const PlanLocation s = build.slot_variant();
    build.append(s, slot_end, ActivityCode::Stay, 3);
    build.append(build.home, mulberry32_jitter(build.stream, 18.8, 0.2), ActivityCode::Idle);
    if (!round->empty()) push_tour(round->front(), round, build.entries, build.last(), 28.0);
    return true;
  }
  const PlanLocation watch_house = *house;
  std::uint32_t rank = 0;
  std::uint32_t count = 0;
  for (const std::uint32_t p : view.residents(spots.place)) {
    if (view.person(p).role != Role::Watchman) continue;
    // The rank is the number of watchmen listed before this person among the residents. It decides
    // the watch, the route and the spot below, so the order of the residents matters.
    if (p == build.person.index) rank = count;
    ++count;
  }
  // Holds the posts listed for the watch house. If the place has no list for that building, the
  // watch house itself becomes the one post.
  std::vector<std::optional<PlanLocation>> posts;
  bool keyed = false;
  for (const auto& entry : spots.keyed_spot_lists) {
    if (entry.first == *h) {
      for (const PlanLocation& p : entry.second) posts.emplace_back(p);
      keyed = true;
      break;
    }
  }
  if (!keyed) posts.emplace_back(watch_house);
  std::vector<PlanLocation> round{watch_house};
  // Drawn for each watchman here, also for the two who walk the posts and do not use the tour, so
  // the stream stands at the same point for them all.
  const std::vector<PlanLocation> night = night_round(view, spots, build.stream);
  round.insert(round.end(), night.begin(), night.end());
  const auto tour = std::make_shared<const std::vector<PlanLocation>>(std::move(round));
  PlanLocation own_spot = watch_house;
  if (const auto it = spots.keyed_spot_map.find(*h); it != spots.keyed_spot_map.end() && !it->second.empty()) {
    // Shares the spots out by rank and starts again when they run out: with two spots, ranks 0 and
    // 2 get the first and ranks 1 and 3 the second.
    own_spot = it->second[rank % it->second.size()];
  }
  const auto walk = [&](double start, double end) {
    // Ranks 0 and 1 walk the posts and later ranks the tour from the watch house. As odd ranks
    // have the day and even ones the night, each watch has one watchman on the posts before others
    // join the tour.
    if (rank <= 1) {
      push_tour(posts, build.entries, start, end);
    } else {
      push_tour(watch_house, tour, build.entries, start, end);
    }
  };
  // Odd ranks take the day, so a lone watchman, with rank 0, has the night.
  if (rank % 2 == 1) {
    // The day watch: its six hours, drawn in this order.
    const double home_end = mulberry32_jitter(build.stream, 6.7, 0.15);
    const double muster_end = mulberry32_jitter(build.stream, 7.1, 0.08);
    const double morning_end = mulberry32_jitter(build.stream, 12.4, 0.3);
    const double midday_end = mulberry32_jitter(build.stream, 13.1, 0.2);
    const double afternoon_end = mulberry32_jitter(build.stream, 18.9, 0.12);
    const double handover_end = mulberry32_jitter(build.stream, 19.3, 0.1);
    // Follows the stay at home that already runs from 4.0 to the rising hour. With a rising hour
    // before 5.4 it starts at 5.4 and leaves a short gap for the closing passes.
    build.from_to(build.home, std::max(build.rising, 5.4), home_end, ActivityCode::Idle);
    // The hours let the two watches meet. In the morning the night watch is at the house from
    // about 6.85 to 7.25 and this one from 6.7 to 7.1; in the evening this one is there from about
    // 18.9 to 19.3 and the night watch from 18.7 to 19.15. Changing one side's hours means
    // changing the other's.
    push_until(own_spot, watch_house, build.entries, muster_end, ActivityCode::Visit);
    walk(build.last(), morning_end);
    push_until(own_spot, watch_house, build.entries, midday_end, ActivityCode::Stay);
    walk(build.last(), afternoon_end);
    push_until(own_spot, watch_house, build.entries, handover_end, ActivityCode::Visit);
    return false;
  }
  // Removes the stay at home from 4.0, since this watch is still walking then.
  build.entries.clear();
  // The night watch: four hours drawn in this order, before the slot pick.
  const double round_end = mulberry32_jitter(build.stream, 6.85, 0.12);
  const double muster_end = mulberry32_jitter(build.stream, 7.25, 0.1);
  const double home_end = mulberry32_jitter(build.stream, 14.0, 0.5);
  const double slot_end = mulberry32_jitter(build.stream, 17.6, 0.5);
  walk(4.0, round_end);
  push_until(own_spot, watch_house, build.entries, muster_end, ActivityCode::Visit);
  build.append(build.home, home_end, ActivityCode::Idle);
  const PlanLocation s = build.slot_variant();
  build.append(s, slot_end, ActivityCode::Stay, 3);
  build.append(build.home, mulberry32_jitter(build.stream, 18.7, 0.2), ActivityCode::Idle);
  push_until(own_spot, watch_house, build.entries, mulberry32_jitter(build.stream, 19.15, 0.08), ActivityCode::Visit);
  // The walk runs to the end of the plan and continues in the next day's stretch from 4.0.
  walk(build.last(), 28.0);
  return true;
}

// ---- The children's day ----

// A stay of a child's day with its mode and knot arrangement (255 for none).
PlanEntry child_stay(const PlanLocation& place, double start, double end, ActivityCode activity, std::uint8_t mode,
                     std::uint8_t spot) {
  PlanEntry entry = make_stay(place, start, end, activity);
  entry.mode = mode;
  entry.spot = spot;
  return entry;
}

// A child of five or less plays at the household slot in the morning and the afternoon. Three draws from
// the child's stream.
void little_child_day(const Build& build, const PlanLocation& slot, std::uint32_t& child_stream,
                      std::vector<PlanEntry>& list) {
  // Not before 8.6, however early the child rises. The time between rising and this start is left
  // open, and `join_child_day` fills it with home.
  const double morning_start = std::max(build.rising + 1.0, 8.6);
  const double morning_end = mulberry32_jitter(child_stream, 10.6, 0.4);
  // Stays of 0.05 h, three minutes, or less are dropped here and below, so that close draws do not
  // leave slivers in the plan.
  if (morning_end > morning_start + 0.05)
    list.push_back(child_stay(slot, morning_start, morning_end, ActivityCode::Stay, 5, 4));
  const double midday_end = mulberry32_jitter(child_stream, 14.0, 0.3);
  if (midday_end > morning_end + 0.05)
    list.push_back(child_stay(build.home, morning_end, midday_end, ActivityCode::Idle, 0, 255));
  const double afternoon_end = mulberry32_jitter(child_stream, 16.4, 0.4);
  if (afternoon_end > midday_end + 0.05)
    list.push_back(child_stay(slot, midday_end, afternoon_end, ActivityCode::Stay, 5, 4));
  // Ending the list at home with `Idle` means that `join_child_day` adds no closing stay of its
  // own.
  if (build.bedtime > afternoon_end + 0.05)
    list.push_back(child_stay(build.home, afternoon_end, build.bedtime, ActivityCode::Idle, 0, 255));
}

// Which of a knot's `meetings` the child spends on chores instead: none below eight, up to one at eight
// or nine, one or two from ten, never the last meeting. Draws from the child's stream: one for the count,
// then one per pick (a pick already made is drawn again).
std::vector<std::size_t> chore_meetings(std::uint8_t age, std::size_t meetings, std::uint32_t& child_stream) {
  // A child of seven or less keeps this zero and takes no draw.
  std::size_t chores = 0;
  if (age == 8 || age == 9) {
    chores = mulberry32_draw(child_stream) < 0.4 ? 1 : 0;
  } else if (age >= 10) {
    chores = mulberry32_draw(child_stream) < 0.3 ? 2 : 1;
  }
  // Leaves at least one meeting for the knot and also makes sure the loop below can end, as it
  // needs enough different picks. A child of ten with two meetings and a draw for two chores gets
  // one. The test for zero keeps the unsigned subtraction from wrapping.
  chores = std::min(chores, meetings == 0 ? std::size_t{0} : meetings - 1);
  std::vector<std::size_t> picked;
  while (picked.size() < chores) {
    const std::size_t i = mulberry32_index(child_stream, meetings);
    // A repeated pick is thrown away and drawn again, so the number of draws taken from the
    // child's stream varies.
    if (std::find(picked.begin(), picked.end(), i) == picked.end()) picked.push_back(i);
  }
  return picked;
}

// Where the child fetches water: the first of the fishers' places near its home. The realm carries no
// place props yet, so there is no other water, and no wood or animals to tend.
std::optional<PlanLocation> water_near(const realm::PlaceSpots& spots, Point home) {
  // The first match in list order wins, even if a later one is nearer.
  for (const PlanLocation& g : spots.spots_g) {
    const double dx = g.point.x - home.x;
    const double dz = g.point.z - home.z;
    if (dx * dx + dz * dz < kNearSquared) return g;
  }
  return std::nullopt;
}

// The chore a child does instead of a meeting, by the draw `f`: carrying water, else (for a girl) sweeping
// at the household slot; a boy without water to carry has none.
std::optional<PlanEntry> chore_for(double f, const std::optional<PlanLocation>& water, bool boy,
                                   const PlanLocation& slot) {
  const std::optional<PlanLocation> wood;
  const std::optional<PlanLocation> animals;
  const auto carry = [&](const PlanLocation& place) {
    PlanEntry c;
    c.place = place;
    c.activity = ActivityCode::Carry;
    c.mode = 1;
    // The load goes from the place to the household slot. Start and end are left unset here, as
    // the caller knows the meeting's hours.
    c.second_place = slot;
    return c;
  };
  if (f < 0.35 && water) return carry(*water);
  if (f < 0.6 && wood) return carry(*wood);
  if (f < 0.8 && animals) {
    PlanEntry c;
    c.place = *animals;
    c.mode = 3;
    return c;
  }
  // For a boy, water near home is enough whatever the draw: at 0.5 the first test fails, but this
  // one still sends him for it. A girl at 0.5 goes on to the sweeping below. An empty result makes
  // the caller keep the meeting.
  if (boy) {
    if (wood) return carry(*wood);
    if (water) return carry(*water);
    return std::nullopt;
  }
  PlanEntry c;
  c.place = slot;
  c.activity = ActivityCode::Sweep;
  return c;
}

// Where the child with place `index` of the knot's `members` stands at `meeting`, and which way it faces:
// in two rows, along a wall, or in a ring.
PlanLocation knot_place(const children::KnotMeeting& meeting, std::size_t index, std::size_t members) {
  const double i = static_cast<double>(index);
  const double m = static_cast<double>(members);
  const double cx = meeting.spot.loc.point.x;
  const double cz = meeting.spot.loc.point.z;
  const std::uint8_t g = meeting.arrangement;
  double x = cx;
  double z = cz;
  double heading = 0.0;
  if (g == 2) {
    const double side = index % 2 == 0 ? -1.0 : 1.0;
    // Pairs stand 2.6 apart along x, centred on the spot, with the two children of a pair 0.65 to
    // either side of its middle. Four members stand at -1.95, -0.65, 0.65 and 1.95 from the
    // centre. The z stays that of the spot.
    x = cx + 0.65 * side + (std::floor(i / 2.0) - (std::ceil(m / 2.0) - 1.0) * 0.5) * 2.6;
    heading = side > 0 ? std::numbers::pi / 2.0 : -std::numbers::pi / 2.0;
  } else if (g == 3 && meeting.spot.wall) {
    const double dx = meeting.spot.wall->direction.x;
    const double dz = meeting.spot.wall->direction.z;
    // Spreads the members along the wall 0.75 apart with the middle of the line on the spot: three
    // of them stand at -0.75, 0 and 0.75. If arrangement 3 has no wall, the ring below is used
    // instead.
    const double o = ((m - 1.0) * -0.5 + i) * 0.75;
    x = cx + o * dx;
    z = cz + o * dz;
    heading = (dx == 0.0 && dz == 0.0) ? 0.0 : ov_base::atan2(dz, -dx);
  } else {
    // Arrangement 1 has the wider ring, 3.2 for fewer than three members and 3.6 from three on.
    // The others use 2.2.
    const double radius = g == 1 ? (m < 3 ? 3.2 : 3.6) : 2.2;
    // Equal steps around the circle, turned by 0.6: four members stand a quarter turn apart. The
    // lower bound of 1 avoids dividing by zero for an empty knot.
    const double theta = i / std::max(m, 1.0) * 2.0 * std::numbers::pi + 0.6;
    x = cx + radius * ov_base::cos(theta);
    z = cz + radius * ov_base::sin(theta);
    heading = ov_base::atan2(x - cx, z - cz);
  }
  // Starts from the meeting's own location so that the fields not set below, such as building and
  // height, carry over.
  PlanLocation place = meeting.spot.loc;
  place.point = {x, z};
  place.heading = heading;
  place.kind = kind_code(g == 3 ? SpotKind::Wall : SpotKind::Play);
  return place;
}

// A child of six or more spends the day with its knot, meeting by meeting, but for the chores drawn for it;
// the last meeting ends in time for the household duty. Draws from the child's stream, in this order.
void knot_child_day(const Build& build, const PlanLocation& slot, double duty, std::uint32_t& child_stream,
                    std::vector<PlanEntry>& list) {
  const PlanContext& ctx = build.ctx;
  const children::Knot* knot = nullptr;
  if (const auto it = ctx.people.knot_of.find(build.person.index); it != ctx.people.knot_of.end()) {
    knot = &at(ctx.people.knots, it->second);
  }
  // A child without a knot has no meetings, so the loop below does not run and no stay is added
  // here.
  const std::size_t n = knot != nullptr ? knot->meetings.size() : 0;
  const std::vector<std::size_t> chores = chore_meetings(fields::age_years(build.person.person), n, child_stream);
  // The home is where the water search starts. The slot is the fallback for a household without a
  // home spot.
  Point home_point = slot.point;
  if (const auto it = ctx.spots.home_spots.find(static_cast<std::int32_t>(fields::home_key(build.household)));
      it != ctx.spots.home_spots.end()) {
    home_point = it->second.point;
  }
  const std::optional<PlanLocation> water = water_near(ctx.spots, home_point);
  const bool boy = !fields::woman(build.person.person);
  for (std::size_t j = 0; j < n; ++j) {
    const children::KnotMeeting& meeting = knot->meetings[j];
    const double start = meeting.start;
    double end = meeting.end;
    if (j + 1 == n) {
      // The last meeting ends 0.04 to 0.09 h after the duty hour at the latest. With a duty at
      // 17.0 and a draw of 0.5 the cap is 17.065, so a meeting until 17.5 is cut there. A cap that
      // is not a number leaves the end as it was. This draw comes before the chore's.
      const double cap = duty + 0.04 + 0.05 * mulberry32_draw(child_stream);
      end = std::isnan(cap) ? end : ov_base::min_num(end, cap);
    }
    if (std::find(chores.begin(), chores.end(), j) != chores.end()) {
      // The draw is taken even if no chore comes of it. In that case control falls through and the
      // child joins the meeting after all.
      if (std::optional<PlanEntry> chore = chore_for(mulberry32_draw(child_stream), water, boy, slot)) {
        if (end > start + 0.05) {
          chore->start = start;
          chore->end = end;
          list.push_back(*chore);
        }
        // A chore that was found replaces the meeting even when the time was too short to add it.
        continue;
      }
    }
    // Written as a negation so that an end that is not a number is skipped as well.
    if (!(end > start + 0.05)) continue;
    // The child's position in the shared member list gives its place in the formation, so members
    // planned separately do not land on the same point. A child missing from the list would take
    // place 0.
    const auto& members = *knot->members;
    std::size_t index = 0;
    for (std::size_t k = 0; k < members.size(); ++k) {
      if (members[k] == build.person.index) {
        index = k;
        break;
      }
    }
    static constexpr ActivityCode kKnot[4] = {ActivityCode::KnotCircle, ActivityCode::KnotRing,
                                              ActivityCode::KnotRows, ActivityCode::KnotLine};
    const std::uint8_t g = meeting.arrangement;
    // The arrangement picks the activity, with values above 3 treated as 3, and is also kept in
    // `spot`. The mode is 0 for the line and 5 for the others.
    PlanEntry stay = child_stay(knot_place(meeting, index, members.size()), start, end,
                                kKnot[std::min<std::uint8_t>(g, 3)], g == 3 ? 0 : 5, g);
    // The centre of the meeting, the same for its members, while `place` differs for each of them.
    stay.focus = meeting.spot.loc.point;
    stay.group = knot->number;
    stay.members = knot->members;
    list.push_back(std::move(stay));
  }
}

// The child's stays joined into its day: gaps over 0.08 h go home, and after the last stay the child is
// home until bedtime (a late closing when it ends near the household duty).
void join_child_day(Build& build, std::vector<PlanEntry>& list, double duty) {
  std::vector<PlanEntry> joined;
  for (PlanEntry& e : list) {
    // A stay that ends at 9.0 and one that starts at 9.05 are left as they are; with a start at
    // 9.5 the child is home in between. The test reads the end from `joined`, since the entries of
    // `list` are moved out as the loop goes.
    if (!joined.empty() && e.start > joined.back().end + 0.08) {
      PlanEntry gap;
      gap.place = build.home;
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
    close.place = build.home;
    close.start = end;
    // At least 0.1 h even when the bedtime has passed: a last stay until 20.5 with a bedtime of
    // 20.2 closes at 20.6.
    close.end = ov_base::max_num(end + 0.1, build.bedtime);
    close.activity = ActivityCode::Idle;
    // With a duty at 17.0 a last stay that ends after 16.7 counts as late. If the duty hour is not
    // a number the comparison is false and the mark stays 0.
    close.late = end > duty - 0.3 ? 1 : 0;
    joined.push_back(close);
  }
  for (PlanEntry& e : joined) build.entries.push_back(std::move(e));
}

void child_day(Build& build) {
  const double duty = household_duty_hour(build.household_index, build.ctx.day);
  // A stream of the child's own, seeded from the day and the person. The varying number of draws
  // for chores and meetings therefore does not touch the day stream. The unsigned product is meant
  // to wrap.
  std::uint32_t child_stream = (build.ctx.day * 0x27D4EB2Fu + 0xEA08403Du) ^ build.person.person.id;
  // The stay at home until the rising hour is put back as the first item of `list`, so that
  // `join_child_day` can measure the gap after it.
  build.entries.clear();
  const PlanLocation slot = build.slot_variant();
  std::vector<PlanEntry> list{child_stay(build.home, 4.0, build.rising, ActivityCode::Idle, 0, 255)};
  if (fields::age_years(build.person.person) <= 5) {
    little_child_day(build, slot, child_stream, list);
  } else {
    knot_child_day(build, slot, duty, child_stream, list);
  }
  join_child_day(build, list, duty);
}

}  // namespace

PersonRef person_ref(const realm::PeopleRealm& view, std::uint32_t index) {
  const realm::PersonEntry e = view.person(index);
  return PersonRef{e.person, index, e.role, e.house_role};
}

PlanLocation slot_pick(const realm::PeopleRealm& view, const realm::PlaceSpots& spots, std::uint32_t dwelling,
                       std::uint32_t slot, std::uint32_t& state) {
  // Four keys for each building: building 3 with slot 2 gives 14. A slot of 4 or more would run
  // into the next building's keys. A building of -1 wraps, and with slot 2 the signed key is -2.
  const std::uint32_t key = dwelling * 4u + slot;
  if (const auto it = spots.home_spot_lists.find(static_cast<std::int32_t>(key));
      it != spots.home_spot_lists.end() && !it->second.empty()) {
    // `state` advances only here, so a household without a list costs no draw. Callers with the
    // day stream depend on this being the same each time for the same realm.
    return it->second[mulberry32_index(state, it->second.size())];
  }
  return realm::home_location(view, spots, dwelling, slot);
}

// Tries sources from the most particular to the most general: a spot kept for the person, the
// household's work building, then the nearby places for the role. An empty result is normal and
// the day functions have fallbacks for it. How many draws are taken depends on the source that
// answers.
std::optional<PlanLocation> choose_work_place(const PlanContext& context, const PersonRef& person,
                                              const ov_realm::Household& household, std::uint32_t& stream,
                                              const PlanLocation& home) {
  const realm::PeopleRealm& view = context.view;
  const realm::PlaceSpots& spots = context.spots;
  const std::int32_t building = fields::work_building(household);
  // These two roles always return from this block, with their home as the last resort, so their
  // work place is never empty.
  if (person.role == Role::Craftsman || person.role == Role::Quarryman) {
    if (const auto it = spots.keyed_spots_2.find(static_cast<std::int32_t>(person.index));
        it != spots.keyed_spots_2.end()) {
      return it->second;
    }
    PlanLocation w = home;
    if (building >= 0) {
      if (const auto it = spots.home_spots.find(static_cast<std::int32_t>(static_cast<std::uint32_t>(building) * 4u));
          it != spots.home_spots.end()) {
        w = it->second;
      }
    }
    // Set on the building's spot and on the home alike. `work_style` looks at this flag first, so
    // the person's role does not count there and the word decides.
    w.flag = 1;
    const std::int32_t h = fields::home_building(household);
    // Only the head of a craftsman's household is considered, and only when the home is a
    // townhouse with indoor spots. The number is checked against the place's count before it is
    // used as an index.
    if (person.role == Role::Craftsman && person.house_role == Standing::Head && h >= 0) {
      const ov_realm::Realm& r = view.realm();
      const ov_realm::RealmPlace& place = at(r.places, spots.place);
      if (static_cast<std::uint32_t>(h) < place.building_count &&
          r.text(fields::building_form(
              at(r.buildings, std::uint64_t{place.first_building} + static_cast<std::uint32_t>(h)))) == "townhouse" &&
          static_cast<std::size_t>(h) < spots.building_spots.size() &&
          spots.building_spots[static_cast<std::size_t>(h)]) {
        for (const realm::IndoorSpot& s : *spots.building_spots[static_cast<std::size_t>(h)]) {
          if (s.action == realm::kActServe && (s.flag & 1) != 0) {
            // `w` may be the spot of the work building, while the serving spot was looked up in
            // the home building; only the word is taken over from there.
            w.word = kCounterWord;
            break;
          }
        }
      }
    }
    return w;
  }
  if (building >= 0) {
    for (const auto& [key, list] : spots.keyed_spot_lists) {
      if (key != building) continue;
      if (!list.empty()) {
        // The draw adds 0 or 1 to the person's index, which spreads the workers over the list and
        // lets a person change between two neighbouring spots from day to day. With index 7, four
        // spots and a step of 1 the spot is 8 % 4 = 0.
        const std::uint32_t step = mulberry32_index(stream, 2);
        return list[(person.index + step) % list.size()];
      }
      // An empty list ends the search but not the function: the building's home spot is tried
      // next.
      break;
    }
    if (const auto it = spots.home_spots.find(static_cast<std::int32_t>(static_cast<std::uint32_t>(building) * 4u));
        it != spots.home_spots.end()) {
      PlanLocation w = it->second;
      if (person.role == Role::Miner) w.flag = 1;
      return w;
    }
  }
  const double hx = home.point.x;
  const double hz = home.point.z;
  switch (person.role) {
    case Role::Farmer:
    case Role::Cottar: {
      // A field is tried first, with a limit of 320.0, and the household's own plot only after
      // that, so a farmer with both works in the field.
      if (auto w = pick_near(spots.spots_f, hx, hz, stream, 4, 320.0)) return w;
      if (const std::int32_t plot = fields::plot(household); plot >= 0) {
        if (const auto it = spots.keyed_spots.find(plot); it != spots.keyed_spots.end()) return it->second;
      }
      return std::nullopt;
    }
    case Role::Fisher: {
      // The shore has no distance limit, so a fisher goes to a field only when no shore spot is
      // returned.
      if (auto w = pick_near(spots.spots_g, hx, hz, stream, 3, kNoLimit)) return w;
      return pick_near(spots.spots_f, hx, hz, stream, 4, 300.0);
    }
    case Role::Miner:
    case Role::Smelter: {
      // The spots of all the listed buildings are pooled, as a household without a usable work
      // building may work at any of them.
      std::vector<PlanLocation> all;
      for (const auto& entry : spots.keyed_spot_lists) all.insert(all.end(), entry.second.begin(), entry.second.end());
      return pick_near(all, hx, hz, stream, 3, kNoLimit);
    }
    default:
      return std::nullopt;
  }
}

// Plans in a fixed order: a counter keeper first, then the hours and home, a journey, the work
// place, the role's day, the evening and the closing passes. The draws from the day stream follow
// that order, so the steps cannot be swapped without changing the plans.
DayPlan build_day_plan(const PlanContext& context, const PersonRef& person) {
  const realm::PeopleRealm& view = context.view;
  const realm::PlaceSpots& spots = context.spots;
  // 1. A keeper of a serving counter spends the whole day there.
  if (const auto kept = spots.keepers.find(person.index); kept != spots.keepers.end()) {
    const std::uint32_t building = kept->second;
    // A keeper whose building has no indoor spots, or no suitable serving spot, drops out of this
    // block and gets the plan of the ordinary role.
    if (building < spots.building_spots.size() && spots.building_spots[building]) {
      for (const realm::IndoorSpot& s : *spots.building_spots[building]) {
        if (s.action != realm::kActServe || s.flag == 0) continue;
        PlanLocation counter;
        counter.height = s.approach_y;
        counter.point = s.approach;
        counter.heading = s.heading;
        counter.building = static_cast<std::int32_t>(building);
        counter.flag = 0;
        counter.kind = kind_code(SpotKind::Work);
        PlanEntry e;
        e.place = counter;
        e.start = 4.0;
        e.end = 28.0;
        e.activity = ActivityCode::Counter;
        // Returns at once, so such a day has no rising hour, journey, household duty or indoor
        // pass.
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
  // The lower bound of 4.4 keeps the first stay at home, from 4.0, at least 0.4 h long.
  const double rising =
      ov_base::max_num(fields::rising_offset(person.person) + mulberry32_jitter(stream, 5.5, 0.25), 4.4);
  const std::uint8_t stage = fields::life_stage(person.person);
  const double base = stage == 0 ? 20.2 : stage == 3 ? 21.2 : 22.2;
  // An evening seat moves the bedtime 0.6 h later: a base of 22.2 becomes about 22.8. The upper
  // bound is 23.6 for everyone. This is the second draw of the stream, after the one for rising.
  const double bedtime = ov_base::min_num((seat ? 0.6 : 0.0) + base + mulberry32_jitter(stream, 0.0, 0.4), 23.6);
  // 4. Home.
  const std::uint32_t household_index = person.person.household;
  const ov_realm::Household& household = view.household(household_index);
  const auto dwelling = static_cast<std::uint32_t>(fields::home_building(household));
  const auto slot = static_cast<std::uint32_t>(fields::home_slot(household));
  const PlanLocation home_raw = realm::home_location(view, spots, dwelling, slot);
  PlanLocation home = home_raw;
  home.flag = 1;
  // `stream` is held by reference, while the home locations and the hours are copied. Changing the
  // local `home` after this line would not reach the day functions.
  Build build{context, person, household, household_index, stream, home, home_raw, std::nullopt, rising, bedtime, {}};
  build.entries.reserve(16);
  build.from_to(home, 4.0, rising, ActivityCode::Idle);
  // The order of the passes matters: the duty is put in first, then the day is filled around it,
  // and the indoor pass sees the complete day. Both ways out below go through here.
  const auto close = [&](std::vector<PlanEntry> entries) {
    DayPlan plan =
        add_household_duty(view, household_index, person.index, context.day, DayPlan{std::move(entries)}, home);
    plan = fill_day(std::move(plan.entries), home);
    return indoor::plan_indoor(view, spots, person, context.day, std::move(plan));
  };
  // 5, 6. The journey of a travel day (never for a child).
  if (person.role != Role::Child) {
    // A separate state, so that looking for a journey takes nothing from the day stream and a day
    // without one is drawn as if none had been tried.
    std::uint32_t variant_state = person.person.id ^ 0x51ED27u;
    const PlanLocation variant = slot_pick(view, spots, dwelling, slot, variant_state);
    if (auto journey = travel::day_journey(view, context.travel, person.person, person.index, home, variant, rising)) {
      // A journey that starts at 4.0 is already under way when the plan begins, so the stay at
      // home must go or the two would overlap.
      if (journey->start == 4.0) build.entries.clear();
      for (PlanEntry& e : journey->entries) build.entries.push_back(std::move(e));
      // A journey that ends at 27.5 or later leaves no room for an evening. Otherwise the bedtime
      // is moved to at least 0.3 h after the return: back at 23.0 with a bedtime of 22.2 gives
      // 23.3.
      if (journey->end < 27.5) {
        fiddler::plan_evening(context, person.person, person.index, build.entries, stream, seat, home, journey->end,
                              std::max(bedtime, journey->end + 0.3));
      }
      return close(std::move(build.entries));
    }
  }
  // 7. The work place.
  build.work = choose_work_place(context, person, household, stream, home);
  // 8. The day of the role.
  bool finished = false;
  switch (person.role) {
    case Role::Innkeeper:
      finished = innkeeper_day(build);
      break;
    case Role::Priest:
      priest_day(build);
      break;
    case Role::Merchant:
      merchant_day(build);
      break;
    case Role::Porter:
      porter_day(build);
      break;
    case Role::Herder:
    case Role::Hunter:
    case Role::Steward:
    case Role::Servant:
    case Role::Hermit:
      yard_day(build);
      break;
    case Role::Goodwife:
      goodwife_day(build);
      break;
    case Role::Elder:
      elder_day(build);
      break;
    case Role::Guard:
    case Role::Ferryman:
    case Role::Beaconwatch:
      finished = guard_day(build);
      break;
    case Role::Watchman:
      finished = watch_day(build);
      break;
    case Role::Child:
      child_day(build);
      finished = true;
      break;
    default:
      working_day(build);
      break;
  }
  // 9. The evening.
  if (!finished) {
    // Begins at the end of the last stay and goes on with the same stream, so what the role's day
    // drew also shapes the evening.
    fiddler::plan_evening(context, person.person, person.index, build.entries, stream, seat, home, build.last(),
                          bedtime);
  }
  // 11. The closing passes.
  return close(std::move(build.entries));
}

}  // namespace ov_rules::people::schedule
