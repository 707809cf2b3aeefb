/*
 * Cuts the name at its first "#" and formats the path; an empty stem is not refused.
 */
#include "ov_assets/paths.hpp"

#include <fmt/format.h>

namespace ov_assets {

BakedModelPath baked_model_path(std::string_view name) {
  const auto hash = name.find('#');
  // Must come first: npos + 1 wraps to 0, which would make the whole name the variant.
  if (hash == std::string_view::npos) return {fmt::format("{}/{}.glb", "baked", name), std::nullopt};
  return {fmt::format("{}/{}.glb", "baked", name.substr(0, hash)), std::string(name.substr(hash + 1))};
}

}  // namespace ov_assets
