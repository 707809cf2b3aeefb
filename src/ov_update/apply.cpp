/*
 * Turns the steps of an update plan into files on disk, with `apply_step` as the entry. It first
 * tries to satisfy each blob of the step from local files, spreading a match to the blob's other
 * paths through `place`, and collects the rest for `fetch_file`. Without a pack those are
 * downloaded one by one; with one, the pack is downloaded to a file that `split_pack` cuts up.
 * Downloaded and extracted bytes both run through a `HashingWriter`, so size and digest are
 * settled before a rename gives the final name. Errors travel back as values and end the step.
 */
#include "ov_update/apply.hpp"

#include "ov_base/log.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <fcntl.h>
#include <unistd.h>

namespace ov_update {
namespace {

// Bytes read from a pack at a time; a longer piece takes several reads through the same buffer.
constexpr std::size_t kBlock = 65'536;
constexpr std::string_view kTarget = "ov_app::update::native";

// Appends to the file name itself, with no separator: "a/one" gives "a/one.part". The temporary
// thus lies in the target's own folder, where a rename can reach the target without crossing file
// systems.
std::filesystem::path with_suffix(const std::filesystem::path& path, std::string_view suffix) {
  std::filesystem::path out = path;
  out += suffix;
  return out;
}

// O_TRUNC empties an existing file in place, which would also empty every other hard link to it.
// Both callers therefore remove the name first, so that a new file is made here.
std::expected<int, UpdateError> create_for_writing(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(UpdateError::io(path, OsError::last()));
  return fd;
}

// Replaces whatever `to` names in one go, so a reader finds the old file or the whole new one.
std::expected<void, UpdateError> rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(UpdateError::io(to, OsError::last()));
  return {};
}

// A folder that exists already is no error, so paths sharing a parent and repeated attempts pass.
std::expected<void, UpdateError> create_parent(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path parent = path.parent_path();
  std::filesystem::create_directories(parent, error);
  if (error) return std::unexpected(UpdateError::io(parent, OsError::from(error)));
  return {};
}

// Fills each path of `paths` other than `from` with the content at `from`, in order.
std::expected<void, UpdateError> fill_from(const std::filesystem::path& from,
                                           const std::vector<std::filesystem::path>& paths, std::size_t skip_first) {
  // `skip_first` is 1 when the first path is the source itself and 0 when the source may stand
  // anywhere in the list. `place` deletes its target before linking, so reaching the source here
  // would destroy the content being spread.
  for (std::size_t i = skip_first; i < paths.size(); ++i) {
    if (paths[i] == from) continue;  // compared part by part: a path is never placed onto itself
    if (auto placed = place(from, paths[i]); !placed) return placed;
  }
  return {};
}

// Copies one piece of an open pack file into "{dest}.part", verifies it and moves it to `dest`.
std::expected<void, UpdateError> extract_piece(int pack_fd, const std::filesystem::path& pack_path,
                                               std::uint64_t start, const Blob& blob,
                                               const std::filesystem::path& dest, std::vector<std::uint8_t>& buffer) {
  if (::lseek(pack_fd, static_cast<off_t>(start), SEEK_SET) < 0) {
    return std::unexpected(UpdateError::io(pack_path, OsError::last()));
  }
  const std::filesystem::path temporary = with_suffix(dest, ".part");
  if (auto removed = remove_if_present(temporary); !removed) return removed;
  auto fd = create_for_writing(temporary);
  if (!fd) return std::unexpected(std::move(fd).error());
  // The writer owns the descriptor from here on, so every return below closes it.
  HashingWriter writer(*fd, blob.size);
  const auto give_up = [&](UpdateError error) -> std::expected<void, UpdateError> {
    writer.close();
    static_cast<void>(remove_if_present(temporary));
    return std::unexpected(std::move(error));
  };
  std::uint64_t left = blob.size;
  while (left > 0) {
    // Capped at what is left of this piece, so the bytes of the next piece are not read into it.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    const ssize_t n = ::read(pack_fd, buffer.data(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return give_up(UpdateError::io(dest, OsError::last()));
    }
    if (n == 0) break;  // the pack ended early: the size check below refuses it
    if (auto written = writer.write_all(std::span(buffer.data(), static_cast<std::size_t>(n))); !written) {
      return give_up(UpdateError::io(dest, std::move(written).error()));
    }
    left -= static_cast<std::uint64_t>(n);
  }
  // Bytes still allowed mean the pack ended inside the piece; the digest is then not even
  // computed.
  if (writer.allowed() != 0 || writer.finish() != blob.sha256) return give_up(UpdateError::wrong_file(dest));
  // Flushed before the rename, so the final name is not given to content that has yet to reach the
  // disk.
  if (auto synced = writer.sync(); !synced) return give_up(UpdateError::io(temporary, std::move(synced).error()));
  writer.close();
  return rename_over(temporary, dest);
}

