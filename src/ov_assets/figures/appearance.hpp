// This file defines `Appearance`, the appearance of a person of the world (colours, proportions, garment,
// footwear, hat, hair, beard, apron, tool and props), and `draw_appearance`, which draws it deterministically from
// the person's 32-bit seed, a small kind and the traits a caller imposes. Appearances are never stored: the
// people presenters draw a figure when they show a person and hand it to the looks and dressed-body code.
#pragma once

#include <cstdint>
#include <optional>

namespace ov_assets::figures::appearance {

// A packed sRGB colour 0xRRGGBB (top byte 0).
using Colour = std::uint32_t;

// The three figure bodies, folk or dressed.
enum class Body : std::uint8_t { Woman = 0, Child = 1, Man = 2 };

enum class Wealth : std::uint8_t { Poor = 0, Common = 1, Wealthy = 2 };
enum class AgeClass : std::uint8_t { Young = 0, Adult = 1, Old = 2 };
enum class HeadShape : std::uint8_t { Round = 0, Long = 1, Square = 2 };
enum class Apron : std::uint8_t { None = 0, Cloth = 1, Leather = 2 };
enum class Fiddle : std::uint8_t { None = 0, Played = 1, OnTheBack = 2 };
enum class Stature : std::uint8_t { Slim = 0, Average = 1, Heavy = 2, Strong = 3 };
enum class Beard : std::uint8_t { None = 0, Short = 1, Full = 2, Moustache = 3 };
// Robe1 is a woman's robe worn with a second garment and sometimes an apron; Robe2 the long robe of kind 3.
enum class Garment : std::uint8_t { Tunic = 0, Robe1 = 1, Robe2 = 2, ShirtAndJerkin = 3 };
enum class Footwear : std::uint8_t { Barefoot = 0, Shoes = 1, Boots = 2, Wraps = 3 };
// CoifPlain (3) is a linen coif; CoifDyed (4) a coif that may be dyed cloth.
enum class Hat : std::uint8_t { None = 0, Straw = 1, Hood = 2, CoifPlain = 3, CoifDyed = 4, Cap = 5, Kettle = 6 };

// Tool codes of the kind defaults (the folk parts table names all thirteen).
inline constexpr std::uint8_t kHammer = 1;
inline constexpr std::uint8_t kScythe = 2;
inline constexpr std::uint8_t kBroom = 3;

struct Appearance {
  std::optional<Colour> trim;  // a wealthy person's trim
  std::optional<Colour> belt;
  double height = 0;          // metres standing
  double leg_length = 0;      // -1..1, a factor 1 + 0.05 × value on leg length
  double shoulder_width = 0;  // -1..1, a factor 1 + 0.13 × value
  double hip_width = 0;       // -1..1, a factor 1 + 0.12 × value
  double belly = 0;           // 0..1
  double girth = 0;           // about 0.8..1.3
  double head_scale = 0;      // about 0.94..1.07, larger for small children
  double extra_factor = 0;    // 0.6..1.5, free for the figure builders
  std::uint32_t seed = 0;
  Colour skin = 0;
  Colour hair = 0;           // also brows and beard
  Colour hat_colour = 0;     // hat or hood
  Colour main_colour = 0;    // tunic, robe or jerkin
  Colour linen = 0;          // shirt, coif, cloth apron
  Colour second_colour = 0;  // trousers, hose or skirt
  Colour leather = 0;        // footwear and leather
  std::uint8_t female = 0;
  std::uint8_t variant = 0;  // a look variant flag (folk zone bits)
  std::uint8_t sack = 0;
  std::uint8_t pack = 0;
  std::uint8_t shield = 0;
  std::uint8_t scabbard = 0;
  std::uint8_t mail = 0;
  std::uint8_t extra_prop = 0;  // caller-set; like the props, needs the folk man body
  Wealth wealth = Wealth::Poor;
  AgeClass age_class = AgeClass::Young;
  HeadShape head_shape = HeadShape::Round;
  Apron apron = Apron::None;
  Fiddle fiddle = Fiddle::None;
  Stature stature = Stature::Slim;
  Beard beard = Beard::None;
  Garment garment = Garment::Tunic;
  Footwear footwear = Footwear::Barefoot;
  std::uint8_t kind = 0;        // 0..5
  std::uint8_t hair_style = 0;  // 0 bald, 1..5 styles
  Hat hat = Hat::None;
  std::uint8_t tool = 0;  // 0 none, else a tool code
};

// What a caller imposes on a drawn figure.
struct AppearanceOverrides {
  std::uint64_t age_given = 0;  // 1 = `age` holds the age
  double age = 0;               // years
  std::uint8_t armed = 2;       // 0 or 1: armed without or with a shield; 2: not armed
  std::uint8_t scabbard = 0;    // when armed
  std::uint8_t pack = 0;
  std::uint8_t uniform = 0;  // bool
  std::uint8_t extra_prop = 0;
  std::uint8_t sex = 2;       // 0 male, 1 female, 2 drawn
  std::uint8_t sack = 2;      // 2: by kind
  std::uint8_t fiddle = 0;    // 0: none
  std::uint8_t wealth = 255;  // 255: drawn
  std::uint8_t tool = 255;    // 255: by kind
};

// The stream state of a seed: seed × 2654435761 in 64-bit floating point (large seeds lose low bits),
// truncated, remainder by 2^32.
std::uint32_t stream_state(std::uint32_t seed);

// Draws a figure. Pure: the same three inputs give the same figure on every run, thread and machine.
Appearance draw_appearance(std::uint32_t seed, std::uint8_t kind, const AppearanceOverrides& overrides);

// One cloth colour: dyed with chance `dyed_chance`, else drab, then varied. Takes four draws from `state`.
Colour cloth_colour(double dyed_chance, std::uint32_t& state);

}  // namespace ov_assets::figures::appearance
