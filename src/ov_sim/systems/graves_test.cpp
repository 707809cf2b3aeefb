/*
 * Drives `run_graves` on plain values and checks what it leaves in `Graves`, the day plans, the
 * orders and the event log. `Town` owns the state a run needs, and a test changes that state,
 * calls `run()`, then reads the result. Since no people system runs here, `obey()` and
 * `arrive_all()` play its part between runs, and without them no attendee would become held or
 * arrive. Time moves only when a test sets `now` or `day`. The last test calls the site checks
 * directly.
 */
#include "ov_sim/systems/graves.hpp"

#include "ov_base/math.hpp"
#include "ov_rules/law.hpp"
#include "ov_rules/sample/people_town.hpp"
#include "ov_sim/empty_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ov_sim::systems::graves {
namespace {

using people::OrderKind;
using people::Person;
using people::PersonOrder;

using ov_base::kTwoPi;
// Realm indices of the test town's persons.
constexpr std::uint32_t kSmith = 3;  // household 1 with his wife 4 and children 5 (8), 6 (4) and 7 (11)
constexpr std::uint32_t kSmithWife = 4;
constexpr std::uint32_t kPriest = 8;
constexpr std::uint32_t kTownPersons = 27;

// The test town with a churchyard south-east of its centre: x 60..80, z −60..−45, a grid of 9 × 4 spots.
std::shared_ptr<ov_realm::Realm> town_with_churchyard(bool churchyard) {
  // The sample realm is copied, so that a test may change its own town without touching the
  // sample.
  auto realm = std::make_shared<ov_realm::Realm>(*ov_rules::sample::town_realm());
  // The three words are added with or without the churchyard, and in this order: tests find them
  // from the end of the list, "churchyard" at size − 3, "plain" at size − 2, "comfortable" at size
  // − 1. A word pushed after them would shift all three.
  realm->strings.push_back("churchyard");
  realm->strings.push_back("plain");
  realm->strings.push_back("comfortable");
  if (churchyard) {
    realm->places[0].areas.push_back({.kind = static_cast<std::uint32_t>(realm->strings.size() - 3),
                                      .outline = {{60, -60}, {80, -60}, {80, -45}, {60, -45}}});
  }
  return realm;
}

// The state of one simulated town. Tests edit `realm` in place before a run, and everything a run
// leaves behind stays for the next one.
struct Town {
  std::shared_ptr<ov_realm::Realm> realm;
  EmptyWorld world;
  Graves graves;
  fighters::Fights fights;
  people::People people;
  people::PeopleOrders orders;
  people::plans::Days days;
  events::Events events;
  // Ten o'clock lies inside the burial hours, so by default the dead are buried in the first run.
  // Day 3 is the base of the visit days checked below.
  DayClock day{.hour = 10.0, .day = 3, .started = true};
  std::int64_t now = 1000;
  GravesScratch scratch;

