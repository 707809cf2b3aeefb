/*
 * Builds a constant table of items at compile time and works out the bag, strongbox, wearing and
 * book rules from it. A row's position is its kind, so a lookup is a range check followed by an
 * index. Functions that take a kind a caller must get right go through `item_def`, which stops the
 * program on a bad one; those that read stored bytes, where 255 means nothing, test `is_item_kind`
 * first and treat the byte as no item. Stack counts are unsigned, so amounts are limited with
 * `std::min` before a subtraction, and the adding functions return what really went in so that
 * callers can keep the rest.
 */
#include "ov_rules/items.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_rules::items {
namespace {

using C = ItemCategory;
using S = EquipSlot;
using E = EffectKind;
using A = Attribute;

// A row of the item table under construction: the common columns first, the rest added by name.
struct Row {
  // Starts with the defaults of `ItemDef`, so a builder that is not called leaves its field
  // meaning "none": no use, no requirement, no effects, `kNoSpell`, 0 pages, 0 places.
  ItemDef def;

  // Like the other builders, changes a copy and returns it, so calls chain on the temporary that
  // `item` returns and the whole row stays a constant expression.
  constexpr Row restores(double health, double mana) const {
    Row r = *this;
    r.def.use = Restore{health, mana};
    return r;
  }
  // A row has one requirement: a second call would replace the first, not add to it.
  constexpr Row needs(Attribute attribute, double minimum) const {
    Row r = *this;
    r.def.requirement = Requirement{attribute, minimum};
    return r;
  }
  // Effects fill `effect_slots` from the front, and `effect_count` tells `effects()` how many are
  // real. The array has two slots; a third call in a table row would index past it, which a
  // constant expression does not allow, so the build fails.
  constexpr Row gives(EffectKind kind, double value) const {
    Row r = *this;
    r.def.effect_slots[r.def.effect_count] = ItemEffect{kind, value};
    r.def.effect_count += 1;
    return r;
  }
  // Spell 0 is a real spell, which is why the default is `kNoSpell` and not 0; `selection_ready`
  // tests for exactly that value.
  constexpr Row teaches(std::uint8_t spell) const {
    Row r = *this;
    r.def.spell = spell;
    return r;
  }
  // `pages_displaced` reads this as the size of the new book; a kind left at 0 counts as having
  // room for no pages.
  constexpr Row holds_pages(std::uint8_t pages) const {
    Row r = *this;
    r.def.pages = pages;
    return r;
  }
  // Read through `clamped_pack_places`, so a value outside 12 to 20 would not take effect as
  // written.
  constexpr Row gives_places(std::uint8_t places) const {
    Row r = *this;
    r.def.places = places;
    return r;
  }
  // Must stay implicit: the table is an array of `ItemDef` initialised from `Row` values, and an
  // explicit conversion would not be considered there.
  constexpr operator ItemDef() const { return def; }  // NOLINT(google-explicit-constructor): table rows
};

// Fills the columns every row has. They are positional and several are plain integers, so swapping
// two of them, such as stack and value, still compiles.
constexpr Row item(std::string_view key, std::string_view name, ItemCategory category, EquipSlot slot,
                   std::uint8_t shape, std::uint32_t stack, std::uint32_t value, std::uint8_t tier,
                   std::uint32_t colour, std::string_view description) {
  Row r;
  r.def.key = key;
  r.def.name = name;
  r.def.description = description;
  r.def.category = category;
  r.def.slot = slot;
  r.def.shape = shape;
  r.def.stack = stack;
  r.def.value = value;
  r.def.tier = tier;
  r.def.colour = colour;
  return r;
}

// One text shared by the six page rows; what sets the pages apart is the name, the colour, the
// value and the spell index.
constexpr std::string_view kPageText = "A spell to slot into your book.";

// The item table, in kind order. Columns: key, name, category, slot, shape, stack, value, tier, colour,
// description; then the use, requirement, effects, spell, pages and places where a kind has them.
constexpr std::array<ItemDef, kItemKindCount> kItems = {{
    item("gold", "Gold", C::Gold, S::None, 0, 1, 1, 0, 0xF2C94C, "Coins, for the trader."),
    item("healthPotion", "Health potion", C::Consumable, S::None, 1, 5, 12, 0, 0xE0484A, "+40 health at once.")
        .restores(40, 0),
    item("manaPotion", "Mana potion", C::Consumable, S::None, 1, 5, 12, 0, 0x4A7BE0, "+50 mana at once.")
        .restores(0, 50),
    item("tonic", "Green tonic", C::Consumable, S::None, 2, 5, 10, 0, 0x5CC96A, "+30 health. Bitter, and bracing.")
        .restores(30, 0),
    item("meatSmall", "Small meat", C::Consumable, S::None, 3, 5, 3, 0, 0xB5523B, "+15 health.").restores(15, 0),
    item("meatLarge", "Large meat", C::Consumable, S::None, 3, 5, 8, 0, 0x9C3F2C, "+40 health.").restores(40, 0),
    item("oldSword", "Old sword", C::Gear, S::Sword, 5, 1, 0, 0, 0xC8CCD2, "A plain blade, nicked but true."),
    item("woodenShield", "Wooden shield", C::Gear, S::Shield, 6, 1, 0, 0, 0xA0703C, "Oak boards, an iron rim."),
    item("shortBow", "Short bow", C::Gear, S::Bow, 7, 1, 0, 0, 0x8A5A30, "Yew, light and quick."),
    item("apprenticeFocus", "Apprentice's staff", C::Gear, S::Staff, 8, 1, 0, 0, 0x9AD0FF,
         "A plain staff, a worn crystal at its head: fire and ice need one."),
    item("paddedMail", "Padded mail", C::Gear, S::Armour, 9, 1, 0, 0, 0x9AA0AA, "Mail over a quilted coat."),
    item("sword1", "Steel sword", C::Gear, S::Sword, 5, 1, 25, 1, 0xD8DDE4, "+15% sword damage.")
        .gives(E::SwordDamage, 1.15),
    item("sword2", "Knight's sword", C::Gear, S::Sword, 5, 1, 70, 2, 0xD8DDE4, "+30% sword damage.")
        .needs(A::Strength, 14)
        .gives(E::SwordDamage, 1.3),
    item("sword3", "Masterwork blade", C::Gear, S::Sword, 5, 1, 180, 3, 0xD8DDE4, "+50% sword damage.")
        .needs(A::Strength, 18)
        .gives(E::SwordDamage, 1.5),
    item("shield1", "Kite shield", C::Gear, S::Shield, 6, 1, 25, 1, 0xB07A40, "Blocked blows let 20% less through.")
        .gives(E::BlockedDamage, 0.8),
    item("shield2", "Knight's shield", C::Gear, S::Shield, 6, 1, 70, 2, 0xB07A40, "Blocked blows let 35% less through.")
        .needs(A::Strength, 14)
        .gives(E::BlockedDamage, 0.65),
    item("shield3", "Masterwork shield", C::Gear, S::Shield, 6, 1, 180, 3, 0xB07A40,
         "Blocked blows let 50% less through.")
        .needs(A::Strength, 18)
        .gives(E::BlockedDamage, 0.5),
    item("bow1", "Hunting bow", C::Gear, S::Bow, 7, 1, 25, 1, 0x9A6A38, "+15% arrow damage; draws 10% faster.")
        .gives(E::ArrowDamage, 1.15)
        .gives(E::DrawTime, 0.9),
    item("bow2", "Longbow", C::Gear, S::Bow, 7, 1, 70, 2, 0x9A6A38, "+30% arrow damage; draws 15% faster.")
        .needs(A::Dexterity, 14)
        .gives(E::ArrowDamage, 1.3)
        .gives(E::DrawTime, 0.85),
    item("bow3", "Masterwork bow", C::Gear, S::Bow, 7, 1, 180, 3, 0x9A6A38, "+50% arrow damage; draws 20% faster.")
        .needs(A::Dexterity, 18)
        .gives(E::ArrowDamage, 1.5)
        .gives(E::DrawTime, 0.8),
    item("focus1", "Quartz staff", C::Gear, S::Staff, 8, 1, 25, 1, 0xA8D8FF, "+15% spell damage; 10% less mana.")
        .gives(E::SpellDamage, 1.15)
        .gives(E::ManaCost, 0.9),
    item("focus2", "Sapphire staff", C::Gear, S::Staff, 8, 1, 70, 2, 0xA8D8FF, "+30% spell damage; 20% less mana.")
        .needs(A::Intelligence, 14)
        .gives(E::SpellDamage, 1.3)
        .gives(E::ManaCost, 0.8),
    item("focus3", "Starfire staff", C::Gear, S::Staff, 8, 1, 180, 3, 0xA8D8FF, "+50% spell damage; 30% less mana.")
        .needs(A::Intelligence, 18)
        .gives(E::SpellDamage, 1.5)
        .gives(E::ManaCost, 0.7),
    item("armor1", "Chain hauberk", C::Gear, S::Armour, 9, 1, 25, 1, 0xB8BEC8, "10% less damage taken.")
        .gives(E::DamageTaken, 0.9),
    item("armor2", "Plate harness", C::Gear, S::Armour, 9, 1, 70, 2, 0xB8BEC8, "18% less damage taken.")
        .needs(A::Strength, 14)
        .gives(E::DamageTaken, 0.82),
    item("armor3", "Masterwork plate", C::Gear, S::Armour, 9, 1, 180, 3, 0xB8BEC8, "25% less damage taken.")
        .needs(A::Strength, 18)
        .gives(E::DamageTaken, 0.75),
    item("ringVigour", "Ring of Vigour", C::Trinket, S::Trinket, 10, 1, 120, 0, 0xF0B050,
         "Health comes back 30% faster (with health regeneration on).")
        .gives(E::HealthRegen, 1.3),
    item("amuletMending", "Amulet of Mending", C::Trinket, S::Trinket, 11, 1, 120, 0, 0xF0B050,
         "+1 health a second after 5 s unhurt.")
        .gives(E::Mending, 1),
    item("emberCharm", "Ember Charm", C::Trinket, S::Trinket, 12, 1, 120, 0, 0xF0B050, "Fire burns 50% longer.")
        .gives(E::FireDuration, 1.5),
    item("frostCharm", "Frost Charm", C::Trinket, S::Trinket, 12, 1, 120, 0, 0xF0B050, "Chill lasts 50% longer.")
        .gives(E::ChillDuration, 1.5),
    item("huntersCharm", "Hunter's Charm", C::Trinket, S::Trinket, 12, 1, 120, 0, 0xF0B050,
         "+10% arrow damage; twice the meat from game.")
        .gives(E::ArrowDamage, 1.1)
        .gives(E::GameMeat, 2),
    item("swiftfootBand", "Swiftfoot Band", C::Trinket, S::Trinket, 10, 1, 120, 0, 0xF0B050, "+8% speed on foot.")
        .gives(E::FootSpeed, 1.08),
    item("brownCap", "Brown mushrooms", C::Consumable, S::None, 4, 10, 1, 0, 0x9A6438, "+12 health.").restores(12, 0),
    item("redCap", "Red caps", C::Consumable, S::None, 4, 10, 2, 0, 0xC8321F, "+20 mana. A little bitter.")
        .restores(0, 20),
    item("glowCap", "Glowcaps", C::Consumable, S::None, 4, 10, 3, 0, 0xCFE6C4, "+35 mana.").restores(0, 35),
    item("bread", "Bread", C::Consumable, S::None, 13, 5, 2, 0, 0xC8904A, "+20 health. A round loaf, still soft.")
        .restores(20, 0),
    item("cheese", "Cheese", C::Consumable, S::None, 14, 5, 3, 0, 0xE8C860, "+25 health. A shieling cheese.")
        .restores(25, 0),
    item("ale", "Ale", C::Consumable, S::None, 15, 5, 1, 0, 0xB07A30, "+8 health. Brown, and warming.").restores(8, 0),
    item("stew", "Hot stew", C::Consumable, S::None, 16, 3, 4, 0, 0x9A5A30,
         "+45 health. Mutton and roots, from the inn.")
        .restores(45, 0),
    item("apples", "Apples", C::Consumable, S::None, 17, 10, 1, 0, 0xD04A30, "+10 health.").restores(10, 0),
    item("smokedFish", "Smoked fish", C::Consumable, S::None, 18, 5, 3, 0, 0xB88A50,
         "+30 health. Trout, off the racks.")
        .restores(30, 0),
    item("herbs", "Healing herbs", C::Consumable, S::None, 19, 10, 3, 0, 0x6AA84A,
         "+15 health and +15 mana. Yarrow and angelica.")
        .restores(15, 15),
    item("cloth", "Bolt of cloth", C::Goods, S::None, 20, 10, 6, 0, 0x7A8AB0,
         "Woven wadmal. Wanted where there are no looms."),
    item("wool", "Fleece", C::Goods, S::None, 21, 10, 3, 0, 0xE8E0CC, "Raw wool, for the weavers."),
    item("pots", "Earthen pots", C::Goods, S::None, 22, 10, 4, 0, 0xB8643A, "Fired clay, stacked in straw."),
    item("tools", "Iron tools", C::Goods, S::None, 23, 10, 8, 0, 0x8A9098, "Sickles, nails, a spade: smith's work."),
    item("hides", "Hides", C::Goods, S::None, 24, 10, 5, 0, 0x8A5A34,
         "Tanned hides, for the saddler and the shoemaker."),
    item("salt", "Salt", C::Goods, S::None, 25, 10, 4, 0, 0xE8EEF0, "A cone of salt, from over the sea."),
    item("candles", "Candles", C::Goods, S::None, 26, 10, 2, 0, 0xF0E0A8, "Tallow candles, a bundle."),
    item("flour", "Flour", C::Goods, S::None, 27, 10, 2, 0, 0xE0D4B8, "A sack of milled barley."),
    item("pageFire", "Page: Fire bolt", C::SpellPage, S::None, 28, 1, 30, 0, 0xE86A2A, kPageText).teaches(0),
    item("pageIce", "Page: Ice shard", C::SpellPage, S::None, 28, 1, 30, 0, 0x7AC8F0, kPageText).teaches(1),
    item("pageLightning", "Page: Lightning", C::SpellPage, S::None, 28, 1, 140, 0, 0xF0E060, kPageText).teaches(2),
    item("pageMend", "Page: Mend", C::SpellPage, S::None, 28, 1, 30, 0, 0x7AD07A, kPageText).teaches(3),
    item("pageWind", "Page: Healing wind", C::SpellPage, S::None, 28, 1, 100, 0, 0xA8E8A0, kPageText).teaches(4),
    item("pageBrambles", "Page: Brambles", C::SpellPage, S::None, 28, 1, 170, 0, 0x5A9A3A, kPageText).teaches(5),
    item("primer", "Worn primer", C::Gear, S::Book, 29, 1, 0, 0, 0xA07850,
         "A schoolroom spellbook, its spine cracked: three pages.")
        .holds_pages(3),
    item("book4", "Bound spellbook", C::Gear, S::Book, 29, 1, 400, 1, 0x8A4A3A,
         "Calf-bound, with brass corners: four pages.")
        .holds_pages(4),
    item("book5", "Scholar's grimoire", C::Gear, S::Book, 29, 1, 900, 2, 0x4A5A9A,
         "Heavy, and older than the realm: five pages.")
        .needs(A::Intelligence, 14)
        .holds_pages(5),
    item("book6", "Codex of the deep", C::Gear, S::Book, 29, 1, 1800, 3, 0x6A3A8A,
         "Found far below, its clasps cold: six pages.")
        .needs(A::Intelligence, 18)
        .holds_pages(6),
    item("scrollRevive", "Scroll of Resuscitation", C::Scroll, S::None, 30, 5, 80, 0, 0xF0E0B0,
         "Read beside a fallen friend (within 3 m, 3 s) to raise them where they lie. Used up."),
    item("lantern", "Lantern", C::Kit, S::Lantern, 31, 1, 25, 0, 0xE0B040,
         "Horn panes round a tallow candle: lights a wide circle underground, hung at your belt or lying in "
         "your pack."),
    item("sack", "Sack", C::Sealed, S::None, 27, 1, 0, 0, 0xA08860,
         "What someone carried when they fell. Only its owner can open it."),
    item("letter", "Letter", C::Sealed, S::None, 32, 5, 0, 0, 0xE8DCC0,
         "Sealed, and addressed. To be carried, not read."),
    item("pack16", "Traveller's pack", C::Kit, S::Pack, 27, 1, 215, 0, 0xA8794A,
         "Oiled hide on a willow frame, with a flap and two side pockets: 16 places, where your knapsack has 12.")
        .gives_places(16),
    item("pack20", "Carrier's pack", C::Kit, S::Pack, 27, 1, 320, 0, 0x7A5A3A,
         "A tall pack of bull hide on an ash frame, as the carriers bear over the passes: 20 places.")
        .gives_places(20),
}};

// The range check has to come first: a free bag place holds `kNoItem` (255), which would index far
// past the 66 rows.
bool is_consumable(ItemKind kind) { return is_item_kind(kind) && kItems[kind].category == ItemCategory::Consumable; }

// The field of `GearBonuses` an effect kind acts on, in effect-kind order.
constexpr std::array<double GearBonuses::*, kEffectKindCount> kBonusFields = {
    &GearBonuses::sword_damage, &GearBonuses::blocked_damage, &GearBonuses::arrow_damage,   &GearBonuses::draw_time,
    &GearBonuses::spell_damage, &GearBonuses::mana_cost,      &GearBonuses::damage_taken,   &GearBonuses::health_regen,
    &GearBonuses::mending,      &GearBonuses::fire_duration,  &GearBonuses::chill_duration, &GearBonuses::game_meat,
    &GearBonuses::foot_speed,
};

// Turns an effect kind into a member pointer, so both `operator[]` overloads share one mapping.
// The list must follow the order of `EffectKind`: `DrawTime` is 3 and picks the fourth entry,
// `draw_time`. A new effect kind needs an entry at its own number.
double GearBonuses::*bonus_field(EffectKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  // An enum can hold a number that names no enumerator, so the index is checked before it is used.
  if (index >= kBonusFields.size()) ov_base::fatal("effect kind {} is not below {}", index, kBonusFields.size());
  return kBonusFields[index];
}

// Keeps a pack between the bag of a new character and the largest bag: 16 stays 16, 0 would become
// 12 and 24 would become 20. `equip_special` and `pack_places` both use it, so the size a bag
// grows to and the size reported for the pack agree.
std::uint32_t clamped_pack_places(const ItemDef& def) {
  return std::clamp<std::uint32_t>(def.places, kBasePlaces, kMostPlaces);
}

}  // namespace

