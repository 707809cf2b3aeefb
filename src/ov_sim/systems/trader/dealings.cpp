/*
 * Carries out the buying and selling between players and the travelling trader, once per tick. The
 * system walks the players by id, picks out those whose input holds a Buy or Sell, checks the
 * stall, the player's state and the distance, and hands over to `buy` or `sell`. Both settle every
 * condition before touching the gear, so a refused deal changes neither purse nor pack. Their
 * return value says whether an event was raised, and on that alone the system marks the gear as
 * changed.
 */
#include "ov_sim/systems/trader/dealings.hpp"

#include "ov_base/numeric.hpp"
#include "ov_sim/records/item_commands.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/systems/law/view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_sim::systems::trader {

namespace {

namespace rules = ov_rules::items;
using rules::ItemCategory;
using rules::ItemKind;
using rules::ItemStack;
using rules::StackState;

// The pack slot a bought item of `kind` goes into: an unfinished plain stack of the kind, else the first empty
// slot; none when the pack has neither.
std::optional<std::size_t> slot_for(const rules::Gear& gear, ItemKind kind) {
  const std::uint32_t stack = rules::item_def(kind).stack;
  for (std::size_t i = 0; i < gear.bag.size(); ++i) {
    const ItemStack& s = gear.bag[i];
    // Only loose stacks are topped up. A bound stack of the same kind is passed over, because the
    // state belongs to the whole stack and a bought item would take it on.
    if (s.state == StackState::Loose && s.kind == kind && s.count < stack) return i;
  }
  // A separate pass, so that an unfinished stack late in the pack wins over an empty slot before
  // it.
  for (std::size_t i = 0; i < gear.bag.size(); ++i) {
    if (gear.bag[i].is_empty()) return i;
  }
  return std::nullopt;
}

// The list counts only while the gear's visit number matches the trader's. A list left from an
// earlier visit is ignored here and replaced at the next ware purchase.
bool bought_this_visit(const fighting::Gear& gear, const TraderRecord& trader, std::uint8_t ware) {
  return gear.visit == trader.stock && std::ranges::find(gear.bought, ware) != gear.bought.end();
}

// What a `Buy` asks for: the kind and, for one of the wares, its index. None for a request that names nothing
// on sale or a ware already bought this visit.
// (A plain flag rather than a nested optional: g++ 12 at -O3 warns of an uninitialised read in the latter.)
struct Wanted {
  ItemKind kind = 0;
  bool is_ware = false;
  // Meaningful only when `is_ware` is set; for a staple it stays 0, which would otherwise read as
  // the first ware.
  std::uint8_t ware = 0;
};
std::optional<Wanted> wanted_of(const resources::PlayerInput& input, const TraderRecord& trader,
                                const fighting::Gear& gear) {
  // A nonzero p1 asks for the staple at index p2 and takes precedence. Otherwise a nonzero p3 asks
  // for the ware at index p4, and with both zero nothing is wanted.
  if (input.p1 != 0) {
    if (input.p2 >= kStaples.size()) return std::nullopt;
    return Wanted{.kind = kStaples[input.p2].kind};
  }
  if (input.p3 == 0) return std::nullopt;
  const auto ware = static_cast<std::uint8_t>(input.p4);
  if (ware >= trader.wares.size() || bought_this_visit(gear, trader, ware)) return std::nullopt;
  return Wanted{.kind = trader.wares[ware], .is_ware = true, .ware = ware};
}

std::uint32_t price_for(const world_data::Realm& realm, const law::Law& law, const people::People& people,
                        std::uint32_t player, const components::Body& body, ItemKind kind) {
  const std::uint32_t price = item_value(kind);
  if (!realm) return price;
  const std::optional<std::uint32_t> place = law::view::town_at(*realm.realm, body.x, body.z);
  if (!place) return price;
  const double factor = law::view::price_factor(law, people, player, place);
  if (factor <= 1.0) return price;
  return ov_base::saturating_cast<std::uint32_t>(std::ceil(factor * static_cast<double>(price)));
}

// Returns whether an event was raised.
bool buy(const resources::PlayerInput& input, const TraderRecord& trader, const world_data::Realm& realm,
         const law::Law& law, const people::People& people, events::Events& events, std::uint32_t player,
         const components::Body& body, ov_ecs::Mut<fighting::Gear>& gear_mut) {
  const std::optional<Wanted> wanted = wanted_of(input, trader, gear_mut.read());
  if (!wanted) return false;
  const ItemKind kind = wanted->kind;
  const std::uint32_t price = price_for(realm, law, people, player, body, kind);
  // Exact coins are enough. This test comes before the search for a slot, so a player who is both
  // short of coins and out of room hears only about the coins.
  if (gear_mut.read().gold < price) {
    events::send(events, TooPoorToBuy{.player = player, .price = price, .kind = kind});
    return true;
  }
  const std::optional<std::size_t> slot = slot_for(gear_mut.read(), kind);
  if (!slot) {
    events::send(events, systems::items::PackFull{.player = player});
    return true;
  }
  fighting::Gear& gear = *gear_mut;
  ItemStack& place = gear.bag[*slot];
  // An empty slot first becomes a stack of count 0, so the increment below serves both a new stack
  // and a topped-up one.
  if (place.is_empty()) place = ItemStack{StackState::Loose, 0, 0, kind};
  place.count = std::min(place.count + 1, rules::item_def(kind).stack);
  // Only the first consumable claims the quick slot; a choice already made is kept.
  if (!gear.quick_item && rules::item_def(kind).category == ItemCategory::Consumable) {
    gear.quick_item = static_cast<std::uint8_t>(*slot);
  }
  gear.gold -= price;
  if (wanted->is_ware) {
    // Within the same visit the ware is added to the list. On a new visit the list is replaced and
    // stamped: after {0, 1} on visit 1, buying ware 1 on visit 2 leaves {1}. Appending instead
    // would make ware 0 count as bought on this visit too.
    if (gear.visit == trader.stock) {
      gear.bought.push_back(wanted->ware);
    } else {
      gear.bought.assign(1, wanted->ware);
      gear.visit = trader.stock;
    }
  }
  events::send(events, BoughtFromTrader{.player = player, .price = price, .kind = kind});
  return true;
}

// Returns whether an event was raised. A sale whose coins would carry the player's purse past its largest sum
// is refused as a whole, so no item leaves the pack unpaid.
bool sell(const resources::PlayerInput& input, events::Events& events, std::uint32_t player,
          ov_ecs::Mut<fighting::Gear>& gear_mut) {
  const fighting::Gear& seen = gear_mut.read();
  if (input.p1 >= seen.bag.size() || seen.bag[input.p1].is_empty()) return false;
  // A copy, because `use_up` changes the slot while the event below still needs the kind.
  const ItemStack stack = seen.bag[input.p1];
  const std::uint32_t unit = sale_price(stack);
  // The lowest bit of p2 asks for the whole stack; without it one item is sold.
  const std::uint32_t count = (input.p2 & 1u) != 0 ? stack.count : 1;
  // Worked out in 64 bits, so neither the product nor the sum below can wrap before it is compared
  // with the largest purse.
  const std::uint64_t coins = std::uint64_t{unit} * count;
  if (std::uint64_t{seen.gold} + coins > std::numeric_limits<std::uint32_t>::max()) return false;
  fighting::Gear& gear = *gear_mut;
  rules::use_up(gear, input.p1, count);
  gear.gold += static_cast<std::uint32_t>(coins);
  events::send(events, SoldToTrader{.player = player,
                                    .count = count,
                                    .coins = static_cast<std::uint32_t>(coins),
                                    .kind = stack.kind});
  return true;
}

}  // namespace

