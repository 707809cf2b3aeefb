// This file defines where a data folder keeps its two realm files and the hash text that tells one realm
// file's bytes from another's. The game's play feed asks for the files by these paths and sends the hash
// with its join; the stand-in's game host reads the same files and checks the join against the same hash.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ov_realm::files {

// The exploration world's realm file and the Waves arena's, below the data folder.
inline constexpr std::string_view kExplorationRealmPath = "chunks/realm.bin";
inline constexpr std::string_view kWavesRealmPath = "arena/realm.bin";

// The hash text of a realm file: the 64-bit FNV-1a hash of its bytes as 16 lowercase hex digits.
std::string hash_text(std::span<const std::uint8_t> bytes);

}  // namespace ov_realm::files