std::string_view item_key(ItemKind kind) { return item_def(kind).key; }

// The reference points into the constant table, so it stays valid for the whole run and callers
// may keep it.
const ItemDef& item_def(ItemKind kind) {
  if (!is_item_kind(kind)) ov_base::fatal("item kind {} is not below {}", kind, kItemKindCount);
  return kItems[kind];
}

std::span<const ItemDef, kItemKindCount> item_table() { return kItems; }

// Walks the rows in order and returns the first match, so "tonic" gives 3. Upper and lower case
// differ: "healthpotion" finds nothing.
std::optional<ItemKind> find_item_kind(std::string_view key) {
  for (std::size_t i = 0; i < kItems.size(); ++i) {
    // The cast loses nothing, as the largest index, 65, fits in a byte.
    if (kItems[i].key == key) return static_cast<ItemKind>(i);
  }
  return std::nullopt;
}

// An unknown kind stops the program in `item_def`, so callers check bytes that may be `kNoItem`
// beforehand.
bool requirement_met(ItemKind kind, const progress::Attributes& attributes) {
  const auto& requirement = item_def(kind).requirement;
  if (!requirement) return true;
  double value = 0.0;
  switch (requirement->attribute) {
    case Attribute::Strength:
      value = attributes.strength;
      break;
    case Attribute::Dexterity:
      value = attributes.dexterity;
      break;
    case Attribute::Intelligence:
      value = attributes.intelligence;
      break;
    case Attribute::None:
      return true;
  }
  // Attributes are fractional, and only whole points count: a strength of 13.9 becomes 13 and
  // fails a minimum of 14, while 14.0 passes.
  return std::floor(value) >= requirement->minimum;
}

