#include "ov_render/passes/post/framegen/passes.hpp"

#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/passes/post/framegen/resources.hpp"
#include "ov_render/testing/shots/framegen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ov_render::framegen {
namespace {

using ov_gpu::testing::Lavapipe;
using ::testing::IsEmpty;

constexpr ov_gpu::TextureFormat kFormat = ov_gpu::TextureFormat::Rgba8Unorm;

// The packed luminance pyramid as the luma passes make it, from RGBA8 pixels.
std::vector<std::vector<std::uint32_t>> luma_twin(const std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t h) {
  std::vector<std::vector<std::uint32_t>> mips;
  std::vector<std::uint32_t> mip0(std::size_t{w} * h);
  const auto lum = [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * w + std::min(x, w - 1)) * 4;
    const float v = static_cast<float>(rgba[i]) / 255.0f * 0.2126f + static_cast<float>(rgba[i + 1]) / 255.0f * 0.7152f +
                    static_cast<float>(rgba[i + 2]) / 255.0f * 0.0722f;
    return static_cast<std::uint32_t>(std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint32_t word = 0;
      for (std::uint32_t k = 0; k < 4; ++k) word |= lum(x + k, y) << (8 * k);
      mip0[std::size_t{y} * w + x] = word;
    }
  }
  mips.push_back(std::move(mip0));
  std::uint32_t fw = w, fh = h;
  for (std::uint32_t l = 1; l < kFlowLevels; ++l) {
    const std::uint32_t mw = std::max(fw / 2, 1u), mh = std::max(fh / 2, 1u);
    const auto& finer = mips.back();
    std::vector<std::uint32_t> mip(std::size_t{mw} * mh);
    const auto at = [&](std::uint32_t x, std::uint32_t y) {
      return finer[std::size_t{std::min(y, fh - 1)} * fw + std::min(x, fw - 1)];
    };
    for (std::uint32_t y = 0; y < mh; ++y) {
      for (std::uint32_t x = 0; x < mw; ++x) {
        std::uint32_t word = 0;
        for (std::uint32_t k = 0; k < 4; ++k) {
          const std::uint32_t fx = std::min(x + k, mw - 1) * 2;
          const std::uint32_t a = at(fx, 2 * y), b = at(fx, 2 * y + 1);
          const std::uint32_t sum = (a & 255u) + ((a >> 8) & 255u) + (b & 255u) + ((b >> 8) & 255u);
          word |= (sum / 4) << (8 * k);
        }
        mip[std::size_t{y} * mw + x] = word;
      }
    }
    mips.push_back(std::move(mip));
    fw = mw;
    fh = mh;
  }
  return mips;
}

template <typename T>
std::vector<T> as(const std::vector<std::byte>& bytes) {
  std::vector<T> out(bytes.size() / sizeof(T));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
  return out;
}

std::vector<std::uint8_t> picture_of(std::uint32_t w, std::uint32_t h, std::int32_t dx, std::int32_t dy) {
  std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const auto c = ground_colour(static_cast<std::int32_t>(x) - dx, static_cast<std::int32_t>(y) - dy);
      for (int k = 0; k < 3; ++k) {
        rgba[(std::size_t{y} * w + x) * 4 + k] = static_cast<std::uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255));
      }
      rgba[(std::size_t{y} * w + x) * 4 + 3] = 255;
    }
  }
  return rgba;
}

struct Vector {
  std::int32_t x, y;
  friend bool operator==(const Vector&, const Vector&) = default;
};

