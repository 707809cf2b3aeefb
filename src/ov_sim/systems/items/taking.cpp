/*
 * Moves goods from the world into a player's gear and spills opened chests onto the ground.
 * `take_loot` takes a drop as far as it fits and passes a sack's marker on to `reclaim_sack`,
 * which empties the sack for its owner or lets another player carry it off. `find_forage` chooses
 * a spot and `pick_forage` harvests it, while `open_chest` rolls the contents with `roll_chest`
 * and drops them as loot to be picked up later. A sack and its marker in the loot list are tied by
 * the loot id, and 0 means that the sack has no marker. Results go out as events, with `PackFull`
 * when nothing could be taken.
 */
#include "ov_sim/systems/items/taking.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/systems/combat/kills.hpp"
#include "ov_sim/systems/items/coins.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_sim::systems::items {

namespace {

namespace rules = ov_rules::items;


// What a chest of one tier holds.
struct ChestTable {
  // Both ends of the ranges are included, as the roll draws below most - least + 1: the first tier
  // draws 0 to 7 on top of 8 and gets 8 to 15 coins.
  std::uint32_t gold_least;
  std::uint32_t gold_most;
  std::uint32_t extras_least;
  std::uint32_t extras_most;
  // The chances hold before the difficulty factor, which can push them above 1; the roll caps them
  // there.
  double gear_chance;
  double charm_chance;
  std::array<double, 3> gear_weights;  // of the first, second and third gear tier
};
// The row is the chest's tier, and a tier past the end uses the last row.
constexpr std::array<ChestTable, 3> kChestTables = {{
    {8, 15, 1, 1, 0.25, 0.0, {0.8, 0.18, 0.02}},
    {15, 30, 1, 2, 0.55, 0.08, {0.6, 0.32, 0.08}},
    {30, 60, 2, 3, 1.0, 0.25, {0.35, 0.45, 0.2}},
}};

// The draw is even over the entries, so the repeated health potion comes up two times in five.
constexpr std::array<rules::ItemKind, 5> kChestExtras = {rules::kHealthPotion, rules::kHealthPotion, rules::kManaPotion,
                                                         rules::kTonic, rules::kMeatLarge};
constexpr std::array<rules::ItemKind, 6> kChestCharms = {rules::kRingVigour,   rules::kAmuletMending,
                                                         rules::kEmberCharm,   rules::kFrostCharm,
                                                         rules::kHuntersCharm, rules::kSwiftfootBand};
// The order matters: a low-level chest draws from the first entry or the first three, so a page
// put in front would be offered at every level. From level 8 the draw covers all five, and the
// repeated pages have two chances in five each.
constexpr std::array<rules::ItemKind, 5> kChestPages = {rules::kPageMend, rules::kPageWind, rules::kPageWind,
                                                        rules::kPageBrambles, rules::kPageBrambles};
constexpr std::array<rules::ItemKind, 3> kForageCaps = {rules::kBrownCap, rules::kRedCap, rules::kGlowCap};

// Spilled chest items lie this far from the chest, this many radians apart.
constexpr double kSpillDistance = 1.1;
// A roll has at most seven entries (gold, three extras, a gear piece, a charm and a page), so the
// fan spans at most 6 * 0.7 = 4.2 radians and does not close into a full circle.
constexpr double kSpillSpread = 0.7;

// How much more or less the chests hold at each difficulty.
double loot_factor(Preset preset) {
  // The factor scales the coins and the chances of gear, charm and page; the number of extra items
  // does not depend on it.
  switch (preset) {
    case Preset::Easy:
      return 1.25;
    case Preset::Normal:
      return 1.0;
    case Preset::Hard:
      return 0.8;
    case Preset::Brutal:
      return 0.6;
    case Preset::Custom:
      return 1.0;
  }
  // The cases above all return, so this is reached only by a value that is none of them.
  ov_base::fatal("preset {}", static_cast<int>(preset));
}

// The chest tuning under the names the chest rules give it.
namespace chest_tune {
// The share of the base gold added for each level above the first.
double gold_growth(const Tuning& t) { return t.loot_coin_per_level; }
// The chest level at which the gear weights arrive at the top weights.
double gear_level_span(const Tuning& t) { return t.loot_top_level; }
std::array<double, 3> gear_top_weights(const Tuning& t) {
  return {t.loot_weight_end_a, t.loot_weight_end_b, t.loot_weight_end_c};
}
}  // namespace chest_tune

// A whole number below `n` (n >= 1) from one draw.
std::uint32_t chest_index(SimRng& rng, std::uint64_t n) { return ov_base::mulberry32_index(rng.state, n); }

// A coin amount rounded half up into the u32 range (a non-number is 0).
std::uint32_t whole_coins(double amount) {
  return ov_base::saturating_cast<std::uint32_t>(ov_base::round_half_up(amount));
}

// Binary search, so the loot list must be ascending by id. A missing id gives `end()`, which
// callers must test before use.
std::vector<belongings::LootDrop>::iterator find_loot(belongings::Loot& loot, std::uint32_t id) {
  const auto it = std::ranges::lower_bound(loot.list, id, {}, &belongings::LootDrop::id);
  return it != loot.list.end() && it->id == id ? it : loot.list.end();
}

// A player without a knight record owns the sacks that name no owner; a knight owns those bearing
// its name, and an ownerless sack matches no knight.
bool owns(const belongings::Knight* knight, const belongings::Sack& sack) {
  return knight == nullptr ? !sack.owner.has_value() : sack.owner == knight->name;
}

std::vector<belongings::Sack>::iterator find_sack(belongings::Sacks& sacks, std::uint32_t loot_id) {
  // Sacks being carried have loot id 0, so a search for 0 would return whichever of them comes
  // first.
  if (loot_id == 0) return sacks.list.end();
  return std::ranges::find(sacks.list, loot_id, &belongings::Sack::loot_id);
}

void send_full(events::Events& events, std::uint32_t player) { events::send(events, PackFull{.player = player}); }

// Empties as much of the sack as fits into the owner's gear, then says what was taken.
void empty_into_owner(belongings::Loot& loot, belongings::Sacks& sacks, events::Events& events,
                      std::vector<belongings::Sack>::iterator sack, Taker& taker) {
  // Counted before the stacks shrink, as the number moved is worked out from the difference.
  const std::uint32_t held = static_cast<std::uint32_t>(sack->items.size());
  const std::uint32_t coins = coins_that_fit(taker.gear.gold, sack->coins);
  taker.gear.gold += coins;
  sack->coins -= coins;
  // A stack that fits in part keeps the rest of its count and stays in the sack.
  for (rules::ItemStack& stack : sack->items) stack.count -= rules::inventory_put(taker.gear, stack);
  const auto left = std::ranges::remove_if(sack->items, [](const rules::ItemStack& s) { return s.count == 0; });
  sack->items.erase(left.begin(), left.end());
  // This counts whole stacks: of three stacks, two placed fully and one in part give 2.
  const std::uint32_t moved = held - static_cast<std::uint32_t>(sack->items.size());

  // The owner is the one taking here, so `knight` and `word` hold the same id; when a sack is
  // carried off they hold the owner and the carrier.
  belongings::SackChanged changed{.x = sack->x,
                                  .y = sack->y,
                                  .z = sack->z,
                                  .knight = taker.id,
                                  .word = taker.id,
                                  .coins = coins,
                                  .items = moved,
                                  .sack = sack->id,
                                  .change = belongings::SackChange::Reclaimed};
  // Coins that did not fit keep the sack on the ground as surely as stacks that did not.
  if (!sack->items.empty() || sack->coins != 0) {
    if (coins == 0 && moved == 0) send_full(events, taker.id);
    belongings::send_sack_changed(events, changed);
    return;
  }
  changed.items = held;
  // The flag is set only when the sack has been emptied; the partial result above goes out without
  // it.
  changed.byte = 1;
  belongings::send_sack_changed(events, changed);
  // Copied first, because erasing the sack invalidates the iterator.
  const std::uint32_t loot_id = sack->loot_id;
  sacks.list.erase(sack);
  if (loot_id == 0) return;
  // The marker goes together with its sack, or it would stay on the ground pointing at nothing.
  if (const auto marker = find_loot(loot, loot_id); marker != loot.list.end()) loot.list.erase(marker);
}

}  // namespace

