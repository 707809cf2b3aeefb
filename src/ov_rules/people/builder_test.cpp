/*
 * Builds day plans from small realms and checks their stays, hours, places and tours against fixed
 * expectations. The broad tests take the sample town through `plan_of`, which makes the day's
 * place record and context afresh for a build. The narrow ones fill a `Bare` or `Guarded` fixture,
 * whose `plan` creates the people view on first use, so the realm must be complete before that
 * call. Hours that vary are checked as windows, while the joins between stays are checked exactly.
 * The work place tests mostly call `choose_work_place` directly, so that the day built around the
 * place does not blur the result.
 */
#include "ov_rules/people/builder.hpp"

#include "ov_rules/people/children.hpp"
#include "ov_rules/people/hours.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_rules/people/travel.hpp"
#include "ov_rules/sample/people_realm.hpp"
#include "ov_rules/sample/people_town.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ov_rules::people::schedule {
namespace {

using ov_rules::sample::kTown;

// Checks that a plan covers 4.0 to 28.0 in order without gaps or overlaps.
void expect_whole_day(const DayPlan& plan, const std::string& who) {
  // A fatal check, because `front()` and `back()` below are undefined on an empty list. It leaves
  // only this helper; the calling test goes on.
  ASSERT_FALSE(plan.entries.empty()) << who;
  EXPECT_EQ(plan.entries.front().start, 4.0) << who;
  EXPECT_EQ(plan.entries.back().end, 28.0) << who;
  for (std::size_t i = 0; i < plan.entries.size(); ++i) {
    // A stay of zero length fails here too, since the start must be strictly before the end.
    EXPECT_LT(plan.entries[i].start, plan.entries[i].end) << who << " stay " << i;
    if (i > 0) {
      // Exact equality without a tolerance: a stay must begin at the very value its predecessor
      // ends with, so one boundary may not be computed twice with different rounding.
      EXPECT_EQ(plan.entries[i].start, plan.entries[i - 1].end) << who << " stay " << i;
    }
  }
}

// Compares two plans stay by stay, in order. Hours are compared exactly, because a repeated build
// has to give identical numbers and not merely close ones.
bool same_plan(const DayPlan& a, const DayPlan& b) {
  if (a.entries.size() != b.entries.size()) return false;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    const PlanEntry& x = a.entries[i];
    const PlanEntry& y = b.entries[i];
    // Tours and links match when both are absent or when both are present with equal contents. The
    // contents are compared because two builds may each have made their own list.
    const bool tours = (!x.tour && !y.tour) || (x.tour && y.tour && *x.tour == *y.tour);
    const bool links = (!x.link && !y.link) || (x.link && y.link && x.link->points == y.link->points);
    if (!(x.place == y.place && x.second_place == y.second_place && x.start == y.start && x.end == y.end &&
          x.activity == y.activity && x.mode == y.mode && x.flag == y.flag && x.journey == y.journey && tours &&
          links)) {
      return false;
    }
  }
  return true;
}

// Builds the plan of `person` on `day` with the day's travel plan.
DayPlan plan_of(const realm::PeopleRealm& view, const travel::TravelDay& travel, std::uint32_t person) {
  // The place comes from the person's own record, so a caller cannot pair a person with the wrong
  // place.
  const PersonRef ref = person_ref(view, person);
  const std::uint32_t place = ref.person.place;
  // The place record is made for `travel.day`, and the context below takes the same day, so the
  // three always agree. The context holds a reference to this record, which is why it is a named
  // local that lives until the build returns.
  const children::PlacePeople people = children::place_people(view, place, travel.day);
  const PlanContext context{view, travel, people, view.place(place), travel.day};
  return build_day_plan(context, ref);
}

TEST(DayPlanBuilder, EveryPersonOfTheTownRealmGetsAWholeDayTwiceTheSame) {
  const auto view = realm::PeopleRealm::create(sample::town_realm());
  travel::TravelCache cache;
  // The travel plan is fetched once per day and shared by all persons of that day; it depends on
  // the day and not on the person.
  for (std::uint32_t day = 0; day < 3; ++day) {
    const auto travel = cache.get(view, day);
    for (std::uint32_t p = 0; p < view->realm().persons.size(); ++p) {
      const std::string who = "person " + std::to_string(p) + " day " + std::to_string(day);
      const DayPlan plan = plan_of(*view, *travel, p);
      expect_whole_day(plan, who);
      // The second build makes its place record anew, so a difference in that record between two
      // calls would also show here.
      EXPECT_TRUE(same_plan(plan, plan_of(*view, *travel, p))) << who;
    }
  }
}

