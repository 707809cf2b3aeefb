/*
 * Checks the XeSS binding without the real library: scripted functions stand behind the table, a
 * fake Vulkan answers the requester's steps, and a lavapipe device serves creation and dispatch.
 * The scripted functions are plain function pointers with no user data, so they reach their
 * answers through the file-level pointers `script`, `creation` and `dispatches`. A test must set
 * the matching pointer before the code calls such a function and keep it valid until the last
 * call, which for an upscaler includes its destruction.
 */
#include "ov_vendor/xess.hpp"

#include "ov_gpu/raw.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_vendor/testing/fake_vulkan.hpp"
#include "ov_vendor/testing/recorded_log.hpp"
#include "ov_vendor/testing/targets.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace ov_vendor::xess {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the scripted libxess answers.
struct Script {
  Version version{2, 0, 1};
  XessResult version_result = 0;
  std::vector<const char*> instance_extensions;
  // Packed as 1.2.0, which lies below the 1.3.0 limit, so by default the version doesn't cause a
  // refusal.
  std::uint32_t min_version = 0x402000;
  XessResult instance_result = 0;
  std::vector<const char*> device_extensions;
  // Handed out as the whole feature chain. Its pNext stays null, so the walk in the device step
  // ends after this one structure.
  VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  // The export name that FakeLibrary refuses to resolve.
  std::string missing;
};
// Points to the Script of the running fixture, and is null outside one.
Script* script = nullptr;

XessResult get_version(Version* v) {
  *v = script->version;
  return script->version_result;
}
// The returned names point into the script's vector, so they hold only until a test assigns new
// extensions; the requester copies them into strings within the same step.
XessResult instance_extensions(std::uint32_t* count, const char* const** names, std::uint32_t* min) {
  *count = static_cast<std::uint32_t>(script->instance_extensions.size());
  *names = script->instance_extensions.data();
  *min = script->min_version;
  return script->instance_result;
}
XessResult device_extensions(VkInstance, VkPhysicalDevice, std::uint32_t* count, const char* const** names) {
  *count = static_cast<std::uint32_t>(script->device_extensions.size());
  *names = script->device_extensions.data();
  return 0;
}
XessResult device_features(VkInstance, VkPhysicalDevice, void** chain) {
  *chain = &script->features;
  return 0;
}
// Stands in for the exports these tests resolve but never call. Its signature differs from theirs,
// so calling it through the table would be undefined behaviour.
XessResult unused() { return 0; }

class FakeLibrary final : public Library {
 public:
  // Always succeeds, so failures in load_table come from the version or a look-up. The path
  // reappears in the version log line that a test compares.
  std::expected<dll::VendorLibrary, std::string> load() override {
    return dll::VendorLibrary{std::make_shared<int>(0), "C:/game/libxess.dll"};
  }
  std::expected<void*, std::string> resolve(const dll::VendorLibrary&, std::string_view name) override {
    // Tested before the known names, so a test can make any export fail, including the scripted
    // ones.
    if (name == script->missing) return std::unexpected(std::string("GetProcAddress failed"));
    if (name == "xessGetVersion") return reinterpret_cast<void*>(&get_version);
    if (name == "xessVKGetRequiredInstanceExtensions") return reinterpret_cast<void*>(&instance_extensions);
    if (name == "xessVKGetRequiredDeviceExtensions") return reinterpret_cast<void*>(&device_extensions);
    if (name == "xessVKGetRequiredDeviceFeatures") return reinterpret_cast<void*>(&device_features);
    return reinterpret_cast<void*>(&unused);
  }
};

class XessTest : public ::testing::Test {
 protected:
  // Fixture members are constructed before this body runs, so `s` is complete when the exports can
  // first see it. Tests change `s` afterwards and the next call picks up the change.
  XessTest() { script = &s; }
  ~XessTest() override { script = nullptr; }
  Script s;
  FakeLibrary library;
  testing::FakeVulkan vk;
  Reasons reasons;
};

TEST(XessResultTest, NegativeResultsReadAsTheirTexts) {
  EXPECT_STREQ(result_text(-1), "unsupported device");
  EXPECT_STREQ(result_text(-12), "wrong call order");
  // One below the last known code, which checks the lower bound of the index.
  EXPECT_STREQ(result_text(-13), "unknown error");
  EXPECT_EQ(failure("XeSS's device extensions", -1), "XeSS's device extensions: unsupported device (-1)");
}