// Gives the id of the first listed player who owns the sack, or 0 when the loot id is 0, no sack
// has it or its owner is not among `players`.
std::uint32_t sack_owner(const belongings::Sacks& sacks, std::uint32_t loot_id, std::span<const NamedPlayer> players) {
  if (loot_id == 0) return 0;
  const auto sack = std::ranges::find(sacks.list, loot_id, &belongings::Sack::loot_id);
  if (sack == sacks.list.end()) return 0;
  for (const NamedPlayer& player : players) {
    if (owns(player.knight, *sack)) return player.id;
  }
  return 0;
}

// The caller must have made sure that `loot_id` is in the loot list, as a missing one stops the
// program. `owner` matters only for a sack, where it is reported when somebody else carries it
// off.
void take_loot(TakeContext& context, std::uint32_t loot_id, Taker& taker, std::uint32_t owner) {
  const auto drop = find_loot(context.loot, loot_id);
  if (drop == context.loot.list.end()) ov_base::fatal("resolved");
  if (drop->kind == rules::kSack) {
    // `reclaim_sack` may erase this very drop, so `drop` must not be used after the call.
    reclaim_sack(context.loot, context.sacks, context.events, loot_id, taker, owner);
    return;
  }
  std::uint32_t taken = 0;
  if (drop->kind == rules::kGold) {
    // Coins can be taken in part: with room for 20 of 50, the player gets 20 and 30 stay on the
    // ground.
    taken = coins_that_fit(taker.gear.gold, drop->count);
    // A single item is offered to `equip_special` first, and the pack is tried when that declines.
    // Larger counts go straight to the pack.
    taker.gear.gold += taken;
  } else if (drop->count == 1 && rules::equip_special(taker.gear, drop->kind)) {
    taken = 1;
  } else {
    taken = rules::inventory_add(taker.gear, drop->kind, drop->count);
  }
  if (taken == 0) {
    send_full(context.events, taker.id);
    return;
  }
  // Sent before the drop is erased or reduced, since the event reads its fields; `count` is what
  // was taken, not what lay there.
  events::send(context.events, LootTaken{.x = drop->x,
                                         .y = drop->y,
                                         .z = drop->z,
                                         .player = taker.id,
                                         .loot_id = loot_id,
                                         .count = taken,
                                         .value = drop->value,
                                         .kind = drop->kind});
  if (taken == drop->count) {
    context.loot.list.erase(drop);
  } else {
    drop->count -= taken;
  }
}

