// Plays one scripted noon in the people's test town through the whole tick: a knight buys from the travelling
// trader, talks to the inn keeper and has his hair cut, drinks a potion, puts on a ring, drops and stashes
// things, takes loot and then the sack he dropped, forages, opens a chest of the chunk's chest spots, reads a
// notice board, works a house door and searches the body of a person fallen in a fight. Each interact press
// does exactly one of these acts; each command is carried out by its own system.
#include "ov_rules/sample/people_town.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/records/item_commands.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/systems/barber.hpp"
#include "ov_sim/systems/items/at_hand.hpp"
#include "ov_sim/systems/trade/talks.hpp"
#include "ov_sim/systems/trader/dealings.hpp"
#include "ov_sim/testing/props_chunk.hpp"
#include "ov_sim/testing/town_sim.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov_sim::systems::items::interact_script {
namespace {

namespace rules = ov_rules::items;

// Where the acts happen: open ground south-east of the town, in chunk (1, -2) (x 64..128, z −128..−64).
constexpr double kStallX = 80.0;
constexpr double kStallZ = -80.0;
constexpr double kLootX = 90.0;
constexpr double kLootZ = -100.0;
constexpr double kForageX = 100.0;
constexpr double kForageZ = -80.0;
constexpr double kChestX = 110.0;
constexpr double kChestZ = -100.0;
constexpr double kBoardX = 120.0;
constexpr double kBoardZ = -80.0;
constexpr double kSackX = 90.0;
constexpr double kSackZ = -115.0;
constexpr double kDoorX = 120.0;
constexpr double kDoorZ = -110.0;
constexpr double kBodyX = 100.0;
constexpr double kBodyZ = -115.0;
constexpr std::uint32_t kFallenPerson = 24;  // the baker
constexpr std::uint32_t kInnKeeper = 0;
constexpr std::uint32_t kInnSite = 1;

// The people's town with a trade list: the inn (site 1, building 0) kept by the inn keeper, and a notice
// board; a play square round the town.
std::shared_ptr<const ov_realm::Realm> trading_town() {
  auto realm = std::make_shared<ov_realm::Realm>(*ov_rules::sample::town_realm());
  realm->strings.push_back("The Inn");
  ov_realm::PlaceTrade town;
  town.shops.push_back({.value_a = kInnSite,
                        .value_b = 0,
                        .keeper = kInnKeeper,
                        .label = static_cast<std::uint32_t>(realm->strings.size() - 1),
                        .trade_kind = 3});
  town.spots.push_back({kBoardX, kBoardZ, 0.0, 1.0});
  realm->places_trade.assign(realm->places.size(), ov_realm::PlaceTrade{});
  realm->places_trade[ov_rules::sample::kTown] = town;
  realm->header.centre = 0;
  realm->header.half_extent = 1000.0;
  realm->header.centre_point = ov_realm::Point{0.0, 0.0};
  realm->header.extra_value = 1000.0;
  return realm;
}

// A flat chunk (1, -2) with a forage spot of red caps, a chest spot and an entrance door that anyone may open
// (locking 0), as a chunk file stores them.
std::shared_ptr<const ov_world::chunk_data::ChunkData> spots_chunk() {
  ov_world::sample::ChunkBytes forage_kind;
  forage_kind.u8(1);
  ov_world::sample::ChunkBytes chest_spot;
  chest_spot.u8(1).u8(0).varint(0).varint(0).u8(0);  // a world chest spot of kind 0, unmarked
  ov_world::sample::ChunkBytes door;
  door.varint(0).u8(0).zigzag(256).zigzag(0).u8(0).varint(0).varint(0).varint(0);  // owner, second point, sizes
  door.u8(1).zigzag(-1).zigzag(0).u8(0).varint(0).u8(0);  // an entrance, no floor, locking 0, room key 0
  return ov_sim::testing::props_chunk(
      {1, -2}, {{.kind = 10, .id = 1, .x = kForageX, .z = kForageZ, .payload = forage_kind.take()},
                {.kind = 4, .id = 2, .x = kChestX, .z = kChestZ, .payload = chest_spot.take()},
                {.kind = 1, .id = 3, .x = kDoorX, .z = kDoorZ, .payload = door.take()}});
}

// What one tick gave: its events.
struct Tick {
  std::vector<events::Event> events;

