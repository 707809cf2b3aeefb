#include "ov_assets/image/png.hpp"
#include "ov_base/mat4.hpp"
#include "ov_base/testing/source_tree.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program's own run leaves lavapipe's allocations behind when the driver unloads at exit (the test
// programs pin it, a tool does not); they are the driver's, so the leak check is off for the child.
const std::string kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0 ";

int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program for `scene` into a temporary PNG and reads the picture back (or says what failed).
std::expected<ov_assets::image::DecodedImage, std::string> written_shot(const std::string& scene) {
  const std::filesystem::path png =
      std::filesystem::temp_directory_path() / ("render_shots_" + scene + "_" + std::to_string(::getpid()) + ".png");
  const int status =
      run(kNoLeakCheck + ov_base::testing::built_program(OV_RENDER_SHOTS) + " " + scene + " " + png.string());
  if (status != 0) return std::unexpected("render_shots " + scene + " exited with " + std::to_string(status));
  std::ifstream file(png, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::filesystem::remove(png);
  return ov_assets::image::decode_png(bytes);
}

// The pixel a world point of the scene falls on.
std::pair<int, int> pixel_of(const ov_render::Mat4& view_proj, ov_render::Vec4 p, int side) {
  const ov_render::Vec4 c = ov_base::mat4_apply(view_proj, p);
  return {static_cast<int>((c[0] / c[3] * 0.5f + 0.5f) * side), static_cast<int>((0.5f - c[1] / c[3] * 0.5f) * side)};
}

TEST(RenderShots, TheLightSceneIsWrittenAt256AsTheRendererDrawsIt) {
  ov_gpu::testing::loader_lookup();  // points the program's Vulkan loader at lavapipe too
  const auto decoded = written_shot("light");
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  ASSERT_EQ(decoded->width, 256u);
  ASSERT_EQ(decoded->height, 256u);

  // The same scene drawn here: the square's shadow, lit ground beside it, the top of the red sphere.
  auto r = ov_render::testing::offscreen_renderer(256, 256);
  const ov_render::FrameInput input = ov_render::shots::light_input(256, 256, ov_render::shots::Look::Lit);
  ov_render::shots::draw_light(*r, input);
  const auto texels = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  ASSERT_EQ(texels.size(), 256u * 256u);
  const auto& square = ov_render::shots::kSquare;
  const auto& sphere = ov_render::shots::kSpheres[0];
  const ov_render::Vec4 points[3] = {
      {0.5f * (square.x0 + square.x1), 0.0f, 0.5f * (square.z0 + square.z1), 1.0f},
      {-1.5f, 0.0f, -2.0f, 1.0f},
      {sphere.centre[0], sphere.centre[1] + 0.9f * sphere.radius, sphere.centre[2] + 0.3f * sphere.radius, 1.0f}};
  const auto picture = decoded->pixels.bytes();
  std::array<int, 3> green{};
  for (int i = 0; i < 3; ++i) {
    const auto [x, y] = pixel_of(input.camera.view_proj, points[i], 256);
    ASSERT_TRUE(x >= 0 && x < 256 && y >= 0 && y < 256) << "point " << i;
    const auto& t = texels[y * 256 + x];
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(int(picture[(y * 256 + x) * 4 + k]), ov_render::shots::srgb_byte(t[k])) << "point " << i << " channel " << k;
    }
    EXPECT_EQ(int(picture[(y * 256 + x) * 4 + 3]), 255);
    green[i] = picture[(y * 256 + x) * 4 + 1];
  }
  EXPECT_LT(green[0] + 20, green[1]) << "the shadow is darker than the lit ground beside it";
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

TEST(RenderShots, TheLodSceneIsWrittenAt320By240) {
  ov_gpu::testing::loader_lookup();
  const auto decoded = written_shot("lod");
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->width, 320u);
  EXPECT_EQ(decoded->height, 240u);
  // The bottom middle is the nearest cube, drawn at the finest level: green.
  const auto picture = decoded->pixels.bytes();
  const std::size_t at = (std::size_t{235} * 320 + 160) * 4;
  EXPECT_GT(int(picture[at + 1]), int(picture[at]) + 60);
  EXPECT_GT(int(picture[at + 1]), int(picture[at + 2]) + 60);
}

