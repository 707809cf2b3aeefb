/*
 * Takes sample models through the registry's own steps in one go: wanted, parsed, then made ready
 * with their textures. The three set functions feed each name and its generated file to
 * `ready_sample_model`, so a failed parse in any set stops the program.
 */
#include "ov_app/testing/ready_models.hpp"

#include "ov_app/present/models/loading.hpp"
#include "ov_app/sample/sample_animals.hpp"
#include "ov_app/sample/sample_beasts.hpp"
#include "ov_app/sample/sample_knight.hpp"
#include "ov_assets/paths.hpp"
#include "ov_assets/trunk/trunk.hpp"
#include "ov_base/fatal.hpp"

#include <string>
#include <utility>
#include <variant>

namespace ov_app::testing {

void ready_sample_model(models::ModelRegistry& registry, std::string_view name, const std::vector<std::uint8_t>& glb) {
  models::want_model(registry, name);
  const std::string path = ov_assets::baked_model_path(name).path;
  // `want_model` has to come first: `at` throws if no entry stands under this baked path.
  models::ModelEntry& entry = registry.entries.at(path);
  models::install_parsed_model(entry, path, ov_assets::trunk::parse_model_file(glb));
  // A successful parse leaves the entry awaiting its textures; any other state means there is
  // nothing to make ready.
  auto* awaiting = std::get_if<models::AwaitingTextures>(&entry.load);
  if (awaiting == nullptr) ov_base::fatal("the sample model {} did not parse", name);
  // The textures and model are moved out into a new `Ready` before `make_ready` is entered, so
  // that call may replace `entry.load`, which held them.
  models::make_ready(registry, entry, models::Ready{std::move(awaiting->textures), std::move(awaiting->model)});
}

void ready_sample_beasts(models::ModelRegistry& registry) {
  for (const std::string_view name : sample::kSampleBeasts) {
    ready_sample_model(registry, name, sample::sample_beast(name));
  }
}

void ready_sample_animals(models::ModelRegistry& registry) {
  for (const std::string& name : sample::sample_animal_names()) {
    ready_sample_model(registry, name, sample::sample_animal(name));
  }
}

void ready_sample_knight(models::ModelRegistry& registry) {
  for (const std::string_view name : sample::kSampleKnight) {
    ready_sample_model(registry, name, sample::sample_knight(name));
  }
}

}  // namespace ov_app::testing
