// This file defines the operations that change the install layout, and its recognition at start-up.
//
//   root/versions/{v}/ombrevel        the executable of version v (mode 0755)
//   root/versions/{v}/...             every file of v's manifest; the game's data under assets/
//   root/versions/{v}/manifest.json   v's verified manifest, written last: it marks the folder complete
//   root/current                      the version to start, in decimal
//   root/previous                     the version to fall back to
//   root/starting                     "{version} {attempt}": being started, not yet up
//   root/rejected                     the version rolled back because it did not start
//   root/update.lock                  locked by the update thread, never written
//
// Markers are written whole through "{name}.new" and a rename (`write_atomic`), so a reader sees the old or
// the new content, never a mixture.
#pragma once

#include "ov_update/error.hpp"
#include "ov_update/plan.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace ov_update {

// Replaces the content of `target` with `bytes` through "{target}.new", flushed to the disk and renamed over
// the target. On failure the target is unchanged and the ".new" file may stay.
std::expected<void, OsError> write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
std::expected<void, OsError> write_atomic(const std::filesystem::path& target, std::string_view text);

// Removes the marker `name` of the root; a missing one is success.
std::expected<void, OsError> remove_marker(const std::filesystem::path& root, std::string_view name);

// Creates the root and its missing parents, then writes `current` with `text`.
std::expected<void, OsError> set_current(const std::filesystem::path& root, std::string_view text);

// Finishes an update whose every step is done: writes the version's `manifest.json`, moves `previous` to the
// version left behind, removes `starting`, makes the version `current`, then removes version folders that
// are neither `current` nor `previous` (and never the running version's). Frees the plan. The clean-up
// never follows a link: a linked `versions` or entry is left with a warning, links inside a removed folder
// are removed themselves, so nothing outside the install root is removed.
// `running` is the version this process runs from, which Linux would let the clean-up delete.
std::expected<void, UpdateError> commit_version(Plan plan, std::optional<std::uint64_t> running = std::nullopt);

// The attempt number `starting` (its trimmed text) records for version `current`: 0 when the text has no
// space, its version part is not a number or names another version, or its attempt part is not a u32.
std::uint32_t starting_attempts(std::string_view starting, std::uint64_t current);

// An install root recognised from the executable's path: `versions/{v}/ombrevel` with `current` beside
// `versions`.
struct InstallRoot {
  std::filesystem::path root;
  std::uint64_t running = 0;  // the number of the version folder the executable runs from
};

// Recognises an install root from the executable's full path, or nothing (the game then runs from `assets`
// beside the executable).
std::optional<InstallRoot> find_install_root(const std::filesystem::path& executable);

}  // namespace ov_update
