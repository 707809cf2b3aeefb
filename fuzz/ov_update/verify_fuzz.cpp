// Fuzzes the signature gate with arbitrary bytes, signatures and keys. The first byte chooses the form: odd,
// the rest is a message signed with a fixed key of the fuzzer's own (so the reader and the platform test
// behind the signature are reached); even, the next 32 bytes are the key, the next 64 the signature (shorter
// when the input ends) and the rest the message, which must never verify.
#include "ov_update/signature.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

struct FixedKey {
  FixedKey() {
    if (sodium_init() < 0) std::abort();
    unsigned char seed[crypto_sign_SEEDBYTES] = {7};
    crypto_sign_seed_keypair(public_key.data(), secret, seed);
  }
  ov_update::PublicKey public_key{};
  unsigned char secret[crypto_sign_SECRETKEYBYTES]{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FixedKey fixed;
  if (size == 0) return 0;
  if ((data[0] & 1) != 0) {
    std::vector<std::uint8_t> message(data + 1, data + size);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, message.data(), message.size(), fixed.secret);
    const auto verified = ov_update::verify_manifest(std::move(message), signature, fixed.public_key);
    if (!verified && verified.error().kind() == ov_update::UpdateError::Kind::Signature) std::abort();
    return 0;
  }
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  ov_update::PublicKey key{};
  const std::size_t key_bytes = std::min(rest.size(), key.size());
  std::copy_n(rest.begin(), key_bytes, key.begin());
  rest = rest.subspan(key_bytes);
  const std::span<const std::uint8_t> signature = rest.first(std::min<std::size_t>(rest.size(), 64));
  rest = rest.subspan(signature.size());
  const auto verified =
      ov_update::verify_manifest(std::vector<std::uint8_t>(rest.begin(), rest.end()), signature, key);
  // Forging Ed25519 by chance is out of reach: a success means the check let something through.
  if (verified) std::abort();
  return 0;
}
