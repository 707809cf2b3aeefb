/*
 * Composes a person's day from its profile, lays the shelter replacements over it, works a grave
 * visit in and measures the box of its points. `day_plan_for` asks `cached_day_plan`, which tries
 * the plan last remembered for the person, then the map in `Days`, and composes when both miss. A
 * stay-home mark is applied last and to a copy, so marks can change without touching the cache.
 * Visits are read while composing, so a changed visit shows once the cached plans are forgotten.
 */
#include "ov_sim/systems/people/day_plan.hpp"

#include "ov_rules/people/children.hpp"
#include "ov_rules/people/profile.hpp"

#include <cmath>
#include <utility>

namespace ov_sim::systems::people {

namespace {

using ov_rules::people::schedule::ActivityCode;
using ov_rules::people::schedule::SpotKind;

// The profile of (person, day), filed or composed now. Composing on the spot keeps the answer independent
// of when the lane's job happens to land: the job computes the same profile.
std::shared_ptr<const ov_rules::people::profile::PersonProfile> profile_of(ov_sim::plans::Plans& plans,
                                                                           std::uint32_t person, std::uint32_t day) {
  const ov_sim::plans::Key key{person, day};
  if (const auto found = plans.person_plans.find(key); found != plans.person_plans.end()) return found->second;
  const ov_sim::plans::PlanContext* context = plans.plan_context();
  if (context == nullptr) return nullptr;
  const ov_realm::Realm& realm = context->view->realm();
  if (person >= realm.persons.size()) return nullptr;
  const auto people = ov_sim::plans::place_people_for(plans, realm.persons[person].place, day);
  if (!people) return nullptr;
  const auto travel = context->days.get(context->view, day);
  auto profile = std::make_shared<const ov_rules::people::profile::PersonProfile>(
      ov_rules::people::profile::person_profile(*context->view, *travel, *people, person));
  // Filed without the shelter level, so one profile serves the plans of all levels.
  plans.person_plans.insert_or_assign(key, profile);
  return profile;
}

const std::vector<ov_rules::people::shelter::ShelterStay>* shelter_list(
    const ov_rules::people::profile::PersonProfile& profile, std::uint8_t level) {
  switch (level) {
    case 1:
      return &profile.shelter_1;
    case 2:
      return &profile.shelter_2;
    case 3:
      return &profile.shelter_3;
    default:
      return nullptr;
  }
}

// Works the visit into the day unless it overlaps an entry with a leg or a group: entries it overlaps are
// cut around it, the visit keeps its own hours.
void add_grave_visit(std::vector<PlanEntry>& list, const PlanEntry& visit) {
  const double vs = visit.start;
  const double vu = visit.end;
  // Checked over the whole day before anything is cut, so a visit is worked in completely or
  // dropped completely. The comparisons are strict: an entry with a leg that ends at 9 does not
  // stop a visit starting at 9.
  for (const PlanEntry& e : list) {
    if (e.end > vs && e.start < vu && (e.link || e.group)) return;
  }
  std::vector<PlanEntry> out;
  out.reserve(list.size() + 2);
  bool placed = false;
  // Relies on the entries being in order of time. A stay from 8 to 12 with a visit from 9 to 10.6
  // becomes 8 to 9, the visit, and 10.6 to 12. An entry lying wholly within the visit matches
  // neither cut and drops out.
  for (const PlanEntry& e : list) {
    if (vs >= e.end || vu <= e.start) {
      if (!placed && vu <= e.start) {
        out.push_back(visit);
        placed = true;
      }
      out.push_back(e);
      continue;
    }
    if (vs > e.start) {
      out.push_back(e);
      out.back().end = vs;
    }
    if (!placed) {
      out.push_back(visit);
      placed = true;
    }
    if (vu < e.end) {
      out.push_back(e);
      out.back().start = vu;
    }
  }
  if (!placed) out.push_back(visit);
  list = std::move(out);
}

// A NaN coordinate is skipped, each axis by itself, and leaves the box as it was.
void widen(DayPlan& plan, double x, double z) {
  if (!std::isnan(x)) {
    plan.min_x = std::fmin(plan.min_x, x);
    plan.max_x = std::fmax(plan.max_x, x);
  }
  if (!std::isnan(z)) {
    plan.min_z = std::fmin(plan.min_z, z);
    plan.max_z = std::fmax(plan.max_z, z);
  }
}

// Every entry but the ones that belong to the house anyway (sleeping, idling, preaching, a grave visit, a
// bed) becomes the first entry with its own hours.
DayPlan stay_home(const DayPlan& plan) {
  const std::vector<PlanEntry>& entries = *plan.entries;
  auto list = std::make_shared<std::vector<PlanEntry>>(entries);
  // Refers to the plan's own list and not to the copy, so overwriting the copy's entries leaves
  // the pattern unchanged. The list must not be empty, which holds because `cached_day_plan`
  // answers null for an empty plan.
  const PlanEntry& first = entries.front();
  for (PlanEntry& e : *list) {
    const std::uint8_t act = entry_act(e);
    const bool keeps =
        act == static_cast<std::uint8_t>(ActivityCode::Idle) || act == static_cast<std::uint8_t>(ActivityCode::Sleep) ||
        act == static_cast<std::uint8_t>(ActivityCode::Preach) || act == kGraveVisitAct || e.place.is(SpotKind::Bed);
    if (keeps) continue;
    PlanEntry home = first;
    home.start = e.start;
    home.end = e.end;
    home.flag = 0;  // not social
    home.mode = 0;  // plain stay
    // With a first entry that sleeps from 0 to 6, work from 8 to 12 becomes idling at the sleeping
    // place.
    if (home.activity == ActivityCode::Sleep) home.activity = ActivityCode::Idle;
    e = std::move(home);
  }
  DayPlan out = plan;
  out.entries = std::move(list);
  return out;
}

}  // namespace

namespace plans {

void drop_days_before(Days& days, std::uint32_t day) {
  // The lookups go first, as they point at map nodes that are erased next.
  days.looked_up.forget();
  std::erase_if(days.plans, [day](const auto& entry) { return std::get<1>(entry.first) < day; });
  std::erase_if(days.visits, [day](const auto& entry) { return entry.second.to_day <= day; });
}

}  // namespace plans

// Hashes the seed into two fractions in [0, 1), so a person answers the same weather the same way
// each time: `u` sets how long the last peak is felt, `g` shifts the thresholds. With `u` 0.5 and
// 60 seconds to the hour the peak lasts 0.85 * 60 = 51 seconds. With `g` 0.5 the thresholds are
// 0.27, 0.55 and 0.91, so a strength of 0.6 gives level 2.
std::uint8_t shelter_level(std::uint32_t seed, const RainNow& now) {
  if (now.rain <= 0.0 && now.rain_peak <= 0.0) return 0;
  const std::uint32_t a = (seed ^ 0x2983B101u) * 0x9E3779B1u;
  const std::uint32_t b = (seed ^ 0xC657CB56u) * 0x9E3779B1u;
  const double u = static_cast<double>(a) / 4294967296.0;
  const double g = static_cast<double>(b) / 4294967296.0;
  const double kept = now.since_eased < (1.3 * u + 0.2) * now.hour_seconds ? now.rain_peak : 0.0;
  const double c = std::fmax(now.rain, kept);
  if (c >= 0.85 + 0.12 * g) return 3;
  if (c >= 0.4 + 0.3 * g) return 2;
  if (c >= 0.12 + 0.3 * g) return 1;
  return 0;
}

const DayPlan* cached_day_plan(ov_sim::plans::Plans& plans, plans::Days& days, const PlanAsk& ask) {
  std::vector<plans::PlanLookups::Last>& last = days.looked_up.by_person;
  if (ask.person < last.size()) {
    const plans::PlanLookups::Last& seen = last[ask.person];
    if (seen.plan != nullptr && seen.day == ask.day && seen.level == ask.level) {
      // An empty plan is remembered too, so a person without entries is not composed again on each
      // ask.
      return seen.plan->count == 0 ? nullptr : seen.plan;
    }
  }
  const auto remember = [&](const DayPlan* plan) {
    if (ask.person >= last.size()) last.resize(std::size_t{ask.person} + 1);
    // The address stays good while plans are added, since inserting into a `std::map` does not
    // move its nodes.
    last[ask.person] = {plan, ask.day, ask.level};
    return plan->count == 0 ? nullptr : plan;
  };
  const auto key = std::make_tuple(ask.person, ask.day, ask.level);
  if (const auto found = days.plans.find(key); found != days.plans.end()) return remember(&found->second);
  const auto profile = profile_of(plans, ask.person, ask.day);
  // Nothing is cached here, so a later ask tries again.
  if (!profile) return nullptr;
  std::vector<PlanEntry> list = profile->plan.entries;
  if (const auto* overrides = shelter_list(*profile, ask.level)) {
    // The lane's answers cross its decoder, so an index is not trusted to lie within the plan.
    for (const auto& stay : *overrides) {
      if (stay.index < list.size()) list[stay.index] = stay.stay;
    }
  }
  if (const auto visit = days.visits.find(ask.person); visit != days.visits.end()) {
    const GraveVisit& v = visit->second;
    // An empty day stays without a plan even when a visit is due.
    if (v.from_day <= ask.day && ask.day < v.to_day && !list.empty()) add_grave_visit(list, v.entry);
  }
  DayPlan made;
  for (const PlanEntry& e : list) {
    widen(made, e.place.point.x, e.place.point.z);
    if (e.link) {
      const std::vector<double>& pts = e.link->points;
      for (std::size_t i = 0; i + 1 < pts.size(); i += 2) widen(made, pts[i], pts[i + 1]);
    }
  }
  made.count = list.size();
  made.entries = std::make_shared<const std::vector<PlanEntry>>(std::move(list));
  return remember(&days.plans.insert_or_assign(key, std::move(made)).first->second);
}

DayPlan day_plan_for(ov_sim::plans::Plans& plans, plans::Days& days, const PlanAsk& ask) {
  const DayPlan* plan = cached_day_plan(plans, days, ask);
  if (plan == nullptr) return {};
  if (ask.order_days != nullptr) {
    const ov_sim::plans::PlanContext* context = plans.plan_context();
    if (context != nullptr && ask.person < context->view->realm().persons.size()) {
      const std::uint32_t household = context->view->realm().persons[ask.person].household;
      const auto mark = ask.order_days->find(household);
      // A mark of 1 holds on day 0 and no longer on day 1. The rewritten plan is built anew for
      // each ask and is not cached.
      if (mark != ask.order_days->end() && ask.day < static_cast<std::uint32_t>(mark->second)) return stay_home(*plan);
    }
  }
  return *plan;
}

}  // namespace ov_sim::systems::people
