/*
 * Checks mode selection, creation and evaluation against a fake Streamline, whose fields set the
 * result of each call and record what it was given. The creation tests use an empty device, so a
 * request that gets through mode selection ends at the allocation with code 9, which serves as the
 * sign that a mode was accepted. The upscaler tests run on lavapipe, where raw command buffers and
 * images exist, and follow one object through its frames, input changes, failures and release.
 */
#include "ov_vendor/sl_dlss.hpp"

#include "ov_gpu/raw.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_vendor/testing/fake_streamline.hpp"
#include "ov_vendor/testing/recorded_log.hpp"
#include "ov_vendor/testing/targets.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ov_vendor::sl_dlss {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::SizeIs;
using M = DlssMode;

// The device is present but empty: enough to pass the "no device" check, yet without a raw Vulkan
// device behind it.
CreateRequest request(std::uint32_t rw, std::uint32_t rh, std::uint32_t ow, std::uint32_t oh) {
  CreateRequest r;
  r.device = std::pair{ov_gpu::Device{}, ov_gpu::Queue{}};
  r.kind = VendorKind::Dlss45;
  r.inputs.render_width = rw;
  r.inputs.render_height = rh;
  r.inputs.output_width = ow;
  r.inputs.output_height = oh;
  return r;
}

// A success reads "an object", so an unexpected one shows up as a plain text mismatch. The result
// is taken by value, so an upscaler inside it is destroyed on return.
std::string error_of(CreateResult result) {
  return std::holds_alternative<std::string>(result) ? std::get<std::string>(result) : std::string("an object");
}

TEST(DlssModesTest, CandidatesGoByDistanceFromTheRenderScaleLowerIndexOnTies) {
  EXPECT_THAT(candidates(0.6f), ElementsAre(M::Balanced, M::Quality, M::Performance, M::UltraPerformance, M::Dlaa));
  // At 0.75 both `Dlaa` (1.0) and `Performance` (0.5) are 0.25 away; `Dlaa` comes first by its
  // lower index.
  EXPECT_THAT(candidates(0.75f), ElementsAre(M::Quality, M::Balanced, M::Dlaa, M::Performance, M::UltraPerformance));
  EXPECT_FLOAT_EQ(render_scale(1280, 0), 1280.0f);
  EXPECT_FLOAT_EQ(render_scale(960, 1920), 0.5f);
}

TEST(DlssModesTest, PresetsFollowTheKind) {
  const DlssOptions k = options_for(M::Quality, VendorKind::Dlss4, 1920, 1080);
  EXPECT_EQ(k.mode, 3u);
  EXPECT_EQ(k.quality_preset, 11u);
  // Dlss4 has no separate ultra-performance preset, unlike Dlss45 below with 12.
  EXPECT_EQ(k.ultra_performance_preset, 11u);
  const DlssOptions m = options_for(M::UltraPerformance, VendorKind::Dlss45, 1920, 1080);
  EXPECT_EQ(m.mode, 4u);
  // The slot of a mode that wasn't chosen is filled as well.
  EXPECT_EQ(m.dlaa_preset, 13u);
  EXPECT_EQ(m.ultra_performance_preset, 12u);
  EXPECT_EQ(m.output_width, 1920u);
}

TEST(DlssCreateTest, RefusesWithoutADeviceOrStreamline) {
  CreateRequest r = request(960, 540, 1920, 1080);
  // Streamline is given here, so the missing device alone must cause the refusal.
  r.device.reset();
  testing::FakeStreamline sl;
  const streamline::SlApi api = sl.api();
  EXPECT_EQ(error_of(create(std::move(r), &api)), "DLSS: no device");
  EXPECT_EQ(error_of(create(request(960, 540, 1920, 1080), nullptr)), "DLSS: Streamline isn't running");
  // This platform never starts Streamline.
  EXPECT_EQ(error_of(create(request(960, 540, 1920, 1080))), "DLSS: Streamline isn't running");
}

TEST(DlssCreateTest, FeatureFunctionsThatFailOrAreMissingAreNamed) {
  testing::FakeStreamline sl;
  const streamline::SlApi api = sl.api();
  // Keyed by function name: the lookup itself returns code 31.
  sl.lookup["slDLSSSetOptions"] = 31;
  EXPECT_EQ(error_of(create(request(960, 540, 1920, 1080), &api)), "slDLSSSetOptions: feature missing (31)");
  sl.lookup.clear();
  // Here the lookup succeeds but yields a null pointer, which has its own text without a code.
  sl.null_functions = {"slDLSSGetOptimalSettings"};
  EXPECT_EQ(error_of(create(request(960, 540, 1920, 1080), &api)), "slDLSSGetOptimalSettings: null");
}

