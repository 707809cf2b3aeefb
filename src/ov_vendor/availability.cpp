/*
 * Turns what the Streamline probes and the XeSS cell report into one state for the renderer. A
 * failed probe travels as an error string, which becomes a log line and a stored reason. The
 * reason texts are copied into the state last, after the probes have set or cleared them, so that
 * order must stay. The cells made with the requesters are shared pointers, through which later
 * outcomes become visible here.
 */
#include "ov_vendor/availability.hpp"

#include "ov_base/log.hpp"

#include <fmt/format.h>

namespace ov_vendor {
namespace {

constexpr std::string_view kTarget = "ov_vendor";
constexpr std::uint32_t kNvidia = 0x10de;

// `sl::DLSSGState` (version 4), what this program reads of it.
struct FrameGenerationState {
  // The library fills this record through an untyped pointer, so the order and width of the fields
  // must match the version given in the header; the compiler can't catch a mismatch.
  streamline::Header header{nullptr, {}, 4};
  std::uint64_t estimated_vram = 0;
  std::uint32_t status = 0;
  std::uint32_t min_width_or_height = 0;
  std::uint32_t num_frames_actually_presented = 0;
  std::uint32_t num_frames_to_generate_max = 0;
  std::uint32_t dynamic_generation = 0;  // the SDK's Boolean: 1 true
};
// The state is passed as the C interface passes it, an untyped pointer: a stand-in of the library defines the
// function with a record of its own.
using GetState = streamline::SlResult (*)(const void* viewport, void* state, const void* options);

struct Viewport {
  streamline::Header header{nullptr, {}, 1};
  std::uint32_t id = kFrameGenerationViewport;
};

// Checks support, looks the query function up by name, then calls it. The first step that fails
// ends the probe with its error text.
std::expected<FrameGenerationState, std::string> frame_generation(const streamline::SlApi* api, VkPhysicalDevice physical) {
  if (api == nullptr) return std::unexpected(std::string("Streamline isn't running"));
  if (auto ok = latency::request::is_feature_supported(api->slIsFeatureSupported, streamline::kDlssFrameGeneration, physical);
      !ok) {
    return std::unexpected(ok.error());
  }
  void* found = nullptr;
  if (auto ok = streamline::check("slDLSSGGetState", api->slGetFeatureFunction(streamline::kDlssFrameGeneration,
                                                                              "slDLSSGGetState", &found));
      !ok) {
    return std::unexpected(ok.error());
  }
  // The lookup can report success and still leave the pointer null, and calling that would crash.
  if (found == nullptr) return std::unexpected(std::string("slDLSSGGetState: null"));
  FrameGenerationState state;
  const Viewport viewport;
  // Held until the function returns, so it spans the state query.
  std::unique_lock held = streamline::lock();
  if (auto ok = streamline::check("slDLSSGGetState", reinterpret_cast<GetState>(found)(&viewport, &state, nullptr)); !ok) {
    return std::unexpected(ok.error());
  }
  return state;
}

}  // namespace

latency::pacer::LatencyVendor latency_vendor_for(std::uint8_t outcome) {
  switch (outcome) {
    case 1: return latency::pacer::LatencyVendor::Nvidia;
    case 2: return latency::pacer::LatencyVendor::Amd;
    default: return latency::pacer::LatencyVendor::Neither;
  }
}

ExtensionRequests extension_requests() {
  ExtensionRequests out;
  // The requester and the result share this cell, so what the requester writes later can be read
  // through the result.
  out.latency_outcome = std::make_shared<std::atomic<std::uint8_t>>(0);
  out.xess_ready = std::make_shared<std::atomic<bool>>(false);
  out.requests.push_back(std::make_unique<latency::request::LatencyRequester>(out.latency_outcome, streamline::api()));
  out.requests.push_back(std::make_unique<xess::XessRequester>(out.xess_ready));
  return out;
}

VendorUpscalerState vendor_support(const SupportInputs& in, const streamline::SlApi* api, Reasons& reasons) {
  VendorUpscalerState state;
  state.latency_vendor = latency_vendor_for(in.latency_outcome->load());
  state.device = in.device;
  state.queue = in.queue;
  // When one of these conditions fails, no DLSS line is logged and reasons stored earlier stay as
  // they are.
  if (api != nullptr && in.adapter_vendor == kNvidia && in.physical != VK_NULL_HANDLE) {
    const auto dlss = latency::request::is_feature_supported(api->slIsFeatureSupported, streamline::kDlss, in.physical);
    const auto generation = frame_generation(api, in.physical);
    if (generation) {
      // The multiplier counts the rendered frame too: 3 generated frames give 4x. A reported 0 is
      // taken as 1, which gives 2x.
      state.framegen_multiplier = (generation->num_frames_to_generate_max == 0 ? 1 : generation->num_frames_to_generate_max) + 1;
      state.framegen_dynamic = generation->dynamic_generation == 1;
      ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: DLSS frame generation available (to {}x{})",
                   state.framegen_multiplier, state.framegen_dynamic ? ", Dynamic" : "");
      state.available |= kAvailableFrameGeneration;
    } else {
      ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: no DLSS frame generation ({})", generation.error());
      // If super resolution works, the card itself is accepted and the text names the newer
      // generation needed. If it fails too, that hint would mislead, so only the error is given.
      reasons.set(VendorFeature::DlssFrameGeneration,
                  dlss ? fmt::format("DLSS frame generation needs an RTX 40 or newer ({})", generation.error())
                       : fmt::format("DLSS frame generation: {}", generation.error()));
    }
    if (dlss) {
      ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: DLSS super resolution available (Streamline)");
      state.available |= kAvailableDlss;
      // Drops a reason left from before, so that dlss_text is empty below.
      reasons.clear(VendorFeature::Dlss);
    } else {
      ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: no DLSS ({})", dlss.error());
      const std::string text = fmt::format("DLSS: {}", dlss.error());
      reasons.set(VendorFeature::Dlss, text);
      state.upscaler_text = text;
    }
  }
  if (in.xess_ready->load()) {
    ov_base::log(ov_base::LogLevel::Info, kTarget, "vendor: XeSS super resolution available");
    // An upscaler_text set by a DLSS failure stays even though XeSS is available.
    state.available |= kAvailableXess;
  } else if (!state.upscaler_text) {
    // A DLSS failure has already claimed this text, so the XeSS reason is used only when none is
    // set. The fallback wording goes here alone; xess_text stays empty if no reason is stored.
    state.upscaler_text = reasons.reason(VendorFeature::Xess, dll::process_runtime())
                              .value_or("XeSS isn't available on this graphics card or driver");
  }
  state.vendor_id = in.adapter_vendor;
  state.dlss_text = reasons.reason(VendorFeature::Dlss, dll::process_runtime());
  state.xess_text = reasons.reason(VendorFeature::Xess, dll::process_runtime());
  state.framegen_text = reasons.reason(VendorFeature::DlssFrameGeneration, dll::process_runtime());
  return state;
}

VendorUpscalerState vendor_support(const SupportInputs& inputs) {
  return vendor_support(inputs, streamline::api(), vendor_reasons());
}

}  // namespace ov_vendor
