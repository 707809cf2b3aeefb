// This file defines the 66 item kinds of the game (the constant table of keys, names, descriptions,
// categories, worn places, stack sizes, worth, colours, effects and requirements) and the rules that put
// items into a character's bag, take them out, move them into the strongbox kept at the inns, wear a
// lantern or a pack, and fold the effects of worn gear into bonus values. Saved and replicated records
// hold kinds as byte indices into the table, so its order never changes. The rules keep no state: every
// operation works on the gear record the caller hands in.
#pragma once

#include "ov_rules/progress.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace ov_rules::items {

// The byte naming one item kind: an index 0..65 into the table, or `kNoItem` where a kind is stored in a
// byte that may be empty (worn places, book places).
using ItemKind = std::uint8_t;

// No item.
inline constexpr ItemKind kNoItem = 255;
// Number of item kinds.
inline constexpr std::size_t kItemKindCount = 66;

// The item kinds by name, in table order.
inline constexpr ItemKind kGold = 0;
inline constexpr ItemKind kHealthPotion = 1;
inline constexpr ItemKind kManaPotion = 2;
inline constexpr ItemKind kTonic = 3;
inline constexpr ItemKind kMeatSmall = 4;
inline constexpr ItemKind kMeatLarge = 5;
inline constexpr ItemKind kOldSword = 6;
inline constexpr ItemKind kWoodenShield = 7;
inline constexpr ItemKind kShortBow = 8;
inline constexpr ItemKind kApprenticeFocus = 9;
inline constexpr ItemKind kPaddedMail = 10;
inline constexpr ItemKind kSword1 = 11;
inline constexpr ItemKind kSword2 = 12;
inline constexpr ItemKind kSword3 = 13;
inline constexpr ItemKind kShield1 = 14;
inline constexpr ItemKind kShield2 = 15;
inline constexpr ItemKind kShield3 = 16;
inline constexpr ItemKind kBow1 = 17;
inline constexpr ItemKind kBow2 = 18;
inline constexpr ItemKind kBow3 = 19;
inline constexpr ItemKind kFocus1 = 20;
inline constexpr ItemKind kFocus2 = 21;
inline constexpr ItemKind kFocus3 = 22;
inline constexpr ItemKind kArmor1 = 23;
inline constexpr ItemKind kArmor2 = 24;
inline constexpr ItemKind kArmor3 = 25;
inline constexpr ItemKind kRingVigour = 26;
inline constexpr ItemKind kAmuletMending = 27;
inline constexpr ItemKind kEmberCharm = 28;
inline constexpr ItemKind kFrostCharm = 29;
inline constexpr ItemKind kHuntersCharm = 30;
inline constexpr ItemKind kSwiftfootBand = 31;
inline constexpr ItemKind kBrownCap = 32;
inline constexpr ItemKind kRedCap = 33;
inline constexpr ItemKind kGlowCap = 34;
inline constexpr ItemKind kBread = 35;
inline constexpr ItemKind kCheese = 36;
inline constexpr ItemKind kAle = 37;
inline constexpr ItemKind kStew = 38;
inline constexpr ItemKind kApples = 39;
inline constexpr ItemKind kSmokedFish = 40;
inline constexpr ItemKind kHerbs = 41;
inline constexpr ItemKind kCloth = 42;
inline constexpr ItemKind kWool = 43;
inline constexpr ItemKind kPots = 44;
inline constexpr ItemKind kTools = 45;
inline constexpr ItemKind kHides = 46;
inline constexpr ItemKind kSalt = 47;
inline constexpr ItemKind kCandles = 48;
inline constexpr ItemKind kFlour = 49;
inline constexpr ItemKind kPageFire = 50;
inline constexpr ItemKind kPageIce = 51;
inline constexpr ItemKind kPageLightning = 52;
inline constexpr ItemKind kPageMend = 53;
inline constexpr ItemKind kPageWind = 54;
inline constexpr ItemKind kPageBrambles = 55;
inline constexpr ItemKind kPrimer = 56;
inline constexpr ItemKind kBook4 = 57;
inline constexpr ItemKind kBook5 = 58;
inline constexpr ItemKind kBook6 = 59;
inline constexpr ItemKind kScrollRevive = 60;
inline constexpr ItemKind kLantern = 61;
inline constexpr ItemKind kSack = 62;
inline constexpr ItemKind kLetter = 63;
inline constexpr ItemKind kPack16 = 64;
inline constexpr ItemKind kPack20 = 65;

// What kind of thing an item is; trade, loot and the screens sort by it.
enum class ItemCategory : std::uint8_t {
  Gold = 0,
  Consumable = 1,
  Gear = 2,
  Trinket = 3,
  Goods = 4,
  SpellPage = 5,
  Scroll = 6,
  Kit = 7,     // lantern, packs
  Sealed = 8,  // sack, letter
};

// Where an item is worn; `None` for items that are not worn.
enum class EquipSlot : std::uint8_t {
  Sword = 0,
  Shield = 1,
  Bow = 2,
  Staff = 3,
  Armour = 4,
  Book = 5,
  Trinket = 6,
  Lantern = 7,
  Pack = 8,
  None = 255,
};

