/*
 * Turns a seed, a kind and a caller's overrides into a person's look. One random stream, started
 * from the seed, runs through body, hair, clothes, hat and the remaining traits in that order, and
 * later steps read fields that earlier ones set: hair needs sex and age class, clothes need
 * wealth, belts need garment and apron. A drawn trait depends on how many draws came before it, so
 * adding, removing or reordering a draw changes what follows for existing seeds. Children are
 * scaled down after that, and the remaining overrides go on last.
 */
#include "ov_assets/figures/appearance.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"

#include <array>
#include <cmath>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace ov_assets::figures::appearance {

namespace {

// Colours are picked by position, so reordering or resizing this table or those below recolours
// existing people.
constexpr std::array<Colour, 8> kDyed = {0xb04a3a, 0x4a6ea0, 0x5f8244, 0xcaa244,
                                         0x7c5638, 0x84527e, 0xc06e32, 0x3c7268};
constexpr std::array<Colour, 6> kDrab = {0xa08e72, 0x857c6c, 0xb8a888, 0x77634e, 0x94805e, 0xaaa494};
constexpr std::array<Colour, 3> kGreys = {0x8c8a84, 0xb9b6ae, 0xd9d6cc};
constexpr std::array<Colour, 6> kHairColours = {0x2b1d15, 0x4b301d, 0x6f4a2a, 0x9a7440, 0xc2a060, 0x8a4220};
constexpr std::array<Colour, 3> kLeathers = {0x5c3e28, 0x3e2c1e, 0x7a5838};
constexpr std::array<Colour, 3> kLinens = {0xd6ccb2, 0xc8bca0, 0xe2dac6};
constexpr std::array<Colour, 6> kSkins = {0xe9bc9a, 0xdfa986, 0xd0966e, 0xb97f58, 0xf0cbb0, 0xd79a80};
constexpr Colour kPlainGrey = 0x8c8a84;
constexpr Colour kRobeBelt = 0xb0a080;

// Each channel must be at most 255, or its high bits spill into the neighbouring channel.
constexpr Colour rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r << 16 | g << 8 | b; }

// The random draws of an appearance, in the order its traits are decided.
class Stream {
 public:
  explicit Stream(std::uint32_t state) : state_(state) {}

  double next() { return ov_base::mulberry32_draw(state_); }
  bool chance(double p) { return next() < p; }
  std::uint32_t& state() { return state_; }

  // Subtracts the weights of a uniform times their sum in table order; the first value at which the
  // remainder is at or below 0 wins, the last one otherwise.
  template <class T>
  T weighted(std::initializer_list<std::pair<T, double>> table) {
    // Takes one draw. With weights 2, 5 and 1.2 the sum is 8.2; a draw of 0.5 gives 4.1, the first
    // weight leaves 2.1 and the second goes below 0, so the second value wins.
    double sum = 0.0;
    for (const auto& [value, weight] : table) sum += weight;
    double rest = next() * sum;
    for (const auto& [value, weight] : table) {
      rest -= weight;
      if (rest <= 0.0) return value;
    }
    // Reached only when rounding in the subtractions leaves a remainder just above 0. The table
    // must hold at least one entry.
    return (table.end() - 1)->first;
  }

  template <class T>
  T pick(std::span<const T> list) {
    if (list.empty()) ov_base::fatal("a non-empty list");
    return list[ov_base::mulberry32_index(state_, list.size())];
  }

  // Warm shifts red against blue by up to ±w; bright scales all three by 1 ± b.
  Colour vary(Colour colour, double w, double b) {
    // Warmth and brightness are drawn in separate statements so that their order in the stream is
    // fixed; inside one expression the compiler could choose it.
    const double warm = next() * 2.0 * w - w;
    const double bright = 1.0 + next() * 2.0 * b - b;
    const auto channel = [](double v) {
      // Varying can push a light channel past 255: red 240 with brightness 1.05 and warmth 0.04
      // gives 262. The clamp keeps it within its eight bits.
      return static_cast<std::uint32_t>(ov_base::clamp(ov_base::round_half_away(v), 0.0, 255.0));
    };
    const double r = static_cast<double>(colour >> 16 & 0xFF);
    const double g = static_cast<double>(colour >> 8 & 0xFF);
    const double bl = static_cast<double>(colour & 0xFF);
    // Green takes the brightness only, so warmth tilts the colour between red and blue around it.
    return rgb(channel(r * bright * (1.0 + warm)), channel(g * bright), channel(bl * bright * (1.0 - warm)));
  }

