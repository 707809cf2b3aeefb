// This file defines the platform layer's client of the desktop's Secret Service (through libsecret): entries
// addressed by a service name and an entry name, whose secrets are bytes. Only the `secrets` thread of the
// credential store calls it, and tests that prepare entries.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_platform::internal {

// A failure of the Secret Service client.
struct SecretFailure {
  enum class Kind : std::uint8_t {
    Unreachable,  // no Secret Service, no session bus, or a locked collection: the store cannot be used
    Other,        // the store answered with a failure
  };
  Kind kind;
  std::string description;
};

// The secret of the entry, or nothing when there is no such entry.
std::expected<std::optional<std::vector<std::uint8_t>>, SecretFailure> lookup_secret(std::string_view service,
                                                                                     std::string_view name);
// Creates or replaces the entry with `secret`.
std::expected<void, SecretFailure> store_secret(std::string_view service, std::string_view name,
                                                std::span<const std::uint8_t> secret);
// Deletes the entry; a missing entry is not a failure.
std::expected<void, SecretFailure> clear_secret(std::string_view service, std::string_view name);

}  // namespace ov_platform::internal
