/*
 * Checks `stable_sort_small` on seeded random lists against the result of `std::stable_sort`, and
 * on an iterator range that leaves out both ends of a list.
 */
#include "ov_base/sorting.hpp"

#include "ov_base/random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ov_base {
namespace {

struct Keyed {
  std::uint32_t key = 0;
  std::uint32_t place = 0;  // where it stood before sorting, to see that equal keys keep their order
  friend bool operator==(const Keyed&, const Keyed&) = default;
};

bool by_key(const Keyed& a, const Keyed& b) { return a.key < b.key; }

TEST(StableSortSmall, GivesTheStableSortsOrderInPlaceAndPastTheLimit) {
  Mulberry32 rng(11);
  // The default limit is 256 elements, so 256 is still sorted by rotation in place and 257 goes to
  // `std::stable_sort`.
  for (const std::size_t size : {0U, 1U, 2U, 7U, 64U, 255U, 256U, 257U, 600U}) {
    // With one key every element ties, so the list must come out unchanged.
    for (const std::uint32_t keys : {1U, 3U, 1000U}) {
      std::vector<Keyed> list(size);
      for (std::size_t i = 0; i < size; ++i) list[i] = Keyed{rng.next_u32() % keys, static_cast<std::uint32_t>(i)};
      std::vector<Keyed> expected = list;
      std::stable_sort(expected.begin(), expected.end(), by_key);
      stable_sort_small(list, by_key);
      EXPECT_EQ(list, expected) << size << " items, " << keys << " keys";
    }
  }
}

TEST(StableSortSmall, SortsAPartOfAList) {
  std::vector<int> list{9, 5, 3, 4, 1, 0};
  // The outer 9 and 0 would change places if the sort touched anything outside its range.
  stable_sort_small(list.begin() + 1, list.end() - 1, [](int a, int b) { return a < b; });
  EXPECT_EQ(list, (std::vector<int>{9, 1, 3, 4, 5, 0}));
}

}  // namespace
}  // namespace ov_base
