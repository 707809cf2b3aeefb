/*
 * Keeps one optional text per vendor feature behind a mutex and lets a missing runtime override
 * them all when a reason is read. The free functions at the end work on one process-wide table and
 * the process's runtime state.
 */
#include "ov_vendor/reasons.hpp"

#include <fmt/format.h>

namespace ov_vendor {

std::string runtime_message() {
  return fmt::format(
      "DLSS, DLSS frame generation and XeSS need Microsoft\u2019s Visual C++ runtime. download it with the button "
      "(or from {}), install it, then restart the game.",
      kRuntimeDownload);
}

void Reasons::set(VendorFeature feature, std::string text) {
  std::lock_guard lock(mutex_);
  // The enum value is the array index, so a new feature needs a larger array as well.
  texts_[static_cast<std::size_t>(feature)] = std::move(text);
}

void Reasons::clear(VendorFeature feature) {
  std::lock_guard lock(mutex_);
  texts_[static_cast<std::size_t>(feature)].reset();
}

std::optional<std::string> Reasons::stored(VendorFeature feature) const {
  std::lock_guard lock(mutex_);
  return texts_[static_cast<std::size_t>(feature)];
}

std::optional<std::string> Reasons::reason(VendorFeature feature, const dll::RuntimeState& runtime) const {
  // Read without the table's lock: the flag only goes from false to true.
  if (runtime.missing()) return runtime_message();
  // `stored` takes the mutex itself; holding it here too would deadlock, as std::mutex is not
  // recursive.
  return stored(feature);
}

Reasons& vendor_reasons() {
  // Built on first use; the language makes that initialisation safe against concurrent first
  // calls.
  static Reasons reasons;
  return reasons;
}

void set_unavailable(VendorFeature feature, std::string text) { vendor_reasons().set(feature, std::move(text)); }
void clear_unavailable(VendorFeature feature) { vendor_reasons().clear(feature); }
std::optional<std::string> unavailable_reason(VendorFeature feature) {
  return vendor_reasons().reason(feature, dll::process_runtime());
}

}  // namespace ov_vendor
