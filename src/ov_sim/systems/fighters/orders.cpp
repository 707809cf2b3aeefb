/*
 * Turns the tick's fight orders and strikes into changes of fighters. A live fighter is reached in
 * steps, from person to id, from id to entity and from entity to its record, and a missing step
 * ends the deed quietly. A person enlisted in this run is still a pending record while the later
 * orders are carried out, so a post may have to be written there. Orders come first, strikes
 * second and spawning last, which brings everyone enlisted on the way into the world in the same
 * run.
 */
#include "ov_sim/systems/fighters/orders.hpp"

#include "ov_sim/systems/fighters/enlist.hpp"

#include <optional>
#include <utility>

namespace ov_sim::systems::fighters {

namespace {

// The live fighter standing in for `person`, with its record: none while it is free, pending or gone.
struct OrderedFighter {
  // Writing through `record` changes the fighter itself, which is how a post gets into it.
  ov_ecs::Entity entity;
  PersonFight* record;
};

std::optional<OrderedFighter> ordered_fighter_of(FightersParam& fp, combat::FightParam& fight, std::uint32_t person) {
  const auto fighter = fp.st.read().fighters.find(person);
  if (fighter == fp.st.read().fighters.end()) return std::nullopt;
  const ids::IdMap& map = fight.ids.read().map;
  const auto found = map.find(fighter->second);
  if (found == map.end()) return std::nullopt;
  const auto record = fight.person_fights.get(found->second);
  if (!record) return std::nullopt;
  return OrderedFighter{found->second, &std::get<0>(*record)};
}

void order_post(FightersParam& fp, combat::FightParam& fight, std::uint64_t players, const FightOrder& order,
                std::uint64_t tick) {
  const FightPost post{.x = order.x, .z = order.z, .heading = order.heading, .place = order.place,
                       .building = order.building};
  // Enlisting has to come first: it moves a fighter to the post mode, or makes the pending record
  // of a free person, and until then there may be nothing to hold the post.
  enlist_fighter(fp, fight, players, order.person, kModeHoldPost, order.player, tick);
  // The mode is read after enlisting because a downed or dead fighter keeps its old one, and such
  // a fighter must get neither the post nor the wider body.
  if (const auto live = ordered_fighter_of(fp, fight, order.person); live && live->record->mode == kModeHoldPost) {
    live->record->post = post;
    if (auto foe = fight.foes.get(live->entity)) std::get<2>(*foe).radius = kPostRadius;
    return;
  }
  // The pending record takes the radius as well as the post, so the fighter spawns with both.
  PendingFighters& pending = *fp.pending;
  if (const auto record = pending.find(order.person); record != pending.end()) {
    record->second.fight.post = post;
    record->second.body.radius = kPostRadius;
  }
}

// A fighter in another mode is left alone, since it is no longer, or never was, in the line. It
// leaves with code 0, the calm one.
void order_unpost(FightersParam& fp, combat::FightParam& fight, const FightOrder& order) {
  const auto live = ordered_fighter_of(fp, fight, order.person);
  if (live && live->record->mode == kModeHoldPost) dismiss_fighter(fp, fight, live->entity, 0);
}

// Fighters standing off or fighting against `target` go home, the watch calmly, anyone else afraid of him.
void order_stand_down(FightersParam& fp, combat::FightParam& fight, OrdersScratch& scratch, std::uint32_t target) {
  // The entities are gathered first and sent home afterwards, so that no fighter is dismissed
  // while the id map is being walked.
  scratch.standing.clear();
  for (const auto& [id, entity] : fight.ids.read().map) {
    const auto record = fight.person_fights.get(entity);
    if (!record) continue;
    const PersonFight& pf = std::get<0>(*record);
    if (pf.target == target && (pf.mode == kModeStandOff || pf.mode == kModeFight)) scratch.standing.push_back(entity);
  }
  for (const ov_ecs::Entity entity : scratch.standing) {
    // The record is fetched again, because an earlier dismissal in this loop comes between
    // gathering and use.
    const auto record = fight.person_fights.get(entity);
    if (!record) continue;
    // Work class 0 is the watch and leaves with code 0; all other classes leave with 1.
    const std::uint8_t leave = std::get<0>(*record).work_class != 0 ? 1 : 0;
    dismiss_fighter(fp, fight, entity, leave);
  }
}

}  // namespace

void carry_out_fight_order(FightersParam& fp, combat::FightParam& fight, OrdersScratch& scratch,
                           std::uint64_t players, const FightOrder& order) {
  const std::uint64_t tick = fight.clock->ticks;
  switch (order.kind) {
    case FightOrderKind::FightPlayer:
      enlist_fighter(fp, fight, players, order.person, order.style, order.player, tick);
      break;
    case FightOrderKind::StopFighting:
      // A person who isn't fighting, or whose id has no entity, is passed over. The fighter's
      // record isn't needed here, so any mode can be dismissed.
      if (const auto fighter = fp.st.read().fighters.find(order.person); fighter != fp.st.read().fighters.end()) {
        const ids::IdMap& map = fight.ids.read().map;
        if (const auto found = map.find(fighter->second); found != map.end()) {
          dismiss_fighter(fp, fight, found->second, order.style);
        }
      }
      break;
    case FightOrderKind::HoldGatePost:
      order_post(fp, fight, players, order, tick);
      break;
    case FightOrderKind::LeaveGateLine:
      order_unpost(fp, fight, order);
      break;
    case FightOrderKind::StruckDown:
      order_stand_down(fp, fight, scratch, order.player);
      break;
    case FightOrderKind::WatchHunts:
      // The entry for the place is made on first use, and a killer already in it is not added
      // twice.
      fp.st->feuds[order.place].insert(order.player);
      break;
    case FightOrderKind::PersonFights:
      // A newer order replaces the older one whole, target and end. At tick 1000 it holds until
      // 1000 + 1800 = 2800.
      fp.st->provoked[order.person] = Provocation{.target = order.player, .until = tick + kProvokedTicks};
      break;
  }
}

void carry_out_fight_orders(FightersParam fp, combat::FightParam fight, ov_ecs::Local<OrdersScratch> scratch) {
  OrdersScratch& s = *scratch;
  // The lists are cleared here too, so that orders given without a realm don't pile up and take
  // effect later.
  if (!*fp.realm) {
    fp.orders->list.clear();
    fp.strikes->list.clear();
    return;
  }
  // The views are collected once, before the first enlisting, and every order and strike of the
  // run gets the same count.
  collect_player_views(fp, fight, s.views);
  const std::uint64_t players = s.views.size();

  // Taken out by swapping, so that both lists keep their storage from tick to tick.
  s.orders.clear();
  std::swap(s.orders, fp.orders->list);
  for (const FightOrder& order : s.orders) carry_out_fight_order(fp, fight, s, players, order);
  s.orders.clear();

  s.strikes.clear();
  // The strikes are read from the scratch list and swapped back after the loop, so they are handed
  // on unchanged and in order.
  std::swap(s.strikes, fp.strikes->list);
  const std::uint64_t tick = fight.clock->ticks;
  for (const Strike& strike : s.strikes) {
    enlist_fighter(fp, fight, players, strike.person, kModeStandOff, strike.striker, tick);
  }
  std::swap(s.strikes, fp.strikes->list);

  spawn_pending_fighters(fp, fight);
}

}  // namespace ov_sim::systems::fighters
