// This file defines `Sha256Hasher`, the streaming SHA-256 of every file the updater checks: downloads as
// they arrive, pack pieces as they are split, files already in place. It is OpenSSL's, which uses the
// processor's SHA instructions (about 1.6 GB/s here against libsodium's portable 0.25 GB/s); a pack is
// hashed twice, whole and piece by piece, so the difference decides whether splitting keeps pace with the
// download.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace ov_update {

// A SHA-256 digest, in the order of its text form.
using Sha256 = std::array<std::uint8_t, 32>;

// A SHA-256 state fed piece by piece. Owns an OpenSSL digest context.
class Sha256Hasher {
 public:
  Sha256Hasher();
  ~Sha256Hasher();
  Sha256Hasher(Sha256Hasher&& other) noexcept;
  Sha256Hasher& operator=(Sha256Hasher&& other) noexcept;
  Sha256Hasher(const Sha256Hasher&) = delete;
  Sha256Hasher& operator=(const Sha256Hasher&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  // The digest of everything fed so far; the hasher then starts afresh.
  Sha256 finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// The SHA-256 of `bytes`.
Sha256 sha256_of(std::span<const std::uint8_t> bytes);

}  // namespace ov_update
