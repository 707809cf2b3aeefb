// This file defines the self-signed certificates of the WebTransport tests' pinning: certificates that no
// root vouches for, accepted only through the SHA-256 digests given to the link. Their life and key kind are
// chosen so that each certificate-hash rule can be broken alone.
//
//   const PinnedCert cert = PinnedCert::make(PinnedKey::P256, std::chrono::days(14));
//   LoopbackWtServer server({cert.cert});
//   Link::open(server.url(), {cert.hash}, ...);
#pragma once

#include "ov_platform/net/link.hpp"
#include "ov_platform/net/test_ca.hpp"

#include <chrono>
#include <cstdint>
#include <vector>

namespace ov_platform::testing {

enum class PinnedKey : std::uint8_t { P256, Rsa2048 };

// A self-signed certificate for localhost, 127.0.0.1 and ::1, and the digest of its DER.
struct PinnedCert {
  ::ov_platform::net::TestCert cert;
  std::vector<std::uint8_t> der;
  ::ov_platform::net::CertHash hash{};

  // Valid from an hour ago for `validity` in all.
  static PinnedCert make(PinnedKey key, std::chrono::seconds validity);
};

}  // namespace ov_platform::testing
