/*
 * Runs the renderer's own frame generation over a `FrameGeneration` table whose calls land in a
 * scripted Streamline, then checks what the script recorded. The fixture shares one Lavapipe
 * device across its tests and gives each test a new script, table, textures and mode host. `start`
 * sets a mode and waits until it is ready, and `frame` then takes one frame from the worker,
 * records it, submits it and hands it over. Expected matrices and camera values are worked out
 * here with separate formulas. The last test needs no fixture and covers a table with no
 * Streamline behind it.
 */
#include "ov_vendor/sl_dlssg.hpp"

#include "ov_gpu/raw.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/passes/post/framegen/state.hpp"
#include "ov_render/testing/picture_surface.hpp"
#include "ov_vendor/camera.hpp"
#include "ov_vendor/testing/fake_streamline.hpp"
#include "ov_vendor/testing/recorded_log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace ov_vendor::sl_dlssg {
namespace {

using ov_gpu::testing::Lavapipe;
using ov_render::framegen::FramegenState;
using ov_render::framegen::Size;
using ov_render::framegen::VendorCamera;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Mat4 = camera::Mat4;

constexpr Size kDisplay{64, 48};
// Smaller than the display in both directions, so a tag that carries the wrong one of the two
// sizes fails the extent checks.
constexpr Size kRender{40, 30};
// The id that the recorded options, constants, tags and release are all expected to carry.
constexpr std::uint32_t kViewport = 0x4F560001;
constexpr Mat4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// c = a · b, column-vector convention, m[c * 4 + r].
Mat4 product(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      double sum = 0;
      // Row r of a times column c of b, so b is the transform applied first. The sum runs in
      // double and is rounded to float once per element.
      for (int k = 0; k < 4; ++k) sum += static_cast<double>(a[k * 4 + r]) * static_cast<double>(b[c * 4 + k]);
      out[static_cast<std::size_t>(c * 4 + r)] = static_cast<float>(sum);
    }
  }
  return out;
}

// A reversed-depth perspective with an infinite far plane (x and y scales, near plane) after a view turned by
// `yaw` about the up axis and placed at `eye`.
Mat4 view_projection(float fx, float fy, float near_plane, float yaw, std::array<float, 3> eye) {
  // Clip w is -z and clip z is the near plane, so depth is near / -z: with a near plane of 0.25, a
  // point at z = -0.25 has depth 1, one at z = -1 has 0.25, and depth falls towards 0 with
  // distance.
  const Mat4 projection{fx, 0, 0, 0, 0, fy, 0, 0, 0, 0, 0, -1, 0, 0, near_plane, 0};
  const float c = std::cos(yaw), s = std::sin(yaw);
  const Mat4 turn{c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1};
  const Mat4 move{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -eye[0], -eye[1], -eye[2], 1};
  // The move comes first, then the turn, then the projection. A turn keeps lengths, so the first
  // three entries of rows 0, 1 and 3 have lengths fx, fy and 1, and column 3, row 2 is the near
  // plane. `expect_camera` recovers its values from these.
  return product(projection, product(turn, move));
}

void expect_near(const Mat4& got, const Mat4& want, const char* what) {
  for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << what << " element " << i;
}