TEST(DlssCreateTest, EqualSizesTakeDlaaWithoutAskingAndOthersAskInOrder) {
  testing::FakeStreamline sl;
  const streamline::SlApi api = sl.api();
  // The mode is accepted and its options set; the resources need a raw Vulkan command buffer, which this GPU
  // layer's encoders don't give (Streamline's code 9).
  EXPECT_EQ(error_of(create(request(1920, 1080, 1920, 1080), &api)), "DLSS's resources: Vulkan API error (9)");
  // Equal sizes must settle on DLAA before any query is made.
  EXPECT_THAT(sl.optimal_asked, IsEmpty());
  // Equal widths, other heights: r is 1, DLAA first but refused, then the others in order; only the
  // optimal size is accepted when the library gives no maximum.
  sl.optimal[1] = DlssOptimalSettings{{}, 1920, 540};
  EXPECT_EQ(error_of(create(request(1920, 540, 1920, 1080), &api)), "DLSS's resources: Vulkan API error (9)");
  // The values are Streamline's: quality 3, balanced 2, performance 1. The answer set above is for
  // 1 and matches 1920x540 exactly, so the search stops there and ultra performance, 4, isn't
  // asked.
  EXPECT_THAT(sl.optimal_asked, ElementsAre(3u, 2u, 1u));
}

TEST(DlssCreateTest, ViewportIdsGrowPerAcceptedModeAlsoWhenCreationFailsLater) {
  testing::FakeStreamline sl;
  const streamline::SlApi api = sl.api();
  // The options call fails after the viewport id was taken.
  sl.set_options = 25;
  EXPECT_EQ(error_of(create(request(64, 64, 64, 64), &api)), "slDLSSSetOptions: invalid parameter (25)");
  sl.set_options = 0;
  (void)create(request(64, 64, 64, 64), &api);
  ASSERT_EQ(sl.viewports_set.size(), 2u);
  // Compared with each other rather than with fixed numbers, because the counter is shared by the
  // process and other tests take ids too.
  EXPECT_EQ(sl.viewports_set[1], sl.viewports_set[0] + 1);
}

TEST(DlssCreateTest, ARenderScaleNoModeTakesIsNamedInWholePercent) {
  testing::FakeStreamline sl;
  const streamline::SlApi api = sl.api();
  sl.optimal[1] = DlssOptimalSettings{{}, 960, 540, 0, 900, 500, 1000, 600};  // performance: 900..1000 wide
  // 480 / 1920 is 0.25. The performance range starts at 900 wide, so 480 is outside it, and no
  // other mode has an answer set.
  EXPECT_EQ(error_of(create(request(480, 270, 1920, 1080), &api)), "DLSS can't take a render scale of 25 %");
  EXPECT_EQ(sl.optimal_asked.size(), 4u);  // every mode but DLAA
}

// A request on the test's device with the renderer's four targets.
CreateRequest gpu_request(ov_gpu::testing::Lavapipe& gpu, SizePair sizes) {
  // Both the device and the raw device are the real one, so creation can run to its end.
  CreateRequest r;
  r.device = std::pair{gpu.device, gpu.queue};
  r.raw_device = gpu.device;
  r.kind = VendorKind::Dlss45;
  r.inputs = testing::upscaler_targets(gpu.device, sizes);
  return r;
}

// A reversed-depth perspective: x scale 2, y scale 3, near plane 0.1, looking down -z; `x` moves the camera.
camera::Mat4 perspective(float x) { return {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, -1, -2 * x, 0, 0.1f, 0}; }

