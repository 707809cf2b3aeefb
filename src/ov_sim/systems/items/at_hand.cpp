/*
 * Carries out at most one item command per player in a run. `items_at_hand` lists the players,
 * reads each one's input, wraps his parts in an `AtHand` and calls the step for that command; a
 * revival goes its own way because it needs two players. The steps check everything first and
 * change the gear afterwards, so a refused command leaves it as it was. Some refusals raise an
 * event and others pass in silence. The steps share the player's `Gear`, and whoever changes a
 * pack slot or a book page must also keep the quick slot and the held spell in line with it.
 */
#include "ov_sim/systems/items/at_hand.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/spellbook.hpp"
#include "ov_sim/records/item_commands.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/systems/acts/death_drops.hpp"
#include "ov_sim/systems/items/coins.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ov_sim::systems::items {

// The steps of the commands, named apart from the other item systems' helpers that share this namespace.
namespace at_hand_steps {

namespace rules = ov_rules::items;
using rules::EquipSlot;
using rules::ItemKind;
using rules::ItemStack;
using rules::kNoItem;
using rules::StackState;
using rules::WornPlace;

// Combat states beyond this one make a player busy: down, dead or knocked out of his acts.
constexpr std::uint8_t kLastFreeState = fighting::kCombatKnockedDown;
// The combat states of casting that a page change cuts short (charging, casting, holding a spell).
constexpr std::uint8_t kStateCharging = 3;
constexpr std::uint8_t kStateCasting = 4;
constexpr std::uint8_t kStateHolding = 7;

// States are compared by number, so the number given to a new combat state decides whether it
// blocks the item commands.
bool busy(const fighting::Combat& combat) { return combat.state > kLastFreeState; }

bool is_usable(ItemKind kind) {
  // The first test keeps `item_def` from being asked about a number that names no item.
  return rules::is_item_kind(kind) && rules::item_def(kind).category == rules::ItemCategory::Consumable;
}

bool is_page(ItemKind kind) { return rules::is_item_kind(kind) && rules::item_def(kind).spell != rules::kNoSpell; }

// A plain stack of one item.
ItemStack one_of(ItemKind kind) { return ItemStack{StackState::Loose, 0, 1, kind}; }

// Slot numbers reach the steps straight from the player's input, so the range is tested before the
// slot is read.
bool holds(const fighting::Gear& gear, std::size_t slot) { return slot < gear.bag.size() && !gear.bag[slot].is_empty(); }

// Empties a pack slot and lets go of the quick slot on it.
void empty_slot(fighting::Gear& gear, std::size_t slot) {
  gear.bag[slot] = ItemStack::empty();
  // Otherwise the quick slot would point at whatever lands in this slot next.
  if (gear.quick_item == slot) gear.quick_item.reset();
}

std::optional<std::size_t> first_empty_slot(const fighting::Gear& gear) {
  for (std::size_t i = 0; i < gear.bag.size(); ++i) {
    if (gear.bag[i].is_empty()) return i;
  }
  return std::nullopt;
}

std::size_t book_size(const fighting::Gear& gear) {
  const ItemKind book = gear.worn_at(WornPlace::Book);
  // With no book worn the size is 0, so no place number is below it.
  return rules::is_item_kind(book) ? rules::item_def(book).pages : 0;
}

void stop_casting(fighting::Combat& combat) {
  combat.state = 0;
  combat.state_time = 0.0;
  combat.state_duration = 0.0;
  combat.charge = 0.0;
}

// After the book's pages changed: a hand holding a page that is no longer there goes back to the sword.
void check_held_hand(fighting::Combat& combat, const fighting::Gear& gear) {
  // Weapon numbers from `kWeaponFirstPage` up mean the book place at that distance:
  // `kWeaponFirstPage` + 2 is `book_places[2]`. Smaller numbers return here, before the
  // subtraction below could wrap.
  if (combat.weapon < fighting::kWeaponFirstPage) return;
  const std::size_t place = combat.weapon - fighting::kWeaponFirstPage;
  if (place < gear.book_places.size() && is_page(gear.book_places[place])) return;
  // Both fields are set, so that a weapon change under way does not bring the lost page back. Only
  // the three spell states are cut short; in any other state the player carries on.
  combat.weapon = fighting::kWeaponSword;
  combat.next_weapon = fighting::kWeaponSword;
  if (combat.state == kStateCharging || combat.state == kStateCasting || combat.state == kStateHolding) {
    stop_casting(combat);
  }
}

void refuse(events::Events& events, std::uint32_t player, RefusedFor reason, std::uint8_t spell = 0,
            std::uint32_t number = 0) {
  events::send(events, ItemRefused{.reason = reason, .spell = spell, .number = number, .player = player});
}

// The first usable slot after `from`, around the pack; `from` itself when no other qualifies.
std::optional<std::size_t> next_usable(const fighting::Gear& gear, std::size_t from) {
  const std::size_t size = gear.bag.size();
  // In a pack of 8 with `from` at 6 the order is 7, 0, 1 up to 5, and 6 itself is tried after the
  // loop. An empty pack never enters the loop, so there is no remainder by zero.
  for (std::size_t step = 1; step < size; ++step) {
    const std::size_t i = (from + step) % size;
    if (!gear.bag[i].is_empty() && is_usable(gear.bag[i].kind)) return i;
  }
  if (holds(gear, from) && is_usable(gear.bag[from].kind)) return from;
  return std::nullopt;
}

void next_quick(fighting::Gear& gear) {
  if (gear.bag.empty()) return;
  // Without a quick slot the search starts from 0, so slot 1 is looked at first and slot 0 last.
  // When nothing usable is found the quick slot stays as it is.
  const std::size_t from = gear.quick_item.value_or(0);
  if (const std::optional<std::size_t> next = next_usable(gear, from)) {
    gear.quick_item = static_cast<std::uint8_t>(*next);
  }
}

void set_quick(fighting::Gear& gear, std::size_t slot) {
  if (holds(gear, slot) && is_usable(gear.bag[slot].kind)) gear.quick_item = static_cast<std::uint8_t>(slot);
}

// The worn place an item of class `slot` goes to; none for a pack (worn by its own rule) or an item not worn.
std::optional<std::size_t> worn_place_for(const fighting::Gear& gear, EquipSlot slot, ItemKind kind) {
  // The first five classes are returned as they stand, so their numbers must equal the indices of
  // the matching places in `worn`.
  switch (slot) {
    case EquipSlot::Sword:
    case EquipSlot::Shield:
    case EquipSlot::Bow:
    case EquipSlot::Staff:
    case EquipSlot::Armour:
      return static_cast<std::size_t>(slot);
    case EquipSlot::Trinket: {
      constexpr auto first = static_cast<std::size_t>(WornPlace::Trinket1);
      constexpr auto second = static_cast<std::size_t>(WornPlace::Trinket2);
      // A trinket already worn is matched before an empty place is looked for, so a second one of
      // the same kind trades with the first and does not fill both places. With A and B worn, a
      // new C goes to the first place and A comes back to the pack.
      if (gear.worn[first] == kind) return first;
      if (gear.worn[second] == kind) return second;
      if (gear.worn[first] == kNoItem) return first;
      if (gear.worn[second] == kNoItem) return second;
      return first;
    }
    case EquipSlot::Book:
      return static_cast<std::size_t>(WornPlace::Book);
    case EquipSlot::Lantern:
      return static_cast<std::size_t>(WornPlace::Lantern);
    case EquipSlot::Pack:
    case EquipSlot::None:
      return std::nullopt;
  }
  ov_base::fatal("equip slot {} names no worn place", static_cast<int>(slot));
}

// Puts the item of `slot` at worn place `place`; the slot takes what was worn there.
void wear(fighting::Gear& gear, std::size_t slot, std::size_t place) {
  const ItemKind before = gear.worn[place];
  gear.worn[place] = gear.bag[slot].kind;
  if (before == kNoItem) {
    empty_slot(gear, slot);
  } else {
    gear.bag[slot] = one_of(before);
  }
}

// Lays the old book's pages out for a book of `size` places: pages that still have a place keep their order,
// closing up behind those set aside; set-aside pages fill empty places, then empty pack slots, then the stash.
void rebuild_pages(fighting::Gear& gear, std::size_t size) {
  std::vector<ItemKind> old = std::move(gear.book_places);
  std::vector<ItemKind>& pages = gear.book_places;
  // `pages` is the same vector that was just moved from, whose contents are unspecified until it
  // is cleared.
  pages.clear();
  std::vector<ItemKind> aside;
  const auto in_book = [&](ItemKind kind) { return std::ranges::find(pages, kind) != pages.end(); };
  // For old pages A, A, B and a size of 3, the second A is set aside and B closes up, giving A, B
  // and, after the resize, one empty place. For A, B, C, D and a size of 2, C and D are set aside.
  for (std::size_t i = 0; i < old.size(); ++i) {
    const ItemKind kind = old[i];
    if (i < size && kind == kNoItem) {
      pages.push_back(kNoItem);
    } else if (i < size && is_page(kind) && !in_book(kind)) {
      pages.push_back(kind);
    } else if (kind != kNoItem) {
      aside.push_back(kind);
    }
  }
  // At most `size` pages were added above, so this can lengthen the list but never cuts a page
  // off.
  pages.resize(size, kNoItem);
  for (const ItemKind kind : aside) {
    // Tested again because pages placed earlier in this loop count too. With A, none, B, C and a
    // size of 3, C fills the gap and the book reads A, C, B. A duplicate fails the test and goes
    // to the pack.
    if (is_page(kind) && !in_book(kind)) {
      if (const auto empty = std::ranges::find(pages, kNoItem); empty != pages.end()) {
        *empty = kind;
        continue;
      }
    }
    if (const std::optional<std::size_t> slot = first_empty_slot(gear)) {
      gear.bag[*slot] = one_of(kind);
    } else {
      // The last resort, so that a page is not lost when the pack has no empty slot.
      gear.strongbox.push_back(one_of(kind));
    }
  }
}

void equip(const LevelCurve& curve, events::Events& events, const AtHand& p, std::size_t slot) {
  fighting::Gear& gear = *p.gear;
  if (!holds(gear, slot) || busy(*p.combat)) return;
  const ItemKind kind = gear.bag[slot].kind;
  const rules::ItemDef& def = rules::item_def(kind);
  if (def.slot == EquipSlot::None) return;
  // `None` has to be ruled out first, since the attribute's number is used below as an index into
  // the three combat numbers.
  if (def.requirement && def.requirement->attribute != rules::Attribute::None) {
    const auto number = static_cast<std::uint8_t>(def.requirement->attribute);
    const double have = combat_numbers(curve, gear.experience)[number];
    // Fractions do not count towards a requirement: 14.9 is read as 14 and fails a minimum of 15.
    if (def.requirement->minimum > std::floor(have)) {
      events::send(events, GearNeedsSkill{.required = def.requirement->minimum, .player = p.id, .kind = kind,
                                          .number = number});
      return;
    }
  }
  if (def.slot == EquipSlot::Pack) {
    if (gear.bag.size() >= rules::pack_places(kind)) {
      refuse(events, p.id, RefusedFor::PackNoLarger);
      return;
    }
    // `kind` was copied earlier, so the slot can be cleared before the pack is put on.
    empty_slot(gear, slot);
    rules::equip_special(gear, kind);
    return;
  }
  // `worn_place_for` returns nothing just for `None` and `Pack`, and both have returned by now, so
  // there is a value to read.
  const std::size_t place = *worn_place_for(gear, def.slot, kind);
  if (def.slot != EquipSlot::Book) {
    wear(gear, slot, place);
    return;
  }
  const bool had_book = gear.worn[place] != kNoItem;
  // Counts the slots that will be empty once the book is worn. A first book leaves its own slot
  // free, while a replaced one takes that slot. With 2 empty slots and no earlier book, 3 pages
  // can move out; a fourth refuses the change and 4 is reported. This has to come before `wear`,
  // while the book can still be refused.
  const auto free = static_cast<std::uint32_t>(std::ranges::count_if(gear.bag, &ItemStack::is_empty)) +
                    (had_book ? 0u : 1u);
  const std::uint32_t must_move = rules::pages_displaced(gear.book_places, kind);
  if (free < must_move) {
    refuse(events, p.id, RefusedFor::PagesDoNotFit, 0, must_move);
    return;
  }
  // The order matters: `wear` frees the slot counted above, `rebuild_pages` may fill it, and the
  // held hand can be judged only against the finished book.
  wear(gear, slot, place);
  rebuild_pages(gear, def.pages);
  check_held_hand(*p.combat, gear);
}

// The player's level in the school of `spell`: combat magic reads the fourth experience total, nature magic the
// third.
std::uint32_t school_level(const LevelCurve& curve, const fighting::Gear& gear, const ov_rules::spellbook::Spell& spell) {
  const std::size_t total = spell.school == 0 ? 3 : 2;
  return ov_rules::progress::level_of(curve.thresholds, gear.experience[total]);
}

void page_in(const LevelCurve& curve, events::Events& events, const AtHand& p, std::size_t slot, std::size_t place) {
  fighting::Gear& gear = *p.gear;
  if (busy(*p.combat)) return;
  if (!holds(gear, slot) || !is_page(gear.bag[slot].kind)) return refuse(events, p.id, RefusedFor::NotAPage);
  if (gear.worn_at(WornPlace::Book) == kNoItem) return refuse(events, p.id, RefusedFor::NoBook);
  if (place >= book_size(gear)) return refuse(events, p.id, RefusedFor::NoSuchPlace);
  const ItemKind kind = gear.bag[slot].kind;
  const std::uint8_t index = rules::item_def(kind).spell;
  const std::optional<ov_rules::spellbook::Spell> spell = ov_rules::spellbook::spell(index);
  if (!spell) ov_base::fatal("page kind {} teaches no spell of the book", kind);
  const std::uint32_t level = school_level(curve, gear, *spell);
  // The refusal carries the spell and the level the player has, not the level he needs.
  if (level < spell->required_level) return refuse(events, p.id, RefusedFor::LevelTooLow, index, level);
  for (std::size_t i = 0; i < gear.book_places.size(); ++i) {
    // The target place is left out, so a page may replace another of its own kind there, but may
    // not stand in two places.
    if (i != place && gear.book_places[i] == kind) return refuse(events, p.id, RefusedFor::AlreadyIn, index);
  }
  // The list may be shorter than the book. Putting a page at place 4 of a list of 2 lengthens it
  // to 5, with places 2 and 3 empty.
  if (gear.book_places.size() < place + 1) gear.book_places.resize(place + 1, kNoItem);
  const ItemKind before = gear.book_places[place];
  gear.book_places[place] = kind;
  if (before == kNoItem) {
    empty_slot(gear, slot);
  } else {
    gear.bag[slot] = one_of(before);
    // The slot now holds a page, which the quick slot cannot use.
    if (gear.quick_item == slot) gear.quick_item.reset();
  }
  fighting::Combat& combat = *p.combat;
  // The place still holds a page, so the hand stays on it and `check_held_hand` would change
  // nothing. A spell being cast or held came from the page before and is stopped.
  if (combat.weapon == place + fighting::kWeaponFirstPage &&
      (combat.state == kStateCasting || combat.state == kStateHolding)) {
    stop_casting(combat);
  }
}

void page_out(events::Events& events, const AtHand& p, std::size_t place) {
  fighting::Gear& gear = *p.gear;
  if (busy(*p.combat)) return;
  if (place >= gear.book_places.size() || !is_page(gear.book_places[place])) return;
  const std::optional<std::size_t> slot = first_empty_slot(gear);
  if (!slot) {
    events::send(events, PackFull{.player = p.id});
    return;
  }
  gear.bag[*slot] = one_of(gear.book_places[place]);
  // The place is emptied and not erased, so the pages after it keep their numbers. This comes
  // before `check_held_hand`, which reads the place.
  gear.book_places[place] = kNoItem;
  check_held_hand(*p.combat, gear);
}

void drop(const ground::WorldAccess& ground, ids::Ids& ids, belongings::Loot& loot, events::Events& events,
          const AtHand& p, const components::Body& body, std::size_t slot, bool whole) {
  fighting::Gear& gear = *p.gear;
  if (!holds(gear, slot) || busy(*p.combat)) return;
  const ItemKind kind = gear.bag[slot].kind;
  // Kind and count are copied before `use_up`, which may leave the slot empty.
  const std::uint32_t count = whole ? gear.bag[slot].count : 1;
  rules::use_up(gear, slot, count);
  // A heading of 0 faces -z: the sine is 0 and the cosine 1, so the item lands at z - 1.1 with x
  // unchanged.
  const double x = body.x - kDropAhead * ov_base::sin(body.heading);
  const double z = body.z - kDropAhead * ov_base::cos(body.heading);
  belongings::drop_loot(ids, loot, events, ground, kind, count, x, z, p.id,
                        belongings::DropPoint{body.x, body.y, body.z});
}

void stash_in(const Tuning& tuning, events::Events& events, const AtHand& p, bool items, std::size_t slot,
              std::uint32_t amount) {
  fighting::Gear& gear = *p.gear;
  if (!items) {
    rules::move_to_strongbox(gear, rules::CarriedGold{}, amount, kMostStashEntries);
    return;
  }
  if (!holds(gear, slot)) return;
  // The tuning can lower the limit but not raise it past 40: a setting of 24 gives 24, and 60
  // gives 40.
  const std::size_t limit = std::min<std::size_t>(tuning.pack_slot_limit, kMostStashEntries);
  if (rules::move_to_strongbox(gear, rules::BagPlace{slot}, amount, limit) == 0) {
    events::send(events, StashRefused{.player = p.id, .reason = StashRefusal::NothingMoved});
  }
}

void stash_out(events::Events& events, const AtHand& p, bool items, std::size_t entry, std::uint32_t amount) {
  fighting::Gear& gear = *p.gear;
  if (!items) {
    // What the purse cannot hold stays in the stash.
    const std::uint32_t moved = coins_that_fit(gear.gold, std::min(gear.strongbox_gold, amount));
    gear.strongbox_gold -= moved;
    gear.gold += moved;
    return;
  }
  if (entry >= gear.strongbox.size()) return;
  ItemStack& kept = gear.strongbox[entry];
  // A part may move: if 12 of 20 fit, the other 8 stay in the entry. Asking for more than the
  // entry holds takes all of it.
  const std::uint32_t moved = rules::inventory_add_stack(gear.bag, kept, std::min(kept.count, amount),
                                                         gear.bag.size(), /*fill_in_place=*/true);
  if (moved == 0) {
    events::send(events, PackFull{.player = p.id});
    return;
  }
  kept.count -= moved;
  // `kept` refers into this vector, so the erase comes last. Later entries move down by one, which
  // changes the numbers that the next command must use.
  if (kept.count == 0) gear.strongbox.erase(gear.strongbox.begin() + static_cast<std::ptrdiff_t>(entry));
}

bool revival_allowed(const WorldOptions& options) {
  return options.type == GameType::Exploration && options.respawn == ov_rules::options::Respawn::Yes;
}

// Begins reviver `reviver`'s reading of a scroll over the fallen player `target`, when everything allows it.
void revive(const Tuning& tuning, bool allowed, const ids::Ids& ids, events::Events& events, AtHandPlayers& players,
            std::uint32_t reviver, ov_ecs::Entity reviver_entity, std::size_t slot, std::uint32_t target) {
  if (!allowed) return;
  const auto found = ids.map.find(target);
  // A player cannot read the scroll over himself.
  if (found == ids.map.end() || found->second == reviver_entity) return;
  double tx = 0.0;
  double tz = 0.0;
  {
    // The fallen player is looked at in a scope of its own and his position copied out, so no
    // reference to his parts is still held when the reviver's are fetched.
    auto fallen = players.get(found->second);
    if (!fallen) return;
    const auto& [id, body, health, combat, vitals, gear, wounds, mortal, at_inn] = *fallen;
    if (combat.state != fighting::kCombatFallen || mortal.death) return;
    tx = body.x;
    tz = body.z;
  }
  auto item = players.get(reviver_entity);
  if (!item) return;
  auto& [id, body, health, combat, vitals, gear, wounds, mortal, at_inn] = *item;
  // A mark already set bars a second reading.
  if (busy(combat) || mortal.mark) return;
  if (!holds(gear, slot) || gear.bag[slot].kind != rules::kScrollRevive) return;
  // Distance is taken on the ground plane, without height, and `body` is the reviver's here: his
  // own radius lengthens the reach.
  if (std::hypot(body.x - tx, body.z - tz) > tuning.revive_item_reach + body.radius) return;
  // The scroll is not used up here. The mark keeps the target's id and, in `kind`, the pack slot
  // of the scroll.
  mortal.mark = belongings::MortalMark{.id = target, .kind = static_cast<std::uint8_t>(slot), .value = 0.0};
  // Index 7 is `Mortal` in the order of `AtHandPlayers`; changing that query's order means
  // changing this number.
  if (auto fallen = players.get(found->second)) std::get<7>(*fallen).revive = 0.0;
  events::send(events, acts::ScrollReading{.reader = reviver, .fallen = target, .change = acts::ReadingChange::Started});
}

}  // namespace at_hand_steps

