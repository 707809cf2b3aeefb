// This file defines `beside_program`, a path given from the running program's own folder, as the build gives
// the tools the folders they read inside the build folder: the same text in every checkout, so a fresh clone
// finds their objects in the compile cache. Header-only.
#pragma once

#include <filesystem>
#include <system_error>

namespace ov_tools {

// `relative` joined to the folder of the running program (/proc/self/exe); `relative` itself when that link
// cannot be read.
inline std::filesystem::path beside_program(const std::filesystem::path& relative) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return relative;
  return (program.parent_path() / relative).lexically_normal();
}

}  // namespace ov_tools