TEST(DayPlanBuilder, AChildNeverTravels) {
  const auto view = realm::PeopleRealm::create(sample::town_realm());
  // The search has no upper bound: it relies on the sample town holding at least one child.
  std::uint32_t child = 0;
  while (view->person(child).role != realm::Role::Child) ++child;
  travel::TravelDay day;
  day.day = 2;
  // Trips are keyed by the index of the traveller, so this one would send the child away from 7.0
  // to 13.0 if the builder took it up. It is entered by hand to test the builder's own rule,
  // whatever the travel planner would do.
  day.trips.emplace(child, travel::Trip{.leave = 7.0,
                                        .back = 13.0,
                                        .person = child,
                                        .from = view->person(child).person.place,
                                        .to = ov_rules::sample::kVillage,
                                        .errand = 0,
                                        .kind = 0});
  const DayPlan plan = plan_of(*view, day, child);
  expect_whole_day(plan, "child");
  for (const PlanEntry& e : plan.entries) {
    // Both marks of travel must be missing from each stay: the link between places and the
    // journey.
    EXPECT_FALSE(e.link);
    EXPECT_FALSE(e.journey);
  }
}

TEST(DayPlanBuilder, APriestOfAPlaceWithoutHouseholdsMakesNoCall) {
  // The realm's list of households of the town is emptied; the priest's afternoon call has nobody to call
  // on and is left out instead of reading past the list.
  auto realm = std::make_shared<ov_realm::Realm>(*sample::town_realm());
  // The view for comparison comes from the untouched sample; the realm changed below is a separate
  // copy, so emptying its list does not reach this one.
  const auto normal = realm::PeopleRealm::create(sample::town_realm());
  std::uint32_t priest = 0;
  while (normal->person(priest).role != realm::Role::Priest) ++priest;
  // The list is emptied before the second view is created, so that whatever the view takes from
  // the realm on creation already reflects it. The persons are unchanged, so the priest's index is
  // valid in both views.
  realm->places_households[kTown].clear();
  const auto emptied = realm::PeopleRealm::create(realm);
  for (std::uint32_t day = 0; day < 4; ++day) {
    // An empty travel plan, so no trip can take the priest away and remove the call for another
    // reason.
    travel::TravelDay travel;
    travel.day = day;
    const DayPlan with_call = plan_of(*normal, travel, priest);
    const DayPlan without = plan_of(*emptied, travel, priest);
    expect_whole_day(without, "priest");
    const auto calls = [](const DayPlan& plan) {
      int n = 0;
      // Only visits that begin before 17.0 count as the afternoon call; a visit in the evening
      // would otherwise be counted with it.
      for (const PlanEntry& e : plan.entries) n += (e.activity == ActivityCode::Visit && e.start < 17.0) ? 1 : 0;
      return n;
    };
    EXPECT_EQ(calls(with_call), 1) << day;
    EXPECT_EQ(calls(without), 0) << day;
  }
}

TEST(DayPlanBuilder, SlotPickDrawsOnlyFromAList) {
  const auto view = realm::PeopleRealm::create(sample::town_realm());
  const realm::PlaceSpots& spots = view->place(kTown);
  std::uint32_t state = 5;
  // Dwelling 4, slot 0 looks under key 4 × 4 + 0 = 16, where the sample town has places. The pick
  // therefore makes a draw, which shows as a changed state, and gives a yard.
  const PlanLocation listed = slot_pick(*view, spots, 4, 0, state);
  EXPECT_NE(state, 5u);
  EXPECT_TRUE(listed.is(realm::SpotKind::Yard));
  std::uint32_t unchanged = 5;
  const PlanLocation home = slot_pick(*view, spots, 4, 3, unchanged);  // no list under key 19
  // The state must stay as it was: a draw made without a list would shift all later draws from the
  // same stream.
  EXPECT_EQ(unchanged, 5u);
  EXPECT_EQ(home, realm::home_location(*view, spots, 4, 3));
}

TEST(WorkPlace, FarmersTakeAFieldWithin320MetresElseTheirPlot) {
  struct Case {
    double field_x;
    std::int32_t plot;
    std::optional<double> expect_x;
  };
  // The fields at 300 and 330 lie on either side of the limit of 320. The third case repeats the
  // far field with plot 0, whose spot at x = 50 is then taken instead; with plot -1 there is
  // nothing to fall back on and no work place results.
  const Case cases[] = {{300, -1, 300}, {330, -1, std::nullopt}, {330, 0, 50}};
  for (const Case& c : cases) {
    ov_rules::sample::PeopleRealmBuilder b;
    b.add_place();
    b.layout(0).spots_10 = {{.position = {c.field_x, 0}, .kind = b.text("field")}};
    b.layout(0).keyed_3 = {{.key = 0, .spot = {.position = {50, 0}, .kind = b.text("field")}}};
    const std::uint32_t h = b.add_household(0, {.value_c = c.plot});
    const std::uint32_t p = b.add_person(h, {.id = 3, .age = 2, .role = b.text("farmer")});
    const auto view = realm::PeopleRealm::create(b.build());
    travel::TravelDay travel;
    children::PlacePeople people;
    const PlanContext context{*view, travel, people, view->place(0), 0};
    std::uint32_t stream = 1;
    const auto w = choose_work_place(context, person_ref(*view, p), view->household(h), stream, PlanLocation{});
    // Whether there is a place is settled first and fatally; the coordinate is then read only when
    // one exists.
    ASSERT_EQ(w.has_value(), c.expect_x.has_value()) << c.field_x;
    if (w) {
      EXPECT_EQ(w->point.x, *c.expect_x);
    }
  }
}

