#include "ov_anim/animals.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

namespace ov_anim::animals {
namespace animals_tests {

TEST(Deer, TheRestPoseUndoesEachPartsModelMatrix) {
  const std::array<Mat4, kDeerParts>& rest = rest_pose_once();
  // The body only lifts.
  const Mat4 body = translation({0.0f, -0.86f, 0.0f});
  for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(rest[0][i], body[i], 1e-6f) << i;
  // Every part, the antlers' chain of three parents included, comes back to the identity.
  const std::array<Mat4, kDeerParts> models = deer_rest_models();
  for (std::size_t p = 0; p < kDeerParts; ++p) {
    const Mat4 back = multiply(rest[p], models[p]);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(back[i], kIdentityMatrix[i], 1e-5f) << DEER_PARTS[p].name;
  }
  // The antlers sit above the head, which the neck tips forward and the head tips back.
  const Vec3 antlers = transform_point(models[3], {0, 0, 0});
  EXPECT_GT(antlers.y, 1.4f);
  EXPECT_LT(antlers.z, -0.6f);
}

TEST(Deer, ConcurrentFirstReadersShareOneBuild) {
  std::vector<const std::array<Mat4, kDeerParts>*> seen(4, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &rest_pose_once(); });
  for (std::thread& t : threads) t.join();
  for (const auto* p : seen) EXPECT_EQ(p, &rest_pose_once());
}

}  // namespace animals_tests
}  // namespace ov_anim::animals
