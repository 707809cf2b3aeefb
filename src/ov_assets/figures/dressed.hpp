// This file defines the dressed bodies: body models whose parts are named region-variant ("top-gown",
// "hair-bob"), of which a person shows one per region, or the region's bare skin, or nothing. It holds the
// dressed part table, the choice of a variant per region from a person's look (`dress_parts`), the mask a
// set of choices gives (`part_index`), the hair and beard of knights drawn on dressed bodies (`hair_parts`),
// the part lookups and the folk props carried beside a dressed body (`prop_parts`).
#pragma once

#include "ov_assets/figures/appearance.hpp"
#include "ov_assets/figures/folk_parts.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_assets::figures::dressed {

// The parts in bit order; a name is a region and a variant joined by the first "-".
inline constexpr std::array<std::string_view, 37> kDressedParts = {
    "skin-head",       "skin-hands",      "skin-top",      "skin-bottom", "skin-feet",     "hair-short",
    "top-peasant",     "bottom-trousers", "feet-boots",    "hair-long",   "hair-ponytail", "hair-braid",
    "hair-bun",        "hair-swept",      "hair-shoulder", "hair-bowl",   "hair-tail",     "hair-pigtails",
    "hair-tousled",    "hair-fringe",     "hair-bob",      "beard-full",  "beard-trimmed", "beard-moustache",
    "beard-braided",   "top-gown",        "bottom-gown",   "top-bodice",  "bottom-skirt",  "top-pinafore",
    "bottom-pinafore", "apron-full",      "face-1",        "face-2",      "face-3",        "face-4",
    "face-5"};

// The regions in slot order.
enum class Region : std::uint8_t { Hair = 0, Top = 1, Bottom = 2, Feet = 3, Beard = 4, Apron = 5 };
inline constexpr std::array<std::string_view, 6> kRegions = {"hair", "top", "bottom", "feet", "beard", "apron"};

using appearance::Body;

// One optional part index per region, in `kRegions` order.
using DressedSlots = std::array<std::optional<std::size_t>, 6>;

// The dressed mask of a set of choices: hands and face, then each region's part, or its bare skin when it
// has one below `part_count`. Face 0 is "skin-head", 1 to 5 "face-1" to "face-5".
std::uint64_t part_index(const DressedSlots& slots, std::uint8_t face, std::uint32_t part_count);

// Chooses a variant per region from a look and a garment code (0 peasant, 1 gown, 2 bodice and skirt,
// 3 pinafore), resolves them among the first `part_count` parts and gives `part_index` of them.
std::uint64_t dress_parts(const FolkLook& look, std::uint8_t garment, Body body, std::uint8_t face,
                          std::uint32_t part_count);

// A knight's face, hair and beard on a dressed body (style numbers of the knight's looks).
std::uint64_t hair_parts(std::uint8_t face, std::uint8_t hair_style, std::uint8_t beard_style);

// The part named region-variant; regions 0 to 4 only.
std::optional<std::size_t> find_part(std::uint8_t region, std::string_view variant);
std::optional<std::size_t> head_part();
// The bare skin of a region ("skin-top"); all six regions are asked, three have one.
std::optional<std::size_t> skin_part(std::uint8_t region);

// The folk props a figure carries beside a dressed body: its tool, fiddle, shield, pack, scabbard and sack.
std::uint64_t prop_parts(const appearance::Appearance& figure);

}  // namespace ov_assets::figures::dressed
