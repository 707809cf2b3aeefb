/*
 * Keeps health, loot, forage and chunk chests up to date once per tick, in that order. Chest
 * placement starts from the chunks that arrived since the last run: they give a sorted list of
 * candidates, `chest_of_spot` turns each spot of a ready chunk into a request or nothing, and
 * `place_chest` carries the request out. `ChestPlacing` bundles the resources that step writes,
 * and `ChestScratch` lends it reusable lists. The record of placed chunks is what keeps a chunk
 * from being filled twice.
 */
#include "ov_sim/systems/items/chests.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_realm/queries.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/rules/free_spot.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace ov_sim::systems::items {

namespace {

namespace rules = ov_rules::items;

// Players regain health from gear only this many ticks after their last hurt (5 s and a tick).
constexpr std::int64_t kRegenQuietTicks = 151;
// Loot lying longer than this many seconds is cleared.
constexpr double kLootLifetime = 120.0;

// The chunk-spot kinds and what each places.
struct SpotKindRule {
  // What a kind asks of the spot's flag: `Clear` needs it off, `Set` needs it on, `Any` ignores it
  // and `Never` places nothing.
  enum class Mark : std::uint8_t { Clear, Set, Any, Never } mark;
  std::uint8_t tier;
  // Where the page chance comes from: nowhere, `chest_value_a` or `chest_value_b` of the tuning.
  enum class Page : std::uint8_t { None, Plain, Marked } page;
  double offset;  // metres along the spot's facing
};
// Indexed by the spot's kind, so the order of the rows is part of the data format. A flagged kind
// 4 spot at z = 32 facing +z, for example, gives a tier 0 chest at 33.8.
constexpr std::array<SpotKindRule, 5> kSpotKinds = {{
    {SpotKindRule::Mark::Clear, 0, SpotKindRule::Page::None, 4.0},
    {SpotKindRule::Mark::Any, 1, SpotKindRule::Page::None, 0.0},
    {SpotKindRule::Mark::Any, 1, SpotKindRule::Page::Plain, 0.0},
    {SpotKindRule::Mark::Never, 0, SpotKindRule::Page::None, 0.0},
    {SpotKindRule::Mark::Set, 0, SpotKindRule::Page::Marked, 1.8},
}};

// The source byte of a chunk chest prop that is a world chest spot (the other source is a household container).
constexpr ov_world::chunk_data::ChestSource kChestSpotSource{1};

// Health back from worn mending items, and the wounds trimmed to what is still missing.
void regenerate(std::uint64_t tick, ov_ecs::Mut<components::Health>& health, const fighting::Vitals& vitals,
                const fighting::Combat& combat, const fighting::Gear& gear, ov_ecs::Mut<belongings::Wounds>& wounds) {
  const double regen = rules::gear_bonuses(gear.worn).mending;
  // Written as a negated comparison so that a value that is not a number stops here too; the
  // health check below does the same.
  if (!(regen > 0.0)) return;
  // Knocked down itself still heals; only the states numbered above it do not.
  if (combat.state > fighting::kCombatKnockedDown) return;
  const components::Health& now = health.read();
  if (!(now.current < now.maximum)) return;
  // The subtraction wraps and is then read as signed, so a hurt later than this tick gives a
  // negative age and blocks healing: 1000 - 1200 reads as -200. A hurt at 849 gives 151 and heals.
  if (static_cast<std::int64_t>(tick - static_cast<std::uint64_t>(vitals.last_hurt)) < kRegenQuietTicks) return;
  components::Health& h = *health;
  // `regen` is health per second. At 1 per second a tick of 1/30 s adds 1/30, and the cap stops
  // the last step at the maximum.
  h.current = ov_base::min_num(h.current + regen * kTickSeconds, h.maximum);
  // Must follow the health change, since the wounds are cut to what is missing now.
  belongings::trim_wounds(*wounds, h.current, h.maximum);
}

// Ages first and clears after, so loot that passes the limit goes in the same tick. A sack's timer
// stands still, so it never gets there by ageing.
void age_loot(belongings::Loot& loot) {
  for (belongings::LootDrop& drop : loot.list) {
    if (drop.kind != rules::kSack) drop.timer += kTickSeconds;
  }
  // A timer that is not a number goes too.
  std::erase_if(loot.list, [](const belongings::LootDrop& d) { return !(d.timer <= kLootLifetime); });
}

void regrow_forage(belongings::Picked& picked, std::uint64_t tick) {
  // The stored tick is the first on which the spot can be picked again: an entry of 9000 is gone
  // in tick 9000.
  std::erase_if(picked.until, [tick](const auto& entry) { return entry.second <= tick; });
}

// Tests all nine chunks, the centre included, because a candidate may itself be absent.
bool neighbourhood_present(const world_data::Props& props, ov_world::ChunkCoord c) {
  for (int di = -1; di <= 1; ++di) {
    for (int dj = -1; dj <= 1; ++dj) {
      if (!props.props.contains({c.i + di, c.j + dj})) return false;
    }
  }
  return true;
}

// Coordinates at the i32 ends have no neighbour beyond them; those neighbours are left out.
void add_neighbourhood(std::vector<ov_world::ChunkCoord>& out, ov_world::ChunkCoord c) {
  // A new chunk may be the last one missing for any chunk around it, so all nine are candidates,
  // not just the one that arrived.
  for (int di = -1; di <= 1; ++di) {
    for (int dj = -1; dj <= 1; ++dj) {
      // Added in 64 bits, where the sum cannot overflow: 2147483647 + 1 is simply out of the
      // 32-bit range and is skipped below.
      const std::int64_t i = std::int64_t{c.i} + di;
      const std::int64_t j = std::int64_t{c.j} + dj;
      if (!std::in_range<std::int32_t>(i) || !std::in_range<std::int32_t>(j)) continue;
      out.push_back({static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)});
    }
  }
}

