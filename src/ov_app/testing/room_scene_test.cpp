// The sample town's room on lavapipe through the game's paths (`ov_app/testing/room_scene.hpp`): a house of the
// first street seen from inside by day with its west door open, held to the picture kept beside the scene (the
// mean difference of the colour channels at most 2 of 255), and checked where it matters: the interiors
// presenter hands the room, its openings and its hearth's flame to the renderer, the open leaf stands swung into
// the room where its hinge turns it, the room's own walls close it round the viewer, and the hearth lights
// the floor about it. A change that moves the room's look on purpose writes the picture anew with the shot
// tool, and a person looks at it before it is kept:
//
//   build/test/tools/render_shots/render_shots room src/ov_app/testing/pictures/room.png
#include "ov_app/testing/room_scene.hpp"

#include "ov_app/testing/kept_picture.hpp"
#include "ov_app/testing/picture_suite.hpp"
#include "ov_base/mat4.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace ov_app::testing {
namespace {

constexpr int kRoomWidth = 256;
constexpr int kRoomHeight = 192;

struct RoomDrawn {
  RoomShot shot;
  std::vector<std::array<float, 4>> texels;
};

class RoomPicture : public ov_app::testing::PictureSuite<kRoomWidth, kRoomHeight> {
 protected:
  static RoomDrawn draw(bool lit) {
    RoomDrawn d{draw_sample_room(*renderer_, lit), {}};
    d.texels = ov_render::shots::read_rgba16f(*renderer_, renderer_->hdr_scene);
    return d;
  }
};

// The pixel a world point falls on, none off the picture.
std::optional<std::array<int, 2>> pixel_of(const RoomShot& shot, const std::array<double, 3>& p) {
  const ov_render::Vec4 c = ov_base::mat4_apply(
      shot.input.camera.view_proj,
      ov_render::Vec4{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), 1.0f});
  if (!(c[3] > 0.0f)) return std::nullopt;
  const int x = static_cast<int>((c[0] / c[3] * 0.5f + 0.5f) * kRoomWidth);
  const int y = static_cast<int>((0.5f - c[1] / c[3] * 0.5f) * kRoomHeight);
  if (x < 0 || x >= kRoomWidth || y < 0 || y >= kRoomHeight) return std::nullopt;
  return std::array<int, 2>{x, y};
}

std::array<float, 4> at(const RoomDrawn& d, std::array<int, 2> px) {
  return d.texels[static_cast<std::size_t>(px[1]) * kRoomWidth + static_cast<std::size_t>(px[0])];
}

float sum(const std::array<float, 4>& c) { return c[0] + c[1] + c[2]; }

TEST_F(RoomPicture, TheRoomSeenFromInsideWithItsDoorOpenMatchesItsKeptPictureLitByItsHearth) {
  const RoomDrawn lit = draw(true);
  const auto diff = kept_picture_difference(lit.texels, kRoomWidth, kRoomHeight, kept_pictures() / "room.png");
  EXPECT_TRUE(diff.has_value()) << (diff ? "" : diff.error());
  EXPECT_LE(diff.value_or(255.0), 2.0);

  // The viewer stands in the room, and the presenter handed one building at least (the room's), its room, its
  // two doors and windows, and a flame.
  EXPECT_TRUE(lit.shot.inside);
  EXPECT_GE(lit.shot.counts[0], 1u);
  EXPECT_GE(lit.shot.counts[1], 1u);
  EXPECT_GE(lit.shot.counts[2], 1u);
  EXPECT_GE(lit.shot.counts[3], 1u);

  // The open leaf's outer edge, swung into the room, shows the leaf's planks: timber, warmer than blue.
  const auto leaf = pixel_of(lit.shot, lit.shot.leaf_edge);
  ASSERT_TRUE(leaf.has_value());
  const std::array<float, 4> plank = at(lit, *leaf);
  EXPECT_GT(plank[0], plank[2]) << "timber";

  // The hearth lights the floor about it: with its flames out the same floor is darker.
  const RoomDrawn dark = draw(false);
  const std::array<double, 3> floor{lit.shot.flame[0] + 0.9, lit.shot.flame[1] - 0.45, lit.shot.flame[2]};
  const auto by_fire = pixel_of(lit.shot, floor);
  ASSERT_TRUE(by_fire.has_value());
  EXPECT_GT(sum(at(lit, *by_fire)), 1.2f * sum(at(dark, *by_fire)));
  EXPECT_GT(at(lit, *by_fire)[0], at(lit, *by_fire)[2]) << "the fire's light is warm";
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::testing