  Colour cloth(double dyed_chance, double w = 0.04, double b = 0.12) {
    // Both draws are taken before the choice, and vary takes two more, so a cloth costs four draws
    // whether it comes out dyed or drab.
    const double r1 = next();
    const double r2 = next();
    const Colour base = dyed_chance > r1 ? kDyed[index_of(r2, kDyed.size())] : kDrab[index_of(r2, kDrab.size())];
    return vary(base, w, b);
  }

 private:
  static std::size_t index_of(double u, std::size_t n) {
    const auto i = static_cast<std::size_t>(u * static_cast<double>(n));
    // Holds the index inside the table should the product reach n. With n = 6, u = 0.5 gives 3.
    return i < n ? i : n - 1;
  }

  std::uint32_t state_;
};

// The age counts only when age_given is 1; otherwise the default age of 0 would make everyone a
// child.
bool is_child(const AppearanceOverrides& o) { return o.age_given == 1 && o.age < 17.0; }

void draw_body(Appearance& s, Stream& rng, const AppearanceOverrides& o) {
  const std::uint8_t kind = s.kind;
  // Drawn even when the kind or the override settles the sex, so imposing one does not remove this
  // draw. Later branches on sex can still take different draws.
  const double sex = rng.next();
  s.female = kind == 2 ? 1 : (sex >= (kind == 1 ? 0.9 : 0.5) ? 1 : 0);
  if (o.sex <= 1) s.female = o.sex;
  const bool man = s.female == 0;

  // Kind 3 is old without a draw; the other kinds spend one here even if a given age replaces the
  // result just below.
  s.age_class = kind == 3 ? AgeClass::Old
                          : rng.weighted<AgeClass>({{AgeClass::Young, 2}, {AgeClass::Adult, 5}, {AgeClass::Old, 1.2}});
  if (o.age_given == 1) {
    // A given age also overrides kind 3's Old. The bounds belong to the older class: 25 is Adult
    // and 55 is Old.
    s.age_class = o.age < 25.0 ? AgeClass::Young : o.age < 55.0 ? AgeClass::Adult : AgeClass::Old;
  }
  const bool old = s.age_class == AgeClass::Old;

  switch (kind) {
    case 3:
      s.wealth = rng.weighted<Wealth>({{Wealth::Common, 2}, {Wealth::Wealthy, 2}});
      break;
    case 4:
      s.wealth = rng.weighted<Wealth>({{Wealth::Poor, 3}, {Wealth::Common, 2}});
      break;
    default:
      s.wealth = rng.weighted<Wealth>({{Wealth::Poor, 2}, {Wealth::Common, 4}, {Wealth::Wealthy, 1.6}});
      break;
  }
  if (o.wealth <= 2) s.wealth = static_cast<Wealth>(o.wealth);  // 255 draws; other values name nothing

  // Kind 1 is tested before age, so its old members use this table too and are never Slim.
  if (kind == 1) {
    s.stature = rng.weighted<Stature>({{Stature::Strong, 4}, {Stature::Heavy, 2}, {Stature::Average, 1}});
  } else if (old) {
    s.stature = rng.weighted<Stature>({{Stature::Slim, 3}, {Stature::Average, 2}, {Stature::Heavy, 2}});
  } else {
    s.stature = rng.weighted<Stature>(
        {{Stature::Slim, 2}, {Stature::Average, 4}, {Stature::Heavy, 1.6}, {Stature::Strong, man ? 1.6 : 0.5}});
  }

  // Averaging three draws makes middling heights more common than extremes. An average of 0.5
  // gives a man 0.16 + 1.6 = 1.76 m; old people lose 4 cm.
  const double mean = (rng.next() + rng.next() + rng.next()) / 3.0;
  s.height = mean * 0.32 + (man ? 1.6 : 1.5) - (old ? 0.04 : 0.0);
  if (is_child(o)) {
    // Growth runs from 0 at age 2 to 1 at age 17, where is_child stops, so height does not jump at
    // that age. At 10 it is 8 / 15, raised to 0.85 about 0.586, so a 1.76 m adult height becomes
    // about 1.40 m. The clamp holds children under 2 at 0.9 m.
    const double grown = ov_base::clamp((o.age - 2.0) / 15.0, 0.0, 1.0);
    s.height = 0.9 + (s.height - 0.9) * ov_base::pow(grown, 0.85);
  }

  // Both tables are indexed by the value of Stature: Slim, Average, Heavy, Strong.
  constexpr std::array<double, 4> kGirth = {0.86, 1.0, 1.14, 1.22};
  constexpr std::array<double, 4> kBelly = {0.0, 0.15, 0.75, 0.3};
  const auto stature = static_cast<std::size_t>(s.stature);
  s.girth = kGirth[stature] * (0.95 + 0.11 * rng.next());
  // The random part runs from -0.15 to 0.25. Heavy people get 0.6 to 1, while Slim ones can fall
  // below 0 and are clamped to a flat belly.
  s.belly = ov_base::clamp(0.4 * rng.next() - 0.15 + kBelly[stature], 0.0, 1.0);
}