// The owner empties the sack on the spot as far as the gear has room. Another taker gets nothing
// into the gear: the sack keeps its contents and is recorded as held by that player.
void reclaim_sack(belongings::Loot& loot, belongings::Sacks& sacks, events::Events& events, std::uint32_t loot_id,
                  Taker& taker, std::uint32_t owner) {
  const auto sack = find_sack(sacks, loot_id);
  if (sack == sacks.list.end()) {
    // A marker whose sack is gone is stale: clear it.
    if (const auto marker = find_loot(loot, loot_id); marker != loot.list.end()) loot.list.erase(marker);
    return;
  }
  if (owns(taker.knight, *sack)) {
    empty_into_owner(loot, sacks, events, sack, taker);
    return;
  }
  if (const auto marker = find_loot(loot, loot_id); marker != loot.list.end()) loot.list.erase(marker);
  // Loot id 0 detaches the sack from the ground, so `find_sack` and `sack_owner` no longer find it
  // while `holder` names the carrier.
  sack->loot_id = 0;
  sack->holder = taker.id;
  belongings::send_sack_changed(events, belongings::SackChanged{.x = sack->x,
                                                                .y = sack->y,
                                                                .z = sack->z,
                                                                .knight = owner,
                                                                .word = taker.id,
                                                                .coins = sack->coins,
                                                                .items = static_cast<std::uint32_t>(sack->items.size()),
                                                                .sack = sack->id,
                                                                .change = belongings::SackChange::CarriedOff});
}

