/*
 * Drives `build_graves` frame by frame with hand-made graves and a simple presenter, and reads
 * back the lists, flags and clearings it leaves. `Graves` keeps the state, the model registry and
 * `CoverClears` across frames, so that tests can compare one frame with the next. Tests clear
 * `settled_changed` by hand, which makes a later true value proof of a new rebuild.
 */
#include "ov_app/present/props/graves.hpp"

#include "ov_app/testing/stub_models.hpp"
#include "ov_sim/plain_world.hpp"

#include <gtest/gtest.h>

namespace ov_app::graves {
namespace {

namespace clearing = ov_world::cover::clearing;

ov_sim::view::GraveView grave(std::uint32_t serial, double x, double rise = 1.0) {
  ov_sim::view::GraveView g;
  g.serial = serial;
  g.x = x;
  // z follows from x, so one number sets the chunk: x = 200 gives z = 400 and chunk (3, 6), while
  // x = 70 gives z = 140 and chunk (1, 2).
  g.z = 2.0 * x;
  g.heading = 0.5;
  g.grave_rise = rise;
  return g;
}

// A graves presenter stand-in: each grave at its view position, its instances tagged with its serial.
std::optional<GraveBuild> fake_build(const ov_sim::view::GraveView& g, const models::ModelRegistry& registry,
                                     const ov_sim::ground::Ground&) {
  if (!models::model_variant(registry.entries, kMarkerModel, 0)) return std::nullopt;
  GraveBuild b;
  b.pos = {g.x, 1.0, g.z};
  b.marker.id = g.serial;
  // The added 100 tells a mound from its marker in the lists: grave 3 gives 3 and 103.
  b.mound.id = g.serial + 100;
  return b;
}

struct Graves {
  Graves() { state.build = fake_build; }
  void frame(std::vector<ov_sim::view::GraveView> list, std::int64_t tick = 0) {
    build_graves(state, registry, ground, list, tick);
    // Passed on each frame without comparing first, so `CoverClears` itself must notice an
    // unchanged list.
    clears.update(state.clearings);
  }
  GraveViews state;
  models::ModelRegistry registry = models::new_registry(std::nullopt);
  ov_sim::ground::Ground ground = ov_sim::ground::Ground::empty();
  clearing::CoverClears clears;
};

TEST(Graves, AWorldWithoutGravesBuildsOnceAndLeavesTheClearingsAlone) {
  Graves g;
  // The empty optional differs from an empty id list, which makes the first frame build even
  // without graves.
  g.frame({});
  EXPECT_TRUE(g.state.settled_changed);
  ASSERT_TRUE(g.state.settled_ids.has_value());
  g.state.settled_changed = false;
  g.frame({});
  g.frame({});
  EXPECT_FALSE(g.state.settled_changed) << "built once";
  EXPECT_EQ(g.clears.version, 0) << "CoverClears untouched";
  EXPECT_TRUE(g.clears.chunk_versions.empty());
}

TEST(Graves, TheAgeClassClimbsEveryThreeTicksAndStopsAtTen) {
  struct Case {
    std::int64_t now;
    std::uint8_t age;
  };
  // Seen first at tick 100: 2 ticks give 0, 3 give 1, 29 give 9 and 30 give 10. At tick 400 a
  // third of the 300 ticks would be 100, held at 10.
  const Case cases[] = {{100, 0}, {102, 0}, {103, 1}, {129, 9}, {130, 10}, {400, 10}};
  for (const Case& c : cases) {
    // Fresh state for each case, so the first sighting is at tick 100 again.
    Graves g;
    g.frame({grave(1, 5.0)}, 100);
    g.frame({grave(1, 5.0)}, c.now);
    ASSERT_EQ(g.state.clearings.size(), 1u);
    EXPECT_EQ(g.state.clearings[0].age, c.age) << "tick " << c.now;
  }
}

TEST(Graves, TwoGravesSwappingPlacesAreBothMarkedAgain) {
  Graves g;
  g.frame({grave(1, 10.0), grave(2, 200.0)});
  const std::int32_t first = g.clears.version;
  g.frame({grave(1, 10.0), grave(2, 200.0)});
  EXPECT_EQ(g.clears.version, first) << "an unchanged list marks nothing";
  ov_sim::view::GraveView one_there = grave(1, 200.0);
  ov_sim::view::GraveView two_here = grave(2, 10.0);
  g.frame({one_there, two_here});
  // One update raises the version once, however many chunks it marks; both chunks then carry that
  // same version.
  EXPECT_EQ(g.clears.version, first + 1);
  EXPECT_EQ(g.clears.chunk_versions.at({0, 0}), first + 1);
  EXPECT_EQ(g.clears.chunk_versions.at({3, 6}), first + 1);
  g.frame({one_there, grave(2, 70.0)});
  EXPECT_EQ(g.clears.chunk_versions.at({1, 2}), first + 2) << "the moved grave's new place";
  EXPECT_EQ(g.clears.chunk_versions.at({0, 0}), first + 2) << "and its old one given back";
  EXPECT_EQ(g.clears.chunk_versions.at({3, 6}), first + 1) << "the grave that stayed is not marked";
}

TEST(Graves, SettledGravesStandRelativeToTheFirstAndRisingOnesAreRebuiltEachFrame) {
  Graves g;
  g.frame({grave(1, 10.0), grave(2, 14.0), grave(3, 20.0, 0.5)});
  // Graves 1 and 2 have settled, but the presenter returns none without the marker model.
  EXPECT_TRUE(g.state.settled.empty()) << "models not loaded: nothing drawn";
  EXPECT_EQ(g.state.models_loaded, 0u);
  testing::load_now(g.registry, kMarkerModel);
  testing::load_now(g.registry, kMoundModel);
  // The first frame's build set the flag, so it is cleared to see the rebuild caused by loading.
  g.state.settled_changed = false;
  g.frame({grave(1, 10.0), grave(2, 14.0), grave(3, 20.0, 0.5)});
  EXPECT_TRUE(g.state.settled_changed) << "rebuilt once both models loaded";
  ASSERT_EQ(g.state.settled.size(), 4u);
  // Grave 1 is the anchor at (10, 1, 20). Grave 2 stands at (14, 1, 28), so its offsets are 4 in x
  // and 8 in z.
  EXPECT_EQ(g.state.anchor, (std::array<double, 3>{10.0, 1.0, 20.0}));
  EXPECT_EQ(g.state.settled[2].id, 2u);
  EXPECT_EQ(g.state.settled[2].offset[0], 4.0f);
  EXPECT_EQ(g.state.settled[3].offset[2], 8.0f);
  ASSERT_EQ(g.state.rising.size(), 2u);
  EXPECT_EQ(g.state.rising[0].pos, (std::array<double, 3>{20.0, 1.0, 40.0}));
  EXPECT_EQ(g.state.rising[1].id, 103u);
  g.state.settled_changed = false;
  g.frame({grave(1, 10.0), grave(2, 14.0), grave(3, 20.0, 1.0)});
  EXPECT_TRUE(g.state.settled_changed) << "a grave risen joins the settled ones";
  // Three graves with a marker and a mound each; the rising list empties in the same frame, so
  // none is drawn twice.
  EXPECT_EQ(g.state.settled.size(), 6u);
  EXPECT_TRUE(g.state.rising.empty());
  EXPECT_EQ(g.state.grave_count, 3u);
}

}  // namespace
}  // namespace ov_app::graves
