/*
 * Turns a knight's look bytes and gear tiers into a FigurePaint: the parts that show, one tint per
 * part, and the data for laying the tabard and emblem. It clamps the tiers and picks the colours,
 * builds the visible set by setting and clearing part names, and then runs each part's rule number
 * through a colour choice. The position in kKnightParts ties this together, being at once the flag
 * in the mask, the bit in the show word and the place in the tint list. The order of sets and
 * clears matters, because later steps take back what earlier ones set.
 */
#include "ov_assets/figures/knight.hpp"

#include "ov_assets/colour.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <initializer_list>
#include <span>

namespace ov_assets::figures::knight {

namespace {

using Names = std::initializer_list<std::string_view>;

// Indexed by the hair colour byte; a byte past the end takes entry 2. Skin tones fall back to
// entry 3 and eye colours to entry 1 in the same way.
constexpr std::array<Colour, 14> kHairColours = {0x1a1614, 0x3a2618, 0x5a3c22, 0x6e3a1e, 0x7e3220, 0x9a4a22, 0xc0642a,
                                                 0x8a6a40, 0xc8a060, 0xe0cc90, 0xa89a88, 0x8c8a88, 0xe8e6e0, 0xc4ccd4};
constexpr std::array<Colour, 12> kSkinTones = {0xf6dcc8, 0xf0cdb2, 0xe8bf9e, 0xdfb08c, 0xd2a27a, 0xc49069,
                                               0xb27c55, 0x9c6844, 0x855536, 0x6c432a, 0x55341f, 0x3e2617};
constexpr std::array<Colour, 8> kEyeColours = {0x3a2414, 0x5c3a1e, 0x7a6030, 0x4c7a3a,
                                               0x7a8288, 0x3c66a0, 0x8ab4d8, 0xb07a20};
// Metals by tier 0..3; the plate row's last entry is not read here.
constexpr std::array<Colour, 4> kPlate = {0x9ca2ac, 0x8f98a4, 0xa8b6ca, 0xd2d6de};
// Indexed by the armour tier, as is the plate row above. The blade row goes by the sword's tier
// and the bow row by the bow's.
constexpr std::array<Colour, 4> kMail = {0x8c929a, 0x8a929e, 0x7c838e, 0x868076};
constexpr std::array<Colour, 4> kBlade = {0xffffff, 0xeef4fa, 0xc4d8ff, 0xeadcff};
// Read twice, by the sword's tier for the hilt and by the shield's tier for the rim, so a change
// here alters both.
constexpr std::array<Colour, 4> kHiltAndRim = {0xffffff, 0xe6e6e6, 0xd8dde6, 0xe8c050};
constexpr std::array<Colour, 4> kBow = {0xffffff, 0xd8a46a, 0x7a4a26, 0xe0b04a};
// Gear qualities by tier: Common, Fine, Superior, Masterwork.
constexpr std::array<Colour, 4> kQualities = {0xc8c2b4, 0x6fd06a, 0x5a9cf0, 0xb46cf0};
// White, Gold, Red, Blue, Green, Black, Purple, Orange, Sky blue, Dark green, Crimson, Brown, Grey, Pink,
// Teal, Navy.
constexpr std::array<Colour, 16> kNamedColours = {0xeeeeea, 0xe0b030, 0xc0302a, 0x2f5fb8, 0x3f9a4a, 0x1c1c22,
                                                  0x7a3fa8, 0xe07a24, 0x6cb4e4, 0x1f5a32, 0x8a1830, 0x6e4a2a,
                                                  0x8a8c90, 0xe08aa8, 0x2aa8a8, 0x1e2c5c};
constexpr Colour kGilt = 0xe3a52e;
constexpr Colour kNoGem = 0xffd070;
constexpr Colour kStaffCrystal = 0x9ad0ff;
constexpr Colour kLightGround = 0xd6cbb0;
constexpr Colour kDarkGround = 0x34302a;

// Indexed by the nose byte, with "noseStraight" for a byte past the end. A nose added here must
// also go into kHiddenUnderGreatHelm, or it would stay visible through the great helm.
constexpr std::array<std::string_view, 6> kNoses = {"noseSmall", "noseStraight", "noseLong",
                                                    "noseHooked", "noseBroad",   "noseSnub"};
// There is no fallback here, unlike the noses: a byte past the table shows no ears.
constexpr std::array<std::string_view, 3> kEars = {"earsRound", "earsLarge", "earsPointed"};

// The arrays are static because the returned span only points at them; local arrays would be gone
// after the return. Tiers 0 and 1 wear the Cloth forms of tabard, emblem, belt and buckle, tiers 2
// and 3 the Plate forms. Tier 3 repeats the 17 parts of tier 2 and adds flutes, rerebraces,
// cuisses and gilt trim, so a part added to tier 2 has to be added there as well.
std::span<const std::string_view> armour_parts(std::size_t tier) {
  static constexpr std::array<std::string_view, 10> kTier0 = {"hose", "gloves", "boots", "gambeson", "gambesonSleeves",
                                                              "mailSkirt", "tabardCloth", "emblemCloth", "beltCloth",
                                                              "buckleCloth"};
  static constexpr std::array<std::string_view, 9> kTier1 = {"hose", "gloves", "boots", "hauberk", "hauberkSleeves",
                                                             "tabardCloth", "emblemCloth", "beltCloth", "buckleCloth"};
  static constexpr std::array<std::string_view, 17> kTier2 = {
      "hose",     "gloves",    "hauberkShort", "cuirass",     "gorget",    "fauld",
      "pauldrons", "couters",  "vambraces",    "gauntlets",   "poleyns",   "greaves",
      "sabatons", "tabardPlate", "emblemPlate", "beltPlate",  "bucklePlate"};
  static constexpr std::array<std::string_view, 21> kTier3 = {
      "hose",     "gloves",    "hauberkShort", "cuirass",     "gorget",    "fauld",     "pauldrons",
      "couters",  "vambraces", "gauntlets",    "poleyns",     "greaves",   "sabatons",  "tabardPlate",
      "emblemPlate", "beltPlate", "bucklePlate", "flutes",    "rerebraces", "cuisses",  "giltTrim"};
  switch (tier) {
    case 0: return kTier0;
    case 1: return kTier1;
    case 2: return kTier2;
    default: return kTier3;
  }
}

// The caller passes the armour tier, since a knight has no helmet tier of its own: the helmet byte
// just says whether one is worn. Static arrays back the span here too.
std::span<const std::string_view> helmet_parts(std::size_t tier) {
  static constexpr std::array<std::string_view, 2> kTier0 = {"armingCap", "kettleHat"};
  static constexpr std::array<std::string_view, 2> kTier1 = {"coif", "nasalHelm"};
  static constexpr std::array<std::string_view, 3> kTier2 = {"bascinet", "visor", "aventail"};
  static constexpr std::array<std::string_view, 3> kTier3 = {"greatHelm", "greatHelmTrim", "plume"};
  switch (tier) {
    case 0: return kTier0;
    case 1: return kTier1;
    case 2: return kTier2;
    default: return kTier3;
  }
}

// Hair parts by style 1..15 and beard parts by style 1..11; index 0 (none) is empty.
constexpr std::array<std::array<std::string_view, 2>, 16> kHairParts = {{{},
                                                                         {"hairCrop"},
                                                                         {"hairBowl"},
                                                                         {"hairLong", "hairLongHang"},
                                                                         {"hairBun", "hairBunKnot"},
                                                                         {"hairTail", "hairTailHang"},
                                                                         {"hairBraid", "hairBraidHang"},
                                                                         {"hairTwoBraids", "hairTwoBraidsHang"},
                                                                         {"hairTopKnot", "hairTopKnotKnot"},
                                                                         {"hairCrest"},
                                                                         {"hairCurls"},
                                                                         {"hairBob"},
                                                                         {"hairSwept"},
                                                                         {"hairShaggy"},
                                                                         {"hairHalfUp", "hairHalfUpHang"},
                                                                         {"hairReceding"}}};
// Rows shorter than three are filled up with empty names, which set_all skips. Styles build on
// shared parts: style 6 is "beardFull" with "beardLong" and the moustache, style 7 swaps in
// "beardFork".
constexpr std::array<std::array<std::string_view, 3>, 12> kBeardParts = {{{},
                                                                          {"stubble"},
                                                                          {"moustache"},
                                                                          {"beardShort", "moustache"},
                                                                          {"beardFull", "moustache"},
                                                                          {"goatee", "moustache"},
                                                                          {"beardFull", "beardLong", "moustache"},
                                                                          {"beardFull", "beardFork", "moustache"},
                                                                          {"beardShort", "beardBraid", "moustache"},
                                                                          {"chops", "moustache"},
                                                                          {"beardGreat", "moustache"},
                                                                          {"chinStrap"}}};

// Cleared when a helmet is worn at armour tier 3. All six noses are listed so that the clearing
// need not know which one was set.
constexpr std::array<std::string_view, 10> kHiddenUnderGreatHelm = {"head", "eyes", "iris", "brows", "noseSmall", "noseStraight",
                                         "noseLong", "noseHooked", "noseBroad", "noseSnub"};
// Set for every knight whatever the gear tiers are; the tiers change the colours of such parts,
// not whether they show. One exception follows later: emblem 0 clears "shieldEmblem" again.
constexpr std::array<std::string_view, 13> kAlwaysShown = {"swordBlade", "swordHilt", "swordGrip", "scabbard", "shieldFace",
                                "shieldEmblem", "shieldRim", "shieldWood", "bowWood", "bowString",
                                "staffWood", "staffIron", "staffCrystal"};

// Nine rows of nine cells per emblem, "#" set.
constexpr std::array<std::array<std::string_view, 9>, 24> kEmblems = {{
    {{"...###...", "...###...", "...###...", "#########", "#########", "#########", "...###...", "...###...", "...###..."}},  // 1
    {{"##.....##", "###...###", ".###.###.", "..#####..", "...###...", "..#####..", ".###.###.", "###...###", "##.....##"}},  // 2
    {{"....#....", "....#....", "...###...", "#########", ".#######.", "..#####..", "..##.##..", ".##...##.", ".#.....#."}},  // 3
    {{"#...#...#", ".#.....#.", "...###...", "..#####..", "#.#####.#", "..#####..", "...###...", ".#.....#.", "#...#...#"}},  // 4
    {{".........", "#.......#", "##.....##", "##.....##", ".##...##.", ".#######.", "..#####..", "...###...", "........."}},  // 5
    {{"#.#.#.#.#", "#########", ".#######.", ".##.#.##.", ".#######.", ".#######.", ".###.###.", ".##...##.", "#########"}},  // 6
    {{"..###....", ".#...#...", ".#...#...", "..###....", "...#.....", "...#.....", "...###...", "...#.....", "...##...."}},  // 7
    {{"....#....", "....#....", "....#....", "....#....", "....#....", "..#####..", "....#....", "....#....", "...###..."}},  // 8
    {{".....#...", ".#...#...", "##...#...", "###.##...", "#######..", "###.##...", "##...#...", ".#...#...", ".....#..."}},  // 9
    {{"#########", "#########", "#########", "....#....", "....#....", "....#....", "....#....", "....#....", "...###..."}},  // 10
    {{".........", "#...#...#", "#...#...#", "##.###.##", "#########", "#########", "#.#.#.#.#", "#########", "........."}},  // 11
    {{"....#....", "...###...", "..#####..", ".#######.", "..#####..", ".#######.", "#########", "....#....", "...###..."}},  // 12
    {{"...#.#...", "..#####..", ".#######.", "..#####..", ".#######.", "..#####..", "...###...", "....#....", "....#...."}},  // 13
    {{"..#...#..", ".###.###.", "#########", ".##...##.", "###.#.###", ".##...##.", "#########", ".###.###.", "..#...#.."}},  // 14
    {{"....#....", "...###...", "#..###..#", "##.###.##", ".#######.", "#########", "..#.#.#..", ".##.#.##.", "........."}},  // 15
    {{".........", "....##...", ".########", "#########", "##.######", ".########", "..#.##.#.", "..#.#..#.", "........."}},  // 16
    {{"#.......#", "##.....##", "###...###", "#########", "#.#####.#", "#########", ".#######.", "..#####..", "...###..."}},  // 17
    {{"#.#...#.#", "#.#...#.#", ".##...##.", "..#...#..", "..#####..", "..#.#.#..", "...###...", "...###...", "....#...."}},  // 18
    {{".........", ".........", "..####..#", ".#.####.#", "#########", ".######.#", "..####..#", ".........", "........."}},  // 19
    {{"....#....", "...##....", "#..###..#", "##.###.##", ".#######.", "..#####..", "...###...", "..##.##..", ".##...##."}},  // 20
    {{"..#####..", ".##...##.", "##.....##", "##.....##", "##.....##", "##.....##", "##.....##", "##.....##", "###...###"}},  // 21
    {{"....#....", "...###...", "..#####..", "..#####..", "..#####..", ".#######.", "#########", ".........", "....#...."}},  // 22
    {{".........", "#########", ".#######.", "...###...", "...###...", "..#####..", ".#######.", ".#######.", "........."}},  // 23
    {{".........", ".........", "..#......", ".###..#..", ".###.###.", "#########", "#########", "#########", "........."}},  // 24
}};

// Stops the program on an unknown name, so a misspelt name in the tables above shows up the first
// time it is used instead of leaving a part out.
std::size_t part(std::string_view name) {
  const auto index = knight_part_index(name);
  if (!index) ov_base::fatal("the knight has no part {}", name);
  return *index;
}

// Holds one flag per part in kKnightParts order, so names can be set and cleared in turn before
// the result is packed into bits.
class PartMask {
 public:
  void set(std::string_view name) { bits_[part(name)] = true; }
  void clear(std::string_view name) { bits_[part(name)] = false; }
  // Takes a span, an array or an initializer list alike. The empty names that pad the beard rows
  // are passed over, because set would stop the program on them.
  template <class List>
  void set_all(const List& names) {
    for (const std::string_view name : names) {
      if (!name.empty()) set(name);
    }
  }
  ShowWord word() const {
    ShowWord w;
    for (std::size_t i = 0; i < bits_.size(); ++i) {
      if (!bits_[i]) continue;
      // The flags are split over two 64-bit words, since shifting a 64-bit value by 64 or more is
      // undefined. Index 63 is the top bit of the low word, and index 70 would be bit 6 of the
      // high one.
      if (i < 64) {
        w.low |= std::uint64_t{1} << i;
      } else {
        w.high |= std::uint64_t{1} << (i - 64);
      }
    }
    return w;
  }

