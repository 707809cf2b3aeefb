#include "ov_sim/plans.hpp"

#include "ov_platform/jobs.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_rules/people/day_schedule.hpp"
#include "ov_rules/sample/people_realm.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ov_sim::plans {
namespace {

namespace people = ov_rules::people;
using people::schedule::ActivityCode;
using people::schedule::PlanEntry;
using people::schedule::PlanLocation;

// A realm of `places` empty places.
std::shared_ptr<const ov_realm::Realm> empty_realm(int places) {
  ov_rules::sample::PeopleRealmBuilder b;
  for (int i = 0; i < places; ++i) b.add_place();
  return b.build();
}

PlanLocation spot(double x) {
  PlanLocation s;
  s.point = {x, -x};
  s.heading = 0.25;
  s.building = -1;
  s.kind = 24;
  return s;
}

// An answer that uses every optional field of the byte form.
PlanAnswer full_answer() {
  auto body = std::make_shared<people::profile::PersonProfile>();
  PlanEntry a = people::schedule::make_stay(spot(1.0), 4.0, 9.5, ActivityCode::PotsBench);
  a.place.word = 7;
  a.place.look_at = people::schedule::Point{2.0, 3.0};
  a.place.height = 0.4;
  a.place.flag = 1;
  a.second_place = spot(2.0);
  a.tour = std::make_shared<const std::vector<PlanLocation>>(std::vector<PlanLocation>{spot(3.0), spot(4.0)});
  a.journey = 3;
  auto way = std::make_shared<people::travel::TravelWay>();
  way->points = {0.0, 1.0, 2.0, 3.0};
  way->lengths = {0.0, 2.5};
  way->length = 2.5;
  way->pace = 1.2;
  way->to = -1;
  way->from = 2;
  way->kind = 11;
  way->activity = 35;
  a.link = way;
  a.group = 9;
  a.members = std::make_shared<const std::vector<std::uint32_t>>(std::vector<std::uint32_t>{4, 5, 6});
  a.spot = 4;
  a.focus = people::schedule::Point{5.0, 6.0};
  a.flag = 1;
  a.late = 1;
  a.fiddler_stay = 1;
  a.mode = 5;
  body->plan.entries = {a, people::schedule::make_stay(spot(9.0), 9.5, 28.0, ActivityCode::Idle)};
  body->shelter_2 = {{1, people::schedule::make_stay(spot(8.0), 9.5, 28.0, ActivityCode::Visit)}};
  body->shelter_3 = body->shelter_2;
  PlanAnswer answer;
  answer.plans = {{17, body}};
  answer.hours = {{3, std::pair{5.25, 22.5}}, {4, std::nullopt}};
  return answer;
}

TEST(PlanAnswerBytes, RoundTripEveryField) {
  const std::vector<std::uint8_t> bytes = encode_plan_answer(full_answer());
  const auto decoded = decode_plan_answer(bytes);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(encode_plan_answer(*decoded), bytes);
  const PlanEntry& a = decoded->plans[0].body->plan.entries[0];
  EXPECT_EQ(a.activity, ActivityCode::PotsBench);
  EXPECT_EQ(a.link->to, -1);
  EXPECT_EQ(a.link->points.size(), 4u);
  EXPECT_EQ(a.tour->size(), 2u);
  EXPECT_EQ(*a.members, (std::vector<std::uint32_t>{4, 5, 6}));
  EXPECT_EQ(a.spot, 4);
  EXPECT_EQ(a.place.building, -1);
  EXPECT_EQ(decoded->plans[0].body->shelter_2[0].index, 1);
  EXPECT_TRUE(decoded->plans[0].body->shelter_1.empty());
  EXPECT_EQ(decoded->hours[0].hours, (std::pair{5.25, 22.5}));
  EXPECT_FALSE(decoded->hours[1].hours.has_value());
}

TEST(PlanAnswerBytes, RefusesBadAnswersWithTheirText) {
  const std::vector<std::uint8_t> zeros(16, 0);
  const auto empty = decode_plan_answer(zeros);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->plans.empty() && empty->hours.empty());
  std::vector<std::uint8_t> longer(17, 0);
  EXPECT_EQ(decode_plan_answer(longer).error(), "1 bytes left over");

  ov_platform::wire::Writer many;
  many.write_u64(4'000'000);
  many.write_u32(1);
  EXPECT_EQ(decode_plan_answer(many.bytes()).error(), "8 bytes past the end at 12");

