// The people system in the test town with scripted players: heed reads the players' drawn weapons, horses
// and rooms from their components, persons push past each other, and a death in the fights ends in a
// funeral with its lament. Each test drives the whole simulation step, not the people's pieces.
#include "ov_sim/systems/people/system.hpp"

#include "ov_rules/testing/people_town.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/systems/graves.hpp"
#include "ov_sim/testing/town_sim.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The category of a spoken heed line, none for other texts.
std::optional<HeedLine> heed_category_of(std::string_view text) {
  for (std::size_t c = 0; c < kHeedLineCount; ++c) {
    const auto line = static_cast<HeedLine>(c);
    const std::span<const std::string_view> lines = heed_lines(line);
    if (std::find(lines.begin(), lines.end(), text) != lines.end()) return line;
  }
  return std::nullopt;
}

// The heed lines `speaker` said in `out`, in order.
void heed_lines_said(const StepOutput& out, std::uint32_t speaker, std::vector<HeedLine>& said) {
  for (const events::Event& e : out.events) {
    const PersonCall* call = e.get<PersonCall>();
    if (call == nullptr || call->speaker != speaker || !call->text) continue;
    if (const std::optional<HeedLine> line = heed_category_of(*call->text)) said.push_back(*line);
  }
}

bool town_watch(TownSim& town, std::uint32_t realm_index) {
  return is_watch(*town.sim().world.resource<world_data::Realm>().realm, realm_index);
}

fighting::Combat& player_combat(TownSim& town, std::uint32_t player) {
  auto entity = find_entity_mut(town.sim().world, player);
  if (!entity) ov_base::fatal("no player {}", player);
  return *entity->get_mut<fighting::Combat>();
}

// The test town whose houses have one room over their whole floor (local −5..10 by −5..7, as their walking
// graph), so that a player stepping in is in the household's room.
std::shared_ptr<const ov_realm::Realm> town_with_house_rooms() {
  auto realm = std::make_shared<ov_realm::Realm>(*ov_rules::testing::town_realm());
  ov_realm::IndoorGraph g;
  const int width = 16;
  const int depth = 13;
  const auto node = [width](int i, int j) { return static_cast<std::uint32_t>(i + j * width); };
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
  return realm;
}