class FramegenPasses : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gpu_ = new Lavapipe(Lavapipe::open());
    pipelines_ = pipelines(gpu_->device, kFormat);
  }
  static void TearDownTestSuite() {
    pipelines_.reset();
    delete gpu_;
    gpu_ = nullptr;
  }
  void TearDown() override {
    gpu_->device.poll(ov_gpu::PollType::Wait);
    EXPECT_THAT(gpu_->errors(), IsEmpty());
    gpu_->clear_errors();
  }

  static std::shared_ptr<const FramegenResources> make(std::uint32_t w, std::uint32_t h, const ShotTargets* targets,
                                                       std::uint32_t n = 1) {
    ResourceInputs in{.display_width = w, .display_height = h, .render_width = w, .render_height = h, .made_frames = n};
    if (targets != nullptr) {
      in.scene_depth = targets->depth_view;
      in.velocity = targets->velocity_view;
    }
    return resources(gpu_->device, gpu_->queue, pipelines_, in);
  }
  static void write_picture(const FramegenResources& r, std::uint32_t slot, const std::vector<std::uint8_t>& rgba) {
    const Size d = r.sizes.display;
    gpu_->queue.write_texture({r.slots[slot].hudless}, std::as_bytes(std::span(rgba)), {0, d.width * 4, 0},
                              {d.width, d.height, 1});
  }
  static std::vector<std::uint32_t> luma_mip(const FramegenResources& r, std::uint32_t slot, std::uint32_t l) {
    const FrameSlot& s = r.slots[slot];
    const std::uint32_t mips = s.luma.mip_level_count();
    const ov_gpu::Texture& t = l < mips ? s.luma : s.luma_tail[l - mips];
    return as<std::uint32_t>(read_level(gpu_->device, gpu_->queue, t, l < mips ? l : 0));
  }
  // The flow from `previous` (slot 2) to `current` (slot 0): every vector inside the border of levels 1 and 0
  // must be `level1` and `level0`; the first three that are not are reported.
  static void expect_flow(const FramegenResources& r, const std::vector<std::uint8_t>& previous,
                          const std::vector<std::uint8_t>& current, Vector level1, Vector level0,
                          const std::string& what) {
    write_picture(r, 2, previous);
    write_picture(r, 0, current);
    ov_gpu::CommandEncoder encoder = gpu_->device.create_command_encoder("flow");
    luma_pyramid(encoder, r, 2);
    luma_pyramid(encoder, r, 0);
    record_flow(encoder, r, 0);
    gpu_->queue.submit({encoder.finish()});
    for (std::uint32_t level : {1u, 0u}) {
      const Size size = r.sizes.flow[level];
      const auto vectors = as<Vector>(read_level(gpu_->device, gpu_->queue, r.flow[level]));
      ASSERT_EQ(vectors.size(), std::size_t{size.width} * size.height);
      const std::uint32_t border = level == 1 ? 1 : 2;
      const Vector want = level == 1 ? level1 : level0;
      int wrong = 0;
      for (std::uint32_t y = border; y + border < size.height; ++y) {
        for (std::uint32_t x = border; x + border < size.width; ++x) {
          const Vector v = vectors[std::size_t{y} * size.width + x];
          if (!(v == want) && ++wrong <= 3) {
            ADD_FAILURE() << what << ", level " << level << " at " << x << ", " << y << ": " << v.x << ", " << v.y;
          }
        }
      }
      EXPECT_EQ(wrong, 0) << what << ", level " << level;
    }
  }

  static Lavapipe* gpu_;
  static std::shared_ptr<const FramegenPipelines> pipelines_;
};

Lavapipe* FramegenPasses::gpu_ = nullptr;
std::shared_ptr<const FramegenPipelines> FramegenPasses::pipelines_;

TEST_F(FramegenPasses, TheLuminancePyramidPacksFourPixelsAWordOnEveryMip) {
  for (const auto& [w, h] : {std::pair{70u, 45u}, std::pair{1u, 1u}}) {
    const auto r = make(w, h, nullptr);
    const std::vector<std::uint8_t> rgba = picture_of(w, h, 0, 0);
    write_picture(*r, 1, rgba);
    ov_gpu::CommandEncoder encoder = gpu_->device.create_command_encoder("luma");
    luma_pyramid(encoder, *r, 1);
    gpu_->queue.submit({encoder.finish()});
    const auto twin = luma_twin(rgba, w, h);
    for (std::uint32_t l = 0; l < kFlowLevels; ++l) {
      EXPECT_EQ(luma_mip(*r, 1, l), twin[l]) << w << " x " << h << " mip " << l;
    }
  }
}