  // Byte offsets inside the first act of the full answer: 8 count, 4 person, 8 act count, 16 hours, then
  // the place (24 bytes of position, then its kind).
  const std::vector<std::uint8_t> good = encode_plan_answer(full_answer());
  const std::size_t act = 8 + 4 + 8;
  const std::size_t kind = act + 16 + 24;
  // The place's kind, index, flag, word (1 + 4), look-at (1 + 16), height (1 + 8): act kind and mode follow.
  const std::size_t act_kind = kind + 1 + 4 + 1 + 5 + 17 + 9;
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
    const char* error;
  };
  const Case cases[] = {
      {"spot kind", kind, 25, "spot kind 25"},
      {"act kind", act_kind, 46, "act 46"},
      {"mode", act_kind + 1, 6, "mode 6"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad = good;
    bad[c.at] = c.value;
    const auto decoded = decode_plan_answer(bad);
    ASSERT_FALSE(decoded.has_value()) << c.name;
    EXPECT_EQ(decoded.error(), c.error) << c.name;
  }
  std::vector<std::uint8_t> two = good;
  two[act_kind + 2] = 2;  // the first flag byte: any non-zero byte is set
  const auto decoded = decode_plan_answer(two);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->plans[0].body->plan.entries[0].flag, 1);
  // The act kind is tested only once the whole act has read: a cut act reports the cut.
  std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(act_kind + 40));
  cut[act_kind] = 46;
  EXPECT_NE(decode_plan_answer(cut).error(), "act 46");
}

// One person with one step that has a journey and a game and no other option, with the byte offsets of
// the values the cases below change.
struct OneStepAnswer {
  static constexpr std::size_t kAct = 20 + 16 + 33;  // counts and person, the two hours, the plain spot
  static constexpr std::size_t kMode = kAct + 1;
  static constexpr std::size_t kFlag = kAct + 2;
  static constexpr std::size_t kHasJourney = kAct + 8;  // after the flags and the second-spot, spots and
                                                        // number tags
  static constexpr std::size_t kJourneyKind = kHasJourney + 1 + 8 + 8 + 8 + 4 + 4;
  static constexpr std::size_t kJourneyAct = kJourneyKind + 1 + 8;
  static constexpr std::size_t kGameTag = kJourneyAct + 3;
  static constexpr std::size_t kGame = kGameTag + 1;

  std::vector<std::uint8_t> bytes;

  OneStepAnswer() {
    auto body = std::make_shared<people::profile::PersonProfile>();
    PlanEntry e = people::schedule::make_stay(spot(1.0), 4.0, 9.5, ActivityCode::Idle);
    auto way = std::make_shared<people::travel::TravelWay>();
    way->kind = 3;
    way->activity = 5;
    e.link = way;
    e.spot = 2;
    e.mode = 1;
    body->plan.entries = {e};
    PlanAnswer answer;
    answer.plans = {{1, body}};
    bytes = encode_plan_answer(answer);
    // The offsets must point at the values written, or every case below tests something else.
    EXPECT_EQ(bytes[kAct], static_cast<std::uint8_t>(ActivityCode::Idle));
    EXPECT_EQ(bytes[kMode], 1);
    EXPECT_EQ(bytes[kHasJourney], 1);
    EXPECT_EQ(bytes[kJourneyKind], 3);
    EXPECT_EQ(bytes[kJourneyAct], 5);
    EXPECT_EQ(bytes[kGameTag], 1);
    EXPECT_EQ(bytes[kGame], 2);
  }
};

