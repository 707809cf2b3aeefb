/*
 * Runs the drop and wound functions on small worked cases and compares whole records, so that a
 * field set by mistake fails as surely as one left out. The drop tests share `Drops`, whose id
 * counter starts at 20 and whose ground is a ledge of settable height, which makes ids and
 * positions exact numbers. A death with something to drop takes two ids, the sack's and then the
 * marker's, and logs the marker's event before the sack's; the expected ids and log positions rest
 * on that order. The wound cases need no world and work on plain values.
 */
#include "ov_sim/belongings.hpp"

#include "ov_sim/empty_world.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ids.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ov_sim::belongings {
namespace {

namespace items = ov_rules::items;

// Flat ground at height 0 west of x = 10 and a ledge 1 m up east of it; standing heights are 0.25 m above the
// support, so that a drop without a fallback shows which of the two it took.
class Ledge : public EmptyWorld {
 public:
  // The asked height is ignored, so the ledge is reported however far away it lies and the reach
  // decision is left to `drop_loot`. The point x = 10 itself belongs to the ledge.
  double support_height(double x, double, double) const override { return x >= 10.0 ? ledge : 0.0; }
  double stand_height(double x, double z) const override { return support_height(x, z, 0.0) + 0.25; }
  // Set before a drop to move the ground east of x = 10; a negative value makes it a pit.
  double ledge = 1.0;
};

// The drops' resources, with an id counter that has handed out ids 1 to 19 already.
struct Drops {
  // The first id handed out is 20, and `next` still at 20 proves that none was taken.
  ids::Ids ids{.map = {}, .next = 20};
  Loot loot;
  events::Events events;
  Sacks sacks;
  Ledge ground;

