// make_sample_world <folder>: writes the sample world (ov_world/sample/sample_world.hpp) and the models its
// chunks place (ov_assets/sample/sample_models.hpp) into the folder, and with the application's files the map
// pictures (ov_app/sample/map_pictures.hpp), the boats' three models (ov_app/sample/boat_models.hpp), the figures'
// knight and the people's children (ov_app/sample/sample_knight.hpp), skeleton, wolf and horse
// (ov_app/sample/sample_beasts.hpp), the farm and wild animals and the bear (ov_app/sample/sample_animals.hpp),
// the menus' backdrop scene (ov_app/sample/sample_menu_scene.hpp) and the sound places
// (ov_app/sample/sample_sound_places.hpp), so that tests, benchmarks and the program have real files to stream.
// The interface pictures the build baked (ui/atlas.png with the fonts, ui/items.png) are copied in beside them:
// without them the program's menus and HUD draw their boxes but no letters. So are the sound banks the build
// baked (sounds/, tools/sample_banks): they are the audio engine's cues rendered, which this program does not link.
#include "ov_app/sample/boat_models.hpp"
#include "ov_app/sample/map_pictures.hpp"
#include "ov_app/sample/sample_animals.hpp"
#include "ov_app/sample/sample_beasts.hpp"
#include "ov_app/sample/sample_cover.hpp"
#include "ov_app/sample/sample_kit.hpp"
#include "ov_app/sample/sample_knight.hpp"
#include "ov_app/sample/sample_menu_scene.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/sample/sample_sound_places.hpp"
#include "ov_assets/sample/sample_models.hpp"
#include "ov_world/sample/sample_world.hpp"
#include "support/beside_program.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// The baked interface pictures into the folder's ui/; one missing is a warning (the program draws no text).
void copy_ui_pictures(const std::filesystem::path& folder) {
#ifdef OV_BAKED_DATA
  const std::filesystem::path from = ov_tools::beside_program(OV_BAKED_DATA) / "ui";
  std::error_code error;
  std::filesystem::create_directories(folder / "ui", error);
  if (error) {
    fmt::print(stderr, "make_sample_world: no interface pictures: {}: {}\n", (folder / "ui").string(), error.message());
    return;
  }
  for (const char* name : {"atlas.png", "items.png"}) {
    std::filesystem::copy_file(from / name, folder / "ui" / name, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) {
      fmt::print(stderr, "make_sample_world: no interface pictures: {}: {}\n", (from / name).string(), error.message());
      return;
    }
  }
#else
  (void)folder;
#endif
}

// The sound banks the build baked into the folder's sounds/; none there is a warning (the program synthesises
// the sounds of a missing bank).
void copy_sound_banks(const std::filesystem::path& folder) {
#ifdef OV_BAKED_DATA
  const std::filesystem::path from = ov_tools::beside_program(OV_BAKED_DATA) / "sounds";
  std::error_code error;
  std::filesystem::create_directories(folder / "sounds", error);
  if (!error) {
    std::filesystem::copy(from, folder / "sounds",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          error);
  }
  if (error) fmt::print(stderr, "make_sample_world: no sound banks: {}: {}\n", from.string(), error.message());
#else
  (void)folder;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: make_sample_world <folder>\n");
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  ov_world::sample::write_sample_world(folder, ov_world::sample::kProgramSampleWorld);
  ov_assets::sample::write_sample_models(folder);
  ov_app::sample::write_sample_kit(folder);
  ov_app::sample::write_sample_cover(folder);
  ov_app::sample::write_sample_people(folder);
  ov_app::sample::write_boat_models(folder);
  ov_app::sample::write_sample_beasts(folder);
  ov_app::sample::write_sample_knight(folder);
  ov_app::sample::write_sample_children(folder);
  ov_app::sample::write_sample_animals(folder);
  ov_app::sample::write_sample_menu_scene(folder);
  copy_sound_banks(folder);
  ov_app::sample::write_sample_sound_places(folder);
  if (const auto map = ov_app::sample::write_sample_map(folder); !map) {
    // The game runs without map pictures (the map shows bare parchment): a warning, not a failure.
    fmt::print(stderr, "make_sample_world: no map pictures: {}\n", map.error());
  }
  copy_ui_pictures(folder);
  fmt::print("sample world written to {}\n", folder.string());
  return 0;
}
