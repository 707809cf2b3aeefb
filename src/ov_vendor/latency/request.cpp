/*
 * Settles one low-latency mechanism per device creation and leaves the answer in a shared outcome
 * cell and a process-wide flag. `device_extensions` has to run first: it tries each road in turn,
 * stops at the first that the adapter supports, and appends the extension names that road needs.
 * `feature_chain` then reads the cell and gives the matching feature structure. That structure is
 * a member of the requester, so the requester must outlive the device creation that reads the
 * chain.
 */
#include "ov_vendor/latency/request.hpp"

#include "ov_base/log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace ov_vendor::latency::request {
namespace {

constexpr std::string_view kTarget = "ov_vendor::latency::request";
// Atomic because device creation writes it and a pacer's start reads it, with no lock between
// them.
std::atomic<bool> reflex_flag{false};

bool offers(const ov_render::vendor::AdapterDescription& adapter, const char* name) {
  return std::any_of(adapter.extensions.begin(), adapter.extensions.end(),
                     [name](const VkExtensionProperties& p) { return std::strcmp(p.extensionName, name) == 0; });
}

// Asks the device for one feature structure chained behind its core features.
template <class Features>
Features query(const ov_render::vendor::AdapterDescription& adapter, Features features) {
  VkPhysicalDeviceFeatures2 all{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  // The driver writes its answer through this pointer into the by-value parameter, which is then
  // returned. The caller must have set the structure's sType, or the driver cannot tell what to
  // fill.
  all.pNext = &features;
  adapter.fns->GetPhysicalDeviceFeatures2(adapter.physical, &all);
  return features;
}

}  // namespace

bool streamline_reflex() { return reflex_flag.load(); }

std::expected<void, std::string> is_feature_supported(
    streamline::SlResult (*is_supported)(std::uint32_t, const streamline::AdapterInfo*), std::uint32_t feature,
    VkPhysicalDevice physical) {
  streamline::AdapterInfo info;
  info.vk_physical_device = physical;
  // The lock covers the call into Streamline alone; the result is turned into text after the
  // release.
  std::unique_lock held = streamline::lock();
  const streamline::SlResult r = is_supported(feature, &info);
  held.unlock();
  return streamline::check("not supported", r);
}

LatencyRequester::LatencyRequester(std::shared_ptr<std::atomic<std::uint8_t>> outcome, const streamline::SlApi* api)
    : outcome_(std::move(outcome)), api_(api) {}

void LatencyRequester::device_extensions(const ov_render::vendor::AdapterDescription& adapter,
                                         std::vector<std::string>& extensions) {
  // Both results are cleared before any test, so an adapter that offers nothing reads as 0 and
  // false even after an earlier success.
  outcome_->store(0);
  reflex_flag.store(false);
  if (api_ != nullptr) {
    auto supported = is_feature_supported(api_->slIsFeatureSupported, streamline::kReflex, adapter.physical);
    if (supported) {
      outcome_->store(1);
      reflex_flag.store(true);
      // Returning here leaves `extensions` untouched: on this road the device is asked for nothing
      // extra.
      return;
    }
    ov_base::log(ov_base::LogLevel::Info, kTarget, "low latency: no Reflex through Streamline ({})", supported.error());
  }
  if (offers(adapter, "VK_NV_low_latency2") && offers(adapter, "VK_KHR_present_id")) {
    const auto present = query(adapter, VkPhysicalDevicePresentIdFeaturesKHR{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR});
    // An offered extension does not prove its feature, so the feature is queried too. When it is
    // absent nothing has been appended yet, and the search goes on to AMD's extension.
    if (present.presentId == VK_TRUE) {
      extensions.emplace_back("VK_NV_low_latency2");
      extensions.emplace_back("VK_KHR_present_id");
      present_id_.presentId = VK_TRUE;
      outcome_->store(1);
      return;
    }
  }
  if (!offers(adapter, "VK_AMD_anti_lag")) return;
  const auto anti_lag = query(adapter, vk_vendor::PhysicalDeviceAntiLagFeaturesAMD{});
  if (anti_lag.antiLag == VK_TRUE) {
    extensions.emplace_back("VK_AMD_anti_lag");
    anti_lag_.antiLag = VK_TRUE;
    outcome_->store(2);
  }
}

VkBaseOutStructure* LatencyRequester::feature_chain() {
  switch (outcome_->load()) {
    // Outcome 1 stands for both NVIDIA roads. `presentId` is set only on the extension road, so it
    // tells whether there is a structure to chain.
    case 1: return present_id_.presentId == VK_TRUE ? reinterpret_cast<VkBaseOutStructure*>(&present_id_) : nullptr;
    case 2: return reinterpret_cast<VkBaseOutStructure*>(&anti_lag_);
    default: return nullptr;
  }
}

}  // namespace ov_vendor::latency::request