void place_chunk_chests(ChestPlacing& placing, const world_data::Props& props, ChestChunks& chest_chunks,
                        const Tuning& tuning, ChestScratch& scratch) {
  std::vector<ov_world::ChunkCoord>& candidates = scratch.candidates;
  candidates.clear();
  for (const ov_world::ChunkCoord& c : props.arrived) add_neighbourhood(candidates, c);
  // Sorting brings duplicates together for `unique`, as chunks arriving side by side share
  // candidates. It also fixes the order in which chests get their ids.
  std::ranges::sort(candidates);
  candidates.erase(std::ranges::unique(candidates).begin(), candidates.end());
  for (const ov_world::ChunkCoord& c : candidates) {
    if (chest_chunks.placed.contains(c) || !neighbourhood_present(props, c)) continue;
    // Recorded before the spots are read and even if none gives a chest, so a chunk is handled
    // once.
    chest_chunks.placed.insert(c);
    const auto found = props.props.find(c);
    // Cannot be reached while `neighbourhood_present` includes the centre chunk.
    if (found == props.props.end()) ov_base::fatal("ready");
    for (const ov_world::chunk_data::ChestProp& spot : found->second->props.chests) {
      if (const std::optional<ChestRequest> request = chest_of_spot(spot, tuning)) {
        place_chest(placing, *request, scratch.solids);
      }
    }
  }
}

}  // namespace

std::optional<ChestRequest> chest_of_spot(const ov_world::chunk_data::ChestProp& spot, const Tuning& tuning) {
  // The range check on `a` must come before it indexes the table.
  if (spot.source != kChestSpotSource || spot.a >= kSpotKinds.size()) return std::nullopt;
  const SpotKindRule& rule = kSpotKinds[spot.a];
  switch (rule.mark) {
    case SpotKindRule::Mark::Never:
      return std::nullopt;
    case SpotKindRule::Mark::Clear:
      if (spot.flag) return std::nullopt;
      break;
    case SpotKindRule::Mark::Set:
      if (!spot.flag) return std::nullopt;
      break;
    case SpotKindRule::Mark::Any:
      break;
  }
  std::optional<double> page;
  switch (rule.page) {
    case SpotKindRule::Page::None:
      break;
    case SpotKindRule::Page::Plain:
      page = tuning.chest_value_a;
      break;
    case SpotKindRule::Page::Marked:
      page = tuning.chest_value_b;
      break;
  }
  const double dir_x = spot.facing[0];
  const double dir_z = spot.facing[1];
  // The offset moves the chest along the facing. The heading takes x before z, so facing +z is 0
  // and facing +x is a quarter turn.
  return ChestRequest{.x = spot.x + dir_x * rule.offset,
                      .z = spot.z + dir_z * rule.offset,
                      .tier = rule.tier,
                      .source = belongings::kChestFromChunk,
                      .heading = ov_base::atan2(dir_x, dir_z),
                      .level = std::nullopt,
                      .reference_height = std::nullopt,
                      .page_chance = page};
}

