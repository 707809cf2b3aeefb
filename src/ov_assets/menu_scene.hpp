// This file defines the files of the menus' backdrop scene in the data folder: the scene file, which places the
// scene's models, and the five models it is drawn with. The menus' presenter reads them (the scene file's
// format and reader are its own, `ov_app/present/menu/scene.hpp`) and the sample world writes them.
#pragma once

#include <array>
#include <string_view>

namespace ov_assets::menu_scene {

inline constexpr std::string_view kScenePath = "baked/menuscene/scene.bin";

// The scene's five models, in the order they are requested, released and watched.
inline constexpr std::array<std::string_view, 5> kModelNames{"menuscene/stone", "menuscene/tree", "menuscene/wood",
                                                            "menuscene/cover", "menuscene/ground"};

}  // namespace ov_assets::menu_scene
