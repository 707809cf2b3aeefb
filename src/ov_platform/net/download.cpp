#include "ov_platform/net/download.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/utf8.hpp"
#include "ov_platform/internal/curl.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace ov_platform::net {

std::chrono::seconds DownloadSettings::body_time(std::uint64_t limit) const {
  // A plan's saturated sizes reach 2^64 - 1: the figure stops at kMaxBodyTime rather than wrapping.
  const std::uint64_t max_extra = static_cast<std::uint64_t>((kMaxBodyTime - std::min(body_base_time, kMaxBodyTime)).count());
  const std::uint64_t extra = std::min(limit / std::max<std::uint64_t>(body_bytes_per_second, 1), max_extra);
  return body_base_time + std::chrono::seconds(static_cast<std::int64_t>(extra));
}

struct DownloadShare::Impl {
  CURLSH* share = nullptr;
  // One lock per kind of data libcurl shares; it calls lock and unlock around every use.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
};

namespace {

void share_lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<DownloadShare::Impl*>(user)->locks[static_cast<std::size_t>(data)].lock();
}

void share_unlock(CURL*, curl_lock_data data, void* user) {
  static_cast<DownloadShare::Impl*>(user)->locks[static_cast<std::size_t>(data)].unlock();
}

constexpr std::size_t kChunk = 8192;

using Clock = std::chrono::steady_clock;

// `now + time` without overflowing the clock's 64-bit nanoseconds (about 292 years from its epoch).
Clock::time_point deadline_after(Clock::time_point now, std::chrono::milliseconds time) {
  const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
  return time >= room ? Clock::time_point::max() : now + time;
}

// The state of one download as libcurl's callbacks see it.
struct Transfer {
  const DownloadSink* sink;
  std::uint64_t limit;
  std::uint64_t total = 0;
  std::optional<IoError> sink_error;
  bool over = false;
  bool body_started = false;
  bool body_timed_out = false;
  bool head_timed_out = false;
  Clock::time_point head_deadline;
  std::chrono::milliseconds body_time;
  Clock::time_point body_deadline;
};

std::size_t on_download_body(char* data, std::size_t, std::size_t size, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  if (!t.body_started) {
    t.body_started = true;
    t.body_deadline = deadline_after(Clock::now(), t.body_time);
  }
  std::size_t at = 0;
  while (at < size) {
    // Nothing past limit + 1 bytes is handed on: that byte alone shows the body is too long. The total never
    // passes the limit here (the call ends once it does), and limit + 1 is not formed: it wraps at 2^64 - 1.
    const std::uint64_t left = t.limit - t.total;
    const std::uint64_t room = left == std::numeric_limits<std::uint64_t>::max() ? left : left + 1;
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>({kChunk, size - at, room}));
    if (take == 0) ov_base::fatal("a download chunk of no bytes ({} of {} taken)", t.total, t.limit);
    auto handed = (*t.sink)(std::span(reinterpret_cast<const std::uint8_t*>(data) + at, take));
    t.total += take;
    at += take;
    if (!handed) {
      t.sink_error = std::move(handed.error());
      return 0;
    }
    if (t.total > t.limit) {
      t.over = true;
      return 0;
    }
  }
  return size;
}

std::size_t on_download_head(char*, std::size_t, std::size_t size, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  // The empty line ends a head; the body's clock starts with the final one, or with the first body byte.
  if (size == 2 && !t.body_started) t.body_deadline = deadline_after(Clock::now(), t.body_time);
  return size;
}

int on_download_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  const auto now = Clock::now();
  if (!t.body_started && t.body_deadline == Clock::time_point{} && now > t.head_deadline) {
    t.head_timed_out = true;
    return 1;
  }
  if (t.body_deadline != Clock::time_point{} && now > t.body_deadline) {
    t.body_timed_out = true;
    return 1;
  }
  return 0;
}

}  // namespace

DownloadShare::DownloadShare() : impl_(std::make_unique<Impl>()) {
  internal::new_curl_easy();  // libcurl's global set-up, done once
  impl_->share = curl_share_init();
  if (impl_->share == nullptr) ov_base::fatal("curl_share_init failed");
  curl_share_setopt(impl_->share, CURLSHOPT_LOCKFUNC, share_lock);
  curl_share_setopt(impl_->share, CURLSHOPT_UNLOCKFUNC, share_unlock);
  curl_share_setopt(impl_->share, CURLSHOPT_USERDATA, impl_.get());
  curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

DownloadShare::~DownloadShare() { curl_share_cleanup(impl_->share); }

std::expected<std::uint64_t, IoError> download(const DownloadSettings& settings, DownloadShare& share,
                                               std::string_view url, std::uint64_t limit, const DownloadSink& sink) {
  const std::string address(url);
  const auto failed = [&](std::string_view why) {
    return std::unexpected(IoError{IoError::Kind::Other, fmt::format("{}: {}", address, why)});
  };
  if (!ov_base::starts_with_ascii_no_case(address, "https://")) return failed("not https://");
  auto roots = trusted_roots_pem(settings.tls);
  if (!roots) return failed(roots.error());
  const internal::CurlEasy easy_handle = internal::new_curl_easy();
  CURL* easy = easy_handle.get();
  Transfer transfer{&sink, limit, 0, std::nullopt, false, false, false, false, {}, {}, {}};
  transfer.head_deadline = Clock::now() + settings.head_time;
  transfer.body_time = settings.body_time(limit);
  char detail[CURL_ERROR_SIZE] = {};
  internal::CurlSlist headers(curl_slist_append(nullptr, "user-agent: Ombrevel"));
  internal::set_safe_options(easy, settings.tls, *roots);
  curl_easy_setopt(easy, CURLOPT_SHARE, share.impl().share);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  // Error statuses fail the download before any body reaches the sink.
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  // No header of the caller's travels, so libcurl may follow redirects itself (https only, see above).
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(settings.max_redirects));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_time.count()));
  curl_easy_setopt(easy, CURLOPT_MAXCONNECTS, settings.max_idle_connections);
  curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, static_cast<long>(settings.idle_connection_time.count()));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_download_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_download_head);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_download_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
  const CURLcode code = curl_easy_perform(easy);
  if (transfer.sink_error) return std::unexpected(std::move(*transfer.sink_error));
  if (transfer.over) {
    return std::unexpected(IoError{IoError::Kind::InvalidData, fmt::format("{}: more than {} bytes", address, limit)});
  }
  if (code == CURLE_OK) return transfer.total;
  const std::string why = detail[0] != '\0' ? std::string(detail) : std::string(curl_easy_strerror(code));
  if (transfer.body_timed_out) return std::unexpected(IoError{IoError::Kind::TimedOut, "body time limit ran out"});
  if (!transfer.body_started) {
    if (transfer.head_timed_out) return failed("no response head in time");
    return failed(why);
  }
  return std::unexpected(IoError{IoError::Kind::Other, why});
}

}  // namespace ov_platform::net
