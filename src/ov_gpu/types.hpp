// This file defines the plain values of the GPU layer's surface, on WebGPU's model and names: usages,
// formats, features, limits, and the descriptors the device's create functions take. The objects
// themselves are in `instance.hpp` (instance, adapter), `device.hpp` (device, queue, resources, pipelines)
// and `command.hpp` (encoders and passes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov_gpu {

// Declares the bit operations of a flag enum.
#define OV_GPU_FLAGS(Name)                                                                               \
  constexpr Name operator|(Name a, Name b) {                                                             \
    return static_cast<Name>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));            \
  }                                                                                                      \
  constexpr Name operator&(Name a, Name b) {                                                             \
    return static_cast<Name>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));            \
  }                                                                                                      \
  constexpr Name operator~(Name a) { return static_cast<Name>(~static_cast<std::uint32_t>(a)); }            \
  constexpr bool any(Name a) { return static_cast<std::uint32_t>(a) != 0; }                             \
  constexpr bool has(Name set, Name bits) { return (set & bits) == bits; }

enum class BufferUsage : std::uint32_t {
  None = 0,
  MapRead = 1 << 0,
  MapWrite = 1 << 1,
  CopySrc = 1 << 2,
  CopyDst = 1 << 3,
  Index = 1 << 4,
  Vertex = 1 << 5,
  Uniform = 1 << 6,
  Storage = 1 << 7,
  Indirect = 1 << 8,
  QueryResolve = 1 << 9,
};
OV_GPU_FLAGS(BufferUsage)

enum class TextureUsage : std::uint32_t {
  None = 0,
  CopySrc = 1 << 0,
  CopyDst = 1 << 1,
  TextureBinding = 1 << 2,
  StorageBinding = 1 << 3,
  RenderAttachment = 1 << 4,
};
OV_GPU_FLAGS(TextureUsage)

enum class ShaderStage : std::uint32_t { None = 0, Vertex = 1, Fragment = 2, Compute = 4 };
OV_GPU_FLAGS(ShaderStage)

// The optional abilities a device may be asked for.
enum class Features : std::uint32_t {
  None = 0,
  TextureCompressionBc = 1 << 0,
  TextureCompressionAstc = 1 << 1,
  TextureCompressionEtc2 = 1 << 2,
  TimestampQuery = 1 << 3,
  // Native: timestamps written by a command encoder between passes.
  TimestampQueryInsideEncoders = 1 << 4,
  // Native: timestamps written inside a render or compute pass.
  TimestampQueryInsidePasses = 1 << 5,
};
OV_GPU_FLAGS(Features)

// The WebGPU name of each feature bit set in `features` ("timestamp-query"), joined by ", ".
std::string feature_names(Features features);

enum class TextureFormat : std::uint8_t {
  Undefined,
  R8Unorm,
  Rg8Unorm,
  R16Float,
  Rg16Float,
  R32Uint,
  R32Float,
  Rg32Float,
  Rg32Sint,
  Rgba8Unorm,
  Rgba8UnormSrgb,
  Bgra8Unorm,
  Bgra8UnormSrgb,
  Rgba16Float,
  Rgba32Float,
  Depth32Float,
  // Block-compressed formats: each needs its feature on the device (`required_format_feature`).
  Bc1RgbaUnorm,
  Bc1RgbaUnormSrgb,
  Bc5RgUnorm,
  Bc5RgSnorm,
  Bc7RgbaUnorm,
  Bc7RgbaUnormSrgb,
  Etc2Rgb8Unorm,
  Etc2Rgb8UnormSrgb,
  Etc2Rgba8Unorm,
  Etc2Rgba8UnormSrgb,
  EacR11Unorm,
  EacRg11Unorm,
  Astc4x4Unorm,
  Astc4x4UnormSrgb,
  Astc8x8Unorm,
  Astc8x8UnormSrgb,
};

