// This file defines the sample world's menus' backdrop: `sample_menu_scene`, the scene file
// "baked/menuscene/scene.bin" that `ov_app::menu_scene` reads, and `write_sample_menu_scene`, which writes it.
// The scene places the five "menuscene/..." sample models (ov_assets/sample/sample_models.hpp): a clearing of
// boulders, a log stack, bushes and oaks on the ground plate, with a fire's light by the logs, seen from 1.7 m
// up, 7 m back from the stones.
//
//   ov_assets::sample::write_sample_models(folder);      // the five models
//   ov_app::sample::write_sample_menu_scene(folder);      // folder/baked/menuscene/scene.bin
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace ov_app::sample {

// The scene file's bytes (version 1).
std::vector<std::uint8_t> sample_menu_scene();

// Writes the scene file under `folder`, creating its folders; stops the program when it cannot be written.
void write_sample_menu_scene(const std::filesystem::path& folder);

}  // namespace ov_app::sample
