/*
 * Connects the renderer's upscaler interface to the vendor thread. Commands become messages for
 * that thread, and its replies come back as answers when the renderer polls; the request number
 * links the two. A finished object is wrapped in a LiveUpscaler for the renderer and unwrapped
 * again on release, so that it can end on the vendor thread. Availability is read from the stored
 * state without asking the thread.
 */
#include "ov_vendor/build_upscalers.hpp"

#include "ov_base/fatal.hpp"
#include "ov_gpu/raw.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace ov_vendor {
namespace {

// Kinds cross between the two enumerations by plain number casts, in LiveUpscaler::kind and in
// send. If the numbers drifted apart, a request would create the wrong upscaler.
static_assert(static_cast<std::uint8_t>(VendorKind::Dlss4) == ov_render::vendor::kDlss4Index);
static_assert(static_cast<std::uint8_t>(VendorKind::Dlss45) == ov_render::vendor::kDlss45Index);
static_assert(static_cast<std::uint8_t>(VendorKind::Xess) == ov_render::vendor::kXessIndex);

TargetTexture target_of(const ov_gpu::Texture& texture, const ov_gpu::TextureView& view) {
  TargetTexture t;
  t.texture = texture;
  // An absent texture gives a default record, and its size and format are never queried.
  if (!texture.valid()) return t;
  // A caller without a view of its own, as for depth and velocity, gets a new one on each call.
  t.view = view.valid() ? view : texture.create_view();
  t.width = texture.size().width;
  t.height = texture.size().height;
  t.mip_levels = texture.mip_level_count();
  t.format = texture.format();
  t.usage = ov_gpu::usage_of(texture);
  return t;
}

// A vendor object as the renderer holds it on the render thread; it goes back to the vendor thread to be
// dropped (`BuildUpscalers::send`).
class LiveUpscaler final : public ov_render::vendor::UpscalerInstance {
 public:
  explicit LiveUpscaler(std::unique_ptr<VendorUpscaler> object) : object_(std::move(object)) {}
  std::uint8_t kind() const override { return static_cast<std::uint8_t>(object_->kind()); }
  std::pair<ov_render::vendor::PixelSize, ov_render::vendor::PixelSize> sizes() const override {
    const SizePair s = object_->sizes();
    // The four numbers are two width and height pairs laid end to end: {1280, 720, 2560, 1440}
    // becomes {1280, 720} and {2560, 1440}.
    return {{s[0], s[1]}, {s[2], s[3]}};
  }
  std::expected<void, std::string> update(const ov_render::vendor::JobDescription& job) override {
    return object_->update_inputs(inputs_of(job));
  }
  std::expected<std::optional<ov_gpu::CommandBuffer>, std::string> evaluate(
      const ov_render::vendor::Evaluation& evaluation) override {
    // A missing encoder is a caller's mistake and ends the program, whereas a failed evaluation
    // below is returned as an error.
    if (evaluation.encoder == nullptr) ov_base::fatal("vendor: an evaluation without the frame's encoder");
    const EvaluateParams params{.frame = evaluation.frame_token,
                                .jitter = evaluation.jitter,
                                .clip_from_world = evaluation.clip_from_world,
                                .camera_position = evaluation.eye,
                                .reset = static_cast<std::uint8_t>(evaluation.reset ? 1 : 0)};
    auto done = object_->evaluate(*evaluation.encoder, params);
    if (!done) return std::unexpected(std::move(done.error()));
    return std::optional<ov_gpu::CommandBuffer>(std::move(*done));
  }
  // Leaves this wrapper empty. The other methods dereference the pointer unchecked, so nothing but
  // destruction may follow.
  std::unique_ptr<VendorUpscaler> take() { return std::move(object_); }

 private:
  std::unique_ptr<VendorUpscaler> object_;
};

}  // namespace

