// This file defines `stable_sort_small`, the stable sort of the short lists a tick orders: it sorts in place,
// taking no memory, where `std::stable_sort` takes a buffer from the heap on every call.
//
//   ov_base::stable_sort_small(rows, [](const Row& a, const Row& b) { return a.id < b.id; });
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace ov_base {

// Sorts [first, last) by `less` (a strict weak order), keeping equal elements in their order. A run of at
// most `in_place_limit` elements is sorted in place: each element out of order is rotated in after the last
// one not above it. A longer run goes to `std::stable_sort`. A stable sort has one result, so both give it.
template <class It, class Less>
void stable_sort_small(It first, It last, Less less, std::size_t in_place_limit = 256) {
  if (last - first > static_cast<std::ptrdiff_t>(in_place_limit)) {
    std::stable_sort(first, last, less);
    return;
  }
  for (It it = first; it != last; ++it) {
    if (it == first || !less(*it, *std::prev(it))) continue;
    std::rotate(std::upper_bound(first, it, *it, less), it, std::next(it));
  }
}

template <class Range, class Less>
void stable_sort_small(Range& range, Less less, std::size_t in_place_limit = 256) {
  stable_sort_small(std::begin(range), std::end(range), less, in_place_limit);
}

}  // namespace ov_base