// The temporal upscaler's passes on the GPU (top row) and their twins' run (bottom row) look the same: every
// byte within the output's tolerance of 4 (the sharpening's largest gain on a history 1/255 apart).
TEST(RenderShots, TheTemporalPassesSceneShowsTheGpuAboveItsTwins) {
  ov_gpu::testing::loader_lookup();
  const auto decoded = written_shot("temporal-passes");
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  ASSERT_EQ(decoded->width, 768u);
  ASSERT_EQ(decoded->height, 288u);
  const auto picture = decoded->pixels.bytes();
  const std::size_t half = std::size_t{768} * 144 * 4;
  int most = 0;
  for (std::size_t i = 0; i < half; ++i) {
    if (i % 4 == 3) continue;
    most = std::max(most, std::abs(int(picture[i]) - int(picture[i + half])));
  }
  EXPECT_LE(most, 4);
}

TEST(RenderShots, TheOverlayCardIsWrittenAt256By160) {
  ov_gpu::testing::loader_lookup();
  const auto decoded = written_shot("overlay");
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->width, 256u);
  EXPECT_EQ(decoded->height, 160u);
  // The scale-2 panel's top-left corner is its red corner colour; the slate background is darker than it.
  const auto picture = decoded->pixels.bytes();
  const std::size_t corner = (std::size_t{112} * 256 + 12) * 4, background = (std::size_t{100} * 256 + 250) * 4;
  EXPECT_GT(int(picture[corner]), int(picture[corner + 1]) + 60);
  EXPECT_LT(int(picture[background]), 60);
}

TEST(RenderShots, TheTerrainSceneIsWrittenAt256AsTheRendererDrawsIt) {
  ov_gpu::testing::loader_lookup();
  const auto decoded = written_shot("terrain");
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  ASSERT_EQ(decoded->width, 256u);
  ASSERT_EQ(decoded->height, 256u);

  auto r = ov_render::testing::offscreen_renderer(256, 256);
  ASSERT_TRUE(ov_render::shots::draw_scene(*r, "terrain"));
  const auto texels = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  const auto picture = decoded->pixels.bytes();
  std::size_t ground = 0, mismatched = 0;
  for (std::size_t i = 0; i < texels.size(); ++i) {
    ground += texels[i][0] + texels[i][1] + texels[i][2] > 0.0f ? 1 : 0;
    for (int k = 0; k < 3; ++k) mismatched += picture[i * 4 + k] != ov_render::shots::srgb_byte(texels[i][k]) ? 1 : 0;
  }
  EXPECT_EQ(mismatched, 0u);
  EXPECT_GT(ground, texels.size() / 2) << "the hill and its ground fill most of the picture";
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

#ifdef OV_WATER_SHOT
TEST(RenderShots, TheWaterSceneShowsTheStreamDownTheMiddleBetweenGrassyBanks) {
  ov_gpu::testing::loader_lookup();
  const auto decoded = written_shot("water");
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  ASSERT_EQ(decoded->width, 256u);
  ASSERT_EQ(decoded->height, 256u);
  // Along the middle row: grass (green above red and blue) on both banks, the stream in the middle blue above
  // red, as it mirrors the day's sky (lit plainly, under no sky, it showed its sandy bed: red above blue).
  const auto picture = decoded->pixels.bytes();
  const auto channel = [&](int x, int k) {
    return int(picture[(std::size_t{128} * 256 + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(k)]);
  };
  for (const int x : {20, 60, 196, 236}) {
    EXPECT_GT(channel(x, 1) - channel(x, 0), 12) << "bank at " << x;
    EXPECT_GT(channel(x, 1) - channel(x, 2), 12) << "bank at " << x;
  }
  for (const int x : {124, 128, 132}) EXPECT_GT(channel(x, 2) - channel(x, 0), 20) << "stream at " << x;
}
#endif

TEST(RenderShots, AnUnknownSceneAndABadCommandLineFail) {
  ov_gpu::testing::loader_lookup();
  EXPECT_EQ(run(kNoLeakCheck + ov_base::testing::built_program(OV_RENDER_SHOTS) + " nowhere /dev/null 2>/dev/null"), 1);
  EXPECT_EQ(run(kNoLeakCheck + ov_base::testing::built_program(OV_RENDER_SHOTS) + " light 2>/dev/null"), 2);
}

}  // namespace
