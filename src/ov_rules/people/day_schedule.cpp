/*
 * Builds and edits a person's day as a list of stays in hours, running from 4.0 to 28.0, which is
 * 4 in the morning of the next day. The `push_` functions append stays to a raw list, mostly
 * refusing those without a place or without length. `fill_day` turns such a list into a plan
 * without gaps or overlaps, and `cut_in` lays one more stay over a plan; work, household duty and
 * church hours all go through it. Two helpers at household level give the duty hour and the times
 * of rising and going to bed.
 */
#include "ov_rules/people/day_schedule.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_base/sorting.hpp"
#include "ov_rules/people/index.hpp"
#include "ov_rules/people/realm_fields.hpp"

#include <algorithm>

namespace ov_rules::people::schedule {

namespace {


bool starts_before(const PlanEntry& a, const PlanEntry& b) { return ov_base::total_cmp(a.start, b.start) < 0; }

}  // namespace

PlanEntry make_stay(const PlanLocation& place, double start, double end, ActivityCode activity) {
  PlanEntry e;
  e.place = place;
  e.start = start;
  e.end = end;
  e.activity = activity;
  return e;
}

// Entries with equal starts keep their given order, and in `fill_day` the one that comes first
// gets the time.
void sort_by_start(std::vector<PlanEntry>& entries) { ov_base::stable_sort_small(entries, starts_before); }

// Where stays overlap, the earlier one wins and the later one is shortened. Stays of 8 to 10, 9 to
// 12 and 13 to 14 become home 4 to 8, then 8 to 10, 10 to 13, 13 to 14 and home 14 to 28.
DayPlan fill_day(std::vector<PlanEntry> entries, const PlanLocation& home) {
  sort_by_start(entries);
  DayPlan out;
  out.entries.reserve(entries.size() + 2);
  for (PlanEntry& stay : entries) {
    if (out.entries.empty()) {
      if (stay.end > stay.start + 0.05) out.entries.push_back(std::move(stay));
      continue;
    }
    const double p = out.entries.back().end;
    const double s = ov_base::max_num(p, stay.start);
    // What is left must last more than 0.05 hours (3 minutes). This test comes before the previous
    // stay is lengthened, so a dropped stay leaves no trace in the plan.
    if (!(stay.end > s + 0.05)) continue;  // dropped with its shared lists
    // A gap between two stays is closed by prolonging the earlier one, not by sending the person
    // home.
    if (s > p) out.entries.back().end = s;
    stay.start = s;
    out.entries.push_back(std::move(stay));
  }
  if (out.entries.empty()) {
    out.entries.push_back(make_stay(home, 4.0, 28.0, ActivityCode::Idle));
    return out;
  }
  if (out.entries.front().start > 4.0) {
    out.entries.insert(out.entries.begin(), make_stay(home, 4.0, out.entries.front().start, ActivityCode::Idle));
  }
  if (out.entries.back().end < 28.0) {
    const double end = out.entries.back().end;
    out.entries.push_back(make_stay(home, end, 28.0, ActivityCode::Idle));
  }
  return out;
}

// Replaces whatever the plan holds between `a` and `b`, with `a` before `b`. Cutting 12 to 13 into
// a stay of 8 to 18 leaves 8 to 12 and 13 to 18 around the new one; entries wholly inside vanish.
// The new stay's own times are overwritten, so callers may pass zeros.
DayPlan cut_in(DayPlan plan, double a, double b, PlanEntry stay) {
  DayPlan out;
  out.entries.reserve(plan.entries.size() + 2);
  for (PlanEntry& e : plan.entries) {
    if (e.end <= a || e.start >= b) {
      out.entries.push_back(std::move(e));
      continue;
    }
    if (e.start < a) {
      // This must be a copy: an entry that spans the whole cut is still needed for its later part,
      // and only there may it be moved from.
      PlanEntry before = e;
      before.end = a;
      out.entries.push_back(std::move(before));
    }
    if (e.end > b) {
      PlanEntry after = std::move(e);
      after.start = b;
      out.entries.push_back(std::move(after));
    }
  }
  stay.start = a;
  stay.end = b;
  out.entries.push_back(std::move(stay));
  sort_by_start(out.entries);
  return out;
}

DayPlan add_work_hours(const std::map<std::uint32_t, realm::ShopWork>& shop_hands, std::uint32_t person, DayPlan plan) {
  const auto it = shop_hands.find(person);
  if (it == shop_hands.end()) return plan;
  // A single journey or linked entry anywhere in the day leaves the whole plan as it was, even if
  // it lies outside the work hours.
  for (const PlanEntry& e : plan.entries) {
    if (e.journey || e.link) return plan;
  }
  const realm::ShopWork& work = it->second;
  const auto activity = static_cast<ActivityCode>(work.activity);
  const double morning_start = ov_base::max_num(work.opens, 7.5);
  const double morning_end = 12.1;
  // Less than half an hour of work is not worth a stay. A shop opening at 6 gives 7.5 to 12.1, one
  // opening at 11.8 gives no morning. The time from 12.1 to 13.3 stays as planned.
  if (!(morning_end - morning_start < 0.5)) {
    plan = cut_in(std::move(plan), morning_start, morning_end, make_stay(work.where, 0.0, 0.0, activity));
  }
  const double afternoon_start = 13.3;
  const double afternoon_end = ov_base::min_num(work.closes, 18.0);
  if (!(afternoon_end - afternoon_start < 0.5)) {
    plan = cut_in(std::move(plan), afternoon_start, afternoon_end, make_stay(work.where, 0.0, 0.0, activity));
  }
  return plan;
}

// Adds the evening duty for one member of a household that has a child of at least 6. The doer is
// the first goodwife spouse, else the first elder, else a head who is not a child. For anyone else
// the plan comes back unchanged, so this can be called for each member in turn.
DayPlan add_household_duty(const realm::PeopleRealm& view, std::uint32_t household, std::uint32_t person,
                           std::uint32_t day, DayPlan plan, const PlanLocation& home) {
  const ov_realm::Household& h = view.household(household);
  bool has_child = false;
  for (const std::uint32_t m : h.members) {
    const ov_realm::RealmPerson& p = view.person(m).person;
    has_child = has_child || (fields::life_stage(p) == 0 && fields::age_years(p) >= 6);
  }
  if (!has_child) return plan;
  std::optional<std::uint32_t> doer;
  for (const std::uint32_t m : h.members) {
    const realm::PersonEntry e = view.person(m);
    if (e.house_role == realm::Standing::Spouse && e.role == realm::Role::Goodwife) {
      doer = m;
      break;
    }
  }
  if (!doer) {
    for (const std::uint32_t m : h.members) {
      if (view.person(m).house_role == realm::Standing::Elder) {
        doer = m;
        break;
      }
    }
  }
  if (!doer) {
    for (const std::uint32_t m : h.members) {
      const realm::PersonEntry e = view.person(m);
      if (e.house_role == realm::Standing::Head && fields::life_stage(e.person) != 0) {
        doer = m;
        break;
      }
    }
  }
  if (!doer || *doer != person) return plan;
  const double t = household_duty_hour(household, day);
  const double a = t - 0.06;
  const double b = t + 0.22;
  // The duty is given up if its window overlaps a journey, a linked entry or fiddling; entries
  // that merely touch the window do not count.
  for (const PlanEntry& e : plan.entries) {
    if (e.start < b && e.end > a && (e.link || e.journey || e.activity == ActivityCode::Fiddle)) return plan;
  }
  return cut_in(std::move(plan), a, b, make_stay(home, a, b, ActivityCode::Duty));
}

// Depends on household and day alone, so each caller gets the same hour for the same evening. The
// draw lies from 0 up to but not including 1, giving 17.75 to just under 18.3; the products wrap
// at 32 bits.
double household_duty_hour(std::uint32_t household, std::uint32_t day) {
  std::uint32_t state = (household * 0x7FEB352Du + 0x7E74F257u) ^ (day * 0x846CA68Bu + 0x961F40B7u);
  return 17.75 + 0.55 * ov_base::mulberry32_draw(state);
}

// Unlike work and duty, this does not look for journeys or links and cuts through them too.
DayPlan add_church_hours(DayPlan plan, const PlanLocation& pew) {
  return cut_in(std::move(plan), 9.65, 11.0, make_stay(pew, 9.65, 11.0, ActivityCode::Pray));
}

// Takes the last entry's end, not the latest, so entries must be pushed in time order. An empty
// list counts as ending at 4.0, the start of the day.
double last_end(std::span<const PlanEntry> entries) { return entries.empty() ? 4.0 : entries.back().end; }

// Fills the time from the last entry's end to `x` with a stay at `a`; nothing is added if `x` is
// not later. Mode 3 marks that `a` and `b` are the same location.
void push_until(const std::optional<PlanLocation>& a, const std::optional<PlanLocation>& b,
                std::vector<PlanEntry>& entries, double x, ActivityCode activity) {
  const double start = last_end(entries);
  if (!(x > start) || !a) return;
  PlanEntry e = make_stay(*a, start, x, activity);
  e.mode = (b && same_location(*a, *b)) ? 3 : 0;
  e.flag = 1;
  entries.push_back(std::move(e));
}

// Returns the new entry so that the caller can fill in more, or null if nothing was added. The
// pointer holds only until the vector next grows.
PlanEntry* push_stay(std::vector<PlanEntry>& entries, double start, double end,
                     const std::optional<PlanLocation>& place, ActivityCode activity, std::uint8_t mode) {
  if (!(start < end) || !place) return nullptr;
  PlanEntry e = make_stay(*place, start, end, activity);
  e.mode = mode;
  entries.push_back(std::move(e));
  return &entries.back();
}

void push_tour(std::span<const std::optional<PlanLocation>> places, std::vector<PlanEntry>& entries, double start,
               double end) {
  if (places.empty() || !(start < end) || !places.front()) return;
  entries.push_back(make_stay(*places.front(), start, end, ActivityCode::Guard));
}

// Mode 4 goes with the list of tour places, which the entry shares rather than copies.
void push_tour(const std::optional<PlanLocation>& place, std::shared_ptr<const std::vector<PlanLocation>> tour,
               std::vector<PlanEntry>& entries, double start, double end) {
  if (!(start < end) || !place) return;
  PlanEntry e = make_stay(*place, start, end, ActivityCode::Stay);
  e.mode = 4;
  e.tour = std::move(tour);
  entries.push_back(std::move(e));
}

// A slot's round comes before its single place, and that before `fallback`. With a round, `mode`
// is ignored in favour of 4 and the activity is Stay, not Guard. An empty round is fatal even when
// the time span is empty, because it is checked first.
void push_slot_stay(const std::vector<PatrolSlot>* slots, const std::optional<PlanLocation>& fallback,
                    std::uint8_t mode, std::vector<PlanEntry>& entries, double start, double end, std::uint32_t n) {
  std::optional<PlanLocation> place = fallback;
  if (slots != nullptr) {
    const PatrolSlot& slot = at(*slots, n);
    if (slot.tour) {
      if (slot.tour->empty()) ov_base::fatal("a patrol slot holds an empty round");
      if (!(start < end)) return;
      PlanEntry e = make_stay(slot.tour->front(), start, end, ActivityCode::Stay);
      e.mode = 4;
      e.tour = slot.tour;
      entries.push_back(std::move(e));
      return;
    }
    if (slot.place) place = slot.place;
  }
  if (!(start < end) || !place) return;
  PlanEntry e = make_stay(*place, start, end, ActivityCode::Guard);
  e.mode = mode;
  entries.push_back(std::move(e));
}

// Coordinates are compared exactly, without tolerance. An optional part must be absent on both
// sides or equal on both, so a height of 0.0 differs from no height.
bool same_location(const PlanLocation& a, const PlanLocation& b) {
  if (!(a.heading == b.heading && a.building == b.building && a.flag == b.flag && a.point.x == b.point.x &&
        a.point.z == b.point.z && a.kind == b.kind)) {
    return false;
  }
  if (a.word.has_value() != b.word.has_value() || (a.word && *a.word != *b.word)) return false;
  if (a.look_at.has_value() != b.look_at.has_value()) return false;
  if (a.look_at && !(a.look_at->x == b.look_at->x && a.look_at->z == b.look_at->z)) return false;
  if (a.height.has_value() != b.height.has_value()) return false;
  return !a.height || *a.height == *b.height;
}

std::pair<double, double> household_day(const realm::PeopleRealm& view, std::uint32_t household) {
  const ov_realm::Household& h = view.household(household);
  if (h.members.empty()) return {6.0, 22.5};
  double rise = 0.0;
  double bed = 0.0;
  // Without this flag the starting 0.0 would win the minimum and the household would rise at
  // midnight.
  bool first = true;
  for (const std::uint32_t m : h.members) {
    const ov_realm::RealmPerson& p = view.person(m).person;
    const double r = ov_base::max_num(fields::rising_offset(p) + 5.5 - 0.25, 4.4);
    const std::uint8_t stage = fields::life_stage(p);
    const double b = stage == 0 ? 20.5 : stage == 3 ? 21.5 : 22.5;
    rise = first ? r : ov_base::min_num(rise, r);
    bed = first ? b : ov_base::max_num(bed, b);
    first = false;
  }
  rise = ov_base::min_num(28.0, rise);
  // Shifts bedtime by a fixed amount per household, between -0.6 and just under +0.6 hours, so
  // that homes do not all go dark together: k = 0 gives -0.6 and k = 750 gives +0.3.
  const std::uint32_t k = ((household + 1u) * 0x9E3779B1u) % 1000u;
  bed = ov_base::min_num(23.8, bed + (static_cast<double>(k) / 1000.0 - 0.5) * 1.2);
  return {rise, bed};
}

}  // namespace ov_rules::people::schedule
