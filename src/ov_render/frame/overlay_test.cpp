// The interface's presenters hand the overlay a record of their own: what it says at once (the pictures held),
// and what its prepare step makes of it before the frame draws (the frame's quads, the pictures' queue).
#include "ov_render/face/overlay.hpp"

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ov_render {
namespace {

std::vector<std::byte> pixels(std::uint32_t w, std::uint32_t h) { return std::vector<std::byte>(std::size_t{w} * h * 4); }

TEST(OverlayHandOver, APictureWaitingToGoUpCountsAsHeldInEveryLaterRecordUntilTheOverlayHoldsIt) {
  const std::unique_ptr<Renderer> r = testing::offscreen_renderer(32, 16);
  overlay::HandOver first = overlay_hand_over(*r);
  EXPECT_FALSE(first.made);
  EXPECT_EQ(first.screen, (std::pair<std::uint32_t, std::uint32_t>{32, 16}));
  EXPECT_EQ(first.uploads.loaded, (std::array<bool, 2>{false, false}));
  EXPECT_TRUE(overlay::queue_atlas_picture(first, 1, 2, 2, pixels(2, 2))) << "answered at once";
  EXPECT_EQ(first.uploads.loaded, (std::array<bool, 2>{false, true}));
  prepare_overlay(*r, first);
  EXPECT_TRUE(first.uploads.writes.empty());

  // A later step of the same frame, or a frame before the overlay's state is made, still finds it held.
  const overlay::HandOver second = overlay_hand_over(*r);
  EXPECT_EQ(second.uploads.loaded, (std::array<bool, 2>{false, true}));
  EXPECT_TRUE(second.uploads.writes.empty()) << "the record holds only what its own step queues";
}

TEST(OverlayHandOver, TheHandedQuadsAndWritesJoinTheFramesBehindThoseAlreadyThere) {
  const std::unique_ptr<Renderer> r = testing::offscreen_renderer(32, 16);
  overlay::HandOver first = overlay_hand_over(*r);
  overlay::push_rect(first.quads, 1.0f, 1.0f, 4.0f, 4.0f, 0xff0000ffu);
  overlay::queue_layer_write(first, 2, 0, 0, 1, 1, pixels(1, 1));
  EXPECT_TRUE(r->overlay_quads.quads.empty()) << "nothing in the frame's list before the prepare step";
  prepare_overlay(*r, first);
  ASSERT_EQ(r->overlay_quads.quads.size(), 1u);
  EXPECT_TRUE(first.quads.quads.empty());

  overlay::HandOver second = overlay_hand_over(*r);
  overlay::push_rect(second.quads, 8.0f, 2.0f, 4.0f, 4.0f, 0xff00ff00u);
  overlay::queue_layer_write(second, 3, 0, 0, 1, 1, pixels(1, 1));
  prepare_overlay(*r, second);
  ASSERT_EQ(r->overlay_quads.quads.size(), 2u);
  EXPECT_EQ(r->overlay_quads.quads[0].rect[0], 1.0f);
  EXPECT_EQ(r->overlay_quads.quads[1].rect[0], 8.0f) << "the later step's quads drawn over the earlier's";
  const std::vector<overlay::PictureWrite>& waiting = r->overlay_uploads.writes;
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_EQ(waiting[0].layer, 2u);
  EXPECT_EQ(waiting[1].layer, 3u) << "written in the order queued";
}

// The quads are drawn every frame: the frame's emptied list goes to the next record, so a steady frame's list
// allocates nothing.
TEST(OverlayHandOver, TheNextRecordKeepsTheStorageOfAListTheFrameIsDoneWith) {
  const std::unique_ptr<Renderer> r = testing::offscreen_renderer(32, 16);
  for (int frame = 0; frame < 2; ++frame) {
    overlay::HandOver handed = overlay_hand_over(*r);
    for (int i = 0; i < 50; ++i) overlay::push_rect(handed.quads, 1.0f, 1.0f, 4.0f, 4.0f, 0xff0000ffu);
    prepare_overlay(*r, handed);
    r->overlay_quads.reset();  // as the frame leaves it
  }
  const overlay::HandOver next = overlay_hand_over(*r);
  EXPECT_TRUE(next.quads.quads.empty());
  EXPECT_GE(next.quads.quads.capacity(), 50u);
}

}  // namespace
}  // namespace ov_render