// Collects the spots of nearby chunks into `scratch`, then returns the nearest one that is not
// resting and lies close enough in height. `scratch` is the caller's buffer and loses its old
// contents; the result is a copy and does not point into it.
std::optional<ForageSpot> find_forage(const ground::WorldAccess& ground, const world_data::Props& props,
                                      const belongings::Picked& picked, std::uint64_t tick, double x, double y,
                                      double z, std::vector<ForageSpot>& scratch) {
  scratch.clear();
  // The opposite corners of the reach square give the chunk range, so a spot just across a chunk
  // border is still found.
  const ov_world::ChunkCoord low = ov_world::ChunkCoord::containing(x - kForageReach, z - kForageReach);
  const ov_world::ChunkCoord high = ov_world::ChunkCoord::containing(x + kForageReach, z + kForageReach);
  // Rows along z, then columns along x; 64-bit counters so that a square at the i32 end cannot wrap.
  for (std::int64_t j = low.j; j <= high.j; ++j) {
    for (std::int64_t i = low.i; i <= high.i; ++i) {
      const auto chunk = props.props.find({static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)});
      if (chunk == props.props.end()) continue;
      for (const ov_world::chunk_data::ForageProp& f : chunk->second->props.forages) {
        // This keeps a square around the player; its corners lie beyond the reach and drop out at
        // the true distance below.
        if (std::fabs(f.x - x) <= kForageReach && std::fabs(f.z - z) <= kForageReach) {
          scratch.push_back({.x = f.x, .z = f.z, .id = f.id, .kind = f.a});
        }
      }
    }
  }
  std::optional<ForageSpot> best;
  double best_distance = kForageReach;
  for (const ForageSpot& spot : scratch) {
    // A spot rests until its recorded tick and can be picked again on that tick itself. Testing
    // this first also saves the height lookup.
    if (const auto rest = picked.until.find(spot.id); rest != picked.until.end() && rest->second > tick) continue;
    const double d = std::hypot(spot.x - x, spot.z - z);
    const double h = ground.support_height(spot.x, spot.z, y);
    // A spot at exactly the reach counts, and of two at the same distance the later one in scan
    // order wins.
    if (d <= best_distance && std::fabs(h - y) <= kForageRise) {
      best = spot;
      best_distance = d;
    }
  }
  return best;
}

// Expects a spot from `find_forage`, as the rest time is not tested again here.
void pick_forage(TakeContext& context, const ForageSpot& spot, Taker& taker) {
  const rules::ItemKind kind = spot.kind < kForageCaps.size() ? kForageCaps[spot.kind] : rules::kBrownCap;
  // The amount comes from the spot's id without a random draw: even ids give 2 and odd ids 3, so
  // id 6 yields 2 and id 7 yields 3 at each picking.
  const std::uint32_t count = 2 + (spot.id & 1u);
  const std::uint32_t placed = rules::inventory_add(taker.gear, kind, count);
  if (placed == 0) {
    send_full(context.events, taker.id);
    return;
  }
  // A harvest that fits only in part also puts the whole spot to rest; a full pack returned above
  // and leaves it ready.
  context.picked.until[spot.id] = context.tick + kForageRegrowTicks;
  const double y = context.ground.support_height(spot.x, spot.z, taker.y);
  events::send(context.events, LootTaken{.x = spot.x,
                                         .y = y,
                                         .z = spot.z,
                                         .player = taker.id,
                                         .loot_id = 0,
                                         .count = placed,
                                         .value = 0,
                                         .kind = kind});
}

