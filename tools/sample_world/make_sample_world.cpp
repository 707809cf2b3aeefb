// make_sample_world <folder>: writes the sample world (ov_world/testing/sample_world.hpp) and the models its
// chunks place (ov_assets/testing/sample_models.hpp) into the folder, and with the application's files the map
// pictures (ov_app/testing/map_pictures.hpp), so that tests, benchmarks and the program have real files to stream.
#include "ov_assets/testing/sample_models.hpp"
#include "ov_world/testing/sample_world.hpp"
#if OV_SAMPLE_KIT
#include "ov_app/testing/map_pictures.hpp"
#include "ov_app/testing/sample_cover.hpp"
#include "ov_app/testing/sample_kit.hpp"
#include "ov_app/testing/sample_people.hpp"
#endif

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: make_sample_world <folder>\n");
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  ov_world::testing::write_sample_world(folder, {.cliff_chunk = true});
  ov_assets::testing::write_sample_models(folder);
#if OV_SAMPLE_KIT
  ov_app::testing::write_sample_kit(folder);
  ov_app::testing::write_sample_cover(folder);
  ov_app::testing::write_sample_people(folder);
  if (const auto map = ov_app::testing::write_sample_map(folder); !map) {
    // The game runs without map pictures (the map shows bare parchment): a warning, not a failure.
    fmt::print(stderr, "make_sample_world: no map pictures: {}\n", map.error());
  }
#endif
  fmt::print("sample world written to {}\n", folder.string());
  return 0;
}
