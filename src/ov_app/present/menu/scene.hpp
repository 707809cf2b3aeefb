// This file defines the menus' backdrop scene: `MenuScene`, the play world's record of the scene file
// "baked/menuscene/scene.bin" (magic "OVMS") and of the five models it is drawn with, `decode_menu_scene`, the
// file's reader, and the game step's per-frame work, which wants the scene while the world only backs the
// menus and lets it go when a game starts, reads and checks the file, watches the models, holds the loading
// screen while the scene is still coming and answers where the camera stands to look at it (the game step
// sets the camera there).
//
// The frame sync draws the scene from what is kept here (`scene_resource`). A file or model that fails is
// logged once, and the menus stand on the plain frame for the rest of the run.
#pragma once

#include "ov_ecs/world.hpp"
#include "ov_platform/assets.hpp"
#include "ov_world/play_state.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ov_app::menu_scene {

inline constexpr std::string_view kLogTarget = "ov_app::menu_scene";
// The scene file and its five models are `ov_assets::menu_scene::kScenePath` and `kModelNames`.

// The world position the scene's coordinates are relative to.
inline constexpr ov_world::WorldPos kSceneOrigin{19360.0, 0.0, 19360.0};

// One placed model: rotation about +y times a per-axis scale, a translation relative to the scene origin.
struct ScenePlacement {
  std::array<std::array<float, 3>, 3> columns{};  // basis columns
  std::array<float, 3> translation{};             // metres
  std::array<float, 3> tint{};
  std::uint16_t variant = 0;  // the model part drawn, by index or as the part named "v" + number
};

// The decoded file.
struct MenuSceneData {
  std::vector<std::array<float, 3>> points;  // lights, metres relative to the scene origin
  std::array<std::vector<ScenePlacement>, 4> groups;  // stones, trees, wood, cover
  std::array<float, 3> camera{};                      // metres relative to the scene origin
};

// Reads a scene file. The texts: "scene.bin: cut short", "scene.bin: not a menu scene", "scene.bin: version N".
// Bytes after the fourth group are ignored.
std::expected<MenuSceneData, std::string> decode_menu_scene(std::span<const std::uint8_t> bytes);

// The file's state.
struct NotRequested {};
struct Requested {
  std::uint64_t request = 0;  // the reader's request number
};
struct Failed {};  // final for the run
using SceneFileState = std::variant<NotRequested, Requested, Failed, MenuSceneData>;  // the last: loaded

// Resource of the play world, inserted by the build.
struct MenuScene {
  explicit MenuScene(std::optional<ov_platform::assets::Assets> reader) : assets(std::move(reader)) {}

  std::optional<ov_platform::assets::Assets> assets;  // its own, for the scene file only
  SceneFileState file;
  std::uint32_t uploaded = 0;    // set by the frame sync once the instances are with the renderer
  std::uint32_t generation = 0;  // the render-origin generation they were uploaded at
  bool active = false;           // the models are requested and the scene is wanted
  bool ready = false;            // all five models have finished loading

  // The decoded scene while the file is loaded.
  const MenuSceneData* loaded() const { return std::get_if<MenuSceneData>(&file); }
  bool has_failed() const { return std::holds_alternative<Failed>(file); }
};

// The scene as the frame sync reads it; a missing resource stops the program.
const MenuScene& scene_resource(const ov_ecs::World& play_world);

// Whether the loading screen may let the menus in: the scene's models are ready, or the scene has failed.
bool scene_settled(const MenuScene& scene);

// Steps 1 to 5 of the frame and the menus' time of day: wants or releases the scene, takes the file, watches
// the models and counts the scene as pending. Returns the camera position when the menus show and the scene
// is loaded. Needs `MenuScene`, `ModelRegistry`, `LightSet`, `Pending`, `MenusOnly` and `TimeOfDay`.
std::optional<ov_world::WorldPos> step_menu_scene(ov_ecs::World& play_world);

// The camera pose behind the menus: yaw 0, pitch 0.03, a 75° field of view.
inline constexpr std::array<float, 4> kMenuPose{0.0f, 0.03f, 1.3089969f, 0.0f};

}  // namespace ov_app::menu_scene
