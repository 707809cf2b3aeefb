#include "ov_render/core/vendor_upscalers.hpp"

#include <atomic>

namespace ov_render::vendor {

std::uint64_t fresh_availability_mark() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

Availability StandInUpscalers::availability() const {
  return Availability{.bits = 0, .dlss_reason = kNotOnLinux, .xess_reason = kNotOnLinux, .starting = false,
                      .framegen_reason = kNotOnLinux};
}

void StandInUpscalers::read_availability(Availability& into) const {
  into.bits = 0;
  into.dlss_reason = kNotOnLinux;
  into.xess_reason = kNotOnLinux;
  into.starting = false;
  into.framegen_reason = kNotOnLinux;
}

void StandInUpscalers::send(Command command) {
  // Nothing here was made by a vendor library, so there is nothing of a vendor's to release: the objects go
  // with the command.
  (void)command;
}

StandInUpscalers& stand_in_upscalers() {
  static StandInUpscalers& upscalers = *new StandInUpscalers();
  return upscalers;
}

}  // namespace ov_render::vendor
