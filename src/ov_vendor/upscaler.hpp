// This file defines the interface of the vendors' upscaler objects (DLSS through Streamline, XeSS) and the
// records that travel with them: the kind, the four targets of one pair of sizes (`UpscalerInputs`), a
// creation request for the vendor thread (`CreateRequest`) and one frame's parameters (`EvaluateParams`).
// Objects are made and destroyed on the vendor thread (vendor_thread.hpp) and used on the render thread.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace ov_vendor {

// Which upscaler to make.
enum class VendorKind : std::uint8_t { Dlss4 = 0, Dlss45 = 1, Xess = 2 };
// "Dlss4", "Dlss45", "Xess".
const char* kind_name(VendorKind kind);

// One texture the renderer owns, as handed to a vendor upscaler. Dropping it releases both references.
struct TargetTexture {
  ov_gpu::TextureView view;
  ov_gpu::Texture texture;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t mip_levels = 1;
  ov_gpu::TextureFormat format = ov_gpu::TextureFormat::Undefined;
  ov_gpu::TextureUsage usage = ov_gpu::TextureUsage::None;
};

// Render width, render height, output width, output height.
using SizePair = std::array<std::uint32_t, 4>;

// What an upscaler works on for one pair of sizes.
struct UpscalerInputs {
  std::uint32_t render_width = 0;
  std::uint32_t render_height = 0;
  std::uint32_t output_width = 0;
  std::uint32_t output_height = 0;
  TargetTexture colour;    // the picture at render size
  TargetTexture depth;     // reversed depth at render size
  TargetTexture velocity;  // motion at render size; the responsive mask in its third channel
  TargetTexture output;    // written as storage at output size

  SizePair sizes() const { return {render_width, render_height, output_width, output_height}; }
};

// Moves the three render-size inputs to sampled and the output to storage through the layer, in the frame's
// encoder, so that an upscaler's own raw commands find them in the layouts its records promise the vendor.
void ready_for_upscale(ov_gpu::CommandEncoder& encoder, const UpscalerInputs& inputs);

// One frame's input to an evaluation.
struct EvaluateParams {
  std::uint64_t frame = 0;                  // 0: the upscaler counts its own frames
  std::array<float, 2> jitter{};            // render pixels, each within -0.5..0.5
  std::array<float, 16> clip_from_world{};  // column by column, without the jitter
  std::array<float, 3> camera_position{};
  std::uint8_t reset = 0;                   // 1: the history must not be used this frame
};

class VendorUpscaler {
 public:
  virtual ~VendorUpscaler() = default;
  virtual VendorKind kind() const = 0;
  virtual SizePair sizes() const = 0;
  // Takes inputs of the same sizes (ownership passes); the error text otherwise.
  virtual std::expected<void, std::string> update_inputs(UpscalerInputs inputs) = 0;
  // Records the frame's upscale; the finished command buffer to submit after `encoder`, or the error text.
  virtual std::expected<ov_gpu::CommandBuffer, std::string> evaluate(ov_gpu::CommandEncoder& encoder,
                                                                     const EvaluateParams& params) = 0;
};

// A creation request, owned by the vendor thread once received.
struct CreateRequest {
  std::optional<std::pair<ov_gpu::Device, ov_gpu::Queue>> device;  // may be absent
  ov_gpu::Device raw_device;  // kept by the object, for the raw Vulkan handles
  UpscalerInputs inputs;
  VendorKind kind = VendorKind::Dlss4;
};

// What a creation gives: an upscaler object or an error text.
using CreateResult = std::variant<std::unique_ptr<VendorUpscaler>, std::string>;

}  // namespace ov_vendor
