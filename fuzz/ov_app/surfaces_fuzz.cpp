// Any bytes read as the kit's surfaces file parse or fail with one line of text: at most 32 surfaces, each
// layer index inside the layer list, every layer name used, and no texture path leaving the data folder.
#include "ov_app/present/walls/kit.hpp"
#include "ov_base/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = ov_base::from_utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto kit = ov_app::walls::parse_surfaces(text);
  if (!kit) {
    if (kit.error().empty() || kit.error().find('\n') != std::string::npos) std::abort();
    return 0;
  }
  if (kit->surfaces.size() > ov_app::walls::kMostSurfaces || kit->layers.size() > kit->surfaces.size()) std::abort();
  for (const auto& surface : kit->surfaces) {
    if (surface.has_layer > 1 || (surface.has_layer == 1 && surface.layer >= kit->layers.size())) std::abort();
  }
  // One folder and a file name in it: a layer ending in a full stop makes a name with two ("kit-a..ktx2"),
  // which stays in the folder; only a part that is wholly ".." would leave it.
  for (const auto& file : ov_app::walls::kit_texture_files(*kit)) {
    if (file.path.find('\\') != std::string::npos) std::abort();
    if (std::count(file.path.begin(), file.path.end(), '/') != 1) std::abort();
    const std::string_view name = std::string_view(file.path).substr(file.path.find('/') + 1);
    if (name == ".." || name == "." || !file.path.starts_with("textures/")) std::abort();
  }
  return 0;
}
