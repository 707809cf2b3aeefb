/*
 * Pins down the edge cases of the frame helpers: kept allocations, absent against zero values,
 * signed positions, the order of odd floating-point distances, and look-ups that must reach the
 * world's own resource or stop the program.
 */
#include "ov_app/frame/frame_sync.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ov_app::game {
namespace {

using ::testing::ElementsAre;

TEST(ReplaceIfChanged, KeepsTheAllocationForAnEqualStringAndCopiesOtherwise) {
  std::optional<std::string> slot;
  replace_if_changed(slot, std::nullopt);
  EXPECT_FALSE(slot.has_value());
  const std::string long_text(64, 'x');  // past the small-string buffer: a heap allocation to watch
  replace_if_changed(slot, long_text);
  ASSERT_EQ(slot, long_text);
  const char* storage = slot->data();
  // The argument is a separate string with equal text, so an unchanged pointer shows that the
  // contents were compared and nothing was copied.
  replace_if_changed(slot, std::string(64, 'x'));
  EXPECT_EQ(slot->data(), storage) << "equal content: the same allocation stays";
  replace_if_changed(slot, std::string_view("short"));
  EXPECT_EQ(slot, "short");
  replace_if_changed(slot, std::nullopt);
  EXPECT_FALSE(slot.has_value());
}

TEST(SameLookParts, AnAbsentValueDiffersFromZero) {
  const LookPart absent[] = {{4, std::nullopt}};
  const LookPart zero[] = {{4, 0u}};
  const LookPart other[] = {{5, 0u}};
  EXPECT_FALSE(same_look_parts(absent, zero));
  EXPECT_FALSE(same_look_parts(zero, other));
  EXPECT_TRUE(same_look_parts(zero, zero));
  EXPECT_TRUE(same_look_parts(absent, absent));
}

TEST(MenuScenePosition, ReadsSignedCentimetres) {
  // The seventh byte lies past the three values and must not affect the result.
  const std::uint8_t bytes[] = {0x10, 0x27, 0xF0, 0xD8, 0x00, 0x00, 0xAA};
  EXPECT_THAT(menu_scene_position(bytes), ElementsAre(100.0f, -100.0f, 0.0f));
  // The largest, the smallest and the least positive i16; the tolerances allow for the rounding of
  // the multiplication by 0.01f.
  const std::uint8_t extremes[] = {0xFF, 0x7F, 0x00, 0x80, 0x01, 0x00};
  EXPECT_THAT(menu_scene_position(extremes), ElementsAre(::testing::FloatNear(327.67f, 1e-4f),
                                                        ::testing::FloatNear(-327.68f, 1e-4f),
                                                        ::testing::FloatNear(0.01f, 1e-7f)));
}

TEST(SortByDistanceThenId, UsesTheTotalOrderAndBreaksTiesById) {
  std::vector<DistanceEntry> entries{{1.0, 7}, {-0.0, 3}, {0.0, 2}, {1.0, 5}};
  sort_by_distance_then_id(entries);
  EXPECT_THAT(entries, ElementsAre(DistanceEntry{-0.0, 3}, DistanceEntry{0.0, 2}, DistanceEntry{1.0, 5},
                                   DistanceEntry{1.0, 7}));
  // `==` treats -0.0 and 0.0 as equal, so the matcher above cannot tell them apart and the sign
  // bit is checked by itself.
  EXPECT_TRUE(std::signbit(entries[0].distance));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Sorted order is -NaN, -inf, 2.0, inf, NaN. The ids are compared instead of the entries because
  // a NaN is not equal even to itself.
  std::vector<DistanceEntry> odd{{nan, 1}, {-nan, 2}, {inf, 3}, {-inf, 4}, {2.0, 5}};
  sort_by_distance_then_id(odd);
  std::vector<std::uint32_t> ids;
  for (const DistanceEntry& e : odd) ids.push_back(e.id);
  EXPECT_THAT(ids, ElementsAre(2u, 4u, 5u, 3u, 1u));
}

TEST(FrameSyncResources, LookUpThePlayWorldsCounterAndOrigin) {
  ov_ecs::World world;
  world.insert_resource(ov_world::settle::Pending{});
  world.insert_resource(ov_world::origin::RenderOrigin{});
  resource_settle_pending(world).add(3);
  EXPECT_EQ(world.resource<ov_world::settle::Pending>().get(), 3u);
  // Comparing addresses shows that the look-up returns the stored resource and not a copy.
  EXPECT_EQ(&resource_render_origin(world), &world.resource<ov_world::origin::RenderOrigin>());
}

TEST(FrameSyncResourcesDeathTest, AMissingResourceStopsTheProgram) {
  ov_ecs::World world;
  // The death test runs the call in a child process, so the stop does not end the test run.
  EXPECT_DEATH(resource_settle_pending(world), "Resource does not exist");
}

}  // namespace
}  // namespace ov_app::game
