/*
 * Drives `items_at_hand` through single ticks and checks what it leaves in a player's gear,
 * health, book and strongbox, and which events it sends. Tests set up a knight in a `HandWorld`,
 * put one command into that player's input, run a tick and read the result. The tick empties the
 * event log before the system runs and the inputs after it, so `sent` shows one tick's events and
 * a command acts once. Tables of cases build a new world per row, so no row sees what another
 * left. One test calls `trim_wounds` directly, without a world.
 */
#include "ov_sim/systems/items/at_hand.hpp"

#include "ov_sim/records/item_commands.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/systems/acts/death_drops.hpp"
#include "ov_sim/testing/acts_world.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace ov_sim::systems::items {
namespace {

namespace rules = ov_rules::items;
using rules::ItemStack;
using rules::kNoItem;
using rules::StackState;

// The largest coin count a 32-bit purse or strongbox can hold; the coin cases start 5 below it to
// reach the limit.
constexpr std::uint32_t kMostCoins = std::numeric_limits<std::uint32_t>::max();

// Tests compare whole stacks with `==`, so a stack the system hands back must match in state and
// count as well as kind.
ItemStack plain(rules::ItemKind kind, std::uint32_t count = 1) { return ItemStack{StackState::Loose, 0, count, kind}; }

// Players carrying gear, mana and wounds, on the empty plain of `ActsWorld`.
struct HandWorld : testing::ActsWorld {
  // The options go in before any tick; the revival test changes their game type afterwards.
  HandWorld() { world.insert_resource(WorldOptions{}); }

  // Adds full mana, empty gear and an empty wound list to a player from `add_player`, and returns
  // the player id, which `entity` and `get` turn back into the components.
  std::uint32_t knight(double x = 0.0, double z = 0.0) {
    const std::uint32_t id = add_player(x, z);
    world.insert(entity(id), fighting::Vitals{.mana = 100.0}, fighting::Gear{}, belongings::Wounds{});
    return id;
  }
  fighting::Gear& gear(std::uint32_t id) { return *get<fighting::Gear>(id); }

