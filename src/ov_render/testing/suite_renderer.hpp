// A picture suite's one offscreen renderer: made before the suite's first test and dropped after its last, for
// suites whose renderer takes longer to build (its passes and pipelines, under the sanitizers) than their small
// pictures take to draw. Each test starts its own records afresh; a test that compares with a kept picture at
// another size makes a renderer of its own.
//
//   class WaterPicture : public ov_render::testing::SuiteRenderer<96> {};
//   TEST_F(WaterPicture, ...) { draw_stream(*r_); ... }
#pragma once

#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ov_render::testing {

template <std::uint32_t Width, std::uint32_t Height = Width>
class SuiteRenderer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { r_ = offscreen_renderer(Width, Height).release(); }
  static void TearDownTestSuite() {
    delete r_;
    r_ = nullptr;
  }
  static inline Renderer* r_ = nullptr;
};

}  // namespace ov_render::testing
