/*
 * Each vertex starts from a base colour chosen by its ground kind, and later layers are mixed over
 * it in a fixed order, so a later layer hides an earlier one. Colours stay linear doubles until
 * `pack_word` encodes them; only the spray works on finished words, decoding them again. Region
 * palettes are summed by `region_sums`, and crops and flowers are looked up by plant name. The
 * noise is sampled at world positions, not chunk positions, and nothing is kept between calls.
 */
#include "ov_world/colour_pass.hpp"

#include "ov_world/cover/calm.hpp"
#include "ov_world/cover/plant_kinds.hpp"
#include "ov_world/ground_colours.hpp"
#include "ov_world/ground_grid.hpp"

#include <algorithm>
#include <cmath>

namespace ov_world::ground {
namespace {

using Triple = std::array<double, 3>;

Triple times(const Triple& a, const Triple& b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2]}; }
Triple scale(const Triple& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Triple mix(const Triple& a, const Triple& b, double t) {
  return {lerp(a[0], b[0], t), lerp(a[1], b[1], t), lerp(a[2], b[2], t)};
}
Triple widen(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }

struct CropColour {
  std::string_view name;
  Triple colour;
};
// Linear colours, matched by name, so the order of rows is free. A crop without a row leaves the
// ground colour as it was.
constexpr std::array<CropColour, 8> kCrops{{{"rye", {0.37, 0.32, 0.14}},
                                            {"hay", {0.3, 0.34, 0.085}},
                                            {"oats", {0.35, 0.34, 0.11}},
                                            {"flax", {0.17, 0.27, 0.22}},
                                            {"barley", {0.42, 0.31, 0.08}},
                                            {"turnip", {0.1, 0.18, 0.045}},
                                            {"stubble", {0.37, 0.3, 0.13}},
                                            {"cabbage", {0.13, 0.22, 0.15}}}};

// Returns a pointer into the static table, so it stays valid; null means an index past the plant
// kinds or a plant with no crop colour. The range check must come before `plant_kind` is asked.
const Triple* crop_colour(std::uint64_t plant) {
  if (plant >= cover::kPlantKindCount) return nullptr;
  const std::string_view name = cover::plant_kind(plant).name;
  for (const CropColour& crop : kCrops) {
    if (crop.name == name) return &crop.colour;
  }
  return nullptr;
}

Triple flower(std::uint16_t kind) {
  if (kind >= cover::kPlantKindCount) return widen(flower_colour(""));
  return widen(flower_colour(cover::plant_kind(kind).name));
}

// The region sums at world (x, z): the regions around the point by their weights, or the one cell under it.
GroundTintSums region_sums(const GroundInputs& in, std::string_view own_region, double x, double z, double nr) {
  GroundTintSums sums;
  // Set before the first `region_ground_tint` call, so every branch below passes the noise along
  // inside the sums.
  sums.v = nr;
  // Without a region map the vertex's own ground kind stands in as the single region, at full
  // share.
  if (in.regions == nullptr) {
    region_ground_tint(sums, own_region, 1.0f);
    return sums;
  }
  const regions::RegionWeights weights = in.regions->weights_at(x, z);
  if (weights.sum > 0.0) {
    for (std::size_t bin = 0; bin < regions::kCodes; ++bin) {
      if (weights.weights[bin] > 0.0) {
        // Dividing by the sum turns weights into shares: 3 and 1 with a sum of 4 go in as 0.75 and
        // 0.25. The test on the sum above keeps the division from zero.
        region_ground_tint(sums, in.regions->name_of(bin), static_cast<float>(weights.weights[bin] / weights.sum));
      }
    }
  } else {
    region_ground_tint(sums, in.regions->name_of(in.regions->code_at(x, z)), 1.0f);
  }
  return sums;
}

// Red, green and blue are sRGB encoded, while alpha is a share and goes in as it is. Each byte is
// cast to the 32-bit unsigned word before its shift, because 255 shifted by 24 does not fit a
// signed int.
ColourWord pack_word(const Triple& colour, double alpha) {
  return static_cast<ColourWord>(unit_byte(srgb_encode(colour[0]))) |
         static_cast<ColourWord>(unit_byte(srgb_encode(colour[1]))) << 8 |
         static_cast<ColourWord>(unit_byte(srgb_encode(colour[2]))) << 16 |
         static_cast<ColourWord>(unit_byte(alpha)) << 24;
}

// The spray of the falls: each colour byte decoded, darkened by up to 45 % and encoded again.
void spray(const GroundInputs& in, std::vector<ColourWord>& out) {
  for (std::size_t r = 0; r < kSide; ++r) {
    for (std::size_t c = 0; c < kSide; ++c) {
      const std::size_t k = r * kSide + c;
      const double f = segment_influence_at(in.falls, in.x0 + static_cast<double>(c), in.chunk.heights[k],
                                            in.z0 + static_cast<double>(r));
      // Written as a negation so that a NaN influence is skipped too. Skipped words keep their
      // exact bits, with no decode and encode.
      if (!(f > 0.0)) continue;
      // An influence of 0.5 keeps 0.775 of the light; from 1 upwards it stays at 0.55.
      const double keep = 1.0 - 0.45 * std::min(f, 1.0);
      std::array<std::uint8_t, 4> bytes = word_bytes(out[k]);
      // The factor applies to linear light, hence the decode first. The loop stops at three bytes,
      // so the rock share passes through unchanged.
      for (std::size_t i = 0; i < 3; ++i) bytes[i] = unit_byte(srgb_encode(srgb_decode(bytes[i] / 255.0) * keep));
      out[k] = static_cast<ColourWord>(bytes[0]) | static_cast<ColourWord>(bytes[1]) << 8 |
               static_cast<ColourWord>(bytes[2]) << 16 | static_cast<ColourWord>(bytes[3]) << 24;
    }
  }
}

}  // namespace

