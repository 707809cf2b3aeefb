/*
 * Checks the acts on loot, sacks, forage spots and chests against small worlds laid out by hand. A
 * test lays what it needs in a fresh `Bench`, runs acts through its `TakeContext`, then compares
 * the state left behind and the events in the log. Tables of cases cover the partial takes, where
 * coins or stacks fit only in part. The chest tests start the generator from known states, so they
 * can repeat its draws on a copy and count them from the state.
 */
#include "ov_sim/systems/items/taking.hpp"

#include "ov_base/random.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/records/item_events.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace ov_sim::systems::items::taking_cases {
namespace {

namespace rules = ov_rules::items;

constexpr std::uint32_t kMostCoins = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kTakerId = 7;

// The resources of the acts, on a flat plain, with one player's gear.
struct Bench {
  // Laid loot gets ids from 100 on, clear of the ids written by hand such as player 7, chest 40
  // and sack 50.
  ids::Ids ids{.map = {}, .next = 100};
  belongings::Loot loot;
  belongings::Sacks sacks;
  belongings::Chests chests;
  belongings::Picked picked;
  events::Events events;
  SimRng rng{.state = 1};
  EmptyWorld ground;
  Tuning tuning = Tuning::defaults();
  fighting::Gear gear;
  belongings::Knight knight{"Alda"};
  // `context` and `taker` refer to the members above, so a copied Bench would still act on the
  // original's state. The preset keeps its default, Normal, and tick 500 is the base of the
  // regrowth times below.
  TakeContext context{.ids = ids,
                      .loot = loot,
                      .sacks = sacks,
                      .chests = chests,
                      .picked = picked,
                      .events = events,
                      .rng = rng,
                      .ground = ground,
                      .tuning = tuning,
                      .tick = 500};
  Taker taker{.id = kTakerId, .gear = gear, .knight = &knight};

