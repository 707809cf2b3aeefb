// This file defines `apply_step`, which carries out one step of an update plan: it fills the new version's
// folder with the step's contents, keeping a copy already in place, then taking one from the reused version,
// and only then downloading it (a single file, or a whole pack split into its files). Every file is verified
// by size and SHA-256 before it takes its final name, through a temporary ".part" name.
#pragma once

#include "ov_update/error.hpp"
#include "ov_update/manifest.hpp"
#include "ov_update/plan.hpp"

#include "ov_platform/net/download.hpp"

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace ov_update {

// What one attempt of a step fetches with. Made by a worker for each attempt; everything is borrowed for the
// attempt.
struct FetchContext {
  std::string_view base_url;  // the update base address, ".../native"
  const ov_platform::net::DownloadSettings& settings;
  ov_platform::net::DownloadShare& share;  // the run's HTTP agent, shared by its workers
  std::atomic<std::uint64_t>& bytes_done;  // the run's progress, all workers together
  std::atomic<std::uint64_t> attempt{0};   // bytes written during this attempt
};

// The byte sink of every download and pack extraction: writes to an open file, hashing exactly the bytes the
// file accepted, and refuses any write that would pass the expected size.
class HashingWriter {
 public:
  // Writes to `fd` (owned: closed with the writer) at most `allowed` bytes.
  HashingWriter(int fd, std::uint64_t allowed);
  ~HashingWriter();
  HashingWriter(const HashingWriter&) = delete;
  HashingWriter& operator=(const HashingWriter&) = delete;

  // One bounded write: fails with invalid data "more bytes than the manifest says" (writing nothing) when
  // fewer bytes are allowed than offered; else writes once and gives the count the file accepted.
  std::expected<std::size_t, OsError> write(std::span<const std::uint8_t> bytes);
  // Writes the whole buffer, repeating interrupted and partial writes; a write of nothing fails.
  std::expected<void, OsError> write_all(std::span<const std::uint8_t> bytes);

  std::uint64_t allowed() const { return allowed_; }
  // The digest of what was written; ends the hashing.
  Sha256 finish();
  // Flushes the file to the disk.
  std::expected<void, OsError> sync();
  // Closes the file now (also done by the destructor).
  void close();

 private:
  int fd_;
  std::uint64_t allowed_;
  Sha256Hasher hasher_;
};

// Makes the content at `source` exist also at `target`: a hard link where the file system allows one, else
// a copy through "{target}.part", flushed and moved into place. The target is removed first, so no file is
// ever rewritten in place.
std::expected<void, UpdateError> place(const std::filesystem::path& source, const std::filesystem::path& target);

// Downloads the content `{base}/files/{sha256}` to `target` through `settings`: for a file, via
// "{target}.part", verified, flushed and moved; for a pack, straight to `target` (the pack file). Network
// failures and oversized bodies are `Io` "fetching {sha256}"; a short body or a wrong digest `WrongFile`.
std::expected<void, UpdateError> fetch_file(const std::filesystem::path& target, const Sha256& sha256,
                                            std::uint64_t size, FetchContext& context, bool is_pack);

// Carries out step `step` of the plan and sets its `done` flag. May be called again after a failed attempt;
// different steps may run on different threads at once.
std::expected<void, UpdateError> apply_step(const Plan& plan, std::size_t step, FetchContext& context);

}  // namespace ov_update
