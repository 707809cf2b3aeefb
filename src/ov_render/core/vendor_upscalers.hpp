// This file defines what the renderer uses of the GPU vendor add-ons' upscalers (DLSS super resolution and
// XeSS): which of them are available and why not, and the vendor thread behind a command channel that
// creates an upscaler instance under a request id or releases a vendor object, with its answers polled by
// the main thread (`poll_answers`). `UpscalerInstance` is what a created upscaler can do: tell its kind and
// sizes, take a new job description, evaluate a frame.
//
// `VendorUpscalers` is the interface. `StandInUpscalers` is the one this platform has: nothing available,
// each reason "not available on Linux", never starting, no vendor context and so no thread (the vendors'
// libraries exist only on Windows). `testing::FakeVendor` runs a real thread behind the same channel for
// the tests of the upscaler configuration (`upscaler_config.hpp`).
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/face/renderer/vendor_availability.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ov_render::vendor {

// Width and height in pixels.
using PixelSize = std::pair<std::uint32_t, std::uint32_t>;

// What an upscaler instance works on, handed over with its creation or an update; in-process only. The
// handles share the renderer's objects (empty in tests without a GPU).
struct JobDescription {
  ov_gpu::Texture colour;  // "graded", the post chain's render-size picture
  ov_gpu::TextureView colour_view;
  ov_gpu::Texture depth;     // the scene depth target
  ov_gpu::Texture velocity;  // the velocity target
  ov_gpu::Texture output;    // "vendor output", display size
  ov_gpu::TextureView output_view;
  PixelSize render{1, 1};
  PixelSize display{1, 1};
  // The renderer's device and queue, on which a vendor makes its objects and records its work (empty in
  // tests without a GPU).
  ov_gpu::Device device{};
  ov_gpu::Queue queue{};
};

// One frame's evaluation: the device the instance records on (none in tests without a GPU), the frame's
// camera as the vendor's temporal accumulation reads it, and whether the vendor's history is to be dropped.
struct Evaluation {
  const ov_gpu::Device* device = nullptr;  // borrowed for the call
  // The frame's encoder, borrowed for the call: the vendor records there the moves of its targets into the
  // states its own command buffer reads and writes them in (none in tests without a GPU).
  ov_gpu::CommandEncoder* encoder = nullptr;
  // The frame's identifier: the renderer's frame number, as no vendor library hands out tokens here.
  std::uint64_t frame_token = 0;
  std::array<float, 2> jitter{};       // the main view's jitter this frame, in render pixels
  std::array<float, 16> projection{};  // the frame's projection alone, four columns
  std::array<float, 16> clip_from_world{};  // the frame's unjittered clip-from-render-space matrix, four columns
  std::array<float, 3> eye{};          // the eye, render space
  bool reset = false;
};

// A vendor upscaler made by the vendor thread. Its kind and sizes are those it was created or last updated
// with; the renderer owns it on the main thread and hands it back to the vendor thread for release.
class UpscalerInstance {
 public:
  virtual ~UpscalerInstance() = default;
  // The kind index it was created for (`kDlss4Index` ..).
  virtual std::uint8_t kind() const = 0;
  // The render and display sizes it is configured for.
  virtual std::pair<PixelSize, PixelSize> sizes() const = 0;
  // Takes a new job description of the same sizes; the error text when the vendor refuses it.
  virtual std::expected<void, std::string> update(const JobDescription& job) = 0;
  // Upscales the frame's colour into the output; the command buffer the vendor recorded, if it recorded
  // one, to submit after the post chain; or the error text.
  virtual std::expected<std::optional<ov_gpu::CommandBuffer>, std::string> evaluate(const Evaluation& evaluation) = 0;
};

// Create an upscaler instance for the job; the answer carries the same request id.
struct CreateCommand {
  std::uint64_t request = 0;
  std::uint8_t kind = 0;  // kind index
  JobDescription job;
};
// Release a vendor object: an instance (its feature handle) or a picture the vendor wrote.
struct ReleaseCommand {
  std::unique_ptr<UpscalerInstance> instance;
  ov_gpu::Texture picture;
};
using Command = std::variant<CreateCommand, ReleaseCommand>;

// The vendor thread's answer to a creation: the new instance or the error text.
struct Answer {
  std::uint64_t request = 0;
  std::variant<std::unique_ptr<UpscalerInstance>, std::string> result;
};

// A mark never handed out before in this process (never 0).
std::uint64_t fresh_availability_mark();

class VendorUpscalers {
 public:
  virtual ~VendorUpscalers() = default;
  virtual Availability availability() const = 0;
  // The same into a record kept by the caller, whose texts keep their storage: the frame sync asks every
  // frame.
  virtual void read_availability(Availability& into) const { into = availability(); }
  // The mark of the availability's answer: while it stays the same, so does the answer, and a caller that kept
  // the last one need not read it again. Taken before the answer it is to stand for. Marks come from
  // `fresh_availability_mark`, so another vendor (one made at a freed one's address too) never shows a mark
  // met before. By default a fresh mark at every call: the answer is read every time.
  virtual std::uint64_t availability_mark() const { return fresh_availability_mark(); }
  // Whether the vendor context exists (the vendor library started); without it no creation is sent.
  virtual bool has_context() const = 0;
  // Sends one command to the vendor thread, starting the thread when it is not running.
  virtual void send(Command command) = 0;
  // The answers that arrived since the last call, in arrival order.
  virtual std::vector<Answer> poll_answers() = 0;
};

class StandInUpscalers final : public VendorUpscalers {
 public:
  Availability availability() const override;
  void read_availability(Availability& into) const override;
  // The answer never changes.
  std::uint64_t availability_mark() const override { return mark_; }
  bool has_context() const override { return false; }
  // There is no vendor thread: a release drops the object here, a creation is dropped unanswered.
  void send(Command command) override;
  std::vector<Answer> poll_answers() override { return {}; }

 private:
  const std::uint64_t mark_ = fresh_availability_mark();
};

// The process-wide stand-in.
StandInUpscalers& stand_in_upscalers();

}  // namespace ov_render::vendor
