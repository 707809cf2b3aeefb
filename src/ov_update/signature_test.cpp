/*
 * Checks that verify_manifest accepts a manifest only when the detached signature fits its exact
 * bytes and the key, and that a correctly signed document must still parse and name the right
 * platform. Each test builds a manifest text, signs it with a fresh key and hands both over as raw
 * bytes. The last test covers the decoding of the built-in key, which ends the process on
 * malformed text instead of returning an error.
 */
#include "ov_update/signature.hpp"

#include "ov_update/testing/release.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace ov_update {
namespace {

using testing::Release;
using testing::SigningKey;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The span borrows the string's memory. A temporary such as key.sign(manifest) lives until the end
// of the full expression, long enough for the call it is passed to, but a span kept in a variable
// would dangle.
std::span<const std::uint8_t> span_of(const std::string& text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// S + L, where L is the order of Ed25519's group: the same scalar modulo L, but not canonical.
std::string with_s_plus_l(std::string signature) {
  // Stored least significant byte first, as S is in bytes 32 to 63 of the signature, so both can
  // be added index by index.
  static constexpr std::uint8_t kL[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                          0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                          0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    // Without the cast a char of 0x80 or more could count as negative. Example: 0xff + 0xed gives
    // 0x1ec, so 0xec is stored and 1 is carried.
    const unsigned sum = static_cast<std::uint8_t>(signature[32 + i]) + kL[i] + carry;
    signature[32 + i] = static_cast<char>(sum & 0xFF);
    carry = sum >> 8;
  }
  return signature;
}

TEST(VerifyManifest, AcceptsTheSignedBytesAndKeepsThem) {
  const SigningKey key;
  const std::string manifest = Release(4).file("a", "x").json();
  const auto verified = verify_manifest(bytes_of(manifest), span_of(key.sign(manifest)), key.public_key());
  ASSERT_TRUE(verified.has_value()) << verified.error().text();
  EXPECT_EQ(verified->version, 4u);
  EXPECT_EQ(verified->bytes, bytes_of(manifest));
}

TEST(VerifyManifest, RefusesEveryForgedOrBrokenSignature) {
  const SigningKey key;
  const SigningKey other;
  const std::string manifest = Release(4).json();
  const std::string good = key.sign(manifest);
  // A key of small order (the neutral point, y = 1), R the same point and S = 0: [S]B - [k]A equals R for
  // every message, so only the refusal of small-order points stops it.
  PublicKey neutral{};
  neutral[0] = 1;
  std::string small_order(64, '\0');
  small_order[0] = 1;
  struct Case {
    const char* name;
    std::string message;
    std::string signature;
    PublicKey key;
  };
  // Each row must fail on its own account. The replaced byte at index 2 turns "platform" into
  // "qlatform".
  const Case cases[] = {
      {"a byte added", manifest + "\n", good, key.public_key()},
      {"a byte changed", std::string(manifest).replace(2, 1, "q"), good, key.public_key()},
      {"63 bytes", manifest, good.substr(0, 63), key.public_key()},
      {"65 bytes", manifest, good + "x", key.public_key()},
      {"zeros", manifest, std::string(64, '\0'), key.public_key()},
      {"S + L", manifest, with_s_plus_l(good), key.public_key()},
      {"another key", manifest, good, other.public_key()},
      {"small-order key and R", manifest, small_order, neutral},
  };
  for (const Case& c : cases) {
    const auto verified = verify_manifest(bytes_of(c.message), span_of(c.signature), c.key);
    ASSERT_FALSE(verified.has_value()) << c.name;
    EXPECT_EQ(verified.error().text(), "the manifest's signature is wrong") << c.name;
  }
}

TEST(VerifyManifest, RefusesAnotherPlatformNamingBoth) {
  const SigningKey key;
  // These manifests are properly signed, so the refusal comes from the platform check; the capital
  // L shows that the comparison is case-sensitive.
  for (const char* platform : {"windows-x86_64", "Linux-x86_64"}) {
    const std::string manifest = Release(4, platform).json();
    const auto verified = verify_manifest(bytes_of(manifest), span_of(key.sign(manifest)), key.public_key());
    ASSERT_FALSE(verified.has_value());
    EXPECT_EQ(verified.error().text(), fmt::format("unreadable: a manifest for {}, not linux-x86_64", platform));
  }
}

TEST(VerifyManifest, ASignedDocumentThatIsNotAManifestGivesTheReadersError) {
  const SigningKey key;
  const std::string text = "not json";
  const auto verified = verify_manifest(bytes_of(text), span_of(key.sign(text)), key.public_key());
  ASSERT_FALSE(verified.has_value());
  EXPECT_EQ(verified.error().kind(), UpdateError::Kind::Unreadable);
}

TEST(DecodePublicKeyDeathTest, AnythingButLowerCaseHexStops) {
  EXPECT_EQ(decode_public_key(std::string(62, '0') + "0f")[31], 0x0f);
  // Here the length is right, so the capital F alone causes the stop; the next line has valid
  // digits but too few.
  EXPECT_DEATH(decode_public_key(std::string(63, '0') + "F"), "PUBLIC_KEY is 64 hex digits");
  EXPECT_DEATH(decode_public_key("00"), "PUBLIC_KEY is 64 hex digits");
}

}  // namespace
}  // namespace ov_update
