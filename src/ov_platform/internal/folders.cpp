/*
 * Finds the application's folder from an XDG variable, or else below HOME.
 */
#include "ov_platform/internal/folders.hpp"

#include <cstdlib>

namespace ov_platform::internal {
namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::filesystem::path path(value);
  // A relative value counts as unset, because it would depend on the working directory; xdg_folder
  // then falls back to HOME, or returns nothing.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::filesystem::path> xdg_folder(const char* variable, const char* home_suffix) {
  if (auto base = absolute_env(variable)) return *base / "Ombrevel";
  if (auto home = absolute_env("HOME")) return *home / home_suffix / "Ombrevel";
  return std::nullopt;
}

}  // namespace ov_platform::internal