// Returns a reference so that `gear_bonuses` can multiply straight into the field.
double& GearBonuses::operator[](EffectKind kind) { return this->*bonus_field(kind); }

double GearBonuses::operator[](EffectKind kind) const { return this->*bonus_field(kind); }

// Factors from different items multiply: the Longbow (1.3) worn with the Hunter's Charm (1.1)
// gives an arrow damage of 1.43. Requirements are not looked at here; whatever is in a worn place
// counts.
GearBonuses gear_bonuses(std::span<const ItemKind, kWornPlaceCount> worn) {
  GearBonuses bonuses;
  for (std::size_t place = 0; place < worn.size(); ++place) {
    const ItemKind kind = worn[place];
    // Bytes that name no kind are never stored; one that slips in from outside is worn as nothing.
    if (!is_item_kind(kind)) continue;
    // Looks for the same kind in the places before this one, so only its first appearance counts.
    // Two Swiftfoot Bands give 1.08, not 1.08 × 1.08. Different kinds with the same effect still
    // combine.
    if (std::find(worn.begin(), worn.begin() + static_cast<std::ptrdiff_t>(place), kind) !=
        worn.begin() + static_cast<std::ptrdiff_t>(place)) {
      continue;
    }
    for (const ItemEffect& effect : kItems[kind].effects()) {
      // `mending` is an amount that starts at 0, so multiplying would leave it at 0 for good; it
      // has to be added.
      if (effect.kind == EffectKind::Mending) {
        bonuses.mending += effect.value;
      } else {
        bonuses[effect.kind] *= effect.value;
      }
    }
  }
  return bonuses;
}