TEST_F(FramegenPasses, TheFlowOfAMovedPictureFindsTheMoveOnLevelsOneAndZero) {
  constexpr std::uint32_t kSide = 128;
  const auto r = make(kSide, kSide, nullptr);
  struct Case {
    std::int32_t dx, dy;
    Vector level1, level0;
  };
  // Vectors point from the current frame to the previous one; a flat picture ties everywhere and keeps the
  // zero start vector.
  for (const Case& c : {Case{6, -4, {-3, 2}, {-6, 4}}, Case{0, 0, {0, 0}, {0, 0}}}) {
    expect_flow(*r, picture_of(kSide, kSide, 0, 0), picture_of(kSide, kSide, c.dx, c.dy), c.level1, c.level0,
                "move " + std::to_string(c.dx) + ", " + std::to_string(c.dy));
  }
}

// A grey picture of two shades: light where `light(x, y)` says, moved by (dx, dy) pixels.
template <typename Light>
std::vector<std::uint8_t> two_shades(std::uint32_t side, std::int32_t dx, std::int32_t dy, Light light) {
  std::vector<std::uint8_t> rgba(std::size_t{side} * side * 4);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const std::uint8_t v = light(static_cast<std::int32_t>(x) - dx, static_cast<std::int32_t>(y) - dy) ? 204 : 51;
      const std::size_t i = (std::size_t{y} * side + x) * 4;
      rgba[i] = rgba[i + 1] = rgba[i + 2] = v;
      rgba[i + 3] = 255;
    }
  }
  return rgba;
}

// Patterns that repeat match equally well at several displacements: the least vertical one wins, then the
// least horizontal one, then the one further up and to the left. Stripes two pixels wide and squares of two
// pixels are flat from luma mip 2 on, so the search only has a choice on level 1, where both repeat every
// second pixel.
TEST_F(FramegenPasses, EqualMatchesTakeTheLeastVerticalThenHorizontalThenLeftmostDisplacement) {
  constexpr std::uint32_t kSide = 128;
  const auto r = make(kSide, kSide, nullptr);
  const auto stripes = [](std::int32_t x, std::int32_t) { return ((x >> 1) & 1) == 0; };
  const auto squares = [](std::int32_t x, std::int32_t y) { return (((x >> 1) + (y >> 1)) & 1) == 0; };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> previous, current;
    Vector level1, level0;
  };
  const std::vector<Case> cases = {
      // Moved 2 to the left: on level 1 the stripes match one to the right as well as one to the left.
      {"stripes moved left", two_shades(kSide, 0, 0, stripes), two_shades(kSide, -2, 0, stripes), {-1, 0}, {-2, 0}},
      {"stripes moved right", two_shades(kSide, 0, 0, stripes), two_shades(kSide, 2, 0, stripes), {-1, 0}, {-2, 0}},
      // Moved 2 down: a step up or down matches as well as a step to either side, and no vertical step wins.
      {"squares moved down", two_shades(kSide, 0, 0, squares), two_shades(kSide, 0, 2, squares), {-1, 0}, {-2, 0}},
      {"squares moved left", two_shades(kSide, 0, 0, squares), two_shades(kSide, -2, 0, squares), {-1, 0}, {-2, 0}},
  };
  for (const Case& c : cases) expect_flow(*r, c.previous, c.current, c.level1, c.level0, c.what);
}