TEST(PeopleInTown, APersonNearAnArmedPlayerOnFootGrowsUneasyAndCalmsOnceTheBladeIsAway) {
  struct Case {
    std::string name;
    bool sheathed;
    std::uint32_t horse;
    bool uneasy;
  };
  const std::vector<Case> cases = {
      {"a drawn weapon on foot", false, 0, true},
      {"a drawn weapon on horseback", false, 9, false},
      {"weapons put away", true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TownSim town(12.0);
    const std::uint32_t player = town.add_player(0.0, 0.0);
    player_combat(town, player).sheathed = true;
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
    player_combat(town, player).sheathed = c.sheathed;
    find_entity_mut(town.sim().world, player)->get_mut<riding::Rider>()->horse = c.horse;
    bool was_uneasy = false;
    for (int i = 0; i < 10; ++i) {
      town.step();
      was_uneasy = was_uneasy || town_person(town, *picked).mode == mode_code(HeedMode::Uneasy);
    }
    EXPECT_EQ(was_uneasy, c.uneasy);
    if (!c.uneasy) continue;
    player_combat(town, player).sheathed = true;
    for (int i = 0; i < 100; ++i) town.step();
    EXPECT_EQ(town_person(town, *picked).mode, mode_code(HeedMode::Calm)) << "2 s after the blade went away";
  }
}

TEST(PeopleInTown, AHouseholdHeadWakesForAnArmedIntruderAtNightWarnsHimAndCalmsOnceHeIsOut) {
  TownSim town(5.0, town_with_house_rooms());
  const std::uint32_t player = town.add_player(kTownSmithHouseX, kTownSmithHouseZ - 25.0);
  for (int i = 0; i < 40; ++i) town.step();
  {
    const Person& smith = town_person(town, kTownSmith);
    ASSERT_EQ(smith.indoors, 1u) << "asleep at home at five";
    ASSERT_EQ(smith.room, 4);
  }
  town.move_player(player, kTownSmithHouseX + 1.0, kTownSmithHouseZ);
  std::vector<HeedLine> said;
  std::optional<int> chased_at;
  for (int i = 0; i < 200 && !chased_at; ++i) {
    heed_lines_said(town.step(), kTownSmith, said);
    if (town_person(town, kTownSmith).mode == mode_code(HeedMode::ChasingOut)) chased_at = i;
  }
  ASSERT_TRUE(chased_at.has_value()) << "woken and chasing the intruder out";
  EXPECT_GE(*chased_at, 60) << "a sleeper needs fifteen passes at 3 m or more to wake";
  {
    const auto entity = find_entity(town.sim().world, player);
    ASSERT_TRUE(entity.has_value());
    EXPECT_EQ(entity->get<doors::Indoors>()->inside, 1u);
  }
  EXPECT_EQ(said, std::vector<HeedLine>{HeedLine::IntruderAtNight});
  EXPECT_EQ(town_person(town, kTownSmith).heed_target, player);
  // One warning counts from the start: the angry one follows 16 s after the chase began.
  for (int i = 0; i < 16 * 30 + 10; ++i) heed_lines_said(town.step(), kTownSmith, said);
  EXPECT_EQ(said, (std::vector<HeedLine>{HeedLine::IntruderAtNight, HeedLine::OrderOutIndoors}));
  // Out of the house: the smith lets him go.
  town.move_player(player, kTownSmithHouseX, kTownSmithHouseZ - 25.0);
  for (int i = 0; i < 30; ++i) town.step();
  EXPECT_EQ(town_person(town, kTownSmith).mode, mode_code(HeedMode::Calm));
}

TEST(PeopleInTown, AWalkerPushesAStandingPersonAsideAndWalksOn) {
  TownSim town(12.0);
  const std::uint32_t player = town.add_player(0.0, 40.0);
  player_combat(town, player).sheathed = true;
  for (int i = 0; i < 40; ++i) town.step();
  std::vector<std::uint32_t> picked;
  for (const Person& p : town_people(town).persons) {
    if (picked.size() < 2 && p.held == 0 && p.mode == 0 && !town_watch(town, p.realm_index)) {
      picked.push_back(p.realm_index);
    }
  }
  ASSERT_EQ(picked.size(), 2u);
  const std::uint32_t walker = picked[0];
  const std::uint32_t stander = picked[1];
  // Both outdoors on the open road east of the market: the stander in the walker's way.
  auto& orders = town.sim().world.resource_mut<PeopleOrders>().list;
  for (const std::uint32_t p : picked) {
    orders.push_back({0, p, HoldOrder{1}});
    orders.push_back({0, p, ReleaseOrder{p == walker ? 40.0 : 45.0, 0.0, 0.0, 0.0, 2, 0}});
  }
  orders.push_back({0, walker, SummonOrder{0, 1.35, 1, 50.0, 0.0}});
  town.step();
  ASSERT_TRUE(town_person(town, walker).path.has_value());
  double pushed = 0.0;
  double closest = 100.0;
  for (int i = 0; i < 300; ++i) {
    town.step();
    const Person& w = town_person(town, walker);
    const Person& s = town_person(town, stander);
    pushed = std::max(pushed, std::hypot(s.x - 45.0, s.z));
    closest = std::min(closest, std::hypot(w.x - s.x, w.z - s.z));
  }
  EXPECT_GT(pushed, 0.2) << "the stander gave way";
  EXPECT_GT(closest, 0.3) << "nobody walked through anybody";
  const Person& w = town_person(town, walker);
  EXPECT_LT(std::hypot(w.x - 50.0, w.z), 1.0) << "the walker got past";
}

// The test town with a churchyard east of the smithy.
std::shared_ptr<const ov_realm::Realm> town_with_churchyard() {
  auto realm = std::make_shared<ov_realm::Realm>(*ov_rules::testing::town_realm());
  realm->strings.push_back("churchyard");
  realm->places[0].areas.push_back({.kind = static_cast<std::uint32_t>(realm->strings.size() - 1),
                                    .outline = {{60, -60}, {80, -60}, {80, -45}, {60, -45}}});
  return realm;
}

TEST(PeopleInTown, ADeathInTheFightsGetsAGraveByDayAndAFuneralWithItsLament) {
  TownSim town(10.0, town_with_churchyard());
  const std::uint32_t player = town.add_player(40.0, -40.0);
  player_combat(town, player).sheathed = true;
  for (int i = 0; i < 40; ++i) town.step();
  town.sim().world.resource_mut<fighters::Fights>().cleared.push_back(kTownSmith);
  std::optional<PersonCall> lament;
  std::size_t mourners_held = 0;
  for (int i = 0; i < 4000 && !lament; ++i) {
    const StepOutput out = town.step();
    for (const events::Event& e : out.events) {
      const PersonCall* call = e.get<PersonCall>();
      // Said to nobody in particular, and no heed line: the lament (household calls are called out loudly).
      if (call != nullptr && call->text && call->body == 0 && call->kind == kCallSaid && !heed_category_of(*call->text)) {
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

}  // namespace
}  // namespace ov_sim::systems::people
