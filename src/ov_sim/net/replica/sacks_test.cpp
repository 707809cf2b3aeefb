#include "ov_sim/net/replica/sacks.hpp"

#include "ov_sim/belongings.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ov_sim::net::replica {
namespace {

namespace items = ov_rules::items;
using belongings::SackChange;
using belongings::SackChanged;

constexpr std::uint32_t kOwn = 7;
constexpr std::uint32_t kOther = 9;

// A replica of player 7 and the events of one snapshot.
struct Replica7 {
  Simulation sim = build_schedule(OptionsRecord{.seed = 3, .options = {}}, kOwn);
  OwnPack pack;

  std::vector<belongings::Sack>& sacks() { return sim.world.resource_mut<belongings::Sacks>().list; }
  void marker(std::uint32_t id, double x, double z, items::ItemKind kind = items::kSack) {
    sim.world.resource_mut<belongings::Loot>().list.push_back(
        {.x = x, .y = 0.0, .z = z, .timer = 0.0, .id = id, .count = 1, .value = 0, .kind = kind});
  }
  void play(std::vector<SackChanged> changes) {
    std::vector<events::Event> events;
    for (const SackChanged& change : changes) events.emplace_back(change);
    keep_sacks(sim.world, kOwn, events, pack);
  }
};

SackChanged change(SackChange what, std::uint32_t sack, std::uint32_t knight, std::uint32_t coins,
                   std::uint32_t places, double x = 4.0, double z = 5.0) {
  return SackChanged{.x = x, .y = 0.0, .z = z, .knight = knight, .word = 0, .coins = coins, .items = places,
                     .sack = sack, .change = what};
}

TEST(KeepSacks, ADropTakesThePackTheReplicaHeldOnlyWhenItAgreesWithTheEvent) {
  const items::ItemStack meat{.state = items::StackState::Loose, .owner = 0, .count = 2, .kind = items::kMeatSmall};
  struct Case {
    const char* name;
    std::uint32_t knight;
    bool seen;
    std::uint32_t gold;  // the pack's gold; the event drops 21 coins in one place
    std::vector<items::ItemStack> want;
  };
  const Case cases[] = {
      {"his own, as his pack held it", kOwn, true, 21, {meat}},
      {"his own, but the gold differs", kOwn, true, 20, {kUnknownThing}},
      {"his own, his pack not seen", kOwn, false, 21, {kUnknownThing}},
      {"another's", kOther, true, 21, {kUnknownThing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replica7 r;
    r.pack = OwnPack{.seen = c.seen, .gold = c.gold, .places = {meat}};
    r.play({change(SackChange::Dropped, 30, c.knight, 21, 1)});
    ASSERT_EQ(r.sacks().size(), 1U);
    EXPECT_EQ(r.sacks()[0].items, c.want);
    EXPECT_EQ(r.sacks()[0].coins, 21U);
  }
}

TEST(KeepSacks, TheOwnPlayersSacksAreOwnedByNoneAndAnothersByATextNoKnightHere) {
  Replica7 r;
  r.play({change(SackChange::Dropped, 30, kOwn, 1, 0), change(SackChange::Dropped, 31, kOther, 1, 0),
          change(SackChange::Dropped, 32, 0, 1, 0)});
  ASSERT_EQ(r.sacks().size(), 3U);
  EXPECT_EQ(r.sacks()[0].owner, std::nullopt);
  EXPECT_EQ(r.sacks()[1].owner, std::optional<std::string>("#9"));
  EXPECT_EQ(r.sacks()[2].owner, std::optional<std::string>("#0"));
}

TEST(KeepSacks, EachChangePlaysOntoTheSackItNames) {
  Replica7 r;
  r.play({change(SackChange::Dropped, 30, kOwn, 21, 3), change(SackChange::Dropped, 31, kOwn, 4, 1),
          change(SackChange::Dropped, 32, kOther, 6, 2)});
  // His bag was full: the taking left 11 coins and two places in the sack.
  SackChanged partly = change(SackChange::Reclaimed, 30, kOwn, 10, 1);
  r.play({partly});
  ASSERT_EQ(r.sacks().size(), 3U);
  EXPECT_EQ(r.sacks()[0].coins, 11U);
  EXPECT_EQ(r.sacks()[0].items.size(), 2U);
  // The rest taken, the sack is gone; a sack pushed out by newer ones too.
  SackChanged emptied = change(SackChange::Reclaimed, 30, kOwn, 11, 2);
  emptied.byte = 1;
  r.play({emptied, change(SackChange::Removed, 31, kOwn, 4, 1)});
  ASSERT_EQ(r.sacks().size(), 1U);
  EXPECT_EQ(r.sacks()[0].id, 32U);
  // Carried off by the own player, then set down at its owner's feet.
  SackChanged carried = change(SackChange::CarriedOff, 32, kOther, 6, 2);
  carried.word = kOwn;
  r.play({carried});
  EXPECT_EQ(r.sacks()[0].holder, kOwn);
  SackChanged set_down = change(SackChange::SetDown, 32, kOther, 6, 2, -3.0, 8.0);
  set_down.word = kOwn;
  r.play({set_down});
  EXPECT_EQ(r.sacks()[0].holder, 0U);
  EXPECT_EQ(r.sacks()[0].x, -3.0);
  EXPECT_EQ(r.sacks()[0].z, 8.0);
  EXPECT_EQ(r.sacks()[0].owner, std::optional<std::string>("#9"));
  // Changes of a sack the replica never heard of drop nothing in.
  r.play({change(SackChange::Reclaimed, 77, kOwn, 1, 1), change(SackChange::Removed, 78, kOwn, 1, 1)});
  EXPECT_EQ(r.sacks().size(), 1U);
}

TEST(KeepSacks, ASackLyingOnTheGroundIsBoundToTheSackMarkerAtItsPlaceEachToItsOwn) {
  Replica7 r;
  r.marker(40, 4.0, 5.0, items::kMeatSmall);  // not a sack's marker, at the same spot
  r.marker(41, 4.0, 5.004);
  r.marker(42, 4.001, 5.0);
  r.marker(43, 9.0, 9.0);
  r.play({change(SackChange::Dropped, 30, kOwn, 1, 0), change(SackChange::Dropped, 31, kOwn, 2, 0),
          change(SackChange::Dropped, 32, kOwn, 3, 0), change(SackChange::Dropped, 33, kOwn, 3, 0, 9.0, 9.02)});
  ASSERT_EQ(r.sacks().size(), 4U);
  EXPECT_EQ(r.sacks()[0].loot_id, 42U);
  EXPECT_EQ(r.sacks()[1].loot_id, 41U);
  EXPECT_EQ(r.sacks()[2].loot_id, 0U) << "two sacks share one marker";
  EXPECT_EQ(r.sacks()[3].loot_id, 0U) << "a marker 2 cm away is another sack's";
  // Once the loot list no longer holds its marker, a sack is bound to none.
  r.sim.world.resource_mut<belongings::Loot>().list.erase(r.sim.world.resource_mut<belongings::Loot>().list.begin() + 1);
  r.play({});
  EXPECT_EQ(r.sacks()[0].loot_id, 42U);
  EXPECT_EQ(r.sacks()[1].loot_id, 0U);
}

}  // namespace
}  // namespace ov_sim::net::replica
