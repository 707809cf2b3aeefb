// This file defines the particle kind table of the effects presenter: `particle_kinds`, the 68 records the
// renderer's particle system keeps in its emitter buffer (one `ov_render::particles::Emitter` of 144 bytes
// each, 9,792 bytes in all). A request's kind is an index into it; the names beside the indices below are
// the ones the effect sources use.
#pragma once

#include "ov_render/face/particles.hpp"

#include <cstdint>
#include <span>

namespace ov_app::effects {

inline constexpr std::uint32_t kKindCount = 68;

// Kinds the sources name.
inline constexpr std::uint32_t kHitSparks = 0;
inline constexpr std::uint32_t kSplashDrops = 4;
inline constexpr std::uint32_t kSplashRing = 6;
inline constexpr std::uint32_t kEmbers = 8;
inline constexpr std::uint32_t kBodyFlames = 10;
inline constexpr std::uint32_t kSmallBodyFlames = 11;
inline constexpr std::uint32_t kFireFlames = 12;
inline constexpr std::uint32_t kFireSparks = 13;
inline constexpr std::uint32_t kFlameSmoke = 14;
inline constexpr std::uint32_t kFireGlow = 15;
inline constexpr std::uint32_t kFrostBreath = 41;
inline constexpr std::uint32_t kFrostSparkles = 42;
inline constexpr std::uint32_t kDustPuff = 49;
inline constexpr std::uint32_t kStepDust = 50;
inline constexpr std::uint32_t kGlint = 54;
inline constexpr std::uint32_t kLightChimneySmoke = 61;
inline constexpr std::uint32_t kChimneySmoke = 62;
inline constexpr std::uint32_t kDarkChimneySmoke = 63;
inline constexpr std::uint32_t kFireflies = 64;
inline constexpr std::uint32_t kWoodlandLights = 65;
inline constexpr std::uint32_t kTreeWisps = 66;
inline constexpr std::uint32_t kFallingLeaves = 67;

// The 68 kind records in kind order; never destroyed.
std::span<const ov_render::particles::Emitter> particle_kinds();

}  // namespace ov_app::effects
