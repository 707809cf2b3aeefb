#include "ov_anim/bodies.hpp"

#include "ov_anim/people_clip_set.hpp"

#include <gtest/gtest.h>

namespace ov_anim::bodies {
namespace {

// The twenty measures of a body, in the humanoid rig's order.
const float* fields(const BodyProportions& body) { return &body.height; }

TEST(Bodies, MeasuresOfTheReferenceManAndADressedWoman) {
  const BodyProportions reference = body_measures(1.72f, 0.0f, 0.0f, 0.0f, BodyKind::ManOrFolk);
  const BodyProportions expected = people_measures();
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(fields(reference)[i], fields(expected)[i], 2e-4f) << "field " << i;

  const float b1 = 0.4f;
  const BodyProportions woman = body_measures(1.64f, b1, 0.0f, 0.0f, BodyKind::DressedWoman);
  EXPECT_FLOAT_EQ(woman.hip_height, 0.59f * 1.64f * (1.0f + 0.05f * b1));
  EXPECT_FLOAT_EQ(woman.upper_arm, 0.285f * (1.64f / 1.72f) * 0.68f);
  EXPECT_FLOAT_EQ(woman.thigh + woman.shin + woman.measure_5, woman.hip_height);
}

// The models are made on the broader reference body and fitted to each figure by the measures: a reference body
// that drifted from the measures of its own height would fit every man a little wrong. (The slighter body is
// the authored woman's, fuller in the hips than the measures of her height.)
TEST(Bodies, BroaderReferenceBodyIsTheMeasuresOfItsHeight) {
  const BodyProportions measured = body_measures(1.72f, 0.0f, 0.0f, 0.0f, BodyKind::ManOrFolk);
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(fields(broader_reference_body())[i], fields(measured)[i], 2e-5f) << i;
  EXPECT_FLOAT_EQ(slighter_reference_body().height, 1.64f);
}

}  // namespace
}  // namespace ov_anim::bodies