// Takes the failures of load_table in turn: a version below 2, then an export that can't be
// resolved, then a refused version call.
TEST_F(XessTest, TheTableNamesATooOldVersionOrAMissingExport) {
  s.version = {1, 3, 0};
  EXPECT_EQ(load_table(library).error(), "XeSS 1.3 is too old");
  s.version = {2, 1, 0};
  s.missing = "xessSetVelocityScale";
  testing::RecordedLog log(ov_base::LogLevel::Info);
  EXPECT_EQ(load_table(library).error(), "xessSetVelocityScale: GetProcAddress failed");
  // The version is logged before the remaining look-ups, so the line appears although the load
  // then fails on an export.
  EXPECT_THAT(log.lines(), ElementsAre("vendor: XeSS 2.1.0 from C:/game/libxess.dll"));
  // `missing` is still set, but the version call fails first, so the later look-up is never
  // reached.
  s.version_result = -2;
  EXPECT_EQ(load_table(library).error(), "xessGetVersion: unsupported driver (-2)");
  // This platform's library is never found.
  EXPECT_EQ(api().error(), "libxess.dll not found");
}

TEST_F(XessTest, TheInstanceStepNotesWhyXessIsUnavailable) {
  struct Case {
    std::function<void(Script&)> change;
    std::string text;
  };
  // Passed directly to a requester, this error table exercises the refusal without any library
  // call.
  const Table too_old = std::unexpected(std::string("XeSS 1.3 is too old"));
  {
    testing::RecordedLog log(ov_base::LogLevel::Info);
    XessRequester requester(std::make_shared<std::atomic<bool>>(false), &too_old, &reasons);
    std::vector<std::string> extensions;
    requester.add_instance_extensions(vk.entry(), extensions);
    EXPECT_THAT(log.lines(), ElementsAre("vendor: no XeSS (XeSS 1.3 is too old)"));
    EXPECT_EQ(reasons.stored(VendorFeature::Xess), "XeSS: XeSS 1.3 is too old");
    // The device step after a refused instance step does nothing, not even a line.
    std::vector<std::string> device;
    // The refused instance step left the requester not ready, so this returns before it asks the
    // table or the adapter anything; the log still holds its one line.
    requester.device_extensions(vk.adapter(), device);
    EXPECT_THAT(log.lines().size(), 1u);
    EXPECT_EQ(requester.feature_chain(), nullptr);
  }
  const Table table = load_table(library);
  ASSERT_TRUE(table.has_value());
  vk.instance_extensions = {"VK_KHR_surface", "VK_KHR_get_physical_device_properties2"};
  s.instance_extensions = {"VK_KHR_surface"};
  // One patch above the accepted 0x403000. The requested extension is offered, so the version
  // alone causes this refusal.
  s.min_version = 0x403001;  // 1.3.1
  XessRequester requester(std::make_shared<std::atomic<bool>>(false), &table, &reasons);
  std::vector<std::string> extensions;
  requester.add_instance_extensions(vk.entry(), extensions);
  EXPECT_THAT(extensions, IsEmpty());
  EXPECT_EQ(reasons.stored(VendorFeature::Xess), "XeSS: the Vulkan loader lacks what it asks for");
  s.instance_extensions = {};
  s.min_version = 0x402000;  // 1.2, nothing asked
  // The same requester is used again after a refusal, which shows that each instance step decides
  // afresh.
  requester.add_instance_extensions(vk.entry(), extensions);
  EXPECT_TRUE(requester.ready());
  s.instance_extensions = {"VK_KHR_surface"};
  requester.add_instance_extensions(vk.entry(), extensions);
  // The refused step and the step that asked for nothing both added nothing, so the list shared by
  // the three calls holds a single entry.
  EXPECT_THAT(extensions, ElementsAre("VK_KHR_surface"));
}

