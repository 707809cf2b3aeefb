/*
 * Builds small realms by hand and checks what the people rules' view of them answers. A
 * PeopleRealmBuilder is filled first, build() hands over the realm, and a PeopleRealm made from it
 * is asked for role codes, place spots, walk graphs and homes. Words are compared through the
 * numbers b.text() gives, so the same word has to give the same number each time it is asked for.
 * Stops on a bad index are checked with death tests, which gtest runs in a child process, so the
 * parent's view or cell stays as it was.
 */
#include "ov_rules/people/realm.hpp"

#include "ov_rules/sample/people_realm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace ov_rules::people::realm {
namespace {

using ov_realm::Spot;
using ov_rules::sample::PeopleRealmBuilder;

// A role or standing gets a code only when its word matches letter for letter: a capital, a
// trailing blank or a longer word such as "kinsman" falls to Other, and so does a text number past
// the table (999). Role and standing are judged apart, so "smith " with "head" still gives
// Standing::Head.
TEST(PeopleRealm, WorksOutRoleAndStandingCodesByExactText) {
  PeopleRealmBuilder b;
  b.add_place();
  const std::uint32_t h = b.add_household(0);
  struct Case {
    std::uint32_t role;
    std::uint32_t standing;
    Role role_code;
    Standing standing_code;
  };
  const Case cases[] = {
      {b.text("smith"), b.text("kin"), Role::Smith, Standing::Kin},
      {b.text("Smith"), b.text("kinsman"), Role::Other, Standing::Other},
      {b.text("smith "), b.text("head"), Role::Other, Standing::Head},
      {999, 999, Role::Other, Standing::Other},
      {b.text("musician"), b.text("keeper"), Role::Musician, Standing::Keeper},
      {b.text("farmer"), b.text("child"), Role::Farmer, Standing::Child},
  };
  for (const Case& c : cases) b.add_person(h, {.role = c.role, .kin = c.standing});
  // The persons were added in the order of the cases, so person i has to answer for case i in the
  // lists as well as in person(i).
  const PeopleRealm view(b.build());
  ASSERT_EQ(view.roles().size(), std::size(cases));
  for (std::uint32_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(view.roles()[i], cases[i].role_code) << i;
    EXPECT_EQ(view.house_roles()[i], cases[i].standing_code) << i;
    EXPECT_EQ(view.person(i).role, cases[i].role_code) << i;
  }
  EXPECT_DEATH(view.person(6), "the len is 6 but the index is 6");
}

// With no places at all even index 0 is out of range, and both lookups stop on it instead of
// giving back something empty.
TEST(PeopleRealm, StopsOnAPlacePastThePlaces) {
  PeopleRealmBuilder b;
  const PeopleRealm empty(b.build());
  EXPECT_DEATH(empty.place(0), "index out of bounds: the len is 0 but the index is 0");
  EXPECT_DEATH(empty.walk_graph(0), "the len is 0 but the index is 0");
}

// A kind number past the text table reads as an empty word, while a place number past the places
// stops the program.
TEST(PeopleRealm, PlaceKindReadsTheKindText) {
  PeopleRealmBuilder b;
  b.add_place({.kind = b.text("village")});
  b.add_place({.kind = 12345});
  const auto realm = b.build();
  EXPECT_EQ(place_kind(*realm, 0), "village");
  EXPECT_EQ(place_kind(*realm, 1), "");
  EXPECT_DEATH(place_kind(*realm, 2), "the len is 2 but the index is 2");
}

// Parts of the view are built on first use. Eight threads ask for the same five parts together,
// and equal addresses show that they share one built object instead of each getting its own.
TEST(PeopleRealm, BuildsEachPartOnceForEightThreadsAskingAtOnce) {
  PeopleRealmBuilder b;
  // The places lie 1000 apart and have one bench and a one-polygon walk record each, so a mix-up
  // between places or parts would show in the checks below.
  for (int p = 0; p < 3; ++p) {
    const std::uint32_t place = b.add_place({.centre = {p * 1000.0, 0.0}});
    b.layout(place).spots_4 = {Spot{.position = {p * 1000.0 + 5, 0}, .kind = b.text("bench")}};
    b.walk(place) = ov_rules::sample::walk_record({{0, 0}, {1, 0}}, {{0, 1}}, {ov_rules::sample::square(0, 0, 0.5)});
  }
  b.realm().way_graph.nodes = {{0, 0}, {1000, 0}};
  b.realm().way_graph.offsets = {0, 0, 0};
  b.realm().herds = {{.kind = 3}};
  const auto view = PeopleRealm::create(b.build());
  std::vector<const PlaceSpots*> spots(8);
  std::vector<const nav::WalkGraph*> walks(8);
  std::vector<const ways::WayIndex*> indexes(8);
  std::vector<const travel::PlaceLists*> lists(8);
  std::vector<const std::vector<travel::HerdSummary>*> herds(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs. The
    // result vectors have their full size beforehand and each thread writes only its own slot, so
    // they need no lock.
    threads.emplace_back([&, t] {
      spots[t] = &view->place(1);
      walks[t] = &view->walk_graph(2);
      indexes[t] = &view->way_cells();
      lists[t] = &view->place_lists();
      herds[t] = &view->herds();
    });
  }
  // The joins must come before the comparisons: until then the slots may still be being written.
  for (std::thread& t : threads) t.join();
  for (int t = 1; t < 8; ++t) {
    EXPECT_EQ(spots[t], spots[0]);
    EXPECT_EQ(walks[t], walks[0]);
    EXPECT_EQ(indexes[t], indexes[0]);
    EXPECT_EQ(lists[t], lists[0]);
    EXPECT_EQ(herds[t], herds[0]);
  }
  EXPECT_EQ(spots[0]->place, 1u);
  ASSERT_EQ(spots[0]->spots_a.size(), 1u);
  EXPECT_EQ(spots[0]->spots_a[0].kind, kind_code(SpotKind::Bench));
  EXPECT_EQ(walks[0]->polygons.size(), 1u);
  EXPECT_EQ(indexes[0]->cells.size(), 2u);
  // Asking again after the threads are done gives the same object, so references handed out
  // earlier still point at the part in use.
  EXPECT_EQ(&view->place(1), spots[0]);
}

// A builder that asks for the cell it is filling could never finish, so the cell stops the program
// with a message.
TEST(OnceCell, StopsABuilderThatAsksForItsOwnCell) {
  OnceCell<int> cell;
  EXPECT_DEATH(cell.get_or_build([&] { return cell.get_or_build([] { return 1; }) + 1; }), "asked for itself");
  // The stop above happened in the death test's child process, so this cell is still empty and can
  // be built normally.
  EXPECT_EQ(cell.built(), nullptr);
  EXPECT_EQ(cell.get_or_build([] { return 7; }), 7);
  // The second builder is not used once a value is held: the answer stays 7, not 8.
  EXPECT_EQ(cell.get_or_build([] { return 8; }), 7);
}

// An exception from the builder reaches the caller and leaves nothing behind, so a later call can
// try again with another builder.
TEST(OnceCell, AFailedBuildLeavesTheCellEmpty) {
  OnceCell<int> cell;
  EXPECT_THROW(cell.get_or_build([]() -> int { throw std::runtime_error("no"); }), std::runtime_error);
  EXPECT_EQ(cell.built(), nullptr);
  EXPECT_EQ(cell.get_or_build([] { return 3; }), 3);
}

// Each numbered layout list ends up under a named member of the place's spots. The two sample
// spots differ in their fields, so a list or field wired to the wrong target gives a wrong value
// or size.
TEST(PlaceSpots, ConvertsTheLayoutListByList) {
  PeopleRealmBuilder b;
  b.add_place();
  ov_realm::PlaceSpots& l = b.layout(0);
  const Spot full{.position = {1, 2}, .heading = 0.5, .kind = b.text("innSeat"), .number = 3, .flag = true,
                  .alt_name = b.text("garden"), .alt_point = ov_realm::Point{4, 5}, .extra = 1.25};
  const Spot door{.position = {7, 8}, .kind = b.text("Door"), .number = -1};
  // Key 4 stands twice on purpose: in a keyed list the later entry replaces the earlier, so three
  // entries give two spots.
  l.keyed_1 = {{4, door}, {8, full}, {4, full}};
  // The same rule holds for keyed groups: the later group under 4, with one spot, replaces the one
  // with two instead of being joined to it.
  l.groups_2 = {{4, {door, full}}, {4, {door}}};
  // Keys are turned into signed numbers, so 0xFFFFFFFF has to be found under -1.
  l.keyed_3 = {{0xFFFFFFFFu, door}};
  l.spots_4 = {full};
  // The empty set in the middle must be kept, since dropping it would move the third set from
  // index 2 to index 1.
  l.spot_sets_6 = {{door}, {}, {full, door}};
  l.spots_10 = {door};
  // Unlike the keyed maps, this list keeps its order and its repeated keys: 2, 1, 2 stays three
  // entries, neither sorted nor merged.
  l.groups_12 = {{2, {door}}, {1, {full}}, {2, {}}};
  l.groups_13 = {{5, {door}}};
  // The cluster's first list becomes the venue's seats and its second the standing places; their
  // sizes, 1 and 2, tell them apart.
  l.clusters_14 = {{.key = 7, .first = {full}, .second = {door, door}, .spot_a = door, .spot_b = full}};
  l.keyed_16 = {{11, full}};
  const PeopleRealm view(b.build());
  const PlaceSpots& s = view.place(0);
  ASSERT_EQ(s.home_spots.size(), 2u);
  const PlanLocation& seat = s.home_spots.at(4);  // the later entry with key 4 holds
  EXPECT_EQ(seat.look_at, (Point{4, 5}));
  EXPECT_EQ(seat.height, 1.25);
  EXPECT_EQ(seat.word, b.text("garden"));
  EXPECT_EQ(seat.point, (Point{1, 2}));
  EXPECT_EQ(seat.heading, 0.5);
  EXPECT_EQ(seat.building, 3);
  EXPECT_EQ(seat.flag, 1);
  EXPECT_EQ(seat.kind, kind_code(SpotKind::InnSeat));
  const PlanLocation& d = s.home_spots.at(8);
  EXPECT_EQ(d.kind, kind_code(SpotKind::InnSeat));
  EXPECT_EQ(s.home_spot_lists.at(4).size(), 1u);
  EXPECT_EQ(s.keyed_spots.at(-1).kind, kind_code(SpotKind::Yard));  // "Door" is no spot kind
  EXPECT_FALSE(s.keyed_spots.at(-1).look_at || s.keyed_spots.at(-1).height || s.keyed_spots.at(-1).word);
  EXPECT_EQ(s.spots_a.size(), 1u);
  EXPECT_EQ(s.stall_groups.size(), 3u);
  EXPECT_EQ(s.stall_groups[2].size(), 2u);
  EXPECT_EQ(s.spots_f.size(), 1u);
  ASSERT_EQ(s.keyed_spot_lists.size(), 3u);
  EXPECT_EQ(s.keyed_spot_lists[0].first, 2);
  EXPECT_EQ(s.keyed_spot_lists[1].first, 1);
  EXPECT_EQ(s.keyed_spot_map.at(5).size(), 1u);
  ASSERT_EQ(s.venues.size(), 1u);
  EXPECT_EQ(s.venues[0].number, 7);
  EXPECT_EQ(s.venues[0].seats.size(), 1u);
  EXPECT_EQ(s.venues[0].standing.size(), 2u);
  EXPECT_EQ(s.venues[0].spot_a.point, (Point{7, 8}));
  EXPECT_EQ(s.keyed_spots_2.count(11), 1u);
}

// No layout is set for the place, so its layout lists come out empty, yet its building list still
// has one entry for each building. An entry without an interior is an empty optional, which keeps
// the index equal to the building's number in the place.
TEST(PlaceSpots, APlacePastTheLayoutsStillGetsItsBuildings) {
  PeopleRealmBuilder b;
  b.add_place();
  b.add_building(0);
  b.add_building(0);
  const PeopleRealm view(b.build());
  const PlaceSpots& s = view.place(0);
  EXPECT_TRUE(s.home_spots.empty() && s.venues.empty() && s.stall_groups.empty());
  ASSERT_EQ(s.building_spots.size(), 2u);
  EXPECT_FALSE(s.building_spots[0]);
  EXPECT_TRUE(s.merchant_stalls.empty());
}

TEST(PlaceSpots, StopsOnABuildingRunPastTheBuildings) {
  PeopleRealmBuilder b;
  b.add_place();
  // The run claims three buildings where the realm has none. The view can still be made; the stop
  // comes when the place is asked for, and it names index 2, the last of the run.
  b.realm().places[0].building_count = 3;
  const PeopleRealm view(b.build());
  EXPECT_DEATH(view.place(0), "the len is 0 but the index is 2");
}

// A building at (100, 50) turned a quarter (cos 0, sin 1), base height 2, with the interior below.
class IndoorSpotTest : public ::testing::Test {
 protected:
  // With cos 0 and sin 1 a local point (x, z) lands at (100 + z, 50 - x), so swapped axes or a
  // wrong sign show up at once. The spots are chosen to reach the different ways an action and a
  // group are settled.
  void SetUp() override {
    b_.add_place();
    b_.add_building(0, {.origin = {100, 50}, .rot_cos = 0.0, .rot_sin = 1.0, .base_height = 2.0});
    ov_realm::RealmInterior in;
    in.rooms = {{.byte_a = 9}};
    in.fixtures = {{.kind = b_.text("ironstove"), .at = {1, 0.5, 2}, .ref_a = 0, .ref_b = 2},
                   {.kind = b_.text("longTable"), .at = {3, 0.75, 4}, .ref_a = 0, .ref_b = 1}};
    // An empty group is stored as 0. The standing point and the approach point differ in place and
    // height, so the two cannot be confused in the checks.
    const auto spot = [&](std::string_view action, std::string_view group, std::int32_t fixture) {
      return ov_realm::InteriorSpot{.activity = b_.text(action), .work = group.empty() ? 0 : b_.text(group),
                                    .at = {1, 1.5, 0}, .dir_x = 0, .dir_z = 1, .room = 0, .value_a = -1,
                                    .value_b = 4, .fixture = fixture, .point_b = {2, 0}, .height_b = 0.25,
                                    .spot_flag = true};
    };
    in.spots = {spot("stand", "", 0),   spot("stand", "", -1),  spot("work", "cook", -1), spot("work", "Cook", -1),
                spot("throne", "", -1), spot("sit", "", -1),     spot("dance", "", -1),   spot("pray", "bench", 7)};
    // Spot 5 gets a zero direction and a room past the one room given, to reach both fallbacks.
    in.spots[5].dir_z = 0;
    in.spots[5].room = 5;
    b_.add_interior(0, 0, in);
  }
  PeopleRealmBuilder b_;
};

// "dance" is no known action and is dropped, so "pray", eighth in the input, comes out at index 6.
// The table made from the longTable fixture follows the spots at index 7; the ironstove adds no
// entry of its own.
TEST_F(IndoorSpotTest, PlacesInteriorSpotsInTheWorldWithTheirActions) {
  const std::uint32_t throne = b_.text("throne");
  const std::uint32_t stand = b_.text("stand");
  const PeopleRealm view(b_.build());
  const auto& list = view.place(0).building_spots.at(0);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 8u);  // seven known actions and the table
  const auto& s = *list;
  struct Case {
    std::uint8_t action;
    std::uint32_t group;
  };
  // Standing at the ironstove turns into cooking, as does work with the group "cook"; "Cook" with
  // a capital stays plain work. "throne" and "pray" both become sitting. Without a group word,
  // "stand" and "throne" serve as their own group, while plain "sit" keeps 0.
  const Case cases[] = {{kActCook, stand}, {kActStand, stand}, {kActCook, b_.text("cook")}, {kActWork, b_.text("Cook")},
                        {kActSit, throne}, {kActSit, 0},       {kActSit, b_.text("bench")}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(s[i].action, cases[i].action) << i;
    EXPECT_EQ(s[i].group, cases[i].group) << i;
  }
  // Local (1, 0) lands at (100 + 0 + 0, 50 − 1 + 0); heights lie on the base height.
  EXPECT_EQ(s[0].pos.x, 100.0);
  EXPECT_EQ(s[0].pos.z, 49.0);
  EXPECT_EQ(s[0].pos.y, 3.5);
  EXPECT_EQ(s[0].approach, (Point{100, 48}));
  EXPECT_EQ(s[0].approach_y, 2.25);
  EXPECT_EQ(s[0].local.x, 1.0);
  EXPECT_EQ(s[0].prop, b_.text("ironstove"));
  EXPECT_EQ(s[1].prop, 0u);
  EXPECT_EQ(s[0].room_byte, 9);
  EXPECT_EQ(s[5].room_byte, 0);  // room 5 is past the room list
  EXPECT_EQ((s[0].extra), (std::array<std::int32_t, 2>{-1, 4}));
  // Direction (0, 1) turned: hx = 1, hz = 0, so the heading is atan2(−1, −0).
  EXPECT_DOUBLE_EQ(s[0].heading, std::atan2(-1.0, -0.0));
  // A spot without a direction gets heading 0. The formula alone would not give that, as atan2(-0,
  // -0) is -pi.
  EXPECT_EQ(s[5].heading, 0.0);
  const IndoorSpot& table = s[7];
  EXPECT_EQ(table.action, kActTable);
  // Local (3, 4) lands at (100 + 4, 50 - 3) = (104, 47). A table has no approach point of its own,
  // so its position is used for both.
  EXPECT_EQ(table.pos.x, 104.0);
  EXPECT_EQ(table.pos.z, 47.0);
  EXPECT_EQ(table.approach, (Point{104, 47}));
  EXPECT_EQ(table.approach_y, 2.75);
  EXPECT_EQ((table.extra), (std::array<std::int32_t, 2>{1, -1}));
  EXPECT_EQ(table.flag, 1);
  EXPECT_DOUBLE_EQ(table.heading, std::atan2(-1.0, -0.0));
}

