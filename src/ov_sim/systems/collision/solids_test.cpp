#include "ov_sim/systems/collision/solids.hpp"

#include "ov_sim/components.hpp"
#include "ov_sim/empty_world.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace ov_sim::systems::collision {
namespace {

// An empty world inside a play square.
class BoundedWorld : public EmptyWorld {
 public:
  explicit BoundedWorld(ground::Rect rect) : rect_(rect) {}
  std::optional<ground::Rect> bounds() const override { return rect_; }

 private:
  ground::Rect rect_;
};

TEST(KeepInBounds, HoldsABodyInsideThePlaySquareAndAtTheMiddleOfASideTooNarrowForIt) {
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

}  // namespace
}  // namespace ov_sim::systems::collision