// A place without interiors (so the indoor pass leaves the stays as the builder made them): house 0 with
// its home spot at (0, 0), and whatever the test adds.
struct Bare {
  ov_rules::sample::PeopleRealmBuilder b;
  std::uint32_t household = 0;
  Bare() {
    b.add_place({.name = b.text("Here"), .kind = b.text("town"), .centre = {0, 0}});
    b.add_building(0, {.trade = b.text("house")});
    // Home spots are keyed by building × 4 + slot: key 0 is building 0, slot 0. A test that adds
    // building 1 puts its spot under key 4.
    b.layout(0).keyed_1 = {
        {.key = 0, .spot = {.position = {0, 0}, .kind = b.text("door"), .number = 0, .flag = false}}};
    // `value_d` is the index of the household's work building; -1 means it has none. Tests that
    // need one set it before the first plan.
    household = b.add_household(0, {.value_d = -1});
  }
  std::uint32_t person(std::string_view role, std::uint8_t stage = 2, std::uint8_t age = 30, bool woman = false,
                       std::string_view standing = "head") {
    // The stage goes into `age` and the age into `day_order`. The tests use stage 0 for a child, 2
    // for a working adult and 3 for an elder. All persons share one id, so they differ only by the
    // arguments and by their index.
    return b.add_person(
        household,
        {.id = 4242, .flag_a = woman, .age = stage, .day_order = age, .role = b.text(role), .kin = b.text(standing)});
  }
  std::shared_ptr<const realm::PeopleRealm> view;
  DayPlan plan(std::uint32_t p, std::uint32_t day = 1, const children::PlacePeople* people = nullptr,
               travel::TravelDay travel = {}) {
    // The view is created once and then kept. Buildings, spots and persons have to be added before
    // the first call; what is added to `b` later does not reach the plans.
    if (!view) view = realm::PeopleRealm::create(b.build());
    children::PlacePeople none;
    none.day = day;
    // The day of the travel plan is overwritten to match, so a caller need not set it. A place
    // record passed in is used as it is, and the caller must give it the right day.
    travel.day = day;
    const PlanContext context{*view, travel, people != nullptr ? *people : none, view->place(0), day};
    return build_day_plan(context, person_ref(*view, p));
  }
};

// The result points into the entries of `plan`, so the plan must be a named object that outlives
// it; a temporary passed here would leave dangling pointers.
std::vector<const PlanEntry*> with_activity(const DayPlan& plan, ActivityCode a) {
  std::vector<const PlanEntry*> out;
  for (const PlanEntry& e : plan.entries) {
    if (e.activity == a) out.push_back(&e);
  }
  return out;
}

TEST(DayPlanBuilder, AKeeperOfAServingCounterStaysThereAllDayEvenWhenTravelling) {
  Bare t;
  // Three things together make the keeper: the building is marked as kept, it is the household's
  // work building, and its interior has a serving spot. The role is farmer, so the counter does
  // not come from the trade.
  t.b.realm().buildings[0].flag_0 = true;  // kept
  t.b.realm().households[t.household].value_d = 0;
  t.b.add_interior(
      0, 0,
      {.spots = {
           {.activity = t.b.text("serve"), .at = {1, 0, 1}, .point_b = {1, 2}, .height_b = 0.3, .spot_flag = true}}});
  const std::uint32_t keeper = t.person("farmer");
  travel::TravelDay travel;
  // The trip from 7 to 12 would split an ordinary day. The single stay expected below shows that
  // the counter is decided ahead of the journey.
  travel.trips.emplace(
      keeper,
      travel::Trip{.leave = 7, .back = 12, .person = keeper, .to = travel::kOpenCountry, .errand = 5, .kind = 6});
  const DayPlan plan = t.plan(keeper, 1, nullptr, travel);
  ASSERT_EQ(plan.entries.size(), 1u);
  const PlanEntry& e = plan.entries[0];
  EXPECT_EQ(std::tuple(e.start, e.end, e.activity, e.spot),
            std::tuple(4.0, 28.0, ActivityCode::Counter, std::uint8_t{255}));
  EXPECT_TRUE(e.place.is(realm::SpotKind::Work));
  EXPECT_EQ(e.place.building, 0);
  // The height is the spot's `height_b`, 0.3, and not the middle value of `at`, which is 0.
  EXPECT_EQ(e.place.height, 0.3);
}

