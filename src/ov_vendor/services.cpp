/*
 * Joins the vendor add-ons to the renderer through one process-wide `Services`. During device
 * creation `vulkan_hooks` lends out the extension requesters, which write their findings into
 * shared cells; `settle_upscalers` then takes those requests, reads the cells and stores a build's
 * upscaler support. `start_pacer` later asks that build for its latency vendor. The mutex guards
 * the pending requests and the list of builds, while the hooks' guard is tracked per thread.
 */
#include "ov_vendor/services.hpp"

#include "ov_base/fatal.hpp"
#include "ov_gpu/raw.hpp"
#include "ov_render/core/device.hpp"
#include "ov_vendor/availability.hpp"
#include "ov_vendor/build_upscalers.hpp"
#include "ov_vendor/latency/hooks.hpp"
#include "ov_vendor/latency/request.hpp"
#include "ov_vendor/reasons.hpp"
#include "ov_vendor/sl_dlssg.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace ov_vendor {
namespace {

// The hooks' guard returns its lock to the outermost enter; it is held until the matching leave, which may
// come in another function of the same thread.
thread_local std::optional<std::unique_lock<std::mutex>> held_guard;
// Counts nested enters on this thread. Enter, enter, leave, leave gives 1, 2, 1, 0, and the lock
// goes at the last step.
thread_local std::uint32_t guard_depth = 0;

}  // namespace

Services::Services() = default;
Services::~Services() = default;

void Services::guard_enter() {
  std::optional<std::unique_lock<std::mutex>> lock = latency::hooks::guard_enter();
  // Only the outermost enter stores its lock; storing a nested result would replace the held lock
  // and release it too early.
  if (guard_depth++ == 0) held_guard = std::move(lock);
}

void Services::guard_leave() {
  // Tested before the decrement, because an unsigned 0 would wrap to 4,294,967,295 and the lock
  // would never be released.
  if (guard_depth == 0) ov_base::fatal("vendor: the latency hooks' guard left more often than entered");
  // The hooks are told first, so their own bookkeeping still runs under the lock that the next
  // line may release.
  latency::hooks::guard_leave();
  if (--guard_depth == 0) held_guard.reset();
}

std::vector<ov_render::vendor::VulkanHook*> Services::vulkan_hooks() {
  std::lock_guard lock(mutex_);
  // Made once and kept, so repeated calls lend out the same requesters whose cells
  // `settle_upscalers` will read.
  if (!requests_) requests_ = std::make_unique<ExtensionRequests>(extension_requests());
  std::vector<ov_render::vendor::VulkanHook*> hooks;
  // Borrowed pointers: they hold until `settle_upscalers` takes the requests over and destroys
  // them on return.
  for (const std::unique_ptr<ov_render::vendor::VulkanHook>& r : requests_->requests) hooks.push_back(r.get());
  return hooks;
}

std::expected<std::string, std::string> Services::streamline_start() {
  auto started = streamline::start();
  if (!started) return std::unexpected(std::move(started.error()));
  return (*started)->path;
}

void Services::hand_core_features(const VkPhysicalDeviceFeatures& features) {
  latency::hooks::set_extra_core_features(features);
}

void Services::note_unavailable(ov_render::vendor::FeatureKind kind, std::string text) {
  // Any kind other than frame generation is noted under DLSS.
  set_unavailable(kind == ov_render::vendor::FeatureKind::DlssFrameGeneration ? VendorFeature::DlssFrameGeneration
                                                                               : VendorFeature::Dlss,
                  std::move(text));
}

ov_render::vendor::VendorUpscalers* Services::settle_upscalers(const ov_gpu::Adapter& adapter,
                                                               const ov_gpu::Device& device,
                                                               const ov_gpu::Queue& queue) {
  std::lock_guard lock(mutex_);
  // A build made without the Vulkan road never asked for the requesters: its cells stay 0 and false.
  const ExtensionRequests requests = requests_ ? std::move(*requests_) : extension_requests();
  // Emptied so that the next device creation gets new requesters with new cells.
  requests_.reset();
  SupportInputs in;
  in.latency_outcome = requests.latency_outcome;
  in.xess_ready = requests.xess_ready;
  in.device = device;
  in.queue = queue;
  in.adapter_vendor = adapter.info().vendor;
  // Without a raw device, `physical` keeps its default.
  if (const std::optional<ov_gpu::RawDevice> raw = ov_gpu::raw_device(device)) in.physical = raw->physical;
  VendorUpscalerState state = vendor_support(in);
  // The builds outlive their renderers: they keep no reference that would hold the device open.
  state.device = {};
  state.queue = {};
  // Each build is allocated on its own, so pointers given out earlier stay valid when the vector
  // grows.
  builds_.push_back(std::make_unique<BuildUpscalers>(std::move(state)));
  return builds_.back().get();
}

ov_render::vendor::VendorFrameGeneration* Services::frame_generation() { return &sl_dlssg::frame_generation(); }

std::size_t Services::builds() const {
  std::lock_guard lock(mutex_);
  return builds_.size();
}

Services& services() {
  static Services made;
  return made;
}

latency::pacer::LatencyVendor latency_vendor(const ov_render::vendor::VendorUpscalers* build) {
  // The cast gives null both for a null build and for one of another type; either way the vendor
  // is Neither.
  const auto* settled = dynamic_cast<const BuildUpscalers*>(build);
  return settled != nullptr ? settled->latency_vendor() : latency::pacer::LatencyVendor::Neither;
}

void start_pacer(std::shared_ptr<latency::pacer::LatencyPacer>& slot, const ov_render::PacerStart& renderer, bool own,
                 latency::pacer::WakeCallback wake) {
  // `own` overrides whatever the build settled on, and Neither leaves the pacer to the program's
  // own pacing.
  const latency::pacer::LatencyVendor vendor =
      own ? latency::pacer::LatencyVendor::Neither : latency_vendor(renderer.upscalers);
  // The Reflex flag is read now and describes the device settled last, so the pacer must start
  // after its device was created.
  latency::pacer::start(
      slot, {renderer.device, renderer.offscreen, latency::request::streamline_reflex(), streamline::api()}, vendor,
      std::move(wake));
}

ov_render::Construction construction() {
  ov_render::Construction c;
  // Nothing runs yet: the instance is created when the renderer's construction calls this.
  c.instance = [] {
    return ov_render::device::create_instance(services(), []() -> std::expected<ov_gpu::vk::Entry, std::string> {
      // The entry is loaded through the latency hooks, and a failed load becomes an error text for
      // the caller.
      std::optional<ov_gpu::vk::Entry> entry = latency::hooks::load_entry(kVulkanLibrary);
      if (!entry) return std::unexpected(std::string("no Vulkan loader"));
      return std::move(*entry);
    });
  };
  c.vendor = &services();
  return c;
}

}  // namespace ov_vendor