  SackDrop die(const std::optional<std::string>& owner, std::uint32_t knight, items::Gear& gear, double x,
               std::uint32_t limit = 3) {
    // The death point has height 0 even above the ledge, so a sack lying at y = 1 shows that its
    // position came from the marker. The stamp is ten times the knight's id, which keeps the two
    // apart in comparisons: knight 4 gives 40.
    return drop_into_sack(ids, loot, events, ground, sacks, limit, owner, knight, gear, {x, 0.0, 5.0}, knight * 10);
  }
};

// Builds gear whose bag place i holds `counts_at_places[i]` items; {0, 3, 0, 0, 1} fills places 1
// and 4. The list may not be longer than the bag's 12 places, as it indexes them directly. The
// held item is set even with no gold and no items, so that clearing it can be seen in that case
// too.
items::Gear gear_with(std::uint32_t gold, std::vector<std::uint32_t> counts_at_places) {
  items::Gear gear;
  for (std::size_t place = 0; place < counts_at_places.size(); ++place) {
    if (counts_at_places[place] == 0) continue;
    gear.bag[place] = {.state = items::StackState::Loose, .count = counts_at_places[place], .kind = 7};
  }
  gear.gold = gold;
  gear.quick_item = 2;
  return gear;
}

std::vector<SackChanged> sack_events(const events::Events& events) {
  std::vector<SackChanged> out;
  for (const events::Event& event : events.log) {
    // `get` gives null for an event of another kind, so the marker events between are passed over
    // and the log's order is kept.
    if (const SackChanged* changed = event.get<SackChanged>()) out.push_back(*changed);
  }
  return out;
}

TEST(DropLoot, TakesTheFallbackPointWhenTheGroundLiesBeyondReach) {
  struct Case {
    std::string name;
    double ledge;
    std::optional<DropPoint> fallback;
    double x, y, z;  // where the marker lies
  };
  // Each row drops at (12, -3), on the ledge, with any fallback at height 0 west of it. A ledge of
  // 1.5 is exactly the reach and still counts as within it, while 1.5001 sends the marker to (0,
  // 6). Without a fallback the reach plays no part: a ledge of 4 gives 4 + 0.25 = 4.25.
  const Case cases[] = {
      {"ground 1 m up is in reach", 1.0, DropPoint{0.0, 0.0, 6.0}, 12.0, 1.0, -3.0},
      {"exactly 1.5 m up keeps the drop point", 1.5, DropPoint{0.0, 0.0, 6.0}, 12.0, 1.5, -3.0},
      {"more than 1.5 m up moves to the fallback", 1.5001, DropPoint{0.0, 0.0, 6.0}, 0.0, 0.0, 6.0},
      {"more than 1.5 m down moves to the fallback", -2.0, DropPoint{0.0, 0.0, 6.0}, 0.0, 0.0, 6.0},
      {"without a fallback the standing height", 4.0, std::nullopt, 12.0, 4.25, -3.0},
  };
  for (const Case& c : cases) {
    Drops d;
    d.ground.ledge = c.ledge;
    const std::uint32_t id = drop_loot(d.ids, d.loot, d.events, d.ground, 9, 2, 12.0, -3.0, 55, c.fallback);
    EXPECT_EQ(id, 20u) << c.name;
    ASSERT_EQ(d.loot.list.size(), 1u) << c.name;
    const LootDrop expected{.x = c.x, .y = c.y, .z = c.z, .id = 20, .count = 2, .value = 55, .kind = 9};
    EXPECT_EQ(d.loot.list[0], expected) << c.name;
    ASSERT_EQ(d.events.log.size(), 1u) << c.name;
    // The value 55 is checked on the marker alone, because the event has no field for it.
    EXPECT_EQ(*d.events.log[0].get<LootDropped>(),
              (LootDropped{.x = c.x, .y = c.y, .z = c.z, .loot_id = 20, .count = 2, .kind = 9}))
        << c.name;
  }
}

TEST(DropIntoSack, EmptiesTheGearAndDropsOnlyWhatThereIs) {
  struct Case {
    std::string name;
    std::uint32_t gold;
    std::vector<std::uint32_t> counts;
    SackDrop taken;
  };
  // The second number of `taken` counts bag places, not items: 3 items at place 1 and 1 at place 4
  // give 2.
  const Case cases[] = {
      {"nothing to drop", 0, {}, {0, 0}},
      {"coins only", 40, {}, {40, 0}},
      {"places 1 and 4", 0, {0, 3, 0, 0, 1}, {0, 2}},
      {"coins and a full bag", 7, std::vector<std::uint32_t>(12, 1), {7, 12}},
  };
  for (const Case& c : cases) {
    Drops d;
    items::Gear gear = gear_with(c.gold, c.counts);
    // Copied before the death empties the bag; the sack's expected contents are rebuilt from it
    // below.
    const std::vector<items::ItemStack> bag = gear.bag;
    EXPECT_EQ(d.die("Ser Ash", 4, gear, 12.0), c.taken) << c.name;

    EXPECT_EQ(gear.bag, std::vector<items::ItemStack>(12)) << c.name << ": the places stay, emptied";
    EXPECT_EQ(gear.gold, 0u) << c.name;
    EXPECT_FALSE(gear.quick_item.has_value()) << c.name;
    if (c.taken == SackDrop{}) {
      EXPECT_EQ(d.ids.next, 20u) << c.name << ": no id is taken";
      EXPECT_TRUE(d.sacks.list.empty() && d.loot.list.empty() && d.events.log.empty()) << c.name;
      // The checks on the gear above have run for this row too; those below need a sack and its
      // events.
      continue;
    }
    // The sack takes id 20, its marker 21; the marker's event comes first.
    ASSERT_EQ(d.events.log.size(), 2u) << c.name;
    EXPECT_EQ(*d.events.log[0].get<LootDropped>(),
              (LootDropped{.x = 12.0, .y = 1.0, .z = 5.0, .loot_id = 21, .count = 1, .kind = items::kSack}))
        << c.name;
    EXPECT_EQ(*d.events.log[1].get<SackChanged>(), (SackChanged{.x = 12.0,
                                                                .y = 1.0,
                                                                .z = 5.0,
                                                                .knight = 4,
                                                                .coins = c.gold,
                                                                .items = c.taken.items,
                                                                .sack = 20,
                                                                .change = SackChange::Dropped}))
        << c.name;
    std::vector<items::ItemStack> kept;
    for (const items::ItemStack& stack : bag) {
      if (!stack.is_empty()) kept.push_back(stack);
    }
    ASSERT_EQ(d.sacks.list.size(), 1u) << c.name;
    EXPECT_EQ(d.sacks.list[0], (Sack{.items = kept,
                                     .owner = "Ser Ash",
                                     .x = 12.0,
                                     .y = 1.0,
                                     .z = 5.0,
                                     .id = 20,
                                     .coins = c.gold,
                                     .stamp = 40,
                                     .loot_id = 21}))
        << c.name;
  }
}

TEST(DropIntoSack, KeepsTheNewestSacksOfEachOwner) {
  struct Death {
    std::optional<std::string> owner;
    std::uint32_t knight;
  };
  struct Case {
    std::string name;
    std::vector<Death> deaths;  // each drops 1 coin more than the one before, from x = 1 east by 1 m
    std::uint32_t limit;
    std::vector<std::size_t> kept;  // the deaths whose sacks remain, in Sacks order
  };
  const std::optional<std::string> none;
  // In the second row Ash's fourth sack, from death 4, pushes out his oldest, from death 0, while
  // Bel's from death 2 does not count against him. In the ownerless row death 2 pushes out death 0
  // and leaves Ash's sack alone. A limit of 0 removes even the sack just dropped, so both rows'
  // deaths leave nothing.
  const Case cases[] = {
      {"three of one knight are kept", {{"Ash", 1}, {"Ash", 1}, {"Ash", 1}}, 3, {0, 1, 2}},
      {"the fourth pushes out the oldest",
       {{"Ash", 1}, {"Ash", 1}, {"Bel", 2}, {"Ash", 1}, {"Ash", 1}},
       3,
       {1, 2, 3, 4}},
      {"names compare byte for byte", {{"Ash", 1}, {"ash", 2}, {"Ash ", 3}, {"Ash", 1}}, 1, {1, 2, 3}},
      {"ownerless sacks count against each other only", {{none, 5}, {"Ash", 1}, {none, 6}}, 1, {1, 2}},
      {"a limit of 0 keeps none of the owner's", {{"Bel", 2}, {"Ash", 1}}, 0, {}},
  };
  for (const Case& c : cases) {
    Drops d;
    for (std::size_t i = 0; i < c.deaths.size(); ++i) {
      // Coins alone are enough to make a sack, and i + 1 is never 0, so every death here takes its
      // two ids.
      items::Gear gear = gear_with(static_cast<std::uint32_t>(i + 1), {});
      d.die(c.deaths[i].owner, c.deaths[i].knight, gear, static_cast<double>(i + 1), c.limit);
    }
    // Death i gave sack id 20 + 2i and marker 21 + 2i.
    std::vector<std::uint32_t> sacks;
    for (const Sack& sack : d.sacks.list) sacks.push_back(sack.id);
    std::vector<std::uint32_t> markers;
    for (const LootDrop& marker : d.loot.list) markers.push_back(marker.id);
    std::vector<std::uint32_t> expected_sacks;
    std::vector<std::uint32_t> expected_markers;
    // Kept deaths {1, 2} stand for sacks 22 and 24 with markers 23 and 25.
    for (const std::size_t i : c.kept) {
      expected_sacks.push_back(static_cast<std::uint32_t>(20 + 2 * i));
      expected_markers.push_back(static_cast<std::uint32_t>(21 + 2 * i));
    }
    EXPECT_EQ(sacks, expected_sacks) << c.name;
    EXPECT_EQ(markers, expected_markers) << c.name << ": a removed sack's marker leaves with it";

    // One removal event per removed sack, carrying the dying knight and the old sack's own figures.
    std::size_t removed = 0;
    for (const SackChanged& changed : sack_events(d.events)) {
      if (changed.change != SackChange::Removed) continue;
      ++removed;
      // Turns the sack id back into the index of the death that dropped it: sack 20 gives 0, hence
      // 1 coin at x = 1. These figures differ from the dying knight's own, so a mix-up of the two
      // sacks would show.
      const std::size_t old = (changed.sack - 20) / 2;
      EXPECT_EQ(changed.coins, old + 1) << c.name;
      EXPECT_EQ(changed.x, static_cast<double>(old + 1)) << c.name;
      EXPECT_EQ(changed.items, 0u) << c.name;
    }
    EXPECT_EQ(removed, c.deaths.size() - c.kept.size()) << c.name;
  }
}

TEST(DropIntoSack, ARemovalNamesTheKnightWhoseDeathPushedTheSackOut) {
  Drops d;
  // Two ids share the name Ash, so with a limit of 1 the second death removes the first one's
  // sack: ownership goes by name, not by id.
  for (const std::uint32_t knight : {1u, 9u}) {
    items::Gear gear = gear_with(3, {});
    d.die("Ash", knight, gear, 1.0, 1);
  }
  const std::vector<SackChanged> changes = sack_events(d.events);
  // Two drops and then the removal, which comes last because the new sack is in place before the
  // limit is applied.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[2], (SackChanged{.x = 1.0,
                                     .y = 0.0,
                                     .z = 5.0,
                                     .knight = 9,
                                     .coins = 3,
                                     .items = 0,
                                     .sack = 20,
                                     .change = SackChange::Removed}));
}