TEST(DayPlanBuilder, AMerchantWithoutMarketStallsStandsAtATownSpot) {
  Bare t;
  // Only this list is filled and the home is at (0, 0), so a stay at x = 30 can only be the town
  // spot.
  t.b.layout(0).spots_7 = {{.position = {30, 0}, .kind = t.b.text("market")}};
  const std::uint32_t merchant = t.person("merchant");
  const DayPlan plan = t.plan(merchant);
  const auto* spot = [&]() -> const PlanEntry* {
    for (const PlanEntry& e : plan.entries) {
      if (e.place.point.x == 30.0) return &e;
    }
    return nullptr;
  }();
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->activity, ActivityCode::Stay);
  EXPECT_EQ(spot->flag, 1);
  EXPECT_GE(spot->end, 18.6);
  EXPECT_LT(spot->end, 19.4);
}

TEST(DayPlanBuilder, AMerchantWithoutStallsVisitsHouseholdSlots) {
  Bare t;
  // The same merchant with the other list filled: the day now consists of visits instead of a stay
  // at x = 30.
  t.b.layout(0).spots_5 = {{.position = {30, 0}, .kind = t.b.text("stall")}};
  const std::uint32_t merchant = t.person("merchant");
  const DayPlan plan = t.plan(merchant);
  const auto visits = with_activity(plan, ActivityCode::Visit);
  ASSERT_GE(visits.size(), 2u);
  EXPECT_EQ(visits[0]->mode, 3);
  EXPECT_EQ(visits[0]->flag, 1);
  // `visits` keeps plan order, so the first is the morning visit, which ends from 12.0 up to but
  // not including 13.2.
  EXPECT_GE(visits[0]->end, 12.0);
  EXPECT_LT(visits[0]->end, 13.2);
  EXPECT_EQ(visits[1]->mode, 3);
}

TEST(DayPlanBuilder, AHerderAtAnOwnPlaceSkipsTheAfternoonOut) {
  for (const bool own : {false, true}) {
    Bare t;
    // The flag on the home spot is the only difference between the two runs. Without it the herder
    // has at least one `Linger` stay, with it none.
    t.b.layout(0).keyed_1[0].spot.flag = own;
    const std::uint32_t herder = t.person("herder");
    const DayPlan plan = t.plan(herder);
    EXPECT_EQ(with_activity(plan, ActivityCode::Linger).empty(), own) << own;
  }
}

TEST(DayPlanBuilder, AnElderGoesOutInTheMorningForAtLeastHalfAnHour) {
  // The value -1.0 marks the case of an outing that is too short; its real hours depend on the
  // rising hour and are worked out below.
  for (const auto& [end, expect_end] : {std::pair{9.0, 9.0}, std::pair{-1.0, -1.0}}) {
    Bare t;
    const std::uint32_t elder = t.person("elder", 3, 70);
    // The view is created here, ahead of `plan`, because the rising hour has to be read from it
    // first. `plan` then uses this same view.
    t.view = realm::PeopleRealm::create(t.b.build());
    const double r = hours::rising_hour(t.view->realm().persons[elder], 1);
    children::PlacePeople people;
    people.day = 1;
    PlanLocation bench;
    bench.point = {12, 12};
    bench.kind = kind_code(realm::SpotKind::Bench);
    // The sitting begins one hour after rising, so this outing would last only 0.2 hours. With
    // rising at 6.0 it ends at 7.2, and the stay is expected from 7.0 to 7.5.
    const double outing_end = end > 0 ? end : r + 1.2;
    // The outing's own start of 0.0 does not become the start of the stay; the check below expects
    // the rising hour plus 1.0.
    people.mornings.emplace(elder, children::Outing{bench, 0.0, outing_end, ActivityCode::Sit});
    const DayPlan plan = t.plan(elder, 1, &people);
    const auto sits = with_activity(plan, ActivityCode::Sit);
    ASSERT_FALSE(sits.empty());
    EXPECT_DOUBLE_EQ(sits[0]->start, r + 1.0);
    EXPECT_DOUBLE_EQ(sits[0]->end, expect_end > 0 ? expect_end : r + 1.5);
    EXPECT_EQ(sits[0]->flag, 1);
  }
}

TEST(DayPlanBuilder, AFerrymanWithoutAWorkPlaceKeepsHisHomeAsPost) {
  Bare t;
  const std::uint32_t ferryman = t.person("ferryman");
  const DayPlan plan = t.plan(ferryman);
  const auto posts = with_activity(plan, ActivityCode::Guard);
  // The watch is split in two by midday, and both halves are expected even though there is no work
  // place to go to.
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_GE(posts[0]->start, 6.2);
  EXPECT_LT(posts[0]->start, 6.6);
  EXPECT_GE(posts[0]->end, 11.7);
  EXPECT_LT(posts[0]->end, 12.3);
  EXPECT_GE(posts[1]->end, 18.4);
  EXPECT_LT(posts[1]->end, 18.8);
  // The point is that of the home spot, so the home stands in for the missing post.
  EXPECT_EQ(posts[0]->place.point, (Point{0, 0}));
}

