/*
 * Reads files below one root folder on two background threads. Requests reach them through a
 * channel whose receiver both share, and finished reads come back in a mutex-guarded list that the
 * owner empties. The threads finish independently, so replies can arrive in another order than the
 * requests; the number ties them together.
 */
#include "ov_platform/assets.hpp"

#include "ov_base/fatal.hpp"
#include "ov_platform/internal/os_error.hpp"
#include "ov_platform/internal/thread.hpp"

#include <fmt/format.h>

#include <cerrno>

namespace ov_platform::assets {
namespace {

std::expected<std::vector<std::uint8_t>, AssetError> read_asset(const std::string& root, const std::string& path) {
  // Built before the check because the refusal text names it too.
  const std::string joined = join_path(root, path);
  if (!stays_inside_root(path)) {
    return std::unexpected(AssetError{AssetError::Kind::Failed,
                                      fmt::format("{}: the path is absolute or leaves the data folder", joined)});
  }
  auto bytes = internal::read_file(joined);
  if (bytes) return std::move(*bytes);
  // ENOTDIR means a parent in the path is a plain file, as in "chunks/towns.txt/x", so it counts
  // as not found.
  if (bytes.error() == ENOENT || bytes.error() == ENOTDIR)
    return std::unexpected(AssetError{AssetError::Kind::NotFound, {}});
  return std::unexpected(
      AssetError{AssetError::Kind::Failed, fmt::format("{}: {}", joined, internal::os_error_text(bytes.error()))});
}

void reader_loop(internal::Receiver<AssetRequest>& requests, const std::string& root, ReplyList& replies) {
  while (auto request = requests.recv()) {
    // The read runs before the lock is taken, so a slow file holds up neither the other reader nor
    // `collect`.
    auto result = read_asset(root, request->path);
    std::lock_guard lock(replies.mutex);
    replies.replies.push_back({request->number, std::move(request->path), std::move(result)});
  }
}

}  // namespace

std::string to_string(const AssetError& error) {
  return error.kind == AssetError::Kind::NotFound ? std::string("not found") : error.text;
}

std::string join_path(std::string_view root, std::string_view relative) {
  std::string joined(root);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += relative;
  return joined;
}

// Compares whole components: "towns/../../x" passes "towns" and fails at the first "..", while
// "a..b" passes. For the last component `slash` is npos, and substr takes all that is left.
bool stays_inside_root(std::string_view path) {
  if (path.starts_with('/')) return false;
  while (true) {
    const std::size_t slash = path.find('/');
    if (path.substr(0, slash) == "..") return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

Assets Assets::start(std::string root) {
  auto [sender, receiver] = internal::make_channel<AssetRequest>();
  auto shared_receiver = std::make_shared<internal::Receiver<AssetRequest>>(std::move(receiver));
  auto replies = std::make_shared<ReplyList>();
  for (int i = 0; i < 2; ++i) {
    auto started =
        internal::start_thread(fmt::format("asset-reader-{}", i),
                               [requests = shared_receiver, root, replies] { reader_loop(*requests, root, *replies); });
    if (!started) ov_base::fatal("spawn asset reader: {}", internal::os_error_text(started.error()));
  }
  return Assets(std::move(sender), std::move(root), std::move(replies));
}

std::uint64_t Assets::request(std::string_view path) {
  const std::uint64_t number = next_number_++;
  requests_.send({number, std::string(path)});
  return number;
}

std::vector<AssetReply> Assets::collect() {
  std::vector<AssetReply> taken;
  std::lock_guard lock(replies_->mutex);
  // The swap leaves the shared list empty, so each reply is handed out once.
  taken.swap(replies_->replies);
  return taken;
}

}  // namespace ov_platform::assets
