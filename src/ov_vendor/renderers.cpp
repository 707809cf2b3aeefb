/*
 * Builds a renderer by passing the caller's arguments on unchanged, adding only a `construction()`
 * made for this call, which points at the process-wide services.
 */
#include "ov_vendor/renderers.hpp"

#include "ov_render/frame/gpu_face.hpp"
#include "ov_vendor/services.hpp"

namespace ov_vendor {

void create_renderer_blocking(const ov_render::RendererWindow& window, std::uint32_t width, std::uint32_t height,
                              std::uint64_t attempt,
                              const std::function<void(std::expected<ov_render::RendererHandle, std::string>)>& post) {
  ov_render::device::create_renderer_blocking(window, width, height, attempt, construction(), post);
}

}  // namespace ov_vendor
