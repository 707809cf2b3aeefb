// This file defines the pad's button bits as the platform's pad state numbers them (`pressed`, `held`): the
// fixed pad mapping of the action step and the wheel read them, and the play flow's screens test them.
#pragma once

#include <cstdint>

namespace ov_app::controls::pad_bits {

inline constexpr std::uint32_t kA = 1u << 0;
inline constexpr std::uint32_t kB = 1u << 1;
inline constexpr std::uint32_t kX = 1u << 2;
inline constexpr std::uint32_t kY = 1u << 3;
inline constexpr std::uint32_t kLb = 1u << 4;
inline constexpr std::uint32_t kRb = 1u << 5;
inline constexpr std::uint32_t kLt = 1u << 6;
inline constexpr std::uint32_t kRt = 1u << 7;
inline constexpr std::uint32_t kView = 1u << 8;
inline constexpr std::uint32_t kMenu = 1u << 9;
inline constexpr std::uint32_t kLeftStick = 1u << 10;
inline constexpr std::uint32_t kRightStick = 1u << 11;
inline constexpr std::uint32_t kUp = 1u << 12;
inline constexpr std::uint32_t kDown = 1u << 13;
inline constexpr std::uint32_t kLeft = 1u << 14;
inline constexpr std::uint32_t kRight = 1u << 15;
inline constexpr std::uint32_t kDPad = kUp | kDown | kLeft | kRight;

}  // namespace ov_app::controls::pad_bits