void trader_dealings(ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<ids::Ids> ids, ov_ecs::Res<Trader> trader,
                     ov_ecs::Res<law::Law> law, ov_ecs::Res<people::People> people,
                     ov_ecs::Res<world_data::Realm> realm, ov_ecs::ResMut<events::Events> events,
                     TraderPlayers players) {
  if (!trader->trader) return;
  const TraderRecord& stall = *trader->trader;
  for (const auto& [id, entity] : ids->map) {
    const resources::PlayerInput* input = systems::items::find_input(*inputs, id);
    if (input == nullptr) continue;
    const systems::items::Command command = systems::items::command_of(*input);
    if (command != systems::items::Command::Buy && command != systems::items::Command::Sell) continue;
    auto item = players.get(entity);
    if (!item) continue;
    auto [player_id, body, combat, gear, rider] = *item;
    const std::uint32_t player = player_id.value;
    const bool riding = rider != nullptr && rider->horse != 0;
    bool raised = false;
    // The comparison relies on the order of the combat states: those up to knocked down may trade,
    // higher ones may not. While the stall is open, a rider or a player in a higher state gets no
    // reply at all.
    if (combat.state <= fighting::kCombatKnockedDown && !riding && stall.open) {
      // Height is ignored, and a distance of exactly `kTradeReach` still trades. Anyone farther
      // away is skipped without an event.
      if (std::hypot(body.x - stall.x, body.z - stall.z) > kTradeReach) continue;
      raised = command == systems::items::Command::Buy
                   ? buy(*input, stall, *realm, *law, *people, *events, player, body, gear)
                   : sell(*input, *events, player, gear);
    } else if (!stall.open) {
      // Reached whenever the stall is closed, whatever the player's distance, mount or state.
      events::send(*events, TraderAway{.player = player});
      raised = true;
    }
    if (raised) gear.set_changed();
  }
}

}  // namespace ov_sim::systems::trader
