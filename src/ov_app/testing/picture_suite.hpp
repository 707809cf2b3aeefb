// This file defines `PictureSuite`, the base of the scene picture tests: one offscreen renderer of `Width` ×
// `Height` pixels for the suite (building its world passes is the slow part), made before its first test and
// dropped after its last.
//
//   class RoomPicture : public ov_app::testing::PictureSuite<kRoomWidth, kRoomHeight> { ... *renderer_ ... };
#pragma once

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ov_app::testing {

template <std::uint32_t Width, std::uint32_t Height>
class PictureSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { renderer_ = ov_render::testing::offscreen_renderer(Width, Height).release(); }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
  }

  static inline ov_render::Renderer* renderer_ = nullptr;
};

}  // namespace ov_app::testing
