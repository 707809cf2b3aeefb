// This file defines the GLSL compilation behind shader modules: one stage of a module's text, compiled by
// shaderc with "#version 460" and the stage's macro put in front, and cached in the device by a hash of the
// stage and the text.
#pragma once

#include "ov_gpu/internal/core.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace ov_gpu::internal {

// The SPIR-V of one stage (Vertex, Fragment or Compute), or the compiler's message. A non-empty `entry`
// also defines OV_ENTRY_<entry>, so one text can hold several entry points. Each stage is compiled once a
// process, whatever the device.
std::expected<std::vector<std::uint32_t>, std::string> compile_stage(std::string_view glsl, ShaderStage stage,
                                                                     std::string_view entry = {});

}  // namespace ov_gpu::internal