// Meets the requirements one at a time, first the extension, then one feature, then the other, so
// each refusal has a single cause and its own text.
TEST_F(XessTest, TheDeviceStepNeedsTheExtensionsAndFeatures) {
  const Table table = load_table(library);
  ASSERT_TRUE(table.has_value());
  auto ready = std::make_shared<std::atomic<bool>>(false);
  XessRequester requester(ready, &table, &reasons);
  // Runs both steps each time, because a device step uses up the readiness left by the instance
  // step and would otherwise return at once. It returns only the device extensions.
  auto device_step = [&] {
    std::vector<std::string> unused;
    requester.add_instance_extensions(vk.entry(), unused);
    std::vector<std::string> extensions;
    requester.device_extensions(vk.adapter(), extensions);
    return extensions;
  };
  s.device_extensions = {"VK_EXT_mutable_descriptor_type"};
  // The fake adapter offers no such extension yet, so the step stops before it looks at features.
  EXPECT_THAT(device_step(), IsEmpty());
  EXPECT_EQ(reasons.stored(VendorFeature::Xess), "XeSS: this graphics card lacks \"VK_EXT_mutable_descriptor_type\"");
  vk.device_extensions = {"VK_EXT_mutable_descriptor_type"};
  // One of the two required features is present, which shows that both are needed: the step still
  // refuses and publishes no chain.
  vk.storage_write_without_format = true;  // but no mutable descriptors
  EXPECT_THAT(device_step(), IsEmpty());
  EXPECT_EQ(reasons.stored(VendorFeature::Xess), "XeSS: this graphics card lacks features it needs");
  EXPECT_EQ(requester.feature_chain(), nullptr);
  EXPECT_FALSE(ready->load());
  vk.mutable_descriptor = true;
  // Asked for through XeSS's own chain, so finding it in `core` below proves that the chain was
  // walked and merged.
  s.features.features.shaderInt16 = VK_TRUE;
  EXPECT_THAT(device_step(), ElementsAre("VK_EXT_mutable_descriptor_type"));
  EXPECT_TRUE(ready->load());
  // Success removes the text of the refusal two steps earlier, not just the failed state.
  EXPECT_EQ(reasons.stored(VendorFeature::Xess), std::nullopt);
  ASSERT_NE(requester.feature_chain(), nullptr);
  EXPECT_EQ(static_cast<std::uint32_t>(requester.feature_chain()->sType), 1000351000u);
  VkPhysicalDeviceFeatures core{};
  requester.core_features(core);
  EXPECT_EQ(core.shaderInt16, VK_TRUE);
  EXPECT_EQ(core.shaderStorageImageWriteWithoutFormat, VK_TRUE);
  // Nobody asked for this feature, so the merge must leave it off.
  EXPECT_EQ(core.geometryShader, VK_FALSE);
}

TEST(XessQualityTest, CandidatesGoByDistanceInSinglePrecision) {
  using Q = XessQuality;
  // UltraQuality (1 / 1.5) and UltraPerformance (1 / 3) are both one sixth away from 0.5 in exact
  // arithmetic, and index order would put UltraQuality first. In single precision both inverses
  // round up: 0.33333334 comes closer to 0.5 and 0.66666669 moves away, so UltraPerformance wins.
  // Computing in double could change this order.
  EXPECT_THAT(candidates(0.5f), ElementsAre(Q::Balanced, Q::Performance, Q::Quality, Q::UltraPerformance,
                                            Q::UltraQuality, Q::UltraQualityPlus, Q::Aa));
  // The distances are about 0.012, 0.067, 0.1, 0.165, 0.169, 0.267 and 0.4. Performance and
  // UltraQualityPlus lie close together, one below 0.6 and one above, so this also checks that the
  // distance is absolute.
  EXPECT_THAT(candidates(0.6f), ElementsAre(Q::Quality, Q::UltraQuality, Q::Balanced, Q::Performance,
                                            Q::UltraQualityPlus, Q::UltraPerformance, Q::Aa));
}

// What the scripted creation calls answer, and what they were asked.
struct CreationScript {
  XessResult optimal_driver = 0;
  std::map<std::uint32_t, std::pair<Resolution, Resolution>> bounds;  // by quality value: minimum, maximum
  std::vector<std::uint32_t> asked;                                   // quality values, in order
  int contexts = 0;                                                   // made and not destroyed
};
// Separate from `script`, since the creation tests build their table directly and use no
// FakeLibrary.
CreationScript* creation = nullptr;

