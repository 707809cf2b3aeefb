// This file defines the user folders of the XDG base-directory rules that stand in for the Windows
// application-data folders: an absolute $VARIABLE, else an absolute $HOME with the usual suffix.
#pragma once

#include <filesystem>
#include <optional>

namespace ov_platform::internal {

// "Ombrevel" inside the folder named by `variable` when it is set to an absolute path, else inside
// $HOME/`home_suffix` when HOME is absolute; nothing otherwise (a missing, empty or relative value does
// not count).
std::optional<std::filesystem::path> xdg_folder(const char* variable, const char* home_suffix);

}  // namespace ov_platform::internal
