/*
 * Runs one update attempt on its own thread and publishes how it went in a shared `UpdateSlot`.
 * `spawn_update_thread` claims the slot, and `run_update` then works under a file lock on the
 * update root: it settles for a newer version already installed, or else asks the service,
 * verifies the manifest, downloads what is missing and commits it. Failures travel up as
 * `RunError` values and become a log line with the details and a fixed message for the player. The
 * status is guarded by the slot's mutex, while the flags and byte counters are read and written
 * directly.
 */
#include "ov_app/update/native.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"
#include "ov_platform/threads.hpp"
#include "ov_update/layout.hpp"
#include "ov_update/manifest.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace ov_app::update::native {
namespace {

using ov_base::LogLevel;
using ov_update::OsError;
using ov_update::UpdateError;

// How one run ended before its final status is published.
enum class Outcome : std::uint8_t { Current, Ready };
using RunResult = std::expected<Outcome, RunError>;

// Files a failure on the root itself under the `Io` kind, so it reaches the player through the
// `Io` case of `user_message`.
RunError root_error(const std::filesystem::path& root, OsError os) {
  return RunError::update(UpdateError::io(root, std::move(os)));
}

// The file's whole content, or nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> read_whole(const std::filesystem::path& path) {
  // An empty file gives an empty vector, not nothing. Callers cannot tell a missing file from an
  // unreadable one; both of them treat either as a shortcut they cannot take.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65'536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data arrived, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      // What was read so far is dropped, so a caller never sees half a file as the whole.
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return bytes;
}

