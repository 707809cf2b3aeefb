#include "ov_rules/trade/trades.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"

#include <cmath>

namespace ov_rules::trade::trades {
using namespace items;  // the kind constants and enums of the item table

namespace {

using Cat = ItemCategory;
using Slot = EquipSlot;

constexpr StockEntry fixed(ItemKind kind, std::uint32_t least, std::uint32_t most, double chance = 1.0) {
  return {.how = StockHow::Fixed, .kind = kind, .least = least, .most = most, .chance = chance};
}

constexpr StockEntry one_of(tables::FixedList<ItemKind, 5> list, std::uint32_t least, std::uint32_t most,
                            double chance = 1.0) {
  return {.how = StockHow::OneOf, .list = list, .least = least, .most = most, .chance = chance};
}

constexpr StockEntry graded(GearLine line, std::uint32_t least, std::uint32_t most, double chance = 1.0) {
  return {
      .how = StockHow::Graded, .kind = static_cast<std::uint8_t>(line), .least = least, .most = most, .chance = chance};
}

constexpr StockEntry in_zones(StockEntry entry, tables::FixedList<std::uint8_t, 4> zones) {
  entry.zones = zones;
  return entry;
}

constexpr StockEntry in_places(StockEntry entry, tables::FixedList<std::string_view, 3> places) {
  entry.places = places;
  return entry;
}

}  // namespace

constexpr std::array<ShopKind, kShopKindCount> kShopKinds = {{
    {.opening = 6.5,
     .closing = 17.0,
     .name = "Smithy",
     .keeper = "smith",
     .stock = {graded(GearLine::Swords, 1, 2), graded(GearLine::Shields, 1, 1), graded(GearLine::Armour, 1, 1, 0.8),
               graded(GearLine::Bows, 1, 1, 0.3), in_places(graded(GearLine::Bows, 1, 2), {"Bakken", "Grenda"}),
               fixed(kTools, 3, 7)},
     .share = 0.6,
     .buys_kinds = {kTools, kHides},
     .buys_slots = {Slot::Sword, Slot::Shield, Slot::Armour, Slot::Bow}},
    {.opening = 7.0,
     .closing = 19.0,
     .name = "General store",
     .keeper = "storekeeper",
     .stock = {fixed(kHealthPotion, 2, 4), fixed(kManaPotion, 1, 3), fixed(kTonic, 1, 3), fixed(kCandles, 4, 9),
               fixed(kSalt, 2, 5), one_of({kBread, kCheese, kSmokedFish}, 2, 4, 0.6),
               one_of({kTools, kPots, kCloth}, 1, 3, 0.6), fixed(kLantern, 1, 2, 0.8),
               in_zones(one_of({kPageFire, kPageIce}, 1, 1, 0.7), {0}),
               in_zones(fixed(kPageLightning, 1, 1, 0.35), {0}), in_places(fixed(kBook4, 1, 1, 0.6), {"Konungsheim"})},
     .share = 0.5,
     .buys_anything = 1},
    {.opening = 6.0,
     .closing = 16.5,
     .name = "Bakehouse",
     .keeper = "baker",
     .stock = {fixed(kBread, 6, 12), fixed(kFlour, 2, 5, 0.5),
               in_places(fixed(kApples, 2, 5, 0.3), {"Grenda", "Engen"})},
     .share = 0.6,
     .buys_kinds = {kFlour, kApples, kCheese}},
    {.opening = 9.0,
     .closing = 23.4,
     .name = "Inn",
     .keeper = "innkeeper",
     .stock = {fixed(kAle, 8, 16), fixed(kStew, 3, 6), fixed(kBread, 2, 4), fixed(kCheese, 1, 3, 0.7),
               in_zones(fixed(kCandles, 2, 4), {2, 3}), in_zones(fixed(kHealthPotion, 1, 2), {2, 3}),
               in_zones(fixed(kSalt, 1, 3, 0.5), {2, 3}), in_places(fixed(kHerbs, 3, 6), {"Moen", "Furuset"}),
               in_places(fixed(kSmokedFish, 2, 5), {"Brekka", "Vatnsenden", "Aasen"}),
               in_zones(fixed(kPack16, 1, 1, 0.4), {2, 3})},
     .share = 0.6,
     .buys_kinds = {kBread, kCheese, kApples, kSmokedFish, kMeatSmall, kMeatLarge, kBrownCap, kRedCap},
     .inn = 1},
    {.opening = 7.5,
     .closing = 19.0,
     .name = "Herbalist",
     .keeper = "herbalist",
     .stock = {fixed(kHerbs, 4, 8), fixed(kHealthPotion, 2, 4), fixed(kManaPotion, 2, 4), fixed(kTonic, 1, 3),
               fixed(kPageMend, 1, 1, 0.6), fixed(kPageWind, 1, 1, 0.4),
               in_zones(fixed(kPageBrambles, 1, 1, 0.25), {0, 1}), fixed(kScrollRevive, 1, 2, 0.7)},
     .share = 0.6,
     .buys_kinds = {kBrownCap, kRedCap, kGlowCap, kHerbs},
     .buys_categories = {Cat::SpellPage, Cat::Scroll}},
    {.opening = 7.0,
     .closing = 19.0,
     .name = "Produce stall",
     .keeper = "stallholder",
     .stock = {fixed(kApples, 5, 12), fixed(kCheese, 2, 6), fixed(kBread, 2, 5, 0.6), fixed(kSmokedFish, 2, 5, 0.6),
               fixed(kFlour, 2, 4, 0.4)},
     .share = 0.6,
     .buys_kinds = {kBread, kCheese, kApples, kSmokedFish, kMeatSmall, kMeatLarge, kFlour}},
    {.opening = 7.0,
     .closing = 19.0,
     .name = "Cloth",
     .keeper = "clothier",
     .stock = {fixed(kCloth, 3, 8), fixed(kWool, 3, 8)},
     .share = 0.6,
     .buys_kinds = {kCloth, kWool, kHides}},
    {.opening = 7.0,
     .closing = 19.0,
     .name = "Pots",
     .keeper = "potter",
     .stock = {fixed(kPots, 4, 10), fixed(kCandles, 2, 4, 0.4)},
     .share = 0.6,
     .buys_kinds = {kPots}},
    {.opening = 7.0,
     .closing = 18.0,
     .name = "Leather",
     .keeper = "leatherworker",
     .stock = {fixed(kHides, 3, 7), fixed(kWool, 1, 4, 0.5), graded(GearLine::Shields, 1, 1, 0.3),
               fixed(kPack16, 1, 1, 0.8), fixed(kPack20, 1, 1, 0.5)},
     .share = 0.6,
     .buys_kinds = {kHides, kWool}},
    {.opening = 6.5,
     .closing = 17.0,
     .name = "Mill",
     .keeper = "miller",
     .stock = {fixed(kFlour, 5, 10)},
     .share = 0.6,
     .buys_kinds = {kFlour}},
    {.opening = 9.0,
     .closing = 23.5,
     .name = "A quiet word",
     .keeper = "fence",
     .share = 1.0 / 3.0,
     .buys_anything = 1,
     .fence = 1},
    {.opening = 7.0,
     .closing = 19.5,
     .name = "Pedlar's pack",
     .keeper = "pedlar",
     .stock = {one_of({kCandles, kSalt, kCloth, kPots, kTools}, 1, 3),
               one_of({kCandles, kSalt, kCloth, kPots, kTools}, 1, 2, 0.7), fixed(kHealthPotion, 1, 2),
               one_of({kTonic, kManaPotion}, 1, 2, 0.6), one_of({kHerbs, kSmokedFish, kCheese, kApples}, 1, 3, 0.7),
               graded(GearLine::Armour, 1, 1, 0.25), graded(GearLine::Bows, 1, 1, 0.2),
               graded(GearLine::Staffs, 1, 1, 0.2)},
     .share = 0.45,
     .buys_anything = 1},
}};

const ShopKind& shop_kind(std::uint8_t kind) {
  if (kind >= kShopKinds.size()) {
    ov_base::fatal("index out of bounds: the len is {} but the index is {}", kShopKinds.size(), kind);
  }
  return kShopKinds[kind];
}

GradeThresholds grade_thresholds(std::string_view place_name, std::uint8_t zone) {
  if (place_name == "Kaupstad") return {0.35, 0.85};
  if (place_name == "Konungsheim") return {0.25, 0.85};
  switch (zone) {
    case 0:
      return {0.3, 0.8999999999999999};
    case 1:
      return {0.5, 0.95};
    default:
      return {0.82, 1.0};
  }
}

Stock shop_stock(std::uint32_t s0, std::uint32_t s1, std::uint32_t s2, std::uint8_t kind, std::string_view place_name,
                 std::uint8_t zone) {
  const ShopKind& shop = shop_kind(kind);
  Stock stock;
  if (kind == kFenceShop) return stock;
  const GradeThresholds grade = grade_thresholds(place_name, zone);
  std::uint32_t state = ((s1 + 1u) * 0x9E3779B1u) ^ s0 ^ (s2 * 0x85EBCA6Bu + 0xA97288EDu);
  for (const StockEntry& entry : shop.stock) {
    // Every entry takes its four draws, skipped or not, so that one entry's outcome never shifts another's.
    const double u1 = ov_base::mulberry32_draw(state);
    const double u2 = ov_base::mulberry32_draw(state);
    const double u3 = ov_base::mulberry32_draw(state);
    const double u4 = ov_base::mulberry32_draw(state);
    if (entry.zones && !entry.zones->contains(zone)) continue;
    if (entry.places && !entry.places->contains(place_name)) continue;
    if (u1 >= entry.chance) continue;
    const double spread = (static_cast<double>(entry.most) - static_cast<double>(entry.least) + 1.0) * u3;
    const std::uint32_t count = entry.least + ov_base::saturating_cast<std::uint32_t>(std::floor(spread));
    if (count == 0) continue;
    ItemKind item = entry.kind;
    if (entry.how == StockHow::OneOf) {
      const auto pick = ov_base::saturating_cast<std::size_t>(static_cast<double>(entry.list.size()) * u2);
      item = entry.list[pick < entry.list.size() ? pick : entry.list.size() - 1];
    } else if (entry.how == StockHow::Graded) {
      const std::uint8_t g = u4 < grade.f ? 0 : (u4 < grade.g ? 1 : 2);
      item = static_cast<ItemKind>(11 + 3 * entry.kind + g);
    }
    bool merged = false;
    for (auto& [have, have_count] : stock) {
      if (have == item) {
        have_count += count;
        merged = true;
        break;
      }
    }
    if (!merged) stock.emplace_back(item, count);
  }
  return stock;
}

}  // namespace ov_rules::trade::trades