void draw_hair(Appearance& s, Stream& rng) {
  const bool man = s.female == 0;
  // Needs the age class from draw_body. Only adults spend a draw on the chance of plain grey,
  // because the test on age stops first for the young.
  if (s.age_class == AgeClass::Old) {
    s.hair = rng.pick<Colour>(kGreys);
  } else if (s.age_class == AgeClass::Adult && rng.chance(0.15)) {
    s.hair = kPlainGrey;
  } else {
    s.hair = rng.vary(rng.pick<Colour>(kHairColours), 0.04, 0.1);
  }
  if (man) {
    // Weight of style 0 by age class, beside 9 for the other styles together: baldness comes to
    // about 1 in 90 for young men and 4 in 13 for old ones.
    constexpr std::array<double, 3> kBald = {0.1, 1.0, 4.0};
    s.hair_style = rng.weighted<std::uint8_t>(
        {{1, 4}, {2, 3}, {3, 1.2}, {5, 0.8}, {0, kBald[static_cast<std::size_t>(s.age_class)]}});
    s.beard = rng.weighted<Beard>({{Beard::None, s.age_class == AgeClass::Young ? 5.0 : 2.0},
                                   {Beard::Short, 2},
                                   {Beard::Full, s.age_class == AgeClass::Old ? 4.0 : 1.6},
                                   {Beard::Moustache, 1}});
  } else {
    s.hair_style = rng.weighted<std::uint8_t>({{3, 4}, {4, 3}, {5, 3}, {2, 0.6}});
    s.beard = Beard::None;
  }
}