// The script's own address serves as a context handle that isn't null. The counter rises here and
// falls in destroy_context, so a test can see a leaked or doubly destroyed context.
XessResult create_context(VkInstance, VkPhysicalDevice, VkDevice, Context* context) {
  ++creation->contexts;
  *context = creation;
  return 0;
}
XessResult destroy_context(Context) {
  --creation->contexts;
  return 0;
}
XessResult optimal_driver(Context) { return creation->optimal_driver; }
XessResult optimal_input(Context, const Resolution*, std::uint32_t quality, Resolution* optimal, Resolution* minimum,
                         Resolution* maximum) {
  // Noted before the answer is chosen, so refused qualities count as well and `asked` shows the
  // full order of the search.
  creation->asked.push_back(quality);
  const auto found = creation->bounds.find(quality);
  // A quality without bounds is refused, which makes create go on to the next candidate.
  if (found == creation->bounds.end()) return -4;  // invalid argument
  *minimum = found->second.first;
  *maximum = found->second.second;
  *optimal = *maximum;
  return 0;
}
XessResult logging(Context, std::uint32_t, void (*)(const char*, std::uint32_t)) { return 0; }
XessResult pipelines(Context, VkPipelineCache, bool, std::uint32_t) { return 0; }
XessResult init(Context, const void*) { return 0; }
XessResult velocity_scale(Context, float, float) { return 0; }

// What the scripted dispatch was given, frame by frame.
struct Dispatch {
  VkCommandBuffer commands = VK_NULL_HANDLE;
  ExecuteParams params;
};
struct DispatchScript {
  XessResult result = 0;
  std::vector<Dispatch> seen;
};
DispatchScript* dispatches = nullptr;

XessResult execute(Context, VkCommandBuffer commands, const void* parameters) {
  // The parameters are copied, because the pointer refers to a local of evaluate that is gone once
  // the call returns.
  dispatches->seen.push_back({commands, *static_cast<const ExecuteParams*>(parameters)});
  return dispatches->result;
}

// Fills just the functions that create and the upscaler call. The three queries used by the
// requester stay null, so this table can't serve an XessRequester.
XessApi creation_api() {
  XessApi api;
  api.version = {2, 0, 1};
  api.create_context = &create_context;
  api.destroy_context = &destroy_context;
  api.is_optimal_driver = &optimal_driver;
  api.get_optimal_input_resolution = &optimal_input;
  api.set_logging_callback = &logging;
  api.build_pipelines = &pipelines;
  api.init = &init;
  api.set_velocity_scale = &velocity_scale;
  api.execute = &execute;
  return api;
}

