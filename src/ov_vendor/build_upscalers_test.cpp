/*
 * Drives `BuildUpscalers` from the renderer's side with scripted objects in place of a vendor's: a
 * creation goes in through `send`, its answer is polled back, the instance evaluates and updates,
 * and a release ends it. The maker and the destructor run on the vendor thread, so what the
 * objects were asked lands in one mutex-guarded `Seen` that the test reads between steps. `Seen`
 * has to outlive the objects, since their destructor writes to it too. The second test checks that
 * a state with nothing available leaves its maker uncalled.
 */
#include "ov_vendor/build_upscalers.hpp"

#include "ov_gpu/raw.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_vendor/testing/targets.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace ov_vendor {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

// What the scripted vendor objects were asked, from either thread.
struct Seen {
  std::mutex mutex;  // guards everything below
  std::vector<CreateRequest> requests;
  std::vector<const ov_gpu::CommandEncoder*> encoders;
  std::vector<EvaluateParams> params;
  std::vector<UpscalerInputs> updates;
  // Set by the destructor, so that the test can compare the dropping thread with its own.
  std::thread::id dropped_on;
  bool dropped = false;
};

// Answers each request with success and records the arguments. It is made and dropped on another
// thread than the test's, hence the lock around each access to `seen_`.
class ScriptedUpscaler final : public VendorUpscaler {
 public:
  ScriptedUpscaler(Seen& seen, VendorKind kind, SizePair sizes, ov_gpu::Device device)
      : seen_(seen), kind_(kind), sizes_(sizes), device_(std::move(device)) {}
  ~ScriptedUpscaler() override {
    // The flag and the thread id change under one lock, so a reader that sees `dropped` also sees
    // the matching id.
    std::lock_guard lock(seen_.mutex);
    seen_.dropped = true;
    seen_.dropped_on = std::this_thread::get_id();
  }
  VendorKind kind() const override { return kind_; }
  SizePair sizes() const override { return sizes_; }
  std::expected<void, std::string> update_inputs(UpscalerInputs inputs) override {
    std::lock_guard lock(seen_.mutex);
    seen_.updates.push_back(std::move(inputs));
    return {};
  }
  std::expected<ov_gpu::CommandBuffer, std::string> evaluate(ov_gpu::CommandEncoder& encoder,
                                                             const EvaluateParams& params) override {
    std::lock_guard lock(seen_.mutex);
    // The address is kept for comparison alone and is not dereferenced, so the encoder may end
    // before `Seen` does.
    seen_.encoders.push_back(&encoder);
    seen_.params.push_back(params);
    // Finishing an encoder with nothing recorded still gives a command buffer, which is enough to
    // stand for the vendor's.
    return device_.create_command_encoder("scripted vendor").finish();
  }

 private:
  // Not owned: the test declares its `Seen` before the `BuildUpscalers`, so it is destroyed after
  // it.
  Seen& seen_;
  VendorKind kind_;
  SizePair sizes_;
  ov_gpu::Device device_;
};

// Colour and output come with their views, depth and velocity as textures alone, so the missing
// two views have to be made on the way to the request.
ov_render::vendor::JobDescription job_of(const UpscalerInputs& in, ov_gpu::testing::Lavapipe& gpu) {
  return {.colour = in.colour.texture,
          .colour_view = in.colour.view,
          .depth = in.depth.texture,
          .velocity = in.velocity.texture,
          .output = in.output.texture,
          .output_view = in.output.view,
          .render = {in.render_width, in.render_height},
          .display = {in.output_width, in.output_height},
          .device = gpu.device,
          .queue = gpu.queue};
}