void draw_clothes(Appearance& s, Stream& rng) {
  const bool man = s.female == 0;
  // Kind 1 has its garment fixed without a draw. Robe1 appears only in the tables for women, so a
  // man never draws it.
  if (s.kind == 1) {
    s.garment = Garment::ShirtAndJerkin;
  } else if (s.kind == 3) {
    s.garment = rng.weighted<Garment>({{Garment::Robe2, 3}, {man ? Garment::Tunic : Garment::Robe1, 1}});
  } else if (man) {
    s.garment = rng.weighted<Garment>({{Garment::Tunic, 5}, {Garment::ShirtAndJerkin, 2}, {Garment::Robe2, 0.3}});
  } else {
    s.garment = rng.weighted<Garment>({{Garment::Robe1, 6}, {Garment::Tunic, 0.6}});
  }

  constexpr std::array<double, 3> kDyedChance = {0.15, 0.6, 0.92};
  // Indexed by wealth like the table above, and 0.35 times its values, so second garments are dyed
  // less often: 0.6 becomes 0.21 for Common.
  constexpr std::array<double, 3> kSecondDyedChance = {0.0525, 0.21, 0.322};
  const double dyed = kDyedChance[static_cast<std::size_t>(s.wealth)];
  const double second_dyed = kSecondDyedChance[static_cast<std::size_t>(s.wealth)];
  switch (s.garment) {
    case Garment::ShirtAndJerkin:
      s.main_colour = rng.vary(rng.pick<Colour>(kLeathers), 0.04, 0.1);
      s.second_colour = rng.cloth(second_dyed, 0.04, 0.15);
      break;
    case Garment::Tunic:
      s.main_colour = rng.cloth(dyed);
      s.second_colour = rng.cloth(second_dyed, 0.04, 0.15);
      break;
    case Garment::Robe1:
      // In 45 % of cases one cloth serves both garments. Otherwise each is drawn separately, with
      // the main garment's dyed chance for both.
      if (rng.chance(0.45)) {
        s.main_colour = s.second_colour = rng.cloth(dyed);
      } else {
        s.main_colour = rng.cloth(dyed);
        s.second_colour = rng.cloth(dyed);
      }
      break;
    case Garment::Robe2:
      s.main_colour = s.second_colour = rng.cloth(dyed);
      break;
  }

  // Others keep an empty trim and take no draws for it. The main colour can equal at most one dyed
  // entry, so at least seven candidates remain and pick's check for an empty list holds.
  if (s.wealth == Wealth::Wealthy && s.garment != Garment::ShirtAndJerkin) {
    std::vector<Colour> candidates;
    for (const Colour c : kDyed) {
      if (c != s.main_colour) candidates.push_back(c);
    }
    s.trim = rng.vary(rng.pick<Colour>(candidates), 0.04, 0.08);
  }
}

void draw_hat(Appearance& s, Stream& rng) {
  const bool man = s.female == 0;
  // No table here holds the Kettle hat; it comes only from apply_overrides.
  switch (s.kind) {
    case 1:
      s.hat = rng.weighted<Hat>({{Hat::None, 3}, {Hat::Cap, 1.5}, {Hat::CoifPlain, 1}});
      break;
    case 2:
      s.hat = rng.weighted<Hat>({{Hat::CoifDyed, 4}, {Hat::CoifPlain, 3}, {Hat::None, 2}});
      break;
    case 3:
      // For a man Cap is listed twice and its weights add up: 1 + 1.5 out of 7.5, one time in
      // three.
      s.hat =
          rng.weighted<Hat>({{Hat::Hood, 2}, {Hat::None, 3}, {Hat::Cap, 1}, {man ? Hat::Cap : Hat::CoifPlain, 1.5}});
      break;
    case 4:
      s.hat = rng.weighted<Hat>({{Hat::Hood, 4}, {Hat::Cap, 2}, {Hat::None, 1.5}});
      break;
    case 5:
      s.hat = rng.weighted<Hat>(
          {{Hat::None, 4}, {Hat::Cap, 2}, {Hat::Hood, 1.2}, {man ? Hat::Cap : Hat::CoifPlain, 1.5}, {Hat::Straw, 0.6}});
      break;
    default:
      // Serves kind 0 and also any kind above 5.
      s.hat = rng.weighted<Hat>({{Hat::Straw, 4}, {Hat::None, 2}, {Hat::Hood, 1}, {man ? Hat::Cap : Hat::CoifDyed, 2}});
      break;
  }
  constexpr std::array<double, 3> kDyedChance = {0.15, 0.6, 0.92};
  const auto linen_coif = [&] { return rng.vary(rng.pick<Colour>(kLinens), 0.04, 0.05); };
  switch (s.hat) {
    case Hat::Straw:
      s.hat_colour = rng.vary(rgb(214, 188, 106), 0.04, 0.08);
      break;
    case Hat::CoifPlain:
      s.hat_colour = linen_coif();
      break;
    case Hat::CoifDyed:
      // Only the chosen branch draws. Half of these coifs are plain linen, so a Poor wearer gets a
      // dyed one in 0.5 × 0.15 = 7.5 % of cases.
      s.hat_colour = rng.chance(0.5) ? rng.cloth(kDyedChance[static_cast<std::size_t>(s.wealth)]) : linen_coif();
      break;
    default:
      // Also runs for Hat::None, so a bare head still gets a colour and spends the four draws of a
      // cloth.
      s.hat_colour = rng.cloth(kDyedChance[static_cast<std::size_t>(s.wealth)]);
      break;
  }
}

