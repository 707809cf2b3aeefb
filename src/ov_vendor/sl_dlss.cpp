/*
 * Creation and per-frame evaluation share one Streamline viewport: `create` finds a mode the
 * library accepts, sets its options and allocates under a fresh viewport id, then hands that id to
 * a `DlssUpscaler`, whose destructor frees the allocation. Each evaluation uses the id again to
 * send a frame token, the camera constants and four target tags, in that order, before asking for
 * DLSS on a command buffer the caller submits. The calls that take a viewport run under
 * `streamline::lock()`. Failures come back as text, with a Streamline code labelled by the step
 * that gave it.
 */
#include "ov_vendor/sl_dlss.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_gpu/raw.hpp"
#include "ov_vendor/camera.hpp"
#include "ov_vendor/sl_resource.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace ov_vendor::sl_dlss {
namespace {

constexpr std::string_view kTarget = "ov_vendor::sl_dlss";
// Streamline's code for a command buffer that isn't a Vulkan one ("Vulkan API error").
constexpr streamline::SlResult kNoVulkanCommands = 9;

// Shared by the whole process and atomic, so creations on different threads get different ids.
// Counting starts at 1 because 0 is the id of a `ViewportHandle` nobody has set.
std::atomic<std::uint32_t> viewport_counter{1};

// Looks up a DLSS feature function; "{}: {} ({})" or "{}: null" when it fails.
template <class F>
std::expected<F, std::string> feature_function(const streamline::SlApi& api, const char* name) {
  void* found = nullptr;
  const streamline::SlResult r = api.slGetFeatureFunction(streamline::kDlss, name, &found);
  if (auto ok = streamline::check(name, r); !ok) return std::unexpected(ok.error());
  // A success code with a null pointer is refused too, since the callers call the result without
  // another test.
  if (found == nullptr) return std::unexpected(fmt::format("{}: null", name));
  // Nothing checks the signature: `F` has to match the function that `name` stands for.
  return reinterpret_cast<F>(found);
}

// Tells whether a render size lies within a mode's bounds, both ends included. A maximum width of
// 0 means the library gave no range, and the bounds shrink to the optimal size: with an optimal
// 1920x540 and no maximum, only 1920x540 passes.
bool accepts(const DlssOptimalSettings& s, std::uint32_t width, std::uint32_t height) {
  std::uint32_t min_w = s.render_width_min, max_w = s.render_width_max;
  std::uint32_t min_h = s.render_height_min, max_h = s.render_height_max;
  if (s.render_width_max == 0) {
    min_w = max_w = s.optimal_render_width;
    min_h = max_h = s.optimal_render_height;
  }
  return min_w <= width && width <= max_w && min_h <= height && height <= max_h;
}

// One DLSS feature on its own Streamline viewport, for one pair of sizes; made and dropped on the vendor
// thread, evaluated on the render thread.
class DlssUpscaler final : public VendorUpscaler {
 public:
  // Takes over a viewport whose resources are already allocated; from here the destructor frees
  // them. `api` is kept by reference, so the table must outlive the object.
  DlssUpscaler(const streamline::SlApi& api, VendorKind kind, ViewportHandle viewport, ov_gpu::Device device,
               ov_gpu::Device raw_device)
      : api_(api), kind_(kind), viewport_(viewport), device_(std::move(device)), raw_device_(std::move(raw_device)) {}
  ~DlssUpscaler() override {
    // Streamline's resources may be in use by work still on the GPU.
    if (device_.core() != nullptr) device_.poll(ov_gpu::PollType::Wait);
    // Locked only after the wait, so other Streamline callers aren't held up while the GPU
    // finishes.
    std::unique_lock held = streamline::lock();
    (void)api_.slFreeResources(streamline::kDlss, &viewport_);
  }
  VendorKind kind() const override { return kind_; }
  SizePair sizes() const override { return inputs_.sizes(); }
  std::expected<void, std::string> update_inputs(UpscalerInputs inputs) override {
    // The options and allocation made for the viewport belong to the old sizes, so other sizes
    // need a new upscaler.
    if (inputs.sizes() != inputs_.sizes()) return std::unexpected(std::string("DLSS: a context is made for one pair of sizes"));
    return set_inputs(std::move(inputs));
  }
  // The first inputs take their sizes as the object's. A refusal keeps the previous records and inputs.
  std::expected<void, std::string> set_inputs(UpscalerInputs inputs) {
    if (!ov_gpu::raw_device(raw_device_)) return std::unexpected(std::string("DLSS needs Vulkan"));
    // The order is fixed: `evaluate` tags these records by index. Each layout must be the one
    // `ready_for_upscale` leaves its target in.
    const std::array<SlResource, 4> records{sl_resource(inputs.colour, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL),
                                            sl_resource(inputs.depth, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL),
                                            sl_resource(inputs.velocity, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL),
                                            sl_resource(inputs.output, VK_IMAGE_LAYOUT_GENERAL)};
    // All four are checked before a member changes, which is what lets a refusal keep the old
    // state whole.
    for (const SlResource& r : records) {
      if (r.native == nullptr || r.view == nullptr) return std::unexpected(std::string("DLSS: a target isn't a Vulkan image"));
    }
    // Records and inputs change together, so the layout changes, made from `inputs_`, and the
    // tags, made from `resources_`, speak of the same images.
    resources_ = records;
    inputs_ = std::move(inputs);
    return {};
  }
  // Records DLSS into an encoder of its own and returns that buffer, which must be submitted after
  // the one `encoder` finishes into, because the layout changes are recorded there.
  std::expected<ov_gpu::CommandBuffer, std::string> evaluate(ov_gpu::CommandEncoder& encoder,
                                                             const EvaluateParams& params) override {
    // The layouts the records promise Streamline, reached through the layer before the frame's work ends.
    ready_for_upscale(encoder, inputs_);
    ++frames_;
    // A frame number of 0 means the caller has none, and the object's count stands in. Others are
    // cut to 32 bits: 0x1'0000'0007 becomes 7. The count goes up either way, so a later 0
    // continues from it.
    const std::uint32_t frame_index = params.frame != 0 ? static_cast<std::uint32_t>(params.frame) : frames_;
    // The previous matrix moves on before any call: a failed frame still counts as the camera's last.
    const camera::Mat4 previous = has_previous_ ? previous_ : params.clip_from_world;
    previous_ = params.clip_from_world;
    has_previous_ = true;
    camera::SlConstants constants;
    camera::sl_constants(constants, params.clip_from_world, previous, params.camera_position, params.jitter,
                         params.reset != 0);
    // Extents are in pixels: the first three targets at render size, the output at output size.
    const std::array<ResourceTag, 4> tags{
        tag(resources_[0], kBufferScalingInputColour, inputs_.render_width, inputs_.render_height),
        tag(resources_[1], kBufferDepth, inputs_.render_width, inputs_.render_height),
        tag(resources_[2], kBufferMotionVectors, inputs_.render_width, inputs_.render_height),
        tag(resources_[3], kBufferScalingOutputColour, inputs_.output_width, inputs_.output_height)};
    std::optional<ov_gpu::CommandEncoder> own;
    if (ov_gpu::raw_device(device_)) own.emplace(device_.create_command_encoder("dlss"));
    // Held from the token to the evaluation, so no other holder of the lock can put its calls
    // between these steps.
    std::unique_lock held = streamline::lock();
    void* token = nullptr;
    if (auto ok = streamline::check("slGetNewFrameToken", api_.slGetNewFrameToken(&token, &frame_index)); !ok) {
      return std::unexpected(ok.error());
    }
    if (auto ok = streamline::check("slSetConstants", api_.slSetConstants(&constants, token, &viewport_)); !ok) {
      return std::unexpected(ok.error());
    }
    const std::optional<VkCommandBuffer> commands = own ? ov_gpu::native_commands(*own) : std::nullopt;
    // Stays the result when there is no raw command buffer, so a device without Vulkan fails at
    // the check below instead of reaching `own->finish()`.
    streamline::SlResult result = kNoVulkanCommands;
    if (commands) {
      result = api_.slSetTagForFrame(token, &viewport_, tags.data(), static_cast<std::uint32_t>(tags.size()), *commands);
      // Evaluation is skipped when tagging fails; either failure is reported under the label
      // "DLSS".
      if (result == 0) {
        // Streamline's own inputs, here just the viewport; the name hides nothing of the targets,
        // which went in as tags.
        const void* const inputs[] = {&viewport_};
        result = api_.slEvaluateFeature(streamline::kDlss, token, inputs, 1, *commands);
      }
    }
    if (auto ok = streamline::check("DLSS", result); !ok) return std::unexpected(ok.error());
    // `own` holds an encoder here: the result can be 0 only if it gave a raw command buffer.
    return own->finish();
  }

