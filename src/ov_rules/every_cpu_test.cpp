// The wind and the people's day plans give the same bits with and without glibc's fused multiply-add
// paths: every elementary function on their way is ov_base's own.
#include "ov_base/testing/without_fma.hpp"
#include "ov_rules/people/profile.hpp"
#include "ov_rules/testing/people_town.hpp"
#include "ov_rules/weather.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>

namespace ov_rules {
namespace {

using ov_base::testing::BitsDigest;

std::uint64_t wind_digest() {
  BitsDigest digest;
  for (const std::uint32_t seed : {1u, 77u, 0xC0FFEEu, 0xFFFFFFFFu}) {
    for (int i = 0; i < 20000; ++i) {
      const auto [c, s] = weather::wind_direction(seed, i * 3.7 + seed % 1000);
      digest.add(c);
      digest.add(s);
    }
  }
  return digest.value();
}

void add(BitsDigest& digest, const people::schedule::Point& p) {
  digest.add(p.x);
  digest.add(p.z);
}
void add(BitsDigest& digest, const std::optional<people::schedule::Point>& p) {
  digest.add(std::uint64_t{p.has_value()});
  if (p) add(digest, *p);
}
void add(BitsDigest& digest, const people::schedule::PlanLocation& l) {
  add(digest, l.look_at);
  digest.add(std::uint64_t{l.height.has_value()});
  if (l.height) digest.add(*l.height);
  digest.add(static_cast<std::uint64_t>(l.word.value_or(0xFFFFFFFFu)));
  add(digest, l.point);
  digest.add(l.heading);
  digest.add(static_cast<std::uint64_t>(static_cast<std::int64_t>(l.building)));
  digest.add(std::uint64_t{l.flag} | std::uint64_t{l.kind} << 8);
}
void add(BitsDigest& digest, const people::schedule::PlanEntry& e) {
  add(digest, e.place);
  add(digest, e.focus);
  digest.add(std::uint64_t{e.second_place.has_value()});
  if (e.second_place) add(digest, *e.second_place);
  digest.add(static_cast<std::uint64_t>(e.journey.value_or(0xFFFFFFFFu)));
  digest.add(static_cast<std::uint64_t>(e.group.value_or(0xFFFFFFFFu)));
  digest.add(e.start);
  digest.add(e.end);
  digest.add(static_cast<std::uint64_t>(e.tour ? e.tour->size() : 0));
  if (e.tour) {
    for (const people::schedule::PlanLocation& l : *e.tour) add(digest, l);
  }
  digest.add(std::uint64_t{e.flag} | std::uint64_t{e.late} << 8 | std::uint64_t{e.fiddler_stay} << 16 |
             std::uint64_t{e.mode} << 24 | std::uint64_t{e.spot} << 32 |
             static_cast<std::uint64_t>(e.activity) << 40);
}

// Every field of every person's profile in the test town, days 0 to 6.
std::uint64_t day_plan_digest() {
  BitsDigest digest;
  const auto view = people::realm::PeopleRealm::create(testing::town_realm());
  people::travel::TravelCache cache;
  for (std::uint32_t day = 0; day < 7; ++day) {
    const auto travel = cache.get(view, day);
    for (std::uint32_t place = 0; place < view->place_count(); ++place) {
      const auto place_day = people::children::place_people(*view, place, day);
      for (const std::uint32_t person : view->residents(place)) {
        const people::profile::PersonProfile p = people::profile::person_profile(*view, *travel, place_day, person);
        digest.add(static_cast<std::uint64_t>(p.plan.entries.size()));
        for (const auto& e : p.plan.entries) add(digest, e);
        for (const auto* list : {&p.shelter_1, &p.shelter_2, &p.shelter_3}) {
          digest.add(static_cast<std::uint64_t>(list->size()));
          for (const auto& s : *list) {
            digest.add(std::uint64_t{s.index});
            add(digest, s.stay);
          }
        }
      }
    }
  }
  return digest.value();
}

std::string digests() {
  return ov_base::testing::digest_line("wind", wind_digest()) +
         ov_base::testing::digest_line("day-plans", day_plan_digest());
}

// Prints the digests for the comparison below; passes by itself.
TEST(EveryCpu, PrintsWindAndDayPlanDigests) { std::cout << digests(); }

TEST(EveryCpu, WindAndDayPlansAreTheSameWithoutFusedMultiplyAdd) {
  const auto ours = ov_base::testing::digest_lines(digests());
  ASSERT_EQ(ours.size(), 2u);
  const auto other = ov_base::testing::run_test_without_fma("EveryCpu.PrintsWindAndDayPlanDigests");
  ASSERT_TRUE(other.has_value()) << other.error();
  EXPECT_EQ(ov_base::testing::digest_lines(*other), ours);
}

}  // namespace
}  // namespace ov_rules