// A town whose hall (building 1, at (0, 60)) is guarded by the household living in building 0: persons of
// even index are its day guards, those of odd index its night guards (or, as `others`, non-guards). The hall's
// entry of the place's keyed lists holds four posts; with `ring` the hall has a footprint, so its ring has all
// eight points (the place's walk record has no obstacles).
struct Guarded {
  ov_rules::sample::PeopleRealmBuilder b;
  std::uint32_t household = 0;
  // The order matters to the tests: guards take posts by their index here, and the ring begins at
  // the point nearest the last one.
  std::vector<Point> posts = {{-6, 50}, {6, 50}, {-6, 70}, {6, 70}};

  Guarded(std::uint32_t guards, bool ring, bool odd_guards = true) {
    b.add_place({.name = b.text("Here"), .kind = b.text("town"), .centre = {0, 0}});
    b.add_building(0, {.trade = b.text("house")});
    b.add_building(0, {.trade = b.text("hall"), .origin = {0, 60}, .rot_cos = 1.0, .rot_sin = 0.0});
    b.realm().building_rects.push_back({.a = 4, .b = -4, .c = -5, .d = 5});
    // Footprints are listed in building order, the house first. Leaving out this second one leaves
    // the hall without a footprint, and so without a ring.
    if (ring) b.realm().building_rects.push_back({.a = 4, .b = -4, .c = -5, .d = 5});
    b.layout(0).keyed_1 = {
        {.key = 0, .spot = {.position = {0, 0}, .kind = b.text("door"), .number = 0, .flag = false}}};
    std::vector<ov_realm::Spot> list;
    for (const Point p : posts) list.push_back({.position = {p.x, p.z}, .kind = b.text("post"), .number = 1});
    // Key 1 is the building index of the hall; unlike the home spots, these groups are not keyed
    // by slot.
    b.layout(0).groups_12 = {{.key = 1, .spots = list}};
    // The hall is the household's work building; guards keep no building (the no-keeper bit).
    household = b.add_household(0, {.value_d = 1, .flag = true});
    for (std::uint32_t i = 0; i < guards; ++i) {
      // With `odd_guards` false, persons of odd index become goodwives. `Guarded(3, true, false)`
      // thus gives guards 0 and 2, both on the day shift, and nobody on the night shift.
      const bool guard = i % 2 == 0 || odd_guards;
      b.add_person(household, {.id = 500 + i * 31, .age = 2, .day_order = 30,
                               .role = b.text(guard ? "guard" : "goodwife"), .kin = b.text(i == 0 ? "head" : "kin")});
    }
  }
  std::shared_ptr<const realm::PeopleRealm> view;
  DayPlan plan(std::uint32_t p, std::uint32_t day = 1) {
    if (!view) view = realm::PeopleRealm::create(b.build());
    children::PlacePeople none;
    none.day = day;
    travel::TravelDay travel;
    travel.day = day;
    const PlanContext context{*view, travel, none, view->place(0), day};
    return build_day_plan(context, person_ref(*view, p));
  }
};

// The stays at a post or on a round, in plan order.
std::vector<const PlanEntry*> patrol_stays(const DayPlan& plan) {
  std::vector<const PlanEntry*> out;
  for (const PlanEntry& e : plan.entries) {
    // A tour has the activity `Stay`, so the activity alone would miss it; the second condition
    // brings it in.
    if (e.activity == ActivityCode::Guard || e.tour) out.push_back(&e);
  }
  return out;
}

// Squares are enough to tell which point is nearer, so no root is taken.
double squared(Point a, Point b) { return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z); }