TEST(PlanAnswerBytes, TestTheRangesInTheirOrderAndTakeAnyNonZeroByteAsSet) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, std::uint8_t>> edits;
    const char* error;  // null when the answer reads
  };
  using A = OneStepAnswer;
  const Case cases[] = {
      {"as written", {}, nullptr},
      {"mode is tested before the act", {{A::kAct, 46}, {A::kMode, 6}}, "mode 6"},
      {"the act at the step's end", {{A::kAct, 46}}, "act 46"},
      {"the last act", {{A::kAct, 45}}, nullptr},
      {"journey kind", {{A::kJourneyKind, 12}}, "journey 12"},
      {"journey kind before the journey's act", {{A::kJourneyKind, 12}, {A::kJourneyAct, 46}}, "journey 12"},
      {"journey act", {{A::kJourneyAct, 46}}, "act 46"},
      {"the journey's faults before the step's act", {{A::kJourneyAct, 46}, {A::kAct, 50}}, "act 46"},
      {"game", {{A::kGame, 5}}, "game 5"},
      {"the last game", {{A::kGame, 4}}, nullptr},
      {"a bool byte of 7", {{A::kFlag, 7}, {A::kHasJourney, 7}}, nullptr},
      {"a tag byte of 2", {{A::kGameTag, 2}}, nullptr},
  };
  const OneStepAnswer good;
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = good.bytes;
    for (const auto& [at, value] : c.edits) bytes[at] = value;
    const auto decoded = decode_plan_answer(bytes);
    if (c.error != nullptr) {
      ASSERT_FALSE(decoded.has_value()) << c.name;
      EXPECT_EQ(decoded.error(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error();
    const PlanEntry& e = decoded->plans.at(0).body->plan.entries.at(0);
    EXPECT_TRUE(e.link != nullptr) << c.name;
    EXPECT_EQ(e.spot, bytes[A::kGame]) << c.name;
  }
  std::vector<std::uint8_t> seven = good.bytes;
  seven[A::kFlag] = 7;
  EXPECT_EQ(decode_plan_answer(seven).value().plans[0].body->plan.entries[0].flag, 1);
}

TEST(PlanAnswerBytes, ReadHoursWithoutAFollowingPairAndRefuseTooLongAList) {
  ov_platform::wire::Writer w;
  w.write_u64(0);
  w.write_len(3);
  w.write_u32(8);
  w.write_u8(0);  // no hours: the next household follows at once
  w.write_u32(9);
  w.write_u8(1);
  w.write_f64(6.5);
  w.write_f64(21.0);
  w.write_u32(10);
  w.write_u8(0);
  const auto decoded = decode_plan_answer(w.bytes());
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  ASSERT_EQ(decoded->hours.size(), 3u);
  EXPECT_EQ(decoded->hours[0].household, 8u);
  EXPECT_FALSE(decoded->hours[0].hours.has_value());
  EXPECT_EQ(decoded->hours[1].household, 9u);
  EXPECT_EQ(decoded->hours[1].hours, (std::pair{6.5, 21.0}));
  EXPECT_EQ(decoded->hours[2].household, 10u);

  // The hours' length is checked against the bytes left; the profiles' count is not, and fails on the cut.
  ov_platform::wire::Writer long_hours;
  long_hours.write_u64(0);
  long_hours.write_len(5);
  long_hours.write_u32(1);
  EXPECT_EQ(decode_plan_answer(long_hours.bytes()).error(), "length 5 past the end");
}

TEST(PlanRequestBytes, CarryTheContextOnceAndRoundTrip) {
  Plans plans;
  reset_plans_for_realm(plans, empty_realm(2));
  const PlanRequest request{plans.context, 1, 40};
  const ov_platform::LaneMessage message = encode_plan_request(request);
  ASSERT_EQ(message.attachments.size(), 1u);
  EXPECT_EQ(message.attachments[0]->id(), plans.context->id());
  EXPECT_EQ(message.bytes.size(), 12u);
  EXPECT_EQ(decode_plan_request(message.bytes).value(), (PlanRequestBytes{plans.context->id(), 1, 40}));
  std::vector<std::uint8_t> longer = message.bytes;
  longer.push_back(0);
  EXPECT_EQ(decode_plan_request(longer).error(), "1 bytes left over");
  EXPECT_EQ(decode_plan_request(std::span(message.bytes).first(10)).error(), "4 bytes past the end at 8");

  // The context travels as the bytes of the realm file it was read from, counted; none for a realm made in
  // memory.
  EXPECT_EQ(message.attachments[0]->body(), std::vector<std::uint8_t>(8, 0));
  auto from_file = std::make_shared<ov_realm::Realm>(*empty_realm(1));
  from_file->file_bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{7, 8, 9});
  reset_plans_for_realm(plans, std::move(from_file));
  EXPECT_EQ(plans.context->body(), (std::vector<std::uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 7, 8, 9}));
}

