// This file defines the knight kit: the player's knight is drawn from one richly split model of 111 named
// parts (face features, hair and beard pieces, four tiers of body armour and of helmets, jewels, weapons and
// the shield). `dress_knight` turns a knight's looks and gear into a `FigurePaint` with one tint per part,
// the mask of shown parts and the tabard and emblem data. Everything is table-driven: the part table with
// each part's authored colour and colour rule, colour tables and part lists per tier and style.
#pragma once

#include "ov_assets/figures/paint.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_assets::figures::knight {

// The 18 bytes of a knight's looks; this kit reads bytes 0, 1, 5 to 12 and 14 to 17 (named below), the
// others belong to other parts of the game. Indices past their tables take the tables' defaults.
struct KnightLooks {
  std::array<std::uint8_t, 18> bytes{};

  static constexpr std::size_t kHelmetShown = 0;
  static constexpr std::size_t kEars = 1;         // 0 round, 1 large, 2 pointed
  static constexpr std::size_t kSkinTone = 5;     // into the skin tones (12)
  static constexpr std::size_t kFace = 6;         // 0..5, read by the dressed hair parts
  static constexpr std::size_t kNose = 7;         // into the noses (6)
  static constexpr std::size_t kEyeColour = 8;    // into the eye colours (8)
  static constexpr std::size_t kHairStyle = 9;    // 0 bald, 1..15
  static constexpr std::size_t kHairColour = 10;  // into the hair colours (14)
  static constexpr std::size_t kBeardStyle = 11;  // 0 none, 1..11
  static constexpr std::size_t kAge = 12;         // 2: old (greying and wrinkles)
  static constexpr std::size_t kTabardColour = 14;  // low 4 bits index the named colours
  static constexpr std::size_t kEmblemColour = 15;  // low 4 bits index the named colours
  static constexpr std::size_t kEmblemLayout = 16;  // 0..7
  static constexpr std::size_t kEmblem = 17;        // 0 none, 1..24
};

enum class JewelKind : std::uint32_t { Amulet = 0, Charm = 1, Ring = 2 };

struct Jewel {
  std::uint32_t kind = 0;  // a `JewelKind`; other values count as an amulet
  std::uint32_t has_colour = 0;
  Colour gem = 0;
};

// Each tier is used clamped to 0..3.
struct KnightGear {
  std::vector<Jewel> jewels;
  std::uint8_t armour = 0;
  std::uint8_t sword = 0;
  std::uint8_t shield = 0;
  std::uint8_t bow = 0;
  std::uint8_t staff = 0;
};

inline constexpr std::uint8_t kNoRule = 255;

// One row of the part table: name, group (0 face, 1 hair, 2 body, cloth and jewels, 3 plate, 4 helmets,
// 5 weapons and shield), authored colour, colour rule (`kNoRule` for none) and material (0 metal, 1 mail,
// 2 other).
struct KnightPart {
  std::string_view name;
  std::uint32_t group;
  Colour base;
  std::uint8_t rule;
  std::uint8_t material;
};

