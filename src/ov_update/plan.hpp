// This file defines the update plan: which distinct contents a new version needs, where each must appear in
// its folder, which can be taken from the installed version, and which downloads (single files or packs)
// provide the rest. Also the three helpers over the install root that every part of the updater uses:
// `read_marker`, `is_installed` and `version_dir`.
//
// A content is the pair (SHA-256, size): the plan never downloads one twice and places it at every path
// that lists it. Steps run in parallel (apply.hpp); each writes only its own blobs' paths.
#pragma once

#include "ov_update/error.hpp"
#include "ov_update/manifest.hpp"

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_update {

// One distinct content of the new version.
struct Blob {
  // Where it must exist in the new version folder, at least one. The first is where it is fetched or
  // extracted; the others are filled from the first.
  std::vector<std::string> paths;
  // The path, inside the reused version's folder, of a file with the same content; absent without one.
  std::optional<std::string> source;
  Sha256 sha256{};
  std::uint64_t size = 0;

  manifest::Content content() const { return {sha256, size}; }
};

// One file's place in a pack's byte stream.
struct PackPiece {
  std::uint64_t size = 0;
  // The blob this file introduces; absent when an earlier blob already has its content (skipped when split).
  std::optional<std::size_t> blob;
};

// A pack download: its pieces in the pack's file order, its digest and its length (every piece counted,
// repeats included; the sum saturates).
struct PackFetch {
  std::vector<PackPiece> pieces;
  Sha256 sha256{};
  std::uint64_t size = 0;
};

// One unit of work with at most one download.
struct Step {
  std::vector<std::size_t> blobs;  // one for a single-file step; a pack's new blobs in pack order
  std::optional<PackFetch> pack;
};

// The work of one update, built by `build_plan` and owned by the update thread. Workers read it at the same
// time and write only their own step's `done` flag.
struct Plan {
  std::optional<std::uint64_t> reuse;  // the installed version that may lend files
  std::filesystem::path root;          // the install root
  std::vector<Blob> blobs;             // the executable first, then "files", then each pack's new contents
  std::vector<Step> steps;             // the executable's step, single files, then packs, manifest order
  std::unique_ptr<std::atomic<bool>[]> done;  // one per step; set by the step once complete
  // The validated manifest the plan was built from; shared so it outlives every step.
  std::shared_ptr<const manifest::Manifest> manifest;

  // The bytes step `step` plans to download: 0 when none of its blobs lacks a source, else the pack's size
  // for a pack step or its blobs' sizes without a source for a single-file step.
  std::uint64_t step_bytes(std::size_t step) const;
  // The planned number of bytes to download (saturating).
  std::uint64_t bytes_to_fetch() const;
  // The planned number of downloads: steps whose planned bytes are not 0.
  std::size_t download_count() const;
  // The number of blobs without a source.
  std::size_t blobs_to_fetch() const;
  // The version folder being filled.
  std::filesystem::path folder() const;
};

// The folder of `version`: root/versions/{version in decimal}.
std::filesystem::path version_dir(const std::filesystem::path& root, std::uint64_t version);

// True when `version`'s folder holds `manifest.json` as a regular file (links followed).
bool is_installed(const std::filesystem::path& root, std::uint64_t version);

// The marker `name` of the install root as a version: nothing when absent; an error when unreadable or not a
// decimal u64 (an optional "+", then digits), the latter invalid-data "{name}: {trimmed text}".
std::expected<std::optional<std::uint64_t>, OsError> read_marker(const std::filesystem::path& root,
                                                                 std::string_view name);

// Reads "+"? digits as a u64, nothing else; the rule of markers and version folder names.
std::optional<std::uint64_t> parse_version(std::string_view text);

// Plans the installation of `manifest` (already verified) into the install root, reusing the files of the
// installed version `reuse` when given. Refuses a version marked `rejected` (`RolledBack`), one below
// `current` or equal to an installed `current` (`NotNewer`); creates the version folder and removes its
// `manifest.json`, so the folder counts as incomplete until committed.
std::expected<Plan, UpdateError> build_plan(const std::filesystem::path& root,
                                            std::shared_ptr<const manifest::Manifest> manifest,
                                            std::optional<std::uint64_t> reuse);

}  // namespace ov_update
