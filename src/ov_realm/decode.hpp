// This file defines the realm decoder: `decode_realm` turns the bytes of a realm file into the `Realm`
// record or one line of error text; `check_links` runs the cross-reference checks over a finished record;
// `read_adjacency` reads the adjacency block that the file's graphs share.
#pragma once

#include "ov_base/try.hpp"
#include "ov_realm/read.hpp"
#include "ov_realm/realm.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace ov_realm::decode {

// The highest inflated body size a realm file may declare (256 MiB).
inline constexpr std::uint64_t kMaxBodySize = 268435456;

// Reads a realm file: the 16-byte header, the raw DEFLATE body and its sections, then checks the
// cross-references. Returns the record, or an error text (one line, no trailing full stop). Keeps no state;
// callable from any thread. Starts one thread of its own for the length of the call, which inflates the
// body while the calling thread reads the sections as their bytes come out; the result does not depend on it.
std::expected<Realm, std::string> decode_realm(std::span<const std::uint8_t> file);
// The same for a file the caller hands over: the record keeps it as its copy of the file (`file_bytes`), which
// spares copying it (a large realm file is tens of megabytes). Whatever the outcome, `file` is left empty.
std::expected<Realm, std::string> decode_realm(std::vector<std::uint8_t>&& file);

// Checks every index between the record's lists that later code uses without a test. Returns the error
// text of the first broken link. The record must come from the section readers (every section read).
std::expected<void, std::string> check_links(const Realm& realm);

// The two-way adjacency of a graph of N nodes: the neighbours of node n are
// neighbours[offsets[n] .. offsets[n + 1]], ascending, with one flag (0 or 1) per entry.
struct Adjacency {
  std::vector<std::uint32_t> offsets;
  std::vector<std::uint32_t> neighbours;
  std::vector<std::uint8_t> flags;
};

// Reads an adjacency block for `node_count` nodes; `flag_width` is 1 when each edge carries a flag bit in
// the lowest bit of its difference, else 0.
std::expected<Adjacency, std::string> read_adjacency(read::Cursor& cursor, std::uint64_t node_count,
                                                     unsigned flag_width);

// The same into the given lists of a graph's record, without flags when `flags` is null (graphs whose
// edges carry none).
ov_base::Status read_adjacency_into(read::Cursor& cursor, std::uint64_t node_count, unsigned flag_width,
                                    std::vector<std::uint32_t>& offsets, std::vector<std::uint32_t>& neighbours,
                                    std::vector<std::uint8_t>* flags);

}  // namespace ov_realm::decode