// What the clip-to-previous-clip matrix must be when the camera hasn't moved.
constexpr camera::Mat4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The steps share one upscaler, and each frame builds on the last: its count and previous camera
// carry over, so adding or moving a frame changes the indices expected further down.
TEST(DlssUpscalerTest, TheCreationAllocatesOnARawCommandBufferAndEachFrameTagsTheTargetsOwnImages) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  testing::FakeStreamline sl;
  // The upscaler refers to this table, so it is declared first and outlives it.
  const streamline::SlApi api = sl.api();
  testing::RecordedLog log(ov_base::LogLevel::Info);
  CreateRequest request = gpu_request(gpu, {64, 32, 64, 32});  // DLAA
  // Copied before the request is moved away, to compare the images Streamline is told of with the
  // real targets.
  const UpscalerInputs kept = request.inputs;
  CreateResult made = create(std::move(request), &api);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<VendorUpscaler>>(made)) << error_of(std::move(made));
  std::unique_ptr<VendorUpscaler> dlss = std::move(std::get<std::unique_ptr<VendorUpscaler>>(made));
  ASSERT_THAT(sl.allocated, SizeIs(1));
  const std::uint32_t viewport = sl.viewports_set.back();
  EXPECT_EQ(sl.allocated[0].feature, 0u);
  EXPECT_EQ(sl.allocated[0].viewport, viewport);
  EXPECT_NE(sl.allocated[0].commands, nullptr);
  EXPECT_THAT(log.lines(), ElementsAre(MatchesRegex(
                               "vendor: Dlss45 \\(Streamline\\) context 64x32 to 64x32 \\(Dlaa, preset M\\) in [0-9]+ ms")));
  EXPECT_EQ(dlss->kind(), VendorKind::Dlss45);

  // Runs one frame to completion. The frame's own buffer goes first because it holds the layout
  // changes DLSS relies on. It is submitted even when the evaluation fails, and the error is
  // returned only after the GPU is done.
  auto frame = [&](std::uint64_t number, const camera::Mat4& clip) -> std::expected<void, std::string> {
    ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
    auto done = dlss->evaluate(encoder, {.frame = number, .jitter = {0.25f, -0.5f}, .clip_from_world = clip,
                                         .camera_position = {1, 2, 3}, .reset = 1});
    std::vector<ov_gpu::CommandBuffer> buffers;
    buffers.push_back(encoder.finish());
    if (done) buffers.push_back(std::move(*done));
    gpu.queue.submit(std::move(buffers));
    gpu.device.poll(ov_gpu::PollType::Wait);
    if (!done) return std::unexpected(done.error());
    return {};
  };
  ASSERT_TRUE(frame(0, perspective(0)).has_value());
  ASSERT_THAT(sl.tagged, SizeIs(1));
  const testing::FakeStreamline::Tagged& tagged = sl.tagged[0];
  EXPECT_EQ(tagged.viewport, viewport);
  ASSERT_THAT(tagged.tags, SizeIs(4));
  struct Expected {
    const TargetTexture* target;
    std::uint32_t buffer_type;
    VkImageLayout layout;
    std::uint32_t width, height;
  };
  // In the order of the tags: colour, depth, velocity, output. The buffer types are written as
  // numbers, so a changed constant in the code would fail here.
  const Expected expected[] = {{&kept.colour, 3, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, 64, 32},
                               {&kept.depth, 0, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL, 64, 32},
                               {&kept.velocity, 1, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, 64, 32},
                               {&kept.output, 4, VK_IMAGE_LAYOUT_GENERAL, 64, 32}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tagged.tags[i].buffer_type, expected[i].buffer_type);
    EXPECT_EQ(tagged.tags[i].lifecycle, 1u);
    EXPECT_EQ(tagged.tags[i].extent.top, 0u);
    EXPECT_EQ(tagged.tags[i].extent.left, 0u);
    EXPECT_EQ(tagged.tags[i].extent.width, expected[i].width);
    EXPECT_EQ(tagged.tags[i].extent.height, expected[i].height);
    // The native handles must be those of the caller's targets, not of copies.
    EXPECT_EQ(tagged.resources[i].native, *ov_gpu::native_image(expected[i].target->texture));
    EXPECT_EQ(tagged.resources[i].view, *ov_gpu::native_view(expected[i].target->view));
    EXPECT_EQ(tagged.resources[i].state, static_cast<std::uint32_t>(expected[i].layout));
  }
  ASSERT_THAT(sl.evaluated, SizeIs(1));
  EXPECT_EQ(sl.evaluated[0].feature, 0u);
  EXPECT_THAT(sl.evaluated[0].viewports, ElementsAre(viewport));
  // Tags and evaluation share one command buffer, and it isn't the one the creation allocated on.
  EXPECT_EQ(sl.evaluated[0].commands, tagged.commands);
  EXPECT_NE(tagged.commands, sl.allocated[0].commands);
  // The first frame has no previous camera: no motion between clip spaces.
  ASSERT_THAT(sl.constants, SizeIs(1));
  EXPECT_EQ(sl.constants[0].clip_to_prev_clip, kIdentity);
  EXPECT_EQ(sl.constants[0].jitter_offset, (std::array<float, 2>{0.25f, -0.5f}));
  EXPECT_EQ(sl.constants[0].camera_pos, (std::array<float, 3>{1, 2, 3}));
  EXPECT_TRUE(sl.constants[0].reset);

  // Frame 0 counts its own frames; another number passes through, and still counts.
  ASSERT_TRUE(frame(0, perspective(1)).has_value());
  // The camera moved from x = 0 to x = 1 since the frame before, so the matrix must carry motion.
  EXPECT_NE(sl.constants[1].clip_to_prev_clip, kIdentity);
  ASSERT_TRUE(frame(0x1'0000'0007, perspective(1)).has_value());
  ASSERT_TRUE(frame(0, perspective(1)).has_value());
  // Frames numbered 0 take the count, giving 1 and 2; 0x1'0000'0007 is cut to 7 while the count
  // goes to 3; the next 0 gives 4.
  EXPECT_THAT(sl.frame_indices, ElementsAre(1u, 2u, 7u, 4u));

  // Inputs of other sizes change nothing; new ones of the same sizes are the next frame's.
  EXPECT_EQ(dlss->update_inputs(testing::upscaler_targets(gpu.device, {32, 16, 64, 32})).error(),
            "DLSS: a context is made for one pair of sizes");
  ASSERT_TRUE(frame(0, perspective(1)).has_value());
  // After the refused update the frame must still tag the old colour image.
  EXPECT_EQ(sl.tagged.back().resources[0].native, *ov_gpu::native_image(kept.colour.texture));
  const UpscalerInputs next = testing::upscaler_targets(gpu.device, {64, 32, 64, 32});
  ASSERT_TRUE(dlss->update_inputs(next).has_value());
  ASSERT_TRUE(frame(0, perspective(1)).has_value());
  // The accepted update must reach the very next frame.
  EXPECT_EQ(sl.tagged.back().resources[0].native, *ov_gpu::native_image(next.colour.texture));

  // Failures are Streamline's, labelled by the step; nothing after a failed step is called.
  const std::size_t evaluated = sl.evaluated.size();
  // The failures go backwards through the steps of an evaluation, from tagging and evaluating to
  // the constants and then the token. The last three results stay set, so each new one also shows
  // that the earlier step stops the frame first.
  sl.tag_result = 25;
  EXPECT_EQ(frame(0, perspective(1)).error(), "DLSS: invalid parameter (25)");
  // A failed tagging must not be followed by an evaluation.
  EXPECT_EQ(sl.evaluated.size(), evaluated);
  sl.tag_result = 0;
  sl.evaluate_result = 22;
  EXPECT_EQ(frame(0, perspective(1)).error(), "DLSS: compute failed (22)");
  sl.constants_result = 26;
  EXPECT_EQ(frame(0, perspective(1)).error(), "slSetConstants: missing constants (26)");
  sl.token_result = 21;
  EXPECT_EQ(frame(0, perspective(1)).error(), "slGetNewFrameToken: not initialized (21)");

  // Failed frames leave the viewport's resources in place; only destroying the object frees them.
  EXPECT_THAT(sl.freed, IsEmpty());
  dlss.reset();
  EXPECT_THAT(sl.freed, ElementsAre(viewport));
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