  // Fills every bag place but the last with one steel sword each.
  void fill_bag_but_one() {
    // The bound is written `k + 1 < size` because `size - 1` would wrap round on an empty bag. No
    // test lays a sword, so no laid stack can merge into these.
    for (std::size_t k = 0; k + 1 < gear.bag.size(); ++k) {
      gear.bag[k] = {.state = rules::StackState::Loose, .count = 1, .kind = rules::kSword1};
    }
  }
  void fill_bag() {
    fill_bag_but_one();
    gear.bag.back() = {.state = rules::StackState::Loose, .count = 1, .kind = rules::kSword1};
  }
  std::uint32_t lay(rules::ItemKind kind, std::uint32_t count) {
    const std::uint32_t id = ids.next++;
    loot.list.push_back({.x = 1, .y = 0, .z = 2, .id = id, .count = count, .value = 9, .kind = kind});
    return id;
  }
  template <class E>
  std::vector<E> sent() const {
    std::vector<E> out;
    for (const events::Event& e : events.log) {
      if (const E* v = e.get<E>()) out.push_back(*v);
    }
    return out;
  }
};

// For the partial potion row the last place holds a stack less 3, so of 5 laid 3 go in and 2 stay.
// For the coin row the purse is 10 short of the limit, so of 25 coins 10 go in and 15 stay.
TEST(TakeLoot, TakesWhatFitsAndLeavesTheRest) {
  struct Case {
    std::string name;
    rules::ItemKind kind;
    std::uint32_t count;
    std::uint32_t room;   // 0: bag full; 1: one place free; 2: the last place holds potions 3 short of a stack
    std::uint32_t gold;   // carried before
    std::uint32_t taken;  // 0: `PackFull`
    std::uint32_t left;   // count left on the ground; 0: the marker is gone
  };
  const std::uint32_t potion_stack = rules::item_def(rules::kHealthPotion).stack;
  const std::vector<Case> cases = {
      {"a potion with room", rules::kHealthPotion, 1, 1, 0, 1, 0},
      {"a potion with a full bag", rules::kHealthPotion, 1, 0, 0, 0, 1},
      {"3 of 5 fit", rules::kHealthPotion, 5, 2, 0, 3, 2},
      {"gold is taken whole with a full bag", rules::kGold, 500, 0, 20, 500, 0},
      {"gold up to the coin limit", rules::kGold, 25, 0, kMostCoins - 10, 10, 15},
      {"gold with a full purse", rules::kGold, 25, 0, kMostCoins, 0, 25},
      {"a lone lantern is worn at once", rules::kLantern, 1, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    Bench b;
    if (c.room == 0) b.fill_bag();
    if (c.room == 1) b.fill_bag_but_one();
    if (c.room == 2) {
      b.fill_bag_but_one();
      b.gear.bag.back() = {.state = rules::StackState::Loose, .count = potion_stack - 3, .kind = rules::kHealthPotion};
    }
    b.gear.gold = c.gold;
    const std::uint32_t id = b.lay(c.kind, c.count);
    take_loot(b.context, id, b.taker, 0);
    // A take that moves nothing has to send one `PackFull` and no `LootTaken`. A partial take
    // reports the part moved, not the count that lay there.
    if (c.taken == 0) {
      EXPECT_EQ(b.sent<PackFull>(), std::vector<PackFull>{{.player = kTakerId}}) << c.name;
      EXPECT_TRUE(b.sent<LootTaken>().empty()) << c.name;
    } else {
      const std::vector<LootTaken> taken = b.sent<LootTaken>();
      ASSERT_EQ(taken.size(), 1u) << c.name;
      EXPECT_EQ(
          taken[0],
          (LootTaken{
              .x = 1, .y = 0, .z = 2, .player = kTakerId, .loot_id = id, .count = c.taken, .value = 9, .kind = c.kind}))
          << c.name;
    }
    if (c.left == 0) {
      EXPECT_TRUE(b.loot.list.empty()) << c.name;
    } else {
      ASSERT_EQ(b.loot.list.size(), 1u) << c.name;
      EXPECT_EQ(b.loot.list[0].count, c.left) << c.name;
    }
    if (c.kind == rules::kGold) {
      EXPECT_EQ(b.gear.gold, c.gold + c.taken) << c.name;
    }
  }
}

// A sack of "Alda"'s (or of nobody's) lying as loot, holding `coins` and two potions and a bound letter.
std::uint32_t lay_sack(Bench& b, std::optional<std::string> owner, std::uint32_t coins) {
  // The marker and the sack are two records tied by `loot_id`: the marker lies in `Loot`, the
  // contents in `Sacks`. The letter is bound to player 3, who is not the taker, and is still
  // handed over in the rows that empty the sack.
  const std::uint32_t loot_id = b.lay(rules::kSack, 1);
  b.sacks.list.push_back(
      {.items = {{.state = rules::StackState::Loose, .count = 2, .kind = rules::kHealthPotion},
                 {.state = rules::StackState::Bound, .owner = 3, .count = 1, .kind = rules::kLetter}},
       .owner = std::move(owner),
       .x = 1,
       .y = 0,
       .z = 2,
       .id = 50,
       .coins = coins,
       .loot_id = loot_id});
  return loot_id;
}

// Equal names, or two absent ones, empty the sack into the gear; unequal ones move the whole sack
// to the taker. `byte` is 1 in the rows where the sack ends up empty and vanishes, and 0 where
// something is left or it is carried off.
TEST(ReclaimSack, AnOwnerEmptiesItAnyoneElseCarriesItOff) {
  struct Case {
    std::string name;
    std::optional<std::string> owner;
    bool taker_named;    // the taker is the knight "Alda"; else a player without a knight's name
    std::uint32_t room;  // free bag places
    std::uint32_t gold;  // carried before
    belongings::SackChanged expected;
    bool sack_stays;
    bool full;  // `PackFull` too
  };
  using belongings::SackChange;
  // With one place free the two potions fill it and the letter stays, so `items` is 1 although all
  // 30 coins go over. With a purse 10 short of the limit both stacks go over but 20 coins stay,
  // which is enough to keep the sack.
  const std::vector<Case> cases = {
      {"another's sack is carried off whole",
       "Brand",
       true,
       12,
       0,
       {.x = 1,
        .z = 2,
        .knight = 4,
        .word = kTakerId,
        .coins = 30,
        .items = 2,
        .sack = 50,
        .change = SackChange::CarriedOff},
       true,
       false},
      {"one's own sack is emptied",
       "Alda",
       true,
       12,
       5,
       {.x = 1,
        .z = 2,
        .knight = kTakerId,
        .word = kTakerId,
        .coins = 30,
        .items = 2,
        .sack = 50,
        .change = SackChange::Reclaimed,
        .byte = 1},
       false,
       false},
      {"two without a name count as the owner",
       std::nullopt,
       false,
       12,
       0,
       {.x = 1,
        .z = 2,
        .knight = kTakerId,
        .word = kTakerId,
        .coins = 30,
        .items = 2,
        .sack = 50,
        .change = SackChange::Reclaimed,
        .byte = 1},
       false,
       false},
      {"a named sack is not a nameless taker's",
       "Alda",
       false,
       12,
       0,
       {.x = 1,
        .z = 2,
        .knight = 4,
        .word = kTakerId,
        .coins = 30,
        .items = 2,
        .sack = 50,
        .change = SackChange::CarriedOff},
       true,
       false},
      {"one place free takes the potions first",
       "Alda",
       true,
       1,
       0,
       {.x = 1,
        .z = 2,
        .knight = kTakerId,
        .word = kTakerId,
        .coins = 30,
        .items = 1,
        .sack = 50,
        .change = SackChange::Reclaimed},
       true,
       false},
      {"coins beyond the limit stay in the sack",
       "Alda",
       true,
       12,
       kMostCoins - 10,
       {.x = 1,
        .z = 2,
        .knight = kTakerId,
        .word = kTakerId,
        .coins = 10,
        .items = 2,
        .sack = 50,
        .change = SackChange::Reclaimed},
       true,
       false},
  };
  for (const Case& c : cases) {
    Bench b;
    // The bag gets its base number of places, then swords fill all but the last `room` of them.
    // Writing `k + room < size` keeps the bound from wrapping should `room` exceed the number of
    // places.
    b.gear.bag.assign(rules::kBasePlaces, rules::ItemStack::empty());
    for (std::size_t k = 0; k + c.room < b.gear.bag.size(); ++k) {
      b.gear.bag[k] = {.state = rules::StackState::Loose, .count = 1, .kind = rules::kSword1};
    }
    b.gear.gold = c.gold;
    if (!c.taker_named) b.taker.knight = nullptr;
    const std::uint32_t loot_id = lay_sack(b, c.owner, 30);
    // The owner passed is 4 in each row, even where the taker owns the sack. The carried-off rows
    // report 4 as the `knight` and the reclaimed rows report the taker, so who may empty a sack is
    // settled by the names and not by this id.
    take_loot(b.context, loot_id, b.taker, 4);
    EXPECT_EQ(b.sent<belongings::SackChanged>(), std::vector<belongings::SackChanged>{c.expected}) << c.name;
    EXPECT_EQ(b.sent<PackFull>().size(), c.full ? 1u : 0u) << c.name;
    EXPECT_EQ(b.sacks.list.size(), c.sack_stays ? 1u : 0u) << c.name;
    const bool carried = c.expected.change == SackChange::CarriedOff;
    // The marker stays in one case alone: the owner took a part and the rest still lies there.
    EXPECT_EQ(b.loot.list.empty(), carried || !c.sack_stays) << c.name << ": the marker goes with the sack";
    if (carried) {
      // A carried sack keeps its record; `holder` names the carrier, and `loot_id` 0 unties it
      // from the removed marker.
      EXPECT_EQ(b.sacks.list[0].holder, kTakerId) << c.name;
      EXPECT_EQ(b.sacks.list[0].loot_id, 0u) << c.name;
    } else {
      EXPECT_EQ(b.gear.gold, c.gold + c.expected.coins) << c.name;
      if (c.sack_stays) {
        EXPECT_EQ(b.sacks.list[0].coins, 30 - c.expected.coins) << c.name;
      }
    }
  }
}

TEST(ReclaimSack, AFullOwnerGetsPackFullAndTheSackStays) {
  Bench b;
  b.fill_bag();
  // This sack holds no coins, because coins need no bag place: they would go over even with a full
  // bag, and something would have been taken.
  const std::uint32_t loot_id = lay_sack(b, "Alda", 0);
  take_loot(b.context, loot_id, b.taker, kTakerId);
  EXPECT_EQ(b.sent<PackFull>().size(), 1u);
  const auto changed = b.sent<belongings::SackChanged>();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].items, 0u);
  EXPECT_EQ(changed[0].byte, 0);
  EXPECT_EQ(b.sacks.list.at(0).items.size(), 2u);
  EXPECT_EQ(b.loot.list.size(), 1u);
}