std::uint32_t place_chest(ChestPlacing& placing, const ChestRequest& request, std::vector<ground::Solid>& solids) {
  double x = request.x;
  double z = request.z;
  // If the search finds no free spot, the chest stands at the wanted point all the same.
  if (const auto spot = ov_sim::rules::free_spot::find_free_spot(placing.ground, x, z, request.heading, solids)) {
    x = spot->x;
    z = spot->z;
  }
  const std::uint32_t id = ids::next_id(placing.ids);
  bool taken = false;
  if (request.source == belongings::kChestFromChunk) {
    // The key comes from the final spot, after any step aside, so it matches an opened chest only
    // when the search ends at the same whole metre. Halves go up: (12.5, -3.5) becomes (13, -3).
    const std::pair<std::int64_t, std::int64_t> key{ov_base::saturating_cast<std::int64_t>(ov_base::round_half_up(x)),
                                                    ov_base::saturating_cast<std::int64_t>(ov_base::round_half_up(z))};
    taken = placing.chests.opened.contains(key);
  }
  const double y = request.reference_height ? placing.ground.support_height(x, z, *request.reference_height)
                                            : placing.ground.stand_height(x, z);
  // A fixed level wins over the realm's, and without a realm the level is 1.
  const std::uint32_t level = request.level   ? *request.level
                              : placing.realm ? ov_realm::level_at(*placing.realm.realm, x, z)
                                              : 1;
  belongings::Chest chest{.x = x,
                          .y = y,
                          .z = z,
                          .heading = request.heading,
                          .id = id,
                          .taken = taken,
                          .tier = request.tier,
                          .source = request.source};
  if (request.page_chance && *request.page_chance > 0.0) chest.page_chance = request.page_chance;
  // Level 1 is left unset, so an absent level stands for 1.
  if (level >= 2) chest.level = level;
  // The chest is in the list before the event goes out, so the id in `ChestPlaced` names a chest
  // that exists.
  placing.chests.list.push_back(chest);
  events::send(placing.events, ChestPlaced{.x = x, .y = y, .z = z, .chest = id, .tier = request.tier});
  return id;
}

void chests_system(
    ov_ecs::Res<Tuning> tuning, ov_ecs::Res<SimClock> clock, ov_ecs::Res<world_data::Realm> realm,
    ov_ecs::Res<ground::Ground> ground, ov_ecs::ResMut<world_data::Props> props, ov_ecs::ResMut<ids::Ids> ids,
    ov_ecs::ResMut<events::Events> events, ov_ecs::ResMut<belongings::Loot> loot,
    ov_ecs::ResMut<belongings::Chests> chests, ov_ecs::ResMut<ChestChunks> chest_chunks,
    ov_ecs::ResMut<belongings::Picked> picked, ov_ecs::Local<ChestScratch> scratch,
    ov_ecs::Query<ov_ecs::Mut<components::Health>, const fighting::Vitals&, const fighting::Combat&,
                  const fighting::Gear&, ov_ecs::Mut<belongings::Wounds>, ov_ecs::With<components::Player>>
        players) {
  const std::uint64_t tick = clock->ticks;
  for (auto [health, vitals, combat, gear, wounds] : players) regenerate(tick, health, vitals, combat, gear, wounds);
  age_loot(*loot);
  regrow_forage(*picked, tick);

  world_data::Props& chunk_props = *props;
  // Holds references into this run's resources, so it must not outlive the call.
  ChestPlacing placing{.ids = *ids, .chests = *chests, .events = *events, .ground = **ground, .realm = *realm};
  place_chunk_chests(placing, chunk_props, *chest_chunks, *tuning, *scratch);
  // Clearing loses no chunk that is still waiting: when its missing neighbour arrives, that
  // arrival makes it a candidate again.
  chunk_props.arrived.clear();
}

}  // namespace ov_sim::systems::items
