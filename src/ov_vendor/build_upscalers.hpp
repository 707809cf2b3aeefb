// This file defines the vendor upscalers of one renderer build as the renderer's upscaler configuration
// reads them (`BuildUpscalers`, an `ov_render::vendor::VendorUpscalers`): the availability `vendor_support`
// settled, with the reason for each family that is not available, and, once a vendor context exists, the
// renderer's creation and release commands turned into messages for the vendor thread (vendor_thread.hpp)
// and its replies into answers. A created object reaches the renderer wrapped as an `UpscalerInstance`
// whose evaluation records into the frame's encoder and hands back the vendor's own command buffer.
//
// On this platform no vendor library starts, so no context exists: a creation is dropped unanswered and a
// release drops its object on the sending thread.
#pragma once

#include "ov_render/core/vendor_upscalers.hpp"
#include "ov_vendor/vendor_thread.hpp"

#include <cstdint>
#include <vector>

namespace ov_vendor {

class BuildUpscalers final : public ov_render::vendor::VendorUpscalers {
 public:
  explicit BuildUpscalers(VendorUpscalerState state) : state_(std::move(state)) {}
  // The settled bits with a reason for each family that is not available: the stored text, else for XeSS
  // "XeSS isn't available on this graphics card or driver".
  ov_render::vendor::Availability availability() const override;
  // The same into the caller's record, whose texts keep their storage.
  void read_availability(ov_render::vendor::Availability& into) const override;
  // The state is the build's: the answer never changes.
  std::uint64_t availability_mark() const override { return mark_; }
  // A vendor context exists when some vendor upscaler is available.
  bool has_context() const override { return state_.available != 0; }
  // A creation becomes a `CreateMessage` (the vendor thread starts on the first), a release of an instance a
  // `RetireMessage`; without a context a creation is dropped unanswered and a release drops its object here.
  void send(ov_render::vendor::Command command) override;
  // The vendor thread's replies so far, in arrival order.
  std::vector<ov_render::vendor::Answer> poll_answers() override;
  latency::pacer::LatencyVendor latency_vendor() const { return state_.latency_vendor; }

 private:
  VendorUpscalerState state_;
  const std::uint64_t mark_ = ov_render::vendor::fresh_availability_mark();
};

// The upscaler inputs of a renderer's job description: its four textures with full views where the job
// gives none, each with its size, mips, format and usages.
UpscalerInputs inputs_of(const ov_render::vendor::JobDescription& job);

}  // namespace ov_vendor
