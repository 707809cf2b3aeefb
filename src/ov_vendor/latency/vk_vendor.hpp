// This file declares the Vulkan records of the vendors' low-latency extensions that the system's Vulkan
// headers here are too old to have: VK_NV_low_latency2 and VK_AMD_anti_lag, laid out as the Vulkan registry
// publishes them (structure types included). Only the pacer and the hooks use them.
#pragma once

#include "ov_gpu/vulkan.hpp"

#include <cstdint>

namespace ov_vendor::latency::vk_vendor {

// Supplies the structure types, records and function pointer types through which the pacer and the
// hooks talk to the two vendor extensions. Each record starts with its own structure type and a
// null `pNext`, so a default-built one can be passed or chained as it is. The driver reads these
// records by memory layout, so the order and width of the fields must not change. Pointers in them
// are borrowed: what they point to must live through the call.
inline constexpr auto kLatencySleepModeInfo = static_cast<VkStructureType>(1000505000);
inline constexpr auto kLatencySleepInfo = static_cast<VkStructureType>(1000505001);
inline constexpr auto kSetLatencyMarkerInfo = static_cast<VkStructureType>(1000505002);
inline constexpr auto kGetLatencyMarkerInfo = static_cast<VkStructureType>(1000505003);
inline constexpr auto kLatencyTimingsFrameReport = static_cast<VkStructureType>(1000505004);
inline constexpr auto kLatencySubmissionPresentId = static_cast<VkStructureType>(1000505005);
// The numbers are not consecutive here: 1000505006 is not declared, so a new entry must not be
// counted on from its neighbour.
inline constexpr auto kSwapchainLatencyCreateInfo = static_cast<VkStructureType>(1000505007);
inline constexpr auto kAntiLagFeatures = static_cast<VkStructureType>(1000476000);
inline constexpr auto kAntiLagData = static_cast<VkStructureType>(1000476001);
inline constexpr auto kAntiLagPresentationInfo = static_cast<VkStructureType>(1000476002);

// Default-built, this asks for low latency off, with no boost and no minimum interval between
// frames.
struct LatencySleepModeInfoNV {
  VkStructureType sType = kLatencySleepModeInfo;
  const void* pNext = nullptr;
  VkBool32 lowLatencyMode = VK_FALSE;
  VkBool32 lowLatencyBoost = VK_FALSE;
  std::uint32_t minimumIntervalUs = 0;
};
// The sleep call does not itself block until the wake: the driver signals the timeline semaphore
// with `value`, and the caller waits for that value.
struct LatencySleepInfoNV {
  VkStructureType sType = kLatencySleepInfo;
  const void* pNext = nullptr;
  VkSemaphore signalSemaphore = VK_NULL_HANDLE;
  std::uint64_t value = 0;
};
// `presentID` ties the marker to a frame, so the markers of one frame must carry the same number
// as its present.
struct SetLatencyMarkerInfoNV {
  VkStructureType sType = kSetLatencyMarkerInfo;
  const void* pNext = nullptr;
  std::uint64_t presentID = 0;
  std::uint32_t marker = 0;  // VkLatencyMarkerNV
};
// One frame's times in microseconds, written by the driver. Array elements need their structure
// type set before the call, which the default initializers do.
struct LatencyTimingsFrameReportNV {
  VkStructureType sType = kLatencyTimingsFrameReport;
  const void* pNext = nullptr;
  std::uint64_t presentID = 0;
  std::uint64_t inputSampleTimeUs = 0;
  std::uint64_t simStartTimeUs = 0;
  std::uint64_t simEndTimeUs = 0;
  std::uint64_t renderSubmitStartTimeUs = 0;
  std::uint64_t renderSubmitEndTimeUs = 0;
  std::uint64_t presentStartTimeUs = 0;
  std::uint64_t presentEndTimeUs = 0;
  std::uint64_t driverStartTimeUs = 0;
  std::uint64_t driverEndTimeUs = 0;
  std::uint64_t osRenderQueueStartTimeUs = 0;
  std::uint64_t osRenderQueueEndTimeUs = 0;
  std::uint64_t gpuRenderStartTimeUs = 0;
  std::uint64_t gpuRenderEndTimeUs = 0;
};
// `timingCount` must not exceed the number of elements behind `pTimings`; the array belongs to the
// caller.
struct GetLatencyMarkerInfoNV {
  VkStructureType sType = kGetLatencyMarkerInfo;
  const void* pNext = nullptr;
  std::uint32_t timingCount = 0;
  LatencyTimingsFrameReportNV* pTimings = nullptr;
};
// Chained behind a queue submission to tell the driver which present the work belongs to.
struct LatencySubmissionPresentIdNV {
  VkStructureType sType = kLatencySubmissionPresentId;
  const void* pNext = nullptr;
  std::uint64_t presentID = 0;
};
// Chained behind the swapchain's creation. Low latency has to be enabled there, before the sleep
// and marker calls are used on that swapchain.
struct SwapchainLatencyCreateInfoNV {
  VkStructureType sType = kSwapchainLatencyCreateInfo;
  const void* pNext = nullptr;
  VkBool32 latencyModeEnable = VK_FALSE;
};
// The input and present stages of one frame are paired by an equal `frameIndex`.
struct AntiLagPresentationInfoAMD {
  VkStructureType sType = kAntiLagPresentationInfo;
  void* pNext = nullptr;
  std::uint32_t stage = 0;  // VkAntiLagStageAMD: 0 input, 1 present
  std::uint64_t frameIndex = 0;
};
// A `maxFPS` of 0 sets no frame limit. `pPresentationInfo` may stay null when only the mode is
// being set.
struct AntiLagDataAMD {
  VkStructureType sType = kAntiLagData;
  const void* pNext = nullptr;
  std::uint32_t mode = 0;  // VkAntiLagModeAMD: 1 on
  std::uint32_t maxFPS = 0;
  const AntiLagPresentationInfoAMD* pPresentationInfo = nullptr;
};
// Serves both directions: the driver fills `antiLag` when features are queried, and the requester
// sets it in the structure chained at device creation.
struct PhysicalDeviceAntiLagFeaturesAMD {
  VkStructureType sType = kAntiLagFeatures;
  void* pNext = nullptr;
  VkBool32 antiLag = VK_FALSE;
};

using SetLatencySleepModeNV = VkResult(VKAPI_PTR*)(VkDevice, VkSwapchainKHR, const LatencySleepModeInfoNV*);
using LatencySleepNV = VkResult(VKAPI_PTR*)(VkDevice, VkSwapchainKHR, const LatencySleepInfoNV*);
using SetLatencyMarkerNV = void(VKAPI_PTR*)(VkDevice, VkSwapchainKHR, const SetLatencyMarkerInfoNV*);
using GetLatencyTimingsNV = void(VKAPI_PTR*)(VkDevice, VkSwapchainKHR, GetLatencyMarkerInfoNV*);
using QueueNotifyOutOfBandNV = void(VKAPI_PTR*)(VkQueue, const void*);
using AntiLagUpdateAMD = void(VKAPI_PTR*)(VkDevice, const AntiLagDataAMD*);

}  // namespace ov_vendor::latency::vk_vendor
