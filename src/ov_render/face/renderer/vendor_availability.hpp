// This file defines what the GPU vendor add-ons report of their upscalers as plain values, without the GPU
// layer: the availability bits, the reasons a family is not available (`Availability`), the kind indices the
// vendor thread is given and the reason this platform gives. The upscalers themselves, their instances and
// the vendor thread's channel are `vendor_upscalers.hpp`.
#pragma once

#include <cstdint>
#include <string>

namespace ov_render::vendor {

// The availability bits: bit 0 DLSS super resolution, bit 1 XeSS, bit 2 DLSS frame generation.
inline constexpr std::uint8_t kDlssSuperResolution = 1u << 0;
inline constexpr std::uint8_t kXess = 1u << 1;
inline constexpr std::uint8_t kDlssFrameGeneration = 1u << 2;

// What the vendor add-ons report: the available features, a reason for each upscaler family that is not
// (empty when they gave none), and whether they are still starting up (nothing is final then).
struct Availability {
  std::uint8_t bits = 0;
  std::string dlss_reason;  // why DLSS super resolution is not available
  std::string xess_reason;  // why XeSS is not
  bool starting = false;
  std::string framegen_reason;  // why DLSS frame generation is not; empty: DLSS's reason stands for it
};

// The kind index the vendor thread is given: DLSS 4 0, DLSS 4.5 1, XeSS 2.
inline constexpr std::uint8_t kDlss4Index = 0;
inline constexpr std::uint8_t kDlss45Index = 1;
inline constexpr std::uint8_t kXessIndex = 2;

// The reason this platform gives for every vendor upscaler.
inline constexpr const char* kNotOnLinux = "not available on Linux";

}  // namespace ov_render::vendor