// Each pass fills one place. With 3 health potions in a stack of at most 5, adding 7 puts 2 on top
// of them and 5 into a free place, and returns 7. The kind is checked even when `count` is 0.
std::uint32_t inventory_add(Gear& gear, ItemKind kind, std::uint32_t count) {
  const ItemDef& def = item_def(kind);
  std::uint32_t remaining = count;
  while (remaining > 0) {
    // `Bound` stacks are passed over, so the carrier's own items never mix with somebody else's.
    // Requiring a count below the stack size also keeps the subtraction further down above zero,
    // so every pass makes progress.
    auto place = std::find_if(gear.bag.begin(), gear.bag.end(), [&](const ItemStack& s) {
      return s.state == StackState::Loose && s.kind == kind && s.count < def.stack;
    });
    if (place == gear.bag.end()) {
      // The free place becomes a `Loose` stack of 0 items, which lets the filling step treat it
      // like an unfinished one.
      place = std::find_if(gear.bag.begin(), gear.bag.end(), [](const ItemStack& s) { return s.is_empty(); });
      // A full bag ends the loop but keeps what was already placed; the return value tells the
      // caller how much is left over.
      if (place == gear.bag.end()) break;
      *place = ItemStack{StackState::Loose, 0, 0, kind};
    }
    const std::uint32_t put = std::min(def.stack - place->count, remaining);
    place->count += put;
    remaining -= put;
    // A quick item naming no place of the bag (as a peer may send it) counts as none.
    const bool no_quick = !gear.quick_item || *gear.quick_item >= gear.bag.size();
    // The first place filled wins: once the quick item is set, later passes and later calls leave
    // it alone. Topping up an old stack counts as well as starting a new one.
    if (no_quick && def.category == ItemCategory::Consumable) {
      gear.quick_item = static_cast<std::uint8_t>(place - gear.bag.begin());
    }
  }
  return count - remaining;
}