// Collects until no job of the lane is in flight.
void collect_all(Plans& plans) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (plans.lane.in_flight() > 0 && std::chrono::steady_clock::now() < until) {
    ov_platform::jobs::reset_frame_budget();
    collect_plans(plans);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(Plans, RequestsNeedARealmAndAPlaceOfIt) {
  Plans plans;
  request_plans(plans, 0, 0);
  EXPECT_EQ(plans.lane.next_ticket(), 0u);
  reset_plans_for_realm(plans, empty_realm(2));
  request_plans(plans, 2, 0);
  EXPECT_TRUE(plans.requests.empty());
  request_plans(plans, 1, 5);
  request_plans(plans, 1, 5);
  EXPECT_EQ(plans.lane.next_ticket(), 1u);
  ASSERT_EQ(plans.requests.size(), 1u);
  EXPECT_FALSE(plans.requests.begin()->second.done);
  collect_all(plans);
  EXPECT_TRUE(plans.requests.at({1, 5}).done);
}

TEST(Plans, ARealmChangeDropsStaleAnswers) {
  Plans plans;
  reset_plans_for_realm(plans, empty_realm(2));
  request_plans(plans, 0, 1);
  const auto old_queue = plans.lane.queue();
  reset_plans_for_realm(plans, empty_realm(2));
  EXPECT_TRUE(plans.requests.empty());
  EXPECT_EQ(plans.lane.next_ticket(), 0u);
  // The old job lands in the old queue, however late.
  PlanAnswer late;
  late.plans = {{0, std::make_shared<people::profile::PersonProfile>()}};
  old_queue->finish(0, late);
  request_plans(plans, 1, 1);
  collect_all(plans);
  EXPECT_TRUE(plans.person_plans.empty());
  // An answer whose ticket is not pending is dropped; a present key is kept.
  plans.lane.queue()->finish(7, late);
  collect_plans(plans);
  EXPECT_TRUE(plans.person_plans.empty());
}

TEST(Plans, FileAnswersOnceAndDropPastDays) {
  Plans plans;
  reset_plans_for_realm(plans, empty_realm(1));
  plans.lane.defer(PlanRequest{plans.context, 0, 3});
  plans.requests[{0, 3}] = PlanSlot{false, 0};
  PlanAnswer first;
  auto kept = std::make_shared<people::profile::PersonProfile>();
  first.plans = {{4, kept}};
  first.hours = {{2, std::pair{5.0, 22.0}}};
  plans.lane.queue()->finish(0, first);
  plans.person_plans[{4, 3}] = kept;
  collect_plans(plans);  // runs the deferred job too (an empty place)
  EXPECT_EQ(plans.person_plans.at({4, 3}).get(), kept.get());
  EXPECT_EQ(plans.household_hours.at({2, 3}), (std::pair{5.0, 22.0}));
  drop_days_before(plans, 4);
  EXPECT_TRUE(plans.person_plans.empty());
  EXPECT_TRUE(plans.household_hours.empty());
  EXPECT_TRUE(plans.requests.empty());
}

// The loading step's planning: of two places, only the one whose circle widened by 280 m holds the point is
// asked for, once for the current day however often the step runs; without a realm nothing is asked.
TEST(Plans, PlanningNearAPointAsksForThePlacesWithinReachOfItOnce) {
  ov_ecs::World sim;
  sim.insert_resource(DayClock{.hour = 8.0, .day = 3, .started = true});
  sim.insert_resource(Plans{});
  EXPECT_EQ(plan_people_near(sim, 0.0, 0.0), 0u);
  EXPECT_EQ(sim.resource<Plans>().lane.next_ticket(), 0u);

  ov_rules::sample::PeopleRealmBuilder b;
  b.add_place(ov_realm::RealmPlace{.centre = {0.0, 0.0}, .radius = 50.0});
  b.add_place(ov_realm::RealmPlace{.centre = {1000.0, 0.0}, .radius = 50.0});
  reset_plans_for_realm(sim.resource_mut<Plans>(), b.build());
  // 329 m from the first centre (inside 50 + 280) and 671 m from the second.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::uint64_t left = 1;
  while (left > 0 && std::chrono::steady_clock::now() < until) {
    ov_platform::jobs::reset_frame_budget();
    left = plan_people_near(sim, 329.0, 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(left, 0u);
  const Plans& plans = sim.resource<Plans>();
  ASSERT_EQ(plans.requests.size(), 1u);
  EXPECT_EQ(plans.requests.begin()->first, (Key{0, 3}));
  EXPECT_TRUE(plans.requests.begin()->second.done) << "filed by the step itself";
  EXPECT_EQ(plans.lane.next_ticket(), 1u);
  // Just outside the widened circle (the reach must pass the point strictly), nothing more is asked.
  EXPECT_EQ(plan_people_near(sim, 330.0, 0.0), 0u);
  EXPECT_EQ(plan_people_near(sim, 1000.0, 330.0), 0u);
  EXPECT_EQ(sim.resource<Plans>().lane.next_ticket(), 1u);
}

}  // namespace
}  // namespace ov_sim::plans