// Home spots are keyed by building × 4 + slot. home_location tries the exact key, then slot 0 of
// the same building, then the place's centre; household_home accepts the exact key only.
TEST(Homes, HomeLocationFallsBackToSlotZeroThenThePlaceCentre) {
  PeopleRealmBuilder b;
  b.add_place({.centre = {30, 40}});
  b.layout(0).keyed_1 = {{3 * 4, Spot{.position = {1, 1}, .kind = b.text("door")}},
                         {5 * 4 + 1, Spot{.position = {2, 2}, .kind = b.text("door")}}};
  const std::uint32_t h = b.add_household(0, {.value_a = 3, .value_b = 2});
  const std::uint32_t person = b.add_person(h);
  const std::uint32_t h2 = b.add_household(0, {.value_a = 5, .value_b = 1});
  const std::uint32_t person2 = b.add_person(h2);
  const PeopleRealm view(b.build());
  const PlaceSpots& s = view.place(0);
  // Key 3 × 4 + 2 = 14 is missing, so the spot under 12, slot 0 of building 3, is taken.
  EXPECT_EQ(home_location(view, s, 3, 2).point, (Point{1, 1}));
  EXPECT_EQ(home_location(view, s, 5, 1).point, (Point{2, 2}));
  // Building 9 has no spot at all, so the answer is a door at the place's centre that belongs to
  // no building (-1).
  const PlanLocation centre = home_location(view, s, 9, 0);
  EXPECT_EQ(centre.point, (Point{30, 40}));
  EXPECT_EQ(centre.kind, kind_code(SpotKind::Door));
  EXPECT_EQ(centre.building, -1);
  EXPECT_EQ(household_home(view, s, person), std::nullopt);  // no fallback to slot 0
  EXPECT_EQ(household_home(view, s, person2)->point, (Point{2, 2}));
  EXPECT_DEATH(household_home(view, s, 2), "the len is 2 but the index is 2");
}

