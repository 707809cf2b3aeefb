/*
 * Flattens loot, chests and taken things into plain lists that hold nothing of an earlier call.
 */
#include "ov_sim/view/lists.hpp"

namespace ov_sim::view {

void fill_loot(const belongings::Loot& loot, std::vector<LootView>& out) {
  out.clear();
  for (const belongings::LootDrop& d : loot.list) {
    // The comparison is strict: a timer of 110.0 gives 0, 110.5 gives 1.
    const bool old = d.timer > kOldLootAge && d.kind != ov_rules::items::kSack;
    out.push_back({d.x, d.y, d.z, d.timer, d.id, d.count, d.value, d.kind, static_cast<std::uint8_t>(old ? 1 : 0)});
  }
}

void fill_chests(const belongings::Chests& chests, std::vector<ChestView>& out) {
  out.assign(chests.list.begin(), chests.list.end());
}

void fill_picked(const belongings::Picked& picked, std::uint64_t tick, std::vector<std::uint32_t>& out) {
  out.clear();
  // The map walks in key order, so the list comes out ascending.
  for (const auto& [id, until] : picked.until) {
    // At tick 100 an id kept until 101 is listed, one until 100 is not.
    if (until > tick) out.push_back(id);
  }
}

}  // namespace ov_sim::view