// The ten places of worn gear, in the order of the gear record's worn bytes. An item of slot 0..4 goes to
// the place of the same number, a book to `Book`, a lantern to `Lantern`, a pack to `Pack`, and a trinket
// to `Trinket1` or `Trinket2` (the equipping system chooses).
enum class WornPlace : std::uint8_t {
  Sword = 0,
  Shield = 1,
  Bow = 2,
  Staff = 3,
  Armour = 4,
  Trinket1 = 5,
  Trinket2 = 6,
  Book = 7,
  Lantern = 8,
  Pack = 9,
};
inline constexpr std::size_t kWornPlaceCount = 10;

// The bonus an item gives while worn. The kinds are, in order, the fields of `GearBonuses`.
enum class EffectKind : std::uint8_t {
  SwordDamage = 0,
  BlockedDamage = 1,
  ArrowDamage = 2,
  DrawTime = 3,
  SpellDamage = 4,
  ManaCost = 5,
  DamageTaken = 6,
  HealthRegen = 7,
  Mending = 8,
  FireDuration = 9,
  ChillDuration = 10,
  GameMeat = 11,
  FootSpeed = 12,
};
inline constexpr std::size_t kEffectKindCount = 13;

// One bonus of a worn item: `Mending` adds its value, every other kind multiplies its factor.
struct ItemEffect {
  EffectKind kind = EffectKind::SwordDamage;
  double value = 1.0;
};

// The attributes a requirement names (the order of `progress::Attributes`).
enum class Attribute : std::uint8_t { Strength = 0, Dexterity = 1, Intelligence = 2, None = 255 };

// An attribute a character must reach to wear an item.
struct Requirement {
  Attribute attribute = Attribute::None;
  double minimum = 0.0;
};

// The restore use of a consumable: health and mana added when it is used.
struct Restore {
  double health = 0.0;
  double mana = 0.0;
};

// Spell index carried by kinds that teach no spell.
inline constexpr std::uint8_t kNoSpell = 255;

// One constant record of the item table.
struct ItemDef {
  std::string_view key;          // stable key: the icon sheet and saved data name kinds by it
  std::string_view name;         // display name
  std::string_view description;  // one line shown in item panels
  std::optional<Restore> use;    // only consumables have one
  std::optional<Requirement> requirement;
  std::array<ItemEffect, 2> effect_slots{};
  std::uint8_t effect_count = 0;
  std::uint32_t stack = 1;        // most items one bag place holds
  std::uint32_t value = 0;        // base worth in gold (the price per item of trade and law)
  std::uint32_t colour = 0;       // 0xRRGGBB tint
  std::uint8_t spell = kNoSpell;  // spell a page teaches: 0 Fire bolt .. 5 Brambles
  ItemCategory category = ItemCategory::Gold;
  EquipSlot slot = EquipSlot::None;
  std::uint8_t shape = 0;   // look class 0..32 shared by similar items
  std::uint8_t tier = 0;    // 0 plain, 1 to 3 for graded gear and books
  std::uint8_t pages = 0;   // spell places of a book
  std::uint8_t places = 0;  // bag places of a pack

  // The bonuses while worn.
  constexpr std::span<const ItemEffect> effects() const { return {effect_slots.data(), effect_count}; }
};

// The key text of a kind ("gold", "healthPotion", ...). A kind of 66 or more stops the program.
std::string_view item_key(ItemKind kind);

// The record of a kind. A kind of 66 or more stops the program.
const ItemDef& item_def(ItemKind kind);

// The whole table in kind order.
std::span<const ItemDef, kItemKindCount> item_table();

// The kind whose key is `key` (exact bytes), or nothing.
std::optional<ItemKind> find_item_kind(std::string_view key);

// True when `kind` names an entry of the table (below 66).
constexpr bool is_item_kind(ItemKind kind) { return kind < kItemKindCount; }

// Whether a character with these attributes may wear the kind: true without a requirement, else when the
// named attribute, rounded down, is at least the minimum.
bool requirement_met(ItemKind kind, const progress::Attributes& attributes);

// The state of one bag or strongbox place.
enum class StackState : std::uint32_t {
  Loose = 0,  // an ordinary stack
  Bound = 1,  // a stack that belongs to somebody other than its carrier (stolen goods, a letter, a sack)
  Empty = 2,  // a free place
};

// One place of a bag or of the strongbox.
struct ItemStack {
  StackState state = StackState::Empty;
  std::uint64_t owner = 0;  // for `Bound` stacks, the simulation id the items belong to
  std::uint32_t count = 0;
  ItemKind kind = kNoItem;

  // A free place.
  static constexpr ItemStack empty() { return ItemStack{}; }
  constexpr bool is_empty() const { return state == StackState::Empty; }
  friend bool operator==(const ItemStack&, const ItemStack&) = default;
};

// Bag places of a new character, and with the larger of the packs.
inline constexpr std::uint32_t kBasePlaces = 12;
inline constexpr std::uint32_t kMostPlaces = 20;