// The camera part of the constants, written out from the formulas: sx, sy, sf the lengths of rows 0, 1 and 3
// of the matrix (their first three entries, at least 1e-20), n its column 3, row 2.
void expect_camera(const camera::SlConstants& got, const Mat4& m, std::array<float, 3> position,
                   std::array<float, 2> jitter, bool reset) {
  // Storage is by column, so the entries of one row lie four apart.
  const std::array<float, 3> r0{m[0], m[4], m[8]}, r1{m[1], m[5], m[9]}, r3{m[3], m[7], m[11]};
  const auto length = [](const std::array<float, 3>& v) {
    // The floor keeps the divisions below defined when a row is zero. The identity's row 3 starts
    // with three zeros, so sf becomes 1e-20 and the expected forward vector is 0 / 1e-20 = 0.
    return std::max(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1e-20f);
  };
  const float sx = length(r0), sy = length(r1), sf = length(r3), n = m[14];
  expect_near(got.camera_view_to_clip, {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 0, -1, 0, 0, n, 0}, "view to clip");
  expect_near(got.clip_to_lens_clip, kIdentity, "clip to lens clip");
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(got.camera_right[i], r0[i] / sx, 1e-5f);
    EXPECT_NEAR(got.camera_up[i], r1[i] / sy, 1e-5f);
    EXPECT_NEAR(got.camera_fwd[i], r3[i] / sf, 1e-5f);
  }
  EXPECT_EQ(got.camera_pos, position);
  EXPECT_EQ(got.jitter_offset, jitter);
  EXPECT_EQ(got.reset, reset);
  EXPECT_FLOAT_EQ(got.camera_near, n);
  EXPECT_FLOAT_EQ(got.camera_far, 100000.0f);
  // The vertical angle: a y scale of 1.6 gives 2 · atan(0.625), about 1.117 radians. With an x
  // scale of 1.2 the aspect ratio below is 1.6 / 1.2 = 1.333, the same as the display's 64 / 48.
  EXPECT_NEAR(got.camera_fov, 2.0f * std::atan(1.0f / sy), 1e-6f);
  EXPECT_NEAR(got.camera_aspect_ratio, sy / sx, 1e-6f);
  EXPECT_EQ(got.mvec_scale, (std::array<float, 2>{1, 1}));
  EXPECT_EQ(got.motion_vectors_invalid_value, 3.40282347e38f);
  EXPECT_TRUE(got.depth_inverted);
  EXPECT_TRUE(got.camera_motion_included);
  EXPECT_EQ(got.min_relative_linear_depth_object_separation, 40.0f);
}