// Works on any list of places and knows nothing of quick items. Example with cloth, 10 to a stack:
// a list of one place holding 8, a count of 15 and a limit of 2 gives 2 on top, 10 in an appended
// place, and a return value of 12.
std::uint32_t inventory_add_stack(std::vector<ItemStack>& places, const ItemStack& shape, std::uint32_t count,
                                  std::size_t place_limit, bool fill_in_place) {
  // Must come before the lookup below: an empty shape carries `kNoItem`, which would stop the
  // program in `item_def`.
  if (shape.is_empty()) return 0;
  const std::uint32_t stack = item_def(shape.kind).stack;
  // The owner matters only for `Bound` stacks: goods of two owners stay apart, while `Loose`
  // stacks merge whatever their owner field holds.
  const auto same_binding = [&](const ItemStack& s) {
    if (s.state != shape.state) return false;
    return shape.state != StackState::Bound || s.owner == shape.owner;
  };
  std::uint32_t remaining = count;
  for (ItemStack& place : places) {
    if (remaining == 0) break;
    // Skipping full places also guards the unsigned subtraction below, which would wrap if a place
    // held more than the stack size.
    if (place.kind != shape.kind || place.count >= stack || !same_binding(place)) continue;
    const std::uint32_t put = std::min(stack - place.count, remaining);
    place.count += put;
    remaining -= put;
  }
  // Filling in place keeps the length of the list, so indices into it stay valid, and ignores
  // `place_limit`. Appending suits a list that keeps no free places, such as the strongbox.
  if (fill_in_place) {
    for (ItemStack& place : places) {
      if (remaining == 0) break;
      if (!place.is_empty()) continue;
      const std::uint32_t put = std::min(stack, remaining);
      place = ItemStack{shape.state, shape.owner, put, shape.kind};
      remaining -= put;
    }
  } else {
    // The limit stops new places only: a list already at or past it can still take items into its
    // unfinished stacks.
    while (remaining > 0 && places.size() < place_limit) {
      const std::uint32_t put = std::min(stack, remaining);
      places.push_back(ItemStack{shape.state, shape.owner, put, shape.kind});
      remaining -= put;
    }
  }
  return count - remaining;
}

