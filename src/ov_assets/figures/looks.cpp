/*
 * Turns a figure's appearance into its paint, part mask and prop mask. There are two ways in:
 * `choose_looks` picks a folk body itself and may return none, while `pick_variant` takes a
 * dressed body the caller has chosen. Women and children from `choose_looks` get the thirty folk
 * slots and a word of zone bits; its men, and whatever `pick_variant` returns, get the sixteen
 * tone slots from `tone_palette` with all show bits set. Choices that look random here come from
 * the seed through fixed salts or multipliers, so the same appearance leads to the same choices
 * again.
 */
#include "ov_assets/figures/looks.hpp"

#include "ov_assets/figures/dressed.hpp"
#include "ov_base/fatal.hpp"

#include <array>
#include <span>

namespace ov_assets::figures::looks {

using appearance::AgeClass;
using appearance::Appearance;
using appearance::Apron;
using appearance::Footwear;
using appearance::Garment;
using appearance::Hat;

namespace {

// Must stay equal to `kToneBases[8]`: the quotient is then exactly 1, so a shirt and jerkin leaves
// slot 8 untinted, as the tests check.
constexpr Colour kUnwornBelt = 0x7a5a40;

// `slot` picks the `kToneBases` entry the colour fades toward, which need not be the slot the
// result is stored in.
Colour worn(const Appearance& s, Colour colour, std::size_t slot, double amount, double salt) {
  return worn_colour(colour, slot, amount, s.seed, salt);
}

// One folk colour slot: the colour it takes, its authored base, and whether and how it weathers.
struct FolkSlot {
  Colour colour;
  Colour base;
  // Read, like `amount`, only when `weathers` is true; the skin rows leave both at 0.
  Colour target;
  double amount;
  bool weathers;
};

// The order of the rows is a contract: a row's position is its folk slot, its weathering salt and
// the counterpart of a zone bit. Row 19 is the apron colour and zone 19 is set for a woman with an
// apron; row 23 is leather for shod feet, row 24 skin for bare ones. A row inserted in the middle
// would shift the later colours against their zones.
std::array<FolkSlot, kFolkSlots> folk_slots(const Appearance& s, bool child) {
  const bool girl = child && s.female != 0;
  const bool boy = child && s.female == 0;
  const bool shod = s.footwear != Footwear::Barefoot;
  const std::uint32_t seed = s.seed;
  constexpr std::array<Colour, 4> kApronLinens = {0xd6ccb2, 0xc8bca0, 0xe2dac6, 0xbfb59c};
  constexpr std::array<Colour, 5> kHoses = {0x5a5048, 0x6e6252, 0x4a4440, 0x7a6a58, 0x585e5a};
  // Maps a hash in [0, 1) to an index: 0.487 over 5 entries gives 2.435, so index 2. Salts 3 to 7
  // are each used once in this function, which keeps the linen, hose and lightness draws from
  // moving together.
  const auto index = [&](std::uint32_t salt, std::size_t n) {
    const auto i = static_cast<std::size_t>(static_cast<double>(n) * mix_hash(seed, salt));
    return i < n ? i : n - 1;
  };
  const Colour apron = s.apron == Apron::Leather ? jitter_lightness(0x6a4a32, seed, 3, 0.08)
                                                 : jitter_lightness(kApronLinens[index(4, 4)], seed, 5, 0.05);
  const Colour belt = s.belt.value_or(jitter_lightness(0x5c3e28, seed, 7, 0.08));
  const Colour hose = kHoses[index(6, 5)];
  const FolkSlot skin{s.skin, 0xd8a184, 0, 0, false};
  const FolkSlot hair{s.hair, 0x9c846c, 0x3a281c, 0.15, true};
  const FolkSlot linen{s.linen, 0xe0d6c0, 0xe6d6b8, 0.3, true};
  // Slot 28 matters for girls, the only figures whose zone 28 is set. Its row passes `shod` as the
  // weathering flag, so bare legs keep exactly the skin tint of the other skin slots.
  const Colour legs = girl ? (shod ? hose : s.skin) : Colour{0x8a7e70};
  return {{skin,
           skin,
           skin,
           skin,
           skin,
           skin,
           hair,
           hair,
           hair,
           hair,
           {s.hat_colour, 0xc4b9a6, 0xd8cdb4, 0.4, true},
           {s.hat_colour, 0xd6cdbb, 0xd8cdb4, 0.35, true},
           {s.hat_colour, 0xb4a996, 0x7c624f, 0.4, true},
           {mix_colour(s.hat_colour, 0xa89878, 0.3), 0xd0b46c, 0xc4ae7a, 0.3, true},
           linen,
           {boy ? s.main_colour : s.linen, 0xe0d6c0, 0xe6d6b8, 0.3, true},
           linen,
           {s.main_colour, 0xb9ad9a, 0x5e5045, 0.45, true},
           {s.second_colour, 0xb4a894, 0x6e5444, 0.45, true},
           {apron, 0xd8cfba, 0xd2c6aa, 0.2, true},
           {belt, 0x8a6a4c, 0x7a5a40, 0.3, true},
           {s.trim.value_or(0xb0a088), 0xb0a088, 0x96402f, 0.3, true},
           {boy ? s.second_colour : hose, 0x8a7e70, 0x5e4535, 0.4, true},
           {s.leather, 0x7a5e46, 0x7a5c46, 0.4, true},
           skin,
           hair,
           {s.hat_colour, 0xb4a996, 0x7c624f, 0.4, true},
           {s.main_colour, 0xb9ad9a, 0x6e5c4a, 0.45, true},
           {legs, 0x8a7e70, 0x5e4535, 0.3, shod},
           hair}};
}

// `show_word` is still zero on return, with no zone set, so `choose_looks` has to assign it
// afterwards.
FigurePaint folk_paint(const Appearance& s, bool child) {
  FigurePaint paint;
  const auto slots = folk_slots(s, child);
  paint.tints.reserve(slots.size());
  for (std::uint32_t i = 0; i < slots.size(); ++i) {
    const FolkSlot& slot = slots[i];
    // The slot number feeds the hash as salt 40 + i, so slots 14 and 16, both plain linen, get
    // separate lightness shifts. Salts 40 to 69 also stay clear of the 1 to 7 used above and in
    // `woman_zones`.
    const Colour colour = slot.weathers ? weathered(slot.colour, slot.target, slot.amount, s.seed, i) : slot.colour;
    paint.tints.push_back(tint(colour, slot.base));
  }
  return paint;
}

class Zones {
 public:
  // The one is widened to 64 bits before the shift; a bit of 64 or more would be undefined. The
  // highest used here is 29.
  void set(unsigned bit) { bits_ |= std::uint64_t{1} << bit; }
  void set_if(bool condition, unsigned bit) {
    if (condition) set(bit);
  }
  ShowWord word() const { return {bits_, 0}; }