 private:
  std::array<bool, kKnightParts.size()> bits_{};
};

// The fallback index is not checked, so it must lie inside the table.
template <class T, std::size_t N>
T entry_or(const std::array<T, N>& table, std::size_t index, std::size_t fallback) {
  return table[index < N ? index : fallback];
}

// The gem of the `nth` jewel of a kind, or the plain gem colour.
Colour gem_of(const KnightGear& gear, JewelKind kind, int nth) {
  int seen = 0;
  for (const Jewel& jewel : gear.jewels) {
    // Any kind that is neither charm nor ring counts as an amulet. The jewel loop in dress_knight
    // sorts them the same way, and the two must agree, or a jewel could show with another's gem.
    const bool amulet = jewel.kind != static_cast<std::uint32_t>(JewelKind::Charm) &&
                        jewel.kind != static_cast<std::uint32_t>(JewelKind::Ring);
    const bool match = kind == JewelKind::Amulet ? amulet : jewel.kind == static_cast<std::uint32_t>(kind);
    if (!match) continue;
    // The count is compared before it goes up, so nth 0 is the first match and nth 1 the second. A
    // jewel without a colour still takes up its place and gives the plain gem colour.
    if (seen++ == nth) return jewel.has_colour != 0 ? jewel.gem : kNoGem;
  }
  return kNoGem;
}

double luminance(Colour c) {
  // Relative luminance of the linear channels: the tint of a colour against white is its linear value.
  const Tint t = tint(c, 0xffffff);
  // The weights add up to 1, so white gives 1 and black 0.
  return 0.2126 * t.r + 0.7152 * t.g + 0.0722 * t.b;
}

}  // namespace

// The match is exact and the search linear. The index returned serves as bit number, tint position
// and index into kKnightParts.
std::optional<std::size_t> knight_part_index(std::string_view name) {
  for (std::size_t i = 0; i < kKnightParts.size(); ++i) {
    if (kKnightParts[i].name == name) return i;
  }
  return std::nullopt;
}

// Softens a colour in three steps, working on linear channels: it converts to hue, saturation and
// lightness, lowers the saturation and narrows the lightness, then blends the result a little
// toward a fixed brown. Pure red has hue 0, saturation 1 and lightness 0.5, and goes into the
// blend with saturation 0.6 and lightness 0.47.
Colour muted_colour(Colour colour) {
  const Tint linear = tint(colour, 0xffffff);
  const double hi = std::max({linear.r, linear.g, linear.b});
  const double lo = std::min({linear.r, linear.g, linear.b});
  double l = (hi + lo) / 2.0;
  double s = 0.0;
  double h = 0.0;
  const double d = hi - lo;
  // A grey has equal channels and no hue. Skipping it leaves hue and saturation at 0 and avoids
  // dividing by zero.
  if (d != 0.0) {
    s = l <= 0.5 ? d / (hi + lo) : d / (2.0 - hi - lo);
    // The exact comparison is sound because hi is a copy of one of the channels. Hue is counted in
    // sixths of the circle, starting at 0 for red, 2 for green and 4 for blue. When blue exceeds
    // green, the red case would go negative, so 6 is added: channels 1, 0, 0.5 give -0.5 + 6 =
    // 5.5, or about 0.917 after the division.
    if (hi == linear.r) {
      h = (linear.g - linear.b) / d + (linear.g < linear.b ? 6.0 : 0.0);
    } else if (hi == linear.g) {
      h = (linear.b - linear.r) / d + 2.0;
    } else {
      h = (linear.r - linear.g) / d + 4.0;
    }
    h /= 6.0;
  }
  s *= 0.6;
  // Black goes from 0 to 0.04 and is raised to 0.13; white goes from 1 to 0.9 and is cut to 0.7.
  // Both ends therefore stay away from pure black and white.
  l = ov_base::clamp(0.86 * l + 0.04, 0.13, 0.7);
  const Rgb muted = hsl_to_rgb(h, s, l);
  const Tint toward = tint(0x8a7a62, 0xffffff);
  // Each channel ends as 86 parts of the muted colour and 14 of the brown, mixed while still
  // linear and converted back last.
  return linear_to_colour(muted.r + (toward.r - muted.r) * 0.14, muted.g + (toward.g - muted.g) * 0.14,
                          muted.b + (toward.b - muted.b) * 0.14);
}

FigurePaint dress_knight(const KnightLooks& looks, const KnightGear& gear, std::uint8_t helmet) {
  const auto& b = looks.bytes;
  // Tiers above 3 are treated as 3, which keeps each of the four-entry colour rows below within
  // bounds.
  const std::size_t armour = std::min<std::size_t>(gear.armour, 3);
  const std::size_t sword = std::min<std::size_t>(gear.sword, 3);
  const std::size_t shield = std::min<std::size_t>(gear.shield, 3);
  const std::size_t bow = std::min<std::size_t>(gear.bow, 3);
  const std::size_t staff = std::min<std::size_t>(gear.staff, 3);
  const bool helmet_shown = helmet != 0;
  const bool great_helm = helmet_shown && armour == 3;
  const bool old = b[KnightLooks::kAge] == 2;

  const Colour hair = entry_or(kHairColours, b[KnightLooks::kHairColour], 2);
  const Colour skin = entry_or(kSkinTones, b[KnightLooks::kSkinTone], 3);
  const Colour eyes = entry_or(kEyeColours, b[KnightLooks::kEyeColour], 1);
  // For an old knight the hair rules mix toward grey with weight 0.35 (rule 2) or 0.7 * 0.35 =
  // 0.245 (rule 1); for others both weights are 0.
  const double grey = old ? 0.35 : 0.0;
  // The mask wraps the byte into the sixteen colours, so 17 means 1. No fallback entry is needed,
  // unlike hair, skin and eyes.
  const Colour tabard_colour = kNamedColours[b[KnightLooks::kTabardColour] & 0xF];
  const Colour emblem_colour = kNamedColours[b[KnightLooks::kEmblemColour] & 0xF];

  // Maps a part's rule number to its colour for this knight. No value means that the part keeps
  // its base colour, as a tint of 1 in each channel. The numbers come from kKnightParts, so
  // renumbering here has to be done there too.
  const auto rule_colour = [&](std::uint8_t rule) -> std::optional<Colour> {
    switch (rule) {
      case 0: return skin;
      case 1: return mix_colour(hair, 0xb8b4ac, 0.7 * grey);
      case 2: return mix_colour(hair, 0xb8b4ac, grey);
      case 3: return mix_colour(skin, hair, 0.5);
      case 4: return eyes;
      case 5: return mix_colour(kPlate[std::min<std::size_t>(armour, 2)], 0x2c3036, 0.52);
      case 6: return mix_colour(kMail[armour], 0x30343a, 0.15);
      case 7: return kGilt;
      case 8: return muted_colour(tabard_colour);
      case 11: return gem_of(gear, JewelKind::Amulet, 0);
      case 12: return gem_of(gear, JewelKind::Charm, 0);
      case 13: return gem_of(gear, JewelKind::Charm, 1);
      case 14: return gem_of(gear, JewelKind::Ring, 0);
      case 15: return gem_of(gear, JewelKind::Ring, 1);
      case 16: return kBlade[sword];
      case 17: return kHiltAndRim[sword];
      case 18: return kHiltAndRim[shield];
      case 19: return kBow[bow];
      // A staff of tier 0 has a crystal colour of its own; tiers 1 to 3 take the quality colours.
      case 20: return staff == 0 ? kStaffCrystal : kQualities[staff];
      default: return std::nullopt;  // 9, 10, 21, 22 and none: the renderer lays the tabard and emblem
    }
  };

  PartMask shown;
  shown.set_all(Names{"head", "eyes", "iris", "brows"});
  shown.set(entry_or(kNoses, b[KnightLooks::kNose], 1));
  shown.set_all(armour_parts(armour));
  if ((!helmet_shown || armour == 3) && b[KnightLooks::kEars] < kEars.size()) shown.set(kEars[b[KnightLooks::kEars]]);
  const std::uint8_t hair_style = b[KnightLooks::kHairStyle];
  if (hair_style >= 1 && hair_style < kHairParts.size()) {
    for (const std::string_view name : kHairParts[hair_style]) {
      if (name.empty()) continue;
      // A helmet hides the hair, except that the arming cap and kettle hat of tier 0 let the
      // hanging piece show. With style 5 that leaves "hairTailHang" without "hairTail". Knots do
      // not end in "Hang", so they are hidden with the rest.
      if (!helmet_shown || (armour == 0 && name.ends_with("Hang"))) shown.set(name);
    }
  }
  const std::uint8_t beard_style = b[KnightLooks::kBeardStyle];
  // The helmets of tiers 0 to 2 leave the beard visible; the great helm alone hides it.
  if (beard_style >= 1 && beard_style < kBeardParts.size() && !great_helm) shown.set_all(kBeardParts[beard_style]);
  if (helmet_shown) shown.set_all(helmet_parts(armour));
  // This has to come after the head, eyes, brows and nose are set above, because it takes those
  // same flags back.
  if (great_helm) {
    for (const std::string_view name : kHiddenUnderGreatHelm) shown.clear(name);
  }
  shown.set_all(kAlwaysShown);
  if (old && !great_helm) shown.set("wrinkles");
  const std::uint8_t emblem = b[KnightLooks::kEmblem];
  // Must follow both the armour parts and kAlwaysShown, since each of them sets emblem parts.
  // Clearing the emblem that this tier did not set does no harm.
  if (emblem == 0) {
    for (const std::string_view name : Names{"emblemCloth", "emblemPlate", "shieldEmblem"}) shown.clear(name);
  }
  // The first ring or charm goes to the R parts, the second to the L parts, and further ones show
  // nothing though they are still counted. Several amulets set the same two flags again, and rule
  // 11 gives them the gem of the first.
  int rings = 0;
  int charms = 0;
  for (const Jewel& jewel : gear.jewels) {
    if (jewel.kind == static_cast<std::uint32_t>(JewelKind::Ring)) {
      if (rings < 2) shown.set_all(rings == 0 ? Names{"ringR", "ringRGem"} : Names{"ringL", "ringLGem"});
      ++rings;
    } else if (jewel.kind == static_cast<std::uint32_t>(JewelKind::Charm)) {
      if (charms < 2) shown.set_all(charms == 0 ? Names{"charmR", "charmRGem"} : Names{"charmL", "charmLGem"});
      ++charms;
    } else {
      shown.set_all(Names{"amulet", "amuletGem"});
    }
  }

  FigurePaint paint;
  // One tint is pushed for each part, hidden ones included, so that a tint's position always
  // equals its part's index.
  paint.tints.reserve(kKnightParts.size());
  for (const KnightPart& p : kKnightParts) {
    const auto colour = rule_colour(p.rule);
    // The hair and the beard take the colour the creator names in full, past a factor of 2 on their base.
    const bool hair_coloured = p.rule == 1 || p.rule == 2;
    paint.tints.push_back(!colour ? Tint{1, 1, 1} : hair_coloured ? full_tint(*colour, p.base) : tint(*colour, p.base));
  }
  paint.per_part = 1;
  paint.show_word = shown.word();

  const Colour tabard = muted_colour(tabard_colour);
  const Colour emblem_muted = muted_colour(emblem_colour);
  const std::uint8_t layout = b[KnightLooks::kEmblemLayout];
  Colour ground = 0;
  // With a layout, the ground must stand out from both colours. For each ground the distance in
  // luminance to the nearer colour is taken, and the ground with the larger distance wins, light
  // on a tie. White and gold lie about 0.03 from the light reference and 0.46 from the dark one,
  // so they get the dark ground. The raw colours are compared here, not the muted ones.
  if (layout != 0) {
    const double lt = luminance(tabard_colour);
    const double le = luminance(emblem_colour);
    const double light = luminance(0xf4f2ea);
    const double dark = luminance(0x15151a);
    const double to_light = std::min(std::abs(light - lt), std::abs(light - le));
    const double to_dark = std::min(std::abs(dark - lt), std::abs(dark - le));
    ground = to_light >= to_dark ? kLightGround : kDarkGround;
  } else {
    const std::uint8_t index = b[KnightLooks::kEmblemColour] & 0xF;
    // Without a layout the ground follows the emblem colour: white takes the light ground; black,
    // dark green and navy take the dark one; the others use their own muted colour.
    ground = index == 0 ? kLightGround : (index == 5 || index == 9 || index == 15) ? kDarkGround : emblem_muted;
  }
  // The tabard and emblem tints are both taken against the tabard cloth's base, while the ground
  // is taken against the emblem cloth's base. These parts are looked up by name at every armour
  // tier, even when the plate forms are shown.
  const Colour cloth_base = kKnightParts[part("tabardCloth")].base;
  paint.tabard_tint = tint(tabard, cloth_base);
  paint.emblem_tint = tint(emblem_muted, cloth_base);
  paint.ground_tint = tint(ground, kKnightParts[part("emblemCloth")].base);
  // A layout byte above 7 is stored as 7, and it has already counted as nonzero in the choice of
  // ground.
  paint.emblem_layout = std::min<std::uint32_t>(layout, 7);
  // Emblem numbers start at 1, so emblem n is row n - 1 of the table. Number 0, or one past 24,
  // sets no bits.
  if (emblem >= 1 && emblem <= kEmblems.size()) {
    const auto& rows = kEmblems[emblem - 1];
    for (std::size_t r = 0; r < 9; ++r) {
      for (std::size_t c = 0; c < 9; ++c) {
        if (rows[r][c] != '#') continue;
        // Cells are numbered row by row and packed eight to a byte, lowest bit first. Row 3,
        // column 0 is cell 27, which is bit 3 of byte 3. The last cell, 80, is bit 0 of byte 10,
        // so the 81 cells need 11 bytes.
        const std::size_t k = 9 * r + c;
        paint.emblem_bits[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
      }
    }
  }
  return paint;
}

}  // namespace ov_assets::figures::knight
