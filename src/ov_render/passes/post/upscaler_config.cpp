/*
 * Decides between the own temporal upscaler and a vendor's, and carries a vendor instance through
 * its life. `configure` sends a numbered creation request to the vendor thread, `poll` matches the
 * answers against the number awaited, and `evaluate` runs the instance once it has arrived. Until
 * then `state.instance` is empty, which is what keeps the own upscaler enabled. Errors from
 * creation, update and evaluation all end in `fall_back`, which gives up the vendor's objects and
 * remembers the configuration. What the functions know of each other is kept in the caller's
 * `VendorState`.
 */
#include "ov_render/passes/post/upscaler_config.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/passes/post/temporal/jitter.hpp"

#include <algorithm>
#include <utility>
#include <variant>

namespace ov_render::upscaler {
namespace {

constexpr std::string_view kTarget = "ov_render::upscaler";

// Both DLSS kinds share the Super Resolution bit, so they are available or unavailable together.
bool available(const vendor::Availability& a, UpscalerKind kind) {
  const std::uint8_t bit = kind == UpscalerKind::Xess ? vendor::kXess : vendor::kDlssSuperResolution;
  return (a.bits & bit) != 0;
}

// Returns a reference into `a`, so the text must be copied before `a` goes out of scope.
const std::string& reason(const vendor::Availability& a, UpscalerKind kind) {
  return kind == UpscalerKind::Xess ? a.xess_reason : a.dlss_reason;
}

// Sends an instance back to the vendor thread, which alone may destroy what the vendor made.
void send_back(vendor::VendorUpscalers& vendor, std::unique_ptr<vendor::UpscalerInstance> instance) {
  // An empty pointer sends nothing, so callers can hand over `state.instance` without checking it.
  if (instance) vendor.send(vendor::ReleaseCommand{.instance = std::move(instance), .picture = {}});
}

// The output and its view come from the state, not the request, so this may run only after
// `make_output` has had its chance to replace them.
vendor::JobDescription job_for(const VendorState& state, const Request& request) {
  return vendor::JobDescription{.colour = request.colour,
                                .colour_view = request.colour_view,
                                .depth = request.depth,
                                .velocity = request.velocity,
                                .output = state.output,
                                .output_view = state.output_view,
                                .render = request.render,
                                .display = request.display,
                                .device = request.device,
                                .queue = request.queue};
}

// Steps 4.1 to 4.6 of a vendor kind that is available.
void configure_vendor(VendorState& state, vendor::VendorUpscalers& vendor, const Request& request,
                      const Configured& requested, const OutputMaker& make_output) {
  // For example, DLSS 4 from 800 × 450 to 1600 × 900 that failed is skipped here at each further
  // call, while the same kind to 1280 × 720 differs and goes on. Returning before the resets below
  // is what keeps the error text.
  if (state.failed == requested) return;  // the error stays the status; the own upscaler runs
  state.failed.reset();
  state.status.reset();
  state.sharpening = sharpening_for(request.chosen, request.render.first, request.display.first);
  // Only the display size matters to the output, so a new render size, as under dynamic
  // resolution, keeps the picture.
  if (state.output_display != request.display) {
    state.output_display = request.display;
    // An empty `std::function` would throw when called, so a caller without pictures may pass
    // none.
    if (make_output) make_output(state, request.display);
  }
  vendor::JobDescription job = job_for(state, request);
  const std::uint8_t index = kind_index(request.chosen);
  if (state.instance && state.instance->kind() == index) {
    if (state.instance->sizes() == std::pair{request.render, request.display}) {
      // An instance of the same kind and sizes takes the new render targets in place. After a
      // failed update the function still returns, so that the configuration just recorded as
      // failed does not go straight into a new creation.
      if (auto updated = state.instance->update(job); !updated) fall_back(state, vendor, requested, updated.error());
      return;
    }
  }
  // The move leaves `state.instance` empty, so `configure` enables the own upscaler until the new
  // instance arrives.
  send_back(vendor, std::move(state.instance));
  if (!vendor.has_context()) return;  // the description goes unused
  // Numbers start at 1 and only grow. Overwriting `pending` makes the answer to any earlier
  // request stale, which `poll` relies on.
  state.requests += 1;
  state.pending = state.requests;
  vendor.send(vendor::CreateCommand{.request = state.requests, .kind = index, .job = std::move(job)});
}

}  // namespace

float sharpening_for(UpscalerKind kind, std::uint32_t render_width, std::uint32_t display_width) {
  if (kind == UpscalerKind::Xess) return 32.0f;
  // A display width of 0 counts as 1, which avoids a division by zero.
  const float ratio = static_cast<float>(render_width) / static_cast<float>(std::max(display_width, 1u));
  // 800 of 1600 gives 0.9 − 0.4 = 0.5, 1200 of 1600 gives 0.3, and equal widths give 0.1.
  return ov_base::clamp(0.9f - 0.8f * ratio, 0.1f, 0.5f);
}

std::uint8_t kind_index(UpscalerKind kind) {
  switch (kind) {
    case UpscalerKind::Dlss4:
      return vendor::kDlss4Index;
    case UpscalerKind::Dlss4_5:
      return vendor::kDlss45Index;
    case UpscalerKind::Xess:
      return vendor::kXessIndex;
    case UpscalerKind::Ombrevel:
      break;
  }
  // The switch has no default label, so the own kind and any value outside the enumeration end up
  // here.
  ov_base::fatal("upscaler: the own upscaler has no vendor kind index");
}

Outcome configure(VendorState& state, vendor::VendorUpscalers& vendor, const Request& request,
                  const OutputMaker& make_output, bool keep_temporal, bool temporal_present) {
  state.chosen = request.chosen;
  const Configured requested{request.chosen, request.render, request.display};
  // A scale that is not a number compares false and so counts as not over full scale.
  const bool over_full = request.render_scale > 1.0f;
  // The own kind is tested before the scale: over full scale it gets no status text, although
  // `enabled` below still turns it off.
  if (request.chosen == UpscalerKind::Ombrevel) {
    release_vendor(state, vendor);
    state.status.reset();
    state.failed.reset();
  } else if (over_full) {
    release_vendor(state, vendor);
    state.status = std::string(kOverFullScale);
    state.failed.reset();
  } else if (const vendor::Availability a = vendor.availability(); available(a, request.chosen)) {
    configure_vendor(state, vendor, request, requested, make_output);
  } else {
    release_vendor(state, vendor);
    if (a.starting) {
      state.status.reset();
    } else {
      // `a` was declared in the condition above and lives to the end of the whole chain, so the
      // reference stays valid while the text is copied.
      const std::string& why = reason(a, request.chosen);
      state.status = why.empty() ? std::string(kNotOnThisCard) : why;
    }
  }

  Outcome out;
  // Must come after the branches, since each of them may have emptied `state.instance`.
  const bool enabled = !over_full && !state.instance;
  // The own state is left alone only if all three hold. In every other case a configuration goes
  // out, also a disabled one, so that the caller can turn the own upscaler off.
  if (!(enabled && keep_temporal && temporal_present)) {
    out.temporal = temporal::Config{.enabled = enabled,
                                    .render_width = request.render.first,
                                    .render_height = request.render.second,
                                    .display_width = request.display.first,
                                    .display_height = request.display.second};
  }
  out.period = temporal::jitter_period(request.render_scale, request.dynamic_floor);
  out.mip_bias = temporal::mip_bias(request.render.first, request.display.first, request.render_scale);
  return out;
}

PollOutcome poll(VendorState& state, vendor::VendorUpscalers& vendor, const Configured& requested) {
  PollOutcome out;
  for (vendor::Answer& answer : vendor.poll_answers()) {
    // Null means that the answer holds the error text instead of an instance.
    auto* instance = std::get_if<std::unique_ptr<vendor::UpscalerInstance>>(&answer.result);
    // An empty `pending` equals no number, so after `release_vendor` each answer still on its way
    // is treated as superseded.
    if (answer.request != state.pending) {
      // A superseded request: its instance was never used and goes back; its error means nothing now.
      if (instance) send_back(vendor, std::move(*instance));
      continue;
    }
    state.pending.reset();
    if (instance) {
      // Nothing is replaced in the usual course: `configure_vendor` gives up the old instance
      // before it sets `pending`.
      state.instance = std::move(*instance);
      state.first_frame = true;
      state.status.reset();
      out.disable_temporal = true;
    } else {
      fall_back(state, vendor, requested, std::get<std::string>(answer.result));
      out.fell_back = true;
    }
  }
  return out;
}

// The outer optional is empty when the vendor did not run and the caller has to upscale by other
// means; the inner one passes on what the instance returned, which may be no command buffer.
std::optional<std::optional<ov_gpu::CommandBuffer>> evaluate(VendorState& state, vendor::VendorUpscalers& vendor,
                                                              const Configured& requested, vendor::Evaluation frame) {
  if (!state.instance) return std::nullopt;
  // A new instance has no history of its own yet, so its first run resets even if the frame did
  // not ask for it.
  frame.reset = frame.reset || state.first_frame;
  state.first_frame = false;
  auto done = state.instance->evaluate(frame);
  if (!done) {
    fall_back(state, vendor, requested, done.error());
    return std::nullopt;
  }
  return std::move(*done);
}

// `error` is read again after the instance has been sent away, so it must not view text that the
// instance owns. The own upscaler is not enabled here; that takes another `configure`.
void fall_back(VendorState& state, vendor::VendorUpscalers& vendor, const Configured& requested,
               std::string_view error) {
  ov_base::log(ov_base::LogLevel::Warn, kTarget, "upscaler {}: {}; back to ours", shown_name(requested.kind), error);
  release_vendor(state, vendor);
  state.failed = requested;
  state.status = std::string(error);
}

// Can be called repeatedly: a second call finds the instance and the output empty and sends
// nothing. `requests` is left alone on purpose, because restarting the count could give a new
// request the number of an answer still under way.
void release_vendor(VendorState& state, vendor::VendorUpscalers& vendor) {
  send_back(vendor, std::move(state.instance));
  if (state.output.valid()) vendor.send(vendor::ReleaseCommand{.instance = nullptr, .picture = std::move(state.output)});
  state.output = {};
  state.output_view = {};
  state.blit_group = {};
  // Forgetting the size makes the next vendor configuration create its output again, even for the
  // same display.
  state.output_display.reset();
  state.pending.reset();
  state.first_frame = false;
}

}  // namespace ov_render::upscaler
