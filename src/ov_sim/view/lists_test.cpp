/*
 * Checks the three list fillers on hand-built resources: the copied fields and the age mark, the
 * cutoff and order of the taken ids, and the reuse of a vector's buffer on a second fill. `drop`
 * builds the loot markers with a fixed place, count and value, so the expected views can spell
 * those numbers out.
 */
#include "ov_sim/view/lists.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace ov_sim::view {
namespace {

namespace items = ov_rules::items;

belongings::LootDrop drop(std::uint32_t id, double timer, items::ItemKind kind) {
  return {.x = 1.0, .y = 2.0, .z = 3.0, .timer = timer, .id = id, .count = 4, .value = 5, .kind = kind};
}

TEST(LootViews, CopyTheMarkersAndMarkOldOnesButNeverASack) {
  struct Case {
    std::string_view name;
    double timer;
    items::ItemKind kind;
    std::uint8_t old;
  };
  // The second and third rows pin the boundary on both sides of `kOldLootAge`; the last shows that
  // the kind overrules any age.
  const std::vector<Case> cases = {
      {"new", 0.0, items::kGold, 0},
      {"exactly the old age", kOldLootAge, items::kGold, 0},
      {"past the old age", 110.5, items::kGold, 1},
      {"a sack long past it", 5000.0, items::kSack, 0},
  };
  belongings::Loot loot;
  for (std::uint32_t i = 0; i < cases.size(); ++i) loot.list.push_back(drop(i + 1, cases[i].timer, cases[i].kind));
  std::vector<LootView> out;
  fill_loot(loot, out);
  ASSERT_EQ(out.size(), cases.size());
  for (std::uint32_t i = 0; i < cases.size(); ++i) {
    // The braces follow the declared member order of `LootView`, so reordering its members means
    // changing this line too.
    EXPECT_EQ(out[i], (LootView{1.0, 2.0, 3.0, cases[i].timer, i + 1, 4, 5, cases[i].kind, cases[i].old}))
        << cases[i].name;
  }
}

TEST(PickedViews, ListTheIdsStillTakenAfterTheTickAscending) {
  belongings::Picked picked;
  picked.until = {{9, 101}, {3, 100}, {7, 99}, {1, 500}};
  // The list starts with a stale 42, which must be gone after the fill.
  std::vector<std::uint32_t> out{42};
  fill_picked(picked, 100, out);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{1, 9}));  // 3 ends at the tick itself: no longer taken
}

TEST(ViewLists, KeepTheirStorageWhenRefilled) {
  belongings::Loot loot;
  belongings::Chests chests;
  belongings::Picked picked;
  for (std::uint32_t i = 1; i <= 8; ++i) {
    loot.list.push_back(drop(i, 0.0, items::kGold));
    chests.list.push_back({.id = i});
    // Tick 1000 lies after the tick 0 used below, so all eight ids are listed in both fills.
    picked.until[i] = 1000;
  }
  std::vector<LootView> loot_out;
  std::vector<ChestView> chest_out;
  std::vector<std::uint32_t> picked_out;
  fill_loot(loot, loot_out);
  fill_chests(chests, chest_out);
  fill_picked(picked, 0, picked_out);
  const LootView* loot_data = loot_out.data();
  const ChestView* chest_data = chest_out.data();
  const std::uint32_t* picked_data = picked_out.data();

  // Seven entries fit in storage that held eight, so a changed data pointer would mean the buffer
  // was given up.
  loot.list.pop_back();
  chests.list.pop_back();
  fill_loot(loot, loot_out);
  fill_chests(chests, chest_out);
  fill_picked(picked, 0, picked_out);
  EXPECT_EQ(loot_out.data(), loot_data);
  EXPECT_EQ(chest_out.data(), chest_data);
  EXPECT_EQ(picked_out.data(), picked_data);
  EXPECT_EQ(chest_out, std::vector<ChestView>(chests.list.begin(), chests.list.end()));
  EXPECT_EQ(loot_out.size(), 7u);
}

}  // namespace
}  // namespace ov_sim::view
