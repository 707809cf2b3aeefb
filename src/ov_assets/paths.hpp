// This file defines `baked_model_path`, which turns a model name as world data, presenters and figure code
// write it ("town/kit#far") into the asset path of its glTF binary file and the variant to pick from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ov_assets {

struct BakedModelPath {
  std::string path;                    // "baked/{stem}.glb"
  std::optional<std::string> variant;  // the text after the first "#", possibly empty; none without "#"
};

// Splits the name at its first "#": the stem keeps its own slashes, the variant keeps any further "#".
// The variant is matched by users against a loaded model's parts.
BakedModelPath baked_model_path(std::string_view name);

}  // namespace ov_assets