// The held lock of `update.lock`: closing the file releases it.
class RootLock {
 public:
  explicit RootLock(int fd) : fd_(fd) {}
  // The source is left with -1, so the descriptor is closed once, by the object that holds it
  // last. Without this the moved-from object would close the file and let go of the lock.
  RootLock(RootLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  RootLock(const RootLock&) = delete;
  ~RootLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;
};

// Creates the root if needed and takes the lock without waiting. The returned object must stay
// alive for as long as the root is being worked on.
std::expected<RootLock, RunError> lock_root(const std::filesystem::path& root) {
  std::error_code error;
  std::filesystem::create_directories(root, error);
  // The error code is what counts here: the call's return value is also false when the directory
  // simply exists already.
  if (error) return std::unexpected(root_error(root, OsError::from(error)));
  // Read and append, created when missing, never truncated; the content is never written.
  const int fd = ::open((root / "update.lock").c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(root_error(root, OsError::last()));
  // Takes over the descriptor before `flock`, so both failure returns below close it. Their error
  // values are built before that close, so it cannot disturb `errno`.
  RootLock lock(fd);
  // Another process, or another open of the file in this one, holds it: fail at once instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::unexpected(RunError::busy());
    return std::unexpected(root_error(root, OsError::last()));
  }
  return lock;
}

// Being on the newest version is no success once `newer_required` is set: the run then ends with
// the "not yet" error, because the player needs a version that is not offered.
RunResult up_to_date(const UpdateSlot& slot) {
  if (slot.newer_required.load()) return std::unexpected(RunError::not_yet());
  return Outcome::Current;
}

// Collects a small download in memory, with `limit` handed to the transport as the byte limit. On
// failure the partial bytes are dropped and the transport's text is kept for the log.
std::expected<std::vector<std::uint8_t>, RunError> fetch_bytes(const UpdateSource& source,
                                                               ov_platform::net::DownloadShare& agent,
                                                               const std::string& url, std::uint64_t limit) {
  std::vector<std::uint8_t> bytes;
  const auto fetched = ov_platform::net::download(
      source.download, agent, url, limit,
      [&](std::span<const std::uint8_t> chunk) -> std::expected<void, ov_platform::net::IoError> {
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        return {};
      });
  if (!fetched) return std::unexpected(RunError::fetch(fetched.error().text));
  return bytes;
}

// The network check and, when a newer version is offered, its plan, downloads and commit (steps 6 and 7).
RunResult check_and_install(const std::filesystem::path& root, const UpdateSource& source, UpdateSlot& slot,
                            std::uint64_t running) {
  // One share serves the signature, the manifest and all the file downloads of this run.
  ov_platform::net::DownloadShare agent;
  const std::string manifest_url = fmt::format("{}/{}/latest.json", source.base_url, ov_update::kPlatform);
  const std::string signature_url = manifest_url + ".sig";

  // The signature comes first because it is tiny and can settle the matter alone: if it fits the
  // manifest on disk, the manifest download, allowed up to 64 MiB, is not needed.
  auto signature = fetch_bytes(source, agent, signature_url, 64);
  if (!signature) return std::unexpected(std::move(signature).error());
  const bool running_installed = ov_update::is_installed(root, running);
  if (running_installed) {
    // The running version is the newest exactly when its own manifest is what the service signs now.
    if (auto own = read_whole(ov_update::version_dir(root, running) / "manifest.json")) {
      if (ov_update::verify_manifest(std::move(*own), *signature, source.public_key)) return up_to_date(slot);
    }
  }
  auto bytes = fetch_bytes(source, agent, manifest_url, 64ULL << 20);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  // The signature is checked over the downloaded bytes before the version, protocol or file list
  // is used.
  auto verified = ov_update::verify_manifest(std::move(*bytes), *signature, source.public_key);
  if (!verified) return std::unexpected(RunError::update(std::move(verified).error()));
  const auto manifest = std::make_shared<const ov_update::manifest::Manifest>(std::move(*verified));
  const std::uint64_t version = manifest->version;
  // With 7 running, an offer of 6 ends here, and so does 7 when it is installed under the root. An
  // offer of 7 that is not installed there goes on and gets installed.
  if (version < running || (version == running && running_installed)) return up_to_date(slot);

  // Must come before the plan is built, because the rolled-back case below reads the flag.
  if (manifest->protocol != PROTOCOL_VERSION) slot.newer_required.store(true);
  // With 7 running and installed, an offer of 8 hands 7 to the plan for reuse. If 7 is not
  // installed under the root, or is itself the version offered, there is nothing to reuse.
  const std::optional<std::uint64_t> reuse =
      version > running && running_installed ? std::optional(running) : std::nullopt;
  auto plan = ov_update::build_plan(root, manifest, reuse);
  if (!plan) {
    // A version that failed to start here is not offered again, unless nothing older will do.
    if (plan.error().kind() == UpdateError::Kind::RolledBack && !slot.newer_required.load()) return Outcome::Current;
    // A rolled-back version also arrives here when `newer_required` is set, so the player is told
    // about it instead of being shown as up to date.
    return std::unexpected(RunError::update(std::move(plan).error()));
  }
  ov_base::log(LogLevel::Info, kLogTarget, "update: version {}: {} files to fetch, {} downloads, {} bytes", version,
               plan->blobs_to_fetch(), plan->download_count(), plan->bytes_to_fetch());
  // Stored before the status changes, so whoever sees `Downloading` already finds the total.
  slot.bytes_total.store(plan->bytes_to_fetch());
  set_status(slot, UpdateStatus{UpdateStatus::Kind::Downloading, nullptr});
  if (auto fetched = fetch_all(*plan, source, agent, slot); !fetched) {
    return std::unexpected(RunError::update(std::move(fetched).error()));
  }
  // Comes after every fetch has succeeded; a failed download returns above and leaves nothing
  // committed. The plan is given away here and must not be used afterwards.
  if (auto committed = ov_update::commit_version(std::move(*plan), running); !committed) {
    return std::unexpected(RunError::update(std::move(committed).error()));
  }
  return Outcome::Ready;
}

// Steps 1 to 7 under the root's lock.
RunResult run_locked(const std::filesystem::path& root, const UpdateSource& source, UpdateSlot& slot,
                     std::uint64_t running) {
  // Held until this function returns, so reading the marker, downloading and committing all happen
  // under one lock.
  auto lock = lock_root(root);
  if (!lock) return std::unexpected(std::move(lock).error());
  auto current = ov_update::read_marker(root, "current");
  if (!current) return std::unexpected(root_error(root, std::move(current).error()));
  // With 8 running and the marker at 9, the run ends as `Ready` without touching the network,
  // provided 9 is really installed. No marker, or one at 8 or below, leads to the network check.
  // An unreadable manifest leaves the flag as it was and still gives `Ready`.
  if (*current && **current > running && ov_update::is_installed(root, **current)) {
    // A newer version is installed already; only learn whether it speaks another protocol.
    if (const auto bytes = read_whole(ov_update::version_dir(root, **current) / "manifest.json")) {
      if (const auto parsed = ov_update::manifest::parse(*bytes); parsed && parsed->protocol != PROTOCOL_VERSION) {
        slot.newer_required.store(true);
      }
    }
    return Outcome::Ready;
  }
  return check_and_install(root, source, slot, running);
}

}  // namespace

// The text sits behind a shared pointer to const, so copies of the status share one string.
UpdateStatus UpdateStatus::failed(std::string message) {
  return UpdateStatus{Kind::Failed, std::make_shared<const std::string>(std::move(message))};
}

std::string UpdateStatus::printed() const {
  switch (kind) {
    case Kind::Checking: return "Checking";
    case Kind::Current: return "Current";
    case Kind::Downloading: return "Downloading";
    case Kind::Ready: return "Ready";
    // A failure without a message prints as Failed("") instead of dereferencing null.
    case Kind::Failed: return fmt::format("Failed(\"{}\")", message ? *message : std::string());
  }
  ov_base::fatal("UpdateStatus with an unknown kind");
}

RunError RunError::fetch(std::string transport_text) {
  RunError error(Kind::Fetch);
  error.fetch_text_ = std::move(transport_text);
  return error;
}

