#include "ov_render/core/vendor_services.hpp"

#include "ov_base/fatal.hpp"

namespace ov_render::vendor {
namespace {

// The hooks' lock is held from the outermost enter to its leave, which may be in another function of the
// same thread; a nesting count per thread lets inner enters pass.
std::mutex hooks_lock;
thread_local int nesting = 0;

}  // namespace

void StandInVendor::guard_enter() {
  if (nesting++ == 0) hooks_lock.lock();
}

void StandInVendor::guard_leave() {
  if (nesting == 0) ov_base::fatal("vendor: the latency hooks' guard left more often than entered");
  if (--nesting == 0) hooks_lock.unlock();
}

std::expected<std::string, std::string> StandInVendor::streamline_start() {
  std::lock_guard lock(mutex_);
  ++starts_;
  return std::unexpected(std::string("sl.interposer.dll not found"));
}

void StandInVendor::note_unavailable(FeatureKind kind, std::string text) {
  std::lock_guard lock(mutex_);
  notes_[kind] = std::move(text);
}

std::string StandInVendor::unavailable(FeatureKind kind) const {
  std::lock_guard lock(mutex_);
  auto it = notes_.find(kind);
  return it == notes_.end() ? std::string() : it->second;
}

int StandInVendor::starts() const {
  std::lock_guard lock(mutex_);
  return starts_;
}

StandInVendor& stand_in_vendor() {
  static StandInVendor vendor;
  return vendor;
}

}  // namespace ov_render::vendor