// Each cast keeps the low eight bits, which undoes the shifts of `pack_word` on a host of any byte
// order: 0x80402010 gives 0x10, 0x20, 0x40, 0x80.
std::array<std::uint8_t, 4> word_bytes(ColourWord word) {
  return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
          static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
}

// The layer arrays are indexed directly and must have an entry for each vertex. Ground kinds,
// classes and water may be shorter: a vertex past their end counts as kind 0, not heather and dry.
void colour_ground(const GroundInputs& in, std::vector<ColourWord>& out) {
  const chunk_data::ChunkData& chunk = in.chunk;
  const cover::GroundLayers& layers = in.layers;
  const std::span<const std::uint8_t> kinds = chunk.ground_a;
  const std::span<const std::uint8_t> classes = chunk.ground_b;
  out.assign(kVertices, 0);
  for (std::size_t r = 0; r < kSide; ++r) {
    for (std::size_t c = 0; c < kSide; ++c) {
      const std::size_t k = r * kSide + c;
      const double x = in.x0 + static_cast<double>(c);
      const double z = in.z0 + static_cast<double>(r);
      const std::uint8_t kind = k < kinds.size() ? kinds[k] : 0;
      const bool heather = k < classes.size() && classes[k] == 5;
      const double slope = layers.slope[k];
      const double snow = layers.snow[k];
      const double canopy = layers.shade[k];
      const std::string_view region = cover::ground_kind_name(layers.ground_kind[k]);
      const cover::CropCell& plant = layers.crops[k];
      // The self-comparison is false for NaN, so a NaN water level means dry ground, as does water
      // exactly level with the ground.
      const bool underwater = k < chunk.water.size() && chunk.water[k] == chunk.water[k] &&
                              chunk.water[k] > chunk.heights[k];

      const double b = ripple(x, z);
      // The weights 0.65 and 0.35 add up to 1, so the broad and the fine noise together keep the
      // range of one.
      const double nr = 0.65 * ground_noise(x / 23.0, z / 23.0, 0xc8687c6bu) +
                        0.35 * ground_noise(x / 7.0, z / 7.0, 0x4d76fcdu);
      const GroundTintSums sums = region_sums(in, region, x, z, nr);
      const Triple region_colour = scale(times(widen(sums.grass), widen(sums.tint_a)), b * 0.95);
      // The ripple `b` is already inside `earth`, so the kinds below that multiply by `earth` must
      // not scale by `b` again.
      const Triple earth{0.12 * b, 0.094 * b, 0.07 * b};
      const Triple grey{0.17 * b, 0.17 * b, 0.17 * b};
      const Triple bank_earth = times(Triple{0.62, 0.5, 0.36}, earth);

      Triple colour = region_colour;
      double alpha = 1.0;
      bool patch = false;
      // A case that does not set alpha keeps the full rock share of 1. Setting `patch` marks stony
      // kinds on which the region colour may grow back after the switch.
      switch (kind) {
        case 0:
          if (underwater) {
            colour = times(Triple{0.45, 0.42, 0.36}, earth);
          } else {
            // The ramp to grey runs from slope 0.4 to 0.7; a slope of 0.55 puts 0.5 into `smooth`.
            colour = mix(region_colour, grey, smooth((slope - 0.4) / 0.3));
            if (layers.shore[k] != 0) {
              // The factors add up to 1.28, so this is not a mix: with b = 1, a red of 0.1 becomes
              // 0.03 + 0.98 × 0.0744, about 0.103.
              colour = {0.3 * colour[0] + 0.98 * bank_earth[0], 0.3 * colour[1] + 0.98 * bank_earth[1],
                        0.3 * colour[2] + 0.98 * bank_earth[2]};
            }
          }
          break;
        case 1: break;
        case 2: colour = bank_earth; break;
        case 3: colour = scale(Triple{0.3, 0.22, 0.12}, b), alpha = 0.6; break;
        case 4:
        case 10: colour = grey, alpha = 0.0, patch = true; break;
        case 5: {
          const double f = 0.25 + 0.5 * smooth(4.0 * (ground_noise(x / 9.0, z / 9.0, 0x7214b1u) - 0.5));
          colour = mix(region_colour, scale(Triple{0.15, 0.085, 0.035}, b), f);
          break;
        }
        case 6: {
          const double f = 0.2 + 0.4 * smooth((ground_noise(x / 11.0, z / 11.0, 0x9ea98e62u) - 0.45) / 0.25);
          colour = scale(mix(Triple{0.1, 0.062, 0.035}, scale(region_colour, 0.8), f), b);
          break;
        }
        case 7: alpha = 0.5; break;
        // The same white as the snow layer below; the floor of 0.9 limits how far the ripple can
        // darken it.
        case 8: colour = scale(Triple{0.66, 0.69, 0.75}, std::max(b, 0.9)), alpha = 0.4; break;
        case 9: colour = scale(Triple{0.3, 0.11, 0.055}, b), alpha = 0.0, patch = true; break;
        case 11: colour = scale(Triple{0.2, 0.19, 0.165}, b), alpha = 0.0, patch = true; break;
        case 12: colour = {0.5, 0.6, 0.68}, alpha = 0.0; break;
        case 13: {
          const double q = 0.9 + 0.2 * ground_noise(x / 1.3, z / 1.3, 0x39be83bbu);
          colour = scale(times(Triple{0.728, 0.52, 0.364}, earth), q), alpha = 0.3;
          break;
        }
        case 14: {
          const double q = 0.88 + 0.22 * ground_noise(x / 6.0, z / 6.0, 0xd7f5fd6cu);
          colour = scale(times(Triple{1.28, 1.08, 0.52}, earth), q), alpha = 0.3;
          break;
        }
        case 15: {
          const double q = 0.9 + 0.2 * ground_noise(x / 3.0, z / 3.0, 0x1464f0ceu);
          colour = scale(times(Triple{1.014, 0.858, 0.65}, earth), q), alpha = 0.2;
          break;
        }
        case 16: {
          const double q = 0.84 + 0.3 * ground_noise(x / 0.9, z / 0.9, 0xb29c6a7fu);
          colour = scale(Triple{0.2, 0.19, 0.17}, q), alpha = 0.0;
          break;
        }
        case 17:
          colour = {1.15 * region_colour[0], 1.04 * region_colour[1], 0.6 * region_colour[2]}, alpha = 0.3;
          break;
        default: break;  // above 17: the region colour
      }

      if (patch && sums.red > 0.0f) {
        // The region colour returns on gentle ground and fades out between slopes 0.5 and 0.9.
        // Alpha stays at the 0 set by the kind.
        const double w = sums.red * (1.0 - smooth((slope - 0.5) / 0.4));
        colour = mix(colour, region_colour, w);
      }
      // Snow goes on before trails, crops and heather, so those show through it. Ground under
      // water and kind 12 take none.
      if (!underwater && kind != 12) colour = mix(colour, Triple{0.66, 0.69, 0.75}, snow);

      const double tr = trail_share(kinds, r, c);
      if (tr > 0.05) {
        // The trail colour ramps in from a share of 0.2 to 0.75, but the cap on alpha below
        // already applies from 0.05.
        const double k_trail = smooth((tr - 0.2) / 0.55);
        const double f = 0.6 + 0.4 * smooth((ground_noise(x / 6.0, z / 6.0, 0x5375f51u) - 0.3) / 0.4);
        // Darkens the middle of a trail: the ramp runs from 0.72 to 0.95, so a share of 0.835
        // gives `smooth` 0.5.
        const double p = 0.6 * smooth((tr - 0.72) / 0.23);
        const double q = 0.9 + 0.22 * ground_noise(x / 1.7, z / 1.7, 0xa36ed902u);
        const Triple e = mix(mix(Triple{0.497, 0.287, 0.107}, Triple{0.275, 0.153, 0.058}, f),
                             Triple{0.238, 0.117, 0.045}, p);
        // Averaging with 1 halves the strength of the region's tint: 0.6 becomes 0.8.
        const Triple t{(sums.tint_b[0] + 1.0) / 2.0, (sums.tint_b[1] + 1.0) / 2.0, (sums.tint_b[2] + 1.0) / 2.0};
        const Triple trail = scale(Triple{0.88 * t[0] * e[0], t[1] * e[1], 1.2 * t[2] * e[2]}, 0.38 * q * b);
        colour = mix(colour, trail, k_trail);
        // The minimum keeps kinds that already have a lower rock share, such as 0, from being
        // raised to 0.5.
        alpha = std::min(alpha, 0.5);
      }

      // The flower branch hangs on this test, so a planted vertex gets no flower tint even when
      // its crop has no colour.
      if (plant.planted == 1) {
        if (const Triple* crop = crop_colour(plant.crop)) {
          // The crop fades in from an edge value of -0.5 to 1.0; at 0.25 `smooth` receives 0.5.
          const double w = 0.85 * smooth((plant.edge + 0.5) / 1.5);
          const double g = 0.9 + 0.2 * ground_noise(x / 5.5, z / 5.5, 0x46e95f6cu);
          colour = mix(colour, scale(*crop, g), w);
        }
      } else if (kind == 0 || kind == 1) {
        // Uses the cover layers' own seed and ground kind name, so the tint lies in the patches
        // the cover code finds from the same values.
        const cover::calm::CalmPick pick = cover::calm::calm_pick(region, x, z, layers.seed);
        if (pick.tag != 2) {
          Triple tint = flower(pick.first_kind);
          if (pick.tag == 1) {
            const double m = 0.35 * smooth((ground_noise(x / 4.5, z / 4.5, 0x3aae5a85u) - 0.35) / 0.35);
            tint = mix(tint, flower(pick.second_kind), m);
          }
          // With strength 1 and the snow and slope factors at 1, the tint weighs 0.34 in the open
          // and 0.102 under full canopy; heather cuts either to a fifth.
          const double w = pick.strength * 0.34 * (1.0 - snow) * (1.0 - smooth((slope - 0.4) / 0.3)) *
                           (heather ? 0.2 : 1.0) * (1.0 - 0.7 * canopy);
          colour = mix(colour, scale(tint, b), w);
        }
      }

      // Mixed in last and whatever the ground kind, so heather also tints trails and crops.
      if (heather) {
        const double h = 0.6 * ground_noise(x / 28.0, z / 28.0, 0xc50a52e9u) +
                         0.4 * ground_noise(x / 7.7, z / 7.7, 0x6341cc9au);
        const double t = 0.15 + 0.3 * smooth((h - 0.46) / 0.2);
        colour = mix(colour, scale(Triple{0.16, 0.05, 0.13}, b), t);
      }
      out[k] = pack_word(colour, alpha);
    }
  }
  // Runs after the loop because it rewrites packed words. It reads a height for each vertex, hence
  // the size test.
  if (in.falls_near && chunk.heights.size() == kVertices) spray(in, out);
}

}  // namespace ov_world::ground