// A `Loose` stack may go in partly and spread over several places, so the caller must compare the
// result with `stack.count`. A `Bound` stack goes in whole or not at all.
std::uint32_t inventory_put(Gear& gear, const ItemStack& stack) {
  switch (stack.state) {
    case StackState::Loose:
      return inventory_add(gear, stack.kind, stack.count);
    case StackState::Empty:
      return 0;
    case StackState::Bound:
      break;
  }
  // A `Bound` stack takes a place of its own even when one of the same kind and owner has room,
  // and the quick item is left as it was.
  const auto place = std::find_if(gear.bag.begin(), gear.bag.end(), [](const ItemStack& s) { return s.is_empty(); });
  if (place == gear.bag.end()) return 0;
  *place = stack;
  return stack.count;
}

// Asking for more than the place holds simply empties it; nothing is taken from other stacks of
// the kind and no shortfall is reported.
void use_up(Gear& gear, std::size_t bag_index, std::uint32_t count) {
  if (bag_index >= gear.bag.size() || gear.bag[bag_index].is_empty()) return;
  ItemStack& place = gear.bag[bag_index];
  if (count < place.count) {
    place.count -= count;
    return;
  }
  place = ItemStack::empty();
  // An unset quick item also differs from the index, so the search runs only when the emptied
  // place was the quick one.
  if (gear.quick_item != bag_index) return;
  // Cleared before the search, so it stays cleared when no consumable is found.
  gear.quick_item.reset();
  const std::size_t size = gear.bag.size();
  // Starts one step on and stops before coming back round to the emptied place: in a bag of 12,
  // index 10 is followed by 11, then 0 up to 9. Any consumable will do, not just the kind used up.
  for (std::size_t step = 1; step < size; ++step) {
    const std::size_t i = (bag_index + step) % size;
    const ItemStack& s = gear.bag[i];
    if (!s.is_empty() && is_consumable(s.kind)) {
      gear.quick_item = static_cast<std::uint8_t>(i);
      return;
    }
  }
}

