// This file defines the update manifest, the signed description of one release for one platform, and its
// reader `parse`. The reader checks the document's shape and every file path (no path may leave the version
// folder, name a device, clash with another on a case-blind file system or with the updater's own names);
// the signature, the platform and the version are the callers' tests (signature.hpp, plan.hpp).
//
// The document, as the service publishes it (every key required, unknown keys skipped, a repeated key
// refused; each record may also be written as an array of its field values in this order):
//
//   {"platform": "linux-x86_64", "version": 12, "protocol": 3,
//    "binary": {"sha256": "<64 hex>", "size": 123},
//    "files": [{"path": "assets/a.bin", "sha256": "<64 hex>", "size": 5}],
//    "packs": [{"sha256": "<64 hex>", "files": [{"path": ..., "sha256": ..., "size": ...}]}]}
#pragma once

#include "ov_update/error.hpp"
#include "ov_update/sha256.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace ov_update {

// The 64 lower-case hexadecimal digits of a digest, high four bits first: how addresses and logs show it.
std::string sha256_hex(const Sha256& digest);

}  // namespace ov_update

namespace ov_update::manifest {

// One file of a release: where it lives under the version folder ("/"-separated, exactly as written), its
// digest and its length in bytes.
struct File {
  std::string path;
  Sha256 sha256{};
  std::uint64_t size = 0;
};

// Files that travel as one download: the pack's bytes are its files' contents back to back in list order.
struct Pack {
  Sha256 sha256{};  // of the whole pack download, under which it is fetched
  std::vector<File> files;
};

// The release's executable; it has no path, being always `ombrevel` in the version folder.
struct Binary {
  Sha256 sha256{};
  std::uint64_t size = 0;
};

// One release for one platform.
struct Manifest {
  std::string platform;
  std::uint64_t version = 0;   // larger is newer; its decimal form names the version folder
  std::uint32_t protocol = 0;  // compared with the program's own protocol number
  Binary binary;
  std::vector<File> files;
  std::vector<Pack> packs;
  // The verified bytes of the document, moved in by `verify_manifest`; empty for a manifest only parsed.
  // They become the version folder's `manifest.json`.
  std::vector<std::uint8_t> bytes;
};

// Reads a whole manifest document. Errors: `Unreadable` with the reader's message (malformed JSON, a byte
// order mark, a wrong type, a missing or repeated key, a bad digest, a number out of range, an array of the
// wrong length); `UnsafePath` with the first path that breaks a rule, "files" first, then each pack's.
std::expected<Manifest, UpdateError> parse(std::span<const std::uint8_t> document);

// The content a file must hold: its digest and size (a plan's blob carries the same pair).
struct Content {
  Sha256 sha256{};
  std::uint64_t size = 0;
};

// True when the file at `path` (links followed) has the content's size and digest. Every failure (missing,
// a folder, unreadable) counts as false.
bool file_matches(const std::filesystem::path& path, const Content& content);

}  // namespace ov_update::manifest
