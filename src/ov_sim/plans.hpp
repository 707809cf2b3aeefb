// This file defines `ov_sim::plans::Plans`, the resource that carries the "people-plans" job lane: one job
// asks for one realm place and one day, and its answer holds the day plan (with its shelter lists) of every
// person of that place and the waking hours of every household of that place. The people systems ask with
// `request_plans`; the jobs run on the job pool; the day system (`day_system`, alone in `SimSet::LawBegin`)
// collects the answers at the start of each tick into the resource's caches, where the people systems read
// them, and drops the entries of past days.
//
// Names: the lane's records `PlanAct`, `PlanSpot` and `PlanJourney` are the people rules' `PlanEntry`,
// `PlanLocation` and `TravelWay`; a `PersonPlan`'s body is the rules' `PersonProfile` (its three keyed act
// lists are the shelter lists of levels 1, 2 and 3). The enumerations `ActKind`, `SpotKind`, `ActMode`,
// `JourneyKind` and `GameKind` are the rules' activity code, spot kind, stay mode, trip kind and a children's
// knot arrangement (the stay's `spot`, 255 for none).
//
// Byte forms (fixed-width wire coding): a request is u32 context id, u32 place, u32 day, with the context
// as the message's one attachment. An answer is laid out as `decode_plan_answer` reads it; inside a
// `PlanSpot` the three f64 of its position are the point's x, the heading and the point's z, and its u32
// index is the building number's bit pattern.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_platform/job_lane.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_realm/realm.hpp"
#include "ov_rules/people/children.hpp"
#include "ov_rules/people/profile.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/travel.hpp"
#include "ov_sim/clock.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ov_sim::plans {

// What every job of one realm shares: the people view and the chained travel plans of its days.
struct PlanContext {
  std::shared_ptr<const ov_rules::people::realm::PeopleRealm> view;
  mutable ov_rules::people::travel::TravelCache days;  // its own lock; the latest days jobs worked out
};

// One job: the shared context (a `PlanContext` attachment), a place and a day.
struct PlanRequest {
  std::shared_ptr<const ov_platform::LaneAttachment> context;
  std::uint32_t place = 0;
  std::uint32_t day = 0;
};

// A request as read back from its bytes: the context's attachment id, the place and the day.
struct PlanRequestBytes {
  std::uint32_t context_id = 0;
  std::uint32_t place = 0;
  std::uint32_t day = 0;
  friend bool operator==(const PlanRequestBytes&, const PlanRequestBytes&) = default;
};

// One person's day: the plan and its shelter lists.
struct PersonPlan {
  std::uint32_t person = 0;
  std::shared_ptr<const ov_rules::people::profile::PersonProfile> body;
};

// One household's waking span (first and last hour), none when no member counts.
struct HouseholdHours {
  std::uint32_t household = 0;
  std::optional<std::pair<double, double>> hours;
};

// The answer of one job.
struct PlanAnswer {
  std::vector<PersonPlan> plans;
  std::vector<HouseholdHours> hours;
};

// A (place, day) asked for: pending with its job's ticket, or done.
struct PlanSlot {
  bool done = false;
  std::uint64_t ticket = 0;
};

using Key = std::pair<std::uint32_t, std::uint32_t>;
using PlanLane = ov_platform::JobLane<PlanRequest, PlanAnswer>;

// The request's bytes and its one attachment, the context.
ov_platform::LaneMessage encode_plan_request(const PlanRequest& request);
// A request's 12 bytes; "{} bytes left over" when more follow.
std::expected<PlanRequestBytes, std::string> decode_plan_request(std::span<const std::uint8_t> bytes);
// An answer's bytes, as `decode_plan_answer` reads them.
std::vector<std::uint8_t> encode_plan_answer(const PlanAnswer& answer);
// An answer from its bytes, or the first error's text; nothing partial comes out.
std::expected<PlanAnswer, std::string> decode_plan_answer(std::span<const std::uint8_t> bytes);

// The people-plans lane with its caches. Systems name it "plans".
struct Plans {
  PlanLane lane{"people-plans", encode_plan_request, decode_plan_answer};
  std::shared_ptr<const ov_platform::LaneAttachment> context;  // null until the simulation has a realm
  std::map<Key, std::shared_ptr<const ov_rules::people::PlacePeople>> place_days;               // (place, day)
  std::map<Key, std::shared_ptr<const ov_rules::people::profile::PersonProfile>> person_plans;  // (person, day)
  std::map<Key, std::optional<std::pair<double, double>>> household_hours;                      // (household, day)
  std::map<Key, PlanSlot> requests;                                                             // (place, day)

  // The context's shared record, or null without a realm.
  const PlanContext* plan_context() const;
};

// Replaces `plans` whole with a fresh value for `realm`: a new people view, a new lane (tickets from 0),
// empty caches. Jobs of the old lane finish into its old queue and are never collected.
void reset_plans_for_realm(Plans& plans, std::shared_ptr<const ov_realm::Realm> realm);

// Hands out one job for (place, day) unless one was asked for already; nothing without a realm or for a
// place index not below the realm's place count.
void request_plans(Plans& plans, std::uint32_t place, std::uint32_t day);

// The work of one job: the day's travel plan from the context's cache, the place's people, one
// `PersonPlan` per person of the place and one `HouseholdHours` per household of the place.
PlanAnswer run_plan_job(const PlanRequest& request);

// Collects the lane: runs queued jobs while the frame budget lasts, takes the finished answers and files
// them in the caches (an answer whose ticket is not pending is dropped; present keys are kept).
void collect_plans(Plans& plans);

// The people of (place, day): from `place_days`, worked out on the spot and kept on a miss; null without a
// realm or for a place past the realm's places.
std::shared_ptr<const ov_rules::people::PlacePeople> place_people_for(Plans& plans, std::uint32_t place,
                                                                      std::uint32_t day);

// The travellers of a day: the ascending realm indices of the persons with a trip that day, written into
// `out` (emptied first). False, and `out` empty, without a realm.
bool travellers_of(const Plans& plans, std::uint32_t day, std::vector<std::uint32_t>& out);

// How far past a place's circle the loading step asks for its people's plans, metres.
inline constexpr double kLoadingPlanReach = 280.0;

// The loading step's planning of the people near world point (x, z) of simulation world `sim`: with a realm,
// asks for the current day's plans (`DayClock`) of every place whose circle widened by `kLoadingPlanReach`
// holds the point (once per place and day, as `request_plans` does), then runs the lane's queued work and
// files what has finished (`collect_plans`). Returns the jobs still in flight, for which the game waits before
// it is entered. `DayClock` and `Plans` must be in the world.
std::uint64_t plan_people_near(ov_ecs::World& sim, double x, double z);

// Removes the entries of days before `day` from the four maps.
void drop_days_before(Plans& plans, std::uint32_t day);

// The day system: keeps the people's day in step with the clock, drops past days' plans when a day begins,
// and collects the people-plans lane. Alone in `SimSet::LawBegin`.
void day_system(ov_ecs::ResMut<DayClock> day, ov_ecs::Res<SimClock> clock, ov_ecs::ResMut<Plans> plans);

}  // namespace ov_sim::plans
