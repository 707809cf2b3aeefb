// This file defines the folk parts table, the 54 named parts of the folk man model whose positions are the
// bits of every folk mask, and `parts_mask`, which turns a `FolkLook` into such a mask.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_assets::figures {

// The parts in bit order: bit 0 is "body". Tool code k (1 to 13) is bit 25 + k.
inline constexpr std::array<std::string_view, 54> kFolkParts = {
    "body",       "trousers",     "head-round",  "head-long",      "head-square",  "hair-crop",       "hair-bowl",
    "hair-long",  "hair-tail",    "hair-bald",   "beard-full",     "beard-short",  "beard-moustache", "hat-cap",
    "hat-straw",  "hat-hood",     "hat-coif",    "hat-kettle",     "shirt",        "jerkin",          "belt-rope",
    "tunic",      "belt-leather", "robe",        "apron",          "mail",         "tool-hammer",     "tool-scythe",
    "tool-broom", "tool-spear",   "tool-mug",    "tool-bow",       "tool-halberd", "tool-sword",      "tool-axe",
    "tool-staff", "tool-stick",   "tool-saw",    "tool-drawknife", "sack",         "shield",          "scabbard",
    "pack",       "fiddle-back",  "fiddle-play", "mantle",         "hand-left",    "hand-right",      "fist-right",
    "boots",      "shoes",        "wraps",       "feet-bare",      "hose"};
static_assert(kFolkParts[26] == "tool-hammer" && kFolkParts[38] == "tool-drawknife" && kFolkParts[53] == "hose");

// The highest tool code: 1 hammer, 2 scythe, 3 broom, 4 spear, 5 mug, 6 bow, 7 halberd, 8 sword, 9 axe,
// 10 staff, 11 stick, 12 saw, 13 drawknife.
inline constexpr std::uint8_t kLastTool = 13;

// A folk figure's look in sixteen bytes, as saves and peers carry it; a byte past its table selects nothing.
struct FolkLook {
  std::uint8_t mantle_allowed = 0;  // b0: set for figures of kind 3
  std::uint8_t mail = 0;            // b1
  std::uint8_t leather_belt = 0;    // b2: 1 = yes
  std::uint8_t sack = 0;            // b3
  std::uint8_t shield = 0;          // b4
  std::uint8_t scabbard = 0;        // b5
  std::uint8_t pack = 0;            // b6
  std::uint8_t head_shape = 0;      // b7: 0 round, 1 long, 2 square
  std::uint8_t apron = 0;           // b8: nonzero = yes
  std::uint8_t fiddle = 0;          // b9: 0 none, 1 played, 2 on the back
  std::uint8_t beard = 0;           // b10: 0 none, 1 short, 2 full, 3 moustache
  std::uint8_t garment = 0;         // b11: 1 and 2 robe, 3 shirt and jerkin, others tunic
  std::uint8_t footwear = 0;        // b12: 0 barefoot, 1 shoes, 2 boots, 3 wraps
  std::uint8_t hair = 0;            // b13: 0 bald, 1 crop, 2 bowl, 3 long, 4 and 5 tail
  std::uint8_t hat = 0;             // b14: 0 none, 1 straw, 2 hood, 3 and 4 coif, 5 cap, 6 kettle
  std::uint8_t tool = 0;            // b15: tool code, 0 none
};

// The index of a part name in `kFolkParts` (exact match), or none. The boats presenter swaps a rower's
// "hand-right" for "fist-right" with it.
std::optional<std::size_t> folk_part_index(std::string_view name);

// The mask over `kFolkParts` of the parts a look shows.
std::uint64_t parts_mask(const FolkLook& look);

}  // namespace ov_assets::figures
