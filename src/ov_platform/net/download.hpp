// This file defines `download`, which streams one https address's body into a caller's sink on the calling
// thread, refusing bodies past a limit; the self-updater fetches its manifest and files with it. Requests that
// want their whole answer in memory without blocking use the HTTP worker (web.hpp).
#pragma once

#include "ov_platform/net/tls.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace ov_platform::net {

// An input or output failure, with the kinds downloads tell apart.
struct IoError {
  enum class Kind : std::uint8_t {
    Other = 0,        // the request failed, or the connection broke during the body
    InvalidData = 1,  // the body is longer than the limit
    TimedOut = 2,     // the body took longer than its time limit
  };
  Kind kind;
  std::string text;

  friend bool operator==(const IoError&, const IoError&) = default;
};

// The self-updater's client settings. The defaults are the game's; tests shorten the times.
struct DownloadSettings {
  std::chrono::milliseconds connect_time{20'000};
  std::chrono::milliseconds head_time{30'000};  // from the start of the request to the end of the final head
  // The body's time limit grows with the limit: `base + limit / bytes_per_second` whole seconds.
  std::chrono::seconds body_base_time{60};
  std::uint64_t body_bytes_per_second = 32'768;
  int max_redirects = 10;
  long max_idle_connections = 4;
  std::chrono::seconds idle_connection_time{15};
  TlsSettings tls = web_tls_settings();

  // The longest body time limit: a hundred years, far past any real download and within the steady clock's
  // range, so a limit near 2^64 - 1 neither wraps the figure nor overflows the deadline.
  static constexpr std::chrono::seconds kMaxBodyTime{std::int64_t{100} * 365 * 24 * 3600};

  // The body's time limit for a download of at most `limit` bytes (60 s for 64 bytes, 2108 s for 64 MiB), at
  // most kMaxBodyTime.
  std::chrono::seconds body_time(std::uint64_t limit) const;
};

// The connection pool that downloads of one client share, across threads. Owns a libcurl share handle.
class DownloadShare {
 public:
  DownloadShare();
  ~DownloadShare();
  DownloadShare(const DownloadShare&) = delete;
  DownloadShare& operator=(const DownloadShare&) = delete;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Where a body goes: called with each chunk (1 to 8192 bytes) in order; an error stops the download.
using DownloadSink = std::function<std::expected<void, IoError>(std::span<const std::uint8_t>)>;

// Fetches `url` with GET and hands its body to `sink`, blocking until the body ended or failed. Gives the
// bytes handed over. A failed request (refused address, connection, TLS, time limit, an error status) is
// `Other` "{url}: {why}" before the sink is called; a body past `limit` is `InvalidData`
// "{url}: more than {limit} bytes" once the sink had limit + 1 bytes; a sink's error comes back unchanged.
std::expected<std::uint64_t, IoError> download(const DownloadSettings& settings, DownloadShare& share,
                                               std::string_view url, std::uint64_t limit, const DownloadSink& sink);

}  // namespace ov_platform::net
