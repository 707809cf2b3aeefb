/*
 * Computes SHA-256 through OpenSSL's EVP interface, with a hasher that is fed in pieces and can be
 * used again after `finish`. An OpenSSL failure stops the program, so callers have no error to
 * handle.
 */
#include "ov_update/sha256.hpp"

#include "ov_base/fatal.hpp"

#include <openssl/evp.h>

namespace ov_update {

struct Sha256Hasher::Context {
  Context() : ctx(EVP_MD_CTX_new()) {
    if (ctx == nullptr || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) ov_base::fatal("SHA-256 could not start");
  }
  ~Context() { EVP_MD_CTX_free(ctx); }
  // A copy would free the same OpenSSL context twice.
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  EVP_MD_CTX* ctx;
};

Sha256Hasher::Sha256Hasher() : context_(std::make_unique<Context>()) {}
// Defaulted here because `unique_ptr` needs the complete `Context` to delete it.
Sha256Hasher::~Sha256Hasher() = default;
// The moved-from hasher holds no context and must not be fed or finished until it is assigned
// again.
Sha256Hasher::Sha256Hasher(Sha256Hasher&& other) noexcept = default;
Sha256Hasher& Sha256Hasher::operator=(Sha256Hasher&& other) noexcept = default;

void Sha256Hasher::update(std::span<const std::uint8_t> bytes) {
  if (EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size()) != 1) ov_base::fatal("SHA-256 update failed");
}

Sha256 Sha256Hasher::finish() {
  Sha256 digest{};
  unsigned int length = 0;
  // The second initialisation readies the context for the next message.
  if (EVP_DigestFinal_ex(context_->ctx, digest.data(), &length) != 1 || length != digest.size() ||
      EVP_DigestInit_ex(context_->ctx, EVP_sha256(), nullptr) != 1) {
    ov_base::fatal("SHA-256 final failed");
  }
  return digest;
}

Sha256 sha256_of(std::span<const std::uint8_t> bytes) {
  Sha256Hasher hasher;
  hasher.update(bytes);
  return hasher.finish();
}

}  // namespace ov_update