TEST_F(FramegenPasses, ThePrepareDilatesTheNearestMotionAndScattersDepthToThePreviousFrame) {
  constexpr std::uint32_t kW = 64, kH = 48;
  const ShotTargets targets = shot_targets(gpu_->device, kW, kH);
  const auto r = make(kW, kH, &targets);
  ShotFrame f = shot_frame(kW, kH, 1, false);
  // A pixel moving too far counts as still; rain over a few pixels marks them as without history.
  f.velocity[5 * kW + 5] = {4.5f, 0.0f, 0.0f, 0.0f};
  f.depth[5 * kW + 5] = 0.2f;
  for (std::uint32_t x = 10; x < 14; ++x) f.velocity[40 * kW + x][2] = 0.6f;
  load_frame(gpu_->device, gpu_->queue, *r, targets, 1, f);

  const auto half = as<std::uint16_t>(read_level(gpu_->device, gpu_->queue, r->slots[1].motion));
  const auto depth = as<float>(read_level(gpu_->device, gpu_->queue, r->slots[1].depth));
  const auto scattered = as<std::uint32_t>(
      ov_gpu::testing::read_buffer(*gpu_, r->slots[1].previous_depth, std::uint64_t{kW} * kH * 4));
  std::vector<std::uint32_t> twin_scatter(std::size_t{kW} * kH, 0);
  const std::array<std::array<int, 2>, 8> around = {{{1, 0}, {0, 1}, {0, -1}, {-1, 0}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}}};
  int mismatches = 0;
  for (std::uint32_t y = 0; y < kH; ++y) {
    for (std::uint32_t x = 0; x < kW; ++x) {
      const std::size_t i = std::size_t{y} * kW + x;
      float nearest = f.depth[i];
      std::size_t at = i;
      for (const auto& o : around) {
        const int qx = static_cast<int>(x) + o[0], qy = static_cast<int>(y) + o[1];
        if (qx < 0 || qy < 0 || qx >= static_cast<int>(kW) || qy >= static_cast<int>(kH)) continue;
        const std::size_t q = static_cast<std::size_t>(qy) * kW + static_cast<std::size_t>(qx);
        if (f.depth[q] > nearest) {
          nearest = f.depth[q];
          at = q;
        }
      }
      std::array<float, 4> v = f.velocity[at];
      if (!(std::fabs(v[0]) < 4.0f && std::fabs(v[1]) < 4.0f)) v[0] = v[1] = 0.0f;
      const float b = std::max(f.velocity[i][2], v[2]);
      const std::array<float, 3> got = {shots::half_to_float(half[i * 4]), shots::half_to_float(half[i * 4 + 1]),
                                        shots::half_to_float(half[i * 4 + 2])};
      if (std::fabs(got[0] - v[0]) > 1e-3f || std::fabs(got[1] - v[1]) > 1e-3f || std::fabs(got[2] - b) > 1e-3f ||
          depth[i] != nearest) {
        if (++mismatches < 5) ADD_FAILURE() << "prepare at " << x << ", " << y;
      }
      const bool moving = std::hypot(v[0] * kW, v[1] * kH) > 0.1f;
      const float qx = (static_cast<float>(x) + 0.5f) / kW + (moving ? v[0] : 0.0f);
      const float qy = (static_cast<float>(y) + 0.5f) / kH + (moving ? v[1] : 0.0f);
      const float px = qx * kW - 0.5f, py = qy * kH - 0.5f;
      const int bx = static_cast<int>(std::floor(px)), by = static_cast<int>(std::floor(py));
      const float fx = px - static_cast<float>(bx), fy = py - static_cast<float>(by);
      std::uint32_t bits = 0;
      std::memcpy(&bits, &nearest, 4);
      for (int j = 0; j < 4; ++j) {
        const int ox = j & 1, oy = j >> 1;
        const float w = (ox ? fx : 1 - fx) * (oy ? fy : 1 - fy);
        const int tx = bx + ox, ty = by + oy;
        if (w <= 0.001f || tx < 0 || ty < 0 || tx >= static_cast<int>(kW) || ty >= static_cast<int>(kH)) continue;
        std::uint32_t& slot = twin_scatter[static_cast<std::size_t>(ty) * kW + static_cast<std::size_t>(tx)];
        slot = std::max(slot, bits);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(scattered, twin_scatter);
}

// The made frame of the scene: ground with the square 8 pixels right of where frame 0 had it.
std::vector<std::uint8_t> halfway_twin(std::uint32_t w, std::uint32_t h) {
  ShotFrame f = shot_frame(w, h, 0, false);
  std::vector<std::uint8_t> out = f.picture;
  const std::int32_t left = square_left(w) + kSquareMove / 2, top = square_top(h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const auto xi = static_cast<std::int32_t>(x), yi = static_cast<std::int32_t>(y);
      const bool square = xi >= left && xi < left + kSquareSide && yi >= top && yi < top + kSquareSide;
      const auto c = square ? kSquareColour : ground_colour(xi, yi);
      for (int k = 0; k < 3; ++k) {
        out[(std::size_t{y} * w + x) * 4 + k] = static_cast<std::uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255));
      }
    }
  }
  return out;
}

