// This file defines `make_notices`, the day's notices of one board place: a pure function of the place, the
// day, the world seed, the realm and trade tables, the camps and the tuning, so the board view and the take
// action, which both call it, always see the same list. The notices are drawn from a small deterministic
// stream seeded by (day, place, seed), never from a stored random state.
#pragma once

#include "ov_sim/records/postings.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::systems::postings {

// The notices of board place `place` for `day`, in the order made: at most `notices_max` and never more than
// eight. Camp notices consider the first `camp_limit` camps only. A place past the realm's places stops the
// program.
std::vector<Notice> make_notices(const PostingsContext& context, std::uint64_t camp_limit, std::uint32_t place,
                                 std::uint32_t day);

// The camp limit the notices use: `Postings::camp_limit` when set, else the number of camps.
std::uint64_t notice_camp_limit(const Postings& postings, const foes::camps::Camps& camps);

// The short finaliser the notices hash with: the notice stream's seed, and the per-notice choices of the
// wording (where the target is drawn, the beast's name).
constexpr std::uint32_t notice_mix(std::uint32_t h) {
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  return h;
}

// A notice id spread before it is mixed with a salt: `notice_mix(notice_id_hash(id) ^ salt)`.
constexpr std::uint32_t notice_id_hash(std::uint32_t id) { return (id ^ 0x9E3779B9u) * 0x85EBCA6Bu; }

// The pay of a notice from its unrounded value: rounded half up, clamped to the u32 range, at least 5 (a
// value below 5.5 pays 5).
std::uint32_t notice_pay(double value);

}  // namespace ov_sim::systems::postings