// Pieces lie back to back, so a piece starts at the sum of the sizes before it: sizes 2, 3 and 4
// start at 0, 2 and 5. `first_paths` and `wanted` are indexed by blob number within the whole
// plan.
std::expected<void, UpdateError> split_pack(const Plan& plan, const PackFetch& pack,
                                            const std::vector<std::filesystem::path>& first_paths,
                                            const std::vector<bool>& wanted, const std::filesystem::path& pack_path) {
  const int fd = ::open(pack_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(UpdateError::io(pack_path, OsError::last()));
  std::vector<std::uint8_t> buffer(kBlock);
  std::expected<void, UpdateError> result;
  std::uint64_t start = 0;
  for (const PackPiece& piece : pack.pieces) {
    const std::uint64_t piece_start = start;
    // Added before the skip below, since a skipped piece still takes up room in the pack. The sum
    // stops at the maximum instead of wrapping round to an offset near the pack's beginning.
    start = piece.size > std::numeric_limits<std::uint64_t>::max() - start ? std::numeric_limits<std::uint64_t>::max()
                                                                            : start + piece.size;
    if (!piece.blob || !wanted[*piece.blob]) continue;
    const Blob& blob = plan.blobs[*piece.blob];
    const std::filesystem::path& dest = first_paths[*piece.blob];
    result = extract_piece(fd, pack_path, piece_start, blob, dest, buffer);
    // Leaves the loop rather than the function, so the pack's descriptor is closed on failure too.
    if (!result) break;
    std::vector<std::filesystem::path> all;
    for (const std::string& path : blob.paths) all.push_back(plan.folder() / path);
    result = fill_from(dest, all, 1);
    if (!result) break;
  }
  ::close(fd);
  return result;
}

}  // namespace

HashingWriter::HashingWriter(int fd, std::uint64_t allowed) : fd_(fd), allowed_(allowed) {}

HashingWriter::~HashingWriter() { close(); }

void HashingWriter::close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second close do nothing. Without it the destructor would close the same number again,
  // which by then may belong to another open file.
  fd_ = -1;
}

std::expected<std::size_t, OsError> HashingWriter::write(std::span<const std::uint8_t> bytes) {
  if (allowed_ < bytes.size()) return std::unexpected(OsError::invalid_data("more bytes than the manifest says"));
  const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
  if (n < 0) return std::unexpected(OsError::last());
  // The file may accept fewer bytes than offered. Hash and allowance both move by the accepted
  // count, so a caller that offers the tail again has no byte hashed twice. That count is at most
  // the size checked above, so the allowance cannot wrap below zero.
  hasher_.update(bytes.first(static_cast<std::size_t>(n)));
  allowed_ -= static_cast<std::uint64_t>(n);
  return static_cast<std::size_t>(n);
}

// The rest of the buffer and the allowance shrink by the same count, so a refusal for size can
// come only before the first byte is written.
std::expected<void, OsError> HashingWriter::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    auto written = write(bytes);
    if (!written) {
      if (written.error().code == std::error_code(EINTR, std::system_category())) continue;
      return std::unexpected(std::move(written).error());
    }
    // An accepted count of zero would leave `bytes` as it was and repeat the loop without end.
    if (*written == 0) return std::unexpected(OsError::write_zero());
    bytes = bytes.subspan(*written);
  }
  return {};
}

