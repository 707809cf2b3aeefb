// This file defines `Assets`, a reader of data files bound to one root folder. The owner asks for a file by
// a path relative to the root ("chunks/towns.txt") and gets a request number at once; two reader threads,
// "asset-reader-0" and "asset-reader-1", read whole files in the background; once per frame the owner
// collects the replies that have arrived and matches them to its requests by number.
//
// Paths come from data files, so a path that is absolute or holds a ".." component is refused with a
// `Failed` reply instead of being read: a reader never leaves its root folder.
#pragma once

#include "ov_platform/internal/channel.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ov_platform::assets {

// Why a file could not be read.
struct AssetError {
  enum class Kind : std::uint8_t {
    NotFound,  // the file or a folder on its path does not exist
    Failed,    // any other failure; `text` is "{joined path}: {system's reason}"
  };
  Kind kind;
  std::string text;

  friend bool operator==(const AssetError&, const AssetError&) = default;
};

// The display text: "not found", or the text of a `Failed` error.
std::string to_string(const AssetError& error);

// One finished read: the request number, the relative path exactly as requested, and the whole file or the
// error.
struct AssetReply {
  std::uint64_t number;
  std::string path;
  std::expected<std::vector<std::uint8_t>, AssetError> result;
};

// One queued read.
struct AssetRequest {
  std::uint64_t number;
  std::string path;
};

// The replies filled by the readers and emptied by `collect`.
struct ReplyList {
  std::mutex mutex;
  std::vector<AssetReply> replies;  // guarded by mutex
};

// A reader handle for one owner (not shared between threads). Dropping it lets the readers finish what is
// queued and end.
class Assets {
 public:
  // Starts the two reader threads for files below `root` (what the play-world builder calls
  // `open_asset_reader`). A thread that cannot start stops the program with
  // "spawn asset reader" and the system's error.
  static Assets start(std::string root);

  // Queues a read of `path` (relative to the root, "/" separators) and returns its number: 0 for the first
  // request of a handle, then 1, 2, ... Never waits and never fails.
  std::uint64_t request(std::string_view path);

  // Every reply that arrived since the previous call, in the order the readers finished them.
  std::vector<AssetReply> collect();

  const std::string& root() const { return root_; }

 private:
  Assets(internal::Sender<AssetRequest> requests, std::string root, std::shared_ptr<ReplyList> replies)
      : requests_(std::move(requests)), root_(std::move(root)), replies_(std::move(replies)) {}

  internal::Sender<AssetRequest> requests_;
  std::string root_;
  std::shared_ptr<ReplyList> replies_;
  std::uint64_t next_number_ = 0;
};

// Joins the root folder and a relative path, inserting "/" when the root does not end with one.
std::string join_path(std::string_view root, std::string_view relative);

// True when `path` is relative and none of its "/"-separated components is "..".
bool stays_inside_root(std::string_view path);

}  // namespace ov_platform::assets