// Gold and items take separate paths; both move as much as fits and return that amount, so a
// partial move is a normal result.
std::uint32_t move_to_strongbox(Gear& gear, StrongboxSource what, std::uint32_t count, std::size_t place_limit) {
  if (std::holds_alternative<CarriedGold>(what)) {
    // The strongbox never wraps past its largest sum: what would not fit stays carried.
    const std::uint32_t room = std::numeric_limits<std::uint32_t>::max() - gear.strongbox_gold;
    // The smallest of the three keeps both sums from wrapping. With 50 carried, a count of 80 and
    // plenty of room, 50 move; with 4294967290 already stored, only 5 do.
    const std::uint32_t moved = std::min({gear.gold, count, room});
    gear.gold -= moved;
    gear.strongbox_gold += moved;
    return moved;
  }
  const std::size_t index = std::get<BagPlace>(what).index;
  if (index >= gear.bag.size() || gear.bag[index].is_empty()) return 0;
  ItemStack& place = gear.bag[index];
  // The items are added to a copy, which replaces the strongbox once it is complete.
  std::vector<ItemStack> box = gear.strongbox;
  // Asking for no more than the place holds means `moved` cannot exceed `place.count`, which the
  // subtraction below relies on. The bag place serves as the shape, so a `Bound` stack keeps its
  // owner in the strongbox.
  const std::uint32_t moved =
      inventory_add_stack(box, place, std::min(place.count, count), place_limit, /*fill_in_place=*/false);
  // Keeps the rule that the strongbox holds no `Empty` entries, even if the list came in with
  // some.
  std::erase_if(box, [](const ItemStack& s) { return s.is_empty(); });
  gear.strongbox = std::move(box);
  // Only a fully moved stack frees its place. The quick item is then cleared and not passed to
  // another consumable, unlike in `use_up`.
  if (moved == place.count) {
    place = ItemStack::empty();
    if (gear.quick_item == index) gear.quick_item.reset();
  } else {
    place.count -= moved;
  }
  return moved;
}

