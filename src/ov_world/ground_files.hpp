// This file defines the ground's picture files in the data folder and the colours the ground shows without
// them: the 17 ground textures in the order the frame sync addresses them (`kGroundPaths`), the two cliff
// pictures, and each terrain layer's placeholder texel (`kLayerPlaceholders`), which the terrain pass draws
// until a layer's picture loads and the sample world's kit paints its own ground pictures from. They are
// the game's and the sample writers' alike, so they lie here, below the renderer and the application.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ov_world::ground_files {

// The ground textures: 0 and 1 the cobble picture and its relief, 2 snow, 3 to 16 the ground layers in layer
// order `L_GRASS` .. `L_ROCKY`.
inline constexpr std::size_t kGroundTextureCount = 17;
inline constexpr std::array<std::string_view, kGroundTextureCount> kGroundPaths{
    "textures/ground-cobble.ktx2",   "textures/ground-cobble-relief.ktx2", "textures/ground-snow.ktx2",
    "textures/ground-grass.ktx2",    "textures/ground-earth.ktx2",         "textures/ground-moss.ktx2",
    "textures/ground-leaves.ktx2",   "ground/needles.ktx2",                "ground/shrub.ktx2",
    "ground/heath.ktx2",             "textures/ground-juniper.ktx2",       "textures/ground-campion.ktx2",
    "textures/ground-lichen.ktx2",   "textures/ground-sphagnum.ktx2",      "textures/ground-dirt.ktx2",
    "textures/ground-gravel.ktx2",   "textures/ground-rocky.ktx2",
};
// The first of the ground layers' textures.
inline constexpr std::size_t kFirstLayerTexture = 3;

// The cliff pictures, both loaded as reliefs (linear): the paint the rock and the far rock read, and the
// stone maps of the rock detail.
inline constexpr std::string_view kCliffPaintPath = "cliffs/cliff-paint.ktx2";
inline constexpr std::string_view kStoneMapsPath = "cliffs/stone-maps.ktx2";

// The layer placeholders (rgb, alpha = height), one texel each, in layer order `L_GRASS` .. `L_ROCKY`.
inline constexpr std::array<std::array<std::uint8_t, 4>, 14> kLayerPlaceholders = {{
    {50, 82, 38, 128}, {146, 113, 76, 128}, {69, 99, 32, 128}, {119, 85, 43, 128}, {118, 77, 50, 128},
    {40, 63, 23, 128}, {56, 61, 43, 128}, {31, 53, 46, 158}, {44, 65, 21, 158}, {168, 178, 150, 158},
    {132, 143, 61, 158}, {160, 113, 84, 158}, {140, 96, 72, 158}, {175, 151, 127, 158}}};
static_assert(kFirstLayerTexture + kLayerPlaceholders.size() == kGroundTextureCount);

}  // namespace ov_world::ground_files