  template <class E>
  std::vector<E> sent() const {
    std::vector<E> out;
    for (const events::Event& e : events) {
      if (const E* v = e.get<E>()) out.push_back(*v);
    }
    return out;
  }
};

struct KnightScript {
  ov_sim::testing::TownSim town{12.0, trading_town()};
  std::uint32_t knight = 0;
  std::uint32_t body = 0;

  KnightScript() {
    add_chunk(town.sim().world, spots_chunk());
    knight = town.add_player(kStallX, kStallZ + 1.0);
    ov_ecs::World& world = town.sim().world;
    world.resource_mut<trader::Trader>().trader =
        trader::TraderRecord{.x = kStallX, .z = kStallZ, .next_restock = 1'000'000, .stock = 1, .open = true};
    gear().gold = 200;
    gear().bag[0] = {.state = rules::StackState::Loose, .count = 1, .kind = rules::kRingVigour};
    gear().bag[1] = {.state = rules::StackState::Loose, .count = 3, .kind = rules::kBread};
    // The knight holds a room at an inn for the whole script (renting one is the shop's test).
    world.insert(entity(knight), belongings::AtInn{.until = 1'000'000});
    if (world.get<belongings::Knight>(entity(knight)) == nullptr) world.insert(entity(knight), belongings::Knight{"Alda"});
    events::Events& events = world.resource_mut<events::Events>();
    belongings::drop_loot(world.resource_mut<ids::Ids>(), world.resource_mut<belongings::Loot>(), events,
                          *world.resource<ground::Ground>(), rules::kApples, 2, kLootX, kLootZ, 3, std::nullopt);
    // The sack of an earlier fall of the knight's: two cheeses and 5 coins.
    ov_rules::items::Gear fallen_with;
    fallen_with.gold = 5;
    fallen_with.bag[0] = {.state = rules::StackState::Loose, .count = 2, .kind = rules::kCheese};
    belongings::drop_into_sack(world.resource_mut<ids::Ids>(), world.resource_mut<belongings::Loot>(), events,
                               *world.resource<ground::Ground>(), world.resource_mut<belongings::Sacks>(), 3,
                               world.get<belongings::Knight>(entity(knight))->name, knight, fallen_with,
                               belongings::DropPoint{kSackX, 0.0, kSackZ}, 0);
    // A person fallen in a fight, lying where the knight will find him.
    body = world.resource_mut<ids::Ids>().next++;
    const ov_ecs::Entity e = world.spawn(components::Id{body}, components::Body{.x = kBodyX, .z = kBodyZ},
                                         fighters::PersonFight{.person = kFallenPerson});
    world.resource_mut<ids::Ids>().map.emplace(body, e);
    world.resource_mut<fighters::Fights>().fallen[kFallenPerson] =
        fighters::Fallen{.x = kBodyX, .z = kBodyZ, .person = kFallenPerson, .town = 0, .fighter = body};
    for (int k = 0; k < 30; ++k) tick({});
  }

  ov_ecs::Entity entity(std::uint32_t id) { return town.sim().world.resource<ids::Ids>().map.at(id); }
  fighting::Gear& gear() { return *town.sim().world.get_mut<fighting::Gear>(entity(knight)); }
  components::Body& body_of_knight() { return *town.sim().world.get_mut<components::Body>(entity(knight)); }

  // Puts the knight at (x, z), facing the point (tx, tz).
  void stand(double x, double z, double tx, double tz) {
    town.move_player(knight, x, z);
    body_of_knight().heading = std::atan2(-(tx - x), -(tz - z));
  }