TEST(ReclaimSack, AMarkerWithoutItsSackIsClearedAndOwnersAreFoundByName) {
  Bench b;
  const std::uint32_t stale = b.lay(rules::kSack, 1);
  take_loot(b.context, stale, b.taker, 0);
  EXPECT_TRUE(b.loot.list.empty());
  EXPECT_TRUE(b.events.log.empty());

  const std::uint32_t loot_id = lay_sack(b, "Alda", 0);
  const belongings::Knight brand{"Brand"};
  const belongings::Knight alda{"Alda"};
  // Player 3 has no name and cannot match a sack that has one. Players 5 and 6 share the owner's
  // name, and the lower id wins because the list ascends. The last check cuts the list to players
  // 3 and 4, which leaves no match and gives 0.
  const std::vector<NamedPlayer> players = {{3, nullptr}, {4, &brand}, {5, &alda}, {6, &alda}};
  EXPECT_EQ(sack_owner(b.sacks, loot_id, players), 5u) << "the first namesake";
  EXPECT_EQ(sack_owner(b.sacks, 0, players), 0u);
  EXPECT_EQ(sack_owner(b.sacks, loot_id, std::span(players).first(2)), 0u);
}

// Forage spots in chunk (0, 0): ids and kinds at the given points.
world_data::Props forage_props(std::vector<ov_world::chunk_data::ForageProp> spots) {
  auto solids = std::make_shared<ov_world::chunk_data::ChunkSolids>();
  solids->props.forages = std::move(spots);
  world_data::Props props;
  props.props.insert_or_assign(ov_world::ChunkCoord{0, 0}, solids);
  return props;
}
ov_world::chunk_data::ForageProp forage(double x, double z, std::uint32_t id, std::uint8_t kind) {
  ov_world::chunk_data::ForageProp f;
  f.x = x;
  f.z = z;
  f.id = id;
  f.a = kind;
  return f;
}