TEST(DlssUpscalerTest, FirstInputsWithoutVulkanObjectsEndTheCreationAndFreeItsResources) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  testing::FakeStreamline sl;
  const streamline::SlApi api = sl.api();
  CreateRequest no_targets = gpu_request(gpu, {64, 32, 64, 32});
  // An empty target has neither image nor view. The allocation comes before the inputs are
  // checked, so it has already happened when this is refused.
  no_targets.inputs.depth = TargetTexture{};
  EXPECT_EQ(error_of(create(std::move(no_targets), &api)), "DLSS: a target isn't a Vulkan image");
  ASSERT_THAT(sl.allocated, SizeIs(1));
  // The viewport freed is the one just allocated, which shows the half-made object was destroyed
  // on the error path.
  EXPECT_THAT(sl.freed, ElementsAre(sl.allocated[0].viewport));
  CreateRequest no_raw = gpu_request(gpu, {64, 32, 64, 32});
  // The ordinary device still gives a command buffer, so the allocation succeeds and the refusal
  // comes from the raw device when the inputs are set.
  no_raw.raw_device = {};
  EXPECT_EQ(error_of(create(std::move(no_raw), &api)), "DLSS needs Vulkan");
  sl.allocate_result = 39;
  EXPECT_EQ(error_of(create(gpu_request(gpu, {64, 32, 64, 32}), &api)), "DLSS's resources: out of VRAM (39)");
  // The two frees are those of the refusals above. A failed allocation returns before an upscaler
  // exists, so it adds none.
  EXPECT_THAT(sl.freed, SizeIs(2));
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

}  // namespace
}  // namespace ov_vendor::sl_dlss