 private:
  std::uint64_t bits_ = 0;
};

// Some bits are either-or pairs: 23 or 24, 3 or 4, 29 or 6. The hood also suppresses the hair
// style zones: a hooded girl of style 3 gets 29 and 12, but neither 6 nor 8.
ShowWord child_zones(const Appearance& s) {
  const bool girl = s.female != 0;
  const bool hood = s.hat == Hat::Hood;
  Zones z;
  for (const unsigned bit : {0u, 1u, 15u}) z.set(bit);
  z.set(s.footwear != Footwear::Barefoot ? 23 : 24);
  z.set(girl ? 3 : 4);
  z.set(hood ? 29 : 6);
  z.set_if(girl && !hood && s.hair_style == 3, 8);
  z.set_if(girl && !hood && (s.hair_style == 4 || s.hair_style == 5), 25);
  // A plain coif sets bit 10 on a girl but bit 26 on a boy, while a dyed coif sets 10 and a cap 26
  // on both. This line and the one for bit 26 have to change together, or a coif gets both zones
  // or none.
  z.set_if((girl && s.hat == Hat::CoifPlain) || s.hat == Hat::CoifDyed, 10);
  z.set_if(hood, 12);
  z.set_if(s.hat == Hat::Straw, 13);
  z.set_if((!girl && s.hat == Hat::CoifPlain) || s.hat == Hat::Cap, 26);
  for (const unsigned bit : {14u, 17u, 18u, 28u}) z.set_if(girl, bit);
  for (const unsigned bit : {20u, 22u, 27u}) z.set_if(!girl, bit);
  return z.word();
}

ShowWord woman_zones(const Appearance& s) {
  Zones z;
  for (const unsigned bit : {0u, 1u, 17u, 18u, 22u}) z.set(bit);
  z.set(s.footwear != Footwear::Barefoot ? 23 : 24);
  // One hash decides between bits 3 and 4, with a threshold per age: 0.5 gives 3 for Young but 4
  // for Adult, while 0.7 gives 3 for both. Old ignores it.
  const double u = mix_hash(s.seed, 1);
  switch (s.age_class) {
    case appearance::AgeClass::Young:
      z.set(u < 0.75 ? 3 : 4);
      break;
    case appearance::AgeClass::Adult:
      z.set(u < 0.62 ? 4 : 3);
      break;
    case appearance::AgeClass::Old:
      z.set(5);
      break;
  }
  const Hat hat = s.hat;
  z.set(hat == Hat::Hood || hat == Hat::CoifPlain || hat == Hat::Cap ? 29 : 6);
  z.set_if(hat == Hat::Hood, 12);
  z.set_if(hat == Hat::CoifDyed, 10);
  z.set_if(hat == Hat::Straw, 13);
  z.set_if(hat == Hat::CoifPlain || hat == Hat::Cap, 11);
  const bool open = hat == Hat::None || hat == Hat::Straw || hat == Hat::Kettle;
  // Style 4 needs an open hat, whereas styles 3 and 5 also show under a dyed coif.
  z.set_if(s.hair_style == 4 && open, 7);
  z.set_if(s.hair_style == 3 && (open || hat == Hat::CoifDyed), 8);
  z.set_if(s.hair_style == 5 && (open || hat == Hat::CoifDyed), 9);
  if (s.variant != 0) {
    for (const unsigned bit : {2u, 14u, 16u}) z.set(bit);
  } else {
    for (const unsigned bit : {14u, 15u}) z.set(bit);
  }
  z.set_if(s.apron != Apron::None, 19);
  // The apron takes precedence: with both an apron and a belt, bit 19 is set and bit 20 stays
  // clear.
  z.set_if(s.apron == Apron::None && s.belt.has_value(), 20);
  z.set_if(s.trim.has_value(), 21);
  return z.word();
}

// Zero means the folk part table has no such name. Callers must test for it, since merging a zero
// would drop the prop silently.
std::uint64_t bit_of(std::string_view part) {
  const auto index = folk_part_index(part);
  return index ? std::uint64_t{1} << *index : 0;
}

}  // namespace

FigurePaint tone_palette(const Appearance& s) {
  FigurePaint paint;
  std::array<Colour, 16> colours{};
  colours[0] = worn(s, s.skin, 0, 0.35, 2);
  colours[1] = colours[2] = worn(s, s.hair, 1, 0.15, 3);
  colours[3] = colours[4] = worn(s, s.hair, 3, 0.2, 4);
  colours[5] = worn(s, s.hat_colour, 5, s.hat == Hat::Kettle ? 0.1 : 0.4, 5);
  colours[6] = worn(s, s.linen, 6, 0.3, 6);
  // The garment changes only the base this colour fades toward, 7 or 11; the tint below still
  // divides by base 7.
  colours[7] = worn(s, s.main_colour, s.garment == Garment::ShirtAndJerkin ? 7 : 11, 0.45, 1);
  colours[8] = s.garment == Garment::ShirtAndJerkin ? kUnwornBelt : worn(s, s.belt.value_or(kUnwornBelt), 8, 0.3, 7);
  colours[9] = worn(s, s.second_colour, 9, 0.5, 8);
  colours[10] = colours[11] = worn(s, s.leather, 10, 0.4, 9);
  // The fallback colour equals base 12 and is mixed by 0, yet `worn_colour` still desaturates and
  // shifts it, so this tint lands near 1 rather than exactly on it.
  colours[12] = s.apron == Apron::Cloth ? worn(s, s.linen, 12, 0.2, 10) : worn(s, 0x5c4232, 12, 0.0, 10);
  // Storing the base itself makes the quotient exactly 1, which leaves the slot as authored.
  colours[13] = kToneBases[13];
  colours[14] = kToneBases[14];
  colours[15] = s.shield != 0 ? worn(s, s.main_colour, 15, 0.15, 11) : kToneBases[15];
  paint.tints.reserve(colours.size());
  for (std::size_t slot = 0; slot < colours.size(); ++slot)
    paint.tints.push_back(tint(colours[slot], kToneBases[slot]));
  paint.show_word = ShowWord::all();
  return paint;
}

FolkLook folk_look_of(const Appearance& s) {
  FolkLook look;
  look.mantle_allowed = s.kind == 3 ? 1 : 0;
  look.mail = s.mail;
  look.leather_belt = s.belt.has_value() ? 1 : 0;
  look.sack = s.sack;
  look.shield = s.shield;
  look.scabbard = s.scabbard;
  look.pack = s.pack;
  look.head_shape = static_cast<std::uint8_t>(s.head_shape);
  look.apron = static_cast<std::uint8_t>(s.apron);
  look.fiddle = static_cast<std::uint8_t>(s.fiddle);
  look.beard = static_cast<std::uint8_t>(s.beard);
  look.garment = static_cast<std::uint8_t>(s.garment);
  look.footwear = static_cast<std::uint8_t>(s.footwear);
  look.hair = s.hair_style;
  look.hat = static_cast<std::uint8_t>(s.hat);
  look.tool = s.tool;
  return look;
}

bool covered(const Appearance& s) {
  return s.pack != 0 || s.shield != 0 || s.scabbard != 0 || s.mail != 0 || s.extra_prop != 0 ||
         s.fiddle != appearance::Fiddle::None;
}

bool needs_man_body(const Appearance& s) { return covered(s) || s.hat == Hat::Kettle; }

// Uncovered women and children return from the first block. What falls through needs the man model
// or is male and no child, so an uncovered adult man of 1.45 m gets none as well: height makes a
// child only of the Young.
std::optional<FigureLook> choose_looks(const Appearance& s, std::uint32_t part_count) {
  const bool female = s.female != 0;
  if (!needs_man_body(s)) {
    // Both limits are strict: a Young male of exactly 1.5 m is a man, and a Young female of 1.45 m
    // is a woman.
    const bool child = s.age_class == appearance::AgeClass::Young && s.height < (female ? 1.42 : 1.5);
    if (child || female) {
      FigureLook look;
      look.paint = folk_paint(s, child);
      look.paint.show_word = child ? child_zones(s) : woman_zones(s);
      // Sets the low `part_count` bits: 20 parts give 0xFFFFF. A 64-bit shift by 64 is undefined,
      // hence the separate case for a full mask.
      look.part_mask = part_count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << part_count) - 1;
      // Tools count from 1, so tool 3 sets bit 28; 0 or a number past `kLastTool` adds no prop.
      if (s.tool >= 1 && s.tool <= kLastTool) look.prop_mask |= std::uint64_t{1} << (25 + s.tool);
      if (s.sack == 1) {
        const std::uint64_t sack = bit_of("sack");
        if (sack == 0) ov_base::fatal("the man has a sack");
        look.prop_mask |= sack;
      }
      look.body = child ? Body::Child : Body::Woman;
      return look;
    }
  }
  if (female || s.height < 1.5) return std::nullopt;
  FigureLook look;
  // What a man carries goes through `part_mask`, so his `prop_mask` stays 0.
  look.part_mask = parts_mask(folk_look_of(s));
  look.paint = tone_palette(s);
  look.body = Body::Man;
  return look;
}