std::array<double, 3> combat_numbers(const LevelCurve& curve, const ov_rules::progress::Experience& xp) {
  const ov_rules::progress::Attributes a = ov_rules::progress::attributes(curve.thresholds, xp);
  // The order is relied on elsewhere: `equip` indexes it by attribute number, and `use_item` reads
  // the last entry as the magic number.
  return {a.strength, a.dexterity, a.intelligence};
}

void use_item(const LevelCurve& curve, double base_mana, events::Events& events, const AtHand& p, std::size_t slot) {
  using namespace at_hand_steps;
  fighting::Gear& gear = *p.gear;
  if (!holds(gear, slot) || busy(*p.combat)) return;
  const ItemKind kind = gear.bag[slot].kind;
  const rules::ItemDef& def = rules::item_def(kind);
  if (!is_usable(kind) || !def.use) return;
  const double magic = std::floor(combat_numbers(curve, gear.experience)[2]);
  // A magic number of 10 gives just the base mana, and each whole point above it adds
  // `params[14]`; 14 adds four times that.
  const double max_mana = base_mana + (magic - 10.0) * curve.params[14];
  components::Health& health = *p.health;
  fighting::Vitals& vitals = *p.vitals;
  // The gain is cut to what is missing: an item worth 30 at 45 of 50 health gives 5. Above the
  // maximum the difference is negative, which the tests below treat as no gain and the event
  // reports as 0.
  const double health_gain = def.use->health > 0.0 ? ov_base::min_num(def.use->health, health.maximum - health.current) : 0.0;
  const double mana_gain = def.use->mana > 0.0 ? ov_base::min_num(def.use->mana, max_mana - vitals.mana) : 0.0;
  if (!(health_gain > 0.0) && !(mana_gain > 0.0)) {
    events::send(events, ItemNotNeeded{.player = p.id, .kind = kind});
    return;
  }
  if (health_gain > 0.0) {
    health.current += health_gain;
    // Comes after the health is raised, because the wounds are trimmed against the new value.
    belongings::trim_wounds(*p.wounds, health.current, health.maximum);
  }
  if (mana_gain > 0.0) vitals.mana += mana_gain;
  rules::use_up(gear, slot, 1);
  events::send(events, ItemUsed{.health = ov_base::max_num(health_gain, 0.0),
                                .mana = ov_base::max_num(mana_gain, 0.0),
                                .player = p.id,
                                .kind = kind});
}