// Polls every millisecond for up to ten seconds, since the answer comes from another thread. Past
// the deadline it returns the empty list, so a lost answer fails the caller's size check instead
// of hanging the test.
std::vector<ov_render::vendor::Answer> wait_for_answer(BuildUpscalers& build) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    std::vector<ov_render::vendor::Answer> answers = build.poll_answers();
    if (!answers.empty() || std::chrono::steady_clock::now() > until) return answers;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(BuildUpscalersTest, ARendererCreationReachesTheVendorThreadAndItsObjectEvaluatesInTheFramesEncoder) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  Seen seen;
  VendorUpscalerState state;
  state.available = kAvailableXess;
  state.makers.xess = [&](CreateRequest request) -> CreateResult {
    // Sizes, device and kind are read out first, because the request is moved into `seen` before
    // the object is built.
    const SizePair sizes = request.inputs.sizes();
    // The device the object keeps for its raw handles (the request checks below compare it to the pair's).
    const ov_gpu::Device device = request.raw_device;
    const VendorKind kind = request.kind;
    // Still held while the object is constructed. That works because the constructor doesn't lock;
    // taking this non-recursive mutex there would deadlock.
    std::lock_guard lock(seen.mutex);
    seen.requests.push_back(std::move(request));
    return std::make_unique<ScriptedUpscaler>(seen, kind, sizes, device);
  };
  BuildUpscalers build(std::move(state));
  ASSERT_TRUE(build.has_context());
  const UpscalerInputs in = testing::upscaler_targets(gpu.device, {48, 24, 64, 32});
  // The request number is arbitrary, but the answer has to carry the same one back.
  build.send(ov_render::vendor::CreateCommand{.request = 3, .kind = ov_render::vendor::kXessIndex, .job = job_of(in, gpu)});
  std::vector<ov_render::vendor::Answer> answers = wait_for_answer(build);
  ASSERT_THAT(answers, SizeIs(1));
  EXPECT_EQ(answers[0].request, 3u);
  // `get_if` gives null when the result holds another alternative, and the assertion then stops
  // the test before the move.
  auto* instance = std::get_if<std::unique_ptr<ov_render::vendor::UpscalerInstance>>(&answers[0].result);
  ASSERT_NE(instance, nullptr);
  std::unique_ptr<ov_render::vendor::UpscalerInstance> live = std::move(*instance);
  EXPECT_EQ(live->kind(), ov_render::vendor::kXessIndex);
  EXPECT_EQ(live->sizes(), (std::pair<ov_render::vendor::PixelSize, ov_render::vendor::PixelSize>{{48, 24}, {64, 32}}));

  // The request holds the renderer's device and queue and its textures as the vendor reads them.
  {
    // The block ends the lock before `evaluate` below, which takes the same mutex inside the
    // scripted object.
    std::lock_guard lock(seen.mutex);
    ASSERT_THAT(seen.requests, SizeIs(1));
    const CreateRequest& r = seen.requests[0];
    EXPECT_EQ(r.kind, VendorKind::Xess);
    ASSERT_TRUE(r.device.has_value());
    // Native handles are compared, as the request may hold wrapper objects of its own for the same
    // device and textures.
    EXPECT_EQ(ov_gpu::raw_device(r.raw_device)->device, ov_gpu::raw_device(gpu.device)->device);
    EXPECT_EQ(r.inputs.sizes(), (SizePair{48, 24, 64, 32}));
    EXPECT_EQ(*ov_gpu::native_view(r.inputs.colour.view), *ov_gpu::native_view(in.colour.view));
    EXPECT_EQ(*ov_gpu::native_image(r.inputs.depth.texture), *ov_gpu::native_image(in.depth.texture));
    // The job gives the depth and velocity textures alone: each gets a full view of its own.
    EXPECT_TRUE(ov_gpu::native_view(r.inputs.depth.view).has_value());
    EXPECT_TRUE(ov_gpu::native_view(r.inputs.velocity.view).has_value());
    EXPECT_EQ(r.inputs.depth.format, ov_gpu::TextureFormat::Depth32Float);
    EXPECT_EQ(r.inputs.depth.usage, ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::TextureBinding);
    EXPECT_EQ(r.inputs.output.usage, ov_gpu::TextureUsage::StorageBinding | ov_gpu::TextureUsage::TextureBinding);
    EXPECT_EQ(r.inputs.output.width, 64u);
    EXPECT_EQ(r.inputs.colour.mip_levels, 1u);
  }

  // A frame: the object records in the frame's encoder and gets the frame's camera.
  ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
  // The fields get values that differ from one another, so a dropped or swapped one shows up in
  // the comparisons below.
  ov_render::vendor::Evaluation frame{.device = &gpu.device,
                                      .encoder = &encoder,
                                      .frame_token = 41,
                                      .jitter = {0.25f, -0.25f},
                                      .clip_from_world = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, -1, 0, 0, 0.1f, 0},
                                      .eye = {1, 2, 3},
                                      .reset = true};
  auto done = live->evaluate(frame);
  ASSERT_TRUE(done.has_value()) << done.error();
  // There are two layers: the outer result says that the evaluation didn't fail, the inner one
  // that a command buffer came back.
  EXPECT_TRUE(done->has_value());
  {
    std::lock_guard lock(seen.mutex);
    ASSERT_THAT(seen.params, SizeIs(1));
    EXPECT_EQ(seen.encoders[0], &encoder);
    EXPECT_EQ(seen.params[0].frame, 41u);
    EXPECT_EQ(seen.params[0].jitter, frame.jitter);
    EXPECT_EQ(seen.params[0].clip_from_world, frame.clip_from_world);
    EXPECT_EQ(seen.params[0].camera_position, frame.eye);
    // The renderer's `true` reaches the vendor's parameters as the integer 1.
    EXPECT_EQ(seen.params[0].reset, 1u);
  }
  ASSERT_TRUE(live->update(job_of(in, gpu)).has_value());
  {
    std::lock_guard lock(seen.mutex);
    ASSERT_THAT(seen.updates, SizeIs(1));
    EXPECT_EQ(seen.updates[0].sizes(), (SizePair{48, 24, 64, 32}));
  }

  // Released, the object goes back to the vendor thread to be dropped there.
  build.send(ov_render::vendor::ReleaseCommand{.instance = std::move(live), .picture = {}});
  // The drop happens at the vendor thread's own pace, so the flag is polled with a deadline. Each
  // round takes the lock afresh and lets it go before sleeping, or the destructor couldn't get in.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    {
      std::lock_guard lock(seen.mutex);
      if (seen.dropped || std::chrono::steady_clock::now() > until) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The loop also ends on a timeout, so the flag itself is checked once more.
  std::lock_guard lock(seen.mutex);
  EXPECT_TRUE(seen.dropped);
  EXPECT_NE(seen.dropped_on, std::this_thread::get_id());
}

// A maker is present but no availability bit is set: the bits alone decide whether there is a
// context.
TEST(BuildUpscalersTest, WithoutAVendorContextACreationGoesUnanswered) {
  // Counted without a lock, since no vendor thread starts here that could touch it.
  int made = 0;
  VendorUpscalerState state;
  state.makers.xess = [&](CreateRequest) -> CreateResult {
    ++made;
    return std::string("unused");
  };
  BuildUpscalers build(std::move(state));
  EXPECT_FALSE(build.has_context());
  build.send(ov_render::vendor::CreateCommand{.request = 1, .kind = ov_render::vendor::kXessIndex, .job = {}});
  EXPECT_THAT(build.poll_answers(), IsEmpty());
  EXPECT_EQ(made, 0);
}

}  // namespace
}  // namespace ov_vendor