void draw_rest(Appearance& s, Stream& rng) {
  const bool man = s.female == 0;
  // Kinds 1 and 2 are settled before the garment is looked at. People who match no branch keep
  // Apron::None from the struct's default.
  if (s.kind == 1) {
    s.apron = Apron::Leather;
  } else if (s.kind == 2) {
    s.apron = rng.chance(0.8) ? Apron::Cloth : Apron::None;
  } else if (s.garment == Garment::Robe1) {
    s.apron = rng.chance(0.35) ? Apron::Cloth : Apron::None;
  }

  switch (s.wealth) {
    case Wealth::Poor:
      s.footwear = rng.weighted<Footwear>({{Footwear::Barefoot, 2.5}, {Footwear::Wraps, 3}, {Footwear::Shoes, 2}});
      break;
    case Wealth::Common:
      s.footwear = rng.weighted<Footwear>({{Footwear::Shoes, 4}, {Footwear::Wraps, 2}, {Footwear::Boots, 2}});
      break;
    case Wealth::Wealthy:
      s.footwear = rng.weighted<Footwear>({{Footwear::Boots, 4}, {Footwear::Shoes, 3}});
      break;
  }

  s.head_shape =
      rng.weighted<HeadShape>({{HeadShape::Round, 3}, {HeadShape::Long, 2}, {HeadShape::Square, man ? 2.0 : 0.6}});
  s.skin = rng.vary(rng.pick<Colour>(kSkins), 0.04, 0.05);

  if (s.kind == 1) {
    s.variant = 1;
  } else if (s.garment != Garment::Robe2) {
    // The flag is set for half of kind 0 and a fifth of the other kinds that reach this line;
    // Robe2 outside kind 1 leaves it at 0 without a draw.
    s.variant = rng.chance(s.kind == 0 ? 0.5 : 0.2) ? 1 : 0;
  }

  // Must follow the apron choice: a Robe1 worn with an apron gets no belt. A Robe2 has one in 70 %
  // of cases, in a fixed colour with no variation.
  if (s.garment == Garment::Robe2) {
    if (rng.chance(0.7)) s.belt = kRobeBelt;
  } else if (!(s.garment == Garment::Robe1 && s.apron != Apron::None)) {
    s.belt = rng.vary(rng.pick<Colour>(kLeathers), 0.04, 0.1);
  }

  s.linen = rng.vary(rng.pick<Colour>(kLinens), 0.04, 0.06);
  s.leather = rng.vary(rng.pick<Colour>(kLeathers), 0.04, 0.12);

  constexpr std::array<double, 4> kShoulders = {-0.5, 0.0, 0.3, 0.9};
  constexpr std::array<double, 4> kHips = {-0.4, 0.0, 0.8, 0.0};
  const auto stature = static_cast<std::size_t>(s.stature);
  s.leg_length = 2.0 * rng.next() - 1.0;
  // A strong man's sum runs from 0.9 to 1.4, so the clamp puts many of them at exactly 1.
  s.shoulder_width = ov_base::clamp(0.5 * rng.next() - 0.25 + (man ? 0.25 : -0.45) + kShoulders[stature], -1.0, 1.0);
  s.hip_width = ov_base::clamp(0.4 * rng.next() - 0.2 + (man ? -0.1 : 0.5) + kHips[stature], -1.0, 1.0);
  s.head_scale = 0.94 + 0.13 * rng.next();
  s.extra_factor = 0.6 + 0.9 * rng.next();

  s.tool = s.kind == 0 ? kScythe : s.kind == 1 ? kHammer : s.kind == 2 ? kBroom : 0;
  s.sack = s.kind == 0 || s.kind == 4 ? 1 : 0;
  s.fiddle = Fiddle::None;
}