// Tells lanterns and packs apart by the slot in the table, not by kind, so a new pack row works
// here without a change.
bool equip_special(Gear& gear, ItemKind kind) {
  if (!is_item_kind(kind)) return false;
  const ItemDef& def = kItems[kind];
  switch (def.slot) {
    case EquipSlot::Lantern: {
      ItemKind& lantern = gear.worn[static_cast<std::size_t>(WornPlace::Lantern)];
      // A worn lantern is never replaced; the call is refused and the gear stays as it was.
      if (lantern != kNoItem) return false;
      lantern = kind;
      return true;
    }
    case EquipSlot::Pack: {
      const std::uint32_t places = clamped_pack_places(def);
      // The bag may only grow, so the resize below never cuts off a stack: 12 places accept the
      // 16-place pack, 16 refuse it but accept the 20-place one. Growing can move the bag's
      // storage, so callers must not keep references into it across this call.
      if (gear.bag.size() >= places) return false;
      gear.worn[static_cast<std::size_t>(WornPlace::Pack)] = kind;
      gear.bag.resize(places, ItemStack::empty());
      return true;
    }
    default:
      return false;
  }
}

// Unlike `item_def`, accepts any byte, because `kNoItem` is the normal value when no pack is worn.
std::uint32_t pack_places(ItemKind kind) {
  if (!is_item_kind(kind) || kItems[kind].slot != EquipSlot::Pack) return kBasePlaces;
  return clamped_pack_places(kItems[kind]);
}

// Selection 4 stands for book place 2, the third page. Handling 0 and 1 first keeps the unsigned
// subtraction from wrapping.
bool selection_ready(std::span<const ItemKind> book_places, std::uint8_t selection) {
  if (selection < 2) return true;
  const std::size_t place = selection - 2u;
  if (place >= book_places.size()) return false;
  const ItemKind kind = book_places[place];
  // An empty book place holds `kNoItem`, so the range check must come before the table is read.
  return is_item_kind(kind) && kItems[kind].spell != kNoSpell;
}

// Only counts; moving the pages is left to the caller. Going from five places to a three-page book
// with places 0, 2, 3 and 4 filled, two pages lie past the end and place 1 can take one of them,
// so the result is 1.
std::uint32_t pages_displaced(std::span<const ItemKind> book_places, ItemKind book_kind) {
  const std::size_t pages = item_def(book_kind).pages;
  const std::size_t now = book_places.size();
  // Places the new book adds beyond the current ones count as free from the start; a smaller book
  // starts at 0.
  std::size_t free = pages > now ? pages - now : 0;
  std::size_t out = 0;
  for (std::size_t i = 0; i < now; ++i) {
    const bool empty = book_places[i] == kNoItem;
    // Only gaps within the new book's pages can take a page from further back; an empty place past
    // its end neither helps nor counts as lost.
    if (i < pages && empty) free += 1;
    if (i >= pages && !empty) out += 1;
  }
  // Comparing first avoids unsigned wrap when there is more room than pages to rehouse, as with
  // any larger book.
  return static_cast<std::uint32_t>(out > free ? out - free : 0);
}

}  // namespace ov_rules::items