// The interface laid over a picture as premultiplied alpha.
std::vector<std::uint8_t> composite_twin(const ShotFrame& f) {
  std::vector<std::uint8_t> out(f.picture.size());
  for (std::size_t i = 0; i < out.size(); i += 4) {
    const float a = f.interface_layer[i + 3] / 255.0f;
    for (int k = 0; k < 3; ++k) {
      out[i + k] = static_cast<std::uint8_t>(std::lround(
          std::clamp(f.picture[i + k] / 255.0f * (1 - a) + f.interface_layer[i + k] / 255.0f, 0.0f, 1.0f) * 255));
    }
    out[i + 3] = static_cast<std::uint8_t>(std::lround((f.picture[i + 3] / 255.0f * (1 - a) + a) * 255));
  }
  return out;
}

TEST_F(FramegenPasses, TheMadeFrameShowsTheSquareHalfwayAndTheCompositesLayTheInterface) {
  constexpr std::uint32_t kW = 128, kH = 96;
  const ShotPictures shot = shot_pictures(gpu_->device, gpu_->queue, kW, kH);
  ASSERT_EQ(shot.made.size(), std::size_t{kW} * kH * 4);
  const ShotFrame frame0 = shot_frame(kW, kH, 0, true), frame1 = shot_frame(kW, kH, 1, true);
  // The real pictures: within 1 of the premultiplied composite.
  for (const auto& [got, frame] : {std::pair{&shot.previous, &frame0}, std::pair{&shot.next, &frame1}}) {
    const std::vector<std::uint8_t> want = composite_twin(*frame);
    int worst = 0;
    for (std::size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(int{(*got)[i]} - int{want[i]}));
    EXPECT_LE(worst, 1);
  }
  // The made frame, away from the interface and a 2-pixel band around the square's edges.
  ShotFrame plain = shot_frame(kW, kH, 0, false);
  const std::vector<std::uint8_t> want = halfway_twin(kW, kH);
  const std::int32_t left = square_left(kW) + kSquareMove / 2, top = square_top(kH);
  double error = 0;
  std::size_t counted = 0;
  for (std::uint32_t y = 0; y < kH; ++y) {
    for (std::uint32_t x = 0; x < kW; ++x) {
      const std::size_t i = (std::size_t{y} * kW + x) * 4;
      if (frame0.interface_layer[i + 3] != 0) continue;
      const auto xi = static_cast<std::int32_t>(x), yi = static_cast<std::int32_t>(y);
      const bool near_edge = (std::abs(xi - left) <= 2 || std::abs(xi - (left + kSquareSide)) <= 2 ||
                              std::abs(yi - top) <= 2 || std::abs(yi - (top + kSquareSide)) <= 2) &&
                             xi >= left - 3 && xi <= left + kSquareSide + 3 && yi >= top - 3 &&
                             yi <= top + kSquareSide + 3;
      if (near_edge) continue;
      for (int k = 0; k < 3; ++k) error += std::abs(int{shot.made[i + k]} - int{want[i + k]});
      counted += 3;
    }
  }
  EXPECT_LE(error / static_cast<double>(counted), 4.0) << "mean error in 1/255";
  // The uncovered strip (where frame 0's square was and the made one is not) is ground.
  const std::uint32_t y = static_cast<std::uint32_t>(top + kSquareSide / 2);
  for (std::int32_t x = square_left(kW) + 1; x < left - 2; ++x) {
    const std::size_t i = (std::size_t{y} * kW + static_cast<std::uint32_t>(x)) * 4;
    EXPECT_NEAR(shot.made[i + 1], want[i + 1], 6) << x;
  }
  (void)plain;
}

