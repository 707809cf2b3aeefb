/*
 * Steps `update_bodies` frame by frame in a small play world and checks what it asks of the model
 * registry and when it hands the slots over. The tests play the loader's part: between frames they
 * mark a requested model finished or failed, so the waiting and the fallback can each be seen
 * alone.
 */
#include "ov_app/present/people/bodies.hpp"

#include "ov_app/testing/stub_models.hpp"
#include "ov_assets/paths.hpp"
#include "ov_world/play_state.hpp"

#include <gtest/gtest.h>

namespace ov_app::people {
namespace {

std::string path_of(std::size_t row) { return ov_assets::baked_model_path(kBodyTable[row]).path; }

// Holds the three resources `update_bodies` needs, starting outside the menus with nothing
// requested.
struct Bodies {
  Bodies() {
    world.insert_resource(models::new_registry(std::nullopt));
    world.insert_resource(BodyModels{});
    world.insert_resource(ov_world::MenusOnly{false});
  }
  models::ModelRegistry& registry() { return world.resource_mut<models::ModelRegistry>(); }
  // Carries the entry of table row `row` to Ready.
  void finish(std::size_t row) {
    // The entry is dereferenced unchecked, so the row must already have been asked for by an
    // earlier `update_bodies`.
    const models::ModelEntry& entry = *models::find_entry(registry(), path_of(row));
    models::install_model(registry(), path_of(row), entry.slot, testing::one_variant());
  }
  void fail(std::size_t row) {
    const models::ModelEntry& entry = *models::find_entry(registry(), path_of(row));
    models::fail_model(registry(), path_of(row), entry.slot, "not found");
  }
  std::vector<std::size_t> rows() {
    std::vector<std::size_t> out;
    for (const BodySlot& slot : world.resource<BodyModels>().slots) out.push_back(slot.row);
    return out;
  }
  ov_ecs::World world;
};

TEST(BodyModels, BehindTheMenusNoBodyIsAskedFor) {
  Bodies b;
  b.world.resource_mut<ov_world::MenusOnly>().value = true;
  update_bodies(b.world);
  EXPECT_TRUE(b.registry().entries.empty());
  b.world.resource_mut<ov_world::MenusOnly>().value = false;
  update_bodies(b.world);
  EXPECT_EQ(b.registry().entries.size(), 4u) << "the four base bodies";
  update_bodies(b.world);
  // Two frames have now run outside the menus, and the use count still stands at one.
  EXPECT_EQ(models::find_entry(b.registry(), path_of(0))->uses, 1u) << "asked for once";
}

TEST(BodyModels, AFailedDressedBodyIsReplacedByItsPlainOneAndASlowOneWaits) {
  Bodies b;
  update_bodies(b.world);
  // Row 2 is left loading on purpose: a slow model must hold the slots back without starting the
  // fallback.
  for (const std::size_t row : {0u, 1u, 3u}) b.finish(row);
  update_bodies(b.world);
  EXPECT_FALSE(b.world.resource<BodyModels>().set) << "the dressed woman still loading";
  EXPECT_EQ(models::find_entry(b.registry(), path_of(4)), nullptr) << "the plain woman not asked for";
  b.fail(2);
  update_bodies(b.world);
  ASSERT_NE(models::find_entry(b.registry(), path_of(4)), nullptr) << "asked for once the dressed one failed";
  EXPECT_FALSE(b.world.resource<BodyModels>().set);
  b.finish(4);
  update_bodies(b.world);
  ASSERT_TRUE(b.world.resource<BodyModels>().set);
  // The replacement takes the failed row's position, so 4 comes before 3.
  EXPECT_EQ(b.rows(), (std::vector<std::size_t>{0, 1, 4, 3})) << "man, dressed man, plain woman, dressed child";
}

}  // namespace
}  // namespace ov_app::people