UpscalerInputs inputs_of(const ov_render::vendor::JobDescription& job) {
  UpscalerInputs in;
  in.render_width = job.render.first;
  in.render_height = job.render.second;
  in.output_width = job.display.first;
  in.output_height = job.display.second;
  in.colour = target_of(job.colour, job.colour_view);
  in.depth = target_of(job.depth, {});
  in.velocity = target_of(job.velocity, {});
  in.output = target_of(job.output, job.output_view);
  return in;
}

ov_render::vendor::Availability BuildUpscalers::availability() const {
  ov_render::vendor::Availability a;
  read_availability(a);
  return a;
}

void BuildUpscalers::read_availability(ov_render::vendor::Availability& a) const {
  // The returned view points into state_ or at a literal, both of which outlive the assignment
  // that copies it.
  const auto text = [](const std::optional<std::string>& stored, std::string_view otherwise) {
    return stored ? std::string_view(*stored) : otherwise;
  };
  // Only the low three bits pass: 0x0B would become 0x03.
  a.bits = static_cast<std::uint8_t>(state_.available & 0x7u);
  a.dlss_reason.clear();
  a.xess_reason.clear();
  a.framegen_reason.clear();
  // A reason is given only for a feature whose bit is missing. A text still stored for an
  // available feature is left out.
  if ((a.bits & ov_render::vendor::kDlssSuperResolution) == 0) a.dlss_reason = text(state_.dlss_text, "");
  if ((a.bits & ov_render::vendor::kXess) == 0) {
    a.xess_reason = text(state_.xess_text, "XeSS isn't available on this graphics card or driver");
  }
  if ((a.bits & ov_render::vendor::kDlssFrameGeneration) == 0) a.framegen_reason = text(state_.framegen_text, "");
  a.starting = false;
}

void BuildUpscalers::send(ov_render::vendor::Command command) {
  // Without a context there is no vendor thread: the object of a release ends here, on the sending thread.
  if (!has_context()) return;
  if (auto* release = std::get_if<ov_render::vendor::ReleaseCommand>(&command)) {
    // The cast also gives null for an empty instance. In both cases the command drops what it
    // holds on this thread.
    auto* live = dynamic_cast<LiveUpscaler*>(release->instance.get());
    if (live == nullptr) return;  // not the vendor's: nothing of it belongs on its thread
    // The object is moved out first, so only the empty wrapper is destroyed here with the command.
    send_to_vendor_thread(spawn_vendor_thread(state_), RetireMessage{live->take()});
    return;
  }
  auto& create = std::get<ov_render::vendor::CreateCommand>(command);
  auto request = std::make_unique<CreateRequest>();
  // The pair is filled only if the device has a core; otherwise it stays unset, and raw_device
  // alone carries the device.
  if (create.job.device.core() != nullptr) request->device = std::pair{create.job.device, create.job.queue};
  request->raw_device = create.job.device;
  request->inputs = inputs_of(create.job);
  // The number isn't range-checked here, so the sender must use one of the kinds asserted above.
  request->kind = static_cast<VendorKind>(create.kind);
  send_to_vendor_thread(spawn_vendor_thread(state_), CreateMessage{create.request, std::move(request)});
}

std::vector<ov_render::vendor::Answer> BuildUpscalers::poll_answers() {
  std::vector<ov_render::vendor::Answer> answers;
  // Polling never starts the thread: before there is one, the answer is simply an empty list.
  if (!state_.thread) return answers;
  for (VendorReply& reply : state_.thread->take_replies()) {
    ov_render::vendor::Answer answer{.request = reply.request};
    // A reply holds either the finished object or an error text, and the answer keeps that choice
    // under the same request number.
    if (auto* object = std::get_if<std::unique_ptr<VendorUpscaler>>(&reply.result)) {
      answer.result = std::unique_ptr<ov_render::vendor::UpscalerInstance>(std::make_unique<LiveUpscaler>(std::move(*object)));
    } else {
      answer.result = std::move(std::get<std::string>(reply.result));
    }
    answers.push_back(std::move(answer));
  }
  return answers;
}

}  // namespace ov_vendor