TEST(GuardDay, ThreeDayGuardsShareThePostsAndTheRingByRank) {
  // Six guards make three per shift. The duty is (rank + 2 × half) mod 3, with 0 and 1 for the
  // posts and 2 for the tour. The morning therefore has 0, 1, 2 for ranks 0 to 2 and the afternoon
  // 2, 0, 1, so each half has both posts and the ring covered once.
  Guarded t(6, true);
  // Persons 0, 2 and 4 are the day guards, ranks 0, 1 and 2.
  const DayPlan rank0 = t.plan(0);
  const DayPlan rank1 = t.plan(2);
  const DayPlan rank2 = t.plan(4);
  const auto s0 = patrol_stays(rank0);
  const auto s1 = patrol_stays(rank1);
  const auto s2 = patrol_stays(rank2);
  ASSERT_EQ(s0.size(), 2u);
  ASSERT_EQ(s1.size(), 2u);
  ASSERT_EQ(s2.size(), 2u);
  // Rank 0: post 0 in the morning, the ring tour from ring point 4 in the afternoon.
  EXPECT_EQ(s0[0]->activity, ActivityCode::Guard);
  EXPECT_EQ(s0[0]->place.point, t.posts[0]);
  ASSERT_TRUE(s0[1]->tour);
  const std::vector<PlanLocation>& tour = *s0[1]->tour;
  ASSERT_EQ(tour.size(), 8u);
  EXPECT_EQ(s0[1]->mode, 4);
  EXPECT_EQ(s0[1]->activity, ActivityCode::Stay);
  // The ring begins at the point nearest the entry's last post, so a tour from point 4 has it halfway round.
  for (const PlanLocation& p : tour) {
    // Entry i of the tour is ring point (4 + i) mod 8, so entry 4 is ring point 0, the one nearest
    // the last post.
    EXPECT_LE(squared(tour[4].point, t.posts.back()), squared(p.point, t.posts.back()));
    EXPECT_EQ(p.kind, realm::kind_code(realm::SpotKind::Post));
    EXPECT_EQ(p.building, 1);
  }
  // The place of a touring stay is the first stop of its tour, so code that reads only the place
  // still gets a valid one.
  EXPECT_EQ(s0[1]->place, tour[0]);
  // Rank 1: post 1, then (3 mod 3 = 0) post 0.
  EXPECT_EQ(s1[0]->place.point, t.posts[1]);
  EXPECT_EQ(s1[1]->place.point, t.posts[0]);
  EXPECT_FALSE(s1[0]->tour);
  EXPECT_FALSE(s1[1]->tour);
  // Rank 2: the tour from point 4, then post 1.
  ASSERT_TRUE(s2[0]->tour);
  // Compared by contents: rank 2 walks in the morning the same round, from the same point, that
  // rank 0 walks in the afternoon.
  EXPECT_EQ(*s2[0]->tour, tour);
  EXPECT_EQ(s2[1]->place.point, t.posts[1]);
  EXPECT_EQ(s2[1]->activity, ActivityCode::Guard);
  // The patrols keep the shift's hours: to about 12.0, then from about 13.0 to about 18.6.
  for (const auto* stays : {&s0, &s1, &s2}) {
    EXPECT_NEAR((*stays)[0]->end, 12.0, 0.3);
    EXPECT_NEAR((*stays)[1]->start, 13.0, 0.2);
    EXPECT_NEAR((*stays)[1]->end, 18.6, 0.2);
  }
}

TEST(GuardDay, WithoutARingTheToursBecomePostTwo) {
  Guarded t(6, false);
  const DayPlan rank0 = t.plan(0);
  const DayPlan rank2 = t.plan(4);
  const auto s0 = patrol_stays(rank0);
  const auto s2 = patrol_stays(rank2);
  ASSERT_EQ(s0.size(), 2u);
  ASSERT_EQ(s2.size(), 2u);
  EXPECT_EQ(s0[0]->place.point, t.posts[0]);
  // Duty 2 keeps its turn in the rota and falls to post 2, so the other guards' posts do not move.
  // Rank 1 has no tour in either half and is not checked.
  EXPECT_EQ(s0[1]->place.point, t.posts[2]);
  EXPECT_FALSE(s0[1]->tour);
  EXPECT_EQ(s2[0]->place.point, t.posts[2]);
  EXPECT_EQ(s2[1]->place.point, t.posts[1]);
}

TEST(GuardDay, TwoGuardsOfOneShiftHaveNoTableAndKeepTheirPost) {
  Guarded t(3, true, false);  // guards 0 and 2, and a goodwife between them
  for (const std::uint32_t guard : {0u, 2u}) {
    const DayPlan plan = t.plan(guard);
    const auto stays = patrol_stays(plan);
    ASSERT_EQ(stays.size(), 2u) << guard;
    for (const PlanEntry* e : stays) {
      EXPECT_EQ(e->activity, ActivityCode::Guard) << guard;
      // Which of the four posts it is does not matter here; it only has to be one from the list.
      EXPECT_FALSE(e->tour) << guard;
      // b0, the work place: a post of the hall's list.
      EXPECT_NE(std::find(t.posts.begin(), t.posts.end(), e->place.point), t.posts.end()) << guard;
    }
    // Both halves use the one work place chosen for the day, so the guard does not change posts at
    // midday.
    EXPECT_EQ(stays[0]->place, stays[1]->place) << guard;
    EXPECT_NEAR(stays[0]->end, 12.0, 0.3);
    EXPECT_NEAR(stays[1]->end, 18.6, 0.2);
  }
}