  // Sets the command and its three arguments together, so nothing from an earlier command lingers.
  // The arguments mean different things per command: `p1` is a pack slot for `UseSlot`, `Equip`
  // and `Drop`, but tells coins (0) from items (1) for the stash commands, where `p4` is the
  // amount.
  void command(std::uint32_t id, Command c, std::uint8_t p1 = 0, std::uint8_t p2 = 0, std::uint32_t p4 = 0) {
    resources::PlayerInput& in = input(id);
    in.command = static_cast<std::uint8_t>(c);
    in.p1 = p1;
    in.p2 = p2;
    in.p4 = p4;
  }
  // The order matters: events go before the run so that the log holds this tick only, and inputs
  // go after it so that the next tick does not repeat the command.
  void tick() {
    clear_events();
    run<&items_at_hand>();
    clear_inputs();
  }
  // The experience total that reaches `level` exactly.
  double xp_for(std::uint32_t level) { return world.resource<LevelCurve>().thresholds[level]; }
};

// An item is spent when it restores anything at all, however little. With nothing to restore it
// stays in the pack and `ItemNotNeeded` is sent.
TEST(ItemsAtHand, UsingAnItemRestoresWhatIsMissingOrKeepsIt) {
  struct Case {
    const char* name;
    rules::ItemKind kind;
    double health;
    double mana;
    std::vector<ItemUsed> used;  // player filled in below
    bool kept;
  };
  // The amounts are what was really restored: a health potion at 90 of 100 reports 10, a mana
  // potion at 99.5 reports 0.5, while herbs at 80 mana report their full 15 although 20 is
  // missing.
  const std::vector<Case> cases = {
      {"potion at 90", rules::kHealthPotion, 90.0, 100.0, {{10.0, 0.0, 0, rules::kHealthPotion}}, false},
      {"potion at full", rules::kHealthPotion, 100.0, 100.0, {}, true},
      {"herbs for mana", rules::kHerbs, 100.0, 80.0, {{0.0, 15.0, 0, rules::kHerbs}}, false},
      {"mana potion at 99.5", rules::kManaPotion, 100.0, 99.5, {{0.0, 0.5, 0, rules::kManaPotion}}, false},
      {"a sword cannot be used", rules::kSword1, 10.0, 0.0, {}, true},
  };
  for (const Case& c : cases) {
    HandWorld w;
    const std::uint32_t p = w.knight();
    w.get<components::Health>(p)->current = c.health;
    w.get<fighting::Vitals>(p)->mana = c.mana;
    // Two in the stack, so that using one leaves a count of 1 to check instead of an emptied slot.
    w.gear(p).bag[3] = plain(c.kind, 2);
    w.command(p, Command::UseSlot, 3);
    w.tick();
    std::vector<ItemUsed> expected = c.used;
    // The player's id is known only once the world exists, so the table holds 0 and the real id
    // goes in here.
    for (ItemUsed& u : expected) u.player = p;
    EXPECT_EQ(w.sent<ItemUsed>(), expected) << c.name;
    EXPECT_EQ(w.gear(p).bag[3].count, c.kept ? 2u : 1u) << c.name;
    // A sword is kept too, but silently: `ItemNotNeeded` is for consumables that had nothing to
    // restore.
    const bool usable = rules::item_def(c.kind).category == rules::ItemCategory::Consumable;
    EXPECT_EQ(w.sent<ItemNotNeeded>().size(), usable && c.kept ? 1u : 0u) << c.name;
  }
}

// Wounds may not add up to more than the missing health. Any excess is taken from the front of the
// list, where the oldest wound stands, and a wound used up is removed.
TEST(ItemsAtHand, HealingTrimsTheOldestWoundFirst) {
  struct Case {
    std::vector<belongings::Wound> before;
    double health;
    std::vector<double> after;
  };
  // In the last row the wounds sum to 8 with 3 missing, so 5 must go: 3 removes the first wound
  // and the other 2 shrink the second from 5 to 3.
  const Case cases[] = {
      {{{12.0, 1}, {5.0, 2}}, 93.0, {2.0, 5.0}},   // healed 10 from 83: 7 missing
      {{{12.0, 1}, {5.0, 2}}, 88.0, {7.0, 5.0}},   // 12 missing: the oldest gives 5
      {{{12.0, 1}, {5.0, 2}}, 100.0, {}},          // whole again
      {{{3.0, 1}, {5.0, 2}}, 95.0, {5.0}},         // the oldest goes, the next keeps its 5
      {{{3.0, 1}, {5.0, 2}}, 97.0, {3.0}},         // and then shrinks
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    belongings::Wounds wounds{cases[i].before};
    belongings::trim_wounds(wounds, cases[i].health, 100.0);
    std::vector<double> amounts;
    for (const belongings::Wound& wound : wounds.list) amounts.push_back(wound.amount);
    const std::vector<double>& expected = cases[i].after;
    // Stops the test on a length mismatch, because the loop below indexes both lists by the same
    // `k`.
    ASSERT_EQ(amounts.size(), expected.size()) << i;
    for (std::size_t k = 0; k < amounts.size(); ++k) EXPECT_NEAR(amounts[k], expected[k], 1e-9) << i;
  }
}

// Starts with wounds of 12 + 5 = 17, exactly the health missing at 83, so filling up to 100 must
// leave no wound behind.
TEST(ItemsAtHand, APotionHealsWoundsAsItHeals) {
  HandWorld w;
  const std::uint32_t p = w.knight();
  w.get<components::Health>(p)->current = 83.0;
  w.get<belongings::Wounds>(p)->list = {{12.0, 1}, {5.0, 2}};
  w.gear(p).bag[0] = plain(rules::kBread);  // +20: up to full
  w.command(p, Command::UseSlot, 0);
  w.tick();
  EXPECT_DOUBLE_EQ(w.get<components::Health>(p)->current, 100.0);
  EXPECT_TRUE(w.get<belongings::Wounds>(p)->list.empty());
}

// From slot 2 the search passes the empty slots and the sword at 5 and stops at the bread in 7;
// from 7 it wraps past the end of the pack back to 2.
TEST(ItemsAtHand, QuickSlotCyclesAroundThePackAndTakesOnlyUsables) {
  HandWorld w;
  const std::uint32_t p = w.knight();
  fighting::Gear& g = w.gear(p);
  g.bag[2] = plain(rules::kHealthPotion);
  g.bag[5] = plain(rules::kSword1);
  g.bag[7] = plain(rules::kBread);
  g.quick_item = 2;
  w.command(p, Command::NextQuick);
  w.tick();
  EXPECT_EQ(w.gear(p).quick_item, 7);
  w.command(p, Command::NextQuick);
  w.tick();
  EXPECT_EQ(w.gear(p).quick_item, 2);
  w.command(p, Command::SetQuick, 5);
  w.tick();
  EXPECT_EQ(w.gear(p).quick_item, 2) << "a sword is not usable";
  w.command(p, Command::SetQuick, 7);
  w.tick();
  EXPECT_EQ(w.gear(p).quick_item, 7);
  w.command(p, Command::UseQuick);
  // Health is lowered so that the bread is needed; at full health it would be kept and the slot
  // would not empty.
  w.get<components::Health>(p)->current = 50.0;
  w.tick();
  EXPECT_EQ(w.gear(p).bag[7], ItemStack::empty());
  // The bread was a single item, so using it empties slot 7 and the selection goes on to the next
  // usable one, the potion in slot 2.
  EXPECT_EQ(w.gear(p).quick_item, 2) << "the emptied quick slot moves on";
}

// The sword asks for 14.0. A number of 12.8 is refused and 14.2 is enough.
TEST(ItemsAtHand, EquippingNeedsTheCombatNumber) {
  HandWorld w;
  const std::uint32_t p = w.knight();
  w.gear(p).experience = {w.xp_for(4), 0.0, 0.0, 0.0};  // number 0 = 12.8
  w.gear(p).worn[0] = rules::kOldSword;
  w.gear(p).bag[0] = plain(rules::kSword2);
  w.command(p, Command::Equip, 0);
  w.tick();
  // The refusal names the number needed, the player, the item and which of the combat numbers fell
  // short.
  EXPECT_EQ(w.sent<GearNeedsSkill>(), (std::vector<GearNeedsSkill>{{14.0, p, rules::kSword2, 0}}));
  EXPECT_EQ(w.gear(p).worn[0], rules::kOldSword);

  w.gear(p).experience[0] = w.xp_for(6);  // 14.2
  // The same slot is used again without refilling it, which also shows that the refusal left the
  // new sword in the pack.
  w.command(p, Command::Equip, 0);
  w.tick();
  EXPECT_EQ(w.gear(p).worn[0], rules::kSword2);
  // The sword worn before lands in the slot the new one came from, so a swap needs no free slot.
  EXPECT_EQ(w.gear(p).bag[0], plain(rules::kOldSword));
}

// Places 5 and 6 of `worn` take trinkets. A kind already worn goes back to its own place,
// otherwise an empty place is filled, and with both taken place 5 gives way.
TEST(ItemsAtHand, TrinketsFillTheirTwoPlacesAndReplaceTheSameKind) {
  HandWorld w;
  const std::uint32_t p = w.knight();
  // Puts the trinket into slot 0, overwriting what the last swap returned there, equips it and
  // returns both places as a pair.
  auto equip = [&](rules::ItemKind kind) {
    w.gear(p).bag[0] = plain(kind);
    w.command(p, Command::Equip, 0);
    w.tick();
    return std::pair{w.gear(p).worn[5], w.gear(p).worn[6]};
  };
  using Worn = std::pair<rules::ItemKind, rules::ItemKind>;
  EXPECT_EQ(equip(rules::kRingVigour), (Worn{rules::kRingVigour, kNoItem}));
  EXPECT_EQ(equip(rules::kRingVigour), (Worn{rules::kRingVigour, kNoItem})) << "the same kind replaces it";
  EXPECT_EQ(w.gear(p).bag[0], plain(rules::kRingVigour)) << "the one worn before comes back";
  EXPECT_EQ(equip(rules::kEmberCharm), (Worn{rules::kRingVigour, rules::kEmberCharm}));
  EXPECT_EQ(equip(rules::kEmberCharm), (Worn{rules::kRingVigour, rules::kEmberCharm})) << "found in place 6";
  EXPECT_EQ(equip(rules::kFrostCharm), (Worn{rules::kFrostCharm, rules::kEmberCharm})) << "a third replaces 5";
  // The ring pushed out of place 5 takes the slot the third trinket came from.
  EXPECT_EQ(w.gear(p).bag[0], plain(rules::kRingVigour));
}

// A 16-slot pack is accepted only over a pack with fewer slots: 12 grows to 16, while 16 and 20
// are refused and keep their size.
TEST(ItemsAtHand, APackGrowsASmallerPackAndIsRefusedOtherwise) {
  struct Case {
    std::size_t slots;
    bool grows;
  };
  for (const Case c : {Case{12, true}, Case{16, false}, Case{20, false}}) {
    HandWorld w;
    const std::uint32_t p = w.knight();
    // Sets the pack's size directly, with no pack item worn. That is why slot 1 ends up empty
    // after the change: there is no old pack to hand back.
    w.gear(p).bag.resize(c.slots);
    w.gear(p).bag[1] = plain(rules::kPack16);
    w.command(p, Command::Equip, 1);
    w.tick();
    if (c.grows) {
      EXPECT_EQ(w.gear(p).bag.size(), 16u);
      EXPECT_EQ(w.gear(p).bag[1], ItemStack::empty());
      EXPECT_EQ(w.gear(p).worn[9], rules::kPack16);
      EXPECT_TRUE(w.sent<ItemRefused>().empty());
    } else {
      EXPECT_EQ(w.gear(p).bag.size(), c.slots);
      EXPECT_EQ(w.sent<ItemRefused>(), (std::vector<ItemRefused>{{RefusedFor::PackNoLarger, 0, 0, p}}));
    }
  }
}

// The four-place book gives way to a primer with three places, so a page at place 3 must move:
// first to an empty place in the new book, then to a free pack slot. If neither exists the whole
// change is refused.
TEST(ItemsAtHand, ABookChangeMovesThePagesItCannotHold) {
  HandWorld w;
  const std::uint32_t p = w.knight();
  fighting::Gear& g = w.gear(p);
  g.worn[7] = rules::kBook4;
  g.book_places = {rules::kPageFire, kNoItem, rules::kPageMend, rules::kPageIce};
  g.bag[0] = plain(rules::kPrimer);
  // The held page leaves its place in the change, so the player must end up holding the sword and
  // not a place the primer lacks.
  w.get<fighting::Combat>(p)->weapon = 5;  // holding the ice page at place 3
  w.command(p, Command::Equip, 0);
  w.tick();
  EXPECT_EQ(w.gear(p).worn[7], rules::kPrimer);
  EXPECT_EQ(w.gear(p).book_places, (std::vector<rules::ItemKind>{rules::kPageFire, rules::kPageIce, rules::kPageMend}))
      << "the page set aside fills the empty place";
  EXPECT_EQ(w.gear(p).bag[0], plain(rules::kBook4));
  EXPECT_EQ(w.get<fighting::Combat>(p)->weapon, fighting::kWeaponSword);

  // A full book of four into a primer with a full pack: one page has nowhere to go.
  w.gear(p).worn[7] = rules::kBook4;
  w.gear(p).book_places = {rules::kPageFire, rules::kPageIce, rules::kPageMend, rules::kPageWind};
  for (ItemStack& s : w.gear(p).bag) s = plain(rules::kSword1);
  // Slot 0 does not count as room for the spare page, because the old book goes there. With swords
  // in all the other slots, one page is left over, and the refusal reports that 1.
  w.gear(p).bag[0] = plain(rules::kPrimer);
  w.command(p, Command::Equip, 0);
  w.tick();
  EXPECT_EQ(w.sent<ItemRefused>(), (std::vector<ItemRefused>{{RefusedFor::PagesDoNotFit, 0, 1, p}}));
  EXPECT_EQ(w.gear(p).worn[7], rules::kBook4);
  // Freeing one slot is enough: the refused change altered nothing, so the same command now works
  // and the wind page goes to slot 4.
  w.gear(p).bag[4] = ItemStack::empty();
  w.command(p, Command::Equip, 0);
  w.tick();
  EXPECT_EQ(w.gear(p).worn[7], rules::kPrimer);
  EXPECT_EQ(w.gear(p).bag[4], plain(rules::kPageWind));
}

// The second argument chooses between one item (0) and the whole stack (1). Of three loaves, the
// first drops 1 and leaves 2, the second drops 3 and empties the slot.
TEST(ItemsAtHand, DroppingPutsASackOfTheItemsAheadOfThePlayer) {
  for (const bool whole : {false, true}) {
    HandWorld w;
    const std::uint32_t p = w.knight(5.0, 5.0);
    w.gear(p).bag[2] = plain(rules::kBread, 3);
    w.command(p, Command::Drop, 2, whole ? 1 : 0);
    w.tick();
    const auto& loot = w.world.resource<belongings::Loot>().list;
    ASSERT_EQ(loot.size(), 1u);
    EXPECT_NEAR(loot[0].x, 5.0, 1e-12);
    // A new player faces -z, so ahead means a smaller z.
    EXPECT_NEAR(loot[0].z, 5.0 - kDropAhead, 1e-12);
    EXPECT_EQ(loot[0].count, whole ? 3u : 1u);
    EXPECT_EQ(loot[0].kind, rules::kBread);
    EXPECT_EQ(loot[0].value, p) << "the dropper owns it";
    // An emptied slot is read as 0 here, so that the check does not rest on the count an empty
    // stack keeps.
    EXPECT_EQ(w.gear(p).bag[2].is_empty() ? 0u : w.gear(p).bag[2].count, whole ? 0u : 2u);
  }
}

// Each row satisfies the conditions of the rows before it and fails its own, so the reason sent
// belongs to exactly one check.
TEST(ItemsAtHand, PageInRefusesForEachReasonInOrder) {
  struct Case {
    const char* name;
    rules::ItemKind in_slot;
    rules::ItemKind book;
    std::uint8_t place;
    std::uint32_t combat_level;
    ItemRefused refused;
  };
  // A primer has places 0 to 2, so 3 does not exist. The last row puts a second fire page at place
  // 1 while place 0 holds one: a book takes a page kind once.
  const Case cases[] = {
      {"not a page", rules::kSword1, rules::kPrimer, 0, 0, {RefusedFor::NotAPage, 0, 0, 0}},
      {"no book", rules::kPageIce, kNoItem, 0, 0, {RefusedFor::NoBook, 0, 0, 0}},
      {"no such place", rules::kPageIce, rules::kPrimer, 3, 0, {RefusedFor::NoSuchPlace, 0, 0, 0}},
      {"lightning at level 5", rules::kPageLightning, rules::kPrimer, 1, 5, {RefusedFor::LevelTooLow, 2, 5, 0}},
      {"already at another place", rules::kPageFire, rules::kPrimer, 1, 0, {RefusedFor::AlreadyIn, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    HandWorld w;
    const std::uint32_t p = w.knight();
    w.gear(p).worn[7] = c.book;
    // The fire page is set even in the row without a book, so `NoBook` must come from the worn
    // item and not from an empty page list.
    w.gear(p).book_places = {rules::kPageFire};
    // The level check for pages reads the fourth experience total, not the first one that the
    // sword test uses.
    w.gear(p).experience[3] = w.xp_for(c.combat_level);
    w.gear(p).bag[0] = plain(c.in_slot);
    w.command(p, Command::PageIn, 0, c.place);
    w.tick();
    ItemRefused expected = c.refused;
    expected.player = p;
    EXPECT_EQ(w.sent<ItemRefused>(), (std::vector<ItemRefused>{expected})) << c.name;
  }
}

// Putting a page in exchanges it with whatever the place held; taking one out needs a free pack
// slot.
TEST(ItemsAtHand, PagesSwapBetweenPackAndBook) {
  HandWorld w;
  const std::uint32_t p = w.knight();
  fighting::Gear& g = w.gear(p);
  g.worn[7] = rules::kPrimer;
  g.book_places = {rules::kPageFire};
  g.bag[0] = plain(rules::kPageIce);
  // The page list has one entry but the book has three places, so writing place 2 makes the list
  // grow and leaves place 1 empty between them.
  w.command(p, Command::PageIn, 0, 2);
  w.tick();
  EXPECT_EQ(w.gear(p).book_places, (std::vector<rules::ItemKind>{rules::kPageFire, kNoItem, rules::kPageIce}));
  EXPECT_TRUE(w.gear(p).bag[0].is_empty());
  w.gear(p).bag[0] = plain(rules::kPageMend);
  w.command(p, Command::PageIn, 0, 0);
  w.tick();
  EXPECT_EQ(w.gear(p).book_places[0], rules::kPageMend);
  EXPECT_EQ(w.gear(p).bag[0], plain(rules::kPageFire));

  w.command(p, Command::PageOut, 2);
  w.tick();
  EXPECT_EQ(w.gear(p).book_places[2], kNoItem);
  // Slot 0 holds the fire page from the swap, so the ice page goes to the first empty slot, 1.
  EXPECT_EQ(w.gear(p).bag[1], plain(rules::kPageIce));
  for (ItemStack& s : w.gear(p).bag) s = plain(rules::kSword1);
  w.command(p, Command::PageOut, 0);
  w.tick();
  EXPECT_EQ(w.sent<PackFull>(), (std::vector<PackFull>{{p}}));
  // With no slot free the page stays in the book; nothing is lost when `PackFull` is sent.
  EXPECT_EQ(w.gear(p).book_places[0], rules::kPageMend);
}

// Follows one stack of bread through the refusals, into the strongbox and back out.
TEST(ItemsAtHand, TheStashServesOnlyAtAnInnAndRefusesWhenFull) {
  HandWorld w;
  const std::uint32_t away = w.knight();
  w.gear(away).bag[0] = plain(rules::kBread);
  // For items the arguments are 1, the slot and the count.
  w.command(away, Command::StashIn, 1, 0, 1);
  w.tick();
  EXPECT_EQ(w.sent<StashRefused>(), (std::vector<StashRefused>{{away, StashRefusal::NotAtInn}}));

  const std::uint32_t p = w.knight();
  w.world.insert(w.entity(p), belongings::AtInn{});
  // Forty entries fill the strongbox, and bread cannot join a stack of swords, so it would need a
  // forty-first.
  for (int i = 0; i < 40; ++i) w.gear(p).strongbox.push_back(plain(rules::kSword1));
  w.gear(p).bag[0] = plain(rules::kBread, 3);
  w.command(p, Command::StashIn, 1, 0, 2);
  w.tick();
  EXPECT_EQ(w.sent<StashRefused>(), (std::vector<StashRefused>{{p, StashRefusal::NothingMoved}}));

  w.gear(p).strongbox.pop_back();
  w.command(p, Command::StashIn, 1, 0, 2);
  w.tick();
  // Two of the three loaves become a new entry at the end, in the place just freed, and one stays
  // in the pack.
  EXPECT_EQ(w.gear(p).strongbox.back(), plain(rules::kBread, 2));
  EXPECT_EQ(w.gear(p).bag[0], plain(rules::kBread, 1));

  // Asks for 5 although entry 39 holds 2. What is there moves, joins the 1 in the pack to make 3,
  // and the emptied entry is removed.
  w.command(p, Command::StashOut, 1, 39, 5);
  w.tick();
  EXPECT_EQ(w.gear(p).strongbox.size(), 39u);
  EXPECT_EQ(w.gear(p).bag[0], plain(rules::kBread, 3));
}

// The amount moved is the least of what was asked, what the source holds and what the target has
// room for, so no coin is lost or made.
TEST(ItemsAtHand, StashCoinsMoveOnlyWhatFitsBothWays) {
  struct Case {
    const char* name;
    Command command;
    std::uint32_t gold;
    std::uint32_t stash;
    std::uint32_t amount;
    std::uint32_t gold_after;
    std::uint32_t stash_after;
  };
  // With the strongbox 5 below the limit, asking for 50 moves only 5 and leaves 45 in the purse.
  // The last row is the same limit the other way: 40 - 5 = 35 stay in the strongbox.
  const Case cases[] = {
      {"in", Command::StashIn, 50, 10, 30, 20, 40},
      {"in more than carried", Command::StashIn, 50, 10, 80, 0, 60},
      {"in past the stash's sum", Command::StashIn, 50, kMostCoins - 5, 50, 45, kMostCoins},
      {"out", Command::StashOut, 5, 40, 30, 35, 10},
      {"out past the purse's sum", Command::StashOut, kMostCoins - 5, 40, 30, kMostCoins, 35},
  };
  for (const Case& c : cases) {
    HandWorld w;
    const std::uint32_t p = w.knight();
    w.world.insert(w.entity(p), belongings::AtInn{});
    w.gear(p).gold = c.gold;
    w.gear(p).strongbox_gold = c.stash;
    w.command(p, c.command, 0, 0, c.amount);
    w.tick();
    EXPECT_EQ(w.gear(p).gold, c.gold_after) << c.name;
    EXPECT_EQ(w.gear(p).strongbox_gold, c.stash_after) << c.name;
  }
}

// Fallen players at 3.4 m and 3.5 m lie on either side of the reach. A reader who has fallen
// cannot use the scroll on themselves.
TEST(ItemsAtHand, AScrollBeginsARevivalWithinReachPlusTheReadersRadius) {
  struct Case {
    const char* name;
    double distance;
    bool on_self;
    bool begins;
  };
  const Case cases[] = {
      {"3.4 m", 3.4, false, true},
      {"3.5 m", 3.5, false, false},
      {"oneself", 0.0, true, false},
  };
  for (const Case& c : cases) {
    HandWorld w;
    w.world.resource_mut<WorldOptions>().type = GameType::Exploration;
    const std::uint32_t reader = w.knight();
    const std::uint32_t fallen = w.knight(c.distance, 0.0);
    w.get<fighting::Combat>(fallen)->state = fighting::kCombatFallen;
    // Starts part of the way, so that the reset to 0 when a reading begins can be seen.
    w.get<belongings::Mortal>(fallen)->revive = 0.5;
    if (c.on_self) w.get<fighting::Combat>(reader)->state = fighting::kCombatFallen;
    w.gear(reader).bag[4] = plain(rules::kScrollRevive);
    w.command(reader, Command::Revive, 4, 0, c.on_self ? reader : fallen);
    w.tick();
    const auto& mark = w.get<belongings::Mortal>(reader)->mark;
    EXPECT_EQ(mark.has_value(), c.begins) << c.name;
    // Without a mark there is nothing more to check, and reading through an empty optional would
    // be undefined.
    if (!c.begins) continue;
    // The mark on the reader holds the target, the pack slot of the scroll and a progress of 0.
    EXPECT_EQ(*mark, (belongings::MortalMark{fallen, 4, 0.0}));
    EXPECT_EQ(w.get<belongings::Mortal>(fallen)->revive, 0.0);
    EXPECT_EQ(w.sent<acts::ScrollReading>(),
              (std::vector<acts::ScrollReading>{{reader, fallen, acts::ReadingChange::Started}}));
  }
}

// A downed player's commands have no effect and send nothing, not even a refusal.
TEST(ItemsAtHand, ABusyPlayerNeitherUsesNorEquipsNorDrops) {
  for (const Command c : {Command::UseSlot, Command::Equip, Command::Drop, Command::StashIn}) {
    HandWorld w;
    const std::uint32_t p = w.knight();
    w.get<fighting::Combat>(p)->state = fighting::kCombatDown;
    // Low health makes the potion worth using, so only the downed state can be what keeps it in
    // the slot.
    w.get<components::Health>(p)->current = 1.0;
    w.gear(p).bag[0] = plain(rules::kHealthPotion);
    w.command(p, c, 0);
    w.tick();
    EXPECT_EQ(w.gear(p).bag[0], plain(rules::kHealthPotion)) << static_cast<int>(c);
    EXPECT_TRUE(w.world.resource<events::Events>().log.empty()) << static_cast<int>(c);
  }
}

}  // namespace
}  // namespace ov_sim::systems::items
