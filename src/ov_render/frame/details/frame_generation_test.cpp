#include "ov_render/frame/details/frame_generation.hpp"

#include "ov_render/face/overlay/quads.hpp"
#include "ov_render/face/settings.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ov_render {
namespace {
// Its own names: the unity build puts this file beside the other frame tests.
namespace windowless_slots {

constexpr std::uint32_t kSide = 32;

// A white bar and a half-clear red square queued for the next frame.
void queue_interface(Renderer& r) {
  overlay::push_rect(r.overlay_quads, 2.0f, 4.0f, 12.0f, 6.0f, 0xffffffffu);
  overlay::push_rect(r.overlay_quads, 18.0f, 18.0f, 8.0f, 8.0f, 0x800000ffu);
}

std::vector<std::byte> offscreen_picture(Renderer& r) { return testing::read_level(r, r.output.offscreen->texture); }

// Without a window the mode runs on the main thread: each frame draws into the next slot, is counted handled at
// once, and the slot's real picture with its interface is what the offscreen target shows, the same picture as
// without frame generation.
TEST(FrameGenerationWithoutAWindow, TheSlotsPictureIsShownAsTheRendererWouldShowIt) {
  std::unique_ptr<Renderer> r = testing::offscreen_renderer(kSide, kSide);
  queue_interface(*r);
  frame(*r, FrameInput{});
  const std::vector<std::byte> want = offscreen_picture(*r);

  set_frame_generation(*r, 0);
  ASSERT_TRUE(r->framegen.running);
  EXPECT_FALSE(r->framegen.running->thread);
  EXPECT_EQ(frame_generation_mode(*r), 0);
  for (int k = 0; k < 3; ++k) {
    queue_interface(*r);
    frame(*r, FrameInput{});
  }
  const framegen::FramegenState& s = *r->framegen.running;
  EXPECT_EQ(s.last_handed_over, 3u);
  EXPECT_EQ(s.handled->load(), 3u);
  ASSERT_TRUE(s.no_worker.current);
  EXPECT_EQ(*s.no_worker.current, 0u);  // frames 1, 2, 3 took slots 1, 2, 0
  EXPECT_EQ(*s.no_worker.previous, 2u);
  EXPECT_EQ(s.no_worker.consecutive, 2u);  // the first frame after new resources resets

  const std::vector<std::byte> got = offscreen_picture(*r);
  ASSERT_EQ(got.size(), want.size());
  int worst = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    worst = std::max(worst, std::abs(static_cast<int>(got[i]) - static_cast<int>(want[i])));
  }
  EXPECT_LE(worst, 1);
  // The bar's inside is white and the square's red shows over the black scene.
  const auto at = [&](std::uint32_t x, std::uint32_t y, std::uint32_t c) {
    return static_cast<int>(got[(std::size_t{y} * kSide + x) * 4 + c]);
  };
  EXPECT_EQ(at(8, 7, 1), 255);
  EXPECT_GT(at(22, 22, 0), 100);
  EXPECT_LT(at(22, 22, 1), 10);

  // An interface frame always asks for a fresh history.
  interface_frame(*r, InterfaceInput{});
  EXPECT_EQ(r->framegen.running->no_worker.consecutive, 0u);
  EXPECT_EQ(r->framegen.running->last_handed_over, 4u);

  // Off: the renderer draws into its own target again.
  set_frame_generation(*r, framegen::kModeOff);
  EXPECT_FALSE(r->framegen.running);
  EXPECT_EQ(frame_generation_mode(*r), framegen::kModeOff);
  queue_interface(*r);
  frame(*r, FrameInput{});
  EXPECT_EQ(offscreen_picture(*r), want);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace windowless_slots
}  // namespace
}  // namespace ov_render