 private:
  // The tag keeps the address of `resource`, so it must be given an element of `resources_`, not a
  // temporary.
  static ResourceTag tag(const SlResource& resource, std::uint32_t type, std::uint32_t width, std::uint32_t height) {
    ResourceTag t;
    t.resource = &resource;
    t.buffer_type = type;
    t.extent = {0, 0, width, height};
    return t;
  }

  const streamline::SlApi& api_;
  VendorKind kind_;
  ViewportHandle viewport_;
  ov_gpu::Device device_;
  // Asked only whether it is a Vulkan device; encoders and the wait on destruction use `device_`.
  ov_gpu::Device raw_device_;
  std::array<SlResource, 4> resources_{};  // colour, depth, velocity, output
  UpscalerInputs inputs_;
  std::uint32_t frames_ = 0;  // evaluations so far
  bool has_previous_ = false;
  camera::Mat4 previous_{};  // the last evaluation's clip-from-world
};

// The preset letter the log prints: "K" for Dlss4's, "M" for Dlss45's, "L" for its ultra-performance one.
const char* preset_letter(VendorKind kind, DlssMode mode) {
  // These letters aren't derived from the numbers in `options_for`, so a preset change has to be
  // made in both places.
  if (kind == VendorKind::Dlss4) return "K";
  return mode == DlssMode::UltraPerformance ? "L" : "M";
}

}  // namespace

