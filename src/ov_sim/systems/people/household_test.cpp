/*
 * Tests the call with which a caller brings the children of its household home. The cases run
 * call_household_home directly, or reach it through take_up_entry and idle_step, on a fixture that
 * records the calls made. The results are read back from that record and from the caller's own
 * fields: called_home_at for the pending repeat and heading for the turn. The expected phrase is
 * computed from the caller's realm id with household_phrase, so the cases pin the names and their
 * order rather than one phrase.
 */
#include "ov_sim/systems/people/household.hpp"

#include "ov_sim/systems/people/idle.hpp"
#include "ov_sim/testing/people_tick.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ov_sim::systems::people {
namespace {

using testing::PeopleTickFixture;

// The smith's household: head 3, spouse 4, children 5, 6 and 7.
constexpr std::uint32_t kSmith = 3;
constexpr std::uint32_t kChildren[] = {5, 6, 7};

// The town with the smith's children named and aged as given.
std::shared_ptr<const ov_realm::Realm> smiths_children(const std::uint8_t (&ages)[3]) {
  // A copy of the sample realm, so that the edits below stay out of the one town_realm() hands
  // out.
  auto realm = std::make_shared<ov_realm::Realm>(*ov_rules::sample::town_realm());
  const char* names[] = {"Sven", "Ragna", "Tove"};
  for (int i = 0; i < 3; ++i) {
    ov_realm::RealmPerson& child = realm->persons[kChildren[i]];
    // The case's age goes into day_order: {8, 4, 11} makes person 5 eight, person 6 four and
    // person 7 eleven.
    child.day_order = ages[i];
    // A name is an index into strings, so the size has to be read before the string is appended.
    child.name = static_cast<std::uint32_t>(realm->strings.size());
    realm->strings.emplace_back(names[i]);
  }
  return realm;
}

// Gives the text of the last call only, so after a repeat it is the repeat's text; a run without
// calls gives "(silent)".
std::string call_text(const PeopleTickFixture& f) {
  const auto calls = f.calls();
  if (calls.empty()) return "(silent)";
  EXPECT_EQ(calls.back().kind, kCallLoud);
  EXPECT_EQ(calls.back().body, 0u);
  return std::string(*calls.back().text);
}

// With ages 8, 4 and 11 the names sort to Tove (11), Sven (8), and Ragna (4) is left out. When no
// child is six or older, nothing is called at all, not even the phrase.
TEST(HouseholdCall, NamesTheChildrenOfSixOrMoreOldestFirst) {
  struct Case {
    const char* name;
    std::uint8_t ages[3];
    std::string names;
  };
  const Case cases[] = {
      {"ages 8, 4, 11", {8, 4, 11}, "Tove! Sven! "},
      {"ages 7, 12, 9", {7, 12, 9}, "Ragna! Tove! Sven! "},
      {"all under six", {5, 4, 3}, ""},
  };
  for (const Case& c : cases) {
    PeopleTickFixture f(smiths_children(c.ages));
    Person smith = f.person(kSmith, 0.0, 0.0);
    call_household_home(f.tick, f.people, smith, false);
    const std::uint32_t seed = f.realm().persons[kSmith].id;
    const std::string expected = c.names.empty() ? "(silent)" : c.names + std::string(household_phrase(seed, false));
    EXPECT_EQ(call_text(f), expected) << c.name;
    if (!c.names.empty()) {
      EXPECT_EQ(smith.called_home_at, f.tick.now) << c.name;
    }
  }
}

TEST(HouseholdCall, ARepeatIsSilentWhenEveryChildAboutIsNear) {
  struct Case {
    const char* name;
    double oldest_at;  // the 11-year-old's distance; absent when negative
    bool repeat;
    bool speaks;
  };
  const Case cases[] = {
      {"a first call always speaks", 2.0, false, true},
      {"all within 6 m: a repeat is silent", 5.9, true, false},
      {"one at 6 m: it speaks", 6.0, true, true},
      {"a child not about does not count", -1.0, true, false},
  };
  for (const Case& c : cases) {
    const std::uint8_t ages[3] = {8, 4, 11};
    PeopleTickFixture f(smiths_children(ages));
    // The 8-year-old stands 3 m off in each case, near enough not to break the silence, so the
    // outcome hangs on the 11-year-old and on the repeat flag.
    Person eight = f.person(5, 0.0, 3.0);
    f.people.persons.push_back(eight);
    if (c.oldest_at >= 0.0) f.people.persons.push_back(f.person(7, c.oldest_at, 0.0));
    Person smith = f.person(kSmith, 0.0, 0.0);
    call_household_home(f.tick, f.people, smith, c.repeat);
    EXPECT_EQ(!f.calls().empty(), c.speaks) << c.name;
    if (!c.speaks) continue;
    // Turned towards the oldest child about: the 11-year-old when there, else the 8-year-old (south).
    const double expected = c.oldest_at >= 0.0 ? -1.5707963267948966 : 3.141592653589793;
    // A child at +x gives a heading of -π/2 and one at +z gives π.
    EXPECT_NEAR(smith.heading, expected, 1e-12) << c.name;
  }
}

TEST(HouseholdCall, TakingUpTheDutyEntryCallsAndTheIdleStepRepeatsOnce211TicksLater) {
  const std::uint8_t ages[3] = {8, 4, 11};
  PeopleTickFixture f(smiths_children(ages));
  f.people.persons.push_back(f.person(7, 20.0, 0.0));  // the 11-year-old plays 20 m away
  PlanEntry duty;
  duty.place.point = {0.0, 0.0};
  duty.place.kind = 0;  // the point itself: no spread
  duty.end = 28.0;
  duty.activity = ov_rules::people::schedule::ActivityCode::Duty;
  Person smith = f.person(kSmith, 0.0, 0.0);
  smith.plan_entries = std::make_shared<const std::vector<PlanEntry>>(std::vector<PlanEntry>{duty});
  smith.plan_entry = 0;
  take_up_entry(f.tick, f.people, smith, true);
  ASSERT_EQ(f.calls().size(), 1u) << "the first call as the entry is taken up";
  EXPECT_EQ(smith.called_home_at, f.tick.now);
  const std::int64_t first = f.tick.now;
  struct Case {
    std::int64_t after;
    std::size_t calls;
  };
  // The cases run in order on one person: at 210 ticks the repeat is not yet due, at 211 it comes,
  // and at 2000 the count stays 2 because the repeat has cleared called_home_at.
  for (const Case c : {Case{210, 1}, Case{211, 2}, Case{2000, 2}}) {
    f.tick.now = first + c.after;
    idle_step(f.tick, f.people, smith, duty);
    EXPECT_EQ(f.calls().size(), c.calls) << c.after << " ticks after";
  }
  EXPECT_EQ(smith.called_home_at, -1) << "repeated once";
  const std::uint32_t seed = f.realm().persons[kSmith].id;
  EXPECT_EQ(call_text(f), "Tove! Sven! " + std::string(household_phrase(seed, true)));
}

// Seeds 96 and 25 give phrases other than those of seed 0 in the same set, and an equal seed gives
// an equal phrase.
TEST(HouseholdCall, PhrasesComeFromTheSeed) {
  EXPECT_EQ(household_phrase(0, false), "Supper!");
  EXPECT_EQ(household_phrase(3u << 5, false), "It's getting dark!");
  EXPECT_EQ(household_phrase(0, true), "Now!");
  EXPECT_EQ(household_phrase((1u << 5) - 7u, true), "I said now!");
  EXPECT_EQ(household_phrase(12345, true), household_phrase(12345, true));
}

}  // namespace
}  // namespace ov_sim::systems::people
