// This file defines `verify_manifest`, the gate every manifest passes before the updater acts on it: the
// maker's Ed25519 signature over the exact bytes, the reader's checks, and this program's platform.
#pragma once

#include "ov_update/error.hpp"
#include "ov_update/manifest.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

namespace ov_update {

// The platform this program installs releases for; also the folder of the service's manifest address.
inline constexpr std::string_view kPlatform = "linux-x86_64";

// An Ed25519 public key in RFC 8032's encoding.
using PublicKey = std::array<std::uint8_t, 32>;

// Verifies `signature` (64 raw bytes: R, then S little-endian) over `bytes` with `key` in Ed25519's strict
// form (canonical S, no small-order R or key, the encoding of R compared byte for byte), then reads the
// bytes and requires the platform `kPlatform`. Gives the manifest owning the bytes; on failure the bytes are
// freed. Errors: `Signature`; the reader's `Unreadable` or `UnsafePath`; `Unreadable` "a manifest for {},
// not linux-x86_64".
std::expected<manifest::Manifest, UpdateError> verify_manifest(std::vector<std::uint8_t> bytes,
                                                               std::span<const std::uint8_t> signature,
                                                               const PublicKey& key);

// Decodes the build's key text, 64 lower-case hex digits; anything else stops the program with
// "PUBLIC_KEY is 64 hex digits".
PublicKey decode_public_key(std::string_view hex);

}  // namespace ov_update
