/*
 * Checks that publishing a knob set reaches the knobs resource, the far scenery's range and the
 * streaming rings, and that unchanged rings leave no change mark. The far and streaming resources
 * are inserted by the test, since `init_frame_and_quality` does not add them.
 */
#include "ov_app/frame/knobs.hpp"

#include "ov_world/streaming.hpp"
#include "ov_world/world_setup.hpp"

#include <gtest/gtest.h>

namespace ov_app::game {
namespace {

using quality::Preset;
using quality::QualityKnobs;

// A play world holding what the publishing writes: the far set-up's range and the streaming's settings.
ov_ecs::World world_with_streaming() {
  ov_ecs::World world;
  world.insert_resource(ov_world::far::FarConfig{});
  world.insert_resource(ov_world::streaming::StreamConfig{});
  return world;
}

TEST(FrameAndQuality, StartAtZeroAndTheHighColumnButKeepValuesAlreadyThere) {
  ov_ecs::World world;
  init_frame_and_quality(world);
  EXPECT_EQ(world.resource<FrameTime>().seconds, 0.0);
  EXPECT_EQ(world.resource<Clock>().seconds, 0.0);
  EXPECT_EQ(world.resource<QualityKnobs>(), quality::kHighKnobs);
  // Both values are moved off their starts, so a second set-up that overwrote them would show.
  world.resource_mut<Clock>().seconds = 5.0;
  world.resource_mut<QualityKnobs>() = quality::preset_knobs(Preset::Low);
  init_frame_and_quality(world);
  EXPECT_EQ(world.resource<Clock>().seconds, 5.0);
  EXPECT_EQ(world.resource<QualityKnobs>(), quality::preset_knobs(Preset::Low));
}

TEST(ApplyQuality, SetsTheKnobsTheFarRangeAndTheRings) {
  struct Case {
    Preset preset;
    double load, drop;
    std::uint32_t rings;
  };
  // The distances are compared exactly. 1.3f widened to double is slightly under 1.3, so a plain
  // 2340 would not match; 1.75 and 2 are exact in a float, so High and Ultra can be given as round
  // numbers.
  for (const Case c : {Case{Preset::High, 3150.0, 3950.0, 8}, Case{Preset::Low, 1.3f * 1800.0, 1.3f * 1800.0 + 800, 5},
                       Case{Preset::Ultra, 3600.0, 4400.0, 10}}) {
    ov_ecs::World world = world_with_streaming();
    init_frame_and_quality(world);
    apply_quality(world, quality::preset_knobs(c.preset));
    EXPECT_EQ(quality_knobs(world), quality::preset_knobs(c.preset));
    const auto& far = world.resource<ov_world::far::FarConfig>();
    EXPECT_EQ(far.fine_load_distance, c.load) << quality::preset_name(c.preset);
    EXPECT_EQ(far.fine_drop_distance, c.drop);
    EXPECT_EQ(far.fine_max_pending, ov_world::far::FarConfig{}.fine_max_pending) << "the read limit stays";
    EXPECT_EQ(world.resource<ov_world::streaming::StreamConfig>().rings, c.rings);
  }
}

TEST(ApplyQuality, MarksTheStreamingSettingsChangedOnlyWhenTheRingsDiffer) {
  ov_ecs::World world = world_with_streaming();
  init_frame_and_quality(world);
  const auto before = world.resource_ticks<ov_world::streaming::StreamConfig>();
  // The tick moves on before the call, so that a write would carry a different tick from `before`;
  // within the same tick it could pass unnoticed.
  world.increment_change_tick();
  apply_quality(world, quality::kHighKnobs);  // 8 rings, as streaming already has
  EXPECT_EQ(world.resource_ticks<ov_world::streaming::StreamConfig>(), before);
  world.increment_change_tick();
  // Medium's 6 rings differ from the 8 in place, so this call does write.
  apply_quality(world, quality::preset_knobs(Preset::Medium));
  EXPECT_EQ(world.resource<ov_world::streaming::StreamConfig>().rings, 6u);
  EXPECT_NE(world.resource_ticks<ov_world::streaming::StreamConfig>()->changed, before->changed);
}

}  // namespace
}  // namespace ov_app::game