const char* mode_name(DlssMode mode) {
  switch (mode) {
    case DlssMode::Dlaa: return "Dlaa";
    case DlssMode::Quality: return "Quality";
    case DlssMode::Balanced: return "Balanced";
    case DlssMode::Performance: return "Performance";
    case DlssMode::UltraPerformance: return "UltraPerformance";
  }
  ov_base::fatal("DLSS mode {}", static_cast<int>(mode));
}

float nominal_scale(DlssMode mode) {
  switch (mode) {
    case DlssMode::Dlaa: return 1.0f;
    case DlssMode::Quality: return 0.6666667f;
    case DlssMode::Balanced: return 0.58f;
    case DlssMode::Performance: return 0.5f;
    case DlssMode::UltraPerformance: return 0.33333334f;
  }
  ov_base::fatal("DLSS mode {}", static_cast<int>(mode));
}

// The value isn't the enum's index: `Quality` is index 1 but 3 here, so a cast can't replace the
// switch.
std::uint32_t streamline_mode(DlssMode mode) {
  switch (mode) {
    case DlssMode::Dlaa: return 6;
    case DlssMode::Quality: return 3;
    case DlssMode::Balanced: return 2;
    case DlssMode::Performance: return 1;
    case DlssMode::UltraPerformance: return 4;
  }
  ov_base::fatal("DLSS mode {}", static_cast<int>(mode));
}

// Only widths count: 1920x540 to 1920x1080 gives 1.0 although the heights differ.
float render_scale(std::uint32_t render_width, std::uint32_t output_width) {
  return static_cast<float>(render_width) / static_cast<float>(output_width == 0 ? 1 : output_width);
}

std::array<DlssMode, 5> candidates(float r) {
  std::array<DlssMode, 5> out{DlssMode::Dlaa, DlssMode::Quality, DlssMode::Balanced, DlssMode::Performance,
                              DlssMode::UltraPerformance};
  // For r = 0.6 the distances in index order are 0.4, 0.067, 0.02, 0.1 and 0.267, so `Balanced`
  // leads and `Dlaa` is last. The sort must be stable to keep ties in index order.
  std::stable_sort(out.begin(), out.end(), [r](DlssMode a, DlssMode b) {
    return std::fabs(nominal_scale(a) - r) < std::fabs(nominal_scale(b) - r);
  });
  return out;
}

DlssOptions options_for(DlssMode mode, VendorKind kind, std::uint32_t output_width, std::uint32_t output_height) {
  DlssOptions o;
  o.mode = streamline_mode(mode);
  o.output_width = output_width;
  o.output_height = output_height;
  const std::uint32_t preset = kind == VendorKind::Dlss4 ? 11 : 13;
  // Every mode's slot is filled, whichever mode is chosen.
  o.dlaa_preset = o.quality_preset = o.balanced_preset = o.performance_preset = o.ultra_quality_preset = preset;
  o.ultra_performance_preset = kind == VendorKind::Dlss4 ? 11 : 12;
  return o;
}

