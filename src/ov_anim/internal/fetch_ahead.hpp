// This file defines `fetch_ahead`, which asks the memory for every cache line of a block at once, to be read (or
// written) soon. A figure's lists (poses, fit, palette) lie in their own heap blocks of a few cache lines each:
// in a crowd larger than the caches, fetching them one after the other as the arithmetic reaches them leaves
// the processor waiting for each in turn, while asking for all of them first lets the memory fetch them side by
// side. A hint only: it changes no value and never faults.
#pragma once

#include "ov_anim/pose.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov_anim::internal {

// Every cache line of the `bytes` bytes from `at`; `write` when they are to be written.
template <bool write = false>
inline void fetch_ahead(const void* at, std::size_t bytes) {
  if (bytes == 0) return;
  const auto first = reinterpret_cast<std::uintptr_t>(at) & ~std::uintptr_t{63};
  const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(at) + bytes - 1;
  for (std::uintptr_t line = first; line <= last; line += 64) {
    __builtin_prefetch(reinterpret_cast<const void*>(line), write ? 1 : 0, 3);
  }
}

template <bool write = false, typename T>
inline void fetch_ahead(const std::vector<T>& list) {
  fetch_ahead<write>(list.data(), list.size() * sizeof(T));
}

template <bool write = false>
inline void fetch_ahead(const Pose& pose) {
  fetch_ahead<write>(pose.rotations);
  fetch_ahead<write>(pose.offsets);
  fetch_ahead<write>(pose.scales);
}

template <bool write = false>
inline void fetch_ahead(const ModelPose& pose) {
  fetch_ahead<write>(pose.positions);
  fetch_ahead<write>(pose.rotations);
  fetch_ahead<write>(pose.scales);
}

}  // namespace ov_anim::internal
