// This file defines the notes of why a vendor feature cannot be used (DLSS super resolution, XeSS, DLSS
// frame generation): the device set-up, the XeSS requester and the availability probe write them, the game's
// interface shows them. While the Visual C++ runtime the vendors' libraries need is known to be missing,
// every feature reads the one runtime message instead (`dll::runtime_missing`).
//
// `Reasons` is the table; `vendor_reasons()` is the process's, which the free functions use. Tests make
// their own table and runtime state so that nothing leaks between them.
#pragma once

#include "ov_vendor/dll.hpp"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace ov_vendor {

// The features whose unavailability is noted, with their table indices.
enum class VendorFeature : std::uint8_t { Dlss = 0, Xess = 1, DlssFrameGeneration = 2 };

// Microsoft's x64 Visual C++ redistributable installer: the runtime message's link and the download button's.
inline constexpr const char* kRuntimeDownload = "https://aka.ms/vs/17/release/vc_redist.x64.exe";

// The text every feature reads while the runtime is missing.
std::string runtime_message();

// One optional text per feature, each beginning with the feature's name and a colon (the writers form it).
// C++ has no poisoned lock; a writer that throws leaves the table as it was.
class Reasons {
 public:
  void set(VendorFeature feature, std::string text);
  void clear(VendorFeature feature);
  // A copy of the stored text, or nothing.
  std::optional<std::string> stored(VendorFeature feature) const;
  // While `runtime` says the runtime is missing, the runtime message for every feature (the table is not
  // read); else the stored text.
  std::optional<std::string> reason(VendorFeature feature, const dll::RuntimeState& runtime) const;

 private:
  mutable std::mutex mutex_;
  std::array<std::optional<std::string>, 3> texts_;  // guarded by mutex_
};

// The process's table, for the whole process.
Reasons& vendor_reasons();

// The process's table with the process's runtime state.
void set_unavailable(VendorFeature feature, std::string text);
void clear_unavailable(VendorFeature feature);
std::optional<std::string> unavailable_reason(VendorFeature feature);

}  // namespace ov_vendor