// The draws come from the caller's generator in a fixed order, and some happen only under a
// condition. Adding, removing or moving one changes the contents of this chest and whatever is
// drawn from that generator afterwards.
ChestRoll roll_chest(const belongings::Chest& chest, Preset preset, const Tuning& tuning, SimRng& rng) {
  ChestRoll roll;
  const auto add = [&roll](rules::ItemKind kind, std::uint32_t count) {
    // `items` has a fixed size, so a new kind of entry needs room there or a full roll stops the
    // program.
    if (roll.count == roll.items.size()) ov_base::fatal("a chest rolled more than {} entries", roll.items.size());
    roll.items[roll.count++] = {kind, count};
  };
  const ChestTable& table = kChestTables[std::min<std::size_t>(chest.tier, kChestTables.size() - 1)];
  const double factor = loot_factor(preset);
  // A chest with no level or level 0 counts as level 1, so `levels_up` cannot fall below 0.
  const std::uint32_t level = std::max<std::uint32_t>(chest.level.value_or(1), 1);
  const double levels_up = static_cast<double>(level) - 1.0;

  // Gold: one draw, always the first entry, even when it comes to nothing.
  const std::uint32_t base = table.gold_least + chest_index(rng, std::uint64_t{table.gold_most} - table.gold_least + 1);
  // The amount is rounded here and again after the factor, which can change the result. With a
  // growth of 0.1, a base of 12 at level 2 gives 13.2, rounded to 13; on Easy 16.25 becomes 16,
  // where rounding once would turn 16.5 into 17.
  const std::uint32_t grown = whole_coins(base * (1.0 + chest_tune::gold_growth(tuning) * levels_up));
  add(rules::kGold, whole_coins(grown * factor));

  // Extra items: one draw for how many, one for each.
  const std::uint32_t extras =
      table.extras_least + chest_index(rng, std::uint64_t{table.extras_most} - table.extras_least + 1);
  for (std::uint32_t k = 0; k < extras; ++k) add(kChestExtras[chest_index(rng, kChestExtras.size())], 1);

  // A gear piece: one draw for the chance, two more for the piece; the tier weights move towards the top
  // weights as the level rises.
  if (rng.draw() < std::min(table.gear_chance * factor, 1.0)) {
    // Level 1 gives 0 and keeps the table's weights; the top level and those above it give 1. With
    // a top level of 11, level 6 gives 5 / 10 = 0.5, so a weight of 0.8 heading for 0.4 becomes
    // 0.6.
    const double t = ov_base::min_num(levels_up / (chest_tune::gear_level_span(tuning) - 1.0), 1.0);
    const std::array<double, 3> top = chest_tune::gear_top_weights(tuning);
    std::array<double, 3> w{};
    for (std::size_t k = 0; k < w.size(); ++k) w[k] = table.gear_weights[k] + (top[k] - table.gear_weights[k]) * t;
    add(combat::pick_gear_drop(rng, w[0], w[1], w[2]), 1);
  }

  // A charm, from the better chests only: one draw for the chance, one for the charm.
  if (chest.tier >= 1 && rng.draw() < std::min(table.charm_chance * factor, 1.0)) {
    add(kChestCharms[chest_index(rng, kChestCharms.size())], 1);
  }

  // A page, from chests that have a chance of one: the higher the level, the rarer the pages on offer.
  if (chest.page_chance && rng.draw() < std::min(*chest.page_chance * factor, 1.0)) {
    // Levels 1 to 3 offer one page, 4 to 7 three and 8 upwards five. The index is drawn even when
    // there is a single page to choose.
    const std::size_t pages = level < 4 ? 1 : level < 8 ? 3 : 5;
    add(kChestPages[std::min<std::size_t>(chest_index(rng, pages), pages - 1)], 1);
  }
  return roll;
}

// An unknown chest id does nothing. `taken` is set but not read here, so calling this twice for
// one chest would spill a second roll.
void open_chest(TakeContext& context, std::uint32_t chest_id, std::uint32_t player) {
  const auto found = std::ranges::find(context.chests.list, chest_id, &belongings::Chest::id);
  if (found == context.chests.list.end()) return;
  found->taken = true;
  const belongings::Chest chest = *found;
  // Sent before the spilling, so the opening stands ahead of the events that `drop_loot` adds.
  events::send(
      context.events,
      ChestOpened{.x = chest.x, .y = chest.y, .z = chest.z, .chest = chest.id, .player = player, .tier = chest.tier});
  const ChestRoll roll = roll_chest(chest, context.preset, context.tuning, context.rng);
  const std::span<const ChestItem> entries = roll.entries();
  // Centres the fan: three entries get the offsets -0.7, 0 and 0.7, and four get -1.05, -0.35,
  // 0.35 and 1.05.
  const double middle = (static_cast<double>(entries.size()) - 1.0) / 2.0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Adding pi turns the middle of the fan to the direction opposite the chest's heading.
    const double a = (static_cast<double>(i) - middle) * kSpillSpread + chest.heading + std::numbers::pi;
    belongings::drop_loot(context.ids, context.loot, context.events, context.ground, entries[i].kind, entries[i].count,
                          chest.x + kSpillDistance * ov_base::sin(a), chest.z + kSpillDistance * ov_base::cos(a), 0,
                          belongings::DropPoint{.x = chest.x, .y = chest.y, .z = chest.z});
  }
}

}  // namespace ov_sim::systems::items
