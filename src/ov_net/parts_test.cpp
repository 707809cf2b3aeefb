/*
 * Tests joining by passing hand-made parts, and then recorded ones, to a fresh Parts and looking
 * at what each accept returns. Order matters within a test, since every accepted part changes what
 * the next one is compared with. The joined bytes are views into the Parts object, so they are
 * copied before comparing.
 */
#include "ov_net/parts.hpp"

#include "ov_net/codec/messages.hpp"
#include "ov_net/testing/recorded_messages.hpp"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace ov_net::parts {
namespace {

using codec::Bytes;
using codec::host::SnapshotPart;

// Takes the index, count and bytes before the second and third numbers, unlike SnapshotPart
// itself, so that tests can leave those two at 0.
SnapshotPart part(std::uint32_t number, std::uint8_t index, std::uint8_t count, Bytes bytes, std::uint32_t second = 0,
          std::uint32_t third = 0) {
  return SnapshotPart{number, second, third, index, count, std::move(bytes)};
}

// No joined message gives empty bytes too, so where the difference matters the optional itself
// must be checked.
Bytes joined_bytes(const std::optional<Joined>& j) { return j ? Bytes(j->bytes.begin(), j->bytes.end()) : Bytes{}; }

TEST(Parts, JoinTwoPartsInEitherOrderAndIgnoreRepeats) {
  for (const bool reversed : {false, true}) {
    Parts parts;
    const SnapshotPart first = part(5, 0, 2, {1, 2}, 7, 8);
    const SnapshotPart second = part(5, 1, 2, {3}, 7, 9);
    EXPECT_FALSE(parts.accept(reversed ? second : first));
    const auto joined = parts.accept(reversed ? first : second);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined_bytes(joined), (Bytes{1, 2, 3}));
    EXPECT_EQ(joined->number, 5u);
    EXPECT_EQ(joined->second, 7u);
    // The numbers are those of the first part accepted.
    EXPECT_EQ(joined->third, reversed ? 9u : 8u);
    // The message is complete by now, so a repeat must not hand it out a second time.
    EXPECT_FALSE(parts.accept(first));
    EXPECT_TRUE(parts.complete());
  }
}

TEST(Parts, ANewerMessageAbandonsTheOlder) {
  Parts parts;
  EXPECT_FALSE(parts.accept(part(5, 0, 2, {1})));
  EXPECT_FALSE(parts.accept(part(6, 0, 2, {2})));
  EXPECT_FALSE(parts.accept(part(5, 1, 2, {3})));  // late part of the abandoned message
  EXPECT_EQ(parts.current(), 6u);
  // The late {3} of message 5 never reached slot 1, so message 6 joins from its own two parts.
  EXPECT_EQ(joined_bytes(parts.accept(part(6, 1, 2, {4}))), (Bytes{2, 4}));
}

TEST(Parts, PartsThatDoNotFitAreIgnoredAndTheCollectedStay) {
  Parts parts;
  EXPECT_FALSE(parts.accept(part(5, 0, 3, {1}, 10)));
  EXPECT_FALSE(parts.accept(part(5, 1, 4, {2}, 10)));   // another count
  EXPECT_FALSE(parts.accept(part(5, 1, 3, {2}, 11)));   // another second number
  EXPECT_FALSE(parts.accept(part(5, 0, 3, {9}, 10)));   // a repeat keeps the first copy
  EXPECT_FALSE(parts.accept(part(5, 1, 3, {2}, 10, 99)));  // another third number is fine
  // Dropped parts set no bits, so this is the third of three, and the repeated {9} has not
  // replaced {1}.
  EXPECT_EQ(joined_bytes(parts.accept(part(5, 2, 3, {3}, 10))), (Bytes{1, 2, 3}));
}

TEST(Parts, AOnePartMessageIsReturnedAtOnce) {
  Parts parts;
  EXPECT_EQ(joined_bytes(parts.accept(part(1, 0, 1, {42}))), (Bytes{42}));
  // A higher number leaves the complete state; slots are reused for the next message.
  EXPECT_EQ(joined_bytes(parts.accept(part(2, 0, 1, {}))), Bytes{});
}

// The parts as the host cuts a payload and writes them (kept in ov_net/testing/recorded_messages.inc).
TEST(Parts, JoinThirtyTwoPartsOfASplitPayload) {
  namespace recorded = testing::recorded;
  const Bytes payload = recorded::split_payload();
  std::vector<SnapshotPart> split;
  for (std::size_t i = 0; i < recorded::kSplitParts; ++i) {
    const auto decoded =
        codec::decode_message(testing::recorded_message(recorded::split_part_name(i)), frame::Lane::Latest);
    ASSERT_TRUE(decoded) << i << ": " << codec::name(decoded.error());
    ASSERT_TRUE(std::holds_alternative<SnapshotPart>(*decoded)) << i;
    split.push_back(std::get<SnapshotPart>(*decoded));
  }
  ASSERT_EQ(split.size(), 32u);
  Parts parts;
  std::optional<Joined> joined;
  // Feeds the parts from index 31 down to 0, so the join must follow the index and not the
  // arrival. Comparing before the decrement ends the loop without the unsigned index wrapping.
  for (std::size_t i = split.size(); i-- > 0;) {
    // With 32 parts every bit of the 32-bit mask is needed, and nothing may come out before the
    // last.
    ASSERT_FALSE(joined);
    joined = parts.accept(split[i]);
  }
  EXPECT_EQ(joined_bytes(joined), payload);
}

TEST(Parts, UncheckedPartsCannotReachOutsideTheSlots) {
  Parts parts;
  // Index 40 is below its count of 50 yet past the slots, so comparing with the count alone would
  // not stop it.
  EXPECT_FALSE(parts.accept(part(1, 40, 50, {1})));
  // The same number and count take the other branch, where the index must be checked before it is
  // used as a shift.
  EXPECT_FALSE(parts.accept(part(1, 33, 50, {1})));
  EXPECT_FALSE(parts.accept(part(2, 0, 0, {1})));
}

}  // namespace
}  // namespace ov_net::parts