TEST(Forage, ASpotPickedOnceIsNotFoundAgainUntilItRegrows) {
  Bench b;
  const world_data::Props props =
      forage_props({forage(10.0, 10.0, 5, 1), forage(11.0, 10.0, 6, 7), forage(13.0, 10.0, 8, 2)});
  std::vector<ForageSpot> scratch;
  // From x 10.4 the spots lie 0.4, 0.6 and 2.6 m away, so the first two are within the 1.6 m reach
  // and spot 8 is out of it whatever has been picked.
  const double x = 10.4;
  const std::optional<ForageSpot> first = find_forage(b.ground, props, b.picked, 500, x, 0.0, 10.0, scratch);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->id, 5u) << "the nearer spot";
  pick_forage(b.context, *first, b.taker);
  EXPECT_EQ(b.picked.until.at(5), 500u + kForageRegrowTicks);
  EXPECT_EQ(b.sent<LootTaken>(), (std::vector<LootTaken>{{.x = 10,
                                                          .y = 0,
                                                          .z = 10,
                                                          .player = kTakerId,
                                                          .loot_id = 0,
                                                          .count = 3,
                                                          .value = 0,
                                                          .kind = rules::kRedCap}}));

  // The second press finds the other spot within reach; once that is picked too, nothing.
  const std::optional<ForageSpot> second = find_forage(b.ground, props, b.picked, 501, x, 0.0, 10.0, scratch);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->id, 6u);
  // The bench's tick is still 500, whatever tick the search was given, so spot 6 also rests until
  // 9500. Hence nothing is found at 9499, while at 9500 both are back and the nearer one, 5, wins.
  pick_forage(b.context, *second, b.taker);
  EXPECT_EQ(b.sent<LootTaken>().back().kind, rules::kBrownCap) << "an unknown forage kind gives brown caps";
  EXPECT_EQ(b.sent<LootTaken>().back().count, 2u);
  EXPECT_FALSE(find_forage(b.ground, props, b.picked, 9499, x, 0.0, 10.0, scratch).has_value());
  EXPECT_EQ(find_forage(b.ground, props, b.picked, 9500, x, 0.0, 10.0, scratch)->id, 5u) << "grown back";

  // A full bag keeps the spot unpicked.
  Bench full;
  full.fill_bag();
  pick_forage(full.context, *first, full.taker);
  EXPECT_EQ(full.sent<PackFull>().size(), 1u);
  EXPECT_TRUE(full.picked.until.empty());
}

TEST(ChestRoll, APlainChestOnNormalHoldsGoldOneExtraAndSometimesGear) {
  int with_gear = 0;
  constexpr int kRolls = 400;
  for (std::uint32_t seed = 0; seed < kRolls; ++seed) {
    SimRng rng{.state = seed * 7919u};
    const std::uint32_t before = rng.state;
    const ChestRoll roll = roll_chest(belongings::Chest{.tier = 0}, Preset::Normal, Tuning::defaults(), rng);
    const std::span<const ChestItem> items = roll.entries();
    ASSERT_GE(items.size(), 2u);
    ASSERT_LE(items.size(), 3u);
    EXPECT_EQ(items[0].kind, rules::kGold);
    EXPECT_GE(items[0].count, 8u);
    EXPECT_LE(items[0].count, 15u);
    EXPECT_TRUE(items[1].kind == rules::kHealthPotion || items[1].kind == rules::kManaPotion ||
                items[1].kind == rules::kTonic || items[1].kind == rules::kMeatLarge);
    if (items.size() == 3) {
      ++with_gear;
      EXPECT_GE(items[2].kind, rules::kSword1);
      EXPECT_LE(items[2].kind, rules::kArmor3) << "gear, never a charm";
    }
    // Gold, the extras' count, the extra, the gear chance, and two draws for a gear piece.
    const std::uint32_t draws = items.size() == 3 ? 6 : 4;
    // Each draw adds this constant to the state, modulo 2^32, so the difference counts the draws:
    // 4 without gear, 6 with. The generator is shared, so one draw more or less here would shift
    // the results of the draws that come after.
    EXPECT_EQ(rng.state, before + draws * 0x6D2B79F5u);
  }
  // Out of 400 rolls more than 50 and fewer than 150 must hold gear, which brackets a chance of
  // about a quarter. The start states are fixed, so the count is the same on each run.
  EXPECT_GT(with_gear, kRolls / 8);
  EXPECT_LT(with_gear, kRolls * 3 / 8);
}