TEST(GuardDay, AnOddNumberedGuardWalksTheNightShift) {
  Guarded t(6, true);
  // Person 1 is rank 0 of the night guards 1, 3 and 5: slot 1 is the ring tour, slot 0 post 0.
  const DayPlan plan = t.plan(1);
  ASSERT_GE(plan.entries.size(), 4u);
  // The plan runs from 4.0 to 28.0, so a night shift falls into two pieces: the tail of one night
  // opens the plan and the start of the next closes it. Rank 0 has duty (0 + 2) mod 3 = 2, the
  // tour, in the opening piece and duty 0 in the closing one.
  const PlanEntry& first = plan.entries[0];
  EXPECT_EQ(first.start, 4.0);
  ASSERT_TRUE(first.tour);
  EXPECT_EQ(first.tour->size(), 8u);
  EXPECT_NEAR(first.end, 6.2, 0.2);
  const PlanEntry& home = plan.entries[1];
  EXPECT_EQ(home.activity, ActivityCode::Idle);
  EXPECT_EQ(home.start, first.end);
  EXPECT_NEAR(home.end, 14.0, 0.5);
  const PlanEntry& evening = plan.entries[2];
  EXPECT_EQ(evening.start, home.end);
  EXPECT_NEAR(evening.end, 18.6, 0.2);
  const PlanEntry& last = plan.entries.back();
  EXPECT_EQ(last.activity, ActivityCode::Guard);
  EXPECT_EQ(last.place.point, t.posts[0]);
  EXPECT_NEAR(last.start, 18.6, 0.2);
  EXPECT_EQ(last.end, 28.0);
}

TEST(WorkPlace, TheTownsSmithWorksAtTheForgeOfTheSmithyHisHouseholdKeeps) {
  const auto view = realm::PeopleRealm::create(sample::town_realm());
  travel::TravelCache cache;
  const auto travel = cache.get(view, 1);
  std::uint32_t smith = 0;
  while (view->person(smith).role != realm::Role::Smith) ++smith;
  // Checks the sample itself first: if the smith's household kept another building, the count
  // below would fail for a reason that has nothing to do with the plan.
  ASSERT_EQ(fields::work_building(view->household(view->person(smith).person.household)), sample::kTownSmithy);
  const DayPlan plan = plan_of(*view, *travel, smith);
  // The forge is the smithy's indoor work spot: a place in the building with a floor height.
  const auto at_forge = std::count_if(plan.entries.begin(), plan.entries.end(), [](const PlanEntry& stay) {
    return stay.activity == ActivityCode::Hammer && stay.place.building == sample::kTownSmithy &&
           stay.place.height.has_value();
  });
  EXPECT_GE(at_forge, 1);
}

TEST(DayPlanBuilder, WatchmenWithoutAWatchHouseWalkTheNightRound) {
  Bare t;
  // Five spots in a row, at x from 0 to 40, give the round something to visit; at least four stops
  // are expected from them.
  for (int i = 0; i < 5; ++i) t.b.layout(0).spots_7.push_back({.position = {10.0 * i, 20}, .kind = t.b.text("market")});
  const std::uint32_t watchman = t.person("watchman");
  const DayPlan plan = t.plan(watchman);
  const PlanEntry& first = plan.entries.front();
  const PlanEntry& last = plan.entries.back();
  EXPECT_EQ(first.start, 4.0);
  EXPECT_EQ(first.mode, 4);
  // Fatal, because the next line reads through the tour.
  ASSERT_TRUE(first.tour);
  EXPECT_GE(first.tour->size(), 4u);
  EXPECT_GE(first.end, 5.2);
  EXPECT_LT(first.end, 5.6);
  EXPECT_EQ(last.end, 28.0);
  EXPECT_EQ(last.mode, 4);
  EXPECT_EQ(last.tour, first.tour);  // one shared round
  EXPECT_GE(last.start, 18.6);
  EXPECT_LT(last.start, 19.0);
}

TEST(DayPlanBuilder, WatchmenOfAWatchHouseStandAtThePostOrWalkTheRound) {
  Bare t;
  t.b.add_building(0, {.trade = t.b.text("watch house")});
  // The watch house is building 1, so its own spot is under key 1 × 4 + 0 = 4, while its post is
  // under key 1 in the groups. The two points differ, (50, 50) and (55, 50), so the checks can
  // tell a guard at the post from a round that starts at the house.
  t.b.layout(0).keyed_1.push_back({.key = 4, .spot = {.position = {50, 50}, .kind = t.b.text("post"), .number = 1}});
  t.b.layout(0).groups_12 = {{.key = 1, .spots = {{.position = {55, 50}, .kind = t.b.text("post")}}}};
  for (int i = 0; i < 5; ++i) t.b.layout(0).spots_7.push_back({.position = {10.0 * i, 20}, .kind = t.b.text("market")});
  std::vector<std::uint32_t> watch;
  // All three are added before the first plan, which fixes the view. Their order gives the ranks
  // 0, 1 and 2.
  for (int i = 0; i < 3; ++i) watch.push_back(t.person("watchman", 2, 30, false, i == 0 ? "head" : "kin"));
  // Rank 0 (night watch): the post place; rank 2 (night watch): the round from the watch house.
  const DayPlan first = t.plan(watch[0]);
  EXPECT_EQ(first.entries.front().activity, ActivityCode::Guard);
  EXPECT_EQ(first.entries.front().place.point, (Point{55, 50}));
  EXPECT_EQ(first.entries.back().end, 28.0);
  const DayPlan third = t.plan(watch[2]);
  ASSERT_TRUE(third.entries.front().tour);
  EXPECT_EQ(third.entries.front().mode, 4);
  EXPECT_EQ(third.entries.front().tour->front().point, (Point{50, 50}));
  // Rank 1 keeps the day watch: home in the morning, then his own post.
  const DayPlan second = t.plan(watch[1]);
  EXPECT_FALSE(with_activity(second, ActivityCode::Visit).empty());
}