TEST(XessCreateTest, TheQualityFollowsTheScaleAndADriverWarningDoesNotStopTheCreation) {
  // A working Vulkan device is needed even for the failing cases, since create asks for its raw
  // handles before it makes a context.
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  const Table table = creation_api();
  // The requests carry no targets, so the first inputs are refused: every creation that got that far ends
  // with that text, its context destroyed.
  const std::string refused = "XeSS: a target isn't a Vulkan image";
  struct Case {
    const char* name;
    std::uint32_t render_width, render_height;
    std::map<std::uint32_t, std::pair<Resolution, Resolution>> bounds;
    XessResult optimal_driver;
    std::vector<std::uint32_t> asked;
    std::string error;
    bool warned;
  };
  // Each row gives the render size for a 1920x1080 output and the quality values XeSS should be
  // asked for, in order. For 960x540, r is 0.5: value 102 (Balanced) has no bounds and is refused,
  // then 101 (Performance) takes widths 800 to 1000 and heights 450 to 600, so the search stops.
  // For 480x270, r is 0.25, the smallest scales are nearest, and all six values from 100 up are
  // refused.
  const Case cases[] = {
      {"equal sizes: native anti-aliasing without asking", 1920, 1080, {}, 0, {}, refused, false},
      {"equal widths, other heights: r is 1, the others asked", 1920, 540, {{105, {{1920, 540}, {1920, 540}}}}, 0,
       {105}, refused, false},
      {"half scale: balanced first, then performance accepted", 960, 540, {{101, {{800, 450}, {1000, 600}}}}, 0,
       {102, 101}, refused, false},
      {"no quality takes a quarter", 480, 270, {}, 0, {100, 101, 102, 103, 104, 105},
       "XeSS can't take a render scale of 25 %", false},
      {"a driver it does not want", 1920, 1080, {}, 1, {}, refused, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreationScript script;
    script.bounds = c.bounds;
    script.optimal_driver = c.optimal_driver;
    creation = &script;
    testing::RecordedLog log(ov_base::LogLevel::Warn);
    CreateRequest request;
    request.device = std::pair{gpu.device, gpu.queue};
    request.inputs.render_width = c.render_width;
    request.inputs.render_height = c.render_height;
    request.inputs.output_width = 1920;
    request.inputs.output_height = 1080;
    const CreateResult made = create(std::move(request), table);
    ASSERT_TRUE(std::holds_alternative<std::string>(made));
    EXPECT_EQ(std::get<std::string>(made), c.error);
    EXPECT_EQ(script.asked, c.asked);
    // Each of these creations fails after its context was made, so zero shows that the context was
    // released on the error path.
    EXPECT_EQ(script.contexts, 0);
    if (c.warned) {
      EXPECT_THAT(log.lines(), ElementsAre("vendor: XeSS: the driver isn't the one it wants (an update may help)"));
    } else {
      EXPECT_THAT(log.lines(), IsEmpty());
    }
    creation = nullptr;
  }
}

// Follows one upscaler through its life: creation, frames with different jitter and reset, a
// refused and an accepted change of targets, a failed dispatch and destruction.
TEST(XessUpscalerTest, TheDispatchGetsTheTargetsOwnVulkanImagesAndEachFramesJitterAndReset) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  // Declared before the upscaler, which refers to it until it is destroyed.
  const Table table = creation_api();
  CreationScript made_script;
  creation = &made_script;
  DispatchScript script;
  dispatches = &script;
  CreateRequest request;
  request.device = std::pair{gpu.device, gpu.queue};
  request.inputs = testing::upscaler_targets(gpu.device, {64, 32, 64, 32});  // equal sizes: native anti-aliasing
  // Kept because the request is moved into create; the handles seen by the dispatch are compared
  // with these targets.
  const UpscalerInputs kept = request.inputs;
  CreateResult made = create(std::move(request), table);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<VendorUpscaler>>(made)) << std::get<std::string>(made);
  std::unique_ptr<VendorUpscaler> xess = std::move(std::get<std::unique_ptr<VendorUpscaler>>(made));
  EXPECT_EQ(xess->sizes(), (SizePair{64, 32, 64, 32}));

  // Plays the caller's part for one frame. The frame's encoder goes into the submission before the
  // upscaler's buffer, because it holds the preparation of the targets. After a failed dispatch
  // the frame's encoder is still submitted, alone.
  auto frame = [&](std::array<float, 2> jitter, std::uint8_t reset) -> std::expected<void, std::string> {
    ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
    auto done = xess->evaluate(encoder, {.frame = 7, .jitter = jitter, .reset = reset});
    std::vector<ov_gpu::CommandBuffer> buffers;
    buffers.push_back(encoder.finish());
    if (done) buffers.push_back(std::move(*done));
    gpu.queue.submit(std::move(buffers));
    gpu.device.poll(ov_gpu::PollType::Wait);
    if (!done) return std::unexpected(done.error());
    return {};
  };
  ASSERT_TRUE(frame({0.25f, -0.125f}, 1).has_value());
  ASSERT_EQ(script.seen.size(), 1u);
  const ExecuteParams first = script.seen[0].params;
  EXPECT_NE(script.seen[0].commands, VK_NULL_HANDLE);
  EXPECT_EQ(first.colour.view, *ov_gpu::native_view(kept.colour.view));
  EXPECT_EQ(first.colour.image, *ov_gpu::native_image(kept.colour.texture));
  EXPECT_EQ(first.colour.format, VK_FORMAT_R8G8B8A8_UNORM);
  EXPECT_EQ(first.colour.range.aspectMask, VK_IMAGE_ASPECT_COLOR_BIT);
  EXPECT_EQ(first.depth.image, *ov_gpu::native_image(kept.depth.texture));
  EXPECT_EQ(first.depth.range.aspectMask, VK_IMAGE_ASPECT_DEPTH_BIT);
  EXPECT_EQ(first.depth.format, VK_FORMAT_D32_SFLOAT);
  EXPECT_EQ(first.velocity.view, *ov_gpu::native_view(kept.velocity.view));
  EXPECT_EQ(first.output.image, *ov_gpu::native_image(kept.output.texture));
  EXPECT_EQ(first.output.width, 64u);
  // No exposure texture is ever supplied, so this description must arrive with its null defaults.
  EXPECT_EQ(first.exposure_scale.view, VK_NULL_HANDLE);
  EXPECT_EQ(first.exposure_scale.image, VK_NULL_HANDLE);
  // The mask is a view of its own on the velocity image.
  EXPECT_NE(first.responsive_mask.view, VK_NULL_HANDLE);
  // Same image but a different view, since the mask needs its own channel mapping.
  EXPECT_NE(first.responsive_mask.view, first.velocity.view);
  EXPECT_EQ(first.responsive_mask.image, first.velocity.image);
  EXPECT_EQ(first.responsive_mask.format, VK_FORMAT_R16G16B16A16_SFLOAT);
  EXPECT_EQ(first.jitter_x, 0.25f);
  EXPECT_EQ(first.jitter_y, -0.125f);
  EXPECT_EQ(first.reset_history, 1u);
  EXPECT_EQ(first.exposure_scale_value, 1.0f);
  EXPECT_EQ(first.input_width, 64u);
  EXPECT_EQ(first.input_height, 32u);

  // A reset holds for its frame only.
  ASSERT_TRUE(frame({0.0f, 0.0f}, 0).has_value());
  EXPECT_EQ(script.seen.back().params.reset_history, 0u);

  // Inputs of other sizes change nothing.
  EXPECT_EQ(xess->update_inputs(testing::upscaler_targets(gpu.device, {32, 16, 64, 32})).error(),
            "XeSS: a context is made for one pair of sizes");
  ASSERT_TRUE(frame({0.0f, 0.0f}, 0).has_value());
  // The refused update came before any member changed, so the next frame still uses the first mask
  // view and colour view.
  EXPECT_EQ(script.seen.back().params.responsive_mask.view, first.responsive_mask.view);
  EXPECT_EQ(script.seen.back().params.colour.view, first.colour.view);

  // New targets of the same sizes are the next dispatch's.
  const UpscalerInputs next = testing::upscaler_targets(gpu.device, {64, 32, 64, 32});
  // The same sizes are accepted without a new context, and the mask has to follow the new velocity
  // image too.
  ASSERT_TRUE(xess->update_inputs(next).has_value());
  ASSERT_TRUE(frame({0.0f, 0.0f}, 0).has_value());
  EXPECT_EQ(script.seen.back().params.colour.image, *ov_gpu::native_image(next.colour.texture));
  EXPECT_EQ(script.seen.back().params.responsive_mask.image, *ov_gpu::native_image(next.velocity.texture));

  // A failed dispatch names XeSS's result.
  script.result = -4;
  // The negative result goes through `failure`, so the frame reports both the text and the number.
  EXPECT_EQ(frame({0.0f, 0.0f}, 0).error(), "XeSS: invalid argument (-4)");

  // Must come before `creation` is cleared, because the destructor calls destroy_context, which
  // counts down through that pointer.
  xess.reset();
  EXPECT_EQ(made_script.contexts, 0);
  EXPECT_THAT(gpu.errors(), IsEmpty());
  dispatches = nullptr;
  creation = nullptr;
}

// The first request has no device and gets that text although the library can't be loaded either.
// The second carries an empty device handle, which create never uses, because the table's error is
// returned first.
TEST(XessCreateTest, RefusesWithoutADeviceOrALibrary) {
  CreateRequest r;
  EXPECT_EQ(std::get<std::string>(create(std::move(r))), "XeSS: no device");
  CreateRequest with_device;
  with_device.device = std::pair{ov_gpu::Device{}, ov_gpu::Queue{}};
  EXPECT_EQ(std::get<std::string>(create(std::move(with_device))), "libxess.dll not found");
}

}  // namespace
}  // namespace ov_vendor::xess
