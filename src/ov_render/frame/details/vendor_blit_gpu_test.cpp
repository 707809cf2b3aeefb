/*
 * Draws the vendor blit scene at two sharpness values with one offscreen renderer and compares the
 * output read back with a picture computed on the CPU. The expected picture starts from the graded
 * texture of the same draw, so only the blit itself is under test.
 */
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/temporal_twin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ov_render {
namespace {

namespace blit_twin = testing::temporal_twin;

// The graded picture as the blit reads it: RGBA8 values 0..1.
blit_twin::Picture graded_picture(Renderer& r) {
  const std::vector<std::byte> bytes = testing::read_level(r, r.chain.post->graded.texture);
  const ov_gpu::Extent3d size = r.chain.post->graded.texture.size();
  blit_twin::Picture p(size.width, size.height);
  for (std::size_t i = 0; i < p.texels.size(); ++i) {
    // Texel i starts at byte i * 4, and a byte of 51 reads as 51 / 255 = 0.2.
    const auto v = [&](std::size_t c) { return std::to_integer<int>(bytes[i * 4 + c]) / 255.0f; };
    p.texels[i] = {v(0), v(1), v(2), v(3)};
  }
  return p;
}

// The scene "vendor-blit": sharpening 32 is a copy of the vendor's output (±1), the scene's 0.1 its twin's
// sharpened picture (±1), and the sharpening changes the picture where it has edges.
TEST(VendorBlitScene, ThirtyTwoCopiesAndTheScenesSharpeningMatchesItsTwin) {
  std::unique_ptr<Renderer> r = testing::offscreen_renderer(64, 48);
  std::vector<std::vector<std::uint8_t>> shown;
  // The order matters below: `shown[0]` is the copy and `shown[1]` the sharpened picture.
  for (const float sharpness : {32.0f, shots::kVendorBlitSharpness}) {
    shots::draw_vendor_blit_scene(*r, sharpness);
    const blit_twin::Picture graded = graded_picture(*r);
    const blit_twin::Picture want = sharpness >= 32.0f ? graded : blit_twin::rcas(graded, sharpness);
    const std::vector<std::uint8_t> got = shots::read_output_rgb(*r);
    // Stops the test before the loop indexes `got` with a wrong size; 64 * 48 * 3 is 9216 channel
    // bytes.
    ASSERT_EQ(got.size(), std::size_t{64} * 48 * 3);
    std::size_t off = 0;
    for (std::size_t i = 0; i < want.texels.size(); ++i) {
      const blit_twin::vec4& t = want.texels[i];
      const float c[3] = {t.x, t.y, t.z};
      for (std::size_t k = 0; k < 3; ++k) {
        // Clamped before rounding, as an 8-bit output can't hold values outside 0..1; 0.5 gives
        // 127.5, which rounds to 128.
        const int expected = static_cast<int>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
        // Adds one for each channel more than one step off, so a bad picture gives one failure
        // with a count.
        off += std::abs(static_cast<int>(got[i * 3 + k]) - expected) > 1;
      }
    }
    EXPECT_EQ(off, 0u) << "sharpening " << sharpness;
    shown.push_back(got);
  }
  std::size_t changed = 0;
  // Counts channels, not pixels: a texel that differs in red, green and blue adds three.
  for (std::size_t i = 0; i < shown[0].size(); ++i) changed += shown[0][i] != shown[1][i];
  EXPECT_GT(changed, 20u);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