std::uint32_t next_viewport_id() { return viewport_counter.fetch_add(1); }

CreateResult create(CreateRequest request, const streamline::SlApi* api) {
  if (!request.device) return std::string("DLSS: no device");
  if (api == nullptr) return std::string("DLSS: Streamline isn't running");
  const auto start = std::chrono::steady_clock::now();
  auto set_options = feature_function<SetOptions>(*api, "slDLSSSetOptions");
  if (!set_options) return set_options.error();
  auto get_optimal = feature_function<GetOptimalSettings>(*api, "slDLSSGetOptimalSettings");
  if (!get_optimal) return get_optimal.error();
  const UpscalerInputs& in = request.inputs;
  const float r = render_scale(in.render_width, in.output_width);
  // Covers the queries, the options and the allocation.
  std::unique_lock held = streamline::lock();
  std::optional<DlssMode> accepted;
  for (DlssMode mode : candidates(r)) {
    // DLAA is settled by equal sizes alone, without a query. At equal widths but different heights
    // it still sorts first, and is passed over.
    if (mode == DlssMode::Dlaa) {
      if (in.render_width == in.output_width && in.render_height == in.output_height) {
        accepted = mode;
        break;
      }
      continue;
    }
    const DlssOptions options = options_for(mode, request.kind, in.output_width, in.output_height);
    DlssOptimalSettings settings;
    // A failed query or an optimal width of 0 rules out this mode only; the next candidate is
    // tried.
    if ((*get_optimal)(&options, &settings) != 0 || settings.optimal_render_width == 0) continue;
    if (accepts(settings, in.render_width, in.render_height)) {
      accepted = mode;
      break;
    }
  }
  if (!accepted) return fmt::format("DLSS can't take a render scale of {:.0f} %", r * 100.0f);
  ViewportHandle viewport;
  // The id is taken before the options are set, so a failure there still uses it up.
  viewport.id = next_viewport_id();
  const DlssOptions options = options_for(*accepted, request.kind, in.output_width, in.output_height);
  if (auto ok = streamline::check("slDLSSSetOptions", (*set_options)(&viewport, &options)); !ok) return ok.error();
  // The encoder is used only through its raw command buffer, where Streamline records its allocations.
  const ov_gpu::Device device = request.device->first;
  std::optional<ov_gpu::CommandEncoder> encoder;
  if (ov_gpu::raw_device(device)) encoder.emplace(device.create_command_encoder("dlss resources"));
  const std::optional<VkCommandBuffer> commands = encoder ? ov_gpu::native_commands(*encoder) : std::nullopt;
  const streamline::SlResult allocated =
      commands ? api->slAllocateResources(*commands, streamline::kDlss, &viewport) : kNoVulkanCommands;
  if (auto ok = streamline::check("DLSS's resources", allocated); !ok) return ok.error();
  // Released before the object exists: if `set_inputs` refuses, the destructor takes this same
  // lock on this thread.
  held.unlock();
  // The recorded allocation goes to the queue before the caller has an object to evaluate with.
  request.device->second.submit({encoder->finish()});
  request.device.reset();
  auto object = std::make_unique<DlssUpscaler>(*api, request.kind, viewport, device, std::move(request.raw_device));
  // Returning here destroys `object`, which waits for the GPU and frees the viewport's resources.
  if (auto ok = object->set_inputs(std::move(request.inputs)); !ok) return ok.error();
  if (ov_base::log_enabled(ov_base::LogLevel::Info, kTarget)) {
    const SizePair s = object->sizes();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: {} (Streamline) context {}x{} to {}x{} ({}, preset {}) in {:.0f} ms",
                 kind_name(request.kind), s[0], s[1], s[2], s[3], mode_name(*accepted),
                 preset_letter(request.kind, *accepted), ms);
  }
  return std::unique_ptr<VendorUpscaler>(std::move(object));
}

CreateResult create(CreateRequest request) { return create(std::move(request), streamline::api()); }

}  // namespace ov_vendor::sl_dlss
