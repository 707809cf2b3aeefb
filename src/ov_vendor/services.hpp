// This file defines the vendor add-ons as the renderer's services (`Services`, the process's one through
// `services()`): the latency hooks' guard, the two Vulkan requesters of each renderer build, the Streamline
// start through the signed loader, the unavailability notes, and, once a build's device exists, the vendor
// upscalers that device offers (settled by `vendor_support`), and DLSS frame generation over Streamline
// (`sl_dlssg.hpp`). `construction()` is what the application builds its renderers with: the Vulkan instance
// on the system loader opened through the hooks, and these services.
//
// On this platform no vendor library is ever loaded, so every feature settles unavailable with the text its
// refusal left, no vendor context exists and nothing is sent to a vendor thread.
#pragma once

#include "ov_render/frame/gpu_face.hpp"
#include "ov_render/core/vendor_services.hpp"
#include "ov_render/core/vendor_upscalers.hpp"
#include "ov_vendor/latency/pacer.hpp"

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ov_vendor {

struct ExtensionRequests;

class Services final : public ov_render::vendor::VendorServices {
 public:
  void guard_enter() override;
  void guard_leave() override;
  // The build's requesters (latency, then XeSS), made by the first call after the last settling.
  std::vector<ov_render::vendor::VulkanHook*> vulkan_hooks() override;
  // Streamline's start (the interposer through the signed loader): its path, or the refusal.
  std::expected<std::string, std::string> streamline_start() override;
  // Stores the text in the process's table: DLSS super resolution or DLSS frame generation.
  void note_unavailable(ov_render::vendor::FeatureKind kind, std::string text) override;
  // Probes the device with the build's requesters' cells and keeps the answer for the process.
  ov_render::vendor::VendorUpscalers* settle_upscalers(const ov_gpu::Adapter& adapter, const ov_gpu::Device& device,
                                                       const ov_gpu::Queue& queue) override;
  // DLSS frame generation over the process's Streamline (`sl_dlssg::frame_generation`).
  ov_render::vendor::VendorFrameGeneration* frame_generation() override;
  // Keeps the features as the calling thread's extra core features, which its next hooked vkCreateDevice
  // takes (`latency::hooks::set_extra_core_features`).
  void hand_core_features(const VkPhysicalDeviceFeatures& features) override;
  // The builds settled so far.
  std::size_t builds() const;

  Services();
  ~Services() override;
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

 private:
  mutable std::mutex mutex_;  // guards requests_ and builds_
  std::unique_ptr<ExtensionRequests> requests_;  // the build's requesters until it settles
  // Each build's vendor upscalers (the state `vendor_support` settled, with the reasons), kept for the
  // process: renderers point at them.
  std::deque<std::unique_ptr<ov_render::vendor::VendorUpscalers>> builds_;
};

// The process's services.
Services& services();

// The latency mechanism a renderer's build settled (its chain's vendor upscalers): `Neither` for a build not
// settled by these services.
latency::pacer::LatencyVendor latency_vendor(const ov_render::vendor::VendorUpscalers* build);

// Starts the pacer of a renderer (`latency::pacer::start` into `slot`) from what it reads of it
// (`ov_render::pacer_start`): with the mechanism its build settled, or the program's own pacing when `own` is set.
// A renderer drawing offscreen gets none.
void start_pacer(std::shared_ptr<latency::pacer::LatencyPacer>& slot, const ov_render::PacerStart& renderer, bool own,
                 latency::pacer::WakeCallback wake);

// The Vulkan library this platform's renderers are built on.
inline constexpr std::string_view kVulkanLibrary = "libvulkan.so.1";

// A renderer construction on `services()`: the instance is made on the Vulkan library opened through the
// latency hooks (its entry's failure text "no Vulkan loader" sends the renderer to the other back ends).
ov_render::Construction construction();

}  // namespace ov_vendor