// Takes no draws, and needs the final height and the drawn traits it replaces. At 1.2 m the head
// grows by 0.35 × 0.42, about 15 %; above 1.55 m the factor falls below 1.
void grow_down(Appearance& s) {
  s.head_scale *= (1.55 - s.height) * 0.42 + 1.0;
  s.belly = 0.0;
  s.apron = Apron::None;
  s.girth *= 0.92;
  s.beard = Beard::None;
  if (s.hair_style == 0) s.hair_style = 1;
}

// Runs after all other steps, so its own draws cannot shift the traits drawn before. Age, sex and
// wealth are not handled here because draw_body needs them earlier.
void apply_overrides(Appearance& s, Stream& rng, const AppearanceOverrides& o) {
  if (o.tool != 255) s.tool = o.tool;
  if (o.sack != 2) s.sack = o.sack;
  // Other values leave the None that draw_rest set.
  if (o.fiddle == 1 || o.fiddle == 2) s.fiddle = static_cast<Fiddle>(o.fiddle);
  s.pack = o.pack;
  s.extra_prop = o.extra_prop;
  if (o.uniform != 0) {
    s.garment = Garment::ShirtAndJerkin;
    s.footwear = Footwear::Boots;
    s.hat = Hat::Cap;
    s.apron = Apron::None;
    s.trim.reset();
    s.hat_colour = rng.vary(rgb(122, 124, 132), 0.04, 0.06);
    s.main_colour = rng.vary(rgb(154, 47, 40), 0.04, 0.08);
    s.linen = rng.vary(rgb(138, 140, 144), 0.04, 0.05);
    s.second_colour = rng.vary(rgb(74, 64, 56), 0.04, 0.1);
  }
  // Comes after the uniform so that the kettle hat and mail-coloured linen replace the uniform's,
  // while its main colour stays. It also clears a sack imposed above.
  if (o.armed <= 1) {
    s.mail = 1;
    s.hat = Hat::Kettle;
    s.shield = o.armed;
    s.scabbard = o.scabbard;
    s.sack = 0;
    s.hat_colour = rng.vary(rgb(110, 112, 120), 0.04, 0.06);
    s.linen = rng.vary(rgb(124, 128, 136), 0.04, 0.04);
  }
}

}  // namespace

std::uint32_t stream_state(std::uint32_t seed) {
  // Seed 2 gives 5308871522, less 2^32 = 1013904226. Products above 2^53 are rounded to what a
  // double can hold; exact integer arithmetic would give many large seeds another state and so
  // another person.
  const double product = std::trunc(static_cast<double>(seed) * 2654435761.0);
  return ov_base::saturating_cast<std::uint32_t>(std::fmod(product, 4294967296.0));
}

Colour cloth_colour(double dyed_chance, std::uint32_t& state) {
  // The stream works on a copy of the state; writing it back lets the caller's next draw continue
  // where this one ended.
  Stream rng(state);
  const Colour colour = rng.cloth(dyed_chance);
  state = rng.state();
  return colour;
}

Appearance draw_appearance(std::uint32_t seed, std::uint8_t kind, const AppearanceOverrides& overrides) {
  Appearance s;
  s.seed = seed;
  s.kind = kind;
  Stream rng(stream_state(seed));
  draw_body(s, rng, overrides);
  draw_hair(s, rng);
  draw_clothes(s, rng);
  draw_hat(s, rng);
  draw_rest(s, rng);
  if (is_child(overrides)) grow_down(s);
  apply_overrides(s, rng, overrides);
  return s;
}

}  // namespace ov_assets::figures::appearance
