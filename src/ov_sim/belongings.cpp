/*
 * Moves a knight's belongings into sacks on the ground and keeps the list of wounds in step with
 * missing health. A sack is two linked records, the sack itself and a loot marker that gives its
 * place, joined by the marker's id. Dropping creates the marker first, then the sack, then removes
 * the owner's oldest sacks beyond the limit together with their markers. Adding a wound always
 * ends in the healing step, which trims the list to the health that is gone.
 */
#include "ov_sim/belongings.hpp"

#include "ov_base/fatal.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ov_sim::belongings {

namespace {

namespace items = ov_rules::items;

// Loot is kept in ascending id order, so a marker is found by halving.
std::vector<LootDrop>::iterator find_marker(Loot& loot, std::uint32_t id) {
  const auto it = std::ranges::lower_bound(loot.list, id, {}, &LootDrop::id);
  return it != loot.list.end() && it->id == id ? it : loot.list.end();
}

std::uint32_t slot_count(const Sack& sack) { return static_cast<std::uint32_t>(sack.items.size()); }

// Removes the oldest sacks of `owner` beyond `limit`, each with its marker, telling of each.
void prune_sacks(Loot& loot, events::Events& events, Sacks& sacks, std::uint32_t limit,
                 const std::optional<std::string>& owner, std::uint32_t knight) {
  // Ids are gathered before anything is erased, as erasing would upset the loop over the list.
  // They come out oldest first because new sacks are appended. Sacks without an owner compare
  // equal to each other and so share one limit.
  std::vector<std::uint32_t> owned;
  for (const Sack& sack : sacks.list) {
    if (sack.owner == owner) owned.push_back(sack.id);
  }
  if (owned.size() <= limit) return;
  // Keeps the ids to remove, not those to keep: with five sacks and a limit of 3, the first two
  // stay in this list.
  owned.resize(owned.size() - limit);
  for (const std::uint32_t id : owned) {
    const auto it = std::ranges::find(sacks.list, id, &Sack::id);
    if (it == sacks.list.end()) ov_base::fatal("listed");
    // Moved out before the erase, since the event below still needs its fields and its item count.
    const Sack old = std::move(*it);
    sacks.list.erase(it);
    send_sack_changed(events, SackChanged{.x = old.x,
                                          .y = old.y,
                                          .z = old.z,
                                          .knight = knight,
                                          .coins = old.coins,
                                          .items = slot_count(old),
                                          .sack = old.id,
                                          .change = SackChange::Removed});
    // An id of 0 means that the sack has no marker. A marker that is already gone is passed over.
    if (old.loot_id == 0) continue;
    if (const auto marker = find_marker(loot, old.loot_id); marker != loot.list.end()) loot.list.erase(marker);
  }
}

}  // namespace

void send_sack_changed(events::Events& events, const SackChanged& changed) { events::send(events, changed); }

std::uint32_t drop_loot(ids::Ids& ids, Loot& loot, events::Events& events, const ground::WorldAccess& ground,
                        items::ItemKind kind, std::uint32_t count, double x, double z, std::uint32_t value,
                        std::optional<DropPoint> fallback) {
  const std::uint32_t id = ids::next_id(ids);
  double y = 0.0;
  if (fallback) {
    y = ground.support_height(x, z, fallback->y);
    // Ground far above or below where the loot came from (a ledge, a cave roof) is not where it falls.
    if (std::fabs(y - fallback->y) > kDropReach) {
      x = fallback->x;
      z = fallback->z;
      y = ground.support_height(x, z, fallback->y);
    }
  } else {
    // Without a fallback point there is no height to compare with, so the place is taken as given.
    y = ground.stand_height(x, z);
  }
  // Appending keeps the list sorted only while each new id is higher than those before it, and
  // find_marker depends on that order.
  loot.list.push_back(LootDrop{.x = x, .y = y, .z = z, .id = id, .count = count, .value = value, .kind = kind});
  events::send(events, LootDropped{.x = x, .y = y, .z = z, .loot_id = id, .count = count, .kind = kind});
  return id;
}

