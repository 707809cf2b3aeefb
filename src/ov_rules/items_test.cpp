/*
 * Checks the item table, the bonuses of worn gear and the functions that move item stacks between
 * bag, strongbox and worn places. The table tests come first, because the later ones build on its
 * stack sizes, categories and page counts. Each inventory test builds its own Gear, calls a
 * function and compares the returned amount, which is what was really moved, with the places left
 * behind. A Gear starts with twelve free places and no quick item. Calls within one test build on
 * each other, so their order matters.
 */
#include "ov_rules/items.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ov_rules::items {
namespace {

// A loose stack carries owner 0. The braces fill state, owner, count and kind by position, so both
// helpers depend on the order of the ItemStack fields.
ItemStack loose(ItemKind kind, std::uint32_t count) { return ItemStack{StackState::Loose, 0, count, kind}; }
ItemStack bound(ItemKind kind, std::uint32_t count, std::uint64_t owner) {
  return ItemStack{StackState::Bound, owner, count, kind};
}

// --- the table ---------------------------------------------------------------------------------------

TEST(ItemTable, KeysAreUniqueAndEveryNamedConstantResolves) {
  std::set<std::string_view> keys;
  std::set<std::string_view> names;
  for (const ItemDef& def : item_table()) {
    // The second half of what insert returns is false when the key was already in the set, so a
    // duplicate is reported by name instead of only showing up as a wrong total.
    EXPECT_TRUE(keys.insert(def.key).second) << def.key;
    EXPECT_TRUE(names.insert(def.name).second) << def.name;
    EXPECT_FALSE(def.description.empty()) << def.key;
  }
  EXPECT_EQ(keys.size(), kItemKindCount);
  const std::pair<ItemKind, std::string_view> named[] = {
      {kGold, "gold"},
      {kHealthPotion, "healthPotion"},
      {kMeatLarge, "meatLarge"},
      {kPaddedMail, "paddedMail"},
      {kSword1, "sword1"},
      {kArmor3, "armor3"},
      {kRingVigour, "ringVigour"},
      {kSwiftfootBand, "swiftfootBand"},
      {kBrownCap, "brownCap"},
      {kHerbs, "herbs"},
      {kCloth, "cloth"},
      {kFlour, "flour"},
      {kPageFire, "pageFire"},
      {kPageBrambles, "pageBrambles"},
      {kPrimer, "primer"},
      {kBook6, "book6"},
      {kScrollRevive, "scrollRevive"},
      {kLantern, "lantern"},
      {kSack, "sack"},
      {kLetter, "letter"},
      {kPack16, "pack16"},
      {kPack20, "pack20"},
  };
  // Each constant is checked in both directions, kind to key and key to kind, so a shifted table
  // row fails even if its key still exists somewhere.
  for (const auto& [kind, key] : named) {
    EXPECT_EQ(item_key(kind), key);
    EXPECT_EQ(find_item_kind(key), kind) << key;
  }
  // The lookup is case-sensitive: "gold" is found above, "Gold" is not.
  EXPECT_EQ(find_item_kind("Gold"), std::nullopt);
  EXPECT_EQ(find_item_kind(""), std::nullopt);
}

TEST(ItemTable, KeysNamedByTheShopsAndLinesResolve) {
  // The kinds the shop table, the stock rules and the spell pages refer to by key.
  const std::string_view keys[] = {
      "tools",     "hides",     "flour",    "apples",        "cheese",       "bread",        "smokedFish",
      "meatSmall", "meatLarge", "brownCap", "redCap",        "glowCap",      "herbs",        "cloth",
      "wool",      "pots",      "candles",  "salt",          "healthPotion", "manaPotion",   "tonic",
      "lantern",   "pageFire",  "pageIce",  "pageLightning", "book4",        "ale",          "stew",
      "pack16",    "pack20",    "pageMend", "pageWind",      "pageBrambles", "scrollRevive",
  };
  for (std::string_view key : keys) EXPECT_TRUE(find_item_kind(key).has_value()) << key;
  // The graded lines are laid out as 11 + 3 × line + grade.
  const std::string_view lines[] = {"sword", "shield", "bow", "focus", "armor"};
  for (int line = 0; line < 5; ++line) {
    for (int grade = 0; grade < 3; ++grade) {
      const ItemDef& def = item_def(static_cast<ItemKind>(11 + 3 * line + grade));
      EXPECT_EQ(def.key, std::string(lines[line]) + std::to_string(grade + 1));
      EXPECT_EQ(def.tier, grade + 1);
      EXPECT_EQ(def.category, ItemCategory::Gear);
    }
  }
}

TEST(ItemTable, ColumnsHangTogether) {
  int consumables = 0;
  int pages = 0;
  for (std::size_t i = 0; i < kItemKindCount; ++i) {
    const ItemDef& def = item_def(static_cast<ItemKind>(i));
    const bool consumable = def.category == ItemCategory::Consumable;
    // A row has a use exactly when it is a consumable, which lets other code read the use of a
    // consumable without asking first.
    EXPECT_EQ(def.use.has_value(), consumable) << def.key;
    consumables += consumable;
    EXPECT_EQ(def.spell != kNoSpell, def.category == ItemCategory::SpellPage) << def.key;
    if (def.spell != kNoSpell) {
      // Spell numbers count up from 0 in table order. The counter is compared before it grows, so
      // the first page must hold spell 0 and the sixth spell 5; swapping two page rows fails here.
      EXPECT_EQ(def.spell, pages) << def.key;
      EXPECT_EQ(def.description, "A spell to slot into your book.");
      pages += 1;
    }
    // Page and place counts are non-zero just for books and packs, so a zero also tells that an
    // item is neither.
    EXPECT_EQ(def.pages != 0, def.slot == EquipSlot::Book) << def.key;
    EXPECT_EQ(def.places != 0, def.slot == EquipSlot::Pack) << def.key;
    EXPECT_EQ(def.slot == EquipSlot::Trinket, def.category == ItemCategory::Trinket) << def.key;
    EXPECT_GE(def.stack, 1u) << def.key;
    EXPECT_LE(def.colour, 0xFFFFFFu) << def.key;
    EXPECT_LE(def.shape, 32) << def.key;
    EXPECT_LE(def.tier, 3) << def.key;
    if (def.requirement) {
      EXPECT_NE(def.requirement->attribute, Attribute::None) << def.key;
      // A tier 2 row asks for 14, and a row of another tier that has a requirement asks for 18.
      // Rows without a requirement skip both checks.
      EXPECT_EQ(def.requirement->minimum, def.tier == 2 ? 14.0 : 18.0) << def.key;
    }
  }
  EXPECT_EQ(consumables, 15);
  EXPECT_EQ(pages, 6);
}

TEST(ItemTable, SpotChecksOfTranscribedRows) {
  const ItemDef& potion = item_def(kHealthPotion);
  EXPECT_EQ(potion.name, "Health potion");
  EXPECT_EQ(potion.stack, 5u);
  EXPECT_EQ(potion.value, 12u);
  EXPECT_EQ(potion.colour, 0xE0484Au);
  // Reading through the optional needs a use to be present, which holds because the potion is a
  // consumable.
  EXPECT_EQ(potion.use->health, 40.0);
  EXPECT_EQ(potion.use->mana, 0.0);

  const ItemDef& herbs = item_def(kHerbs);
  EXPECT_EQ(herbs.use->health, 15.0);
  EXPECT_EQ(herbs.use->mana, 15.0);
  EXPECT_EQ(herbs.description, "+15 health and +15 mana. Yarrow and angelica.");

  const ItemDef& bow2 = item_def(kBow2);
  EXPECT_EQ(bow2.name, "Longbow");
  EXPECT_EQ(bow2.requirement->attribute, Attribute::Dexterity);
  // ASSERT ends the test here if the count is wrong, so that the indexing below can't read past
  // the effects.
  ASSERT_EQ(bow2.effects().size(), 2u);
  EXPECT_EQ(bow2.effects()[0].kind, EffectKind::ArrowDamage);
  EXPECT_EQ(bow2.effects()[0].value, 1.3);
  EXPECT_EQ(bow2.effects()[1].kind, EffectKind::DrawTime);
  EXPECT_EQ(bow2.effects()[1].value, 0.85);

  EXPECT_EQ(item_def(kBook6).pages, 6);
  EXPECT_EQ(item_def(kBook6).value, 1800u);
  EXPECT_EQ(item_def(kPack20).places, 20);
  EXPECT_EQ(item_def(kLetter).stack, 5u);
  EXPECT_EQ(item_def(kStew).stack, 3u);
  EXPECT_EQ(item_def(kApprenticeFocus).name, "Apprentice's staff");
  EXPECT_EQ(item_def(kPack16).description,
            "Oiled hide on a willow frame, with a flap and two side pockets: 16 places, where your knapsack has "
            "12.");
}

TEST(ItemDefDeathTest, RefusesAKindPastTheTable) {
  // Kind 66 is the first one past the table, as the last valid kind is 65. The no-item marker,
  // 255, is refused by the same bound, so callers must test for kNoItem before they look up a
  // definition.
  EXPECT_DEATH(item_def(66), "item kind 66 is not below 66");
  EXPECT_DEATH(item_key(kNoItem), "item kind 255");
}

TEST(RequirementMet, ComparesTheRoundedDownAttribute) {
  EXPECT_TRUE(requirement_met(kSword1, {10, 10, 10}));
  // 13.99 counts as 13 and misses the minimum of 14, although the other two attributes are far
  // above it: just the attribute named by the item counts. In the last case 18.7 counts as 18,
  // which is enough.
  EXPECT_FALSE(requirement_met(kSword2, {13.99, 30, 30}));
  EXPECT_TRUE(requirement_met(kSword2, {14.0, 10, 10}));
  EXPECT_FALSE(requirement_met(kBook5, {30, 30, 13.9}));
  EXPECT_TRUE(requirement_met(kBow3, {10, 18.7, 10}));
}

// --- gear bonuses -------------------------------------------------------------------------------------

std::array<ItemKind, kWornPlaceCount> worn_of(std::initializer_list<std::pair<WornPlace, ItemKind>> items) {
  std::array<ItemKind, kWornPlaceCount> worn;
  // Places that the list doesn't name must read as kNoItem, so the whole array is filled before
  // the named ones are set. If a place is listed twice, the later entry wins.
  worn.fill(kNoItem);
  for (const auto& [place, kind] : items) worn[static_cast<std::size_t>(place)] = kind;
  return worn;
}

TEST(GearBonuses, NothingWornGivesNeutralBonuses) {
  const GearBonuses b = gear_bonuses(worn_of({}));
  for (std::uint8_t k = 0; k < kEffectKindCount; ++k) {
    const auto kind = static_cast<EffectKind>(k);
    // Mending is a sum and starts at 0, while the other effects are factors and start at 1, so
    // that multiplying by them changes nothing.
    EXPECT_EQ(b[kind], kind == EffectKind::Mending ? 0.0 : 1.0) << int(k);
  }
}

TEST(GearBonuses, EqualTrinketsCountOnceAndMendingAdds) {
  const GearBonuses two_bands =
      gear_bonuses(worn_of({{WornPlace::Trinket1, kSwiftfootBand}, {WornPlace::Trinket2, kSwiftfootBand}}));
  // A second equal band adds nothing: the factor stays 1.08 and doesn't become 1.08 × 1.08 =
  // 1.1664.
  EXPECT_EQ(two_bands.foot_speed, 1.08);

  const GearBonuses amulet = gear_bonuses(worn_of({{WornPlace::Trinket1, kAmuletMending}}));
  EXPECT_EQ(amulet.mending, 1.0);
  EXPECT_EQ(amulet.health_regen, 1.0);
  EXPECT_EQ(amulet.foot_speed, 1.0);
}

TEST(GearBonuses, FactorsOfDifferentItemsMultiply) {
  const GearBonuses b = gear_bonuses(worn_of({{WornPlace::Bow, kBow3},
                                              {WornPlace::Trinket1, kHuntersCharm},
                                              {WornPlace::Sword, kSword2},
                                              {WornPlace::Armour, kArmor2},
                                              {WornPlace::Staff, kFocus1}}));
  // The bow and the charm both raise arrow damage. The expected value is written as a product so
  // that it rounds as the code's multiplication does; a literal 1.65 need not be the same double,
  // and EXPECT_EQ compares exactly.
  EXPECT_EQ(b.arrow_damage, 1.5 * 1.1);
  EXPECT_EQ(b.draw_time, 0.8);
  EXPECT_EQ(b.game_meat, 2.0);
  EXPECT_EQ(b.sword_damage, 1.3);
  EXPECT_EQ(b.damage_taken, 0.82);
  EXPECT_EQ(b.spell_damage, 1.15);
  EXPECT_EQ(b.mana_cost, 0.9);
  // No shield is worn, so this factor stays neutral.
  EXPECT_EQ(b.blocked_damage, 1.0);
}

// --- the bag ------------------------------------------------------------------------------------------

TEST(InventoryAdd, FillsStacksThenFreePlacesAndSetsTheQuickItem) {
  Gear gear;
  // Potions stack to 5, so 7 become 5 and 2. The quick item is the index of a bag place, here 0,
  // and not an item kind.
  EXPECT_EQ(inventory_add(gear, kHealthPotion, 7), 7u);
  EXPECT_EQ(gear.bag[0], loose(kHealthPotion, 5));
  EXPECT_EQ(gear.bag[1], loose(kHealthPotion, 2));
  EXPECT_TRUE(gear.bag[2].is_empty());
  EXPECT_EQ(gear.quick_item, 0);

  // The unfinished stack is topped up before a free place is taken.
  EXPECT_EQ(inventory_add(gear, kHealthPotion, 4), 4u);
  // Of the 4 potions, 3 fill the second stack from 2 to 5 and 1 opens a third place.
  EXPECT_EQ(gear.bag[1].count, 5u);
  EXPECT_EQ(gear.bag[2], loose(kHealthPotion, 1));
  EXPECT_EQ(inventory_add(gear, kHealthPotion, 0), 0u);
}

TEST(InventoryAdd, GoodsSetNoQuickItemButALaterConsumableDoes) {
  Gear gear;
  EXPECT_EQ(inventory_add(gear, kCloth, 3), 3u);
  EXPECT_FALSE(gear.quick_item.has_value());
  EXPECT_EQ(inventory_add(gear, kBread, 1), 1u);
  // Cloth took place 0 without becoming the quick item, so the bread in place 1 is the first thing
  // that qualifies.
  EXPECT_EQ(gear.quick_item, 1);
  // An existing quick item stays.
  EXPECT_EQ(inventory_add(gear, kAle, 1), 1u);
  EXPECT_EQ(gear.quick_item, 1);
}

TEST(InventoryAdd, StopsWhenTheBagIsFull) {
  Gear gear;
  // Swords fill every place and can't merge with bread, so nothing fits until a place is freed.
  for (ItemStack& place : gear.bag) place = loose(kSword1, 1);
  EXPECT_EQ(inventory_add(gear, kBread, 3), 0u);
  gear.bag[7] = ItemStack::empty();
  // The one free place takes a single stack of 5 out of 12. The result is the amount added, so the
  // caller still has the other 7 to deal with.
  EXPECT_EQ(inventory_add(gear, kBread, 12), 5u);
  EXPECT_EQ(gear.bag[7], loose(kBread, 5));
}

TEST(InventoryAdd, NeverTopsUpBoundStacks) {
  Gear gear;
  gear.bag[0] = bound(kLetter, 1, 42);
  // The bound letter has room for 4 more, yet the loose ones open a new place, because merging
  // would give them an owner.
  EXPECT_EQ(inventory_add(gear, kLetter, 2), 2u);
  EXPECT_EQ(gear.bag[0], bound(kLetter, 1, 42));
  EXPECT_EQ(gear.bag[1], loose(kLetter, 2));
}

TEST(InventoryAddStack, MergesOnlyWithTheSameBindingAndOwner) {
  std::vector<ItemStack> places = {bound(kLetter, 2, 7), loose(kLetter, 1), bound(kLetter, 4, 9)};
  // The stack argument gives just kind, binding and owner; the amount is the separate 3. One
  // letter fills owner 9's stack from 4 to 5 and the other 2 are appended. The stacks of owner 7
  // and of nobody stay as they were. The 10 is the limit on places.
  EXPECT_EQ(inventory_add_stack(places, bound(kLetter, 1, 9), 3, 10, false), 3u);
  EXPECT_EQ(places[0], bound(kLetter, 2, 7));
  EXPECT_EQ(places[1], loose(kLetter, 1));
  EXPECT_EQ(places[2], bound(kLetter, 5, 9));  // topped up to the stack of 5
  ASSERT_EQ(places.size(), 4u);
  EXPECT_EQ(places[3], bound(kLetter, 2, 9));  // the rest appended

  EXPECT_EQ(inventory_add_stack(places, loose(kLetter, 1), 4, 10, false), 4u);
  EXPECT_EQ(places[1], loose(kLetter, 5));
  EXPECT_EQ(places.size(), 4u);
}

TEST(InventoryAddStack, AppendsUpToThePlaceLimitOrFillsFreePlaces) {
  std::vector<ItemStack> appended = {loose(kApples, 10)};
  // With a limit of 3 places and one in use, 25 apples become two new stacks of 10. The remaining
  // 5 are not taken, and the result of 20 says so.
  EXPECT_EQ(inventory_add_stack(appended, loose(kApples, 1), 25, 3, false), 20u);
  EXPECT_EQ(appended, (std::vector<ItemStack>{loose(kApples, 10), loose(kApples, 10), loose(kApples, 10)}));

  std::vector<ItemStack> in_place = {ItemStack::empty(), loose(kCloth, 1), ItemStack::empty()};
  // With the last argument true, free entries are filled where they stand: 10 salt go into the
  // first and 4 into the third. The vector keeps its length, so the indexes of the other places
  // stay valid.
  EXPECT_EQ(inventory_add_stack(in_place, bound(kSalt, 1, 3), 14, 99, true), 14u);
  EXPECT_EQ(in_place, (std::vector<ItemStack>{bound(kSalt, 10, 3), loose(kCloth, 1), bound(kSalt, 4, 3)}));

  std::vector<ItemStack> none = {loose(kCloth, 1)};
  EXPECT_EQ(inventory_add_stack(none, ItemStack::empty(), 5, 10, false), 0u);
  EXPECT_EQ(none.size(), 1u);
}

TEST(InventoryPut, LooseStacksMergeAndOthersTakeAWholeFreePlace) {
  Gear gear;
  gear.bag[0] = loose(kSalt, 8);
  // Two of the 5 salt fill the stack of 8 up to 10, and the other 3 take the next free place.
  EXPECT_EQ(inventory_put(gear, loose(kSalt, 5)), 5u);
  EXPECT_EQ(gear.bag[0].count, 10u);
  EXPECT_EQ(gear.bag[1], loose(kSalt, 3));

  EXPECT_EQ(inventory_put(gear, bound(kSalt, 9, 4)), 9u);
  EXPECT_EQ(gear.bag[2], bound(kSalt, 9, 4));

  for (ItemStack& place : gear.bag) {
    if (place.is_empty()) place = loose(kTools, 10);
  }
  // With no free place left a bound stack is refused whole. The result is 0, and the caller keeps
  // the stack.
  EXPECT_EQ(inventory_put(gear, bound(kSack, 1, 4)), 0u);
  EXPECT_EQ(inventory_put(gear, ItemStack::empty()), 0u);
}

TEST(UseUp, TakesItemsAndFreesTheEmptiedPlace) {
  Gear gear;
  gear.bag[3] = loose(kBread, 4);
  use_up(gear, 3, 1);
  EXPECT_EQ(gear.bag[3], loose(kBread, 3));
  // Taking 9 from a stack of 3 empties the place; the unsigned count must not wrap below zero.
  use_up(gear, 3, 9);
  EXPECT_TRUE(gear.bag[3].is_empty());
  // Past the bag and on a free place: nothing happens.
  use_up(gear, 40, 1);
  use_up(gear, 3, 1);
  EXPECT_EQ(gear.bag.size(), 12u);
}

TEST(UseUp, MovesTheQuickItemToTheNextConsumableWrappingAtTheEnd) {
  Gear gear;
  gear.bag[1] = loose(kApples, 1);
  gear.bag[5] = loose(kHealthPotion, 1);
  gear.bag[8] = loose(kCloth, 3);
  gear.quick_item = 5;
  use_up(gear, 5, 1);
  // The search starts after the emptied place. Place 8 holds cloth, which is no consumable, so it
  // runs past the end and finds the apples in place 1. Once those are eaten too, no consumable is
  // left and the quick item is cleared.
  EXPECT_EQ(gear.quick_item, 1);  // past 8 (goods) and around the end
  use_up(gear, 1, 1);
  EXPECT_FALSE(gear.quick_item.has_value());

  // Using part of the quick item's stack keeps it.
  gear.bag[2] = loose(kBread, 3);
  gear.quick_item = 2;
  use_up(gear, 2, 2);
  EXPECT_EQ(gear.quick_item, 2);
}

TEST(MoveToStrongbox, MovesGoldUpToWhatIsCarried) {
  Gear gear;
  gear.gold = 30;
  gear.strongbox_gold = 5;
  // The request for 50 is cut to the 30 carried. The place limit of 40 plays no part for gold, as
  // it counts stacks.
  EXPECT_EQ(move_to_strongbox(gear, CarriedGold{}, 50, 40), 30u);
  EXPECT_EQ(gear.gold, 0u);
  EXPECT_EQ(gear.strongbox_gold, 35u);

  // Gold that would carry the strongbox past its largest sum stays with the character.
  gear.gold = 10;
  gear.strongbox_gold = 0xFFFFFFFAu;
  // The strongbox has room for 5 more below the 32-bit maximum, so half of the 10 moves and the
  // rest stays carried. Without that cut the sum would wrap around to a tiny amount.
  EXPECT_EQ(move_to_strongbox(gear, CarriedGold{}, 10, 40), 5u);
  EXPECT_EQ(gear.gold, 5u);
  EXPECT_EQ(gear.strongbox_gold, 0xFFFFFFFFu);
}

TEST(MoveToStrongbox, MergesAppendsAndEmptiesTheBagPlace) {
  Gear gear;
  gear.bag[0] = loose(kBread, 5);
  gear.bag[4] = loose(kHealthPotion, 4);
  gear.quick_item = 4;
  gear.strongbox = {loose(kHealthPotion, 3), loose(kCloth, 2)};

  // Two potions fill the stored stack from 3 to 5, and the other two are appended as a new stack.
  EXPECT_EQ(move_to_strongbox(gear, BagPlace{4}, 4, 40), 4u);
  EXPECT_EQ(gear.strongbox,
            (std::vector<ItemStack>{loose(kHealthPotion, 5), loose(kCloth, 2), loose(kHealthPotion, 2)}));
  EXPECT_TRUE(gear.bag[4].is_empty());
  // The quick item is cleared even though bread still lies in place 0. Moving to the strongbox
  // doesn't pass it on to the next consumable, as use_up does.
  EXPECT_FALSE(gear.quick_item.has_value());

  // Part of a stack: the rest stays in the bag.
  EXPECT_EQ(move_to_strongbox(gear, BagPlace{0}, 2, 40), 2u);
  EXPECT_EQ(gear.bag[0], loose(kBread, 3));
  EXPECT_EQ(gear.strongbox.back(), loose(kBread, 2));

  // A full strongbox takes only what tops up its stacks.
  EXPECT_EQ(move_to_strongbox(gear, BagPlace{0}, 3, 4), 3u);
  EXPECT_EQ(move_to_strongbox(gear, BagPlace{4}, 1, 4), 0u);
  gear.bag[6] = loose(kSalt, 2);
  EXPECT_EQ(move_to_strongbox(gear, BagPlace{6}, 2, 4), 0u);
  EXPECT_EQ(gear.bag[6], loose(kSalt, 2));
  EXPECT_EQ(move_to_strongbox(gear, BagPlace{99}, 2, 40), 0u);
}

TEST(MoveToStrongbox, DropsFreeEntriesTheStrongboxShouldNotHold) {
  Gear gear;
  gear.strongbox = {loose(kCloth, 1), ItemStack::empty(), loose(kWool, 1)};
  gear.bag[0] = loose(kSalt, 1);
  EXPECT_EQ(move_to_strongbox(gear, BagPlace{0}, 1, 40), 1u);
  // The free entry is removed and not reused: the wool moves up to index 1 and the salt goes to
  // the end.
  EXPECT_EQ(gear.strongbox, (std::vector<ItemStack>{loose(kCloth, 1), loose(kWool, 1), loose(kSalt, 1)}));
}

TEST(EquipSpecial, WearsALanternOnceAndAPackThatGrowsTheBag) {
  Gear gear;
  EXPECT_TRUE(equip_special(gear, kLantern));
  EXPECT_EQ(gear.worn_at(WornPlace::Lantern), kLantern);
  EXPECT_FALSE(equip_special(gear, kLantern));

  EXPECT_TRUE(equip_special(gear, kPack16));
  EXPECT_EQ(gear.worn_at(WornPlace::Pack), kPack16);
  ASSERT_EQ(gear.bag.size(), 16u);
  EXPECT_TRUE(gear.bag[15].is_empty());

  Gear big;
  big.bag.resize(20);
  // A bag of 20 places refuses a pack of 16, since wearing it would cut off the last four places.
  // Neither the worn place nor the bag changes.
  EXPECT_FALSE(equip_special(big, kPack16));
  EXPECT_EQ(big.worn_at(WornPlace::Pack), kNoItem);
  EXPECT_EQ(big.bag.size(), 20u);

  EXPECT_FALSE(equip_special(gear, kSword1));
  EXPECT_FALSE(equip_special(gear, kNoItem));
}

TEST(PackPlaces, GivesTwelveUnlessAPackIsWorn) {
  // No item worn must give the default of 12 without a table lookup, because item_def stops the
  // program on kNoItem. The lantern is a real item with 0 places and gets the same default.
  EXPECT_EQ(pack_places(kNoItem), 12u);
  EXPECT_EQ(pack_places(kLantern), 12u);
  EXPECT_EQ(pack_places(kPack16), 16u);
  EXPECT_EQ(pack_places(kPack20), 20u);
}

TEST(SelectionReady, WeaponsAlwaysAndBookPlacesOnlyWithASpellPage) {
  const std::vector<ItemKind> book = {kPageFire, kNoItem, kCloth};
  // Selections 0 and 1 are weapons and don't depend on the book. Book places start at selection 2,
  // so selection 2 reads index 0, the fire page, and selection 3 reads the free index 1.
  EXPECT_TRUE(selection_ready(book, 0));
  EXPECT_TRUE(selection_ready(book, 1));
  EXPECT_TRUE(selection_ready(book, 2));
  EXPECT_FALSE(selection_ready(book, 3));
  EXPECT_FALSE(selection_ready(book, 4));  // a kind that teaches no spell
  EXPECT_FALSE(selection_ready(book, 5));  // past the book
  EXPECT_TRUE(selection_ready({}, 1));
}

TEST(PagesDisplaced, CountsPagesPastTheNewBookLessItsFreePlaces) {
  const std::vector<ItemKind> full4 = {kPageFire, kPageIce, kPageMend, kPageWind};
  // The primer holds 3 pages, so the fourth page of a full book of four has nowhere to go. A book
  // of six loses three in the same way.
  EXPECT_EQ(pages_displaced(full4, kPrimer), 1u);
  EXPECT_EQ(pages_displaced(full4, kBook5), 0u);
  const std::vector<ItemKind> gap4 = {kPageFire, kNoItem, kPageMend, kPageWind};
  EXPECT_EQ(pages_displaced(gap4, kPrimer), 0u);  // the free second place takes the fourth page
  const std::vector<ItemKind> full6 = {kPageFire, kPageIce, kPageMend, kPageWind, kPageLightning, kPageBrambles};
  EXPECT_EQ(pages_displaced(full6, kPrimer), 3u);
  // An empty book has no pages past the end, and the free places must not push the unsigned result
  // below 0.
  EXPECT_EQ(pages_displaced({}, kPrimer), 0u);
}

}  // namespace
}  // namespace ov_rules::items