// Bytes of one texel, or of one block of a block-compressed format; 0 for `Undefined`.
std::uint32_t texel_bytes(TextureFormat format);
// Texels along each side of a block: 1 for uncompressed formats, 4 or 8 for compressed ones.
std::uint32_t block_side(TextureFormat format);
// The feature a device needs to create textures of `format`; `None` for uncompressed formats.
Features required_format_feature(TextureFormat format);
bool is_depth(TextureFormat format);
// The sRGB twin of a format (`Bgra8Unorm` → `Bgra8UnormSrgb`), or the format itself when it has none.
TextureFormat srgb_form(TextureFormat format);
// The format with any sRGB suffix removed.
TextureFormat linear_form(TextureFormat format);
std::string_view format_name(TextureFormat format);

// The numeric limits of a device. Fields named max_* are upper bounds (a request may not exceed the
// adapter's); min_*_alignment are lower bounds (a request may not go below the adapter's).
struct Limits {
  std::uint32_t max_texture_dimension_1d = 8192;
  std::uint32_t max_texture_dimension_2d = 8192;
  std::uint32_t max_texture_dimension_3d = 2048;
  std::uint32_t max_texture_array_layers = 256;
  std::uint32_t max_bind_groups = 4;
  std::uint32_t max_bindings_per_bind_group = 1000;
  std::uint32_t max_dynamic_uniform_buffers_per_pipeline_layout = 8;
  std::uint32_t max_dynamic_storage_buffers_per_pipeline_layout = 4;
  std::uint32_t max_sampled_textures_per_shader_stage = 16;
  std::uint32_t max_samplers_per_shader_stage = 16;
  std::uint32_t max_storage_buffers_per_shader_stage = 8;
  std::uint32_t max_storage_textures_per_shader_stage = 4;
  std::uint32_t max_uniform_buffers_per_shader_stage = 12;
  std::uint64_t max_uniform_buffer_binding_size = 65536;
  std::uint64_t max_storage_buffer_binding_size = 134217728;
  std::uint32_t min_uniform_buffer_offset_alignment = 256;
  std::uint32_t min_storage_buffer_offset_alignment = 256;
  std::uint32_t max_vertex_buffers = 8;
  std::uint64_t max_buffer_size = 268435456;
  std::uint32_t max_vertex_attributes = 16;
  std::uint32_t max_vertex_buffer_array_stride = 2048;
  std::uint32_t max_color_attachments = 8;
  std::uint32_t max_compute_workgroup_storage_size = 16384;
  std::uint32_t max_compute_invocations_per_workgroup = 256;
  std::uint32_t max_compute_workgroup_size_x = 256;
  std::uint32_t max_compute_workgroup_size_y = 256;
  std::uint32_t max_compute_workgroup_size_z = 64;
  std::uint32_t max_compute_workgroups_per_dimension = 65535;

  // WebGPU's default limits (the values above).
  static Limits defaults() { return {}; }
  // The first limit of `requested` that `allowed` does not grant, as "max_bind_groups: asked 8, the
  // adapter allows 4"; none when all are granted.
  static std::optional<std::string> first_refused(const Limits& requested, const Limits& allowed);
};

enum class PowerPreference : std::uint8_t { None, LowPower, HighPerformance };
enum class DeviceType : std::uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };

// What an adapter says of itself.
struct AdapterInfo {
  std::string name{};
  std::uint32_t vendor = 0;
  std::uint32_t device = 0;
  DeviceType device_type = DeviceType::Other;
  std::string driver{};
  std::string backend = "Vulkan";
};

struct BufferDescriptor {
  std::string label{};
  std::uint64_t size = 0;
  BufferUsage usage = BufferUsage::None;
  bool mapped_at_creation = false;
};

enum class TextureDimension : std::uint8_t { D2 };

struct Extent3d {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  // Array layers of a 2D texture.
  std::uint32_t depth_or_array_layers = 1;
};

struct TextureDescriptor {
  std::string label{};
  Extent3d size{};
  std::uint32_t mip_level_count = 1;
  std::uint32_t sample_count = 1;
  TextureFormat format = TextureFormat::Undefined;
  TextureUsage usage = TextureUsage::None;
  // Other formats views of this texture may take (the sRGB twin or the linear form).
  std::optional<TextureFormat> view_format{};
};

enum class TextureViewDimension : std::uint8_t { D2, D2Array };

