// This file defines where the building kit's two files lie in the data folder: the surfaces file, which names
// each wall surface with its texture layer, span, depth and tint, and the fallback atlas, one band per
// surface. The walls presenter reads them and the sample world's kit writes them (the file formats are the
// presenter's, `ov_app/present/walls/kit.hpp`).
#pragma once

#include <string_view>

namespace ov_world::kit_files {

inline constexpr std::string_view kAtlasPath = "kit/atlas.png";
inline constexpr std::string_view kSurfacesPath = "kit/surfaces.txt";

}  // namespace ov_world::kit_files
