// This file defines the GLSL compilation behind shader modules: one stage of a module's text, compiled by
// shaderc with "#version 460" and the stage's macro put in front, and kept for the process by a hash of the
// stage, the entry and the text; when OV_SHADER_CACHE names a folder that is the user's own, also kept there
// for the other processes of a run (`stage_file`), each kept module validated before the driver is given it.
#pragma once

#include "ov_gpu/internal/core.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_gpu::internal {

// The SPIR-V of one stage (Vertex, Fragment or Compute), or the compiler's message. A non-empty `entry`
// also defines OV_ENTRY_<entry>, so one text can hold several entry points. Each stage is compiled once a
// process, whatever the device.
std::expected<std::vector<std::uint32_t>, std::string> compile_stage(std::string_view glsl, ShaderStage stage,
                                                                     std::string_view entry = {});

// The text with each uniform block declared as a read-only storage block of the same std140 layout
// (`layout(set = 0, binding = 1) uniform Frame {` becomes `layout(std140, set = 0, binding = 1) readonly
// buffer Frame {`); everything else unchanged. A device that binds uniform buffers as storage buffers
// compiles this text.
std::string uniform_blocks_as_storage(std::string_view glsl);

// `folder` when it can keep compiled stages: a folder owned by this process's user that neither group nor
// others can write (another user who can write it could plant a module the driver runs). Made with mode 0700
// when missing. Otherwise nothing, with a warning saying why; OV_SHADER_CACHE's folder is checked once a process.
std::optional<std::filesystem::path> own_stage_folder(const std::filesystem::path& folder);

// The same without the process's own store: read from `folder` when it holds this stage's file and that
// file's module passes SPIR-V validation, else compiled and written there (nothing is read or written
// without a folder). A file of this stage's text whose module fails validation is logged as a warning. The
// validation is no longer cheap beside a compile for large modules: about 0.7 ms for the middle stage of the
// game's (2,300 words, compiled in 14 ms) but some 80 ms for the largest (73,000 words, compiled in 30 to
// 100 ms), as the validator's time grows faster than the module.
std::expected<std::vector<std::uint32_t>, std::string> compile_stage_kept(
    std::string_view glsl, ShaderStage stage, std::string_view entry,
    const std::optional<std::filesystem::path>& folder);

}  // namespace ov_gpu::internal
