// This file defines the building kit, shared by every chunk's walls: the named wall surfaces of
// "kit/surfaces.txt" (`WallSurface`), the fallback picture "kit/atlas.png" (one horizontal band per surface,
// counted from the top), and a paint and a relief texture for each texture layer the surfaces name, loaded
// through a texture loader (textures/loader.hpp). `WallKit` is the play world's resource of them, and
// `load_kit` its system: it asks for both kit files once, parses and decodes them as they arrive, polls the
// layer textures, and holds the settle counter while the kit is unfinished and has not failed.
//
// The surfaces file: one surface a line, blank lines and lines whose first byte is "#" skipped (a "#" after
// leading blanks is not a comment). Eight words at least, the rest ignored:
//   name layer turned span depth r g b
// `layer` "-" names no layer; `turned` is "1" or anything else (false). At most 32 surfaces. A layer word is
// a file name part below the data folder: an absolute one or one holding "/", "\" or ".." is refused.
#pragma once

#include "ov_app/textures/loader.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/assets.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/settle.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::walls {

inline constexpr std::string_view kWallsLogTarget = "ov_app::walls";
// The renderer keeps one pair of rows per surface, so no more fit.
inline constexpr std::size_t kMostSurfaces = 32;

// One line of the surfaces file.
struct WallSurface {
  std::string name;
  std::uint32_t has_layer = 0;  // 1 when the surface names a texture layer
  std::uint32_t layer = 0;      // index into the layer names (meaningful when `has_layer` is 1)
  float span = 0.0f;            // metres covered by one repeat of the layer texture
  float depth = 0.0f;           // relief depth, metres
  std::array<float, 3> tint{};  // r, g, b the texture is multiplied by
  bool turned = false;          // the layer texture turned a quarter
  friend bool operator==(const WallSurface&, const WallSurface&) = default;
};

// The parsed file: the surfaces in file order, and the layer names in order of first use.
struct KitSurfaces {
  std::vector<WallSurface> surfaces;
  std::vector<std::string> layers;
  friend bool operator==(const KitSurfaces&, const KitSurfaces&) = default;
};

// The surfaces of a file's text, or the one-line error: "surfaces.txt: {line}" (fewer than 8 words, or a
// layer word leaving the data folder), "surfaces.txt: {word}: invalid float literal", "{n} layers: more than 32".
std::expected<KitSurfaces, std::string> parse_surfaces(std::string_view text);

// The layer textures' files of parsed surfaces: per layer "textures/kit-{layer}.ktx2" (kind 0, the paint),
// then "textures/kit-{layer}-n.ktx2" (kind 2, the relief); layer k owns slots 2k and 2k + 1.
std::vector<textures::TextureFile> kit_texture_files(const KitSurfaces& kit);

// The decoded atlas.
struct KitAtlas {
  std::vector<std::uint8_t> pixels;  // RGBA8, 4 × width × height
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Resource of the play world: the kit being loaded and what the frame sync has handed over of it.
struct WallKit {
  std::optional<ov_platform::assets::Assets> assets;  // reads the two kit files
  std::optional<textures::TextureLoader> textures;     // the layer textures, once the surfaces are parsed
  std::string root;                                    // the data folder, for the texture loader
  std::optional<KitAtlas> atlas;
  std::optional<KitSurfaces> surfaces;
  std::map<std::uint64_t, std::string> pending;  // request number → path
  std::uint32_t handovers = 0;  // hand-overs by the frame sync
  bool requested = false;       // both kit files asked for
  bool failed = false;          // reading, decoding or parsing a kit file failed
  std::uint8_t stage = 0;       // handed to the renderer: 0 nothing, 1 atlas and surfaces, 2 with textures
};

// Whether the kit still holds loading: atlas or surfaces missing, or a layer texture waiting; 0 once
// failed or fully handed over.
bool kit_pending(const WallKit& kit, bool format_known);

// The level the kit has reached for the frame sync: 0, 1 (atlas and surfaces) or 2 (and every texture done).
std::uint8_t kit_level(const WallKit& kit);

// `load_kit`'s step with a given format byte (0 before any renderer).
void load_kit_with(WallKit& kit, const ov_world::settle::Pending& pending, bool menus_only, std::uint8_t format_byte);

// The system.
void load_kit(ov_ecs::ResMut<WallKit> kit, ov_ecs::Res<ov_world::settle::Pending> pending,
              ov_ecs::Res<ov_world::MenusOnly> menus_only);

}  // namespace ov_app::walls
