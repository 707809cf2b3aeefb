// This file defines how the application builds its renderers on the vendor add-ons, without the GPU layer:
// `create_renderer_blocking` over the process's services (`construction()` in `services.hpp`).
#pragma once

#include "ov_render/face/renderer.hpp"
#include "ov_render/face/renderer/native_window.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

namespace ov_vendor {

// Builds a renderer for the window on the calling thread with `construction()`, to completion
// (`ov_render::device::create_renderer_blocking`), and hands the outcome to `post`: the renderer, or the
// construction's error text.
void create_renderer_blocking(const ov_render::RendererWindow& window, std::uint32_t width, std::uint32_t height,
                              std::uint64_t attempt,
                              const std::function<void(std::expected<ov_render::RendererHandle, std::string>)>& post);

}  // namespace ov_vendor
