/*
 * Checks the remark and acknowledgement rules at their limits. The candidate and weather tests
 * call the pure functions directly; the others use `PeopleTickFixture`, moving its clock and
 * reading the calls sent or the answer returned. Since choices depend on tick, person and player,
 * the acknowledgement tests either search for a suitable tick or count over many players.
 */
#include "ov_sim/systems/people/remarks.hpp"

#include "ov_sim/testing/people_tick.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_sim::systems::people {
namespace {

using testing::PeopleTickFixture;

constexpr std::uint32_t kRemarkPorter = 17;
constexpr std::uint32_t kRemarkWife = 4;

// Turns candidate numbers into texts, so a failure shows the remarks themselves and the table's
// order is checked along with the rules.
std::vector<std::string> candidates_of(const RemarkFacts& facts) {
  std::array<std::uint8_t, kRemarkCount> out{};
  const std::size_t n = remark_candidates(facts, out);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < n; ++i) texts.emplace_back(remark_texts()[out[i]]);
  return texts;
}

TEST(Remarks, CandidatesFollowTheSkyTheHourTheWorkAndTheAge) {
  struct Case {
    const char* name;
    RemarkFacts facts;
    std::vector<std::string> expected;
  };
  // The storm case lacks "Nearly done." because noon is before 15.5, though act 2 would allow it.
  // The three evening cases step through the overlap of "Dark soon." (17 to 19) and "Watch
  // yourself tonight." (from 18.5).
  const Case cases[] = {
      {"storm at noon, working adult away",
       {12.0, WeatherClass::Storm, false, true, 2},
       {"Mind the mud.", "Keep out of this.", "No rest.", "Long road.", "Far to go yet.", "Safe road."}},
      {"fine 18:00 at home", {18.0, WeatherClass::Fine, false, false, 0}, {"Dark soon."}},
      {"fine 18:45 at home", {18.75, WeatherClass::Fine, false, false, 0}, {"Dark soon.", "Watch yourself tonight."}},
      {"fine 20:00 at home", {20.0, WeatherClass::Fine, false, false, 0}, {"Watch yourself tonight."}},
      {"fine 22:00, a child at play", {22.0, WeatherClass::Fine, true, false, 11}, {"Catch me!", "Who are you?"}},
      {"fine 3:00 at home: nothing", {3.0, WeatherClass::Fine, false, false, 0}, {}},
      {"fine 10:00", {10.0, WeatherClass::Fine, false, false, 0}, {"Fine day for it."}},
  };
  for (const Case& c : cases) EXPECT_EQ(candidates_of(c.facts), c.expected) << c.name;
}

TEST(Remarks, WeatherClassesAreTestedStormRainFogOvercastInThatOrder) {
  // Later classes are also over their limits here, so only the order of the tests can give the
  // expected result. The next lines put the preceding class at or below its limit.
  EXPECT_EQ(weather_class(1.0, 1.0, 0.41, 1.0), WeatherClass::Storm);
  EXPECT_EQ(weather_class(1.0, 0.26, 0.4, 1.0), WeatherClass::Rain);
  EXPECT_EQ(weather_class(1.0, 0.25, 0.0, 0.46), WeatherClass::Fog);
  EXPECT_EQ(weather_class(0.66, 0.0, 0.0, 0.45), WeatherClass::Overcast);
  EXPECT_EQ(weather_class(0.65, 0.0, 0.0, 0.0), WeatherClass::Fine);
}

TEST(Remarks, OneRemarkToAPlayerSilencesEveryoneFor540Ticks) {
  struct Case {
    const char* name;
    std::int64_t after;
    std::size_t said;
  };
  const Case cases[] = {{"539 ticks later: silent", 539, 1}, {"540 ticks later: said", 540, 2}};
  for (const Case& c : cases) {
    // A new fixture for each case, so that no cool-down carries over from the one before.
    PeopleTickFixture f;
    f.at_hour(12.0);
    const Person a = f.person(kRemarkPorter, 0.0, 0.0);
    const Person b = f.person(kRemarkWife, 5.0, 0.0);
    pick_remark(f.tick, f.people, a, 1);
    f.tick.now += c.after;
    // Another person speaks to the same player 1, which shows that the limit belongs to the player
    // and not to the speaker.
    pick_remark(f.tick, f.people, b, 1);
    EXPECT_EQ(f.calls().size(), c.said) << c.name;
    EXPECT_EQ(f.calls().front().text, "Fine day for it.") << c.name;
    EXPECT_EQ(f.calls().front().kind, kCallSaid) << c.name;
  }
}

TEST(Remarks, Hour26AndAHalfIsHalfPastTwoAndSaysNothing) {
  PeopleTickFixture f;
  f.at_hour(26.5);
  pick_remark(f.tick, f.people, f.person(kRemarkPorter, 0.0, 0.0), 1);
  EXPECT_TRUE(f.calls().empty());
  // Silence must not start the cool-down, or it would block the next person who has something to
  // say.
  EXPECT_FALSE(f.people.say_cooldown.contains(1));
}

TEST(Acknowledgements, WorkRunningAndARecentNodToThePlayerRefuseOne) {
  PeopleTickFixture f;
  const auto ack = [&](const Person& p, std::int64_t other_ack_ago) {
    std::map<std::uint32_t, std::int64_t> cooldown;
    // A negative age stands for no earlier acknowledgement and leaves the map empty.
    if (other_ack_ago >= 0) cooldown[1] = f.tick.now - other_ack_ago;
    return pick_acknowledgement(*f.tick.view, f.tick.now, cooldown, p, true, 2.0, 0, 1);
  };
  const Person idle = f.person(kRemarkPorter, 0.0, 0.0);
  // A person who talked with the player before nods when close in most 90 s windows: find one that does.
  while (!ack(idle, -1)) f.tick.now += 2700;
  EXPECT_EQ(ack(idle, -1), kCallWave);  // 2 m: within 3.5 m
  // The limit is 300 ticks: at 300 the answer is as if there were no entry, at 299 it is refused.
  EXPECT_EQ(ack(idle, 300), ack(idle, -1));
  EXPECT_FALSE(ack(idle, 299));
  Person working = idle;
  working.act = 2;
  EXPECT_FALSE(ack(working, -1));
  Person running = idle;
  running.path = Walk{};
  running.path->speed = 2.0;
  EXPECT_FALSE(ack(running, -1));
  // The speed limit itself still allows an acknowledgement, as the test is a strict `>`.
  running.path->speed = 1.7;
  EXPECT_TRUE(ack(running, -1));
}

TEST(Acknowledgements, ACrowdMakesThemRare) {
  PeopleTickFixture f;
  const Person p = f.person(kRemarkPorter, 0.0, 0.0);
  const std::map<std::uint32_t, std::int64_t> none;
  int alone = 0;
  int crowded = 0;
  // Only the player number varies, which spreads the derived number over its range. Both calls get
  // the same number for a given player, so just the crowd factor, 1.0 against 0.04, separates the
  // counts.
  for (std::uint32_t body = 1; body <= 400; ++body) {
    alone += pick_acknowledgement(*f.tick.view, f.tick.now, none, p, false, 5.0, 0, body) ? 1 : 0;
    crowded += pick_acknowledgement(*f.tick.view, f.tick.now, none, p, false, 5.0, 15, body) ? 1 : 0;
  }
  // Outside a city, an adult of sociability 0.5 has chances of 0.19 and 0.0076, about 76 and 3 of
  // 400, well clear of the margin.
  EXPECT_GT(alone, 5 * crowded + 5);
}

}  // namespace
}  // namespace ov_sim::systems::people
