// The people system in the test town with scripted players: heed reads the players' drawn weapons, horses
// and rooms from their components, persons push past each other, and a death in the fights ends in a
// funeral with its lament. Each test drives the whole simulation step, not the people's pieces.
#include "ov_rules/sample/people_town.hpp"
#include "ov_rules/weather.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/systems/graves.hpp"
#include "ov_sim/systems/law/state.hpp"
#include "ov_sim/systems/people/system.hpp"
#include "ov_sim/testing/town_sim.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_sim::systems::people {
namespace {

using ov_sim::testing::TownSim;

// The smith, head of the household living in slot 0 of the first house (building 4, origin (−60, 70)).
constexpr std::uint32_t kTownSmith = 3;
constexpr double kTownSmithHouseX = -60.0;
constexpr double kTownSmithHouseZ = 70.0;

People& town_people(TownSim& town) { return town.sim().world.resource_mut<People>(); }

Person& town_person(TownSim& town, std::uint32_t realm_index) {
  People& people = town_people(town);
  const std::optional<std::size_t> slot = people.find(realm_index);
  if (!slot) ov_base::fatal("person {} is not about", realm_index);
  return people.persons[*slot];
}

bool in_heed_category(std::string_view text, HeedLine line) {
  const std::span<const std::string_view> lines = heed_lines(line);
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Whether `text` is a heed line (some lines belong to two categories, the indoor and the outdoor order).
bool is_heed_line(std::string_view text) {
  for (std::size_t c = 0; c < kHeedLineCount; ++c) {
    if (in_heed_category(text, static_cast<HeedLine>(c))) return true;
  }
  return false;
}

// Adds the texts said in `out` to each speaker's list, in order.
void heed_lines_said(const StepOutput& out, std::map<std::uint32_t, std::vector<std::string_view>>& said) {
  for (const events::Event& e : out.events) {
    const PersonCall* call = e.get<PersonCall>();
    if (call != nullptr && call->text) said[call->speaker].push_back(*call->text);
  }
}

// `realm` with a play square and circle round the whole town: the test town has none, and the body
// movement keeps players inside them.
std::shared_ptr<const ov_realm::Realm> playable(std::shared_ptr<ov_realm::Realm> realm) {
  realm->header.centre = 0;
  realm->header.half_extent = 1000.0;
  realm->header.centre_point = ov_realm::Point{0.0, 0.0};
  realm->header.extra_value = 1000.0;
  return realm;
}

std::shared_ptr<const ov_realm::Realm> playable_town() {
  return playable(std::make_shared<ov_realm::Realm>(*ov_rules::sample::town_realm()));
}


bool town_watch(TownSim& town, std::uint32_t realm_index) {
  return is_watch(*town.sim().world.resource<world_data::Realm>().realm, realm_index);
}

fighting::Combat& town_combat(TownSim& town, std::uint32_t player) {
  auto entity = find_entity_mut(town.sim().world, player);
  if (!entity) ov_base::fatal("no player {}", player);
  return *entity->get_mut<fighting::Combat>();
}

// The test town whose houses have one room over their whole floor (local −5..10 by −5..7, as their walking
// graph), so that a player stepping in is in the household's room.
std::shared_ptr<const ov_realm::Realm> town_with_house_rooms() {
  auto realm = std::make_shared<ov_realm::Realm>(*ov_rules::sample::town_realm());
  ov_realm::IndoorGraph g;
  const int width = 16;
  const int depth = 13;
  const auto node = [](int i, int j) { return static_cast<std::uint32_t>(i + j * width); };
  for (int j = 0; j < depth; ++j) {
    for (int i = 0; i < width; ++i) g.nodes.push_back({-5.0 + i, 0.0, -5.0 + j});
  }
  for (int j = 0; j < depth; ++j) {
    for (int i = 0; i < width; ++i) {
      if (j > 0) g.neighbours.push_back(node(i, j - 1));
      if (i > 0) g.neighbours.push_back(node(i - 1, j));
      if (i + 1 < width) g.neighbours.push_back(node(i + 1, j));
      if (j + 1 < depth) g.neighbours.push_back(node(i, j + 1));
      g.offsets.push_back(static_cast<std::uint32_t>(g.neighbours.size()));
    }
  }
  g.tagged = {{.node = node(5, 0), .tag = 2}};
  g.entries = {{.value = 0, .node = node(5, 0), .at = {0.0, -5.5}}};
  for (ov_realm::IndoorGraph& graph : realm->indoor_graphs) graph = g;
  for (ov_realm::RealmInterior& in : realm->interiors) {
    in.floors = {{.area = {-5.0, -5.0, 10.0, 7.0}, .height_start = 0.0, .height_end = 0.0, .axis = 0}};
    for (ov_realm::InteriorRoom& room : in.rooms) {
      room.area = {-5.0, -5.0, 10.0, 7.0};
      room.top = 3.0;
    }
  }
  return playable(realm);
}

TEST(PeopleInTown, TheNightWatchAndTheNightShiftAreAwakeByNightAndEveryoneElseSleeps) {
  // Watchmen 10 and 12 (ranks 0 and 2) keep the night watch; guard 13 and beacon watcher 15 (odd persons)
  // the night shift. Watchman 11 and guard 14 work by day.
  TownSim town(12.0, playable_town());
  town.add_player(-40.0, -30.0);
  for (int i = 0; i < 40; ++i) town.step();
  std::size_t night_workers = 0;
  std::size_t sleepers = 0;
  for (const Person& p : town_people(town).persons) {
    if (p.gone != 0) continue;
    const bool night_work = p.realm_index == 10 || p.realm_index == 12 || p.realm_index == 13 || p.realm_index == 15;
    EXPECT_EQ(p.night_sleeper, night_work ? 0 : 1) << "person " << p.realm_index;
    (night_work ? night_workers : sleepers) += 1;
  }
  EXPECT_GT(night_workers, 0u);
  EXPECT_GT(sleepers, 0u);
}

TEST(PeopleInTown, APersonNearAnArmedPlayerOnFootGrowsUneasyAndCalmsOnceTheBladeIsAway) {
  struct Case {
    std::string name;
    bool sheathed;
    std::uint32_t horse;  // 0: on foot
    bool uneasy;
  };
  const std::vector<Case> cases = {
      {"a drawn weapon on foot", false, 0, true},
      {"a drawn weapon on horseback", false, 9, false},
      {"weapons put away", true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TownSim town(12.0, playable_town());
    const std::uint32_t player = town.add_player(0.0, 0.0);
    town_combat(town, player).sheathed = true;
    for (int i = 0; i < 40; ++i) town.step();
    // A calm person in the open, taken over and set down 5 m north of the player.
    std::optional<std::uint32_t> picked;
    for (const Person& p : town_people(town).persons) {
      if (p.indoors == 0 && p.held == 0 && p.mode == 0 && !town_watch(town, p.realm_index)) {
        picked = p.realm_index;
        break;
      }
    }
    ASSERT_TRUE(picked.has_value());
    auto& orders = town.sim().world.resource_mut<PeopleOrders>().list;
    orders.push_back({0, *picked, HoldOrder{1}});
    orders.push_back({0, *picked, ReleaseOrder{0.0, 0.0, -5.0, 0.0, 0, 0}});
    town.step();
    town_combat(town, player).sheathed = c.sheathed;
    if (c.horse != 0) {
      // A real horse under the player: riders of a horse that does not exist are set down.
      const std::uint32_t horse = spawn_horse(town.sim().world, 0.0, 0.0, 0.0);
      give_horse(town.sim().world, horse, player);
      find_entity_mut(town.sim().world, player)->get_mut<riding::Rider>()->horse = horse;
    }
    bool was_uneasy = false;
    for (int i = 0; i < 10; ++i) {
      town.step();
      was_uneasy = was_uneasy || town_person(town, *picked).mode == mode_code(HeedMode::Uneasy);
    }
    EXPECT_EQ(was_uneasy, c.uneasy);
    if (!c.uneasy) continue;
    town_combat(town, player).sheathed = true;
    for (int i = 0; i < 100; ++i) town.step();
    EXPECT_EQ(town_person(town, *picked).mode, mode_code(HeedMode::Calm)) << "2 s after the blade went away";
  }
}

TEST(PeopleInTown, AHouseholdWakesForAnArmedIntruderAtNightWarnsHimAndCalmsOnceHeIsOut) {
  TownSim town(5.0, town_with_house_rooms());
  const std::uint32_t player = town.add_player(kTownSmithHouseX, kTownSmithHouseZ - 25.0);
  for (int i = 0; i < 40; ++i) town.step();
  {
    const Person& smith = town_person(town, kTownSmith);
    ASSERT_EQ(smith.indoors, 1u) << "asleep at home at five";
    ASSERT_EQ(smith.room, 4);
  }
  town.move_player(player, kTownSmithHouseX + 1.0, kTownSmithHouseZ);
  std::map<std::uint32_t, std::vector<std::string_view>> said;  // by speaker
  std::optional<std::uint32_t> chaser;
  for (int i = 0; i < 200 && !chaser; ++i) {
    heed_lines_said(town.step(), said);
    for (const Person& p : town_people(town).persons) {
      if (p.mode == mode_code(HeedMode::ChasingOut) && p.heed_target == player) chaser = p.realm_index;
    }
  }
  ASSERT_TRUE(chaser.has_value()) << "someone of the house woke and chases the intruder out";
  const ov_realm::Realm& realm = *town.sim().world.resource<world_data::Realm>().realm;
  EXPECT_EQ(realm.persons[*chaser].household, realm.persons[kTownSmith].household);
  {
    const auto entity = find_entity(town.sim().world, player);
    ASSERT_TRUE(entity.has_value());
    EXPECT_EQ(entity->get<doors::Indoors>()->inside, 1u) << "the doors system put him in the room";
  }
  ASSERT_EQ(said[*chaser].size(), 1u);
  EXPECT_TRUE(in_heed_category(said[*chaser][0], HeedLine::IntruderAtNight)) << said[*chaser][0];
  // One warning counts from the start: the angry one follows 16 s after the chase began.
  for (int i = 0; i < 16 * 30 + 10; ++i) heed_lines_said(town.step(), said);
  ASSERT_EQ(said[*chaser].size(), 2u);
  EXPECT_TRUE(in_heed_category(said[*chaser][1], HeedLine::OrderOutIndoors)) << said[*chaser][1];
  EXPECT_EQ(town_person(town, *chaser).mode, mode_code(HeedMode::ChasingOut));
  // Out of the house: he is let go.
  town.move_player(player, kTownSmithHouseX, kTownSmithHouseZ - 25.0);
  for (int i = 0; i < 30; ++i) town.step();
  EXPECT_EQ(town_person(town, *chaser).mode, mode_code(HeedMode::Calm));
}

TEST(PeopleInTown, TwoWalkersMeetingHeadOnPassEachOther) {
  TownSim town(12.0, playable_town());
  const std::uint32_t player = town.add_player(0.0, 40.0);
  town_combat(town, player).sheathed = true;
  for (int i = 0; i < 40; ++i) town.step();
  std::vector<std::uint32_t> picked;
  for (const Person& p : town_people(town).persons) {
    if (picked.size() < 2 && p.held == 0 && p.mode == 0 && !town_watch(town, p.realm_index)) {
      picked.push_back(p.realm_index);
    }
  }
  ASSERT_EQ(picked.size(), 2u);
  // Both set down on the open road east of the market, 10 m apart, and sent to each other's place.
  auto& orders = town.sim().world.resource_mut<PeopleOrders>().list;
  for (const std::uint32_t p : picked) {
    const double from = p == picked[0] ? 40.0 : 50.0;
    orders.push_back({0, p, HoldOrder{1}});
    orders.push_back({0, p, ReleaseOrder{from, 0.0, 0.0, 0.0, 2, 0}});
    orders.push_back({0, p, SummonOrder{0, 1.35, 1, 90.0 - from, 0.0}});
  }
  town.step();
  // Taken away from their day: a push is not held back by the way to their plan spots.
  for (const std::uint32_t p : picked) town_person(town, p).plan_entry.reset();
  double closest = 100.0;
  double aside = 0.0;
  for (int i = 0; i < 400; ++i) {
    town.step();
    const Person& a = town_person(town, picked[0]);
    const Person& b = town_person(town, picked[1]);
    closest = std::min(closest, std::hypot(a.x - b.x, a.z - b.z));
    aside = std::max({aside, std::fabs(a.z), std::fabs(b.z)});
  }
  EXPECT_GT(closest, 0.3) << "nobody walked through anybody";
  EXPECT_GT(aside, 0.2) << "one stepped aside";
  EXPECT_LT(std::hypot(town_person(town, picked[0]).x - 50.0, town_person(town, picked[0]).z), 1.0);
  EXPECT_LT(std::hypot(town_person(town, picked[1]).x - 40.0, town_person(town, picked[1]).z), 1.0);
}

// The test town with a churchyard east of the smithy.
std::shared_ptr<const ov_realm::Realm> town_with_churchyard() {
  auto realm = std::make_shared<ov_realm::Realm>(*ov_rules::sample::town_realm());
  realm->strings.push_back("churchyard");
  realm->places[0].areas.push_back({.kind = static_cast<std::uint32_t>(realm->strings.size() - 1),
                                    .outline = {{60, -60}, {80, -60}, {80, -45}, {60, -45}}});
  return playable(realm);
}

TEST(PeopleInTown, ADeathInTheFightsGetsAGraveByDayAndAFuneralWithItsLament) {
  TownSim town(10.0, town_with_churchyard());
  const std::uint32_t player = town.add_player(40.0, -40.0);
  town_combat(town, player).sheathed = true;
  for (int i = 0; i < 40; ++i) town.step();
  town.sim().world.resource_mut<fighters::Fights>().cleared.push_back(kTownSmith);
  std::optional<PersonCall> lament;
  std::size_t mourners_held = 0;
  for (int i = 0; i < 4000 && !lament; ++i) {
    const StepOutput out = town.step();
    for (const events::Event& e : out.events) {
      const PersonCall* call = e.get<PersonCall>();
      // Said to nobody in particular, and no heed line: the lament (household calls are called out loudly).
      if (call != nullptr && call->text && call->body == 0 && call->kind == kCallSaid && !is_heed_line(*call->text)) {
        lament = *call;
      }
    }
    const graves::Graves& graves = town.sim().world.resource<graves::Graves>();
    if (graves.funerals.empty()) continue;
    std::size_t held = 0;
    for (const graves::Attendee& a : graves.funerals.front().attendees) {
      const std::optional<std::size_t> slot = town_people(town).find(a.person);
      held += slot && town_people(town).persons[*slot].mode == mode_code(HeedMode::Held) ? 1 : 0;
    }
    mourners_held = std::max(mourners_held, held);
  }
  const graves::Graves& graves = town.sim().world.resource<graves::Graves>();
  ASSERT_EQ(graves.graves.size(), 1u);
  EXPECT_EQ(graves.graves.front().person, kTownSmith);
  EXPECT_GE(mourners_held, 2u) << "family and neighbours gathered";
  ASSERT_TRUE(lament.has_value()) << "the ceremony began with a lament";
  EXPECT_FALSE(lament->text->empty());
  const ov_realm::Realm& realm = *town.sim().world.resource<world_data::Realm>().realm;
  EXPECT_EQ(realm.persons[lament->speaker].household, realm.persons[kTownSmith].household) << "one of the family";
}

// A calm person in the open, not of the watch.
std::optional<std::uint32_t> calm_person_outdoors(TownSim& town, std::optional<std::uint32_t> besides = {}) {
  for (const Person& p : town_people(town).persons) {
    if (p.indoors == 0 && p.held == 0 && p.mode == 0 && p.gone == 0 && !town_watch(town, p.realm_index) &&
        p.realm_index != besides) {
      return p.realm_index;
    }
  }
  return std::nullopt;
}

// The weather and the law reach the persons through the whole tick: in the rain the persons' plans shelter
// them, and a player who owes at a person's place is not acknowledged by its people (a debt below what the
// watch goes after); on a dry day and without a debt both are as usual.
TEST(PeopleInTown, RainSheltersThePersonsAndAnOutlawGoesUnacknowledged) {
  for (const bool wet : {false, true}) {
    SCOPED_TRACE(wet ? "rain and a debt" : "dry and owing nothing");
    TownSim town(12.0, playable_town());
    if (wet) {
      using ov_rules::weather::WeatherKind;
      ov_rules::weather::WeatherTimeline& timeline = town.sim().world.resource_mut<ov_rules::weather::WeatherTimeline>();
      timeline.climate = ov_rules::weather::Climate::Rainy;
      timeline.segments = {{.start = ov_rules::weather::kFirstSegmentStart, .blend = 1.0, .kind = WeatherKind::Rain},
                           {.start = 1e12, .blend = 1.0, .kind = WeatherKind::Rain}};
    }
    const std::uint32_t player = town.add_player(0.0, 0.0);
    town_combat(town, player).sheathed = true;
    for (int i = 0; i < 40; ++i) town.step();
    std::size_t sheltering = 0;
    for (const Person& p : town_people(town).persons) sheltering += p.shelter_level > 0 ? 1 : 0;
    EXPECT_EQ(sheltering > 0, wet) << sheltering << " persons shelter";

    const std::optional<std::uint32_t> picked = calm_person_outdoors(town);
    ASSERT_TRUE(picked.has_value());
    const std::uint32_t place = town_person(town, *picked).place;
    if (wet) town.sim().world.resource_mut<law::Law>().records[player].wanted[place] = 5.0;
    // Set down 4 m in front of the player, facing him.
    auto& orders = town.sim().world.resource_mut<PeopleOrders>().list;
    orders.push_back({0, *picked, HoldOrder{1}});
    orders.push_back({0, *picked, ReleaseOrder{0.0, 0.0, -4.0, 0.0, 0, 0}});
    for (int i = 0; i < 300; ++i) town.step();
    const auto& memories = town_people(town).heed_memory;
    const auto memory = memories.find({*picked, player});
    ASSERT_NE(memory, memories.end()) << "the person heeded the player";
    EXPECT_EQ(memory->second.acknowledged_at != kHeedLongAgo, !wet) << "turned to acknowledge him";
  }
}

// A person a fight has taken up is the fight's: the activity pass keeps it pinned although nothing of the
// people's own (a heed mode, a leg, a hold) pins it.
TEST(PeopleInTown, APersonInAFightIsLeftToTheFight) {
  TownSim town(12.0, playable_town());
  const std::uint32_t player = town.add_player(0.0, 0.0);
  town_combat(town, player).sheathed = true;
  for (int i = 0; i < 40; ++i) town.step();
  const std::optional<std::uint32_t> picked = calm_person_outdoors(town);
  ASSERT_TRUE(picked.has_value());
  town.sim().world.resource_mut<fighters::Fights>().mourning[*picked] = fighters::Mourner{.until = 1'000'000};
  bool pinned_by_fight = false;
  for (int i = 0; i < 30; ++i) {
    town.step();
    const Person& p = town_person(town, *picked);
    pinned_by_fight = pinned_by_fight || (p.pinned == 1 && p.mode == 0 && p.held == 0 && !p.leg);
  }
  EXPECT_TRUE(pinned_by_fight);
}

}  // namespace
}  // namespace ov_sim::systems::people