// A DLSS mode of the renderer's frame generation run through this table over the scripted Streamline, on a
// window whose worker presents the frames, with a render size below the display size.
class FrameGenerationOverStreamline : public ::testing::Test {
 protected:
  // Opened once for the whole suite, which is why `TearDown` has to leave the device idle and its
  // error list empty for the next test.
  static void SetUpTestSuite() { gpu_ = new Lavapipe(Lavapipe::open()); }
  static void TearDownTestSuite() {
    delete gpu_;
    gpu_ = nullptr;
  }
  void SetUp() override {
    const ov_gpu::Device& device = gpu_->device;
    // The renderer's own kinds: a depth attachment it samples, a velocity it renders and samples.
    depth_ = device.create_texture({.label = "depth",
                                    .size = {kRender.width, kRender.height, 1},
                                    .format = ov_gpu::TextureFormat::Depth32Float,
                                    .usage = ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::RenderAttachment});
    velocity_ = device.create_texture({.label = "velocity",
                                       .size = {kRender.width, kRender.height, 1},
                                       .format = ov_gpu::TextureFormat::Rgba16Float,
                                       .usage = ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::RenderAttachment});
    host_.device = device;
    host_.queue = gpu_->queue;
    host_.surface = surface_ = std::make_shared<ov_render::testing::PictureSurface>(device, kDisplay.width, kDisplay.height);
    host_.description = {.format = ov_gpu::TextureFormat::Rgba8UnormSrgb,
                         .width = kDisplay.width,
                         .height = kDisplay.height,
                         .present_mode = ov_gpu::PresentMode::Immediate};
    host_.inputs = {.depth = depth_.create_view(),
                    .velocity = velocity_.create_view(),
                    .display = kDisplay,
                    .render = kRender,
                    .depth_target = depth_,
                    .velocity_target = velocity_};
    host_.vendor = &table_;
  }
  void TearDown() override {
    // The mode ends before the wait and the error check, so that GPU errors from its release count
    // against this test too.
    modes_.running.reset();
    gpu_->device.poll(ov_gpu::PollType::Wait);
    EXPECT_THAT(gpu_->errors(), IsEmpty());
    gpu_->clear_errors();
  }
  // The renderer gets ready over several polls, so this sleeps a millisecond between them. The
  // reference points into `modes_.running` and is dead once that is reset.
  FramegenState& start(std::uint8_t mode) {
    ov_render::framegen::set_mode(modes_, host_, mode);
    FramegenState& s = *modes_.running;
    while (!ov_render::framegen::poll_ready(s)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return s;
  }
  // One frame once the worker takes it: the frame-generation step on the frame's encoder, submitted and handed
  // over. The history reset the pending frame carried.
  bool frame(bool reset, std::uint64_t latency_id, const VendorCamera* camera, Size drawn = kRender) {
    FramegenState& s = *modes_.running;
    // Up to 5000 tries with a sleep of a millisecond each, so a stuck worker fails the test after
    // five seconds or more instead of hanging it. ADD_FAILURE only records the failure; the line
    // after it leaves the function.
    for (int tries = 0; !ov_render::framegen::take_frame(s, std::chrono::steady_clock::now()); ++tries) {
      if (tries == 5000) ADD_FAILURE() << "the worker took no frame";
      if (tries == 5000) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ov_gpu::CommandEncoder encoder = gpu_->device.create_command_encoder("frame");
    ov_render::framegen::frame(s, encoder, reset, std::chrono::steady_clock::now(), latency_id, drawn, camera);
    // Read after the step that fills the pending frame and before the hand-over, so the value
    // belongs to this frame.
    const bool history_reset = s.pending.history_reset;
    // Submitted before the hand-over, so the frame's commands are already on the queue when the
    // worker gets the frame.
    gpu_->queue.submit({encoder.finish()});
    ov_render::framegen::hand_over(s);
    return history_reset;
  }

  static Lavapipe* gpu_;
  // The order of these members matters: `api_` is made from `sl_`, `table_` borrows `api_`, and
  // the host points at `table_`. `modes_` stands last so that it is destroyed first, while
  // everything it runs over is still alive.
  testing::FakeStreamline sl_;
  const streamline::SlApi api_ = sl_.api();
  FrameGeneration table_{&api_};
  ov_gpu::Texture depth_, velocity_;
  std::shared_ptr<ov_render::testing::PictureSurface> surface_;
  ov_render::framegen::ModeHost host_;
  ov_render::framegen::Modes modes_;
};

Lavapipe* FrameGenerationOverStreamline::gpu_ = nullptr;

TEST_F(FrameGenerationOverStreamline, AModeSetsItsOptionsOnTheFrameGenerationViewportAndReleasingItSwitchesThemOff) {
  testing::RecordedLog log(ov_base::LogLevel::Info);
  // Mode 4 is the 3x mode: two generated frames for each one drawn, hence the 2 in
  // `frames_to_generate` below. Mode 3, used by the later tests, is 2x.
  FramegenState& s = start(4);
  EXPECT_EQ(s.effective, 4);
  EXPECT_EQ(s.vendor_camera_state, 0);
  EXPECT_EQ(log.count_containing("framegen: DLSS 3x (Streamline)"), 1u);
  // ASSERT, not EXPECT, because the lines below index the list and must not run on a shorter one.
  ASSERT_EQ(sl_.dlssg_options.size(), 1u);
  EXPECT_EQ(sl_.dlssg_options[0].first, kViewport);
  EXPECT_EQ(sl_.dlssg_options[0].second.header.version, 5u);
  EXPECT_EQ(sl_.dlssg_options[0].second.mode, 1u);
  EXPECT_EQ(sl_.dlssg_options[0].second.frames_to_generate, 2u);
  EXPECT_EQ(sl_.dlssg_options[0].second.flag, 2u);
  // Ending the mode must add one more options record, with mode 0 and the frame count back at 1,
  // and free the same viewport exactly once.
  modes_.running.reset();
  ASSERT_EQ(sl_.dlssg_options.size(), 2u);
  EXPECT_EQ(sl_.dlssg_options[1].first, kViewport);
  EXPECT_EQ(sl_.dlssg_options[1].second.mode, 0u);
  EXPECT_EQ(sl_.dlssg_options[1].second.frames_to_generate, 1u);
  EXPECT_EQ(sl_.dlssg_options[1].second.flag, 2u);
  EXPECT_THAT(sl_.freed, ElementsAre(kViewport));
}

TEST_F(FrameGenerationOverStreamline, EachFrameGivesItsTokenConstantsAndFourTagsOnTheFramesOwnCommands) {
  FramegenState& s = start(3);
  const std::array<float, 3> eye1{1, 2, 3}, eye2{1.5f, 2, 3.25f};
  // The two cameras differ in near plane, yaw, position and jitter, so a frame that was given the
  // other one's values fails a check.
  const VendorCamera first{.view_proj = view_projection(1.2f, 1.6f, 0.25f, 0.3f, eye1), .position = eye1,
                           .jitter = {0.25f, -0.125f}};
  const VendorCamera second{.view_proj = view_projection(1.2f, 1.6f, 0.5f, 0.35f, eye2), .position = eye2,
                            .jitter = {-0.375f, 0.0625f}};

  // Frame 1: the first after new resources resets the own history, not the vendor's, which follows the
  // request alone; it is its own previous camera.
  EXPECT_TRUE(frame(false, 0, &first));
  // The state is 0 before any frame, 1 once a frame has gone through Streamline, and 2 after a
  // failed call, as the failure test shows.
  EXPECT_EQ(s.vendor_camera_state, 1);
  // Frame 2: the scene drew a corner of the render-size targets (the dynamic scale).
  EXPECT_FALSE(frame(false, 0, &second, {30, 1000}));
  // Both values now come from the second camera: its near plane is 0.5, and its y scale of 1.6
  // gives 1 / 1.6 = 0.625.
  EXPECT_FLOAT_EQ(s.near_plane, 0.5f);
  EXPECT_FLOAT_EQ(s.half_fov_tangent, 0.625f);
  // Frame 3: a reset asked.
  EXPECT_TRUE(frame(true, 0, &second));
  // Frame 4: an interface frame, without a camera; the pacer's latency id names the frame.
  EXPECT_FALSE(frame(false, 9, nullptr));
  EXPECT_FLOAT_EQ(s.near_plane, 0.5f) << "the last camera's";
  EXPECT_FLOAT_EQ(s.half_fov_tangent, 0.625f) << "the last camera's";

  // A latency id of 0 falls back to the vendor's frame count.
  EXPECT_THAT(sl_.frame_indices, ElementsAre(1u, 2u, 3u, 9u));
  ASSERT_EQ(sl_.constants.size(), 4u);
  for (const auto& [token, viewport] : sl_.constants_given) {
    // The script's token is the address of its own list, so comparing pointers is enough to show
    // that the token reached the later calls unchanged.
    EXPECT_EQ(token, &sl_.frame_indices);  // the token the frame was given
    EXPECT_EQ(viewport, kViewport);
  }
  expect_camera(sl_.constants[0], first.view_proj, eye1, first.jitter, false);
  // With the previous matrix P equal to the current M, P · M⁻¹ is the identity.
  expect_near(sl_.constants[0].clip_to_prev_clip, kIdentity, "first frame: its own previous camera");
  expect_camera(sl_.constants[1], second.view_proj, eye2, second.jitter, false);
  // Clip to previous clip takes this frame's clip space to the last one's: X · M = P, and back again.
  expect_near(product(sl_.constants[1].clip_to_prev_clip, second.view_proj), first.view_proj, "X M = P");
  expect_near(product(sl_.constants[1].prev_clip_to_clip, sl_.constants[1].clip_to_prev_clip), kIdentity,
              "previous clip to clip undoes it");
  expect_camera(sl_.constants[2], second.view_proj, eye2, second.jitter, true);
  expect_near(sl_.constants[2].clip_to_prev_clip, kIdentity, "a reset: the current camera as the previous");
  // No camera: the identity at position 0 without jitter, after the stored camera of frame 3.
  expect_camera(sl_.constants[3], kIdentity, {0, 0, 0}, {0, 0}, false);
  // The current matrix is the identity here, so P · M⁻¹ is P itself, the second camera's matrix.
  // This also shows that frame 3 stored its camera despite the reset.
  expect_near(sl_.constants[3].clip_to_prev_clip, second.view_proj, "the previous frame's camera");

  // The tags, in their fixed order: depth and motion valid now over the corner drawn, the two pictures valid
  // until present over the display.
  ASSERT_EQ(sl_.tagged.size(), 4u);
  const ov_render::framegen::FramegenResources& r = *s.resources;
  struct Want {
    std::uint32_t type, lifecycle, width, height;
    const ov_gpu::Texture* texture;
    VkImageLayout layout;
    VkFormat format;
  };
  for (std::size_t f = 0; f < sl_.tagged.size(); ++f) {
    SCOPED_TRACE(::testing::Message() << "frame " << f + 1);
    const testing::FakeStreamline::Tagged& t = sl_.tagged[f];
    // Slots are taken in turn starting from 1: the first frame (f = 0) uses slot 1, and the index
    // wraps at `kSlots`.
    const ov_render::framegen::FrameSlot& slot = r.slots[(f + 1) % ov_render::framegen::kSlots];
    // Frame 2 said it drew {30, 1000}. Its width of 30 fits the 40 wide target and stays, while
    // its height is cut to the target's 30, which is why only the width varies here.
    const std::uint32_t drawn_width = f == 1 ? 30 : kRender.width;
    // Depth and velocity are the same two textures in every frame; the pictures belong to the
    // frame's slot and so change with f. Depth alone is expected in the depth read-only layout.
    const Want want[] = {
        {0, 0, drawn_width, kRender.height, &depth_, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL, VK_FORMAT_D32_SFLOAT},
        {1, 0, drawn_width, kRender.height, &velocity_, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
         VK_FORMAT_R16G16B16A16_SFLOAT},
        {2, 1, kDisplay.width, kDisplay.height, &slot.hudless, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
         ov_gpu::native_format(slot.hudless.format())},
        {23, 1, kDisplay.width, kDisplay.height, &slot.interface_layer, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
         ov_gpu::native_format(slot.interface_layer.format())},
    };
    EXPECT_EQ(t.token, &sl_.frame_indices);
    EXPECT_EQ(t.viewport, kViewport);
    EXPECT_NE(t.commands, nullptr) << "the frame's own command buffer";
    ASSERT_EQ(t.tags.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(::testing::Message() << "tag " << i + 1);
      EXPECT_EQ(t.tags[i].buffer_type, want[i].type);
      EXPECT_EQ(t.tags[i].lifecycle, want[i].lifecycle);
      EXPECT_EQ(t.tags[i].extent.top, 0u);
      EXPECT_EQ(t.tags[i].extent.left, 0u);
      EXPECT_EQ(t.tags[i].extent.width, want[i].width);
      EXPECT_EQ(t.tags[i].extent.height, want[i].height);
      const SlResource& got = t.resources[i];
      EXPECT_EQ(got.native, *ov_gpu::native_image(*want[i].texture));
      EXPECT_NE(got.view, nullptr);
      EXPECT_EQ(got.state, static_cast<std::uint32_t>(want[i].layout));
      // The record describes the whole texture even where the tag covers part of it: in frame 2
      // the depth extent is 30 wide, but its record still says 40.
      EXPECT_EQ(got.width, want[i].texture->size().width);
      EXPECT_EQ(got.height, want[i].texture->size().height);
      EXPECT_EQ(got.native_format, static_cast<std::uint32_t>(want[i].format));
    }
  }
}

TEST_F(FrameGenerationOverStreamline, AFailedCallHandsTheGenerationToOursOnceAndTheNextFrameResets) {
  const struct {
    const char* name;
    // A pointer to a data member picks which of the script's calls will fail, so one loop body
    // serves all the cases.
    streamline::SlResult testing::FakeStreamline::*result;
    std::uint32_t code;
    const char* warning;
  } cases[] = {
      {"the token", &testing::FakeStreamline::token_result, 9,
       "framegen: DLSS 2x: slGetNewFrameToken: Vulkan API error (9); ours from now on"},
      {"the constants", &testing::FakeStreamline::constants_result, 26,
       "framegen: DLSS 2x: slSetConstants: missing constants (26); ours from now on"},
      {"the tags", &testing::FakeStreamline::tag_result, 57,
       "framegen: DLSS 2x: DLSS frame generation's tags: unknown error (57); ours from now on"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FramegenState& s = start(3);
    const VendorCamera camera{.view_proj = view_projection(1.2f, 1.6f, 0.25f, 0.3f, {0, 0, 0})};
    // A good frame first, so that the failure hits a generation already running through
    // Streamline.
    frame(false, 0, &camera);
    EXPECT_EQ(s.vendor_camera_state, 1);
    // Made after the start and the good frame, so the log holds only what the failing frame
    // writes, and that must be the single warning.
    testing::RecordedLog log;
    sl_.*c.result = static_cast<streamline::SlResult>(c.code);
    frame(false, 0, &camera);
    EXPECT_THAT(log.lines(), ElementsAre(c.warning));
    EXPECT_EQ(s.vendor_camera_state, 2);
    EXPECT_EQ(s.effective, 0);
    // The request stays at 3 while the effective mode drops to 0, so what was asked for can still
    // be told from what runs.
    EXPECT_EQ(s.requested, 3);
    EXPECT_TRUE(s.reset_pending);
    const std::size_t switched_off = sl_.dlssg_options.size();
    // The switch-off is sent during the failing frame, without waiting for the mode to be
    // released.
    EXPECT_EQ(sl_.dlssg_options.back().second.mode, 0u);
    // Counted after the failing frame, so any further token request by the next frame would show.
    const std::size_t indices = sl_.frame_indices.size();
    EXPECT_TRUE(frame(false, 0, &camera)) << "the own generation starts its history afresh";
    EXPECT_EQ(sl_.frame_indices.size(), indices) << "nothing more of Streamline's";
    // Releasing the mode after the failure must not send the switch-off a second time.
    modes_.running.reset();
    EXPECT_EQ(sl_.dlssg_options.size(), switched_off) << "already switched off";
    // The script outlives the loop pass, so the result goes back to 0 or the next case's good
    // frame would fail as well.
    sl_.*c.result = 0;
  }
}

TEST(FrameGenerationWithoutStreamline, IsNotRunningAndRefusesEveryCall) {
  // A null table given explicitly pins this one to "not running", whatever the process's
  // Streamline does. The code 21 is written out because the constant is private to the
  // implementation.
  FrameGeneration table(nullptr);
  EXPECT_FALSE(table.running());
  EXPECT_EQ(table.resolve("slDLSSGSetOptions").code, 21);
  ov_render::vendor::FrameToken token = nullptr;
  EXPECT_EQ(table.new_frame_token(token, 1), 21);
  EXPECT_EQ(table.set_constants({}, token, kViewport), 21);
  EXPECT_EQ(table.set_tags(token, kViewport, {}, VK_NULL_HANDLE), 21);
  // The process's table on this platform, where Streamline never starts.
  EXPECT_FALSE(frame_generation().running());
}

}  // namespace
}  // namespace ov_vendor::sl_dlssg
