// This file defines the bounds check the people rules use wherever a realm or view index must be valid: an
// index past its list is a broken invariant of the data and stops the program with the index and the
// list's length, in the one message every such stop uses.
#pragma once

#include "ov_base/fatal.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov_rules::people {

// Stops the program for index `index` of a list of `len` entries.
[[noreturn]] inline void index_out_of_bounds(std::uint64_t index, std::uint64_t len) {
  ov_base::fatal("index out of bounds: the len is {} but the index is {}", len, index);
}

// The entry `index` of `list`; an index past the list stops the program.
template <class T>
const T& at(const std::vector<T>& list, std::uint64_t index) {
  if (index >= list.size()) index_out_of_bounds(index, list.size());
  return list[static_cast<std::size_t>(index)];
}

}  // namespace ov_rules::people