  Tick tick(resources::PlayerInput input) {
    input.player = knight;
    const StepOutput out = ov_sim::step(town.sim(), input);
    return Tick{{out.events.begin(), out.events.end()}};
  }
  Tick press() { return tick({.interact_pressed = true}); }
  Tick command(Command c, std::uint8_t p1 = 0, std::uint8_t p2 = 0, std::uint8_t p3 = 0, std::uint32_t p4 = 0) {
    return tick({.command = static_cast<std::uint8_t>(c), .p1 = p1, .p2 = p2, .p3 = p3, .p4 = p4});
  }
};

// The acts a press can do, as their tick shows them; a press must show exactly one.
struct PressActs {
  std::size_t loot = 0;     // `LootTaken` of loot or forage, `SackChanged` of a sack taken
  std::size_t chests = 0;   // `ChestOpened`
  std::size_t keepers = 0;  // `TalkLine`
  std::size_t doors = 0;    // `DoorOpened` or `DoorBarred`
  std::size_t searches = 0; // the law's notice of what a searched body carries
  std::size_t boards = 0;   // a new board mark
  std::size_t total() const { return loot + chests + keepers + doors + searches + boards; }
};

PressActs acts_of(const Tick& t, std::uint32_t knight, bool board_read) {
  PressActs acts;
  for (const LootTaken& e : t.sent<LootTaken>()) acts.loot += e.player == knight ? 1 : 0;
  for (const belongings::SackChanged& e : t.sent<belongings::SackChanged>()) acts.loot += e.word == knight ? 1 : 0;
  for (const ChestOpened& e : t.sent<ChestOpened>()) acts.chests += e.player == knight ? 1 : 0;
  for (const trade::TalkLine& e : t.sent<trade::TalkLine>()) acts.keepers += e.player == knight ? 1 : 0;
  acts.doors = t.sent<events::DoorOpened>().size() + t.sent<events::DoorBarred>().size();
  for (const events::LawNotice& e : t.sent<events::LawNotice>()) acts.searches += e.kind == 2 ? 1 : 0;
  acts.boards = board_read ? 1 : 0;
  return acts;
}

TEST(KnightScript, EveryPressDoesOneActAndEveryCommandItsOwn) {
  KnightScript s;
  const std::uint32_t knight = s.knight;
  ov_ecs::World& world = s.town.sim().world;

  // Trades: a health potion, a staple, at 20.
  const Tick bought = s.command(Command::Buy, 1, 0);
  ASSERT_EQ(bought.sent<trader::BoughtFromTrader>(),
            (std::vector<trader::BoughtFromTrader>{{.player = knight, .price = 20, .kind = rules::kHealthPotion}}));
  EXPECT_EQ(s.gear().gold, 180u);

  // Talks to the inn keeper, wherever the day has taken him, and has his hair cut there.
  const std::optional<std::size_t> slot = world.resource<people::People>().find(kInnKeeper);
  ASSERT_TRUE(slot.has_value()) << "the inn keeper is about";
  const people::Person& keeper = world.resource<people::People>().persons[*slot];
  s.stand(keeper.x + 0.4, keeper.z, keeper.x, keeper.z);
  const Tick talked = s.press();
  EXPECT_EQ(acts_of(talked, knight, false).keepers, 1u);
  EXPECT_EQ(acts_of(talked, knight, false).total(), 1u);
  ASSERT_TRUE(world.resource<trade::Trade>().talks.contains(knight));
  EXPECT_EQ(world.resource<trade::Trade>().talks.at(knight).site, std::optional<std::uint32_t>{kInnSite});
  const barber::Looks before = *world.get<barber::Looks>(s.entity(knight));
  const auto new_cut = static_cast<std::uint8_t>(before.fields[barber::kHairCut] == 1 ? 2 : 1);
  const Tick cut = s.command(Command::Barber, new_cut, before.fields[barber::kHairColour], before.fields[barber::kBeard]);
  EXPECT_EQ(cut.sent<barber::BarberResult>(),
            (std::vector<barber::BarberResult>{{.player = knight, .price = 20, .result = barber::BarberOutcome::Done}}));
  EXPECT_EQ(s.gear().gold, 160u);

  // Uses the potion it bought, hurt, and puts on the ring.
  world.get_mut<components::Health>(s.entity(knight))->current = 50.0;
  std::optional<std::uint8_t> potion;
  for (std::size_t k = 0; k < s.gear().bag.size(); ++k) {
    if (s.gear().bag[k].kind == rules::kHealthPotion) potion = static_cast<std::uint8_t>(k);
  }
  ASSERT_TRUE(potion.has_value());
  const Tick used = s.command(Command::UseSlot, *potion);
  EXPECT_EQ(used.sent<ItemUsed>().size(), 1u);
  EXPECT_GT(world.get<components::Health>(s.entity(knight))->current, 50.0);
  s.command(Command::Equip, 0);
  EXPECT_NE(std::find(s.gear().worn.begin(), s.gear().worn.end(), rules::kRingVigour), s.gear().worn.end());

  // Drops the bread before him and puts 10 coins in the stash.
  const std::size_t loot_before = world.resource<belongings::Loot>().list.size();
  const Tick dropped = s.command(Command::Drop, 1, 1);
  ASSERT_EQ(world.resource<belongings::Loot>().list.size(), loot_before + 1);
  const belongings::LootDrop bread = world.resource<belongings::Loot>().list.back();
  EXPECT_EQ(bread.kind, rules::kBread);
  EXPECT_EQ(bread.count, 3u);
  EXPECT_EQ(dropped.sent<belongings::LootDropped>().size(), 1u);
  s.command(Command::StashIn, 0, 0, 0, 10);
  EXPECT_EQ(s.gear().strongbox_gold, 10u);
  EXPECT_EQ(s.gear().gold, 150u);

  // Takes the apples lying about, the bread back, and the sack of his fall.
  s.stand(kLootX + 0.3, kLootZ, kLootX, kLootZ);
  const Tick looted = s.press();
  ASSERT_EQ(looted.sent<LootTaken>().size(), 1u);
  EXPECT_EQ(looted.sent<LootTaken>()[0].kind, rules::kApples);
  EXPECT_EQ(acts_of(looted, knight, false).total(), 1u);
  s.stand(bread.x + 0.3, bread.z, bread.x, bread.z);
  const Tick retaken = s.press();
  ASSERT_EQ(retaken.sent<LootTaken>().size(), 1u);
  EXPECT_EQ(retaken.sent<LootTaken>()[0].kind, rules::kBread);
  EXPECT_EQ(acts_of(retaken, knight, false).total(), 1u);
  ASSERT_EQ(world.resource<belongings::Sacks>().list.size(), 1u);
  const belongings::Sack sack = world.resource<belongings::Sacks>().list[0];
  s.stand(sack.x + 0.3, sack.z, sack.x, sack.z);
  const Tick reclaimed = s.press();
  EXPECT_EQ(reclaimed.sent<belongings::SackChanged>().size(), 1u);
  EXPECT_EQ(acts_of(reclaimed, knight, false).total(), 1u);
  EXPECT_TRUE(world.resource<belongings::Sacks>().list.empty()) << "the sack is taken back whole";
  EXPECT_EQ(s.gear().gold, 155u);

  // Forages the red caps.
  s.stand(kForageX + 0.3, kForageZ, kForageX, kForageZ);
  const Tick foraged = s.press();
  ASSERT_EQ(foraged.sent<LootTaken>().size(), 1u);
  EXPECT_EQ(foraged.sent<LootTaken>()[0].kind, rules::kRedCap);
  EXPECT_EQ(acts_of(foraged, knight, false).total(), 1u);

  // Opens the chest the chunk's spot gave.
  ASSERT_EQ(world.resource<belongings::Chests>().list.size(), 1u) << "the chest spot's chest";
  const belongings::Chest chest = world.resource<belongings::Chests>().list[0];
  s.stand(chest.x + 0.5, chest.z, chest.x, chest.z);
  const Tick opened = s.press();
  EXPECT_EQ(acts_of(opened, knight, false).chests, 1u);
  EXPECT_EQ(acts_of(opened, knight, false).total(), 1u);

  // Reads the notice board.
  s.stand(kBoardX + 0.3, kBoardZ, kBoardX, kBoardZ);
  const std::uint32_t marks = world.resource<postings::Postings>().visit_stamp;
  const Tick read = s.press();
  const bool board_read = world.resource<postings::Postings>().visit_stamp == marks + 1;
  EXPECT_TRUE(board_read);
  EXPECT_EQ(acts_of(read, knight, board_read).total(), 1u);

  // Searches the fallen baker.
  s.stand(kBodyX + 0.5, kBodyZ, kBodyX, kBodyZ);
  const Tick searched = s.press();
  EXPECT_EQ(acts_of(searched, knight, false).searches, 1u);
  EXPECT_EQ(acts_of(searched, knight, false).total(), 1u);

  // Opens the door.
  s.stand(kDoorX, kDoorZ + 0.8, kDoorX, kDoorZ);
  const Tick worked = s.press();
  EXPECT_EQ(worked.sent<events::DoorOpened>().size(), 1u);
  EXPECT_EQ(acts_of(worked, knight, false).total(), 1u);

  // A press with nothing at hand does nothing.
  s.stand(kStallX, kStallZ - 20.0, kStallX, kStallZ - 30.0);
  EXPECT_EQ(acts_of(s.press(), knight, false).total(), 0u);
}

}  // namespace
}  // namespace ov_sim::systems::items::interact_script
