// This file defines `window_surface`, which makes the application window's `OutputSurface` on a GPU instance
// from its native handles (`native_window.hpp`). Tests and benches that draw without a window
// hand construction a surface maker of their own instead.
#pragma once

#include "ov_gpu/instance.hpp"
#include "ov_render/core/output.hpp"
#include "ov_render/face/renderer/native_window.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <utility>
#include <variant>

namespace ov_render {

// The window's surface on the instance, driven through the GPU layer; the error is the GPU layer's text.
std::expected<std::unique_ptr<OutputSurface>, std::string> window_surface(const ov_gpu::Instance& instance,
                                                                          const NativeWindow& window);

}  // namespace ov_render