TEST_F(FramegenPasses, AMadeFrameWithoutConsecutiveFramesIsTheNearerRealPicture) {
  constexpr std::uint32_t kW = 64, kH = 64;
  const ShotTargets targets = shot_targets(gpu_->device, kW, kH);
  const auto r = make(kW, kH, &targets);
  load_frame(gpu_->device, gpu_->queue, *r, targets, 2, shot_frame(kW, kH, 0, false));
  load_frame(gpu_->device, gpu_->queue, *r, targets, 0, shot_frame(kW, kH, 1, false));
  for (const float t : {0.5f, 0.25f}) {
    write_frame_uniform(gpu_->queue, *r, 0, t, 0.1f, 0.7673270f, 0);
    ov_gpu::CommandEncoder encoder = gpu_->device.create_command_encoder("made");
    luma_pyramid(encoder, *r, 2);
    luma_pyramid(encoder, *r, 0);
    record_flow(encoder, *r, 0);
    made_frame(encoder, *r, 0, 0);
    gpu_->queue.submit({encoder.finish()});
    const auto made = as<std::uint16_t>(read_level(gpu_->device, gpu_->queue, r->made[0]));
    const ShotFrame nearer = shot_frame(kW, kH, t >= 0.5f ? 1 : 0, false);
    int worst = 0;
    for (std::size_t p = 0; p < std::size_t{kW} * kH; ++p) {
      for (int k = 0; k < 3; ++k) {
        const int got = static_cast<int>(std::lround(shots::half_to_float(made[p * 4 + k]) * 255.0f));
        worst = std::max(worst, std::abs(got - int{nearer.picture[p * 4 + k]}));
      }
      EXPECT_EQ(shots::half_to_float(made[p * 4 + 3]), 0.0f);
    }
    EXPECT_LE(worst, 0) << "t " << t;
  }
}

