// A digest of the realm writer's sample as the decoder reads it back. The expected value pins the decoded
// record bit for bit, so a rework of the readers that changes any decoded value shows here. The record is
// hashed through the test writer's section payloads, which write every stored field one at a time in the
// file's own resolution (the sample's values lie on that grid, so nothing is rounded away), and then the
// lists the decoder derives itself.
#include "ov_realm/decode.hpp"

#include "ov_realm/testing/realm_writer.hpp"
#include "ov_realm/testing/sample_realm.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

namespace ov_realm {
namespace {

// FNV-1a over bytes.
class Digest {
 public:
  void byte(std::uint8_t b) {
    hash_ ^= b;
    hash_ *= 0x100000001B3u;
  }
  void bytes(std::span<const std::uint8_t> data) {
    for (const std::uint8_t b : data) byte(b);
  }
  void word(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325u;
};

void add_lists(Digest& d, const std::vector<std::vector<std::uint32_t>>& lists) {
  d.word(lists.size());
  for (const auto& list : lists) {
    d.word(list.size());
    for (const std::uint32_t v : list) d.word(v);
  }
}

TEST(RealmDigest, TheSampleDecodesToTheSameRecord) {
  const auto realm = decode::decode_realm(testing::encode_realm(testing::sample_realm()));
  ASSERT_TRUE(realm.has_value()) << realm.error();
  Digest d;
  for (const testing::Section& s : testing::realm_sections(*realm)) {
    d.word(s.tag);
    d.word(s.payload.size());
    d.bytes(s.payload);
  }
  add_lists(d, realm->places_persons);
  add_lists(d, realm->places_households);
  const RealmWords& w = realm->words();
  for (const std::uint32_t word : {w.cell, w.pallet, w.watch_house, w.city_gate, w.city, w.churchyard, w.priest,
                                   w.watchman, w.guard, w.merchant, w.head, w.inn, w.camp, w.waystone, w.porch,
                                   w.sleep, w.none})
    d.word(word);
  EXPECT_EQ(d.value(), 18345297561942929927u);
}

}  // namespace
}  // namespace ov_realm
