/*
 * Checks how persons react to players, from one heed pass up to a whole simulated town. The
 * fixture tests place players and persons by hand and call heed_pass, step_mode or flee directly,
 * so that distances, tick counts and call kinds can be compared with exact numbers. The town tests
 * step a full simulation, then move one person next to the player and count the events sent.
 * Several tests depend on the person's turn, the tick at which now plus realm_index is divisible
 * by 5, and first shift the clock to it or just past it.
 */
#include "ov_sim/systems/people/heed.hpp"

#include "ov_sim/fighting.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/testing/people_tick.hpp"
#include "ov_sim/testing/town_sim.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

namespace ov_sim::systems::people {
namespace {

using testing::PeopleTickFixture;

// Realm persons of the test town by their ids (realm index = id − 1000).
constexpr std::uint32_t kInnkeeper = 0;  // head of the inn's household, which lives in the inn
constexpr std::uint32_t kSmithWife = 4;  // spouse of the smith's household, house 4
constexpr std::uint32_t kWatchman = 10;
constexpr std::uint32_t kPorter = 17;  // a grown kin of the merchant's household, house 6

// Which line of a category is spoken varies with the tick, so tests compare the category and not
// the words.
bool in_category(std::string_view text, HeedLine line) {
  const auto lines = heed_lines(line);
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

std::uint8_t mode_of(HeedMode m) { return static_cast<std::uint8_t>(m); }

// Runs heed passes on the person's turns (every fifth tick) until `done` holds or `limit` passes ran;
// returns the number of passes.
template <class Done>
int passes_until(PeopleTickFixture& f, Person& p, int limit, Done done) {
  // The inner loop moves on at least one tick, so a person whose turn it is now waits five ticks
  // for the first pass. A return of -1 means the limit ran out.
  for (int n = 1; n <= limit; ++n) {
    do {
      ++f.tick.now;
    } while ((f.tick.now + p.realm_index) % 5 != 0);
    heed::heed_pass(f.tick, f.people, p);
    if (done()) return n;
  }
  return -1;
}

TEST(HeedLines, EveryCategoryHasItsLinesAndAPersonKeepsItsLineFor32Ticks) {
  std::size_t total = 0;
  for (std::size_t c = 0; c < kHeedLineCount; ++c) {
    const auto lines = heed_lines(static_cast<HeedLine>(c));
    EXPECT_GE(lines.size(), 2u) << c;
    total += lines.size();
  }
  EXPECT_EQ(total, 60u);
  EXPECT_EQ(heed_lines(HeedLine::GreetDay)[4], "Day to you.");
  EXPECT_EQ(heed_lines(HeedLine::PrivateRoom)[1], "Not in here, friend. Back to the hall.");
  // Within one 32-tick window the index stays; over many windows all five greetings come up.
  EXPECT_EQ(heed::line_index(77, 64, HeedLine::GreetDay), heed::line_index(77, 95, HeedLine::GreetDay));
  // Takes the starts of 200 windows; an index above 4 would write outside the array, so GreetDay
  // must keep to five lines.
  std::array<bool, 5> seen{};
  for (std::int64_t t = 0; t < 32 * 200; t += 32) seen[heed::line_index(77, t, HeedLine::GreetDay)] = true;
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
}

TEST(HeedMemory, IsCreatedStampedWithTheTickAndKept) {
  PeopleTickFixture f;
  HeedMemory& m = heed::memory_entry(f.people, 3, 9, 500);
  EXPECT_EQ(m.first_seen, 500);
  EXPECT_EQ(m.last_seen, 500);
  EXPECT_EQ(m.greeted_at, kHeedLongAgo);
  EXPECT_FALSE(m.talked_at);
  m.fear = 4.0;
  // The later tick 900 finds the entry made at 500: the fear set through the reference is still
  // there and first_seen is not stamped anew.
  EXPECT_EQ(heed::memory_entry(f.people, 3, 9, 900).fear, 4.0);
  EXPECT_EQ(heed::memory_entry(f.people, 3, 9, 900).first_seen, 500);
}

TEST(Heed, OnlyTheNearestPlayerWithinStrictly32MetresIsHeeded) {
  struct Case {
    const char* name;
    double first;
    double second;
    bool near;
    std::size_t index;
  };
  const Case cases[] = {
      {"31.9 m is near", 31.9, 40.0, true, 0},
      {"32 m is not", 32.0, 33.0, false, 0},
      {"the nearer of two", 20.0, 10.0, true, 1},
      {"equal distances: the earlier", 10.0, 10.0, true, 0},
  };
  for (const Case& c : cases) {
    PeopleTickFixture f;
    // One player on each axis and the person at the origin, so each number in the table is the
    // distance itself.
    f.player(0.0, c.first);
    f.player(c.second, 0.0);
    Person p = f.person(kPorter, 0.0, 0.0);
    const heed::Nearest n = heed::heed_pass(f.tick, f.people, p);
    EXPECT_EQ(n.near, c.near) << c.name;
    if (c.near) {
      EXPECT_EQ(n.index, c.index) << c.name;
    }
  }
}

TEST(Heed, AStrikeSeenMakesThePersonFleeCryingAndASwingWithoutABlowDoesNothing) {
  struct Case {
    const char* name;
    std::uint32_t who;
    double forward_z;  // the player stands 2 m south; −1 faces the person
    std::uint8_t striking;
    std::uint8_t mode;
    std::size_t cries;
    bool alarm;
    bool help_cry;
  };
  // Each row starts with one cry already raised, so a count of 1 means the person added none and 2
  // means it cried out itself. The swing before the blow leaves the person calm although that cry
  // is right beside it, which shows that the pass ended before the cry check.
  const Case cases[] = {
      {"a swing from behind is no strike: the cry heard is", kPorter, 1.0, 1, mode_of(HeedMode::Fleeing), 1, false,
       false},
      {"a swing before the blow: nothing, not even cries", kPorter, -1.0, 0, mode_of(HeedMode::Calm), 1, false, false},
      {"a blow: flight with a cry for help", kPorter, -1.0, 1, mode_of(HeedMode::Fleeing), 2, true, true},
      {"a watchman flees silently", kWatchman, -1.0, 1, mode_of(HeedMode::Fleeing), 2, true, false},
  };
  for (const Case& c : cases) {
    PeopleTickFixture f;
    // A cry raised earlier right here: only a pass that goes on to the cry check flees from it.
    f.people.cries.push_back({0.0, 0.0, f.tick.now + 100, 99});
    PlayerSighting& s = f.player(0.0, 2.0);
    s.forward_z = c.forward_z;
    s.swinging = 1;
    s.striking = c.striking;
    // The sum of tick and realm index ends at remainder 1: from remainder 3 the clock moves 2
    // ticks to the turn and 1 beyond.
    f.tick.now += (5 - (f.tick.now + c.who) % 5) % 5 + 1;  // off the person's turn: the swing alone wakes heed
    Person p = f.person(c.who, 0.0, 0.0);
    heed::heed_pass(f.tick, f.people, p);
    EXPECT_EQ(p.mode, c.mode) << c.name;
    EXPECT_EQ(f.people.cries.size(), c.cries) << c.name;
    const auto calls = f.calls();
    ASSERT_EQ(calls.size(), (c.alarm ? 1u : 0u) + (c.help_cry ? 1u : 0u)) << c.name;
    if (!c.alarm) continue;
    EXPECT_EQ(calls[0].kind, kCallAlarm) << c.name;
    EXPECT_FALSE(calls[0].text) << c.name;
    if (c.help_cry) {
      EXPECT_TRUE(in_category(*calls[1].text, HeedLine::HelpCry)) << c.name;
    }
    EXPECT_EQ(f.people.standing_of(p.place, 1), -2.0) << c.name;
    // The tick 0 does not matter: the pass has already made the entry, and this call returns it.
    EXPECT_EQ(heed::memory_entry(f.people, c.who, 1, 0).fear, 6.0) << c.name;
  }
}

// The town with its inn and smithy open to the public.
std::shared_ptr<const ov_realm::Realm> public_town() {
  auto realm = std::make_shared<ov_realm::Realm>(*ov_rules::sample::town_realm());
  for (const std::int32_t b : {ov_rules::sample::kTownInn, ov_rules::sample::kTownSmithy}) {
    // Both buildings must have an interior, as it is dereferenced without a check.
    realm->interiors[*realm->buildings[static_cast<std::size_t>(b)].interior].open_flag = true;
  }
  return realm;
}

TEST(Heed, APublicHouseTakesGuestsInItsHoursAndChasesIntrudersOutOfThem) {
  struct Case {
    const char* name;
    std::uint32_t who;
    std::int32_t room;
    double hour;
    std::uint8_t mode;
  };
  // Hours run on past 24: 24.5 is half past midnight. The inn's rows close in on its closing time,
  // open at 0.5 and shut at 1.0, while the smithy's take an open morning hour and a shut evening
  // one.
  const Case cases[] = {
      {"an inn at 0.5 is open: a guest at night is a noise", kInnkeeper, ov_rules::sample::kTownInn, 24.5,
       mode_of(HeedMode::Alarmed)},
      {"an inn at 1.0 is closed", kInnkeeper, ov_rules::sample::kTownInn, 25.0, mode_of(HeedMode::ChasingOut)},
      {"a smithy at 6.5 is open", kWatchman, ov_rules::sample::kTownSmithy, 6.5, mode_of(HeedMode::Calm)},
      {"a smithy at 21 is closed", kWatchman, ov_rules::sample::kTownSmithy, 21.0, mode_of(HeedMode::ChasingOut)},
  };
  for (const Case& c : cases) {
    PeopleTickFixture f(public_town());
    f.at_hour(c.hour);
    PlayerSighting& s = f.player(0.0, 3.0);
    s.inside = 1;
    s.room = static_cast<std::uint32_t>(c.room);  // place 0
    Person p = f.person(c.who, 0.0, 0.0);
    p.indoors = 1;
    p.room = c.room;
    // Moves on to the person's turn, by 0 to 4 ticks: remainder 3 adds 2, remainder 0 adds
    // nothing.
    f.tick.now += (5 - (f.tick.now + c.who) % 5) % 5;
    heed::heed_pass(f.tick, f.people, p);
    EXPECT_EQ(p.mode, c.mode) << c.name;
    if (c.mode == mode_of(HeedMode::ChasingOut)) {
      // Chasing out begins with one warning counted, so step_mode goes straight to the order to
      // leave after 16 s.
      EXPECT_EQ(p.warnings, 1) << c.name;
      EXPECT_EQ(p.act, 18) << c.name;
      ASSERT_FALSE(f.calls().empty()) << c.name;
      EXPECT_TRUE(in_category(*f.calls().back().text, HeedLine::IntruderAtNight)) << c.name;
      EXPECT_EQ(f.calls().back().kind, kCallLoud) << c.name;
    }
  }
}

TEST(Heed, ASleeperWhoBelongsWakesAfterFifteenPassesOrEightClose) {
  struct Case {
    const char* name;
    double distance;
    int passes;
  };
  // Three metres itself still falls under the slower waking. Passes are 5 ticks apart, which makes
  // 15 of them about 2.5 s.
  const Case cases[] = {{"at 3 m", 3.0, 15}, {"closer", 2.0, 8}};
  for (const Case& c : cases) {
    PeopleTickFixture f;
    PlayerSighting& s = f.player(0.0, c.distance);
    s.inside = 1;
    s.room = static_cast<std::uint32_t>(ov_rules::sample::kTownInn);
    Person p = f.person(kInnkeeper, 0.0, 0.0);
    p.indoors = 1;
    p.room = ov_rules::sample::kTownInn;
    p.act = 19;
    // Any mode but calm ends the wait; a sleeper who did not wake would give -1 after 40 passes.
    const int n = passes_until(f, p, 40, [&] { return p.mode != 0; });
    EXPECT_EQ(n, c.passes) << c.name;
    EXPECT_EQ(p.mode, mode_of(HeedMode::Confronting)) << c.name;  // a private house by day
    EXPECT_TRUE(in_category(*f.calls().back().text, HeedLine::AskIndoors)) << c.name;
  }
}

TEST(Heed, AWatchmanChallengesANewcomerAtNightOnlyInHisFirstMinute) {
  struct Case {
    const char* name;
    std::int64_t seen_for;
    std::int64_t addressed_ago;
    bool challenged;
  };
  // Each pair brackets one limit: 1800 ticks are a minute since first sight, and the last address
  // must lie more than 3600 ticks, two minutes, back. The other value in the row is kept clear of
  // its own limit.
  const Case cases[] = {
      {"seen for 1799 ticks", 1799, 4000, true},
      {"seen for 1800 ticks", 1800, 4000, false},
      {"addressed 3600 ticks ago", 100, 3600, false},
      {"addressed 3601 ticks ago", 100, 3601, true},
  };
  for (const Case& c : cases) {
    PeopleTickFixture f;
    f.at_hour(23.0);
    f.player(0.0, 5.0);
    Person p = f.person(kWatchman, 0.0, 0.0);
    // Comes before the memory is written, because both ages are counted back from the tick of the
    // pass.
    f.tick.now += (5 - (f.tick.now + kWatchman) % 5) % 5;
    HeedMemory& m = heed::memory_entry(f.people, kWatchman, 1, f.tick.now - c.seen_for);
    m.addressed_at = f.tick.now - c.addressed_ago;
    heed::heed_pass(f.tick, f.people, p);
    const auto calls = f.calls();
    EXPECT_EQ(calls.size(), c.challenged ? 1u : 0u) << c.name;
    if (c.challenged) {
      EXPECT_TRUE(in_category(*calls[0].text, HeedLine::Challenge)) << c.name;
    }
  }
}

TEST(Heed, AnAnsweredStareNeeds217StaringPassesOr37AfterABreak) {
  struct Case {
    const char* name;
    bool break_first;
    int passes;
  };
  // The two counts of staring passes, 217 and 37, differ by 180. At 5 ticks a pass that is 900,
  // just what the start at -900 adds and the break clears. The 38 includes the pass spent looking
  // away.
  const Case cases[] = {{"staring on", false, 217}, {"after one pass looking away", true, 38}};
  for (const Case& c : cases) {
    PeopleTickFixture f;
    PlayerSighting& s = f.player(0.0, 5.0);  // looking north, straight at the person
    if (c.break_first) s.forward_x = 1.0, s.forward_z = 0.0;
    Person p = f.person(kPorter, 0.0, 0.0);  // facing north, away: no greetings or small talk
    heed::memory_entry(f.people, kPorter, 1, f.tick.now).stare = -900.0;
    int n = 0;
    // The condition runs after each pass and turns the player's look back to the person, so the
    // break lasts exactly one pass. The stare returning to -900 marks the answer.
    n = passes_until(f, p, 400, [&] {
      f.sightings[0].forward_x = 0.0;
      f.sightings[0].forward_z = -1.0;
      return heed::memory_entry(f.people, kPorter, 1, 0).stare == -900.0;
    });
    EXPECT_EQ(n, c.passes) << c.name;
    const auto calls = f.calls();
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(),
                      [](const PersonCall& call) { return call.text && in_category(*call.text, HeedLine::StaredAt); }),
        1)
        << c.name;
  }
}

// A person confronting player 1 since tick `since`.
Person confronting(PeopleTickFixture& f, std::uint32_t who, std::int64_t since) {
  // Writes the mode straight into the person, so the calls and standing seen later come from
  // step_mode alone.
  Person p = f.person(who, 0.0, 0.0);
  p.mode = mode_of(HeedMode::Confronting);
  p.heed_target = 1;
  p.state_since = since;
  return p;
}

TEST(HeedModes, AConfrontedTrespasserIsWarnedAfter7AndAfter16Seconds) {
  PeopleTickFixture f;
  f.player(0.0, 3.0);  // 3 m: close enough to trespass (no yard), too close to be approached
  const std::int64_t since = f.tick.now;
  Person p = confronting(f, kPorter, since);
  std::vector<std::int64_t> warned;
  // Steps on every tick, not just on the person's turns, and runs on to 17 s, one second past the
  // second limit.
  for (; f.tick.now <= since + 17 * 30; ++f.tick.now) {
    const std::uint8_t before = p.warnings;
    heed::step_mode(f.tick, f.people, p, {true, 0});
    if (p.warnings != before) warned.push_back(f.tick.now - since);
  }
  // 7 s are 210 ticks and 16 s are 480; the limits are strict, so each warning falls one tick
  // later.
  EXPECT_EQ(warned, (std::vector<std::int64_t>{211, 481}));
  const auto calls = f.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(in_category(*calls[0].text, HeedLine::WarnOff));
  EXPECT_EQ(calls[0].kind, kCallSaid);
  EXPECT_TRUE(in_category(*calls[1].text, HeedLine::OrderOut));
  EXPECT_EQ(calls[1].kind, kCallLoud);
  EXPECT_EQ(f.people.standing_of(p.place, 1), -3.0);
  EXPECT_EQ(p.act, 18);
  EXPECT_FALSE(p.path);
}

TEST(HeedModes, APersonCalmsOnceTheTimeIsUpAndThePlayerBehaves) {
  struct Case {
    const char* name;
    double player_z;  // 10 m: present but not trespassing; 40 m: gone
    std::int64_t calm_at;
  };
  // At 10 m the player is still a target but outside the 4 m claimed without a yard, so calm comes
  // just past 3 s, on tick 91. At 40 m near is false, there is no target and the limit is 4 s,
  // hence tick 121.
  const Case cases[] = {{"the player stands off", 10.0, 91}, {"the player has gone", 40.0, 121}};
  for (const Case& c : cases) {
    PeopleTickFixture f;
    f.player(0.0, c.player_z);
    const std::int64_t since = f.tick.now;
    Person p = confronting(f, kPorter, since);
    const bool near = c.player_z < 32.0;
    for (f.tick.now = since + 1; p.mode != 0 && f.tick.now < since + 200; ++f.tick.now) {
      p.path.reset();  // standing still, so no approach interferes
      heed::step_mode(f.tick, f.people, p, {near, 0});
    }
    // The loop raises the tick once more after the step that calmed the person, hence the 1 taken
    // off.
    EXPECT_EQ(f.tick.now - 1 - since, c.calm_at) << c.name;
    EXPECT_EQ(p.heed_target, 0u) << c.name;
    EXPECT_EQ(p.next_plan_check, since + c.calm_at) << c.name;
  }
}

TEST(HeedModes, AFleeingPersonRunsHomeWhenHomeLiesAwayElse22MetresAway) {
  struct Case {
    const char* name;
    double player_z;  // the person stands at (−60, 40); its house door at (−60, 64)
    double end_x;
    double end_z;
    std::int32_t fled_home;
  };
  // With home ruled out, the first try, straight away from the player, is open: z becomes 40 - 22
  // = 18 and x stays.
  const Case cases[] = {
      {"home lies away from the player", 30.0, -60.0, 64.0, 1},
      {"home lies towards the player", 50.0, -60.0, 18.0, 0},
  };
  for (const Case& c : cases) {
    PeopleTickFixture f;
    f.player(-60.0, c.player_z);
    Person p = f.person(kSmithWife, -60.0, 40.0);
    heed::flee(f.tick, f.people.persons, p, 0, std::nullopt);
    EXPECT_EQ(p.mode, mode_of(HeedMode::Fleeing)) << c.name;
    EXPECT_EQ(p.idle_slot, c.fled_home) << c.name;
    ASSERT_TRUE(p.path) << c.name;
    const path::Point end = p.path->path.points.back();
    EXPECT_NEAR(end.x, c.end_x, 1e-9) << c.name;
    EXPECT_NEAR(end.z, c.end_z, 1e-9) << c.name;
    EXPECT_EQ(p.path->speed, 3.8) << c.name;
  }
}

// Counts the events of type E in one step's output.
template <class E>
std::size_t count_sent(const StepOutput& out) {
  std::size_t n = 0;
  for (const events::Event& e : out.events) n += e.get<E>() != nullptr ? 1 : 0;
  return n;
}

TEST(HeedInTown, PersonsRememberAPlayerStandingByAndFleeFromHisBlows) {
  testing::TownSim town(12.0);
  const std::uint32_t player = town.add_player(0.0, 0.0);
  for (int i = 0; i < 300; ++i) town.step();
  People& people = town.sim().world.resource_mut<People>();
  ASSERT_FALSE(people.persons.empty());
  ASSERT_EQ(people.sightings.size(), 1u);
  EXPECT_FALSE(people.heed_memory.empty()) << "persons near the player remember him";

  // The first person in the open stops 1.5 m before the player, who faces it (north) and strikes.
  const PlayerSighting seen = people.sightings.front();
  Person* target = nullptr;
  for (Person& p : people.persons) {
    // Picks a person with no other business to disturb: in the open, not at its spot, not held and
    // calm.
    if (p.indoors == 0 && p.at_spot == 0 && p.held == 0 && p.mode == 0) {
      target = &p;
      break;
    }
  }
  ASSERT_NE(target, nullptr);
  // Either path could walk the person off again from where it is put.
  target->path.reset();
  target->paused_path.reset();
  target->x = seen.x;
  // Heading 0 looks toward -z, so 1.5 m less in z is right in front of the player.
  target->z = seen.z - 1.5;
  // Kept so that the person can be found again after the steps without relying on the pointer.
  const std::uint32_t struck = target->realm_index;
  std::size_t alarms = 0;
  std::size_t reports = 0;
  for (int i = 0; i < 3; ++i) {
    auto entity = find_entity_mut(town.sim().world, player);  // found again: a step may move its storage
    ASSERT_TRUE(entity);
    // Set anew before each of the three steps, so the player strikes the same way whatever the
    // step before did to him.
    entity->get_mut<fighting::Combat>()->state = 2;
    entity->get_mut<components::Body>()->heading = 0.0;
    const StepOutput out = town.step();
    for (const events::Event& e : out.events) {
      if (const PersonCall* call = e.get<PersonCall>()) alarms += call->kind == kCallAlarm ? 1 : 0;
    }
    reports += count_sent<StandingLowered>(out);
  }
  // The struck person is handed to the fighters (who make it fight or flee by its work), after the heed
  // has raised one alarm and lowered the player's standing once; the fight's own deeds lower it further.
  const Person& fled = people.persons[*people.find(struck)];
  EXPECT_TRUE(town.sim().world.resource<fighters::Fights>().in_fight(struck));
  EXPECT_EQ(alarms, 1u);
  EXPECT_EQ(reports, 1u);
  EXPECT_LE(people.standing_of(fled.place, player), -2.0);
}

// A knight as the open world makes him has his sword sheathed: a townsperson standing before him shies from
// nothing and his standing is untouched; once he draws it, the same person shies and thinks the worse of him.
TEST(HeedInTown, ANewKnightsSheathedSwordLowersNoStandingTillHeDrawsIt) {
  testing::TownSim town(12.0);
  const std::uint32_t player = town.add_player(0.0, 0.0);
  // Steps the town itself, so every call also lets time pass; only lowered standing of this player
  // with kind 2 is counted.
  const auto steel_reports = [&](int ticks) {
    std::size_t n = 0;
    for (int i = 0; i < ticks; ++i) {
      for (const events::Event& e : town.step().events) {
        const StandingLowered* lowered = e.get<StandingLowered>();
        n += lowered != nullptr && lowered->body == player && lowered->kind == 2 ? 1 : 0;
      }
    }
    return n;
  };
  // Sums over all keys that end in this player, so a loss at any place shows.
  const auto standing = [&] {
    double sum = 0.0;
    for (const auto& [key, value] : town.sim().world.resource<People>().standing) sum += key.second == player ? value : 0.0;
    return sum;
  };
  EXPECT_TRUE(find_entity(town.sim().world, player)->get<fighting::Combat>()->sheathed);
  EXPECT_EQ(steel_reports(300), 0u);

  // The first calm person in the open stands 1.5 m before him.
  People& people = town.sim().world.resource_mut<People>();
  ASSERT_EQ(people.sightings.size(), 1u);
  const PlayerSighting seen = people.sightings.front();
  Person* near = nullptr;
  for (Person& p : people.persons) {
    if (p.indoors == 0 && p.at_spot == 0 && p.held == 0 && p.mode == 0 && p.realm_index != kWatchman) {
      near = &p;
      break;
    }
  }
  ASSERT_NE(near, nullptr);
  near->path.reset();
  near->paused_path.reset();
  near->x = seen.x;
  near->z = seen.z - 1.5;
  // The person is already in place here, so the sword is the only thing changed by hand between
  // this count and the one after the drawing.
  EXPECT_EQ(steel_reports(60), 0u) << "sheathed, he frightens no one";
  EXPECT_EQ(standing(), 0.0) << "and his standing is untouched";

  fighting::Combat& combat = *find_entity_mut(town.sim().world, player)->get_mut<fighting::Combat>();
  combat.sheathed = false;  // drawn
  combat.next_sheathed = false;
  EXPECT_GE(steel_reports(60), 1u) << "bare steel at 1.5 m is seen";
  EXPECT_LT(standing(), 0.0);
}

}  // namespace
}  // namespace ov_sim::systems::people