// Three made frames a real frame: each has its own uniform, picture, colour pyramid and groups, so that made
// frame 2 reads its own position even when made frame 0's is written after it.
TEST_F(FramegenPasses, EachOfThreeMadeFramesReadsItsOwnUniformIntoItsOwnPicture) {
  constexpr std::uint32_t kW = 48, kH = 32;
  const ShotTargets targets = shot_targets(gpu_->device, kW, kH);
  const auto r = make(kW, kH, &targets, 3);
  ASSERT_EQ(r->made_frames, 3u);
  EXPECT_EQ(r->frame_uniforms.size(), 3u);
  EXPECT_EQ(r->made.size(), 3u);
  EXPECT_EQ(r->colour_pyramids.size(), 3u);
  EXPECT_EQ(r->colour_pyramid_groups.size(), 3u);
  for (const SlotGroups& g : r->slot_groups) EXPECT_EQ(g.made.size(), 3u);
  load_frame(gpu_->device, gpu_->queue, *r, targets, 2, shot_frame(kW, kH, 0, false));
  load_frame(gpu_->device, gpu_->queue, *r, targets, 0, shot_frame(kW, kH, 1, false));
  // No consecutive frames: each made picture is the real one nearer its own position.
  write_frame_uniform(gpu_->queue, *r, 2, 0.25f, 0.1f, 0.7673270f, 0);
  write_frame_uniform(gpu_->queue, *r, 0, 0.75f, 0.1f, 0.7673270f, 0);
  write_frame_uniform(gpu_->queue, *r, 1, 0.5f, 0.1f, 0.7673270f, 0);
  ov_gpu::CommandEncoder encoder = gpu_->device.create_command_encoder("made");
  luma_pyramid(encoder, *r, 2);
  luma_pyramid(encoder, *r, 0);
  record_flow(encoder, *r, 0);
  for (std::uint32_t k = 0; k < 3; ++k) made_frame(encoder, *r, 0, k);
  gpu_->queue.submit({encoder.finish()});
  for (const auto& [k, nearer] : {std::pair{0u, 1}, std::pair{1u, 1}, std::pair{2u, 0}}) {
    const auto made = as<std::uint16_t>(read_level(gpu_->device, gpu_->queue, r->made[k]));
    ASSERT_EQ(made.size(), std::size_t{kW} * kH * 4);
    const ShotFrame want = shot_frame(kW, kH, nearer, false);
    int worst = 0;
    for (std::size_t p = 0; p < std::size_t{kW} * kH; ++p) {
      for (int c = 0; c < 3; ++c) {
        const int got = static_cast<int>(std::lround(shots::half_to_float(made[p * 4 + c]) * 255.0f));
        worst = std::max(worst, std::abs(got - int{want.picture[p * 4 + c]}));
      }
    }
    EXPECT_EQ(worst, 0) << "made frame " << k;
  }
}

// A real frame whose whole ground is shifted by (dx, dy) pixels at one depth, with no motion at all: the game
// claims nothing moved while the optical flow sees the shift.
ShotFrame still_ground(std::uint32_t w, std::uint32_t h, std::int32_t dx, std::int32_t dy) {
  const std::size_t pixels = std::size_t{w} * h;
  return {.picture = picture_of(w, h, dx, dy),
          .interface_layer = std::vector<std::uint8_t>(pixels * 4, 0),
          .depth = std::vector<float>(pixels, kGroundDepth),
          .velocity = std::vector<std::array<float, 4>>(pixels, {0.0f, 0.0f, 0.0f, 0.0f})};
}

using Rgb = std::array<float, 3>;

Rgb mixed(const Rgb& a, const Rgb& b, float k) {
  return {a[0] * (1 - k) + b[0] * k, a[1] * (1 - k) + b[1] * k, a[2] * (1 - k) + b[2] * k};
}

// The made frame's likeness of two colours: the dot product of both scaled by the longer one's length.
float likeness(const Rgb& a, const Rgb& b) {
  const float m = std::max(std::hypot(a[0], a[1], a[2]), std::hypot(b[0], b[1], b[2]));
  if (m == 0.0f) return 1.0f;
  return (a[0] / m) * (b[0] / m) + (a[1] / m) * (b[1] / m) + (a[2] / m) * (b[2] / m);
}

