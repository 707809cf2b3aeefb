#include "ov_update/signature.hpp"

#include "ov_base/fatal.hpp"

#include <fmt/format.h>
#include <sodium.h>

namespace ov_update {
namespace {

// libsodium must be initialised once before use; its verification itself needs nothing of it but being
// thread-safe from then on.
void ensure_sodium() {
  static const int ready = sodium_init();
  if (ready < 0) ov_base::fatal("libsodium could not start");
}

}  // namespace

std::expected<manifest::Manifest, UpdateError> verify_manifest(std::vector<std::uint8_t> bytes,
                                                               std::span<const std::uint8_t> signature,
                                                               const PublicKey& key) {
  ensure_sodium();
  if (signature.size() != crypto_sign_BYTES) return std::unexpected(UpdateError::signature());
  // libsodium's check is the strict one: it refuses a non-canonical S, a small-order R or key, a key that is
  // no point of the curve, and compares the encoding of [S]B - [k]A with R byte for byte.
  if (crypto_sign_verify_detached(signature.data(), bytes.data(), bytes.size(), key.data()) != 0) {
    return std::unexpected(UpdateError::signature());
  }
  auto parsed = manifest::parse(bytes);
  if (!parsed) return std::unexpected(std::move(parsed).error());
  if (parsed->platform != kPlatform) {
    return std::unexpected(UpdateError::unreadable(fmt::format("a manifest for {}, not {}", parsed->platform, kPlatform)));
  }
  parsed->bytes = std::move(bytes);
  return parsed;
}

PublicKey decode_public_key(std::string_view hex) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  PublicKey key{};
  if (hex.size() != 2 * key.size()) ov_base::fatal("PUBLIC_KEY is 64 hex digits");
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = digit(hex[2 * i]);
    const int low = digit(hex[2 * i + 1]);
    if (high < 0 || low < 0) ov_base::fatal("PUBLIC_KEY is 64 hex digits");
    key[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return key;
}

}  // namespace ov_update