// A view of a range of mips and layers; a count of 0 means "to the end".
struct TextureViewDescriptor {
  std::string label{};
  TextureFormat format = TextureFormat::Undefined;  // Undefined: the texture's format
  std::optional<TextureViewDimension> dimension{};   // none: D2 for one layer, D2Array otherwise
  std::uint32_t base_mip_level = 0;
  std::uint32_t mip_level_count = 0;
  std::uint32_t base_array_layer = 0;
  std::uint32_t array_layer_count = 0;
};

enum class FilterMode : std::uint8_t { Nearest, Linear };
enum class AddressMode : std::uint8_t { ClampToEdge, Repeat, MirrorRepeat };

enum class CompareFunction : std::uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

struct SamplerDescriptor {
  std::string label{};
  // Per axis: u, v and w (the array layer axis of 2D arrays is never addressed).
  AddressMode address_mode_u = AddressMode::ClampToEdge;
  AddressMode address_mode_v = AddressMode::ClampToEdge;
  AddressMode address_mode_w = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Nearest;
  FilterMode min_filter = FilterMode::Nearest;
  FilterMode mipmap_filter = FilterMode::Nearest;
  float lod_min_clamp = 0.0f;
  float lod_max_clamp = 32.0f;
  // A comparison sampler (GLSL `samplerShadow`) when set.
  std::optional<CompareFunction> compare{};
  // 1 is off; above 1 needs linear filtering throughout, as in WebGPU. At most 16. A processor adapter, or one
  // without anisotropic filtering, filters at 1 whatever is asked (WebGPU clamps it to what the platform has).
  std::uint16_t max_anisotropy = 1;
};

enum class QueryType : std::uint8_t { Timestamp };

struct QuerySetDescriptor {
  std::string label{};
  QueryType type = QueryType::Timestamp;
  std::uint32_t count = 0;
};

enum class MapMode : std::uint8_t { Read, Write };
enum class MapStatus : std::uint8_t { Success, Error };

enum class ErrorType : std::uint8_t { Validation, OutOfMemory, Internal };
enum class DeviceLostReason : std::uint8_t { Unknown, Destroyed };
// "Unknown" or "Destroyed".
std::string_view reason_name(DeviceLostReason reason);

enum class LoadOp : std::uint8_t { Clear, Load };
enum class StoreOp : std::uint8_t { Store, Discard };

struct Color {
  double r = 0, g = 0, b = 0, a = 0;
};

enum class PrimitiveTopology : std::uint8_t { TriangleList, TriangleStrip, LineList, PointList };
enum class FrontFace : std::uint8_t { Ccw, Cw };
enum class CullMode : std::uint8_t { None, Front, Back };
enum class IndexFormat : std::uint8_t { Uint16, Uint32 };
enum class VertexFormat : std::uint8_t {
  Float32,
  Float32x2,
  Float32x3,
  Float32x4,
  Uint32,
  Unorm8x4,
  Snorm8x4,
  Uint8x4,
  Unorm16x2,
  Unorm16x4,
  Snorm16x2,
  Uint16x4,
  Uint32x2,
  Uint32x4,
};

enum class BlendFactor : std::uint8_t {
  Zero,
  One,
  Src,
  OneMinusSrc,
  SrcAlpha,
  OneMinusSrcAlpha,
  Dst,
  OneMinusDst,
  DstAlpha,
  OneMinusDstAlpha,
  Constant,
  OneMinusConstant,
};
enum class BlendOperation : std::uint8_t { Add, Subtract, ReverseSubtract, Min, Max };

// result = source × src_factor (op) destination × dst_factor.
struct BlendComponent {
  BlendFactor src_factor = BlendFactor::One;
  BlendFactor dst_factor = BlendFactor::Zero;
  BlendOperation operation = BlendOperation::Add;
};

struct BlendState {
  BlendComponent color{};
  BlendComponent alpha{};
};

enum class ColorWrites : std::uint32_t { None = 0, Red = 1, Green = 2, Blue = 4, Alpha = 8, All = 15 };
OV_GPU_FLAGS(ColorWrites)
enum class VertexStepMode : std::uint8_t { Vertex, Instance };

}  // namespace ov_gpu
