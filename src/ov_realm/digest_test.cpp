// A digest of the realm writer's sample as the decoder reads it back. The expected value pins the decoded
// record bit for bit, so a rework of the readers that changes any decoded value shows here. The record is
// hashed through the test writer's section payloads, which write every stored field one at a time in the
// file's own resolution (the sample's values lie on that grid, so nothing is rounded away), and then the
// lists the decoder derives itself.
#include "ov_base/testing/digest.hpp"

#include "ov_realm/decode.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_realm/sample/sample_realm.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ov_realm {
namespace {

using ov_base::testing::Digest;

void add_lists(Digest& d, const std::vector<std::vector<std::uint32_t>>& lists) {
  d.word(lists.size());
  for (const auto& list : lists) {
    d.word(list.size());
    for (const std::uint32_t v : list) d.word(v);
  }
}

// The digest of a decoded record: every section payload the test writer makes of it, then the derived
// per-place lists and the word table.
std::uint64_t digest_of(const Realm& realm) {
  Digest d;
  for (const sample::Section& s : sample::realm_sections(realm)) {
    d.word(s.tag);
    d.word(s.payload.size());
    d.bytes(s.payload);
  }
  add_lists(d, realm.places_persons);
  add_lists(d, realm.places_households);
  const RealmWords& w = realm.words();
  for (const std::uint32_t word :
       {w.cell, w.pallet, w.watch_house, w.city_gate, w.city, w.churchyard, w.priest, w.watchman, w.guard, w.merchant,
        w.head, w.inn, w.camp, w.waystone, w.porch, w.sleep, w.none})
    d.word(word);
  return d.value();
}

TEST(RealmDigest, TheSampleDecodesToTheSameRecord) {
  const auto realm = decode::decode_realm(sample::encode_realm(sample::sample_realm()));
  ASSERT_TRUE(realm.has_value()) << realm.error();
  EXPECT_EQ(digest_of(*realm), 18345297561942929927u);
}

// A body of a few megabytes comes out of the inflate in several steps, and its large sections are read
// while they are still arriving.
TEST(RealmDigest, ALargeRealmDecodesToTheSameRecord) {
  const Realm large = sample::large_realm({.places = 200, .buildings_per_place = 2, .persons = 3000, .seed = 3});
  const auto body = sample::realm_body(sample::realm_sections(large));
  ASSERT_GT(body.size(), 2u << 20);
  const auto realm = decode::decode_realm(sample::realm_file(body));
  ASSERT_TRUE(realm.has_value()) << realm.error();
  EXPECT_EQ(digest_of(*realm), 6671803731853612192u);
}

}  // namespace
}  // namespace ov_realm