TEST(ChestRoll, LevelAndDifficultyScaleTheGoldRoundingHalvesUp) {
  // The first draw of the state picks the base; everything else follows from it.
  for (std::uint32_t seed = 1; seed < 40; ++seed) {
    std::uint32_t peek = seed;
    const std::uint32_t base = 8 + ov_base::mulberry32_index(peek, 8);
    SimRng rng{.state = seed};
    const belongings::Chest chest{.level = 5, .tier = 0};
    const ChestRoll roll = roll_chest(chest, Preset::Hard, Tuning::defaults(), rng);
    // Level growth (1.6 at level 5) and the Hard factor (0.8) are rounded one after the other, and
    // this shows in the result. Base 9: 14.4 rounds to 14, then 11.2 to 11, whereas 9 * 1.28 =
    // 11.52 in a single step would give 12.
    const double grown = std::floor(base * 1.6 + 0.5);
    EXPECT_EQ(roll.entries()[0].count, static_cast<std::uint32_t>(std::floor(grown * 0.8 + 0.5))) << seed;
  }
}

TEST(OpenChest, SpillsTheRollInAnArcInFrontOfTheChest) {
  for (const std::size_t wanted : {2u, 3u}) {
    // Find a state whose roll has the wanted number of entries.
    std::uint32_t seed = 1;
    // The search has no upper bound; it ends because plain chests roll both two and three entries,
    // as the first roll test shows.
    for (;; ++seed) {
      SimRng probe{.state = seed};
      if (roll_chest(belongings::Chest{.tier = 0}, Preset::Normal, Tuning::defaults(), probe).count == wanted) break;
    }
    Bench b;
    // Starting from the state just found makes `open_chest` repeat the probed roll. This holds as
    // long as opening draws nothing before the roll and the bench keeps the same preset and tuning
    // as the probe.
    b.rng.state = seed;
    const double heading = 0.5;
    b.chests.list.push_back({.x = 4, .y = 0, .z = 6, .heading = heading, .id = 40, .tier = 0});
    open_chest(b.context, 40, kTakerId);
    EXPECT_TRUE(b.chests.list[0].taken);
    EXPECT_EQ(b.sent<ChestOpened>(),
              (std::vector<ChestOpened>{{.x = 4, .y = 0, .z = 6, .chest = 40, .player = kTakerId, .tier = 0}}));
    ASSERT_EQ(b.loot.list.size(), wanted);
    EXPECT_EQ(b.loot.list[0].kind, rules::kGold);
    for (std::size_t i = 0; i < wanted; ++i) {
      // Offsets are centred on the chest's front: two entries lie at -0.35 and +0.35 rad, three at
      // -0.7, 0 and +0.7. Half a turn is added because heading h looks along (-sin h, -cos h),
      // opposite to (sin h, cos h).
      const double a = (static_cast<double>(i) - (wanted - 1) / 2.0) * 0.7 + heading + std::numbers::pi;
      EXPECT_NEAR(b.loot.list[i].x, 4 + 1.1 * std::sin(a), 1e-12) << wanted << " entries, entry " << i;
      EXPECT_NEAR(b.loot.list[i].z, 6 + 1.1 * std::cos(a), 1e-12) << wanted << " entries, entry " << i;
    }
    EXPECT_EQ(b.sent<belongings::LootDropped>().size(), wanted);
  }
  Bench none;
  open_chest(none.context, 41, kTakerId);
  EXPECT_TRUE(none.events.log.empty());
  EXPECT_EQ(none.rng.state, 1u) << "no chest, no draws";
}

}  // namespace
}  // namespace ov_sim::systems::items::taking_cases