void items_at_hand(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<WorldOptions> options, ov_ecs::Res<LevelCurve> curve,
                   ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<ground::Ground> ground,
                   ov_ecs::ResMut<ids::Ids> ids, ov_ecs::ResMut<events::Events> events,
                   ov_ecs::ResMut<belongings::Loot> loot, AtHandPlayers players,
                   ov_ecs::Local<AtHandScratch> scratch) {
  using namespace at_hand_steps;
  // The players are copied out first because `drop` is handed the same `ids` to change, and the
  // map must not be walked meanwhile. The map's order becomes the order in which commands are
  // carried out.
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>>& list = scratch->players;
  list.clear();
  for (const auto& [id, entity] : ids->map) {
    if (players.contains(entity)) list.emplace_back(id, entity);
  }
  const bool allowed = revival_allowed(*options);
  for (const auto& [id, entity] : list) {
    const resources::PlayerInput* input = find_input(*inputs, id);
    if (input == nullptr || input->command == resources::kNoCommand) continue;
    const Command command = command_of(*input);
    // Handled before the player's parts are fetched, since `revive` fetches both players itself.
    // Here `p1` is the scroll's slot and `p4` the fallen player's id.
    if (command == Command::Revive) {
      revive(*tuning, allowed, *ids, *events, players, id, entity, input->p1, input->p4);
      continue;
    }
    // Lets commands that belong to other systems pass without fetching the player. A new item
    // command has to be added both here and in the switch below.
    switch (command) {
      case Command::UseSlot:
      case Command::UseQuick:
      case Command::NextQuick:
      case Command::SetQuick:
      case Command::Equip:
      case Command::Drop:
      case Command::PageIn:
      case Command::PageOut:
      case Command::StashIn:
      case Command::StashOut:
        break;
      default:
        continue;
    }
    auto item = players.get(entity);
    if (!item) continue;
    auto& [player_id, body, health, combat, vitals, gear, wounds, mortal, at_inn] = *item;
    const AtHand p{id, &health, &combat, &vitals, &gear, &wounds};
    const bool stash_command = command == Command::StashIn || command == Command::StashOut;
    // A busy player is left out here and stopped again at the stash cases below, so he gets no
    // event at all, wherever he stands.
    if (stash_command && !busy(combat) && !at_inn) {
      events::send(*events, StashRefused{.player = id, .reason = StashRefusal::NotAtInn});
      continue;
    }
    const double base_mana = tuning->player_mana;
    switch (command) {
      case Command::UseSlot:
        use_item(*curve, base_mana, *events, p, input->p1);
        break;
      case Command::UseQuick:
        if (gear.quick_item) use_item(*curve, base_mana, *events, p, *gear.quick_item);
        break;
      case Command::NextQuick:
        next_quick(gear);
        break;
      case Command::SetQuick:
        set_quick(gear, input->p1);
        break;
      case Command::Equip:
        equip(*curve, *events, p, input->p1);
        break;
      case Command::Drop:
        // The lowest bit of `p2` asks for the whole stack; without it one item is dropped.
        drop(**ground, *ids, *loot, *events, p, body, input->p1, (input->p2 & 1u) != 0);
        break;
      case Command::PageIn:
        page_in(*curve, *events, p, input->p1, input->p2);
        break;
      case Command::PageOut:
        page_out(*events, p, input->p1);
        break;
      case Command::StashIn:
        // For both stash commands the lowest bit of `p1` chooses items over coins, `p2` is the
        // pack slot or stash entry, and `p4` the amount.
        if (!busy(combat)) stash_in(*tuning, *events, p, (input->p1 & 1u) != 0, input->p2, input->p4);
        break;
      case Command::StashOut:
        if (!busy(combat)) stash_out(*events, p, (input->p1 & 1u) != 0, input->p2, input->p4);
        break;
      default:
        break;
    }
  }
}

}  // namespace ov_sim::systems::items
