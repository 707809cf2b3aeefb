// This file defines how the frame sync's driver starts the renderer's world passes without the renderer's record
// (`start_world_passes`): the build on a thread the caller makes, or in place when none can be made. What the
// build and its installation do is in `world.hpp`.
#pragma once

#include "ov_render/face/renderer/fwd.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace ov_render {

// Starts `work` on a new thread with the given name and stack size; an error text when no thread could be made.
using WorldThreadStart = std::function<std::expected<void, std::string>(std::string name, std::size_t stack_bytes,
                                                                        std::function<void()> work)>;

// Starts the world-passes build when the renderer has none: on a thread `thread` (`stack_bytes` of stack) through
// `start`, the renderer then pending with the build's slot; when no thread can be made, the warning "world passes:
// no thread ({error}), made in place" and the build on this thread, installed at once.
void start_world_passes(Renderer& renderer, std::string thread, std::size_t stack_bytes, const WorldThreadStart& start);

}  // namespace ov_render