  explicit Town(bool churchyard = true) : realm(town_with_churchyard(churchyard)) {
    // Everyone of the town stands calm near the churchyard.
    for (std::uint32_t i = 0; i < kTownPersons; ++i) {
      // At (50, −40) a person is at most 32 m from any churchyard spot, well within the 120 m a
      // funeral calls from.
      Person p;
      p.realm_index = i;
      p.x = 50.0;
      p.z = -40.0;
      people.persons.push_back(p);
    }
  }
  // `index` must be a person already in `people`, as the lookup is not checked. The reference
  // lasts only until `persons` grows.
  Person& person(std::uint32_t index) { return people.persons[*people.find(index)]; }
  // Neither advances `now` nor empties `orders` and `events`; a test that wants the output of one
  // run alone clears them first or calls `obey()`.
  void run() {
    GravesRun r{graves, fights, realm.get(), world, people, orders, days, events, day, now, scratch};
    run_graves(r);
  }
  // Plays the people system's side of the orders of the last run: summoned persons are held and walk,
  // calmed ones are free again.
  void obey() {
    // Mode 6 is the held mode. A summons with the walk flag gives a path, one without it takes the
    // path away, which is how a stopped person looks. Positions never change here.
    for (const PersonOrder& o : orders.list) {
      Person& p = person(o.realm_index);
      if (o.kind() == OrderKind::Summon) {
        p.mode = 6;
        if (std::get<people::SummonOrder>(o.values).walk == 1) p.path = people::Walk{};
        else p.path.reset();
      }
      if (o.kind() == OrderKind::Face) p.act = o.sub;
      if (o.kind() == OrderKind::CalmDown) p.mode = 0;
    }
    // Orders are used up once obeyed, so that the list then holds only what later runs add.
    orders.list.clear();
  }
  // Arrival is read from the missing path, not from the position, so dropping the paths is enough.
  void arrive_all() {
    for (Person& p : people.persons) p.path.reset();
  }
  std::vector<events::PersonCall> calls() const {
    std::vector<events::PersonCall> out;
    for (const events::Event& e : events.log) {
      if (const auto* call = e.get<events::PersonCall>()) out.push_back(*call);
    }
    return out;
  }
};

TEST(GravesBurial, TheDeadWaitForTheHoursFromEightToEighteen) {
  struct Case {
    double hour;
    bool buried;
  };
  // The window includes 8.0 and excludes 18.0. 26.5 lies outside it, whether taken as it stands or
  // as half past two.
  for (const Case c : {Case{7.9, false}, Case{8.0, true}, Case{17.99, true}, Case{18.0, false}, Case{26.5, false}}) {
    Town t;
    t.day.hour = c.hour;
    t.fights.cleared = {kSmith};
    t.run();
    // The dead leave the fights' list at any hour; outside the window they are kept in `pending`
    // instead.
    EXPECT_TRUE(t.fights.cleared.empty()) << c.hour;
    EXPECT_EQ(t.graves.graves.size(), c.buried ? 1u : 0u) << c.hour;
    EXPECT_EQ(t.graves.pending.size(), c.buried ? 0u : 1u) << c.hour;
    // The next morning the waiting dead are buried.
    t.day.hour = 8.0;
    // For the cases already buried this run has nothing to do, and the count and serials must stay
    // as they were.
    t.run();
    EXPECT_EQ(t.graves.graves.size(), 1u) << c.hour;
    EXPECT_EQ(t.graves.graves[0].serial, 1u) << c.hour;
    EXPECT_EQ(t.graves.next_serial, 2u) << c.hour;
  }
}

TEST(GravesSite, TheChurchyardFillsSpotBySpotFromASeededStart) {
  Town t;
  t.fights.cleared = {kSmith, kSmithWife};
  t.run();
  ASSERT_EQ(t.graves.graves.size(), 2u);
  // 1003 is the smith's seed. Here `frac` gives about 0.1355, times 36 is 4.88, so the start is
  // spot 4: x = 62 + 1.8 × 4 = 69.2, z = −57.5. The second grave takes spot 5, at x = 71.0, and
  // the remainder by 36 would bring a late start round to spot 0.
  const std::size_t start = static_cast<std::size_t>(std::floor(36.0 * frac(1003, 0x538453D7)));
  const auto spot_x = [](std::size_t s) { return 62.0 + 1.8 * static_cast<double>(s % 9); };
  const auto spot_z = [](std::size_t s) { return -57.5 + 2.6 * static_cast<double>(s / 9); };
  EXPECT_DOUBLE_EQ(t.graves.graves[0].x, spot_x(start));
  EXPECT_DOUBLE_EQ(t.graves.graves[0].z, spot_z(start));
  EXPECT_DOUBLE_EQ(t.graves.graves[1].x, spot_x((start + 1) % 36));
  EXPECT_DOUBLE_EQ(t.graves.graves[1].z, spot_z((start + 1) % 36));
  // The heading strays from zero by at most 0.06 to either side.
  EXPECT_NEAR(t.graves.graves[0].heading, (frac(1003, 0xCC623A9B) - 0.5) * 0.12, 1e-15);
  EXPECT_EQ(t.graves.graves[1].serial, 2u);
}

TEST(GravesSite, WithoutAChurchyardTheRingTakesItsDirectionFromTheDeathOrTheSeed) {
  // A churchyard 3.9 m wide has no spots and counts as none.
  for (const bool narrow : {false, true}) {
    Town t(false);
    if (narrow) {
      // The grid starts 2 m inside the edge, at 62 for an edge at 60. The same margin from 63.9
      // ends at 61.9, which leaves no room for a spot.
      t.realm->places[0].areas.push_back(
          {.kind = static_cast<std::uint32_t>(t.realm->strings.size() - 3),
           .outline = {{60, -60}, {63.9, -60}, {63.9, -45}, {60, -45}}});
    }
    t.fights.cleared = {kSmith};  // no body record: died at the place's centre
    t.run();
    ASSERT_EQ(t.graves.graves.size(), 1u);
    // Angles run from +z towards +x. The first draw picks any direction, the second shifts it by
    // up to 0.3 either way.
    const double a = frac(1003, 0x17156075) * kTwoPi + frac(1003, 0xDAA66D13) * 0.6 - 0.3;
    EXPECT_NEAR(t.graves.graves[0].x, 102.0 * ov_base::sin(a), 1e-9) << narrow;
    EXPECT_NEAR(t.graves.graves[0].z, 102.0 * ov_base::cos(a), 1e-9) << narrow;
  }
  Town t(false);
  // The body lies towards −z, which is the angle π. Its distance of 300 m has no effect: the grave
  // is still 102 m out.
  t.fights.fallen[kSmith] = fighters::Fallen{.x = 0.0, .z = -300.0};
  t.fights.cleared = {kSmith};
  t.run();
  const double a = 3.14159265358979323846 + frac(1003, 0xDAA66D13) * 0.6 - 0.3;
  EXPECT_NEAR(t.graves.graves[0].x, 102.0 * ov_base::sin(a), 1e-9);
  EXPECT_NEAR(t.graves.graves[0].z, 102.0 * ov_base::cos(a), 1e-9);

  // The next death of the place lies beside the first grave, not on the ring again.
  t.fights.cleared = {kSmithWife};
  t.run();
  ASSERT_EQ(t.graves.graves.size(), 2u);
  const double apart = std::hypot(t.graves.graves[1].x - t.graves.graves[0].x,
                                  t.graves.graves[1].z - t.graves.graves[0].z);
  // The lower bound agrees with the site test, which refuses 1.6 m between graves and accepts 1.8
  // m.
  EXPECT_GE(apart, 1.7);
  EXPECT_LT(apart, 3.2);
}

TEST(GravesMarker, TheWealthWordPicksTheMarker) {
  struct Case {
    std::string_view word;
    std::uint32_t seed;
    std::uint8_t marker;
  };
  // The same two seeds stand under "plain" and "comfortable" with different markers, so neither
  // the word nor the seed decides alone.
  const Case cases[] = {{"plain", 30, 2}, {"plain", 31, 0}, {"comfortable", 30, 1}, {"comfortable", 31, 2},
                        {"other", 33, 0}};
  for (const Case& c : cases) {
    Town t;
    ov_realm::RealmPerson& smith = t.realm->persons[kSmith];
    smith.id = c.seed;
    smith.name_e = c.word == "plain"         ? static_cast<std::uint32_t>(t.realm->strings.size() - 2)
                   : c.word == "comfortable" ? static_cast<std::uint32_t>(t.realm->strings.size() - 1)
                                             : 0u;
    t.fights.cleared = {kSmith};
    t.run();
    EXPECT_EQ(t.graves.graves.at(0).marker, c.marker) << c.word << " " << c.seed;
    EXPECT_EQ(t.graves.graves.at(0).seed, c.seed);
  }
}

TEST(GravesMourners, TheHouseholdVisitsForFiveMorningsAndTheFuneralGathersFamilyNeighboursAndPriest) {
  Town t;
  t.person(7).act = 19;  // asleep: no funeral for her, but her visits stand
  t.fights.cleared = {kSmith};
  t.run();
  // Visits: the wife and the children of 8 and 11; not the child of 4.
  ASSERT_EQ(t.days.visits.size(), 3u);
  // Buried on day 3, the smith is visited from day 4. `to_day` is the first day without a visit,
  // so the mornings are 4, 5, 6, 7 and 8.
  for (const std::uint32_t m : {4u, 5u, 7u}) {
    const people::GraveVisit& v = t.days.visits.at(m);
    EXPECT_EQ(v.from_day, 4u);
    EXPECT_EQ(v.to_day, 9u);
    EXPECT_EQ(v.entry.start, 9.0);
    EXPECT_EQ(v.entry.end, 10.6);
    EXPECT_EQ(static_cast<int>(v.entry.activity), 26);
  }
  ASSERT_EQ(t.graves.funerals.size(), 1u);
  const Funeral& f = t.graves.funerals[0];
  std::vector<std::uint32_t> family, neighbours, priests;
  // The act tells the groups apart: 26 for family, 17 for neighbours, and whatever is left counts
  // as priest.
  for (const Attendee& a : f.attendees) (a.act == 26 ? family : a.act == 17 ? neighbours : priests).push_back(a.person);
  // Person 7 sleeps and is missing, while 6, too young for the visits, does attend.
  EXPECT_EQ(family, (std::vector<std::uint32_t>{4, 5, 6}));
  // The priest's household shares the smith's house, so the priest and the elder come first among the
  // neighbours, and the priest is not called a second time.
  EXPECT_TRUE(priests.empty());
  ASSERT_GE(neighbours.size(), 2u);
  EXPECT_EQ(neighbours[0], kPriest);
  EXPECT_EQ(neighbours[1], 9u);
  EXPECT_LE(family.size() + neighbours.size(), 12u);
  // Each attendee is sent walking to its spot.
  ASSERT_EQ(t.orders.list.size(), f.attendees.size());
  for (std::size_t i = 0; i < f.attendees.size(); ++i) {
    EXPECT_EQ(t.orders.list[i],
              (PersonOrder{.realm_index = f.attendees[i].person,
                           .values = people::SummonOrder{.speed = 1.3, .walk = 1, .x = f.attendees[i].x, .z = f.attendees[i].z}}));
  }
}

TEST(GravesMourners, AtMostTwelveOfTheFamilyComeAndThenNoNeighbourButThePriest) {
  Town t;
  // Thirteen more children in the smith's household, all calm nearby.
  for (std::uint32_t k = 0; k < 13; ++k) {
    const std::uint32_t index = static_cast<std::uint32_t>(t.realm->persons.size());
    t.realm->persons.push_back({.id = 5000 + k, .age = 1, .day_order = 20, .place = 0, .household = 1});
    t.realm->households[1].members.push_back(index);
    Person p;
    p.realm_index = index;
    p.x = 50.0;
    p.z = -40.0;
    t.people.persons.push_back(p);
  }
  t.fights.cleared = {kSmith};
  t.run();
  ASSERT_EQ(t.graves.funerals.size(), 1u);
  int family = 0, neighbours = 0;
  std::vector<std::uint32_t> priests;
  for (const Attendee& a : t.graves.funerals[0].attendees) {
    family += a.act == 26 ? 1 : 0;
    neighbours += a.act == 17 ? 1 : 0;
    if (a.act == 24) priests.push_back(a.person);
  }
  EXPECT_EQ(family, 12);
  EXPECT_EQ(neighbours, 0);
  // With no neighbour called, the place's priest comes as its priest, standing at the head of the grave.
  EXPECT_EQ(priests, (std::vector<std::uint32_t>{kPriest}));
}

TEST(GravesFuneral, AttendeesTakenAwayDropOutAndTheLastToGoEndsItWithoutALament) {
  struct Case {
    const char* name;
    void (*leave)(Person&);
  };
  const Case cases[] = {
      {"gone", [](Person& p) { p.gone = 1; }},
      {"held", [](Person& p) { p.held = 5; }},
      {"tied to a player", [](Person& p) { p.heed_target = 77; }},
      {"out of the held mode", [](Person& p) { p.mode = 2; }},
  };
  for (const Case& c : cases) {
    Town t;
    t.fights.cleared = {kSmith};
    t.run();
    // Attendees must be held before the next run, or they would all count as taken away.
    t.obey();
    // A copy, because the next runs shrink the list and then remove the funeral.
    const std::vector<Attendee> attendees = t.graves.funerals.at(0).attendees;
    ++t.now;
    c.leave(t.person(attendees[0].person));
    t.run();
    ASSERT_EQ(t.graves.funerals.size(), 1u) << c.name;
    EXPECT_EQ(t.graves.funerals[0].attendees.size(), attendees.size() - 1) << c.name;
    for (const Attendee& a : attendees) c.leave(t.person(a.person));
    ++t.now;
    t.orders.list.clear();
    t.run();
    EXPECT_TRUE(t.graves.funerals.empty()) << c.name;
    // The log is not cleared in this test, so this covers every run since the death.
    EXPECT_TRUE(t.calls().empty()) << c.name;
  }
}

TEST(GravesFuneral, TheCeremonyBeginsWhenAllArriveOrAfter3601TicksAndLasts1200) {
  for (const bool arrive : {true, false}) {
    Town t;
    t.fights.cleared = {kSmith};
    t.run();
    const std::int64_t made = t.now;
    t.obey();
    if (arrive) t.arrive_all();
    // With `made` at 1000 the ceremony begins at 1001 if all have arrived, else at 4601; 4600 is
    // still too early.
    const std::int64_t begins = arrive ? made + 1 : made + 3601;
    if (!arrive) {
      t.now = made + 3600;
      t.run();
      EXPECT_EQ(t.graves.funerals.at(0).ceremony, 0) << "still gathering at 3600";
      t.obey();
    }
    t.now = begins;
    t.events.log.clear();
    t.run();
    const Funeral f = t.graves.funerals.at(0);
    ASSERT_EQ(f.ceremony, 1) << arrive;
    EXPECT_EQ(f.since, begins);
    // Those who never arrived are stopped; every attendee turns to the grave with its act.
    int stops = 0, faces = 0;
    for (const PersonOrder& o : t.orders.list) {
      stops += o.kind() == OrderKind::Summon && std::get<people::SummonOrder>(o.values).walk == 0 ? 1 : 0;
      faces += o.kind() == OrderKind::Face && o.sub != 0 ? 1 : 0;
    }
    EXPECT_EQ(stops, arrive ? 0 : static_cast<int>(f.attendees.size())) << arrive;
    EXPECT_EQ(faces, static_cast<int>(f.attendees.size())) << arrive;
    const std::vector<events::PersonCall> calls = t.calls();
    ASSERT_EQ(calls.size(), 1u) << arrive;
    // Family come first among the attendees, so the first of them is the one who laments.
    EXPECT_EQ(calls[0].speaker, f.attendees[0].person);
    EXPECT_EQ(calls[0].kind, 3);
    const auto lines = ov_rules::law::law_variants(ov_rules::law::LawSituation::Mourning);
    EXPECT_NE(std::find(lines.begin(), lines.end(), *calls[0].text), lines.end());
    t.obey();

    // The end is counted from `since`: a ceremony begun at 1001 still stands at 2200 and is over
    // at 2201.
    t.now = begins + 1199;
    t.run();
    ASSERT_EQ(t.graves.funerals.size(), 1u) << arrive;
    t.now = begins + 1200;
    // Cleared so that the list holds the closing orders alone, one release for each attendee.
    t.orders.list.clear();
    t.run();
    EXPECT_TRUE(t.graves.funerals.empty()) << arrive;
    for (const PersonOrder& o : t.orders.list) EXPECT_EQ(o.kind(), OrderKind::CalmDown) << arrive;
    EXPECT_EQ(t.orders.list.size(), f.attendees.size()) << arrive;
  }
}

TEST(GravesSpot, TheSiteTestKeepsClearOfGravesBuildingsAndSolids) {
  const std::shared_ptr<ov_realm::Realm> realm = town_with_churchyard(false);
  EmptyWorld world;
  std::vector<ground::Solid> solids;
  const std::vector<Grave> graves = {Grave{.x = 70, .z = -50}};
  EXPECT_FALSE(grave_spot_free(*realm, world, 0, 71.6, -50, graves, solids));
  EXPECT_TRUE(grave_spot_free(*realm, world, 0, 71.8, -50, graves, solids));
  // The smithy stands at (40, −30) with an empty footprint: 1.2 m around its centre is taken.
  EXPECT_FALSE(grave_spot_free(*realm, world, 0, 41.1, -30, {}, solids));
  EXPECT_TRUE(grave_spot_free(*realm, world, 0, 41.3, -30, {}, solids));
  ground::Solid post{};
  post.x = 0;
  post.z = 0;
  post.radius = 0.5;
  // The limit is 0.5 + 1.1 = 1.6 m from the centre, so 1.5 is too close and 1.7 is not.
  EXPECT_TRUE(solid_too_close({post}, 1.5, 0));
  EXPECT_FALSE(solid_too_close({post}, 1.7, 0));
}

}  // namespace
}  // namespace ov_sim::systems::graves