Sha256 HashingWriter::finish() { return hasher_.finish(); }

std::expected<void, OsError> HashingWriter::sync() {
  if (::fsync(fd_) != 0) return std::unexpected(OsError::last());
  return {};
}

std::expected<void, UpdateError> place(const std::filesystem::path& source, const std::filesystem::path& target) {
  // A link cannot be made onto an existing name. Removing it also drops just this name: content
  // shared with another version through a hard link stays whole there.
  if (auto removed = remove_if_present(target); !removed) return removed;
  if (::link(source.c_str(), target.c_str()) == 0) return {};
  // Another volume, or a file system without links: copy instead (the link's error is dropped).
  const std::filesystem::path temporary = with_suffix(target, ".part");
  if (auto removed = remove_if_present(temporary); !removed) return removed;
  std::error_code error;
  std::filesystem::copy_file(source, temporary, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return std::unexpected(UpdateError::io(temporary, OsError::from(error)));
  // The copy leaves no descriptor behind, so the file is opened again just to flush it.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(UpdateError::io(temporary, OsError::last()));
  if (::fsync(fd) != 0) {
    // Taken before the close, which may overwrite errno.
    const OsError failure = OsError::last();
    ::close(fd);
    return std::unexpected(UpdateError::io(temporary, failure));
  }
  ::close(fd);
  return rename_over(temporary, target);
}

std::expected<void, UpdateError> fetch_file(const std::filesystem::path& target, const Sha256& sha256,
                                            std::uint64_t size, FetchContext& context, bool is_pack) {
  const std::string hex = sha256_hex(sha256);
  const std::string fetching = fmt::format("fetching {}", hex);
  // A pack's `target` is already a temporary name, deleted again by `apply_step`, so it needs no
  // second one.
  const std::filesystem::path temporary = is_pack ? target : with_suffix(target, ".part");
  if (auto removed = remove_if_present(temporary); !removed) return removed;
  auto fd = create_for_writing(temporary);
  if (!fd) return std::unexpected(std::move(fd).error());
  HashingWriter writer(*fd, size);
  const auto give_up = [&](UpdateError error) -> std::expected<void, UpdateError> {
    writer.close();
    static_cast<void>(remove_if_present(temporary));
    return std::unexpected(std::move(error));
  };

  const std::string url = fmt::format("{}/files/{}", context.base_url, hex);
  ov_base::log(ov_base::LogLevel::Debug, kTarget, "update: fetching {} ({} bytes)", url, size);
  const auto fetched = ov_platform::net::download(
      context.settings, context.share, url, size,
      [&](std::span<const std::uint8_t> chunk) -> std::expected<void, ov_platform::net::IoError> {
        while (!chunk.empty()) {
          auto written = writer.write(chunk);
          // An interrupted write took no bytes, so the same chunk is offered again.
          if (!written && written.error().code == std::error_code(EINTR, std::system_category())) continue;
          if (!written) {
            const bool invalid = written.error().code == std::make_error_code(std::errc::invalid_argument);
            return std::unexpected(ov_platform::net::IoError{
                invalid ? ov_platform::net::IoError::Kind::InvalidData : ov_platform::net::IoError::Kind::Other,
                std::move(written).error().text});
          }
          if (*written == 0) {
            return std::unexpected(ov_platform::net::IoError{ov_platform::net::IoError::Kind::Other,
                                                             OsError::write_zero().text});
          }
          // Both counters grow as bytes reach the file, before the digest is known, so an attempt
          // that fails its check has still been counted.
          context.bytes_done.fetch_add(*written);
          context.attempt.fetch_add(*written);
          chunk = chunk.subspan(*written);
        }
        return {};
      });
  if (!fetched) return give_up(UpdateError::io_text(fetching, OsError{{}, fetched.error().text}));
  // Catches a short body; one too long was already refused while it was being written.
  if (writer.allowed() != 0 || writer.finish() != sha256) return give_up(UpdateError::wrong_file(target));
  // No flush for a pack: its bytes are only read back to be split, and each extracted piece is
  // flushed itself.
  if (is_pack) {
    writer.close();
    return {};
  }
  if (auto synced = writer.sync(); !synced) return give_up(UpdateError::io(temporary, std::move(synced).error()));
  writer.close();
  return rename_over(temporary, target);
}

std::expected<void, UpdateError> apply_step(const Plan& plan, std::size_t step, FetchContext& context) {
  const Step& s = plan.steps[step];
  const std::filesystem::path folder = plan.folder();
  // The step number keeps steps that run at once from sharing a pack file: step 1 uses
  // "1.pack.part".
  const std::filesystem::path pack_path = folder / fmt::format("{}.pack.part", step);
  if (auto removed = remove_if_present(pack_path); !removed) return removed;

  std::vector<std::size_t> to_fetch;
  // Sized for the whole plan, but filled for this step's blobs alone; other entries stay empty
  // paths.
  std::vector<std::filesystem::path> first_paths(plan.blobs.size());
  for (const std::size_t index : s.blobs) {
    const Blob& blob = plan.blobs[index];
    std::vector<std::filesystem::path> paths;
    for (const std::string& path : blob.paths) {
      paths.push_back(folder / path);
      // Made before any lookup, as linking, copying and downloading all need the folder to exist.
      if (auto made = create_parent(paths.back()); !made) return made;
    }
    first_paths[index] = paths.front();
    const manifest::Content content = blob.content();
    std::optional<std::size_t> present;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      // Judged by content and not by presence, so a repeated attempt keeps what an earlier one
      // finished and replaces a file that differs.
      if (manifest::file_matches(paths[i], content)) {
        present = i;
        break;
      }
    }
    if (present) {
      // Starts at 0 because the match may be any path: with x and y listed and y matching, x is
      // made from y, and y is passed over as the source.
      if (auto filled = fill_from(paths[*present], paths, 0); !filled) return filled;
      continue;
    }
    if (plan.reuse && blob.source) {
      const std::filesystem::path candidate = version_dir(plan.root, *plan.reuse) / *blob.source;
      // A reused file that has changed since does not match, and the blob falls through to the
      // download.
      if (manifest::file_matches(candidate, content)) {
        if (auto placed = place(candidate, paths.front()); !placed) return placed;
        if (auto filled = fill_from(paths.front(), paths, 1); !filled) return filled;
        continue;
      }
    }
    to_fetch.push_back(index);
  }

  if (!to_fetch.empty() && !s.pack) {
    for (const std::size_t index : to_fetch) {
      const Blob& blob = plan.blobs[index];
      if (auto fetched = fetch_file(first_paths[index], blob.sha256, blob.size, context, false); !fetched) {
        return fetched;
      }
      std::vector<std::filesystem::path> all;
      for (const std::string& path : blob.paths) all.push_back(folder / path);
      if (auto filled = fill_from(all.front(), all, 1); !filled) return filled;
    }
  } else if (!to_fetch.empty()) {
    // The pack is fetched whole even when a single member is missing.
    if (auto fetched = fetch_file(pack_path, s.pack->sha256, s.pack->size, context, true); !fetched) return fetched;
    std::vector<bool> wanted(plan.blobs.size(), false);
    for (const std::size_t index : to_fetch) wanted[index] = true;
    // The result is held back so that the pack file can be removed before an error is returned.
    auto split = split_pack(plan, *s.pack, first_paths, wanted, pack_path);
    // The pack file goes whatever happened; a failure to remove it replaces any earlier error.
    if (auto removed = remove_if_present(pack_path); !removed) return removed;
    if (!split) return split;
  }
  // Reached only once every blob of the step is in place, including when nothing had to be
  // fetched.
  plan.done[step].store(true);
  return {};
}

}  // namespace ov_update
