/*
 * Fills a `WallKit` step by step, one call of `load_kit_with` a frame. The first call outside the
 * menus requests both kit files; replies are matched by number and go to `take_surfaces` or
 * `take_atlas` in whichever order they arrive. Surfaces that parse also create the texture loader,
 * which is polled from that same call on. A failure ends the hold on the settle counter, but the
 * other file's reply is still taken and kept.
 */
#include "ov_app/present/walls/kit.hpp"

#include "ov_assets/image/png.hpp"
#include "ov_base/float_text.hpp"
#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_world/kit_files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace ov_app::walls {

using ov_world::kit_files::kAtlasPath;
using ov_world::kit_files::kSurfacesPath;

namespace {

// A layer word becomes part of a path below the data folder; it may not leave it.
bool safe_layer(std::string_view word) {
  // Any ".." is refused, so "a..b" fails as well as "../up". The last test catches a drive prefix
  // such as "C:x", and its size check keeps `word[1]` in range for one-letter words.
  return word.find('/') == std::string_view::npos && word.find('\\') == std::string_view::npos &&
         word.find("..") == std::string_view::npos && !(word.size() >= 2 && word[1] == ':');
}

void warn_read(std::string_view path, std::string_view reason) {
  ov_base::log(ov_base::LogLevel::Warn, kWallsLogTarget,
               "{}: {}; the buildings' walls go without the kit's surfaces (the world tool's kit step writes the "
               "kit files)",
               path, reason);
}

void take_surfaces(WallKit& kit, std::span<const std::uint8_t> bytes) {
  // The converted text lives only until this statement ends, which is enough because the parsed
  // result owns copies of its names.
  auto parsed = parse_surfaces(ov_base::from_utf8_lossy(bytes));
  if (!parsed) {
    ov_base::log(ov_base::LogLevel::Warn, kWallsLogTarget, "{}", parsed.error());
    kit.failed = true;
    return;
  }
  // The file list has to be built here, before `parsed` is moved into the kit below.
  const std::vector<textures::TextureFile> files = kit_texture_files(*parsed);
  kit.textures = textures::texture_loader(kit.root, files);
  kit.surfaces = std::move(*parsed);
}

void take_atlas(WallKit& kit, std::span<const std::uint8_t> bytes) {
  auto image = ov_assets::image::decode_png(bytes);
  if (!image) {
    ov_base::log(ov_base::LogLevel::Warn, kWallsLogTarget, "{}: ImageError {{ message: {} }}", kAtlasPath,
                 ov_base::debug_quoted(image.error()));
    kit.failed = true;
    return;
  }
  const auto pixels = image->pixels.bytes();
  kit.atlas = KitAtlas{std::vector<std::uint8_t>(pixels.begin(), pixels.end()), image->width, image->height};
}

}  // namespace

std::expected<KitSurfaces, std::string> parse_surfaces(std::string_view text) {
  KitSurfaces kit;
  std::size_t start = 0;
  // The `<=` gives a last pass at start == size: for "a\n" that is an empty line at 2, which is
  // skipped, and then start = 3 ends the loop. A last line without a newline is still read whole.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#' || ov_base::trim(line).empty()) continue;
    const std::vector<std::string_view> words = ov_base::split_whitespace(line);
    if (words.size() < 8) return std::unexpected(fmt::format("surfaces.txt: {}", line));
    WallSurface surface;
    surface.name = std::string(words[0]);
    if (words[1] != "-") {
      if (!safe_layer(words[1])) return std::unexpected(fmt::format("surfaces.txt: {}", line));
      const auto known = std::find(kit.layers.begin(), kit.layers.end(), words[1]);
      surface.has_layer = 1;
      // For a new name `known` is the end, so the index is the count so far, the very place the
      // name takes below: with {roof}, "straw" gets 1. It is worked out before `emplace_back`,
      // which may invalidate `known`.
      surface.layer = static_cast<std::uint32_t>(known - kit.layers.begin());
      if (known == kit.layers.end()) kit.layers.emplace_back(words[1]);
    }
    surface.turned = words[2] == "1";
    std::array<float, 5> numbers{};
    // Words 3 to 7 are span, depth, r, g and b, in that order; "inf" and "NaN" are accepted as
    // numbers.
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      const auto number = ov_base::parse_f32(words[3 + k]);
      if (!number) return std::unexpected(fmt::format("surfaces.txt: {}: invalid float literal", words[3 + k]));
      numbers[k] = *number;
    }
    surface.span = numbers[0];
    surface.depth = numbers[1];
    surface.tint = {numbers[2], numbers[3], numbers[4]};
    kit.surfaces.push_back(std::move(surface));
  }
  // Counted after the loop, so a bad line anywhere is reported ahead of too many surfaces.
  if (kit.surfaces.size() > kMostSurfaces) {
    return std::unexpected(fmt::format("{} layers: more than {}", kit.surfaces.size(), kMostSurfaces));
  }
  return kit;
}

