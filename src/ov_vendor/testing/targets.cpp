/*
 * Builds the four textures of an upscaler's inputs on the given device: three at render size and
 * the output at output size. One helper creates each texture with its view and notes the values
 * used, so the record and the texture agree.
 */
#include "ov_vendor/testing/targets.hpp"

namespace ov_vendor::testing {
namespace {

TargetTexture target(const ov_gpu::Device& device, const char* label, std::uint32_t width, std::uint32_t height,
                     ov_gpu::TextureFormat format, ov_gpu::TextureUsage usage) {
  TargetTexture t;
  t.texture = device.create_texture({label, {width, height, 1}, 1, 1, format, usage});
  t.view = t.texture.create_view();
  // The record's mip_levels keeps its default of 1, matching the single mip created.
  t.width = width;
  t.height = height;
  t.format = format;
  t.usage = usage;
  return t;
}

}  // namespace

UpscalerInputs upscaler_targets(const ov_gpu::Device& device, SizePair sizes) {
  using ov_gpu::TextureFormat;
  using ov_gpu::TextureUsage;
  // The order is render size, then output size: {48, 24, 64, 32} gives 48x24 inputs and a 64x32
  // output.
  const auto [rw, rh, ow, oh] = sizes;
  UpscalerInputs in;
  in.render_width = rw;
  in.render_height = rh;
  in.output_width = ow;
  in.output_height = oh;
  in.colour = target(device, "graded", rw, rh, TextureFormat::Rgba8Unorm, TextureUsage::TextureBinding);
  in.depth = target(device, "depth", rw, rh, TextureFormat::Depth32Float,
                    TextureUsage::RenderAttachment | TextureUsage::TextureBinding);
  in.velocity = target(device, "velocity", rw, rh, TextureFormat::Rgba16Float, TextureUsage::TextureBinding);
  in.output = target(device, "vendor output", ow, oh, TextureFormat::Rgba8Unorm,
                     TextureUsage::StorageBinding | TextureUsage::TextureBinding);
  return in;
}

}  // namespace ov_vendor::testing
