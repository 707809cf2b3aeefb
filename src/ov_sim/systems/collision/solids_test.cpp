/*
 * Checks the step helpers against small built worlds: the clamp into the playable rectangle, the
 * blocking at the edges of a span deck, and the turned step probe. The first two use tables of
 * hand-worked cases. The last compares `move_is_free` with itself, once reading a plain patch and
 * once asking the world at each point, over thousands of random steps.
 */
#include "ov_sim/systems/collision/solids.hpp"

#include "ov_base/random.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/testing/props_chunk.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>

namespace ov_sim::systems::collision {
namespace {

// An empty world inside a play square.
class BoundedWorld : public EmptyWorld {
 public:
  explicit BoundedWorld(ground::Rect rect) : rect_(rect) {}
  // The rectangle is always present here, so `keep_in_bounds` never takes its early return for a
  // world without one.
  std::optional<ground::Rect> bounds() const override { return rect_; }

 private:
  ground::Rect rect_;
};

TEST(KeepInBounds, HoldsABodyInsideThePlaySquareAndAtTheMiddleOfASideTooNarrowForIt) {
  // The limits lie one radius, 0.4 m, inside the rectangle, so an east side at 10 stops the body
  // at 9.6. The strip is 0.5 m wide in z, less than the 0.8 m the body needs, so z goes to its
  // middle, 5.25, while x has room and stays.
  const struct {
    const char* name;
    ground::Rect rect;
    double x, z;
    double want_x, want_z;
    bool stopped;
  } cases[] = {
      {"inside", {-10.0, -10.0, 10.0, 10.0}, 3.0, -4.0, 3.0, -4.0, false},
      {"past the east side", {-10.0, -10.0, 10.0, 10.0}, 12.0, 0.0, 9.6, 0.0, true},
      {"past the south-west corner", {-10.0, -10.0, 10.0, 10.0}, -11.0, -10.0, -9.6, -9.6, true},
      {"a square of no size", {0.0, 0.0, 0.0, 0.0}, 3.0, -2.0, 0.0, 0.0, true},
      {"a strip narrower than the body", {-1.0, 5.0, 1.0, 5.5}, 0.0, 9.0, 0.0, 5.25, true},
  };
  for (const auto& c : cases) {
    BoundedWorld world(c.rect);
    components::Body body;
    body.radius = 0.4;
    body.x = c.x;
    body.z = c.z;
    body.vx = 1.0;
    body.vz = 1.0;
    keep_in_bounds(world, body);
    EXPECT_DOUBLE_EQ(body.x, c.want_x) << c.name;
    EXPECT_DOUBLE_EQ(body.z, c.want_z) << c.name;
    EXPECT_EQ(body.vx == 0.0 || body.vz == 0.0, c.stopped) << c.name;
  }
}

TEST(RampEdgeBlocks, HoldsBodiesOnASpanAndHorsesFromTheGroundUnderIt) {
  // A level deck along x from (22, 32) to (42, 32), 4 m wide, its top at 5.
  PlainWorld world;
  world.insert_chunk(testing::props_chunk({0, 0}, {testing::span_deck(1, 32.0, 32.0, 10.0, 4.0, 5.0)}));
  // The deck's sides are at z = 30 and z = 34, and the cases stand in pairs just inside and just
  // outside a limit. With the top at 5, a horse landing under the middle is held at y = 2.1 but
  // not at 1.9, 3 m down being the limit. Stepping off the side is held at x = 22.6 but not at
  // 22.4, since the last half metre before the end at 22 is open.
  const struct {
    const char* name;
    bool horse;
    double x0, z0, x1, z1, y;
    bool want;
  } cases[] = {
      {"a horse on its middle", true, 30.0, 32.0, 31.0, 32.0, 5.0, true},
      {"a walker on its middle", false, 30.0, 32.0, 31.0, 32.0, 5.0, false},
      {"a horse 2.9 m under its middle", true, 30.0, 20.0, 31.0, 32.0, 2.1, true},
      {"a horse 3.1 m under its middle", true, 30.0, 20.0, 31.0, 32.0, 1.9, false},
      {"a horse 0.3 m beside it, far below", true, 30.0, 20.0, 31.0, 34.3, -10.0, true},
      {"a horse 0.5 m beside it, 2.9 m below", true, 30.0, 20.0, 31.0, 34.5, 2.1, false},
      {"a horse 0.5 m from its end", true, 30.0, 32.0, 22.5, 32.0, 5.0, false},
      {"a walker stepping off its side", false, 32.0, 32.0, 32.0, 34.1, 5.0, true},
      {"a horse stepping off its side", true, 32.0, 33.0, 32.0, 34.6, 5.0, true},
      {"the same step 0.9 m above the deck", false, 32.0, 32.0, 32.0, 34.1, 5.9, true},
      {"the same step 1.1 m below the deck", false, 32.0, 32.0, 32.0, 34.1, 3.9, false},
      {"off the side 0.6 m in from its end", false, 22.6, 32.0, 22.6, 34.1, 5.0, true},
      {"off the side 0.4 m in from its end", false, 22.4, 32.0, 22.4, 34.1, 5.0, false},
      {"past its end", false, 41.9, 32.0, 42.1, 34.1, 5.0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ramp_edge_blocks(world, c.x0, c.z0, c.x1, c.z1, c.y, c.horse), c.want) << c.name;
  }
}

TEST(MoveIsFree, APlainPatchAroundTheStartChangesNoAnswer) {
  // The town chunk's rolling ground, with its caves and decks and without its caves.
  for (const bool caves : {true, false}) {
    SCOPED_TRACE(caves ? "with caves" : "without caves");
    ov_world::sample::ChunkFile file = ov_world::sample::typical_chunk({0, 0});
    // Both kinds of ground are needed because `move_is_free` skips its steep-rise test on a plain
    // patch for either of two reasons: the patch is near caves, or its slope stays under the
    // limit.
    if (!caves) std::erase_if(file.sections, [](const auto& section) { return section.first == 2; });
    auto read = ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(file), file.coord);
    ASSERT_EQ(read.problem, std::nullopt);
    PlainWorld world;
    world.insert_chunk(std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
    const Tuning tuning{};
    ov_base::Mulberry32 rng(0x50524F42);
    std::array<int, 2> answers{};
    int plain = 0;
    for (int n = 0; n < 4000; ++n) {
      const double x0 = rng.jitter(32.0, 30.0);
      const double z0 = rng.jitter(32.0, 30.0);
      // Feet on the ground, or somewhat below or above it; walking and running steps.
      const double feet[] = {0.0, 0.0, -0.35, 0.4};
      const double y0 = world.height_at(x0, z0) + feet[rng.index(4)];
      const double speed = n % 2 == 0 ? 0.05 : 1.0;
      const double radius = n % 3 == 0 ? 0.7 : 0.4;
      StepProbe probe{world,  tuning, rng.jitter(0.0, speed), rng.jitter(0.0, speed), 2.5 * radius, x0, z0, y0, 1.8,
                      radius, false,  {},                     {}};
      // The copy is taken before the patch is set, so it has none and asks the world throughout.
      // It also keeps its own `lowest_floor`, which may be reused over all the angles because it
      // depends on the start alone.
      const StepProbe searched = probe;
      probe.plain = step_probe_patch(probe);
      plain += probe.plain ? 1 : 0;
      // The step shrinks with the cosine of the turn: at 1.5 radians about 7% of it is left, so
      // that probe looks almost only at the stretch beyond the step.
      for (const double angle : {0.0, 0.15, -0.15, 0.6, -1.05, 1.5}) {
        const bool free = move_is_free(probe, angle);
        ASSERT_EQ(free, move_is_free(searched, angle)) << x0 << ", " << z0 << " at " << y0 << " turned " << angle;
        ++answers[free ? 1 : 0];
      }
    }
    // Each kind of ground gives 4000 × 6 = 24000 answers. These floors make sure that blocked
    // steps, free steps and usable patches all occurred often enough for the agreement to mean
    // something.
    EXPECT_GT(answers[0], 500);
    EXPECT_GT(answers[1], 5000);
    EXPECT_GT(plain, 1000);
  }
}

}  // namespace
}  // namespace ov_sim::systems::collision
