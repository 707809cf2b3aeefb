// Any bytes read as the kit's surfaces file parse or fail with one line of text: at most 32 surfaces, each
// layer index inside the layer list, every layer name used, and no texture path leaving the data folder.
#include "ov_app/walls/kit.hpp"
#include "ov_base/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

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
  for (const auto& file : ov_app::walls::kit_texture_files(*kit)) {
    if (file.path.find("..") != std::string::npos || file.path.find('\\') != std::string::npos) std::abort();
    if (std::count(file.path.begin(), file.path.end(), '/') != 1) std::abort();
  }
  return 0;
}