inline constexpr std::array<KnightPart, 111> kKnightParts = {{
    {"head", 0, 0xd8a184, 0, 2},
    {"earsRound", 0, 0xd8a184, 0, 2},
    {"earsLarge", 0, 0xd8a184, 0, 2},
    {"earsPointed", 0, 0xd8a184, 0, 2},
    {"noseSmall", 0, 0xd8a184, 0, 2},
    {"noseStraight", 0, 0xd8a184, 0, 2},
    {"noseLong", 0, 0xd8a184, 0, 2},
    {"noseHooked", 0, 0xd8a184, 0, 2},
    {"noseBroad", 0, 0xd8a184, 0, 2},
    {"noseSnub", 0, 0xd8a184, 0, 2},
    {"eyes", 0, 0xe8e2d8, kNoRule, 2},
    {"iris", 0, 0xb8b8b8, 4, 2},
    {"brows", 0, 0xb4987a, 1, 2},
    {"stubble", 0, 0xb4987a, 3, 2},
    {"moustache", 0, 0xb4987a, 2, 2},
    {"beardShort", 0, 0xb4987a, 2, 2},
    {"beardFull", 0, 0xb4987a, 2, 2},
    {"goatee", 0, 0xb4987a, 2, 2},
    {"beardLong", 0, 0xb4987a, 2, 2},
    {"beardFork", 0, 0xb4987a, 2, 2},
    {"beardBraid", 0, 0xb4987a, 2, 2},
    {"chops", 0, 0xb4987a, 2, 2},
    {"beardGreat", 0, 0xb4987a, 2, 2},
    {"chinStrap", 0, 0xb4987a, 2, 2},
    {"wrinkles", 0, 0xd8a184, 0, 2},
    {"hairCrop", 1, 0xb4987a, 1, 2},
    {"hairBowl", 1, 0xb4987a, 1, 2},
    {"hairLong", 1, 0xb4987a, 1, 2},
    {"hairLongHang", 1, 0xb4987a, 1, 2},
    {"hairBun", 1, 0xb4987a, 1, 2},
    {"hairBunKnot", 1, 0xb4987a, 1, 2},
    {"hairTail", 1, 0xb4987a, 1, 2},
    {"hairTailHang", 1, 0xb4987a, 1, 2},
    {"hairBraid", 1, 0xb4987a, 1, 2},
    {"hairBraidHang", 1, 0xb4987a, 1, 2},
    {"hairTwoBraids", 1, 0xb4987a, 1, 2},
    {"hairTwoBraidsHang", 1, 0xb4987a, 1, 2},
    {"hairTopKnot", 1, 0xb4987a, 1, 2},
    {"hairTopKnotKnot", 1, 0xb4987a, 1, 2},
    {"hairCrest", 1, 0xb4987a, 1, 2},
    {"hairCurls", 1, 0xb4987a, 1, 2},
    {"hairBob", 1, 0xb4987a, 1, 2},
    {"hairSwept", 1, 0xb4987a, 1, 2},
    {"hairShaggy", 1, 0xb4987a, 1, 2},
    {"hairHalfUp", 1, 0xb4987a, 1, 2},
    {"hairHalfUpHang", 1, 0xb4987a, 1, 2},
    {"hairReceding", 1, 0xb4987a, 1, 2},
    {"hose", 2, 0x5e4a3c, kNoRule, 2},
    {"boots", 2, 0x6a4e3c, kNoRule, 2},
    {"gloves", 2, 0x6a4c36, kNoRule, 2},
    {"gambeson", 2, 0xc2ae88, kNoRule, 2},
    {"gambesonSleeves", 2, 0xc2ae88, kNoRule, 2},
    {"mailSkirt", 2, 0xa8acb0, 6, 1},
    {"hauberk", 2, 0xa8acb0, 6, 1},
    {"hauberkSleeves", 2, 0xa8acb0, 6, 1},
    {"tabardCloth", 2, 0xc4c0b8, 9, 2},
    {"emblemCloth", 2, 0xc4c0b8, 10, 2},
    {"beltCloth", 2, 0x5a3e2a, kNoRule, 2},
    {"buckleCloth", 2, 0xc09048, kNoRule, 0},
    {"amulet", 2, 0xd9a640, 7, 0},
    {"amuletGem", 2, 0xc8c8c8, 11, 0},
    {"charmR", 2, 0xd9a640, 7, 0},
    {"charmRGem", 2, 0xc8c8c8, 12, 0},
    {"charmL", 2, 0xd9a640, 7, 0},
    {"charmLGem", 2, 0xc8c8c8, 13, 0},
    {"ringR", 2, 0xd9a640, 7, 0},
    {"ringRGem", 2, 0xc8c8c8, 14, 0},
    {"ringL", 2, 0xd9a640, 7, 0},
    {"ringLGem", 2, 0xc8c8c8, 15, 0},
    {"hauberkShort", 3, 0xa8acb0, 6, 1},
    {"cuirass", 3, 0x8e949c, 5, 0},
    {"fauld", 3, 0x8e949c, 5, 0},
    {"pauldrons", 3, 0x8e949c, 5, 0},
    {"rerebraces", 3, 0x8e949c, 5, 0},
    {"couters", 3, 0x8e949c, 5, 0},
    {"vambraces", 3, 0x8e949c, 5, 0},
    {"gauntlets", 3, 0x8e949c, 5, 0},
    {"cuisses", 3, 0x8e949c, 5, 0},
    {"poleyns", 3, 0x8e949c, 5, 0},
    {"greaves", 3, 0x8e949c, 5, 0},
    {"sabatons", 3, 0x8e949c, 5, 0},
    {"gorget", 3, 0x8e949c, 5, 0},
    {"flutes", 3, 0x8e949c, 5, 0},
    {"giltTrim", 3, 0xd9a640, 7, 0},
    {"tabardPlate", 3, 0xc4c0b8, 9, 2},
    {"emblemPlate", 3, 0xc4c0b8, 10, 2},
    {"beltPlate", 3, 0x5a3e2a, kNoRule, 2},
    {"bucklePlate", 3, 0xc09048, kNoRule, 0},
    {"armingCap", 4, 0xd2c9b2, kNoRule, 2},
    {"kettleHat", 4, 0x8e949c, 5, 0},
    {"coif", 4, 0xa8acb0, 6, 1},
    {"nasalHelm", 4, 0x8e949c, 5, 0},
    {"bascinet", 4, 0x8e949c, 5, 0},
    {"visor", 4, 0x8e949c, 5, 0},
    {"aventail", 4, 0xa8acb0, 6, 1},
    {"greatHelm", 4, 0x8e949c, 5, 0},
    {"greatHelmTrim", 4, 0xd9a640, 7, 0},
    {"plume", 4, 0xc4c0b8, 8, 2},
    {"swordBlade", 5, 0xffffff, 16, 0},
    {"swordHilt", 5, 0xffffff, 17, 0},
    {"swordGrip", 5, 0xffffff, kNoRule, 2},
    {"scabbard", 5, 0x4e3626, kNoRule, 2},
    {"shieldFace", 5, 0xc4c0b8, 21, 2},
    {"shieldEmblem", 5, 0xc4c0b8, 22, 2},
    {"shieldRim", 5, 0xffffff, 18, 0},
    {"shieldWood", 5, 0xffffff, kNoRule, 2},
    {"bowWood", 5, 0xffffff, 19, 2},
    {"bowString", 5, 0xffffff, kNoRule, 2},
    {"staffWood", 5, 0xffffff, kNoRule, 2},
    {"staffIron", 5, 0xffffff, kNoRule, 0},
    {"staffCrystal", 5, 0xffffff, 20, 2},
}};

// The index of a knight part, or none.
std::optional<std::size_t> knight_part_index(std::string_view name);

// A colour muted for cloth: less saturated, lightness held to 0.13..0.7, and mixed a little toward 0x8a7a62.
Colour muted_colour(Colour colour);

// The paint of a knight: one tint per part (`per_part` 1), the shown parts in `show_word`, and the tabard,
// emblem and ground tints with the emblem's layout and 9 × 9 grid. `helmet` nonzero shows the helmet.
FigurePaint dress_knight(const KnightLooks& looks, const KnightGear& gear, std::uint8_t helmet);

}  // namespace ov_assets::figures::knight
