// This file defines how a test puts the sample world's models straight into a presenter's model registry,
// without a data folder: each is wanted as its presenter wants it and made ready from its file as the model
// loader would (parsed, its textures with it), so that the registry's next `sync_models` loads it and keeps
// its parse for the figure sheet. The files themselves are the sample writers' (`ov_app/sample/`), which
// know no registry: they only write files.
//
//   testing::ready_sample_knight(registry);                            // "body/man_dressed", ...
//   testing::ready_sample_model(registry, "folk/child", sample::sample_child("folk/child"));
#pragma once

#include "ov_app/present/models/models.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ov_app::testing {

// Wants the model `name` in `registry` and installs it, parsed from `glb`, as loaded (its textures with it);
// a file that does not parse stops the program.
void ready_sample_model(models::ModelRegistry& registry, std::string_view name, const std::vector<std::uint8_t>& glb);

// Each of `sample::kSampleBeasts`.
void ready_sample_beasts(models::ModelRegistry& registry);
// Each of `sample::sample_animal_names`.
void ready_sample_animals(models::ModelRegistry& registry);
// Each of `sample::kSampleKnight`.
void ready_sample_knight(models::ModelRegistry& registry);

}  // namespace ov_app::testing