// Sets both the kind and the error, since `text` and `user_message` dereference `update_` for this
// kind without checking it.
RunError RunError::update(ov_update::UpdateError error) {
  RunError run(Kind::Update);
  run.update_ = std::move(error);
  return run;
}

// The detailed wording, meant for the log; `user_message` gives the player's version. It can
// contain outside text, so `run_update` escapes control characters before logging it.
std::string RunError::text() const {
  switch (kind_) {
    case Kind::Busy: return std::string(kBusyMessage);
    case Kind::NotYet: return std::string(kNotYetMessage);
    case Kind::Fetch: return fetch_text_;
    case Kind::Update: return update_->text();
  }
  ov_base::fatal("RunError with an unknown kind");
}

std::string_view RunError::user_message() const {
  switch (kind_) {
    case Kind::Busy: return kBusyMessage;
    case Kind::NotYet: return kNotYetMessage;
    case Kind::Fetch: return kConnectionMessage;
    // Leaves for the second switch; the other kinds have returned by then, so `update_` is read
    // just for errors that carry one.
    case Kind::Update: break;
  }
  switch (update_->kind()) {
    case UpdateError::Kind::Signature:
    case UpdateError::Kind::Unreadable:
    case UpdateError::Kind::UnsafePath: return kVerifyMessage;
    case UpdateError::Kind::RolledBack: return kRolledBackMessage;
    // `Io` covers both network and disk trouble, and the detail's opening words tell them apart.
    // Rewording that prefix where the error is made would turn connection failures into disk
    // messages.
    case UpdateError::Kind::Io: return update_->detail().starts_with("fetching ") ? kConnectionMessage : kDiskMessage;
    case UpdateError::Kind::WrongFile:
    case UpdateError::Kind::NotNewer:
    case UpdateError::Kind::Incomplete: return kConnectionMessage;
  }
  ov_base::fatal("UpdateError with an unknown kind");
}

std::shared_ptr<const UpdateSource> build_source() {
  auto source = std::make_shared<UpdateSource>();
  source->base_url = OV_UPDATE_BASE_URL;
  source->public_key = ov_update::decode_public_key(OV_UPDATE_PUBLIC_KEY);
  return source;
}

void set_status(UpdateSlot& slot, UpdateStatus status) {
  std::lock_guard lock(slot.mutex);
  // The previous failure text is released here, under the mutex, when this was its last holder.
  slot.status = std::move(status);
}

// Returns a copy made under the mutex, so the caller can keep it, message included, while the
// update thread publishes the next one.
UpdateStatus update_status(UpdateSlot& slot) {
  std::lock_guard lock(slot.mutex);
  return slot.status;
}

// Takes the shared pointers by value, which keeps the source and the slot alive for the whole run
// even if the starter lets go of them.
void run_update(std::filesystem::path root, std::shared_ptr<const UpdateSource> source,
                std::shared_ptr<UpdateSlot> slot, std::uint64_t running_version) {
  RunResult result = run_locked(root, *source, *slot, running_version);  // the lock is released on return
  UpdateStatus final_status;
  if (result) {
    final_status.kind = *result == Outcome::Ready ? UpdateStatus::Kind::Ready : UpdateStatus::Kind::Current;
  } else {
    // An error's text may hold the server's words (a path in its manifest, a transport's answer).
    ov_base::log(LogLevel::Warn, kLogTarget, "update: {}", ov_base::escape_controls(result.error().text()));
    final_status = UpdateStatus::failed(std::string(result.error().user_message()));
  }
  ov_base::log(LogLevel::Info, kLogTarget, "update: {}", final_status.printed());
  // Cleared before the final status is published, so whoever sees that status can start another
  // run without being turned away.
  slot->running.store(false);
  set_status(*slot, std::move(final_status));
}

void spawn_update_thread(const StartRequest& request, ThreadStarter starter) {
  // The exchange tests and claims in one step, so of two simultaneous calls one goes on and the
  // other returns without touching the running attempt's status or counters.
  if (request.slot->running.exchange(true)) return;
  set_status(*request.slot, UpdateStatus{});
  request.slot->bytes_done.store(0);
  request.slot->bytes_total.store(0);
  if (starter == nullptr) starter = ov_platform::start_thread;
  // The request is captured by copy because the thread may outlive the caller's own.
  auto started = starter("update", [request] {
    run_update(request.root, request.source, request.slot, request.running_version);
  });
  if (!started) {
    ov_base::log(LogLevel::Warn, kLogTarget, "update: {}", OsError::from(started.error()).text);
    // `run_update` never ran, so the claim has to be given back here; otherwise each later call
    // would return at the exchange above.
    request.slot->running.store(false);
    set_status(*request.slot, UpdateStatus::failed(std::string(kConnectionMessage)));
  }
}

}  // namespace ov_app::update::native
