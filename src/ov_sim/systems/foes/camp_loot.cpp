/*
 * Hands out what camps and finds hold, in steps that share one borrowed `CampLootContext`.
 * `camps_system` calls `clear_camp` while it notes deaths, then `place_find_spots` for each find,
 * then `drop_camp_chest_loot`, and last `insert_pending_finds`. Names won by players without a
 * `Finds` component collect in `PendingFinds` until that last call queues them. Chest headings and
 * spell pages come from hashes of the place instead of the random generator, so the same place
 * gives the same result whenever it is reached.
 */
#include "ov_sim/systems/foes/camp_loot.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/systems/items/chests.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

namespace ov_sim::systems::foes::camps {

namespace {

// Salts of the two position hashes: the start angle of a find chest and the page of an opened camp chest.
constexpr std::uint32_t kFindChestAngleSalt = 0xCE9B5FEEu;
// Differs from the angle salt so that the page and the heading of one place come from different
// hashes.
constexpr std::uint32_t kCampChestPageSalt = 0x5B0AC40Eu;
// Half side of the square around a chest spot that must be loaded before its chest is placed, metres.
constexpr double kSpotLoadedHalfSide = 4.0;
// Where a page drops from its chest, metres along x and z.
constexpr double kPageOffsetX = 0.6;
constexpr double kPageOffsetZ = -0.6;

// A coordinate rounded to a whole metre (halves up) for the position hashes, held to the 32-bit signed range;
// NaN gives 0. The hash multiplies it as a wrapping u32.
std::uint32_t camp_hash_coordinate(double v) {
  // The value passes through the signed type first because converting a negative double straight
  // to unsigned is undefined. So 2.5 gives 3, -2.5 gives -2, and -2 then wraps to 0xFFFFFFFE.
  return static_cast<std::uint32_t>(ov_base::saturating_cast<std::int32_t>(ov_base::round_half_up(v)));
}

// fmix32 of the salted hash of a rounded place, as a value in [0, 1).
double place_unit(double x, double z, std::uint32_t salt) {
  // The two axes have different multipliers, so swapping x and z generally changes the hash.
  // Places that round to the same whole metres share one value.
  return ov_base::fmix32_unit((camp_hash_coordinate(x) * 0x27D4EB2Du) ^ (camp_hash_coordinate(z) * 0x165667B1u) ^
                              salt);
}

bool holds_find(const Finds& finds, const std::string& name) {
  return std::ranges::find(finds.names, name) != finds.names.end();
}

// Adds `name` to the player's finds: to his component when he has one, otherwise to the list pending for his
// entity (found through the id map). Returns false when he holds it already.
bool give_find_name(CampLootContext& context, PendingFinds& pending, std::uint32_t player, Finds* finds,
                    const std::string& name) {
  if (finds != nullptr) {
    if (holds_find(*finds, name)) return false;
    finds->names.push_back(name);
    return true;
  }
  const auto entry = context.ids.map.find(player);
  if (entry == context.ids.map.end()) ov_base::fatal("a player");
  const ov_ecs::Entity entity = entry->second;
  // The component is inserted only after the run, so a second clearing in the same run still sees
  // a null `finds` and must look here for names already given.
  const auto waiting = std::ranges::find(pending.lists, entity, &std::pair<ov_ecs::Entity, Finds>::first);
  if (waiting == pending.lists.end()) {
    pending.lists.emplace_back(entity, Finds{.names = {name}});
    return true;
  }
  if (holds_find(waiting->second, name)) return false;
  waiting->second.names.push_back(name);
  return true;
}

items::ChestPlacing chest_placing(CampLootContext& context) {
  return items::ChestPlacing{.ids = context.ids,
                             .chests = context.chests,
                             .events = context.events,
                             .ground = context.ground,
                             .realm = context.realm};
}

// The page chance handed to the chest placement by the camp's band; skeleton camps pass none. An
// unknown band stops the program.
std::optional<double> camp_chest_chance(const Camp& camp, const Tuning& tuning) {
  switch (camp.band) {
    case kBandSkeletons:
      return std::nullopt;
    case kBandWolves:
      return tuning.wolf_chest_chance;
    case kBandBear:
      return tuning.bear_chest_chance;
    default:
      ov_base::fatal("camp band {} is not 0, 1 or 2", camp.band);
  }
}

}  // namespace

void clear_camp(CampLootContext& context, CampPlayers& players, PendingFinds& pending, std::uint32_t camp_index) {
  // The needle holds a value, so a find without a camp never matches. Only the first find guarded
  // by this camp is handed out.
  const auto find_it = std::ranges::find(context.camps.finds, std::optional<std::uint32_t>{camp_index},
                                         &CampFind::camp);
  CampCleared cleared;
  if (find_it != context.camps.finds.end()) {
    CampFind& find = *find_it;
    for (auto [entity, id, body, combat, gear, finds] : players) {
      if (combat.state >= fighting::kCombatDown) continue;
      // Written as a negated `<=` so that a NaN distance counts as out of reach. A player 24 m off
      // in x and 32 m in z is exactly 40 m away and still receives the find.
      if (!(std::hypot(body.x - find.x, body.z - find.z) <= kFindReach)) continue;
      if (!(std::fabs(body.y - find.y) <= kFindHeightReach)) continue;
      cleared.players.push_back(id.value);
      // The player is already listed in `CampCleared` here, but a find without an item adds no
      // name to his finds.
      if (find.item == ov_rules::items::kNoItem) continue;
      // The name is the receipt for the item: a player who clears the camp again after the find
      // returns is listed but gets no second item.
      if (!give_find_name(context, pending, id.value, finds, find.name)) continue;
      if (ov_rules::items::inventory_add(*gear, find.item, 1) == 1) {
        events::send(context.events, items::LootTaken{.x = body.x,
                                                      .y = body.y,
                                                      .z = body.z,
                                                      .player = id.value,
                                                      .loot_id = 0,
                                                      .count = 1,
                                                      .value = 0,
                                                      .kind = find.item});
      } else {
        belongings::drop_loot(context.ids, context.loot, context.events, context.ground, find.item, 1, body.x, body.z,
                              0, belongings::DropPoint{body.x, body.y, body.z});
      }
    }
    find.claimed = 1;
    // Fractions of a day are cut off: 2.9 days on day 10 give a reopen day of 12. `return_find`
    // keeps the camp empty while the day is below that. With 0 days it frees the find later in
    // this same run.
    const auto days = ov_base::saturating_cast<std::uint32_t>(std::trunc(context.tuning.camp_return_days));
    find.reopen_day = context.day + days;  // wraps, as the day count itself would
    cleared.find = find.name;
  }
  const Camp& camp = context.camps.camps[camp_index];
  cleared.x = camp.x;
  cleared.z = camp.z;
  cleared.camp = camp_index;
  events::send(context.events, cleared);

  // The id of this chest is not added to `chest_ids`, so `drop_camp_chest_loot` passes it over
  // when it is opened.
  items::ChestPlacing placing = chest_placing(context);
  items::place_chest(placing,
                     items::ChestRequest{.x = camp.x,
                                         .z = camp.z,
                                         .tier = camp.tier,
                                         .source = belongings::kChestFromCamp,
                                         .heading = 0.0,
                                         .level = camp.level,
                                         .reference_height = camp.floor,
                                         .page_chance = camp_chest_chance(camp, context.tuning)},
                     context.solids);
}

void place_find_spots(CampLootContext& context, std::uint32_t find_index) {
  std::vector<ChestSpot>& spots = context.camps.finds[find_index].spots;
  std::size_t k = 0;
  while (k < spots.size()) {
    // A copy, because the erase below would leave a reference pointing at the next spot or past
    // the end.
    const ChestSpot spot = spots[k];
    if (!context.ground.area_loaded(spot.x - kSpotLoadedHalfSide, spot.z - kSpotLoadedHalfSide,
                                    spot.x + kSpotLoadedHalfSide, spot.z + kSpotLoadedHalfSide)) {
      ++k;
      continue;
    }
    // The next spot slides into position `k`, so `k` does not advance here. Removing the spot is
    // what keeps a later tick from placing its chest twice.
    spots.erase(spots.begin() + static_cast<std::ptrdiff_t>(k));
    const double angle = place_unit(spot.x, spot.z, kFindChestAngleSalt) * 2.0 * std::numbers::pi;
    items::ChestPlacing placing = chest_placing(context);
    const std::uint32_t id = items::place_chest(placing,
                                                items::ChestRequest{.x = spot.x,
                                                                    .z = spot.z,
                                                                    .tier = spot.grade,
                                                                    .source = belongings::kChestFromChunk,
                                                                    .heading = angle,
                                                                    .level = std::nullopt,
                                                                    .reference_height = spot.y,
                                                                    .page_chance = std::nullopt},
                                                context.solids);
    if (spot.listed != 0) context.camps.chest_ids.push_back(id);
  }
}

void drop_camp_chest_loot(CampLootContext& context) {
  for (const items::ChestOpened& opened : events::read<items::ChestOpened>(context.events)) {
    if (std::ranges::find(context.camps.chest_ids, opened.chest) == context.camps.chest_ids.end()) continue;
    const double u = place_unit(opened.x, opened.z, kCampChestPageSalt);
    // Cuts [0, 1) into six equal parts: u = 0.5 gives index 3, the fire page. The minimum keeps
    // the index inside the table at the upper end.
    const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(std::floor(6.0 * u)), 5);
    belongings::drop_loot(context.ids, context.loot, context.events, context.ground, kCampChestPages[i], 1,
                          opened.x + kPageOffsetX, opened.z + kPageOffsetZ, 0,
                          belongings::DropPoint{opened.x, opened.y, opened.z});
  }
}

void insert_pending_finds(PendingFinds& pending, ov_ecs::Commands& commands) {
  for (auto& [entity, finds] : pending.lists) commands.entity(entity).insert(std::move(finds));
  // The lists live on between runs in the system's local scratch. Left here, the moved-from
  // entries would be inserted again on the next run.
  pending.lists.clear();
}

}  // namespace ov_sim::systems::foes::camps
