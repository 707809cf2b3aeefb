/*
 * Folds a byte span into one number and formats it as text.
 */
#include "ov_realm/files.hpp"

#include <fmt/format.h>

namespace ov_realm::files {

std::string hash_text(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const std::uint8_t b : bytes) {
    // The xor must precede the multiply; the reverse order is FNV-1, with different hashes.
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  return fmt::format("{:016x}", hash);
}

}  // namespace ov_realm::files
