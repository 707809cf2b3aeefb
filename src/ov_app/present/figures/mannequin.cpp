/*
 * Turns a person's key into a set of four colours: three are table entries chosen by hashing the
 * key on separate channels, and the fourth is constant. Nothing is stored here, so a look can be
 * asked for again instead of being kept.
 */
#include "ov_app/present/figures/mannequin.hpp"

#include "ov_anim/motion.hpp"

#include <array>
#include <cstddef>

namespace ov_app::figures {

namespace {

// A draw in [lo, hi) from the seed and a channel.
float draw(std::uint32_t seed, std::uint32_t channel, float lo, float hi) {
  return lo + (hi - lo) * ov_anim::hash(static_cast<std::int32_t>(seed), channel * 0x9E3779B1u + 0x7F4A7C15u);
}

}  // namespace

ov_render::figures::FigureLook person_look(std::uint32_t key) {
  constexpr std::array<ov_render::figures::Rgb, 4> kSkins{{{0.86f, 0.66f, 0.52f},
                                                           {0.74f, 0.53f, 0.4f},
                                                           {0.55f, 0.38f, 0.27f},
                                                           {0.93f, 0.76f, 0.64f}}};
  constexpr std::array<ov_render::figures::Rgb, 6> kCloth{{{0.55f, 0.18f, 0.14f},
                                                           {0.22f, 0.32f, 0.55f},
                                                           {0.36f, 0.45f, 0.22f},
                                                           {0.62f, 0.55f, 0.38f},
                                                           {0.42f, 0.3f, 0.22f},
                                                           {0.5f, 0.5f, 0.52f}}};
  const auto pick = [&](std::uint32_t channel, std::size_t n) {
    // The upper bound stays under 1 so that the truncated product stays below n: with the six
    // cloths the largest draw gives 5.9994, index 5.
    return static_cast<std::size_t>(draw(key, channel, 0.0f, 0.9999f) * static_cast<float>(n));
  };
  ov_render::figures::FigureLook look;
  // Shirt and trousers draw from one table on separate channels, so both can come out the same
  // cloth.
  look.tints = {kSkins[pick(11, kSkins.size())], kCloth[pick(12, kCloth.size())], kCloth[pick(13, kCloth.size())],
                {0.2f, 0.14f, 0.1f}};
  return look;
}

}  // namespace ov_app::figures