TEST(DayPlanBuilder, ASmallChildPlaysInTheYardMorningAndAfternoon) {
  Bare t;
  // The child is given a household with an adult at its head, whose plan is not looked at.
  t.person("farmer");
  const std::uint32_t child = t.person("child", 0, 4, false, "child");
  const DayPlan plan = t.plan(child);
  std::vector<const PlanEntry*> play;
  for (const PlanEntry& e : plan.entries) {
    // Play is recognised by the stay's mode, whatever its activity.
    if (e.mode == 5) play.push_back(&e);
  }
  ASSERT_EQ(play.size(), 2u);
  EXPECT_GE(play[0]->start, 8.6);
  EXPECT_GE(play[0]->end, 10.2);
  EXPECT_LT(play[0]->end, 11.0);
  EXPECT_EQ(play[0]->spot, 4);
  EXPECT_GE(play[1]->start, 13.7);
  EXPECT_LT(play[1]->start, 14.3);
  EXPECT_GE(play[1]->end, 16.0);
  EXPECT_LT(play[1]->end, 16.8);
  EXPECT_EQ(plan.entries.back().end, 28.0);
}

TEST(WorkingDay, AFarWorkPlaceKeepsTheWorkerThereOverMidday) {
  struct Case {
    double field_x;
    bool lingers;  // far (more than 140 m): midday at the field; near: midday at home
  };
  // Both fields are close enough to be taken as the work place, so only the midday differs. A
  // distance of exactly 140 still counts as near.
  for (const Case c : {Case{200, true}, Case{140, false}}) {
    Bare t;
    t.b.layout(0).spots_10 = {{.position = {c.field_x, 0}, .kind = t.b.text("field"), .alt_name = t.b.text("pasture")}};
    const std::uint32_t farmer = t.person("farmer");
    const DayPlan plan = t.plan(farmer);
    EXPECT_EQ(with_activity(plan, ActivityCode::Linger).size(), c.lingers ? 1u : 0u) << c.field_x;
    const auto work = with_activity(plan, ActivityCode::Stay);
    bool on_field = false;
    for (const PlanEntry* e : work) on_field = on_field || (e->place.point.x == c.field_x && e->mode == 3);
    EXPECT_TRUE(on_field) << c.field_x;  // a pasture is worked moving about it
  }
}

TEST(WorkPlace, ACraftsmanHeadOfATownhouseWithAServingSpotWorksAtTheCounter) {
  struct Case {
    std::string_view form;
    std::string_view standing;
    bool counter;
  };
  // Against the first case, the second changes only the form of the house and the third only the
  // standing, so each shows that its condition is needed for the counter.
  const Case cases[] = {{"townhouse", "head", true}, {"cottage", "head", false}, {"townhouse", "kin", false}};
  for (const Case& c : cases) {
    Bare t;
    t.b.realm().buildings[0].kind = t.b.text(c.form);
    t.b.add_interior(
        0, 0, {.spots = {{.activity = t.b.text("serve"), .at = {1, 0, 1}, .point_b = {1, 2}, .spot_flag = true}}});
    t.b.realm().households[t.household].value_a = 0;
    const std::uint32_t p = t.person("craftsman", 2, 40, false, c.standing);
    t.view = realm::PeopleRealm::create(t.b.build());
    travel::TravelDay travel;
    children::PlacePeople people;
    const PlanContext context{*t.view, travel, people, t.view->place(0), 0};
    std::uint32_t stream = 1;
    const PlanLocation home = realm::home_location(*t.view, t.view->place(0), 0, 0);
    const auto w = choose_work_place(context, person_ref(*t.view, p), t.view->household(t.household), stream, home);
    ASSERT_TRUE(w) << c.form;
    // The flag is 1 in all three cases, so it does not tell the counter from other work places;
    // the word checked next does.
    EXPECT_EQ(w->flag, 1) << c.form;
    EXPECT_EQ(w->word == kCounterWord, c.counter) << c.form << " " << c.standing;
    EXPECT_EQ(stream, 1u);  // no draw
  }
}

}  // namespace
}  // namespace ov_rules::people::schedule
