// This file defines `SyncSuite`, the base of the frame sync tests that run one sync step over a play world
// and an offscreen renderer with its world passes installed:
//
//   class SyncFar : public ov_app::testing::SyncSuite {
//     ov_render::far::HandOver record_;  // the presenter's, kept between its frames as the frame sync keeps it
//     ov_render::timing::FrameCounts step() {
//       return counted([&] { sync_far(world_, record_); ov_render::prepare_far(*renderer_, record_); });
//     }
//   };
//
// The renderer is made once a suite (building its world passes is the slow part) and each test starts with
// a world holding only a `RenderOrigin` at the world's origin; each suite clears the pass it tests.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_world/origin.hpp"

#include <gtest/gtest.h>

namespace ov_app::testing {

class SyncSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    renderer_ = ov_render::testing::offscreen_renderer(32, 32).release();
    ov_render::shots::ensure_world(*renderer_);
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
  }
  void SetUp() override { world_.insert_resource(ov_world::origin::RenderOrigin{}); }

  // Runs `sync` once and gives the queue writes and draws it made.
  template <class F>
  static ov_render::timing::FrameCounts counted(F&& sync) {
    ov_render::timing::take_frame_counts();
    sync();
    return ov_render::timing::take_frame_counts();
  }

  static inline ov_render::Renderer* renderer_ = nullptr;
  ov_ecs::World world_;
};

}  // namespace ov_app::testing