// With 0 as the third argument the key is the person's id modulo the last argument. The order is
// by that key and not by the id itself, and persons with equal keys follow their index.
TEST(Homes, SeededPersonOrderSortsByKeyThenIndex) {
  PeopleRealmBuilder b;
  b.add_place();
  const std::uint32_t h = b.add_household(0);
  for (const std::uint32_t id : {1009u + 5u, 5u, 3u, 2018u}) b.add_person(h, {.id = id});
  const PeopleRealm view(b.build());
  std::vector<std::uint32_t> persons = {0, 1, 2, 3};
  // Ids 1014 and 5 both give key 5 under 1009, so persons 0 and 1 tie and the lower index goes
  // first.
  seeded_person_order(view, persons, 0, 1009);  // keys 5, 5, 3, 0
  EXPECT_EQ(persons, (std::vector<std::uint32_t>{3, 2, 0, 1}));
  seeded_person_order(view, persons, 0, 997);  // keys 17, 5, 3, 24
  EXPECT_EQ(persons, (std::vector<std::uint32_t>{2, 1, 0, 3}));
}

// Without a usable seat there is no inn: a building with bar places only, one without a list, and
// a number below or past the list all give nothing.
TEST(Homes, InnSpotsTakeSeatsBarPlacesAndTheStage) {
  PeopleRealmBuilder b;
  b.add_place();
  b.add_building(0);
  b.add_building(0);
  b.add_building(0);
  const std::uint32_t bar = b.text("bar");
  const std::uint32_t pray = b.text("pray");
  const auto spot = [](std::uint8_t action, std::uint32_t group, std::uint32_t prop) {
    IndoorSpot s;
    s.action = action;
    s.group = group;
    s.prop = prop;
    s.flag = 1;
    s.extra = {-1, 0};
    s.approach = {1, 2};
    s.approach_y = 3;
    s.heading = 0.25;
    return s;
  };
  std::vector<std::optional<std::vector<IndoorSpot>>> buildings(3);
  buildings[0] = std::vector<IndoorSpot>{spot(kActStand, 0, bar)};  // bar places only
  IndoorSpot claimed = spot(kActSit, 0, 0);
  claimed.extra[0] = 1;
  IndoorSpot upstairs = spot(kActSit, 0, 0);
  upstairs.room_byte = 1;
  // Of the five sitting spots here, the one for prayer, the claimed one and the one with room byte
  // 1 are turned away. Of the two standing spots only the one at the bar counts, and the playing
  // spot becomes the stage.
  buildings[1] = std::vector<IndoorSpot>{spot(kActSit, pray, 0), spot(kActSit, 0, 0), claimed, upstairs,
                                         spot(kActStand, 0, bar), spot(kActStand, 0, 999), spot(kActPlay, 0, 0),
                                         spot(kActSit, 12345, 0)};
  const PeopleRealm view(b.build());
  EXPECT_EQ(inn_spots(view, buildings, 0), std::nullopt);
  EXPECT_EQ(inn_spots(view, buildings, 2), std::nullopt);
  EXPECT_EQ(inn_spots(view, buildings, -1), std::nullopt);
  EXPECT_EQ(inn_spots(view, buildings, 3), std::nullopt);
  const auto inn = inn_spots(view, buildings, 1);
  ASSERT_TRUE(inn);
  ASSERT_EQ(inn->seats.size(), 2u);  // the plain seat and the seat whose group word is past the table
  EXPECT_EQ(inn->seats[0].kind, kind_code(SpotKind::InnSeat));
  // The inn's spots take the approach point and its height, not the position of the seat itself,
  // which was left unset here.
  EXPECT_EQ(inn->seats[0].height, 3.0);
  EXPECT_EQ(inn->seats[0].point, (Point{1, 2}));
  EXPECT_EQ(inn->seats[0].building, 1);
  EXPECT_EQ(inn->seats[0].heading, 0.25);
  ASSERT_EQ(inn->bar.size(), 1u);
  EXPECT_EQ(inn->bar[0].kind, kind_code(SpotKind::InnStand));
  ASSERT_TRUE(inn->stage);
  EXPECT_EQ(inn->stage->kind, kind_code(SpotKind::InnStage));
}

}  // namespace
}  // namespace ov_rules::people::realm
