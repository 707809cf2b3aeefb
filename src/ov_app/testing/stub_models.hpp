// This file defines `StubModelLoader`, a stand-in for the model loaders in tests: it answers the registry's
// file reads itself, giving every file that was read the contents the test chose for its path (one part per
// variant by default), failing a missing file with "not found", and uploads `Ready` entries at once:
//
//   ov_app::testing::StubModelLoader loader;
//   loader.contents["baked/gear/arrow.glb"] = contents_of(1, {}, {{-0.1f, -0.1f, -0.8f, 0.1f, 0.1f, 0.0f}});
//   loader.run(registry);   // once a frame: reads answered, parsed models installed and uploaded
//
// `load_now` skips the reader: it requests a path and makes it `Loaded` (or `Failed`) in one call.
#pragma once

#include "ov_app/present/models/models.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::testing {

class StubModelLoader {
 public:
  // Contents by path; a path that was read but is not listed gets one variant with a unit box.
  std::map<std::string, models::ModelContents> contents;

  // Takes the reader's answers, installs or fails their entries, and marks every `Ready` entry `Loaded`.
  void run(models::ModelRegistry& registry);
};

// Contents of `variants` variants with the given part names and boxes, and no joints.
models::ModelContents contents_of(std::uint64_t variants, std::vector<std::string> part_names = {},
                                  std::vector<models::PartBounds> part_bounds = {});

// The default contents: one variant whose box is the unit cube about the origin.
models::ModelContents one_variant();

// Requests `path` (one use) and makes it `Loaded` with `contents`.
void load_now(models::ModelRegistry& registry, std::string_view path, models::ModelContents contents = one_variant());

// Requests `path` (one use) and makes it `Failed` with the error "not found".
void fail_now(models::ModelRegistry& registry, std::string_view path);

}  // namespace ov_app::testing
