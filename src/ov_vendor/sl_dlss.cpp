#include "ov_vendor/sl_dlss.hpp"

#include "ov_base/fatal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace ov_vendor::sl_dlss {
namespace {

std::atomic<std::uint32_t> viewport_counter{1};

// Looks up a DLSS feature function; "{}: {} ({})" or "{}: null" when it fails.
template <class F>
std::expected<F, std::string> feature_function(const streamline::SlApi& api, const char* name) {
  void* found = nullptr;
  const streamline::SlResult r = api.slGetFeatureFunction(streamline::kDlss, name, &found);
  if (auto ok = streamline::check(name, r); !ok) return std::unexpected(ok.error());
  if (found == nullptr) return std::unexpected(fmt::format("{}: null", name));
  return reinterpret_cast<F>(found);
}

bool accepts(const DlssOptimalSettings& s, std::uint32_t width, std::uint32_t height) {
  std::uint32_t min_w = s.render_width_min, max_w = s.render_width_max;
  std::uint32_t min_h = s.render_height_min, max_h = s.render_height_max;
  if (s.render_width_max == 0) {
    min_w = max_w = s.optimal_render_width;
    min_h = max_h = s.optimal_render_height;
  }
  return min_w <= width && width <= max_w && min_h <= height && height <= max_h;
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

float render_scale(std::uint32_t render_width, std::uint32_t output_width) {
  return static_cast<float>(render_width) / static_cast<float>(output_width == 0 ? 1 : output_width);
}

std::array<DlssMode, 5> candidates(float r) {
  std::array<DlssMode, 5> out{DlssMode::Dlaa, DlssMode::Quality, DlssMode::Balanced, DlssMode::Performance,
                              DlssMode::UltraPerformance};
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
  o.dlaa_preset = o.quality_preset = o.balanced_preset = o.performance_preset = o.ultra_quality_preset = preset;
  o.ultra_performance_preset = kind == VendorKind::Dlss4 ? 11 : 12;
  return o;
}

std::uint32_t next_viewport_id() { return viewport_counter.fetch_add(1); }

CreateResult create(CreateRequest request, const streamline::SlApi* api) {
  if (!request.device) return std::string("DLSS: no device");
  if (api == nullptr) return std::string("DLSS: Streamline isn't running");
  auto set_options = feature_function<SetOptions>(*api, "slDLSSSetOptions");
  if (!set_options) return set_options.error();
  auto get_optimal = feature_function<GetOptimalSettings>(*api, "slDLSSGetOptimalSettings");
  if (!get_optimal) return get_optimal.error();
  const UpscalerInputs& in = request.inputs;
  const float r = render_scale(in.render_width, in.output_width);
  std::unique_lock held = streamline::lock();
  std::optional<DlssMode> accepted;
  for (DlssMode mode : candidates(r)) {
    if (mode == DlssMode::Dlaa) {
      if (in.render_width == in.output_width && in.render_height == in.output_height) {
        accepted = mode;
        break;
      }
      continue;
    }
    const DlssOptions options = options_for(mode, request.kind, in.output_width, in.output_height);
    DlssOptimalSettings settings;
    if ((*get_optimal)(&options, &settings) != 0 || settings.optimal_render_width == 0) continue;
    if (accepts(settings, in.render_width, in.render_height)) {
      accepted = mode;
      break;
    }
  }
  if (!accepted) return fmt::format("DLSS can't take a render scale of {:.0f} %", r * 100.0f);
  ViewportHandle viewport;
  viewport.id = next_viewport_id();
  const DlssOptions options = options_for(*accepted, request.kind, in.output_width, in.output_height);
  if (auto ok = streamline::check("slDLSSSetOptions", (*set_options)(&viewport, &options)); !ok) return ok.error();
  // Streamline allocates the feature's resources on a raw Vulkan command buffer; this GPU layer gives no raw
  // recording access to its encoders, which Streamline's table calls a Vulkan API error.
  constexpr streamline::SlResult kNoVulkanEncoder = 9;
  return streamline::check("DLSS's resources", kNoVulkanEncoder).error();
}

CreateResult create(CreateRequest request) { return create(std::move(request), streamline::api()); }

}  // namespace ov_vendor::sl_dlss