// The parts of what a character carries and wears that the item rules work on. The simulation's fighting
// component will own this record; until then it is a plain record of the rules.
struct Gear {
  std::vector<ItemStack> bag = std::vector<ItemStack>(kBasePlaces);  // one stack per place, free places `Empty`
  std::vector<ItemKind> book_places;  // one per place of the worn book: a spell-page kind or `kNoItem`
  std::vector<ItemStack> strongbox;   // kept at the inns; never holds `Empty` entries
  std::uint32_t strongbox_gold = 0;
  std::uint32_t gold = 0;                  // gold carried
  std::optional<std::uint8_t> quick_item;  // the bag place the quick-use key takes from
  std::array<ItemKind, kWornPlaceCount> worn = {kNoItem, kNoItem, kNoItem, kNoItem, kNoItem,
                                                kNoItem, kNoItem, kNoItem, kNoItem, kNoItem};
  progress::Experience experience{};  // Melee, Ranged, Nature Magic, Combat Magic

  ItemKind worn_at(WornPlace place) const { return worn[static_cast<std::size_t>(place)]; }
};

// The bonuses of worn gear: factors start at 1, `mending` at 0.
struct GearBonuses {
  double sword_damage = 1.0;
  double blocked_damage = 1.0;  // share of a blocked blow's damage that still comes through
  double arrow_damage = 1.0;
  double draw_time = 1.0;
  double spell_damage = 1.0;
  double mana_cost = 1.0;
  double damage_taken = 1.0;
  double health_regen = 1.0;
  double mending = 0.0;  // health a second regained after 5 s unhurt
  double fire_duration = 1.0;
  double chill_duration = 1.0;
  double game_meat = 1.0;
  double foot_speed = 1.0;

  // The field of an effect kind.
  double& operator[](EffectKind kind);
  double operator[](EffectKind kind) const;
};

// Folds the effects of the ten worn kinds into bonuses. Empty places are skipped, and so is a kind worn
// in an earlier place (two equal trinkets count once).
GearBonuses gear_bonuses(std::span<const ItemKind, kWornPlaceCount> worn);

// Adds `count` items of `kind` to the bag as `Loose` stacks, topping up unfinished stacks of the kind
// before taking free places, and returns how many were added (fewer when the bag fills). While no quick
// item is set, a consumable makes the place it lands in the quick item.
std::uint32_t inventory_add(Gear& gear, ItemKind kind, std::uint32_t count);

// Adds `count` items shaped like `shape` (state, owner and kind) to a list of places and returns how many
// were added. Unfinished places of the same kind and binding are topped up first; the rest go into free
// places in order when `fill_in_place` is set, else into places appended while the list is shorter than
// `place_limit`. An `Empty` shape adds nothing.
std::uint32_t inventory_add_stack(std::vector<ItemStack>& places, const ItemStack& shape, std::uint32_t count,
                                  std::size_t place_limit, bool fill_in_place);

// Puts a whole stack into the bag: a `Loose` stack through `inventory_add`, any other into the first free
// place whole. Returns how many items went in (0 when a `Bound` stack finds no free place).
std::uint32_t inventory_put(Gear& gear, const ItemStack& stack);

// Takes `count` items from a bag place; the place becomes free when no item is left, and a quick item on
// it moves to the next consumable place (cycling past the bag's end) or is cleared. A place past the bag
// or a free place changes nothing.
void use_up(Gear& gear, std::size_t bag_index, std::uint32_t count);

// The gold carried, as the source of a move to the strongbox.
struct CarriedGold {};
// One bag place, as the source of a move to the strongbox.
struct BagPlace {
  std::size_t index = 0;
};
using StrongboxSource = std::variant<CarriedGold, BagPlace>;

// Moves up to `count` gold, or up to `count` items of a bag place, into the strongbox (the stash; the
// deposit of the inn screens), and returns how many moved. Items are merged into the strongbox's stacks and new stacks
// appended while it has fewer than `place_limit` (the simulation's tuning value, capped at 40 by the caller).
std::uint32_t move_to_strongbox(Gear& gear, StrongboxSource what, std::uint32_t count, std::size_t place_limit);

// Wears a lantern or a pack: a lantern when no lantern is worn; a pack when the bag has fewer places than
// the pack gives, growing the bag with free places. Returns whether it was worn; false for other kinds.
// The caller empties the bag place the item came from before calling.
bool equip_special(Gear& gear, ItemKind kind);

// The bag places a worn pack gives: 12 for `kNoItem` and every kind that is not a pack.
std::uint32_t pack_places(ItemKind kind);

// Whether a weapon-wheel selection can be used: 0 and 1 always; 2 onwards stand for book place
// selection − 2, usable when that place holds a page that teaches a spell.
bool selection_ready(std::span<const ItemKind> book_places, std::uint8_t selection);

// How many slotted pages the book `book_kind` would push out if worn in place of the current book (the
// pages that must move to the bag).
std::uint32_t pages_displaced(std::span<const ItemKind> book_places, ItemKind book_kind);

}  // namespace ov_rules::items