// Empties the bag, the gold and the quick item in each case, even when there turns out to be
// nothing to drop.
SackDrop drop_into_sack(ids::Ids& ids, Loot& loot, events::Events& events, const ground::WorldAccess& ground,
                        Sacks& sacks, std::uint32_t limit, const std::optional<std::string>& owner,
                        std::uint32_t knight, items::Gear& gear, DropPoint at, std::uint32_t stamp) {
  std::vector<items::ItemStack> taken;
  for (const items::ItemStack& stack : gear.bag) {
    if (!stack.is_empty()) taken.push_back(stack);
  }
  // Coins and stacks are copied out before the gear is cleared.
  const std::uint32_t coins = gear.gold;
  std::ranges::fill(gear.bag, items::ItemStack::empty());
  gear.gold = 0;
  gear.quick_item.reset();
  // Nothing to drop: no id is used, no marker is placed and no event is sent.
  if (taken.empty() && coins == 0) return {};

  const std::uint32_t sack_id = ids::next_id(ids);
  const std::uint32_t loot_id = drop_loot(ids, loot, events, ground, items::kSack, 1, at.x, at.z, 0, at);
  // The loot may have landed at the fallback point, so the sack takes its position from the marker
  // and not from the arguments. The iterator is last used before the pruning, which can erase from
  // the same list.
  const auto marker = find_marker(loot, loot_id);
  if (marker == loot.list.end()) ov_base::fatal("just dropped");
  // Counted now, because the stacks are moved into the sack further down.
  const std::uint32_t count = static_cast<std::uint32_t>(taken.size());
  send_sack_changed(events, SackChanged{.x = marker->x,
                                        .y = marker->y,
                                        .z = marker->z,
                                        .knight = knight,
                                        .coins = coins,
                                        .items = count,
                                        .sack = sack_id,
                                        .change = SackChange::Dropped});
  sacks.list.push_back(Sack{.items = std::move(taken),
                            .owner = owner,
                            .x = marker->x,
                            .y = marker->y,
                            .z = marker->z,
                            .id = sack_id,
                            .coins = coins,
                            .stamp = stamp,
                            .loot_id = loot_id,
                            .holder = 0});
  // Runs after the new sack is listed, so that one counts towards the limit: with a limit of 3 and
  // three older sacks, the oldest goes. The removal events thus follow the drop event.
  prune_sacks(loot, events, sacks, limit, owner, knight);
  return {.coins = coins, .items = count};
}

}  // namespace ov_sim::belongings

namespace ov_sim::belongings {

void add_wound(Wounds& wounds, std::uint32_t level, double damage, double health_after, double health_max) {
  // Written as a negation so that NaN is turned away along with zero and negative damage.
  if (!(damage > 0.0)) return;
  // Only the newest wound is merged with, so the list stays in order of time and a level can
  // appear again later.
  if (!wounds.list.empty() && wounds.list.back().level == level) {
    wounds.list.back().amount += damage;
  } else {
    wounds.list.push_back(Wound{damage, level});
  }
  heal_wounds(wounds, health_after, health_max);
}

// Heals the oldest wounds first until their sum is no more than the missing health. With wounds of
// 10 and 20, health 85 of 100 leaves 15 missing and an excess of 15: the first wound goes and the
// second shrinks to 15.
void heal_wounds(Wounds& wounds, double health, double health_max) {
  double total = 0.0;
  for (const Wound& wound : wounds.list) total += wound.amount;
  // Health above the maximum counts as nothing missing, so the whole sum becomes excess.
  double excess = total - std::max(health_max - health, 0.0);
  std::size_t cut = 0;
  while (excess > 1e-6 && cut < wounds.list.size()) {
    Wound& oldest = wounds.list[cut];
    const double taken = std::min(oldest.amount, excess);
    oldest.amount -= taken;
    excess -= taken;
    // A wound with something left has used up the excess and stays; one at or below 1e-6 is
    // counted for removal, so rounding leaves no tiny wounds behind.
    if (oldest.amount > 1e-6) break;
    ++cut;
  }
  wounds.list.erase(wounds.list.begin(), wounds.list.begin() + static_cast<std::ptrdiff_t>(cut));
}

}  // namespace ov_sim::belongings
