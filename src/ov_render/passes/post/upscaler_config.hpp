// This file defines which upscaler runs and how the vendor's is kept: the vendor upscaler's state beside the
// own temporal upscaler's, `configure` (the decision `vendor_upscale` takes whenever the sizes, the render
// targets or the chosen kind may have changed), `poll` (the frame's look at the vendor thread's answers),
// `evaluate` (the frame's vendor run), `fall_back` and `release_vendor`.
//
// The decisions are kept apart from the GPU: what needs a picture ("vendor output" and its blit group) is
// made by the caller's `OutputMaker`, and the own temporal upscaler's (re)creation is handed back as a
// `temporal::Config` for `temporal::new_temporal`. Objects a vendor made are only ever released on the
// vendor thread: every one leaving this state goes there as a `vendor::ReleaseCommand`.
//
// | situation                                    | status text                                | runs     |
// |----------------------------------------------|--------------------------------------------|----------|
// | own chosen                                   | none                                       | own      |
// | render scale above 1 with a vendor kind      | "Not used over a render scale of 100 %"    | neither  |
// | chosen vendor kind not available             | the vendor's reason, else "Not on this graphics card" (none while starting) | own |
// | creation, update or evaluation error         | the error text, with a warning             | own, not retried until kind or a size changes |
// | vendor kind available, instance being made   | none                                       | own until the instance arrives |
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/core/vendor_upscalers.hpp"
#include "ov_render/face/post/upscaler_kind.hpp"
#include "ov_render/passes/post/temporal/targets.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ov_render::upscaler {

using vendor::PixelSize;

// The status text over a render scale of 1.
inline constexpr std::string_view kOverFullScale = "Not used over a render scale of 100 %";
// The status text when the vendor gave no reason.
inline constexpr std::string_view kNotOnThisCard = "Not on this graphics card";

// A kind with its sizes, as configured.
struct Configured {
  UpscalerKind kind = UpscalerKind::Ombrevel;
  PixelSize render{1, 1};
  PixelSize display{1, 1};
  bool operator==(const Configured&) const = default;
};

// The vendor upscaler's side of the renderer.
struct VendorState {
  UpscalerKind chosen = UpscalerKind::Ombrevel;  // from the settings
  std::optional<std::string> status;             // why the chosen vendor upscaler is not running
  std::unique_ptr<vendor::UpscalerInstance> instance;
  std::uint64_t requests = 0;            // creation requests sent so far; the latest is the request id
  std::optional<std::uint64_t> pending;  // the creation request awaited; answers to others are stale
  // "vendor output" (display size, Rgba8Unorm) and the "vendor blit" group over it, with the display size
  // they were made for; none while no vendor upscaler is set up.
  ov_gpu::Texture output;
  ov_gpu::TextureView output_view;
  ov_gpu::BindGroup blit_group;
  std::optional<PixelSize> output_display;
  float sharpening = 0.0f;   // the blit's amount in stops
  bool first_frame = false;  // the next evaluation drops the vendor's history
  // A configuration that failed: not tried again while the chosen kind and the sizes stay the same.
  std::optional<Configured> failed;
};

// What one configuration is given: the chosen kind (also kept in the state), the scales, both sizes and the
// render targets a job reads.
struct Request {
  UpscalerKind chosen = UpscalerKind::Ombrevel;
  float render_scale = 1.0f;
  float dynamic_floor = 1.0f;  // the dynamic resolution's least scale
  PixelSize render{1, 1};
  PixelSize display{1, 1};
  ov_gpu::Texture colour;
  ov_gpu::TextureView colour_view;
  ov_gpu::Texture depth;
  ov_gpu::Texture velocity;
  ov_gpu::Device device;  // the renderer's, handed on to the vendor's creation
  ov_gpu::Queue queue;
};

// Makes "vendor output" for the display size and the "vendor blit" group over it, into the state.
using OutputMaker = std::function<void(VendorState& state, PixelSize display)>;

// What the caller does after a configuration: the own temporal upscaler's (re)creation (none: leave it as
// it is) and the renderer's jitter period and texture mip bias.
struct Outcome {
  std::optional<temporal::Config> temporal;
  std::uint32_t period = 0;
  float mip_bias = 0.0f;
};

// The blit's sharpening: XeSS 32 (a copy), DLSS clamp(0.9 − 0.8 × render width / display width, 0.1, 0.5).
float sharpening_for(UpscalerKind kind, std::uint32_t render_width, std::uint32_t display_width);

// The kind index of a vendor kind; stops the program for the own one.
std::uint8_t kind_index(UpscalerKind kind);

// The configuration: see the table above. `temporal_present` says whether the own state exists, which with
// `keep_temporal` leaves it untouched while it stays enabled.
Outcome configure(VendorState& state, vendor::VendorUpscalers& vendor, const Request& request,
                  const OutputMaker& make_output, bool keep_temporal, bool temporal_present);

// What the frame does after a poll.
struct PollOutcome {
  bool disable_temporal = false;  // a new instance arrived: the own temporal upscaler is made disabled
  bool fell_back = false;         // an error answer: the own upscaler runs again (configure anew)
};

// Takes the vendor thread's answers: the awaited one's instance replaces the current one (the replaced one
// dropped through its own destructor), sets the first-frame flag and clears the status; its error falls
// back. Answers to superseded requests go back for release (instances) or are dropped (errors).
PollOutcome poll(VendorState& state, vendor::VendorUpscalers& vendor, const Configured& requested);

// Evaluates the instance for the frame (`frame.reset` the frame's history reset; the first-frame flag is
// added and cleared). An error falls back and gives none; without an instance none.
std::optional<std::optional<ov_gpu::CommandBuffer>> evaluate(VendorState& state, vendor::VendorUpscalers& vendor,
                                                              const Configured& requested, vendor::Evaluation frame);

// Logs "upscaler {shown name}: {error}; back to ours" (warning, target "ov_render::upscaler"), releases the
// vendor's objects, records `requested` as failed so it is not retried, and makes the error the status.
void fall_back(VendorState& state, vendor::VendorUpscalers& vendor, const Configured& requested,
               std::string_view error);

// Hands the instance and the output picture to the vendor thread for release, forgets the awaited request
// and drops the blit group.
void release_vendor(VendorState& state, vendor::VendorUpscalers& vendor);

}  // namespace ov_render::upscaler