// A young run of frames trusts the game's vectors alone: however well the flow matches the two pictures, it
// only starts to weigh in once ten consecutive frames have been interpolated.
TEST_F(FramegenPasses, BelowTenConsecutiveFramesTheFlowNeverOutweighsTheGameVectors) {
  constexpr std::uint32_t kSide = 128;
  constexpr std::int32_t kDx = 6, kDy = -4;  // the flow finds (−6, 4): from the current picture to the previous
  const ShotTargets targets = shot_targets(gpu_->device, kSide, kSide);
  const auto r = make(kSide, kSide, &targets);
  const ShotFrame previous = still_ground(kSide, kSide, 0, 0), current = still_ground(kSide, kSide, kDx, kDy);
  load_frame(gpu_->device, gpu_->queue, *r, targets, 2, previous);
  load_frame(gpu_->device, gpu_->queue, *r, targets, 0, current);
  const auto colour = [&](const ShotFrame& f, std::int32_t x, std::int32_t y) {
    const std::size_t i = (static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 4;
    return Rgb{f.picture[i] / 255.0f, f.picture[i + 1] / 255.0f, f.picture[i + 2] / 255.0f};
  };
  const auto made_at = [&](std::uint32_t consecutive) {
    write_frame_uniform(gpu_->queue, *r, 0, 0.5f, 0.1f, 0.7673270f, consecutive);
    ov_gpu::CommandEncoder encoder = gpu_->device.create_command_encoder("made");
    luma_pyramid(encoder, *r, 2);
    luma_pyramid(encoder, *r, 0);
    record_flow(encoder, *r, 0);
    made_frame(encoder, *r, 0, 0);
    gpu_->queue.submit({encoder.finish()});
    return as<std::uint16_t>(read_level(gpu_->device, gpu_->queue, r->made[0]));
  };
  const auto got = [](const std::vector<std::uint16_t>& made, std::int32_t x, std::int32_t y) {
    const std::size_t i = (static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 4;
    return Rgb{shots::half_to_float(made[i]), shots::half_to_float(made[i + 1]), shots::half_to_float(made[i + 2])};
  };
  const auto off = [](const Rgb& a, const Rgb& b) {
    return std::max({std::fabs(a[0] - b[0]), std::fabs(a[1] - b[1]), std::fabs(a[2] - b[2])});
  };
  constexpr float kTolerance = 2e-3f;  // half-float storage of the made picture

  // With the game's vectors all zero and one depth, nothing is uncovered: the game's colour is the even blend
  // of both pictures at the pixel, over the whole picture, and nothing is left to inpaint.
  for (const std::uint32_t consecutive : {1u, 9u}) {
    const std::vector<std::uint16_t> made = made_at(consecutive);
    ASSERT_EQ(made.size(), std::size_t{kSide} * kSide * 4);
    float worst = 0;
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(kSide); ++y) {
      for (std::int32_t x = 0; x < static_cast<std::int32_t>(kSide); ++x) {
        worst = std::max(worst, off(got(made, x, y), mixed(colour(previous, x, y), colour(current, x, y), 0.5f)));
        EXPECT_EQ(shots::half_to_float(made[(static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 4 + 3]),
                  0.0f);
      }
    }
    EXPECT_LE(worst, kTolerance) << consecutive << " consecutive frames";
  }

  // From the tenth frame on the flow's colour (both pictures at the shifted places, which agree) takes over as
  // far as the two pictures at the pixel differ. Inside the borders the flow is the shift exactly.
  const std::vector<std::uint16_t> made = made_at(10);
  constexpr std::int32_t kMargin = 32;
  float worst = 0;
  std::size_t flow_shows = 0, counted = 0;
  for (std::int32_t y = kMargin; y + kMargin < static_cast<std::int32_t>(kSide); ++y) {
    for (std::int32_t x = kMargin; x + kMargin < static_cast<std::int32_t>(kSide); ++x) {
      const Rgb pg = colour(previous, x, y), cg = colour(current, x, y);
      const Rgb po = colour(previous, x + kDx / 2 - kDx, y + kDy / 2 - kDy), co = colour(current, x + kDx / 2, y + kDy / 2);
      const Rgb game = mixed(pg, cg, 0.5f), flow = mixed(po, co, 0.5f);
      const float bias = std::clamp(std::max(0.001f, likeness(pg, cg)) / std::max(0.001f, likeness(po, co)), 0.0f, 1.0f);
      const Rgb want = mixed(flow, game, bias);
      worst = std::max(worst, off(got(made, x, y), want));
      flow_shows += off(want, game) > 4 * kTolerance ? 1 : 0;
      ++counted;
    }
  }
  EXPECT_LE(worst, kTolerance);
  // The scene is one where the rule matters: the flow moves a good share of the pixels off the game's blend.
  EXPECT_GT(flow_shows * 4, counted) << flow_shows << " of " << counted;
}

}  // namespace
}  // namespace ov_render::framegen
