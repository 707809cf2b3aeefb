#include "ov_sim/net/replica/world_lists.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/try.hpp"
#include "ov_sim/net/replica/replica.hpp"

#include <numbers>

namespace ov_sim::net::replica {

namespace {

using ov_net::codec::Cursor;
using ov_net::codec::Decoded;

// The per-tick rates of the two lists that move between snapshots: a loot record ages one tick a tick, a wild
// animal's phase runs 100/3000 s a tick.
constexpr std::array<std::int64_t, 6> kLootRates{0, 0, 0, 0, 0, 1};
constexpr std::array<std::int64_t, 10> kWildRates{0, 0, 0, 0, 0, 0, 100, 0, 0, 0};

constexpr std::array<std::uint32_t, kWorldLists> kListWidths{6, 6, 1, 10, 11, 14, 11, 9, 10, 2, 1, 0, 18, 15};

// The body an absent list section is read from: no removals, no changes.
constexpr std::uint8_t kAbsentListBody[] = {0, 0};

}  // namespace

ListShape world_list_shape(std::size_t k) {
  if (k >= kWorldLists) ov_base::fatal("the world lists are 0 to {}, not {}", kWorldLists - 1, k);
  ListShape shape{kListWidths[k], {}};
  if (k == list_index(kSectionLoot)) shape.rates = kLootRates;
  if (k == list_index(kSectionWild)) shape.rates = kWildRates;
  return shape;
}

double angle_of_units(std::int64_t field) {
  const auto units = static_cast<std::uint16_t>(field);
  const double angle = static_cast<double>(units) * (2.0 * std::numbers::pi / 65536.0);
  return angle > std::numbers::pi ? angle - 2.0 * std::numbers::pi : angle;
}

Decoded<void> decode_world_list(Cursor& c, std::uint8_t section, const SnapshotState& baseline,
                                SnapshotState& state, std::uint32_t tick_delta, Replica& replica) {
  const std::size_t k = list_index(section);
  return read_keyed_list(c, baseline.lists[k], world_list_shape(k), tick_delta, replica.removed_ids, state.lists[k]);
}

Decoded<void> decode_found_ranges(Cursor& c, SnapshotState& state, Replica& replica) {
  for (std::size_t r = 0; r < 3; ++r) {
    OV_TRY(state.totals[r], read_id_range(c, replica.new_ids[r]));
  }
  return {};
}

void carry_absent_lists(std::uint32_t seen, const SnapshotState& baseline, SnapshotState& state,
                        std::uint32_t tick_delta, Replica& replica) {
  for (std::size_t k = 0; k < kWorldLists; ++k) {
    const auto section = static_cast<std::uint8_t>(kSectionLoot + k);
    if ((seen & (std::uint32_t{1} << section)) != 0) continue;
    Cursor empty{std::span(kAbsentListBody)};
    // Two zero bytes always decode.
    if (!decode_world_list(empty, section, baseline, state, tick_delta, replica)) {
      ov_base::fatal("an absent list section failed to decode");
    }
  }
}

void apply_world_lists(ov_ecs::World& world, std::span<const KeyedList, kWorldLists> lists,
                       std::span<const std::vector<std::uint32_t>, 3> new_ids, std::set<std::uint32_t>& found_ids) {
  (void)world;
  (void)lists;
  (void)new_ids;
  (void)found_ids;
}

}  // namespace ov_sim::net::replica