std::vector<textures::TextureFile> kit_texture_files(const KitSurfaces& kit) {
  std::vector<textures::TextureFile> files;
  files.reserve(2 * kit.layers.size());
  for (const std::string& layer : kit.layers) {
    files.push_back({fmt::format("textures/kit-{}.ktx2", layer), 0});
    files.push_back({fmt::format("textures/kit-{}-n.ktx2", layer), 2});
  }
  return files;
}

bool kit_pending(const WallKit& kit, bool format_known) {
  // Failure is asked first, so a kit that will never get one of its files does not hold loading
  // forever.
  if (kit.failed || kit.stage >= 2) return false;
  if (!kit.atlas || !kit.surfaces) return true;
  return kit.textures && kit.textures->waiting(format_known);
}

std::uint8_t kit_level(const WallKit& kit) {
  // Both are needed even for level 1: parsed surfaces whose atlas failed stay at 0.
  if (!kit.atlas || !kit.surfaces) return 0;
  return kit.textures && kit.textures->finished() ? 2 : 1;
}

void load_kit_with(WallKit& kit, const ov_world::settle::Pending& pending, bool menus_only, std::uint8_t format_byte) {
  // Leaves `requested` false, so the first call after the menus still asks for the files.
  if (menus_only) return;
  if (!kit.requested) {
    kit.requested = true;
    if (kit.assets) {
      kit.pending[kit.assets->request(kAtlasPath)] = std::string(kAtlasPath);
      kit.pending[kit.assets->request(kSurfacesPath)] = std::string(kSurfacesPath);
    } else {
      warn_read("kit", "no data folder");
      kit.failed = true;
    }
  }
  if (kit.assets) {
    for (ov_platform::assets::AssetReply& reply : kit.assets->collect()) {
      const auto found = kit.pending.find(reply.number);
      if (found == kit.pending.end()) continue;
      // The path is moved out first, as `erase` destroys the entry that holds it.
      const std::string path = std::move(found->second);
      kit.pending.erase(found);
      if (!reply.result) {
        warn_read(path, ov_platform::assets::to_string(reply.result.error()));
        kit.failed = true;
      } else if (path == kSurfacesPath) {
        take_surfaces(kit, *reply.result);
      } else if (path == kAtlasPath) {
        take_atlas(kit, *reply.result);
      }
    }
  }
  // Byte 0 means no format is known yet; otherwise the index is one less, so byte 1 gives index 0.
  const std::optional<std::uint8_t> index =
      format_byte == 0 ? std::nullopt : std::optional<std::uint8_t>(static_cast<std::uint8_t>(format_byte - 1));
  if (kit.textures) textures::poll_texture_set(*kit.textures, index);
  // Asked last, so replies and textures that came in during this call already count.
  if (kit_pending(kit, index.has_value())) pending.add_one();
}

void load_kit(ov_ecs::ResMut<WallKit> kit, ov_ecs::Res<ov_world::settle::Pending> pending,
              ov_ecs::Res<ov_world::MenusOnly> menus_only) {
  load_kit_with(*kit, *pending, menus_only->value, ov_render::texture_compression_byte());
}

}  // namespace ov_app::walls