FigureLook pick_variant(const Appearance& s, Body body, std::uint32_t part_count) {
  FolkLook look = folk_look_of(s);
  // Has to come before `dress_parts` reads `look`, or a woman or child would be passed on with a
  // beard.
  if (body != Body::Man) look.beard = 0;
  const std::uint32_t h = s.seed * 0x9E3779B1u;
  // Drops the low 20 bits of the product and takes the remainder: seed 1 leaves 2531, which over
  // the 5 adult faces gives index 1, so face 3 for an adult man not of kind 1. An empty list would
  // divide by zero.
  const auto face_from = [&](std::span<const std::uint8_t> faces) {
    return faces[((s.seed * 0x9E3779B9u) >> 20) % faces.size()];
  };
  std::uint8_t garment = 0;
  std::uint8_t face = 0;
  const AgeClass age = s.age_class;
  if (body == Body::Man) {
    static constexpr std::array<std::uint8_t, 1> kSmith = {3};
    static constexpr std::array<std::uint8_t, 3> kYoung = {2, 5, 0};
    static constexpr std::array<std::uint8_t, 5> kAdult = {0, 3, 4, 2, 5};
    static constexpr std::array<std::uint8_t, 2> kOld = {1, 4};
    // Kind 1 is tested before age, so its Adult and Old men get face 3 whatever the seed, while
    // its Young draw from `kYoung`.
    face = s.kind == 1 && age != AgeClass::Young ? face_from(kSmith)
           : age == AgeClass::Young              ? face_from(kYoung)
           : age == AgeClass::Adult              ? face_from(kAdult)
                                                 : face_from(kOld);
  } else {
    if (s.female != 0) {
      const bool gown = body == Body::Woman && (s.garment == Garment::Robe2 || s.kind == 3 ||
                                                (s.wealth == appearance::Wealth::Wealthy && (h >> 16) % 3 == 0));
      // For seed 1, `h >> 16` is 40503: divisible by 3, so a wealthy woman gets garment 1, and
      // odd, so a woman with no ground for a gown gets 2. Males on these bodies keep garment 0.
      garment = gown ? 1 : ((h >> 16 & 1) == 0 ? 3 : 2);
    }
    static constexpr std::array<std::uint8_t, 3> kYoung = {2, 4, 5};
    static constexpr std::array<std::uint8_t, 4> kAdult = {0, 3, 4, 5};
    static constexpr std::array<std::uint8_t, 2> kOld = {1, 3};
    static constexpr std::array<std::uint8_t, 6> kChild = {0, 1, 2, 3, 4, 5};
    face = body == Body::Child      ? face_from(kChild)
           : age == AgeClass::Young ? face_from(kYoung)
           : age == AgeClass::Adult ? face_from(kAdult)
                                    : face_from(kOld);
  }
  FigureLook out;
  out.part_mask = dressed::dress_parts(look, garment, body, face, part_count);
  out.prop_mask = dressed::prop_parts(s);
  out.paint = tone_palette(s);
  out.body = body;
  return out;
}

}  // namespace ov_assets::figures::looks
