/*
 * Plans the days of a realm's people in jobs, one per pair of place and day, and keeps the results
 * in caches. `request_plans` records a slot with the job's ticket, `run_plan_job` works from the
 * request and its shared context without touching `Plans`, and `collect_plans` matches answers to
 * slots by ticket. `reset_plans_for_realm` has to come first, since without a context requests do
 * nothing. The cache keys all end in the day, so one test prunes them.
 */
#include "ov_sim/plans.hpp"

#include "ov_base/fatal.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_realm/queries.hpp"
#include "ov_rules/people/builder.hpp"
#include "ov_rules/people/day_schedule.hpp"
#include "ov_rules/people/hours.hpp"

#include <algorithm>

namespace ov_sim::plans {

namespace {
namespace people = ov_rules::people;

// The context's body when a plans message travels as bytes: the realm file it was decoded from, as a counted
// byte list (empty for a realm built in memory), from which the other side builds its own people view.
std::vector<std::uint8_t> encode_context(const PlanContext& context) {
  ov_platform::wire::Writer out;
  const std::shared_ptr<const std::vector<std::uint8_t>>& file = context.view->realm().file_bytes;
  // A null file gives an empty span, so only the count is written. File bytes 7, 8, 9 give 3 as
  // eight little-endian bytes, then 7, 8, 9.
  out.write_bytes(file ? std::span<const std::uint8_t>(*file) : std::span<const std::uint8_t>());
  return out.take();
}
}  // namespace

// ---- The lane ----

const PlanContext* Plans::plan_context() const { return context ? context->data<PlanContext>().get() : nullptr; }

void reset_plans_for_realm(Plans& plans, std::shared_ptr<const ov_realm::Realm> realm) {
  auto context = std::make_shared<PlanContext>();
  context->view = people::realm::PeopleRealm::create(std::move(realm));
  auto shared = ov_platform::LaneAttachment::make_written<&encode_context, PlanContext>(std::move(context));
  // Tickets restart with the new lane, so the old slots must go with it, or a new answer could
  // match an old request. This also clears `context`, which is why the new one is set afterwards.
  plans = Plans{};
  plans.context = std::move(shared);
}

PlanAnswer run_plan_job(const PlanRequest& request) {
  // Holding this pointer keeps the context alive for the whole job, even if a realm change
  // replaces `Plans` meanwhile.
  const std::shared_ptr<const PlanContext> context = request.context->data<PlanContext>();
  const people::realm::PeopleRealm& view = *context->view;
  const std::shared_ptr<const people::travel::TravelDay> travel = context->days.get(context->view, request.day);
  const people::PlacePeople place_people = people::place_people(view, request.place, request.day);
  PlanAnswer answer;
  const std::vector<std::uint32_t>& residents = view.residents(request.place);
  answer.plans.reserve(residents.size());
  for (const std::uint32_t person : residents) {
    answer.plans.push_back({person, std::make_shared<const people::profile::PersonProfile>(
                                        people::profile::person_profile(view, *travel, place_people, person))});
  }
  std::vector<std::uint32_t> travellers;
  travellers.reserve(travel->trips.size());
  for (const auto& [person, trip] : travel->trips) travellers.push_back(person);
  const people::realm::PlaceSpots& spots = view.place(request.place);
  // Handed to `hours_of` to build a member's plan on demand. It captures locals by reference, so
  // it must not outlive this call.
  const people::hours::MemberPlan member_plan = [&](std::uint32_t person) {
    const people::schedule::PersonRef who = people::schedule::person_ref(view, person);
    // This is the schedule rules' `PlanContext`, not the lane's shared record of the same name.
    const people::schedule::PlanContext plan_context{view, *travel, place_people, spots, place_people.day};
    return people::schedule::add_work_hours(spots.shop_hands, person,
                                            people::schedule::build_day_plan(plan_context, who));
  };
  for (const std::uint32_t household : view.households_of(request.place)) {
    answer.hours.push_back(
        {household, people::hours::hours_of(view, travellers, place_people, household, member_plan)});
  }
  return answer;
}

void request_plans(Plans& plans, std::uint32_t place, std::uint32_t day) {
  const PlanContext* context = plans.plan_context();
  if (context == nullptr || place >= context->view->place_count()) return;
  const Key key{place, day};
  // A finished slot stays in the map and still blocks a repeat, until its day is dropped or the
  // realm is reset.
  if (plans.requests.contains(key)) return;
  const std::uint64_t ticket = plans.lane.spawn(PlanRequest{plans.context, place, day}, run_plan_job);
  plans.requests.emplace(key, PlanSlot{false, ticket});
}

void collect_plans(Plans& plans) {
  auto answers = plans.lane.collect(run_plan_job);
  for (auto& [ticket, answer] : answers) {
    const auto slot = std::find_if(plans.requests.begin(), plans.requests.end(), [t = ticket](const auto& entry) {
      // The map is keyed by place and day, so a ticket is found by scanning; finished slots are
      // passed over.
      return !entry.second.done && entry.second.ticket == t;
    });
    if (slot == plans.requests.end()) continue;
    slot->second.done = true;
    // The answer carries no day, so it comes from the slot's key: person 4 answered for slot (0,
    // 3) is filed under (4, 3).
    const std::uint32_t day = slot->first.second;
    for (PersonPlan& p : answer.plans) plans.person_plans.try_emplace(Key{p.person, day}, std::move(p.body));
    for (const HouseholdHours& h : answer.hours) plans.household_hours.try_emplace(Key{h.household, day}, h.hours);
  }
}

std::uint64_t plan_people_near(ov_ecs::World& sim, double x, double z) {
  const std::uint32_t day = sim.resource<DayClock>().day;
  Plans& plans = sim.resource_mut<Plans>();
  if (const PlanContext* context = plans.plan_context()) {
    // With a radius of 50 the reach is 330: a point 329 from the centre is taken, one at 330 is
    // not.
    for (const std::uint32_t place : ov_realm::places_at(context->view->realm(), x, z, kLoadingPlanReach)) {
      request_plans(plans, place, day);
    }
  }
  // Collecting before counting leaves jobs filed in this step out of the returned number.
  collect_plans(plans);
  return plans.lane.in_flight();
}

std::shared_ptr<const people::PlacePeople> place_people_for(Plans& plans, std::uint32_t place, std::uint32_t day) {
  const PlanContext* context = plans.plan_context();
  if (context == nullptr || place >= context->view->place_count()) return nullptr;
  const Key key{place, day};
  if (const auto found = plans.place_days.find(key); found != plans.place_days.end()) return found->second;
  auto made = std::make_shared<const people::PlacePeople>(people::place_people(*context->view, place, day));
  // The caller shares ownership, so its copy outlives a later pruning of the cache.
  plans.place_days.emplace(key, made);
  return made;
}

bool travellers_of(const Plans& plans, std::uint32_t day, std::vector<std::uint32_t>& out) {
  out.clear();
  const PlanContext* context = plans.plan_context();
  if (context == nullptr) return false;
  const auto travel = context->days.get(context->view, day);
  for (const auto& [person, trip] : travel->trips) out.push_back(person);
  // True with an empty `out` means a day without trips, unlike false, which means no realm.
  return true;
}

void drop_days_before(Plans& plans, std::uint32_t day) {
  const auto prune = [day](auto& map) {
    std::erase_if(map, [day](const auto& entry) { return entry.first.second < day; });
  };
  prune(plans.place_days);
  prune(plans.person_plans);
  prune(plans.household_hours);
  // With its slot gone, a late answer for a past day is discarded and cannot refill the caches.
  prune(plans.requests);
}

void day_system(ov_ecs::ResMut<DayClock> day, ov_ecs::Res<SimClock> clock, ov_ecs::ResMut<Plans> plans) {
  // Pruning goes before collecting, so answers for days just dropped are not filed again.
  if (advance_day(*day, clock->day_phase)) drop_days_before(*plans, day->day);
  collect_plans(*plans);
}

}  // namespace ov_sim::plans
