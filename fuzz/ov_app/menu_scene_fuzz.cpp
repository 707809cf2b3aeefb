// Any bytes given to the menu scene's decoder decode or fail with one of its texts; a decoded scene never holds
// more points or placements than the bytes could carry.
#include "ov_app/present/menu/scene.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto scene = ov_app::menu_scene::decode_menu_scene(std::span<const std::uint8_t>(data, size));
  if (scene) {
    std::size_t placements = 0;
    for (const auto& group : scene->groups) placements += group.size();
    if (14 + 6 * scene->points.size() + 16 + 22 * placements > size) std::abort();
  } else if (!std::string_view(scene.error()).starts_with("scene.bin: ")) {
    std::abort();
  }
  return 0;
}