TEST(AddWound, MergesTheSameLevelAndTrimsTheOldestToTheMissingHealth) {
  struct Case {
    const char* name;
    std::vector<Wound> before;
    std::uint32_t level;
    double damage, health_after, health_max;
    std::vector<Wound> want;
  };
  // In the third row the missing health is 100 - 96 = 4 while the wounds sum to 5 + 3 + 2 = 10, so
  // 6 must go: the whole 5 and 1 of the 3, leaving 2 and 2. In the second row level 1 matches the
  // older wound but not the newest, so nothing merges.
  const Case cases[] = {
      {"a blow of the newest wound's level adds to it", {{5, 1}}, 1, 3, 92, 100, {{8, 1}}},
      {"another level makes a new wound", {{5, 1}, {3, 2}}, 1, 2, 90, 100, {{5, 1}, {3, 2}, {2, 1}}},
      {"healing since then trims the oldest first", {{5, 1}, {3, 2}}, 3, 2, 96, 100, {{2, 2}, {2, 3}}},
      {"a wound trimmed to nothing is dropped", {{5, 1}}, 2, 4, 96, 100, {{4, 2}}},
      {"no damage records nothing", {{5, 1}}, 2, 0, 95, 100, {{5, 1}}},
      {"health above its maximum leaves no wound", {}, 2, 4, 120, 100, {}},
  };
  for (const Case& c : cases) {
    Wounds wounds{c.before};
    add_wound(wounds, c.level, c.damage, c.health_after, c.health_max);
    // Exact comparison of the amounts works because the cases use small whole numbers, which
    // doubles add and subtract without rounding.
    EXPECT_EQ(wounds.list, c.want) << c.name;
  }
}

}  // namespace
}  // namespace ov_sim::belongings
