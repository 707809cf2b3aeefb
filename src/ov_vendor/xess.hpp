// This file defines the binding of Intel XeSS super resolution on Vulkan: the function table of
// `libxess.dll` (`api`, loaded once per process through the signed loader), the requester that adds XeSS's
// needs to the Vulkan instance and device and records why XeSS cannot be used (`XessRequester`), and the
// creation of an upscaler object on the vendor thread with its quality chosen from the render scale
// (`create`).
//
// On this platform the library is never loaded (dll.hpp), so the table holds the loader's text and every
// step reads XeSS unavailable with it. `Library` is the seam through which tests give scripted exports.
// XeSS's records are declared here only as far as this program fills them.
//
// An upscaler object hands XeSS the targets' own Vulkan images and views (ov_gpu/raw.hpp) and records XeSS's
// dispatch on the raw command buffer of an encoder of its own, submitted after the frame's encoder, in which
// the layer moved the targets to where XeSS reads and writes them.
#pragma once

#include "ov_render/core/vendor_services.hpp"
#include "ov_vendor/dll.hpp"
#include "ov_vendor/reasons.hpp"
#include "ov_vendor/upscaler.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace ov_vendor::xess {

using XessResult = std::int32_t;
using Context = void*;

// The text of a negative result ("unsupported device" .. "wrong call order", else "unknown error").
const char* result_text(XessResult result);
// "{label}: {text} ({result})".
std::string failure(std::string_view label, XessResult result);

struct Version {
  std::uint16_t major = 0, minor = 0, patch = 0;
};
struct Resolution {
  std::uint32_t x = 0, y = 0;
};

// The version and the twelve entry points, in lookup order.
struct XessApi {
  Version version;
  XessResult (*get_required_instance_extensions)(std::uint32_t* count, const char* const** names,
                                                 std::uint32_t* min_api_version) = nullptr;
  XessResult (*get_required_device_extensions)(VkInstance, VkPhysicalDevice, std::uint32_t* count,
                                               const char* const** names) = nullptr;
  XessResult (*get_required_device_features)(VkInstance, VkPhysicalDevice, void** chain) = nullptr;
  XessResult (*create_context)(VkInstance, VkPhysicalDevice, VkDevice, Context* context) = nullptr;
  XessResult (*build_pipelines)(Context, VkPipelineCache, bool blocking, std::uint32_t flags) = nullptr;
  XessResult (*init)(Context, const void* parameters) = nullptr;
  XessResult (*execute)(Context, VkCommandBuffer, const void* parameters) = nullptr;
  XessResult (*destroy_context)(Context) = nullptr;
  XessResult (*get_optimal_input_resolution)(Context, const Resolution* output, std::uint32_t quality,
                                             Resolution* optimal, Resolution* minimum, Resolution* maximum) = nullptr;
  XessResult (*set_velocity_scale)(Context, float x, float y) = nullptr;
  XessResult (*is_optimal_driver)(Context) = nullptr;
  XessResult (*set_logging_callback)(Context, std::uint32_t level, void (*callback)(const char*, std::uint32_t)) = nullptr;
};

// `xess_vk_image_view_info`: one image as XeSS reads or writes it.
struct ImageViewInfo {
  VkImageView view = VK_NULL_HANDLE;
  VkImage image = VK_NULL_HANDLE;
  VkImageSubresourceRange range{};
  VkFormat format = VK_FORMAT_UNDEFINED;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// `xess_coord_t`.
struct Coord {
  std::uint32_t x = 0, y = 0;
};

// `xess_vk_execute_params_t`, kept filled between frames by an upscaler object.
struct ExecuteParams {
  ImageViewInfo colour;
  ImageViewInfo velocity;
  ImageViewInfo depth;
  ImageViewInfo exposure_scale;  // all zero: no exposure texture
  ImageViewInfo responsive_mask;
  ImageViewInfo output;
  float jitter_x = 0.0f;
  float jitter_y = 0.0f;
  float exposure_scale_value = 1.0f;
  std::uint32_t reset_history = 0;
  std::uint32_t input_width = 0;
  std::uint32_t input_height = 0;
  Coord colour_base, motion_base, depth_base, responsive_mask_base, reserved, output_base;
};

// The description of a target: its raw view and image, one mip and layer of the depth aspect for a depth
// format (colour for any other), the layer's Vulkan format and the target's size; no view when the target has
// no Vulkan view.
ImageViewInfo view_info(const TargetTexture& target);

// The library as the table's fill sees it.
class Library {
 public:
  virtual ~Library() = default;
  virtual std::expected<dll::VendorLibrary, std::string> load() = 0;
  // The export, or the loader's reason.
  virtual std::expected<void*, std::string> resolve(const dll::VendorLibrary& library, std::string_view name) = 0;
};
// This platform's library: `load_signed("libxess.dll", "xess/bin")`, always refused.
Library& platform_library();

using Table = std::expected<XessApi, std::string>;
// Fills a table from the library (the work of the first `api()`).
Table load_table(Library& library);
// The process's table or its error, filled on the first call and never again.
const Table& api();

// XeSS's log: "xess: {}" at warn (its error level 3), info (warning 2) or debug level.
void log_callback(const char* message, std::uint32_t level);

// The mutable-descriptor-type features structure (structure type 1000351000).
struct MutableDescriptorFeatures {
  VkStructureType sType = static_cast<VkStructureType>(1000351000);
  void* pNext = nullptr;
  VkBool32 mutableDescriptorType = VK_FALSE;
};

// The second Vulkan requester: XeSS's instance extensions, device extensions and features.
class XessRequester final : public ov_render::vendor::VulkanHook {
 public:
  // `table` is the XeSS table the steps use (the process's by default); `reasons` where texts are noted.
  XessRequester(std::shared_ptr<std::atomic<bool>> xess_ready, const Table* table = nullptr,
                Reasons* reasons = nullptr);
  void add_instance_extensions(const ov_gpu::vk::Entry& entry, std::vector<std::string>& extensions) override;
  void device_extensions(const ov_render::vendor::AdapterDescription& adapter,
                         std::vector<std::string>& extensions) override;
  VkBaseOutStructure* feature_chain() override;
  void core_features(VkPhysicalDeviceFeatures& features) override;
  bool ready() const { return ready_; }

 private:
  const Table& table() const;
  void unavailable(std::string text);

  std::shared_ptr<std::atomic<bool>> xess_ready_;
  const Table* table_;
  Reasons* reasons_;
  MutableDescriptorFeatures mutable_descriptor_;
  VkPhysicalDeviceFeatures core_{};
  bool ready_ = false;
};

// The candidate qualities, by index; XeSS's value is 106 minus the index.
enum class XessQuality : std::uint8_t { Aa, UltraQualityPlus, UltraQuality, Quality, Balanced, Performance, UltraPerformance };
const char* quality_name(XessQuality quality);
float upscale_factor(XessQuality quality);
// The seven qualities ordered by |1 / factor - r| in f32, ties in index order.
std::array<XessQuality, 7> candidates(float render_scale);

// Makes an XeSS upscaler for the request, or the error text.
CreateResult create(CreateRequest request);
CreateResult create(CreateRequest request, const Table& table);

}  // namespace ov_vendor::xess
